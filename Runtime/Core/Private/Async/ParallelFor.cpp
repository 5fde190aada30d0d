#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
	std::atomic<int32> MaxThreadsOverride{0};

	int32 DefaultMaxThreads()
	{
		const unsigned Hardware = std::thread::hardware_concurrency();
		return static_cast<int32>(std::clamp(Hardware, 1u, 16u));
	}
}

int32 ParallelForSettings::GetMaxThreads()
{
	const int32 Override = MaxThreadsOverride.load(std::memory_order_relaxed);
	return Override > 0 ? Override : DefaultMaxThreads();
}

void ParallelForSettings::SetMaxThreads(int32 Count)
{
	MaxThreadsOverride.store(std::max(Count, 0), std::memory_order_relaxed);
}

void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, const std::function<void(int32 Index)>& Body,
	EParallelForFlags Flags)
{
	(void)DebugName;
	if (Num <= 0)
	{
		return;
	}
	const int32 BatchSize = std::max(MinBatchSize, 1);
	const int32 NumBatches = (Num - 1) / BatchSize + 1;
	const int32 NumThreads = (static_cast<uint32>(Flags) & static_cast<uint32>(EParallelForFlags::ForceSingleThread)) != 0
		? 1
		: std::min(ParallelForSettings::GetMaxThreads(), NumBatches);
	if (NumThreads <= 1)
	{
		for (int32 Index = 0; Index < Num; ++Index)
		{
			Body(Index);
		}
		return;
	}

	std::atomic<int32> NextBatch{0};
	const auto Work = [&]
	{
		for (;;)
		{
			const int32 Batch = NextBatch.fetch_add(1, std::memory_order_relaxed);
			if (Batch >= NumBatches)
			{
				return;
			}
			const int32 First = Batch * BatchSize;
			const int32 Last = std::min(First + BatchSize, Num);
			for (int32 Index = First; Index < Last; ++Index)
			{
				Body(Index);
			}
		}
	};
	std::vector<std::thread> Workers;
	Workers.reserve(static_cast<size_t>(NumThreads - 1));
	for (int32 Worker = 1; Worker < NumThreads; ++Worker)
	{
		Workers.emplace_back(Work);
	}
	// The calling thread takes batches too, then waits for the rest.
	Work();
	for (std::thread& Worker : Workers)
	{
		Worker.join();
	}
}
