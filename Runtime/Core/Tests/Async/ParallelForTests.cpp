/*
 * Checks which indexes ParallelFor runs, on which threads and in what order, for calls with a body
 * alone and for calls that add an in-order step on the caller. Most tests first set the thread
 * limit for their scope, then record what the bodies did in locals and compare once the call has
 * returned. Atomics or a lock guard what several bodies share; plain variables appear where one
 * thread does all the work, where each body writes its own element, or where only the in-order
 * step writes. The test of failing thread creation works in a forked child and reports by exit
 * code.
 */
#include "Async/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	// Limits the threads for one scope, also when a failed ASSERT returns early. The destructor
	// sets 0 rather than the earlier limit, so scopes must not be nested.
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
	// The edge cases: no index at all, 7 indexes that leave a remainder of 1 in batches of 3,
	// batch sizes of zero and below, and a batch larger than the whole range.
	const FCase Cases[] = {{0, 1}, {1, 1}, {2, 1}, {7, 3}, {100, 1}, {1000, 7}, {5, 0}, {5, -2}, {3, 100}};
	for (const FCase& Case : Cases)
	{
		// One counter per index, so a skipped index shows as 0 and a repeated one as 2. They are
		// atomic so that a repeat on another thread is counted too.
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
	// Eight threads are allowed, so it is the flag and not the limit that keeps the work on the
	// caller.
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
			// The lock must be dropped before the wait below: a body that spun while holding it
			// would keep the others from ever raising the count to 4.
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
	// A plain int is enough as long as every body runs on the caller; 0 to 9 add up to 45.
	int32 Sum = 0;
	ParallelFor(TEXT("Test"), 10, 1, [&](int32 Index)
	{
		EXPECT_EQ(std::this_thread::get_id(), Caller);
		Sum += Index;
	});
	EXPECT_EQ(Sum, 45);
}

TEST(ParallelFor, ManyCallsReuseTheSameWorkers)
{
	const ScopedMaxThreads Threads(4);
	std::mutex Lock;
	// Declared outside the loop, so it gathers the threads of all 200 calls, while each call gets
	// its own Sum.
	std::set<std::thread::id> Seen;
	for (int32 Call = 0; Call < 200; ++Call)
	{
		std::atomic<int32> Sum{0};
		ParallelFor(TEXT("Test"), 64, 1, [&](int32 Index)
		{
			Sum.fetch_add(Index);
			const std::lock_guard<std::mutex> Guard(Lock);
			Seen.insert(std::this_thread::get_id());
		});
		ASSERT_EQ(Sum.load(), 64 * 63 / 2) << "call " << Call;
	}
	// The caller and at most three kept workers, however many calls there were.
	EXPECT_LE(Seen.size(), 4u);
}

TEST(ParallelFor, NestedAndConcurrentCallsEachRunEveryIndex)
{
	const ScopedMaxThreads Threads(4);
	std::atomic<int32> Runs{0};
	std::vector<std::thread> Callers;
	for (int32 Caller = 0; Caller < 3; ++Caller)
	{
		Callers.emplace_back([&Runs]
		{
			ParallelFor(TEXT("Outer"), 8, 1, [&Runs](int32)
			{
				// An outer body may itself be on a worker, so the inner call has to finish even
				// when the other workers are busy. In all 3 callers * 8 * 16 = 384 runs are
				// expected.
				ParallelFor(TEXT("Inner"), 16, 1, [&Runs](int32) { Runs.fetch_add(1); });
			});
		});
	}
	for (std::thread& Caller : Callers)
	{
		Caller.join();
	}
	EXPECT_EQ(Runs.load(), 3 * 8 * 16);
}

