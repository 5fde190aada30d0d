// Loading enabled plugins' modules phase by phase, with real module libraries.

#include "PluginTestHelpers.h"

#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::InstallLibrary;

namespace
{
	// One entry for a "Modules" list. Phase has to be the name used in plugin descriptors, and
	// leaving it out puts the module in the Default phase.
	std::string Module(const char* Name, const char* Phase = "Default")
	{
		return std::string("{ \"Name\": \"") + Name + "\", \"Type\": \"Runtime\", \"LoadingPhase\": \"" + Phase + "\" }";
	}

	// Like the other descriptor fragments it has no trailing comma, so further members are joined
	// with ",\n".
	std::string Modules(const std::string& List)
	{
		return "\t\"Modules\": [ " + List + " ]";
	}

	// Records the phase events of a manager in the order they arrive. The listener holds this
	// object's address, so the object must not be moved and no phase may finish after it is gone.
	// The tests declare it after the manager for that reason.
	struct FPhaseEvents
	{
		TArray<std::pair<ELoadingPhase::Type, bool>> Calls;
		explicit FPhaseEvents(FPluginManager& Manager)
		{
			Manager.LoadingPhaseFinishedEvent().AddLambda([this](ELoadingPhase::Type Phase, bool bSuccess) { Calls.Add({Phase, bSuccess}); });
		}
	};
}

// The module belongs to PostEngineInit, so the Default phase succeeds without touching it and the
// later phase loads it. Both calls announce their phase, including the one that had nothing to
// load.
TEST(PluginModuleLoading, EnabledPluginsLoadTheirModulesInTheirPhase)
{
	FInstall Install;
	Install.Write("Game/Plugins/Runner/Runner.kplugin", Descriptor(1, Modules(Module("KxTestGood", "PostEngineInit"))));
	InstallLibrary(Install, "Game/Plugins/Runner", "libKxTestGood.so");
	const auto Manager = Install.Discover();
	FPhaseEvents Events(*Manager);

	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostEngineInit));
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));
	EXPECT_EQ(Manager->GetLastFinishedLoadingPhase(), ELoadingPhase::PostEngineInit);
	// Stops the test if an event is missing, because the next line reads the second one.
	ASSERT_EQ(Events.Calls.Num(), 2);
	EXPECT_EQ(Events.Calls[1], std::make_pair(ELoadingPhase::PostEngineInit, true));

	TArray<FString> Incompatible;
	TArray<FString> IncompatibleEngine;
	EXPECT_TRUE(Manager->CheckModuleCompatibility(Incompatible, IncompatibleEngine));
	EXPECT_TRUE(Incompatible.IsEmpty());
}

// A_Broken holds a good module, then one that fails, then one that would fail too, and B_Later
// comes after it. A single dialog and a single error show that loading stopped at KxGarbage, with
// neither KxMissing nor the next plugin tried.
TEST(PluginModuleLoading, OnlyTheFirstFailingModuleIsReportedAndThePhaseStops)
{
	FInstall Install;
	// Second module: a file that is no library (3); third: no file at all (1).
	Install.Write("Game/Plugins/A_Broken/A_Broken.kplugin",
		Descriptor(1, Modules(Module("KxTestGood") + ", " + Module("KxGarbage") + ", " + Module("KxMissing"))));
	InstallLibrary(Install, "Game/Plugins/A_Broken", "libKxTestGood.so");
	// The file is found under the expected library name but cannot be loaded. That gives the
	// "could not be loaded" text, while a missing file gives "could not be found".
	Install.Write("Game/Plugins/A_Broken/Binaries/Linux/libKxGarbage.so", "not a library");
	Install.Write("Game/Plugins/B_Later/B_Later.kplugin", Descriptor(1, Modules(Module("KxTestNull"))));
	InstallLibrary(Install, "Game/Plugins/B_Later", "libKxTestNull.so");
	const auto Manager = Install.Discover();
	FPhaseEvents Events(*Manager);

	// No answers are scripted, since the message only informs and asks nothing.
	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	FilesTests::ExpectText(Dialog.GetShown()[0].Message, "PluginManager", "PluginModuleCouldntBeLoaded",
		"Plugin 'A_Broken' failed to load because module 'KxGarbage' could not be loaded.  There may be an operating system error or the "
		"module may not be properly set up.");
	// The later plugin was not tried.
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestNull"))));
	// The phase is announced even though it failed, with false as its result. The extra
	// parentheses keep the commas inside the braces from splitting the macro's arguments.
	EXPECT_EQ(Events.Calls, (TArray<std::pair<ELoadingPhase::Type, bool>>{{ELoadingPhase::Default, false}}));
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).Num(), 1);
}

