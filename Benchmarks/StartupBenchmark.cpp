// The start-up benchmark: the product's discovery, enabling and mounting of a
// generated tree of N plugins, phase by phase, on one thread and on all of
// them, beside a plain readdir walk + read + RapidJSON parse of the same tree
// at the same thread counts. Each run is a fresh process of its own (the
// managers are process-wide), which also gives its peak memory.
//
//   StartupBenchmark [run] [--n 1000,10000,50000] [--threads 1,all] [--reps 3]
//                          [--dir FOLDER] [--check]
//       The table (trees under 10 000 plugins run more often, up to ten
//       times --reps). --check fails (status 1) when the product and the plain
//       walk do not find the generated set of descriptors.
//   StartupBenchmark discover --threads 1,15 --reps R --n N --expected FILE
//                          --base DIR ROOT...
//       One "RESULT" line per timed run of the product's walk and descriptor
//       loading over the ROOT folders; FILE lists the descriptor paths
//       (relative to DIR) that must be found.
// Options not known are ignored; a subcommand not known exits with status 2.

#include "BenchTiming.h"
#include "PlainWalk.h"
#include "StartupTree.h"

#include "Async/ParallelFor.h"
#include "Descriptors/PluginDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "HAL/Memory.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
	using BenchTiming::FClock;
	using BenchTiming::Median;
	using BenchTiming::SecondsSince;

	// A small tree's phases take a few milliseconds, where one preempted run
	// or one page-fault storm moves a figure by half; such a tree runs more
	// often, so that each row's medians rest on about the work of a tree of
	// SteadyPlugins (and the per-plugin comparison against the smallest tree
	// stays steady), up to MaxRepetitionFactor times the asked repetitions.
	constexpr int SteadyPlugins = 10000;
	constexpr int MaxRepetitionFactor = 10;
	int RepetitionsFor(int N, int Reps)
	{
		const int Scaled = N > 0 ? static_cast<int>((static_cast<long long>(Reps) * SteadyPlugins + N - 1) / N) : Reps;
		return std::clamp(Scaled, Reps, Reps * MaxRepetitionFactor);
	}

	int AllThreads()
	{
		return std::max(1, ParallelForSettings::GetMaxThreads());
	}

	struct FOptions
	{
		std::string Command = "run";
		std::vector<int> Sizes{1000, 10000, 50000};
		std::vector<int> Threads{1, 0};
		int Reps = 3;
		std::string Dir;
		bool bCheck = false;
		std::string Expected;
		std::string Base;
		std::vector<std::string> Roots;
	};

	std::vector<int> ParseList(const std::string& Text)
	{
		std::vector<int> Values;
		size_t Start = 0;
		while (Start <= Text.size())
		{
			const size_t Comma = std::min(Text.find(',', Start), Text.size());
			const std::string Item = Text.substr(Start, Comma - Start);
			if (Item == "all")
			{
				Values.push_back(0);
			}
			else if (!Item.empty())
			{
				Values.push_back(std::max(1, std::atoi(Item.c_str())));
			}
			Start = Comma + 1;
		}
		return Values;
	}

	// False (status 2) for a subcommand this program does not have.
	bool ParseOptions(int Count, char** Arguments, FOptions& Out)
	{
		int First = 1;
		if (Count > 1 && Arguments[1][0] != '-')
		{
			Out.Command = Arguments[1];
			First = 2;
			if (Out.Command != "run" && Out.Command != "discover")
			{
				return false;
			}
		}
		for (int Index = First; Index < Count; ++Index)
		{
			const std::string Argument = Arguments[Index];
			std::string Name = Argument;
			std::string Value;
			bool bHasValue = false;
			const size_t Equals = Argument.find('=');
			if (Argument.rfind("--", 0) == 0 && Equals != std::string::npos)
			{
				Name = Argument.substr(0, Equals);
				Value = Argument.substr(Equals + 1);
				bHasValue = true;
			}
			const auto TakeValue = [&]() -> std::string
			{
				if (bHasValue)
				{
					return Value;
				}
				return Index + 1 < Count ? std::string(Arguments[++Index]) : std::string();
			};
			if (Name == "--n")
			{
				Out.Sizes = ParseList(TakeValue());
			}
			else if (Name == "--threads")
			{
				Out.Threads = ParseList(TakeValue());
			}
			else if (Name == "--reps")
			{
				Out.Reps = std::max(1, std::atoi(TakeValue().c_str()));
			}
			else if (Name == "--dir")
			{
				Out.Dir = TakeValue();
			}
			else if (Name == "--expected")
			{
				Out.Expected = TakeValue();
			}
			else if (Name == "--base")
			{
				Out.Base = TakeValue();
			}
			else if (Name == "--check")
			{
				Out.bCheck = true;
			}
			else if (Argument[0] != '-')
			{
				Out.Roots.push_back(Argument);
			}
			// Anything else is someone else's option.
		}
		return true;
	}

	// --- one product run, in a child process ---------------------------------

	struct FProductRun
	{
		double Project = 0;
		double Walk = 0;
		double Load = 0;
		double File = 0;
		double Discovery = 0;
		double Enabling = 0;
		double Mounting = 0;
		int Found = 0;
		int Enabled = 0;
		bool bSameSet = false;
	};

	struct FPlainRun
	{
		double Walk = 0;
		double Parse = 0;
		int Found = 0;
		int Parsed = 0;
		bool bSameSet = false;
	};

	double Total(const char* Name)
	{
		return FScopedBootTiming::GetTotalSeconds(FString(Name));
	}

	std::string RelativeTo(const std::string& Path, const std::string& Base)
	{
		const std::string Prefix = Base.empty() || Base.back() == '/' ? Base : Base + "/";
		return !Prefix.empty() && Path.rfind(Prefix, 0) == 0 ? Path.substr(Prefix.size()) : Path;
	}

	bool SameSet(std::vector<std::string> Found, const std::vector<std::string>& Expected)
	{
		std::sort(Found.begin(), Found.end());
		return Found == Expected;
	}

	FProductRun RunProduct(const FStartupTree& Tree, int Threads)
	{
		FProductRun Run;
		ParallelForSettings::SetMaxThreads(Threads);
		FApp::SetUnattended(true);
		FScopedBootTiming::SetRecording(true);
		FPaths::SetEngineDir(FString(Tree.EngineDir.c_str()));
		FPaths::SetGameAgnosticSavedDir(FString((Tree.Root + "/Saved/").c_str()));
		FPaths::SetProjectFilePath(FString(Tree.ProjectFile.c_str()));
		FConfigCacheIni::InitializeConfigSystem();

		auto Start = FClock::now();
		if (!IProjectManager::Get().LoadCurrentProject(FString(Tree.ProjectFile.c_str())))
		{
			return Run;
		}
		Run.Project = SecondsSince(Start);

		Start = FClock::now();
		IPluginManager& Plugins = IPluginManager::Get();
		Run.Discovery = SecondsSince(Start);
		Run.Walk = Total("PluginDiscovery.Walk");
		Run.Load = Total("PluginDiscovery.Load");
		Run.File = Total("PluginDiscovery.File");

		Start = FClock::now();
		Plugins.ConfigureEnabledPlugins();
		const double Configure = SecondsSince(Start);
		Run.Enabling = Total("ParseCmdLineForPlugins") + Total("EnginePlugins") + Total("MarkEnabledPlugins");
		Run.Mounting = std::max(0.0, Configure - Run.Enabling);
		if (std::getenv("KX_BENCH_STAGES"))
		{
			// Every named stage of the pass, for finding where time goes.
			for (const char* Stage : {"ParseCmdLineForPlugins", "EnginePlugins", "AddPluginReferences", "AddPluginsEnabledByDefault",
					 "ConfigureEnabledPluginForCurrentTarget", "MarkEnabledPlugins", "ParallelPluginEnabling", "FPluginManager::ConfigureEnabledPlugins", "DiscoverAllPlugins", "PluginDiscovery.Walk", "PluginDiscovery.Load"})
			{
				std::fprintf(stderr, "stage n=%zu threads=%d %s %.4f\n", Tree.Descriptors.size(), Threads, Stage, Total(Stage));
			}
		}

		std::vector<std::string> Found;
		for (const TSharedRef<IDiscoveredPlugin>& Plugin : Plugins.ListAllPlugins())
		{
			Found.push_back(RelativeTo(Plugin->GetDescriptorPath().ToUtf8(), Tree.Root));
		}
		Run.Found = static_cast<int>(Found.size());
		Run.Enabled = Plugins.ListEnabledPlugins().Num();
		Run.bSameSet = SameSet(std::move(Found), Tree.Descriptors);
		return Run;
	}

	FPlainRun RunPlain(const FStartupTree& Tree, int Threads)
	{
		FPlainRun Run;
		FPlainThreads Pool(Threads);
		FPlainResult Result;
		PlainWalk(Pool, {Tree.Root + "/Engine/Plugins", Tree.Root + "/Game/Plugins"}, Result);
		PlainReadAndParse(Pool, Result);
		Run.Walk = Result.WalkSeconds;
		Run.Parse = Result.ParseSeconds;
		Run.Found = static_cast<int>(Result.Found.size());
		Run.Parsed = Result.Parsed;
		std::vector<std::string> Found;
		for (const std::string& Path : Result.Found)
		{
			Found.push_back(RelativeTo(Path, Tree.Root));
		}
		Run.bSameSet = SameSet(std::move(Found), Tree.Descriptors);
		return Run;
	}

	// One timed run, in a process of its own: the benchmark forks and the
	// child executes this program again ("child product|plain DIR N THREADS
	// FD"), so the run starts from a fresh address space, as a real start-up
	// does, and pays no copy-on-write faults on pages the parent's heap had
	// touched; the child writes its figures to the pipe FD and exits. False
	// when the child failed; OutPeakKb is the child's peak resident memory.
	template <typename TRun>
	bool InChild(const char* Kind, const std::string& TreeRoot, int N, int Threads, TRun& Out, long& OutPeakKb)
	{
		int Pipe[2];
		if (pipe(Pipe) != 0)
		{
			return false;
		}
		const std::string Count = std::to_string(N);
		const std::string ThreadCount = std::to_string(Threads);
		const std::string Fd = std::to_string(Pipe[1]);
		std::fflush(stdout);
		std::fflush(stderr);
		const pid_t Child = fork();
		if (Child < 0)
		{
			close(Pipe[0]);
			close(Pipe[1]);
			return false;
		}
		if (Child == 0)
		{
			close(Pipe[0]);
			const char* Arguments[] = {"StartupBenchmark", "child", Kind, TreeRoot.c_str(), Count.c_str(), ThreadCount.c_str(), Fd.c_str(), nullptr};
			execv("/proc/self/exe", const_cast<char* const*>(Arguments));
			_exit(127);
		}
		close(Pipe[1]);
		const bool bRead = read(Pipe[0], &Out, sizeof(Out)) == static_cast<ssize_t>(sizeof(Out));
		close(Pipe[0]);
		int Status = 0;
		rusage Usage{};
		if (wait4(Child, &Status, 0, &Usage) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
		{
			return false;
		}
		OutPeakKb = Usage.ru_maxrss;
		return bRead;
	}

	template <typename TRun>
	int WriteRun(const TRun& Run, int Fd)
	{
		return write(Fd, &Run, sizeof(Run)) == static_cast<ssize_t>(sizeof(Run)) ? 0 : 1;
	}

	// The child's side of InChild: the tree is there already (its stamp
	// says so), only its list of descriptors is made again.
	int RunChild(int Count, char** Arguments)
	{
		if (Count != 7)
		{
			return 2;
		}
		const std::string Kind = Arguments[2];
		const int N = std::atoi(Arguments[4]);
		const int Threads = std::atoi(Arguments[5]);
		const int Fd = std::atoi(Arguments[6]);
		FStartupTree Tree;
		if (!MakeStartupTree(Arguments[3], N, Tree))
		{
			return 1;
		}
		if (Kind == "product")
		{
			return WriteRun(RunProduct(Tree, Threads), Fd);
		}
		if (Kind == "plain")
		{
			return WriteRun(RunPlain(Tree, Threads), Fd);
		}
		return 2;
	}

	struct FRow
	{
		int N = 0;
		int Threads = 0;
		FProductRun Product;
		FPlainRun Plain;
		long ProductPeakKb = 0;
		long PlainPeakKb = 0;
		// How many runs the medians are of.
		int Runs = 1;
	};

	double Ratio(double A, double B)
	{
		return B > 0 ? A / B : 0;
	}

	// Makes (or reuses) the tree of N plugins at Root and reads it once,
	// untimed, to warm the caches for every run, in a process of its own: the
	// runner's memory stays as it was at start, so each run's child, which
	// begins as a copy of the runner, reports its own peak, whatever trees
	// were made before.
	bool PrepareTree(const std::string& Root, int N)
	{
		std::fflush(stdout);
		std::fflush(stderr);
		const pid_t Child = fork();
		if (Child < 0)
		{
			return false;
		}
		if (Child == 0)
		{
			FStartupTree Tree;
			const auto Start = FClock::now();
			if (!MakeStartupTree(Root, N, Tree))
			{
				_exit(1);
			}
			std::fprintf(stderr, "tree of %d plugins ready (%.1f s)\n", N, SecondsSince(Start));
			{
				FPlainThreads Pool(AllThreads());
				FPlainResult Warm;
				PlainWalk(Pool, {Tree.Root + "/Engine/Plugins", Tree.Root + "/Game/Plugins"}, Warm);
				PlainReadAndParse(Pool, Warm);
			}
			std::fflush(stderr);
			_exit(0);
		}
		int Status = 0;
		return waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
	}

	// The median of each figure over a row's repetitions.
	FRow MedianRow(const std::vector<FRow>& Reps)
	{
		FRow Row = Reps.front();
		const auto Pick = [&Reps](auto Member) {
			std::vector<double> Values;
			for (const FRow& Rep : Reps)
			{
				Values.push_back(Member(Rep));
			}
			return Median(Values);
		};
		Row.Product.Walk = Pick([](const FRow& R) { return R.Product.Walk; });
		Row.Product.Load = Pick([](const FRow& R) { return R.Product.Load; });
		Row.Product.File = Pick([](const FRow& R) { return R.Product.File; });
		Row.Product.Discovery = Pick([](const FRow& R) { return R.Product.Discovery; });
		Row.Product.Enabling = Pick([](const FRow& R) { return R.Product.Enabling; });
		Row.Product.Mounting = Pick([](const FRow& R) { return R.Product.Mounting; });
		Row.Plain.Walk = Pick([](const FRow& R) { return R.Plain.Walk; });
		Row.Plain.Parse = Pick([](const FRow& R) { return R.Plain.Parse; });
		Row.ProductPeakKb = static_cast<long>(Pick([](const FRow& R) { return static_cast<double>(R.ProductPeakKb); }));
		Row.PlainPeakKb = static_cast<long>(Pick([](const FRow& R) { return static_cast<double>(R.PlainPeakKb); }));
		Row.Runs = static_cast<int>(Reps.size());
		return Row;
	}

	int Run(const FOptions& Options)
	{
		const std::string Dir = Options.Dir.empty() ? std::string("/tmp/kx-startup-bench") : Options.Dir;
		std::vector<std::string> Roots;
		for (const int N : Options.Sizes)
		{
			Roots.push_back(Dir + "/n" + std::to_string(N));
			if (!PrepareTree(Roots.back(), N))
			{
				return 1;
			}
		}

		// Rows are compared with each other (a tree's cost per plugin against
		// the smallest tree's), and a shared machine's speed drifts over a
		// run: so the repetitions take turns, one of every row per round,
		// instead of each row's running back to back.
		std::vector<std::vector<FRow>> RepsByRow(Options.Sizes.size() * Options.Threads.size());
		int Rounds = 0;
		for (const int N : Options.Sizes)
		{
			Rounds = std::max(Rounds, RepetitionsFor(N, Options.Reps));
		}
		bool bAllFound = true;
		for (int Round = 0; Round < Rounds; ++Round)
		{
			for (size_t SizeIndex = 0; SizeIndex < Options.Sizes.size(); ++SizeIndex)
			{
				const int N = Options.Sizes[SizeIndex];
				if (Round >= RepetitionsFor(N, Options.Reps))
				{
					continue;
				}
				for (size_t ThreadIndex = 0; ThreadIndex < Options.Threads.size(); ++ThreadIndex)
				{
					const int Requested = Options.Threads[ThreadIndex];
					FRow Row;
					Row.N = N;
					Row.Threads = Requested > 0 ? Requested : AllThreads();
					const std::string& Root = Roots[SizeIndex];
					if (!InChild("product", Root, N, Row.Threads, Row.Product, Row.ProductPeakKb) ||
						!InChild("plain", Root, N, Row.Threads, Row.Plain, Row.PlainPeakKb))
					{
						std::fprintf(stderr, "a run of %d plugins on %d threads failed\n", N, Row.Threads);
						return 1;
					}
					if (!Row.Product.bSameSet || !Row.Plain.bSameSet || Row.Product.Enabled != N || Row.Plain.Parsed != N)
					{
						std::fprintf(stderr, "n=%d threads=%d: product found %d (same set: %s, enabled %d), plain found %d (same set: %s, parsed %d)\n", N,
							Row.Threads, Row.Product.Found, Row.Product.bSameSet ? "yes" : "no", Row.Product.Enabled, Row.Plain.Found,
							Row.Plain.bSameSet ? "yes" : "no", Row.Plain.Parsed);
						bAllFound = false;
					}
					RepsByRow[SizeIndex * Options.Threads.size() + ThreadIndex].push_back(Row);
				}
			}
		}
		std::vector<FRow> Rows;
		for (const std::vector<FRow>& Reps : RepsByRow)
		{
			Rows.push_back(MedianRow(Reps));
		}

		std::printf("Start-up of N generated plugins, every one referenced by the project; seconds, median of %d run(s), each in its own process\n"
					"(trees under %d plugins, whose phases take milliseconds, run up to %dx as often: see the runs column).\n",
			Options.Reps, SteadyPlugins, MaxRepetitionFactor);
		std::printf("product: walk, load (descriptors read), file (records filed), discovery (all of it), enable (the enabling pass), mount.\n");
		std::printf("plain: readdir walk + read + RapidJSON parse of the same tree. x = product / plain.\n\n");
		std::printf("%7s %3s | %8s %8s %8s %9s %8s %8s | %8s %8s %8s | %6s %6s %6s | %8s %8s %8s %4s\n", "N", "T", "walk", "load", "file",
			"discovery", "enable", "mount", "walk", "parse", "total", "x walk", "x disc", "x w+l", "enable/p", "peak MB", "plain MB", "runs");
		for (const FRow& Row : Rows)
		{
			const FProductRun& P = Row.Product;
			const double PlainTotal = Row.Plain.Walk + Row.Plain.Parse;
			std::printf("%7d %3d | %8.4f %8.4f %8.4f %9.4f %8.4f %8.4f | %8.4f %8.4f %8.4f | %6.2f %6.2f %6.2f | %6.2fus %8.1f %8.1f %4d\n", Row.N,
				Row.Threads, P.Walk, P.Load, P.File, P.Discovery, P.Enabling, P.Mounting, Row.Plain.Walk, Row.Plain.Parse, PlainTotal,
				Ratio(P.Walk, Row.Plain.Walk), Ratio(P.Discovery, PlainTotal), Ratio(P.Walk + P.Load, PlainTotal),
				P.Enabling / Row.N * 1e6, static_cast<double>(Row.ProductPeakKb) / 1024.0, static_cast<double>(Row.PlainPeakKb) / 1024.0, Row.Runs);
		}
		// The enabling pass's cost per plugin against the smallest tree's, at the same thread count.
		std::printf("\n");
		for (const FRow& Row : Rows)
		{
			const FRow* Smallest = nullptr;
			for (const FRow& Other : Rows)
			{
				if (Other.Threads == Row.Threads && (!Smallest || Other.N < Smallest->N))
				{
					Smallest = &Other;
				}
			}
			if (Smallest && Smallest->N != Row.N)
			{
				std::printf("N=%d T=%d: enabling per plugin %.2fx that at N=%d; enabling / discovery %.2f; (enable+mount) / discovery %.2f\n", Row.N,
					Row.Threads, Ratio(Row.Product.Enabling / Row.N, Smallest->Product.Enabling / Smallest->N),
					Smallest->N, Ratio(Row.Product.Enabling, Row.Product.Discovery),
					Ratio(Row.Product.Enabling + Row.Product.Mounting, Row.Product.Discovery));
			}
		}
		if (Options.bCheck && !bAllFound)
		{
			std::fprintf(stderr, "check failed: the found sets differ from the generated tree\n");
			return 1;
		}
		if (Options.bCheck)
		{
			std::printf("check: every run found, parsed and enabled the generated set\n");
		}
		return 0;
	}

	// --- discover: the product's walk and loading, for outside harnesses ------

	int Discover(const FOptions& Options)
	{
		std::vector<std::string> Expected;
		if (!Options.Expected.empty())
		{
			std::ifstream File(Options.Expected);
			if (!File)
			{
				std::fprintf(stderr, "cannot read %s\n", Options.Expected.c_str());
				return 1;
			}
			for (std::string Line; std::getline(File, Line);)
			{
				if (!Line.empty())
				{
					Expected.push_back(Line);
				}
			}
			std::sort(Expected.begin(), Expected.end());
		}
		// The manager discovers once when made: an empty engine and no
		// project keep that short, then the walks below are the timed ones.
		char Scratch[] = "/tmp/kx-discover-XXXXXX";
		if (!mkdtemp(Scratch))
		{
			return 1;
		}
		FPaths::SetEngineDir(FString((std::string(Scratch) + "/Engine/").c_str()));
		FApp::SetUnattended(true);
		IPluginManager& Plugins = IPluginManager::Get();
		rmdir(Scratch);

		const int N = Options.Sizes.empty() ? 0 : Options.Sizes.front();
		bool bAllFound = true;
		for (const int Requested : Options.Threads)
		{
			const int Threads = Requested > 0 ? Requested : AllThreads();
			ParallelForSettings::SetMaxThreads(Threads);
			for (int Rep = 0; Rep < Options.Reps; ++Rep)
			{
				const auto Start = FClock::now();
				TArray<FString> Found;
				for (const std::string& Root : Options.Roots)
				{
					Plugins.FindPluginsInDirectory(FString(Root.c_str()), Found);
				}
				const double Walk = SecondsSince(Start);

				const auto LoadStart = FClock::now();
				std::vector<FPluginDescriptor> Descriptors(static_cast<size_t>(Found.Num()));
				std::atomic<int> Loaded{0};
				ParallelFor(TEXT("Discover.Load"), Found.Num(), 1, [&](int32 Index)
				{
					if (Descriptors[static_cast<size_t>(Index)].Load(Found[Index]))
					{
						Loaded.fetch_add(1, std::memory_order_relaxed);
					}
				});
				const double Parse = SecondsSince(LoadStart);
				Descriptors.clear();
				const double TotalSeconds = SecondsSince(Start);

				const auto Line = [&](const char* Phase, double Seconds, int Count) {
					std::printf("RESULT\tgroup=discover\timpl=product\tn=%d\tthreads=%d\tphase=%s\trep=%d\tseconds=%.6f\tfound=%d\n", N, Threads, Phase,
						Rep, Seconds, Count);
				};
				Line("walk", Walk, Found.Num());
				Line("parse", Parse, Loaded.load());
				Line("total", TotalSeconds, Loaded.load());
				std::fflush(stdout);

				if (!Options.Expected.empty())
				{
					std::vector<std::string> Relative;
					for (const FString& Path : Found)
					{
						Relative.push_back(RelativeTo(Path.ToUtf8(), Options.Base));
					}
					if (!SameSet(std::move(Relative), Expected) || Loaded.load() != static_cast<int>(Expected.size()))
					{
						bAllFound = false;
					}
				}
			}
		}
		if (!bAllFound)
		{
			std::fprintf(stderr, "the found descriptors differ from %s\n", Options.Expected.c_str());
			return 1;
		}
		return 0;
	}
}

int main(int Count, char** Arguments)
{
	// Set up as the host sets itself up; the plain runs get the same heap.
	FMemory::ConfigureProcessHeap();
	if (Count > 1 && std::strcmp(Arguments[1], "child") == 0)
	{
		return RunChild(Count, Arguments);
	}
	FOptions Options;
	if (!ParseOptions(Count, Arguments, Options))
	{
		std::fprintf(stderr, "unknown subcommand '%s' (run, discover)\n", Options.Command.c_str());
		return 2;
	}
	return Options.Command == "discover" ? Discover(Options) : Run(Options);
}