TEST(ParallelFor, GoesOnOnTheCallingThreadWhenNoThreadCanStart)
{
	// In a child process, whose limit on processes stops every new thread.
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		// The limit does not bind the super-user: become an ordinary user first.
		if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
		{
			// Code 77 tells the parent that the setup failed, which it turns into a skip. The
			// group is changed before the user, since giving up the super-user also gives up the
			// right to change groups.
			_exit(77);
		}
		// On Linux threads count against this limit too, so each attempt to start one fails.
		const rlimit NoMoreThreads{0, 0};
		if (setrlimit(RLIMIT_NPROC, &NoMoreThreads) != 0)
		{
			_exit(77);
		}
		ParallelForSettings::SetMaxThreads(8);
		const std::thread::id Caller = std::this_thread::get_id();
		// Plain values, as the caller is expected to run every index itself.
		std::vector<int32> Runs(1000, 0);
		bool bOnlyCaller = true;
		ParallelFor(TEXT("Test"), 1000, 1, [&](int32 Index)
		{
			++Runs[static_cast<size_t>(Index)];
			bOnlyCaller = bOnlyCaller && std::this_thread::get_id() == Caller;
		});
		const bool bAllOnce = std::all_of(Runs.begin(), Runs.end(), [](int32 Count) { return Count == 1; });
		// The result leaves as an exit code, because a failed EXPECT in the child would not reach
		// the parent's results. _exit also skips the exit handlers inherited from the test
		// program.
		_exit(bAllOnce && bOnlyCaller ? 0 : 1);
	}
	int Status = 0;
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	ASSERT_TRUE(WIFEXITED(Status)) << "the child ended by signal " << (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
	if (WEXITSTATUS(Status) == 77)
	{
		GTEST_SKIP() << "cannot limit the number of processes here";
	}
	EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(ParallelFor, InOrderStepSeesEachBodyOnTheCallerInRisingOrder)
{
	const std::thread::id Caller = std::this_thread::get_id();
	struct FCase
	{
		int32 Threads;
		int32 Num;
		int32 MinBatchSize;
	};
	// 999 indexes in batches of 7 leave a remainder of 5, and 300 indexes hold only three batches
	// of 100 for eight threads.
	const FCase Cases[] = {{1, 50, 1}, {4, 0, 1}, {4, 1, 1}, {4, 1000, 1}, {4, 999, 7}, {8, 300, 100}};
	for (const FCase& Case : Cases)
	{
		const ScopedMaxThreads Threads(Case.Threads);
		// Plain values: the step reads what its body wrote without a lock.
		std::vector<int32> Made(static_cast<size_t>(Case.Num), -1);
		std::vector<int32> Seen;
		std::atomic<int32> BodiesOffCaller{0};
		ParallelFor(TEXT("Test"), Case.Num, Case.MinBatchSize,
			[&](int32 Index)
			{
				// Some bodies take longer, so later ones finish first.
				if (Index % 5 == 0)
				{
					std::this_thread::sleep_for(std::chrono::microseconds(200));
				}
				// Index 7 stores 21. The elements start at -1, which no index stores, so a step
				// that ran before its body would be noticed even at index 0.
				Made[static_cast<size_t>(Index)] = Index * 3;
				if (std::this_thread::get_id() != Caller)
				{
					BodiesOffCaller.fetch_add(1);
				}
			},
			[&](int32 Index)
			{
				EXPECT_EQ(std::this_thread::get_id(), Caller);
				EXPECT_EQ(Made[static_cast<size_t>(Index)], Index * 3) << "index " << Index;
				Seen.push_back(Index);
			});
		ASSERT_EQ(Seen.size(), static_cast<size_t>(Case.Num)) << Case.Threads << " threads, " << Case.Num << " indexes";
		for (int32 Index = 0; Index < Case.Num; ++Index)
		{
			EXPECT_EQ(Seen[static_cast<size_t>(Index)], Index);
		}
		// With more threads the number of bodies off the caller depends on scheduling, so only the
		// single-threaded case has a fixed answer.
		if (Case.Threads == 1)
		{
			EXPECT_EQ(BodiesOffCaller.load(), 0);
		}
	}
}

TEST(ParallelFor, InOrderStepsOfConcurrentCallsStayApart)
{
	const ScopedMaxThreads Threads(4);
	std::vector<std::thread> Callers;
	std::atomic<int32> Failures{0};
	for (int32 Caller = 0; Caller < 3; ++Caller)
	{
		Callers.emplace_back([&Failures]
		{
			std::vector<int32> Made(200, 0);
			// Belongs to one caller and is touched only by its in-order steps, so a step that ran
			// for another call would upset the sequence.
			int32 Expected = 0;
			ParallelFor(TEXT("Outer"), 200, 1,
				[&Made](int32 Index)
				{
					std::atomic<int32> Inner{0};
					ParallelFor(TEXT("Inner"), 8, 1, [&Inner](int32) { Inner.fetch_add(1); });
					Made[static_cast<size_t>(Index)] = Inner.load();
				},
				[&](int32 Index)
				{
					// Expected rises at every step, whether or not the check holds: the first step
					// must bring index 0, the next 1. The 8 is the inner call's full count, stored
					// by the body before its step.
					if (Index != Expected++ || Made[static_cast<size_t>(Index)] != 8)
					{
						Failures.fetch_add(1);
					}
				});
			// Catches steps that never ran, which the check inside the step cannot see.
			if (Expected != 200)
			{
				Failures.fetch_add(1);
			}
		});
	}
	for (std::thread& Caller : Callers)
	{
		Caller.join();
	}
	EXPECT_EQ(Failures.load(), 0);
}
