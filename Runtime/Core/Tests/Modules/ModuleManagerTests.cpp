// FModuleManager with real shared libraries (built from Tests/Modules/*.cc)
// and with in-process registrations: every load result, build-id checks,
// search order, unloading, concurrent loads and shutdown order at exit.

#include "Modules/ModuleManager.h"

#include "../CoreTestUtils.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef KX_TEST_MODULE_DIR
// The default is built by joining adjacent string literals, so KX_TEST_BINARY_DIR has to be a
// literal and not a variable.
#define KX_TEST_MODULE_DIR KX_TEST_BINARY_DIR "/CoreTestModules"
#endif

namespace
{
	const FString ModuleDir(TEXT(KX_TEST_MODULE_DIR));

	// LibraryPath("KxTestGood") gives the build folder followed by "/libKxTestGood.so". The "lib"
	// prefix and ".so" suffix match the file name the manager derives from a module name, so tests
	// can ask the loader about the same file the manager mapped.
	std::string LibraryPath(const char* Name)
	{
		return std::string(KX_TEST_MODULE_DIR) + "/lib" + Name + ".so";
	}

	// Reads one of the good module's counters from the already mapped library.
	int32 ModuleCounter(const std::string& LibraryFile, const char* Counter)
	{
		// RTLD_NOLOAD yields a handle only when the library is mapped already. Without it, reading
		// a counter would map the library itself, and the checks that something is not yet mapped
		// would lose their meaning.
		void* Handle = dlopen(LibraryFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
		if (!Handle)
		{
			return -1;
		}
		// A missing symbol reads as -1, just like an unmapped library. A test that expects 0
		// therefore also proves that the library is mapped and exports the counter.
		const auto Function = reinterpret_cast<int (*)()>(dlsym(Handle, Counter));
		const int32 Value = Function ? Function() : -1;
		dlclose(Handle); // drops only the reference RTLD_NOLOAD added
		return Value;
	}

	// Asks the loader without changing the answer: RTLD_NOLOAD maps nothing, and a handle that is
	// found is closed again because even this kind of dlopen adds a reference.
	bool IsMapped(const std::string& LibraryFile)
	{
		void* Handle = dlopen(LibraryFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
		if (Handle)
		{
			dlclose(Handle);
		}
		return Handle != nullptr;
	}

	// A copy of a test module under a name no other test uses, so the test sees
	// a library this process has not mapped yet (also when all tests share one
	// process). The copy's folder is registered as a binaries directory.
	std::string FreshCopy(const KxTest::FScopedTempDir& Dir, const char* Source, const char* NewName)
	{
		// The copy is a separate file, so the loader maps it apart from the original and gives it
		// its own static counters starting at 0. The file name has to follow the lib<name>.so
		// pattern, or the manager would not find NewName.
		const std::string Target = Dir.NativeFile(std::string("lib") + NewName + ".so");
		// This form of copy_file throws if the target exists, so a NewName can be used once per
		// temporary folder.
		std::filesystem::copy_file(LibraryPath(Source), Target);
		FModuleManager::Get().AddBinariesDirectory(*Dir.Dir(), false);
		return Target;
	}

	// A counter of a library that may not be mapped yet reads as 0.
	int32 CountOrZero(const std::string& LibraryFile, const char* Counter)
	{
		// Meant for the "before" reading of a counter. Turning -1 into 0 lets a test compare with
		// the old value plus one, whether or not an earlier test in the same process mapped the
		// library.
		const int32 Value = ModuleCounter(LibraryFile, Counter);
		return Value < 0 ? 0 : Value;
	}

	// The manager is shared by the whole process, and adding a folder it already knows changes
	// nothing. Each test can thus call this first and work both alone and after others.
	FModuleManager& Manager()
	{
		FModuleManager& Modules = FModuleManager::Get();
		Modules.AddBinariesDirectory(*ModuleDir, false);
		return Modules;
	}

	// Writes its life events into a vector owned by the test, so the order of start, shut-down and
	// deletion can be compared in one go. The destructor writes too, so the vector has to outlive
	// the module: unload the module before the vector goes out of scope.
	class FCountingModule final : public IModuleInterface
	{
	public:
		explicit FCountingModule(std::vector<std::string>* InLog, std::string InName) : Log(InLog), Name(std::move(InName)) {}
		~FCountingModule() override { Log->push_back(Name + " deleted"); }
		void StartupModule() override { Log->push_back(Name + " started"); }
		void ShutdownModule() override { Log->push_back(Name + " shut down"); }

	private:
		std::vector<std::string>* Log;
		std::string Name;
	};
}

TEST(ModuleManagerTest, LibrariesProduceEveryLoadResult)
{
	FModuleManager& Modules = Manager();
	struct FCase
	{
		const char* Module;
		EModuleLoadResult Expected;
	};
	const FCase Cases[] = {
		{"KxTestGood", EModuleLoadResult::Success},
		{"KxTestMissing", EModuleLoadResult::FileNotFound},
		{"KxTestWrongBuild", EModuleLoadResult::FileIncompatible},
		{"KxTestNoBuildId", EModuleLoadResult::FileIncompatible},
		{"KxTestNoEntry", EModuleLoadResult::CouldNotBeLoadedByOS},
		{"KxTestNull", EModuleLoadResult::FailedToInitialize},
	};
	for (const FCase& Case : Cases)
	{
		// Reset for each case to the value a failing load must overwrite. If a load returned null
		// without setting Result, the five failure cases would show it.
		EModuleLoadResult Result = EModuleLoadResult::Success;
		IModuleInterface* Module = Modules.LoadModuleWithFailureReason(FName(Case.Module), Result);
		EXPECT_EQ(Result, Case.Expected) << Case.Module << ": " << FString(LexToString(Result)).ToUtf8();
		// The returned pointer, the result code and IsModuleLoaded have to agree. For KxTestNull,
		// whose entry point returns null, that means FailedToInitialize, a null pointer and a
		// module that does not count as loaded.
		EXPECT_EQ(Module != nullptr, Case.Expected == EModuleLoadResult::Success) << Case.Module;
		EXPECT_EQ(Modules.IsModuleLoaded(FName(Case.Module)), Case.Expected == EModuleLoadResult::Success) << Case.Module;
	}
}

TEST(ModuleManagerTest, SuccessfulLoadStartsTheModuleOnceAndKeepsIt)
{
	KxTest::FScopedTempDir Temp;
	// A copy of its own lets the test check absolute counts. KxTestGood itself may have been
	// started by other tests in this process.
	const std::string Library = FreshCopy(Temp, "KxTestGood", "KxTestFreshGood");
	FModuleManager& Modules = Manager();
	// Starts as a failure code, so the later check for Success proves that the load wrote it.
	EModuleLoadResult Result = EModuleLoadResult::FileNotFound;
	IModuleInterface* First = Modules.LoadModuleWithFailureReason(FName("KxTestFreshGood"), Result);
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::Success);
	// Names compare without regard to letter case, so this spelling must find the module that is
	// already loaded. With the LoadModule call below, three loads lead to one object and a
	// start-up count of 1.
	IModuleInterface* Second = Modules.LoadModuleWithFailureReason(FName("kxtestfreshgood"), Result);
	EXPECT_EQ(First, Second);
	EXPECT_EQ(Modules.LoadModule(FName("KxTestFreshGood")), First);
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleStartupCount"), 1);
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleShutdownCount"), 0);
	EXPECT_TRUE(Modules.IsModuleUpToDate(FName("KxTestFreshGood")));
}

TEST(ModuleManagerTest, WrongBuildIsRefusedWithoutRunningItsEntryPoint)
{
	// The library's entry point aborts: reaching it would end this test.
	FModuleManager& Modules = Manager();
	EModuleLoadResult Result = EModuleLoadResult::Success;
	EXPECT_EQ(Modules.LoadModuleWithFailureReason(FName("KxTestWrongBuild"), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FileIncompatible);
	// The refused library gives its id through KxModuleBuildId, a separate export from
	// InitializeModule, so the id can be compared without entering the function that aborts.
	EXPECT_FALSE(Modules.IsModuleUpToDate(FName("KxTestWrongBuild")));
}

TEST(ModuleManagerTest, IsModuleUpToDateReadsTheIdOfALibraryNotYetLoaded)
{
	KxTest::FScopedTempDir Temp;
	// The null module has a matching build id but an entry point that returns no object. An
	// up-to-date answer for it shows that the check looks at the id and not at whether the module
	// could start.
	const std::string Library = FreshCopy(Temp, "KxTestNull", "KxTestFreshNull");
	FModuleManager& Modules = Manager();
	EXPECT_FALSE(IsMapped(Library));
	EXPECT_TRUE(Modules.IsModuleUpToDate(FName("KxTestFreshNull")));
	EXPECT_FALSE(Modules.IsModuleLoaded(FName("KxTestFreshNull")));
	// No build id and no file both count as not up to date. KxTestNoEntry below does count, since
	// its id matches even though loading it as a module fails.
	EXPECT_FALSE(Modules.IsModuleUpToDate(FName("KxTestNoBuildId")));
	EXPECT_FALSE(Modules.IsModuleUpToDate(FName("KxTestMissing")));
	EXPECT_TRUE(Modules.IsModuleUpToDate(FName("KxTestNoEntry")));
}

// A module name with "/" and ".." would otherwise reach a library outside
// every binaries directory, and mapping it runs its constructors.
TEST(ModuleManagerTest, NameThatLeavesTheBinariesDirectoryIsNotFound)
{
	KxTest::FScopedTempDir Temp;
	// The folder named "lib" makes the escape possible. Pasting the name between "lib" and ".so"
	// would give Binaries/lib/../../elsewhere/KxTestEscaped.so, and the system resolves that path
	// only if Binaries/lib exists. Without this folder the load would fail anyway and the test
	// would prove nothing.
	std::filesystem::create_directories(Temp.NativeFile("Binaries/lib"));
	std::filesystem::create_directories(Temp.NativeFile("elsewhere"));
	// This file has no "lib" prefix because in the pasted path that prefix has become the folder
	// name.
	const std::string Outside = Temp.NativeFile("elsewhere/KxTestEscaped.so");
	std::filesystem::copy_file(LibraryPath("KxTestGood"), Outside);
	FModuleManager& Modules = FModuleManager::Get();
	Modules.AddBinariesDirectory(*Temp.File("Binaries"), false);

	const FName Escaping(TEXT("/../../elsewhere/KxTestEscaped"));
	EModuleLoadResult Result = EModuleLoadResult::Success;
	EXPECT_EQ(Modules.LoadModuleWithFailureReason(Escaping, Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FileNotFound);
	EXPECT_FALSE(Modules.LoadModuleBinaryOnly(Escaping));
	EXPECT_FALSE(Modules.IsModuleUpToDate(Escaping));
	// Checked after all three calls, so neither the full load, the binary-only load nor the
	// build-id query may have mapped the outside file.
	EXPECT_FALSE(IsMapped(Outside));
}

TEST(ModuleManagerTest, LibraryThatIsNotLoadableReportsTheLoaderFailure)
{
	KxTest::FScopedTempDir Temp;
	// The file exists under the right name but is plain text. The search therefore succeeds and
	// the system loader is what fails, which separates this case from FileNotFound.
	KxTest::WriteBytes(Temp.NativeFile("libKxTestGarbage.so"), "this is not a shared library");
	FModuleManager& Modules = Manager();
	Modules.AddBinariesDirectory(*Temp.Dir(), false);
	// The capture has to exist before the load, or the warning it is meant to hold would already
	// be gone.
	FLogCapture Capture;
	EModuleLoadResult Result = EModuleLoadResult::Success;
	EXPECT_EQ(Modules.LoadModuleWithFailureReason(FName("KxTestGarbage"), Result, ELoadModuleFlags::LogFailures), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::CouldNotBeLoadedByOS);
	// This second failure happens while the capture is still active. The count of exactly one
	// warning below therefore also shows that a failed binary-only load adds none to this log
	// category.
	EXPECT_FALSE(Modules.LoadModuleBinaryOnly(FName("KxTestGarbage")));
	const TArray<FString> Warnings = Capture.GetTexts(FString(TEXT("LogModuleManager")), ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_TRUE(Warnings[0].Contains(TEXT("KxTestGarbage"))) << Warnings[0].ToUtf8();
	EXPECT_TRUE(Warnings[0].Contains(TEXT("CouldNotBeLoadedByOS"))) << Warnings[0].ToUtf8();
}

TEST(ModuleManagerTest, TheLastFailureKeepsTheSystemErrorAndTheFoldersSearched)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("libKxTestGarbage.so"), "this is not a shared library");
	FModuleManager& Modules = Manager();
	Modules.AddBinariesDirectory(*ModuleDir, false);
	Modules.AddBinariesDirectory(*Temp.Dir(), false);
	EModuleLoadResult Result = EModuleLoadResult::Success;
	FModuleManager::FLoadFailure Failure;
	EXPECT_FALSE(Modules.GetLastLoadFailure(FName("KxTestGarbage"), Failure));
	EXPECT_EQ(Modules.LoadModuleWithFailureReason(FName("KxTestGarbage"), Result), nullptr);
	ASSERT_TRUE(Modules.GetLastLoadFailure(FName("KxTestGarbage"), Failure));
	// The loader's own words, naming the file.
	EXPECT_TRUE(Failure.Error.Contains(TEXT("libKxTestGarbage.so"))) << Failure.Error.ToUtf8();
	// At least three folders are known here: the temporary one, the test module folder and the
	// program's own. Other tests in the process may have added more, so only the first and last
	// positions are checked.
	ASSERT_GE(Failure.SearchedDirectories.Num(), 3);
	FString Newest = Temp.Dir();
	// The manager reports folders in normalized form, so the expected path has to be normalized
	// the same way before the two are compared.
	FPaths::NormalizeDirectoryName(Newest);
	EXPECT_EQ(Failure.SearchedDirectories[0], Newest);
	EXPECT_EQ(Failure.SearchedDirectories.Last(), FPlatformProcess::BaseDir());

	// A module that loads has no failure left.
	EXPECT_NE(Modules.LoadModuleWithFailureReason(FName("KxTestGood"), Result), nullptr);
	EXPECT_FALSE(Modules.GetLastLoadFailure(FName("KxTestGood"), Failure));
}

TEST(ModuleManagerTest, FailuresAreLoggedOnlyWhenAsked)
{
	FModuleManager& Modules = Manager();
	FLogCapture Capture;
	EModuleLoadResult Result = EModuleLoadResult::Success;
	// No LogFailures flag is passed, so this failure stays silent. LoadModule below fails on the
	// same module and does log, which makes one warning for the two calls.
	Modules.LoadModuleWithFailureReason(FName("KxTestNoEntry"), Result);
	EXPECT_TRUE(Capture.GetTexts(FString(TEXT("LogModuleManager")), ELogVerbosity::Warning).IsEmpty());
	EXPECT_EQ(Modules.LoadModule(FName("KxTestNoEntry")), nullptr);
	const TArray<FString> Warnings = Capture.GetTexts(FString(TEXT("LogModuleManager")), ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_TRUE(Warnings[0].Contains(TEXT("InitializeModule"))) << Warnings[0].ToUtf8();
}

TEST(ModuleManagerTest, MostRecentlyAddedDirectoryIsSearchedFirst)
{
	KxTest::FScopedTempDir Older;
	KxTest::FScopedTempDir Newer;
	std::filesystem::copy_file(LibraryPath("KxTestGood"), Older.NativeFile("libKxTestProbe.so"));
	// The newer folder gets a broken file and the older one a good library. CouldNotBeLoadedByOS
	// then shows two things: the newer folder was searched first, and a failed load there does not
	// fall back to the older copy. Success would mean the order was wrong.
	KxTest::WriteBytes(Newer.NativeFile("libKxTestProbe.so"), "not a library");
	FModuleManager& Modules = FModuleManager::Get();
	Modules.AddBinariesDirectory(*Older.Dir(), false);
	Modules.AddBinariesDirectory(*Newer.Dir(), true);
	EXPECT_TRUE(Modules.GetBinariesDirectories().Contains(Newer.Dir()));
	EModuleLoadResult Result = EModuleLoadResult::Success;
	EXPECT_EQ(Modules.LoadModuleWithFailureReason(FName("KxTestProbe"), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::CouldNotBeLoadedByOS);
}

// The directories' listings are kept, and what changed on disk since still
// counts: a library put into a directory after it was listed, one taken away
// from the newest directory that listed it.
TEST(ModuleManagerTest, LibrariesAddedOrRemovedAfterTheDirectoriesWereListedAreSeen)
{
	KxTest::FScopedTempDir Older;
	KxTest::FScopedTempDir Newer;
	FModuleManager& Modules = FModuleManager::Get();
	Modules.AddBinariesDirectory(*Older.Dir(), false);
	Modules.AddBinariesDirectory(*Newer.Dir(), false);
	EModuleLoadResult Result = EModuleLoadResult::Success;
	// This failed look-up comes first so that both folders are listed while they hold no such
	// library. The copy made next is then a change the kept listing does not know about.
	EXPECT_EQ(Modules.LoadModuleWithFailureReason(FName("KxTestLate"), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FileNotFound);

	std::filesystem::copy_file(LibraryPath("KxTestGood"), Older.NativeFile("libKxTestLate.so"));
	EXPECT_TRUE(Modules.LoadModuleBinaryOnly(FName("KxTestLate")));
	EXPECT_TRUE(IsMapped(Older.NativeFile("libKxTestLate.so")));

	// Listed in two directories, then gone from the newer one: the older one's is taken.
	KxTest::FScopedTempDir Kept;
	KxTest::FScopedTempDir Emptied;
	std::filesystem::copy_file(LibraryPath("KxTestGood"), Kept.NativeFile("libKxTestMoved.so"));
	// Broken content makes a wrong choice visible: if this file were used, the load below would
	// fail.
	KxTest::WriteBytes(Emptied.NativeFile("libKxTestMoved.so"), "not a library");
	Modules.AddBinariesDirectory(*Kept.Dir(), false);
	Modules.AddBinariesDirectory(*Emptied.Dir(), false);
	// Looking for a name that exists nowhere makes the manager list both new folders while Emptied
	// still holds its file. Removing the file before this step would leave no outdated entry to
	// test.
	EXPECT_FALSE(Modules.LoadModuleBinaryOnly(FName("KxTestSomethingElse")));
	std::filesystem::remove(Emptied.NativeFile("libKxTestMoved.so"));
	ASSERT_NE(Modules.LoadModuleWithFailureReason(FName("KxTestMoved"), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::Success);
	EXPECT_TRUE(IsMapped(Kept.NativeFile("libKxTestMoved.so")));
}

TEST(ModuleManagerTest, EachBinariesDirectoryIsAddedOnceInOrder)
{
	FModuleManager& Modules = FModuleManager::Get();
	// The manager keeps folders from earlier tests, so positions are counted from here and not
	// from 0.
	const int32 Before = Modules.GetBinariesDirectories().Num();
	Modules.AddBinariesDirectory(TEXT("/kx/first/"), false);
	Modules.AddBinariesDirectory(TEXT("/kx/second"), true);
	// Repeats of a known folder add nothing, even with a different letter case, trailing slash or
	// second argument. The spelling first given is kept without its trailing slash, so
	// "/kx/first/" is stored as "/kx/first".
	Modules.AddBinariesDirectory(TEXT("/kx/first"), true);
	Modules.AddBinariesDirectory(TEXT("/KX/Second"), false);
	Modules.AddBinariesDirectory(TEXT(""), false);
	const TArray<FString>& Directories = Modules.GetBinariesDirectories();
	ASSERT_EQ(Directories.Num(), Before + 2);
	EXPECT_EQ(Directories[Before].ToUtf8(), "/kx/first");
	EXPECT_EQ(Directories[Before + 1].ToUtf8(), "/kx/second");
}

TEST(ModuleManagerTest, ModulesBesideTheProgramAreFound)
{
	// The Core library sits beside the test program; it is no module, so it is
	// found but refused for lack of a build id.
	EModuleLoadResult Result = EModuleLoadResult::Success;
	EXPECT_EQ(FModuleManager::Get().LoadModuleWithFailureReason(FName("Core"), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FileIncompatible);
	EXPECT_EQ(FModuleManager::GetModuleFilename(FName("Projects")).ToUtf8(), "libProjects.so");
}

TEST(ModuleManagerTest, LoadBinaryOnlyMapsWithoutStarting)
{
	KxTest::FScopedTempDir Temp;
	const std::string Library = FreshCopy(Temp, "KxTestGood", "KxTestFreshBinary");
	FModuleManager& Modules = Manager();
	EXPECT_FALSE(IsMapped(Library));
	EXPECT_TRUE(Modules.LoadModuleBinaryOnly(FName("KxTestFreshBinary")));
	EXPECT_TRUE(IsMapped(Library));
	EXPECT_FALSE(Modules.IsModuleLoaded(FName("KxTestFreshBinary")));
	// The value 0 means mapped but not started; an unmapped library would read as -1.
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleStartupCount"), 0);
	EXPECT_FALSE(Modules.LoadModuleBinaryOnly(FName("KxTestMissing")));
	// Mapping alone must not count as loading. This call still has to create and start the module
	// from the library that is already mapped.
	ASSERT_NE(Modules.LoadModule(FName("KxTestFreshBinary")), nullptr);
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleStartupCount"), 1);
}

TEST(ModuleManagerTest, UnloadShutsDownAndAllowsAFreshLoad)
{
	FModuleManager& Modules = Manager();
	const std::string Library = LibraryPath("KxTestGood");
	ASSERT_NE(Modules.LoadModule(FName("KxTestGood")), nullptr);
	// Read after the load, because KxTestGood may have been started and stopped before. With 1
	// start and 0 shut-downs here, the unload must bring the shut-downs to 1 and the later load
	// the starts to 2.
	const int32 Started = CountOrZero(Library, "KxTestModuleStartupCount");
	const int32 ShutDown = CountOrZero(Library, "KxTestModuleShutdownCount");
	EXPECT_TRUE(Modules.UnloadModule(FName("KxTestGood")));
	// The module is gone after the first call, so a second unload has nothing to do and reports
	// false.
	EXPECT_FALSE(Modules.UnloadModule(FName("KxTestGood")));
	EXPECT_FALSE(Modules.IsModuleLoaded(FName("KxTestGood")));
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleShutdownCount"), ShutDown + 1);
	// The library stays mapped; a new load makes and starts a new object.
	EXPECT_TRUE(IsMapped(Library));
	ASSERT_NE(Modules.LoadModule(FName("KxTestGood")), nullptr);
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleStartupCount"), Started + 1);
}

TEST(ModuleManagerTest, ConcurrentLoadsMakeOneModule)
{
	FModuleManager& Modules = Manager();
	const std::string Library = LibraryPath("KxTestGood");
	// Unloading first makes the threads race for a real first load instead of all finding a
	// finished module. The result is ignored because the module may not be loaded at this point.
	Modules.UnloadModule(FName("KxTestGood"));
	const int32 Started = CountOrZero(Library, "KxTestModuleStartupCount");
	// Sized before the threads start and never resized, so each thread can write its own element
	// without a lock.
	std::vector<IModuleInterface*> Results(8, nullptr);
	std::vector<std::thread> Threads;
	for (size_t Index = 0; Index < Results.size(); ++Index)
	{
		// Index is captured by value because the loop changes it while threads run. The rest is
		// captured by reference, which holds because all threads are joined before those locals go
		// away.
		Threads.emplace_back([&, Index] { Results[Index] = Modules.LoadModule(FName("KxTestGood")); });
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	ASSERT_NE(Results[0], nullptr);
	for (IModuleInterface* Result : Results)
	{
		EXPECT_EQ(Result, Results[0]);
	}
	// Equal pointers alone would not show a second object that was started and thrown away. The
	// counter does, since it may rise by one only.
	EXPECT_EQ(ModuleCounter(Library, "KxTestModuleStartupCount"), Started + 1);
}

TEST(ModuleManagerTest, InProcessRegistrationsProduceEveryLoadResult)
{
	FModuleManager& Modules = FModuleManager::Get();
	std::vector<std::string> Log;
	// The factories keep a reference to Log and stay registered after this test, so these names
	// should not be loaded by other tests. Leaving out the later fields registers a module that
	// passes the build check and can be loaded.
	Modules.RegisterInProcessModule(FName("KxInGood"), {[&] { return new FCountingModule(&Log, "good"); }});
	Modules.RegisterInProcessModule(FName("KxInNull"), {[] { return static_cast<IModuleInterface*>(nullptr); }});
	Modules.RegisterInProcessModule(FName("KxInOld"), {[&] { return new FCountingModule(&Log, "old"); }, FString(TEXT("old-build"))});
	// The id is the current one, so the build check passes and the final false is what leads to
	// CouldNotBeLoadedByOS.
	Modules.RegisterInProcessModule(FName("KxInBroken"), {[&] { return new FCountingModule(&Log, "broken"); }, FString(FModuleManager::GetBuildId()), false});

	struct FCase
	{
		const char* Module;
		EModuleLoadResult Expected;
	};
	const FCase Cases[] = {
		{"KxInGood", EModuleLoadResult::Success},
		{"KxInNowhere", EModuleLoadResult::FileNotFound},
		{"KxInOld", EModuleLoadResult::FileIncompatible},
		{"KxInBroken", EModuleLoadResult::CouldNotBeLoadedByOS},
		{"KxInNull", EModuleLoadResult::FailedToInitialize},
	};
	for (const FCase& Case : Cases)
	{
		EModuleLoadResult Result = EModuleLoadResult::Success;
		IModuleInterface* Module = Modules.LoadModuleWithFailureReason(FName(Case.Module), Result);
		EXPECT_EQ(Result, Case.Expected) << Case.Module;
		EXPECT_EQ(Module != nullptr, Case.Expected == EModuleLoadResult::Success) << Case.Module;
	}
	// Only the good one was ever made, and it was started once.
	EXPECT_EQ(Log, (std::vector<std::string>{"good started"}));
	EXPECT_TRUE(Modules.IsModuleUpToDate(FName("KxInGood")));
	EXPECT_FALSE(Modules.IsModuleUpToDate(FName("KxInOld")));
	EXPECT_TRUE(Modules.LoadModuleBinaryOnly(FName("KxInGood")));
	EXPECT_FALSE(Modules.LoadModuleBinaryOnly(FName("KxInBroken")));
	// The module has to go while Log is still alive, since its shut-down and its destructor both
	// write there. The comparison below also fixes their order: shut down, then deleted.
	EXPECT_TRUE(Modules.UnloadModule(FName("KxInGood")));
	EXPECT_EQ(Log, (std::vector<std::string>{"good started", "good shut down", "good deleted"}));
}

TEST(ModuleManagerTest, ModuleLoadingItselfWhileStartingGetsItsOwnObject)
{
	FModuleManager& Modules = FModuleManager::Get();
	IModuleInterface* SeenDuringStartup = nullptr;
	class FSelfLoading final : public IModuleInterface
	{
	public:
		explicit FSelfLoading(IModuleInterface** InSeen) : Seen(InSeen) {}
		// Loads its own name while the outer load of that name is still running on this thread.
		// The manager must already know the object by then; otherwise this would block, return
		// something else or create a second module.
		void StartupModule() override { *Seen = FModuleManager::Get().LoadModule(FName("KxInSelf")); }

	private:
		IModuleInterface** Seen;
	};
	int32 Created = 0;
	// The counter sits in the factory, so it would reveal a second object even if that object were
	// never returned.
	Modules.RegisterInProcessModule(FName("KxInSelf"), {[&] {
		++Created;
		return new FSelfLoading(&SeenDuringStartup);
	}});
	IModuleInterface* Module = Modules.LoadModule(FName("KxInSelf"));
	EXPECT_EQ(SeenDuringStartup, Module);
	EXPECT_EQ(Created, 1);
}

// Googletest runs suites whose names end in DeathTest before the others, so the child process
// starts without modules those tests would have loaded. The expected text is matched against the
// child's stderr, where the modules print, and nothing may be printed between its four lines.
TEST(ModuleManagerDeathTest, ModulesShutDownInReverseLoadOrderAtExit)
{
	// At exit each module is shut down, then deleted, newest first, while its
	// library's own globals (which the test modules print) are still intact.
	EXPECT_EXIT(
		{
			FModuleManager& Modules = Manager();
			if (!Modules.LoadModule(FName("KxTestGood")) || !Modules.LoadModule(FName("KxTestSecond")))
			{
				// _Exit skips the exit handlers, so a failed load ends with code 3 and no
				// shut-down output. It cannot be mistaken for the normal exit with code 0.
				std::_Exit(3);
			}
			std::exit(0);
		},
		::testing::ExitedWithCode(0),
		"KxTestSecond: ShutdownModule\nKxTestSecond: destroyed\nKxTestGood: ShutdownModule\nKxTestGood: destroyed");
}

TEST(ModuleManagerTest, LoadResultNames)
{
	EXPECT_EQ(FString(LexToString(EModuleLoadResult::Success)).ToUtf8(), "Success");
	EXPECT_EQ(FString(LexToString(EModuleLoadResult::FileNotFound)).ToUtf8(), "FileNotFound");
	EXPECT_EQ(FString(LexToString(EModuleLoadResult::FileIncompatible)).ToUtf8(), "FileIncompatible");
	EXPECT_EQ(FString(LexToString(EModuleLoadResult::CouldNotBeLoadedByOS)).ToUtf8(), "CouldNotBeLoadedByOS");
	EXPECT_EQ(FString(LexToString(EModuleLoadResult::FailedToInitialize)).ToUtf8(), "FailedToInitialize");
	// Fixes the numeric value as well, so inserting or reordering results before this one is
	// noticed.
	EXPECT_EQ(static_cast<int32>(EModuleLoadResult::FailedToInitialize), 4);
	EXPECT_STREQ(FModuleManager::GetBuildId() ? "set" : "", "set");
	EXPECT_EQ(FString(FModuleManager::GetBuildId()).ToUtf8(), KX_BUILD_ID);
}

// A folder is searched once however it is spelled (case, separators, a
// trailing slash), whether it is a game folder, and whether it was made
// ready with FBinariesDirectory or handed over as a string.
TEST(ModuleManagerTest, EachBinariesFolderIsSearchedOnceHoweverItIsSpelled)
{
	struct FCase
	{
		const TCHAR* Folder;
		bool bGame;
		bool bPrepared;
	};
	// Seven entries name three folders. The second and third Alpha differ in case, slash and flag,
	// and the Beta entries likewise, so the stored spellings are those given first: /Alpha, /Beta
	// and /Gamma.
	const FCase Cases[] = {
		{TEXT("/Alpha"), false, false},
		{TEXT("/ALPHA/"), true, true},
		{TEXT("\\alpha"), true, false},
		{TEXT("/Beta/"), true, true},
		{TEXT("/beta"), false, false},
		{TEXT("\\Beta"), true, true},
		{TEXT("/Gamma"), false, true},
	};
	FModuleManager& Modules = FModuleManager::Get();
	const int32 Before = Modules.GetBinariesDirectories().Num();
	const FString Base = TEXT("/kx-binaries-once");
	for (const FCase& Case : Cases)
	{
		FString Folder = Base + Case.Folder;
		if (Case.bPrepared)
		{
			// Make takes over the string, so Folder must not be read after this call. Both
			// branches have to recognise folders added through the other one, which is why the
			// cases mix them.
			Modules.AddBinariesDirectory(FModuleManager::FBinariesDirectory::Make(std::move(Folder), Case.bGame));
		}
		else
		{
			Modules.AddBinariesDirectory(*Folder, Case.bGame);
		}
	}
	const TArray<FString>& Directories = Modules.GetBinariesDirectories();
	ASSERT_EQ(Directories.Num(), Before + 3);
	EXPECT_EQ(Directories[Before].ToUtf8(), "/kx-binaries-once/Alpha");
	EXPECT_EQ(Directories[Before + 1].ToUtf8(), "/kx-binaries-once/Beta");
	EXPECT_EQ(Directories[Before + 2].ToUtf8(), "/kx-binaries-once/Gamma");
}

// Thousands of folders, as many plugins add, each still once and in the order
// first added: the look-up keeps every folder across its table's growth.
TEST(ModuleManagerTest, ManyBinariesFoldersAreEachKeptOnceInOrder)
{
	FModuleManager& Modules = FModuleManager::Get();
	const int32 Before = Modules.GetBinariesDirectories().Num();
	constexpr int32 Count = 3000;
	// The first round adds 3000 folders; the second passes the same ones in another spelling and
	// must add none. Index 7, for example, is "/kx-many/Plugin7/Binaries" first and
	// "/KX-MANY/plugin7/binaries/" later.
	for (int32 Round = 0; Round < 2; ++Round)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FString Folder = FString::Printf(Round == 0 ? TEXT("/kx-many/Plugin%d/Binaries") : TEXT("/KX-MANY/plugin%d/binaries/"), Index);
			Modules.AddBinariesDirectory(*Folder, Index % 3 == 0);
		}
	}
	const TArray<FString>& Directories = Modules.GetBinariesDirectories();
	ASSERT_EQ(Directories.Num(), Before + Count);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Comparing the exact text at each position shows that the second round neither moved an
		// entry nor replaced its spelling.
		ASSERT_EQ(Directories[Before + Index], FString::Printf(TEXT("/kx-many/Plugin%d/Binaries"), Index)) << Index;
	}
}
