#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
	std::atomic<int32> MaxThreadsOverride{0};

	int32 DefaultMaxThreads()
	{
		const unsigned Hardware = std::thread::hardware_concurrency();
		return static_cast<int32>(std::clamp(Hardware, 1u, 16u));
	}

	// One ParallelFor call: the caller's stack holds it until every worker
	// that joined it has finished its last batch.
	struct FJob
	{
		const std::function<void(int32 Index)>* Body = nullptr;
		int32 Num = 0;
		int32 BatchSize = 1;
		int32 NumBatches = 0;
		std::atomic<int32> NextBatch{0};
		// With an in-order step: one flag an index, set once its body has run.
		std::atomic<int32>* Done = nullptr;
		// Workers that may still join, and those running its batches (both
		// guarded by the pool's lock).
		int32 OpenSeats = 0;
		int32 Running = 0;

		// Runs batches until none is left.
		void Work()
		{
			while (WorkOneBatch())
			{
			}
		}

		// Runs the next batch; false when none was left.
		bool WorkOneBatch()
		{
			const int32 Batch = NextBatch.fetch_add(1, std::memory_order_relaxed);
			if (Batch >= NumBatches)
			{
				return false;
			}
			const int32 First = Batch * BatchSize;
			const int32 Last = std::min(First + BatchSize, Num);
			for (int32 Index = First; Index < Last; ++Index)
			{
				(*Body)(Index);
				if (Done)
				{
					Done[Index].store(1, std::memory_order_release);
					Done[Index].notify_one();
				}
			}
			return true;
		}

		// The calling thread's part with an in-order step: each index's step
		// as soon as its body is done, a batch of bodies while none is.
		void WorkInOrder(const std::function<void(int32 Index)>& InOrder)
		{
			int32 Next = 0;
			while (Next < Num)
			{
				if (Done[Next].load(std::memory_order_acquire) != 0)
				{
					InOrder(Next++);
				}
				else if (!WorkOneBatch())
				{
					// Its body runs on a worker: nothing is left to take.
					Done[Next].wait(0, std::memory_order_acquire);
				}
			}
		}

		bool HasBatchesLeft() const { return NextBatch.load(std::memory_order_relaxed) < NumBatches; }
	};

	// Worker threads started once and kept for the life of the process, so a
	// call costs a wake-up rather than thread starts. Workers that cannot be
	// started (a process or thread limit) are simply not there: every job is
	// also worked by its caller, so it always ends.
	class FWorkerPool
	{
	public:
		static FWorkerPool& Get()
		{
			// Never destroyed: workers may still be parked at exit.
			static FWorkerPool* Pool = new FWorkerPool();
			return *Pool;
		}

		// The caller works the job with CallerWork (all of it, or its part
		// with an in-order step), then waits for the workers that joined.
		template <typename CallerWorkType>
		void Run(FJob& Job, int32 Helpers, CallerWorkType CallerWork)
		{
			bool bQueued = false;
			{
				std::unique_lock Lock(Mutex);
				Job.OpenSeats = StartWorkers(Helpers, Lock);
				bQueued = Job.OpenSeats > 0;
				if (bQueued)
				{
					Jobs.push_back(&Job);
				}
			}
			// Workers change the seats as soon as the lock is free.
			if (bQueued)
			{
				WorkAvailable.notify_all();
			}
			CallerWork();
			std::unique_lock Lock(Mutex);
			// No one joins once the caller is done; then wait for those who did.
			const auto Queued = std::find(Jobs.begin(), Jobs.end(), &Job);
			if (Queued != Jobs.end())
			{
				Jobs.erase(Queued);
			}
			JobFinished.wait(Lock, [&Job] { return Job.Running == 0; });
		}

	private:
		FWorkerPool() = default;

		// Makes sure up to Wanted workers exist; returns how many do (fewer
		// when the system refuses more threads).
		int32 StartWorkers(int32 Wanted, std::unique_lock<std::mutex>&)
		{
			while (NumWorkers < Wanted)
			{
				pthread_t Thread;
				pthread_attr_t Attributes;
				pthread_attr_init(&Attributes);
				pthread_attr_setdetachstate(&Attributes, PTHREAD_CREATE_DETACHED);
				const int Result = pthread_create(&Thread, &Attributes, &FWorkerPool::WorkerMain, this);
				pthread_attr_destroy(&Attributes);
				if (Result != 0)
				{
					break;
				}
				++NumWorkers;
			}
			return std::min(NumWorkers, Wanted);
		}

		static void* WorkerMain(void* Pool)
		{
			static_cast<FWorkerPool*>(Pool)->WorkerLoop();
			return nullptr;
		}

		void WorkerLoop()
		{
			std::unique_lock Lock(Mutex);
			for (;;)
			{
				WorkAvailable.wait(Lock, [this] { return !Jobs.empty(); });
				FJob& Job = *Jobs.front();
				++Job.Running;
				if (--Job.OpenSeats <= 0 || !Job.HasBatchesLeft())
				{
					Jobs.pop_front();
				}
				Lock.unlock();
				Job.Work();
				Lock.lock();
				if (--Job.Running == 0)
				{
					// Notified under the lock: the caller cannot leave (and free
					// the job) before this thread lets go of it.
					JobFinished.notify_all();
				}
			}
		}

		std::mutex Mutex;
		std::condition_variable WorkAvailable;
		std::condition_variable JobFinished;
		std::deque<FJob*> Jobs;
		int32 NumWorkers = 0;
	};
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

namespace
{
	void RunParallelFor(int32 Num, int32 MinBatchSize, const std::function<void(int32 Index)>& Body,
		const std::function<void(int32 Index)>* InOrder, EParallelForFlags Flags)
	{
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
				if (InOrder)
				{
					(*InOrder)(Index);
				}
			}
			return;
		}

		FJob Job;
		Job.Body = &Body;
		Job.Num = Num;
		Job.BatchSize = BatchSize;
		Job.NumBatches = NumBatches;
		if (!InOrder)
		{
			// The calling thread takes batches too, then waits for the rest.
			FWorkerPool::Get().Run(Job, NumThreads - 1, [&Job] { Job.Work(); });
			return;
		}
		const std::unique_ptr<std::atomic<int32>[]> Done(new std::atomic<int32>[static_cast<size_t>(Num)]());
		Job.Done = Done.get();
		FWorkerPool::Get().Run(Job, NumThreads - 1, [&Job, InOrder] { Job.WorkInOrder(*InOrder); });
	}
}

void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, const std::function<void(int32 Index)>& Body,
	EParallelForFlags Flags)
{
	(void)DebugName;
	RunParallelFor(Num, MinBatchSize, Body, nullptr, Flags);
}

void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, const std::function<void(int32 Index)>& Body,
	const std::function<void(int32 Index)>& InOrder, EParallelForFlags Flags)
{
	(void)DebugName;
	RunParallelFor(Num, MinBatchSize, Body, &InOrder, Flags);
}
