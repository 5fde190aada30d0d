#include "Async/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
	class ScopedMaxThreads
	{
	public:
		explicit ScopedMaxThreads(int32 Count) { ParallelForSettings::SetMaxThreads(Count); }
		~ScopedMaxThreads() { ParallelForSettings::SetMaxThreads(0); }
	};
}

TEST(ParallelFor, RunsEveryIndexExactlyOnce)
{
	const ScopedMaxThreads Threads(4);
	struct FCase
	{
		int32 Num;
		int32 MinBatchSize;
	};
	const FCase Cases[] = {{0, 1}, {1, 1}, {2, 1}, {7, 3}, {100, 1}, {1000, 7}, {5, 0}, {5, -2}, {3, 100}};
	for (const FCase& Case : Cases)
	{
		std::vector<std::atomic<int32>> Runs(static_cast<size_t>(Case.Num));
		ParallelFor(TEXT("Test"), Case.Num, Case.MinBatchSize, [&](int32 Index) { Runs[static_cast<size_t>(Index)].fetch_add(1); });
		for (int32 Index = 0; Index < Case.Num; ++Index)
		{
			EXPECT_EQ(Runs[static_cast<size_t>(Index)].load(), 1) << "num " << Case.Num << " index " << Index;
		}
	}
	ParallelFor(TEXT("Test"), -3, 1, [](int32) { ADD_FAILURE() << "no index below zero"; });
}

TEST(ParallelFor, ForceSingleThreadRunsInOrderOnTheCallingThread)
{
	const ScopedMaxThreads Threads(8);
	const std::thread::id Caller = std::this_thread::get_id();
	std::vector<int32> Order;
	ParallelFor(TEXT("Test"), 50, 1, [&](int32 Index)
	{
		EXPECT_EQ(std::this_thread::get_id(), Caller);
		Order.push_back(Index);
	}, EParallelForFlags::ForceSingleThread);
	ASSERT_EQ(Order.size(), 50u);
	for (int32 Index = 0; Index < 50; ++Index)
	{
		EXPECT_EQ(Order[static_cast<size_t>(Index)], Index);
	}
}

TEST(ParallelFor, SpreadsWorkOverSeveralThreads)
{
	const ScopedMaxThreads Threads(4);
	std::mutex Lock;
	std::set<std::thread::id> Seen;
	std::atomic<int32> Waiting{0};
	// Each of the first four indexes waits until four bodies are running at
	// once, which needs four threads.
	ParallelFor(TEXT("Test"), 4, 1, [&](int32)
	{
		{
			std::lock_guard<std::mutex> Guard(Lock);
			Seen.insert(std::this_thread::get_id());
		}
		Waiting.fetch_add(1);
		while (Waiting.load() < 4)
		{
			std::this_thread::yield();
		}
	});
	EXPECT_EQ(Seen.size(), 4u);
}

TEST(ParallelFor, OneThreadSettingKeepsEverythingOnTheCaller)
{
	const ScopedMaxThreads Threads(1);
	const std::thread::id Caller = std::this_thread::get_id();
	int32 Sum = 0;
	ParallelFor(TEXT("Test"), 10, 1, [&](int32 Index)
	{
		EXPECT_EQ(std::this_thread::get_id(), Caller);
		Sum += Index;
	});
	EXPECT_EQ(Sum, 45);
}
