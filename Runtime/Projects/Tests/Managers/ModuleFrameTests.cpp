// The library's entry point, module object, log categories and the two manager singletons.

#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "PluginManager.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
	using FInitializeModule = IModuleInterface* (*)();
}

// A C++ caller could hide a wrong export by linking to the function directly, so the lookup here
// goes by text through dlsym.
TEST(ModuleFrameTest, EntryPointIsExportedUnmangledAndAnswersAsTheEngineExpects)
{
	// The test is built from the library's objects; the library itself is
	// loaded the way the module manager loads it, and only its exports count.
	void* Library = dlopen(KX_TEST_BINARY_DIR "/Binaries/libProjects.so", RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(Library, nullptr) << dlerror();
	// dlsym compares the name character for character. Without C linkage the symbol would carry
	// its parameter encoding and this lookup would return null.
	const auto Initialize = reinterpret_cast<FInitializeModule>(dlsym(Library, "InitializeModule"));
	ASSERT_NE(Initialize, nullptr) << "InitializeModule must be exported under its plain name";

	// The caller owns the returned object and deletes it below.
	IModuleInterface* Module = Initialize();
	ASSERT_NE(Module, nullptr);
	// The module's memory comes from the engine allocator with 16-byte alignment.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Module) % 16, 0u);
	Module->StartupModule();
	Module->PostLoadCallback();
	Module->PreUnloadCallback();
	Module->ShutdownModule();
	EXPECT_TRUE(Module->SupportsDynamicReloading());
	EXPECT_TRUE(Module->SupportsAutomaticShutdown());
	EXPECT_FALSE(Module->IsGameModule());
	// The delete must come before dlclose: the destructor's code and the virtual table lie in the
	// library, and once it is unmapped the call would jump into memory that is gone.
	delete Module;
	dlclose(Library);
}

TEST(ModuleFrameTest, ModuleManagerLoadsTheLibraryAsAModule)
{
	// Starts as a failure, so Success below can only have been written by the load call.
	EModuleLoadResult Result = EModuleLoadResult::FailedToInitialize;
	IModuleInterface* Module = FModuleManager::Get().LoadModuleWithFailureReason(FName(TEXT("Projects")), Result);
	EXPECT_EQ(Result, EModuleLoadResult::Success);
	ASSERT_NE(Module, nullptr);
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("Projects"))));
	EXPECT_TRUE(FModuleManager::Get().IsModuleUpToDate(FName(TEXT("Projects"))));
}

TEST(ModuleFrameTest, LogCategoriesExistWithLogAsDefaultLevel)
{
	for (const TCHAR* Name : {TEXT("LogLatentCommands"), TEXT("LogPluginManager"), TEXT("LogProjectManager")})
	{
		const FLogCategory* Category = FLogCategory::Find(FString(Name));
		ASSERT_NE(Category, nullptr) << FString(Name).ToUtf8();
		EXPECT_EQ(Category->GetDefaultVerbosity(), ELogVerbosity::Log);
		// All as the compile-time level means no message of the category is compiled out; the
		// default level of Log then filters at run time.
		EXPECT_EQ(Category->GetCompileTimeVerbosity(), ELogVerbosity::All);
	}
}

TEST(ModuleFrameTest, PluginManagerIsOneObjectWithNothingEnabled)
{
	IPluginManager& First = IPluginManager::Get();
	IPluginManager& Second = IPluginManager::Get();
	EXPECT_EQ(&First, &Second);
	EXPECT_TRUE(First.ListEnabledPlugins().IsEmpty());
	EXPECT_EQ(First.GetLastFinishedLoadingPhase(), ELoadingPhase::None);
	EXPECT_FALSE(First.GetPreloadAllPluginBinaries());
	// Set through one reference and read through the other. The flag stays set in the shared
	// object, so the false check above holds only if nothing earlier in the process has called
	// this.
	First.SetPreloadAllPluginBinaries();
	EXPECT_TRUE(Second.GetPreloadAllPluginBinaries());
}