TEST(PluginModuleLoading, EnableAllPluginsOnlyLogsModuleFailures)
{
	FInstall Install;
	Install.Write("Game/Plugins/A_Broken/A_Broken.kplugin", Descriptor(1, Modules(Module("KxMissing"))));
	Install.Write("Game/Plugins/B_Null/B_Null.kplugin", Descriptor(1, Modules(Module("KxTestNull"))));
	InstallLibrary(Install, "Game/Plugins/B_Null", "libKxTestNull.so");
	// Set before the manager is created and runs its phases. With this switch a module failure no
	// longer shows a dialog, stops the phase or makes it fail.
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	const auto Manager = Install.Discover();

	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	// One error for each plugin shows that the phase went on to B_Null after A_Broken had failed.
	ASSERT_EQ(Errors.Num(), 2);
	EXPECT_EQ(Errors[0].ToUtf8(),
		"Plugin 'A_Broken' failed to load because module 'KxMissing' could not be found.  Please ensure the plugin is properly installed, "
		"otherwise consider disabling the plugin for this project.");
	// This library is found and loaded, and the failure comes only afterwards, at initialization.
	// The text therefore differs from the one for a missing file.
	EXPECT_EQ(Errors[1].ToUtf8(),
		"Plugin 'B_Null' failed to load because module 'KxTestNull' could not be initialized successfully after it was loaded.");
}

TEST(PluginModuleLoading, PhasesOutOfOrderAreReportedAndStillLoaded)
{
	// No plugins are written, so the order of the phases is the only thing that can cause an
	// error.
	FInstall Install;
	const auto Manager = Install.Discover();
	FLogCapture Log;
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).IsEmpty());
	// PreDefault is phase 5 and Default is phase 6, so this call goes backwards. It is reported
	// but still runs and succeeds.
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PreDefault));
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error),
		(TArray<FString>{TEXT("LoadModulesForEnabledPlugins called on phase 5 after already being called on later phase 6.")}));
	// The manager keeps the phase finished most recently, not the highest one reached.
	EXPECT_EQ(Manager->GetLastFinishedLoadingPhase(), ELoadingPhase::PreDefault);
}

// With preloading switched on, the PostConfigInit phase maps the binaries of plugins that are not
// enabled as well. Mapping only brings the library into the process; the module is not started.
TEST(PluginModuleLoading, PreloadingAtPostConfigInitTakesEveryDiscoveredPlugin)
{
	FInstall Install;
	// Not enabled by default: an engine plugin nobody references.
	Install.Write("Engine/Plugins/Dormant/Dormant.kplugin", Descriptor(1, Modules(Module("KxTestGood", "PostEngineInit"))));
	InstallLibrary(Install, "Engine/Plugins/Dormant", "libKxTestGood.so");
	// The plugin stays disabled, so the test itself tells the module manager where its library is.
	FModuleManager::Get().AddBinariesDirectory(*Install.Path("Engine/Plugins/Dormant/Binaries/Linux"), false);
	const auto Manager = Install.Discover();
	Manager->SetPreloadAllPluginBinaries();
	EXPECT_TRUE(Manager->GetPreloadAllPluginBinaries());

	// An earlier phase comes first, to show that preloading waits for PostConfigInit and that
	// Dormant is still not enabled.
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::EarliestPossible));
	EXPECT_FALSE(AsPlugin(Manager->FindPluginByName("Dormant")).bEnabled);
	const std::string Library = Install.Path("Engine/Plugins/Dormant/Binaries/Linux/libKxTestGood.so").ToUtf8();
	const auto IsMapped = [&Library]
	{
		// RTLD_NOLOAD returns a handle only if the library is already in the process and never
		// loads it, so the check cannot cause what it looks for. A handle does count as one more
		// reference, which is why it is closed again.
		void* Handle = dlopen(Library.c_str(), RTLD_NOW | RTLD_NOLOAD);
		if (Handle)
		{
			dlclose(Handle);
		}
		return Handle != nullptr;
	};
	EXPECT_FALSE(IsMapped());
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
	// Mapped, but not started as a module.
	EXPECT_TRUE(IsMapped());
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));
}