// These checks hold only while no earlier code in the process has loaded a project, since the
// manager is shared.
TEST(ModuleFrameTest, ProjectManagerStartsWithoutAProject)
{
	IProjectManager& Manager = IProjectManager::Get();
	EXPECT_EQ(&Manager, &IProjectManager::Get());
	EXPECT_EQ(Manager.GetCurrentProject(), nullptr);
	EXPECT_FALSE(Manager.IsCurrentProjectModified());
	EXPECT_FALSE(Manager.IsProjectSavingBlocked());
}

TEST(ModuleFrameTest, DestroyedPluginManagerNoLongerGathersLocalizationPaths)
{
	// Kept only as a key to look up bindings; it is never dereferenced after the manager is gone.
	const FPluginManager* Address = nullptr;
	{
		// The inner scope ends the manager's life at a known point: the constructor binds the
		// callback and the destructor must unbind it.
		FPluginManager Manager;
		Address = &Manager;
		EXPECT_TRUE(FCoreDelegates::GatherAdditionalLocResPathsCallback.IsBoundToObject(Address));
	}
	EXPECT_FALSE(FCoreDelegates::GatherAdditionalLocResPathsCallback.IsBoundToObject(Address));
	// Broadcasting now must not reach the dead object (the sanitizers would catch it).
	TArray<FString> Paths;
	FCoreDelegates::GatherAdditionalLocResPathsCallback.Broadcast(Paths);
	EXPECT_TRUE(Paths.IsEmpty());
}

// The first Get() discovers, under its boot-timing name, and hands the
// localization system the enabled plugins' folders; later calls return the
// same manager without discovering again.
TEST(ModuleFrameTest, PluginManagerDiscoversOnceAndAnswersTheLocalizationRequest)
{
	PluginTests::FInstall Install(false);
	Install.Write("Engine/Plugins/First/First.kplugin",
		PluginTests::Descriptor(1, "\t\"LocalizationTargets\": [ { \"Name\": \"FirstText\", \"LoadingPolicy\": \"Always\" } ]"));
	// The level is raised and the capture opened before the first Get(), because the timing line
	// is written during that call and could not be caught later.
	LogCore.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	IPluginManager& Manager = IPluginManager::Get();
	EXPECT_TRUE(Log.Contains(TEXT("BootTiming: DiscoverAllPlugins took")));
	ASSERT_TRUE(Manager.FindPluginByName("First"));

	// Put on disk after discovery has run, so finding it would prove a second scan.
	Install.Write("Engine/Plugins/Second/Second.kplugin", PluginTests::Descriptor());
	Log.Clear();
	EXPECT_EQ(&IPluginManager::Get(), &Manager);
	EXPECT_FALSE(Log.Contains(TEXT("DiscoverAllPlugins")));
	EXPECT_FALSE(IPluginManager::Get().FindPluginByName("Second"));

	TArray<FString> Paths;
	FCoreDelegates::GatherAdditionalLocResPathsCallback.Broadcast(Paths);
	EXPECT_TRUE(Paths.IsEmpty()) << "nothing is enabled yet";
	// Sets the flag directly on the concrete plugin, skipping the enabling step, so that only the
	// answer to the broadcast is under test. The folder expected below is the plugin's
	// Content/Localization plus the target's Name, "FirstText".
	PluginTests::AsPlugin(Manager.FindPluginByName("First")).bEnabled = true;
	FCoreDelegates::GatherAdditionalLocResPathsCallback.Broadcast(Paths);
	EXPECT_EQ(Paths, (TArray<FString>{Install.Path("Engine/Plugins/First/Content/Localization/FirstText")}));
}

TEST(ModuleFrameTest, ProjectManagerIsMadeUnderItsBootTimingName)
{
	// As above, the level and the capture must be in place before the manager is made.
	LogCore.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	IProjectManager& Manager = IProjectManager::Get();
	EXPECT_TRUE(Log.Contains(TEXT("BootTiming: new FProjectManager took")));
	Log.Clear();
	EXPECT_EQ(&IProjectManager::Get(), &Manager);
	EXPECT_FALSE(Log.Contains(TEXT("new FProjectManager")));
}