// The project enables OnDemand, but ExplicitlyLoaded keeps the phases away from its modules. The
// compatibility check does cover it, and passes because the library is up to date.
TEST(PluginModuleLoading, ExplicitlyLoadedPluginsAreSkippedByPhasesButChecked)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "OnDemand", "Enabled": true } ] })");
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, Modules(Module("KxTestGood")) + ",\n\t\"ExplicitlyLoaded\": true"));
	InstallLibrary(Install, "Game/Plugins/OnDemand", "libKxTestGood.so");
	const auto Manager = Install.Discover();
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("OnDemand")).bEnabled);
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));
	TArray<FString> Incompatible;
	TArray<FString> IncompatibleEngine;
	EXPECT_TRUE(Manager->CheckModuleCompatibility(Incompatible, IncompatibleEngine));
}

// Each load result has its own message, named after the plugin and the
// module; the message is logged as an error and shown as a plain dialog.
TEST(PluginModuleLoading, EachLoadResultHasItsOwnMessage)
{
	// No library is written for CaseModule, so the module can only come from the registration
	// inside the loop.
	FInstall Install;
	Install.Write("Game/Plugins/Texts/Texts.kplugin", Descriptor(1, Modules(Module("CaseModule"))));
	const auto Manager = Install.Discover();
	struct FCase
	{
		// Null: the module is not registered at all.
		const FInProcessModule* Module;
		const char* Key;
		const char* Text;
	};
	// All three factories return null, so the other two fields decide how far loading gets. A
	// foreign build id is reported as incompatible before anything is loaded, false as the last
	// field makes the load fail, and with both in order the null object is reported as a failed
	// initialization.
	const FInProcessModule OtherBuild{[]() -> IModuleInterface* { return nullptr; }, FString(TEXT("another-build")), true};
	const FInProcessModule Unloadable{[]() -> IModuleInterface* { return nullptr; }, FString(FModuleManager::GetBuildId()), false};
	const FInProcessModule NoObject{[]() -> IModuleInterface* { return nullptr; }, FString(FModuleManager::GetBuildId()), true};
	// The unregistered case has to stay first. A registration made by the loop is replaced by the
	// next one but never removed, so later the module would no longer be unknown.
	const FCase Cases[] = {
		{nullptr, "PluginModuleNotFound",
			"Plugin 'Texts' failed to load because module 'CaseModule' could not be found.  Please ensure the plugin is properly installed, "
			"otherwise consider disabling the plugin for this project."},
		{&OtherBuild, "PluginModuleIncompatible",
			"Plugin 'Texts' failed to load because module 'CaseModule' does not appear to be compatible with the current version of the "
			"engine.  The plugin may need to be recompiled."},
		{&Unloadable, "PluginModuleCouldntBeLoaded",
			"Plugin 'Texts' failed to load because module 'CaseModule' could not be loaded.  There may be an operating system error or the "
			"module may not be properly set up."},
		{&NoObject, "PluginModuleFailedToInitialize",
			"Plugin 'Texts' failed to load because module 'CaseModule' could not be initialized successfully after it was loaded."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Key);
		if (Case.Module)
		{
			FModuleManager::Get().RegisterInProcessModule(FName(TEXT("CaseModule")), *Case.Module);
		}
		FScopedMessageDialogScript Dialog;
		FLogCapture Log;
		// The same phase runs once per case. A failed phase can be tried again, and repeating a
		// phase is not an ordering error, since exactly one error is expected below.
		EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
		ASSERT_EQ(Dialog.GetShown().Num(), 1);
		EXPECT_EQ(Dialog.GetShown()[0].Type, EAppMsgType::Ok);
		EXPECT_TRUE(Dialog.GetShown()[0].Title.IsEmpty());
		FilesTests::ExpectText(Dialog.GetShown()[0].Message, "PluginManager", Case.Key, Case.Text);
		EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error), (TArray<FString>{FString(Case.Text)}));
	}
}

// A pass that cannot enable a required plugin loads nothing and preloads
// nothing, but the phase is still recorded and announced as failed; the
// compatibility check fails too and leaves the caller's lists alone.
TEST(PluginModuleLoading, FailedConfigurationSkipsLoadingButRecordsThePhase)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Needy", "Enabled": true } ] })");
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
	Install.Write("Engine/Plugins/Dormant/Dormant.kplugin", Descriptor(1, Modules(Module("KxTestGood", "PostEngineInit"))));
	InstallLibrary(Install, "Engine/Plugins/Dormant", "libKxTestGood.so");
	// Makes the library reachable for preloading, so that the failed pass is the only reason left
	// for it not to be mapped.
	FModuleManager::Get().AddBinariesDirectory(*Install.Path("Engine/Plugins/Dormant/Binaries/Linux"), false);
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();
	Manager->SetPreloadAllPluginBinaries();
	FPhaseEvents Events(*Manager);

	// The user declines to switch Needy off, each time the pass runs.
	FScopedMessageDialogScript Dialog({EAppReturnType::No, EAppReturnType::No});
	FLogCapture Log;
	// Needy requires Lost, which is not installed, and the refusal makes configuration fail before
	// loading or preloading begins.
	EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
	EXPECT_EQ(Manager->GetLastFinishedLoadingPhase(), ELoadingPhase::PostConfigInit);
	EXPECT_EQ(Events.Calls, (TArray<std::pair<ELoadingPhase::Type, bool>>{{ELoadingPhase::PostConfigInit, false}}));
	const std::string Library = Install.Path("Engine/Plugins/Dormant/Binaries/Linux/libKxTestGood.so").ToUtf8();
	void* Handle = dlopen(Library.c_str(), RTLD_NOW | RTLD_NOLOAD);
	EXPECT_EQ(Handle, nullptr) << "no binary is preloaded after a failed pass";
	// The check above does not stop the test, so a handle that was returned after all is still
	// released here.
	if (Handle)
	{
		dlclose(Handle);
	}

	// The lists start with an entry so that both clearing and appending would be noticed.
	TArray<FString> Incompatible{TEXT("kept")};
	TArray<FString> IncompatibleEngine{TEXT("kept")};
	// Runs the configuration pass again, which asks the same question and uses up the second
	// refusal in the script.
	EXPECT_FALSE(Manager->CheckModuleCompatibility(Incompatible, IncompatibleEngine));
	EXPECT_EQ(Incompatible, (TArray<FString>{TEXT("kept")}));
	EXPECT_EQ(IncompatibleEngine, (TArray<FString>{TEXT("kept")}));
}

// Preloading at PostConfigInit happens even when a plugin failed that phase.
TEST(PluginModuleLoading, PreloadingFollowsAFailedPhase)
{
	FInstall Install;
	// The missing module belongs to PostConfigInit, so the failure falls in the very phase that
	// also preloads. Configuration itself succeeds, which is the difference from the test above.
	Install.Write("Game/Plugins/Broken/Broken.kplugin", Descriptor(1, Modules(Module("KxMissing", "PostConfigInit"))));
	Install.Write("Engine/Plugins/Dormant/Dormant.kplugin", Descriptor(1, Modules(Module("KxTestGood", "PostEngineInit"))));
	InstallLibrary(Install, "Engine/Plugins/Dormant", "libKxTestGood.so");
	FModuleManager::Get().AddBinariesDirectory(*Install.Path("Engine/Plugins/Dormant/Binaries/Linux"), false);
	const auto Manager = Install.Discover();
	Manager->SetPreloadAllPluginBinaries();

	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
	EXPECT_EQ(Dialog.GetShown().Num(), 1);
	const std::string Library = Install.Path("Engine/Plugins/Dormant/Binaries/Linux/libKxTestGood.so").ToUtf8();
	void* Handle = dlopen(Library.c_str(), RTLD_NOW | RTLD_NOLOAD);
	// The library of Dormant is mapped although Broken made the phase return false.
	EXPECT_NE(Handle, nullptr);
	if (Handle)
	{
		dlclose(Handle);
	}
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));
}

// Every enabled plugin's modules are checked, explicitly loaded ones
// included; engine and enterprise plugins' modules are also listed apart.
// The lists are appended to.
TEST(PluginModuleLoading, CompatibilityCheckListsEveryEnabledPluginsStaleModules)
{
	// Enterprise plugins are enabled for enterprise projects only.
	FInstall Install(true, R"({ "FileVersion": 3, "Enterprise": true, "Plugins": [ { "Name": "OnDemand", "Enabled": true } ] })");
	// A module whose library cannot be found is not up to date.
	Install.Write("Engine/Plugins/EngineStale/EngineStale.kplugin",
		Descriptor(1, Modules(Module("KxEngineStale")) + ",\n\t\"EnabledByDefault\": true"));
	// An engine plugin that is neither referenced nor enabled by default. It stays disabled, so
	// its module must appear in neither list.
	Install.Write("Engine/Plugins/Dormant/Dormant.kplugin", Descriptor(1, Modules(Module("KxDormantStale"))));
	Install.Write("Enterprise/Plugins/Firm/Firm.kplugin", Descriptor(1, Modules(Module("KxFirmStale")) + ",\n\t\"EnabledByDefault\": true"));
	// Needs no reference and no EnabledByDefault: a project plugin is enabled without either,
	// unlike the engine and enterprise plugins here.
	Install.Write("Game/Plugins/GameStale/GameStale.kplugin", Descriptor(1, Modules(Module("KxGameStale"))));
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, Modules(Module("KxDemandStale")) + ",\n\t\"ExplicitlyLoaded\": true"));
	const auto Manager = Install.Discover();

	// The starting entries must survive at the front, which shows that results are added to the
	// lists and do not replace them.
	TArray<FString> Incompatible{TEXT("kept")};
	TArray<FString> IncompatibleEngine{TEXT("kept")};
	EXPECT_FALSE(Manager->CheckModuleCompatibility(Incompatible, IncompatibleEngine));
	// In map order: engine plugins, project plugins, enterprise plugins.
	EXPECT_EQ(Incompatible,
		(TArray<FString>{TEXT("kept"), TEXT("KxEngineStale"), TEXT("KxGameStale"), TEXT("KxDemandStale"), TEXT("KxFirmStale")}));
	// A subset of the first list: the modules of the project's own plugins, GameStale and
	// OnDemand, are missing from it.
	EXPECT_EQ(IncompatibleEngine, (TArray<FString>{TEXT("kept"), TEXT("KxEngineStale"), TEXT("KxFirmStale")}));
}

// Listeners of the phase event see the phase already recorded, and the
// ordering error already written.
TEST(PluginModuleLoading, ThePhaseIsRecordedBeforeItIsAnnounced)
{
	FInstall Install;
	const auto Manager = Install.Discover();
	FLogCapture Log;
	TArray<std::pair<ELoadingPhase::Type, bool>> Seen;
	// The second value recorded is not the result of the phase but whether an error had already
	// been logged when the listener ran. The capture is created before the phases run, so the
	// listener can read it.
	Manager->LoadingPhaseFinishedEvent().AddLambda([&](ELoadingPhase::Type, bool)
		{ Seen.Add({Manager->GetLastFinishedLoadingPhase(), !Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).IsEmpty()}); });
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostEngineInit));
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::EarliestPossible));
	// The first call has no later phase before it, so no error was logged and the flag is false.
	// The second goes from phase 8 back to phase 0, and its listener already sees both the new
	// phase and the error.
	EXPECT_EQ(Seen, (TArray<std::pair<ELoadingPhase::Type, bool>>{{ELoadingPhase::PostEngineInit, false}, {ELoadingPhase::EarliestPossible, true}}));
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error),
		(TArray<FString>{TEXT("LoadModulesForEnabledPlugins called on phase 0 after already being called on later phase 8.")}));
}
