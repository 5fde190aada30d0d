// Loading enabled plugins' modules phase by phase, with real module libraries.

#include "PluginTestHelpers.h"

#include "Logging/Log.h"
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
	std::string Module(const char* Name, const char* Phase = "Default")
	{
		return std::string("{ \"Name\": \"") + Name + "\", \"Type\": \"Runtime\", \"LoadingPhase\": \"" + Phase + "\" }";
	}

	std::string Modules(const std::string& List)
	{
		return "\t\"Modules\": [ " + List + " ]";
	}

	struct FPhaseEvents
	{
		TArray<std::pair<ELoadingPhase::Type, bool>> Calls;
		explicit FPhaseEvents(FPluginManager& Manager)
		{
			Manager.LoadingPhaseFinishedEvent().AddLambda([this](ELoadingPhase::Type Phase, bool bSuccess) { Calls.Add({Phase, bSuccess}); });
		}
	};
}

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
	ASSERT_EQ(Events.Calls.Num(), 2);
	EXPECT_EQ(Events.Calls[1], std::make_pair(ELoadingPhase::PostEngineInit, true));

	TArray<FString> Incompatible;
	TArray<FString> IncompatibleEngine;
	EXPECT_TRUE(Manager->CheckModuleCompatibility(Incompatible, IncompatibleEngine));
	EXPECT_TRUE(Incompatible.IsEmpty());
}

TEST(PluginModuleLoading, OnlyTheFirstFailingModuleIsReportedAndThePhaseStops)
{
	FInstall Install;
	// Second module: a file that is no library (3); third: no file at all (1).
	Install.Write("Game/Plugins/A_Broken/A_Broken.kplugin",
		Descriptor(1, Modules(Module("KxTestGood") + ", " + Module("KxGarbage") + ", " + Module("KxMissing"))));
	InstallLibrary(Install, "Game/Plugins/A_Broken", "libKxTestGood.so");
	Install.Write("Game/Plugins/A_Broken/Binaries/Linux/libKxGarbage.so", "not a library");
	Install.Write("Game/Plugins/B_Later/B_Later.kplugin", Descriptor(1, Modules(Module("KxTestNull"))));
	InstallLibrary(Install, "Game/Plugins/B_Later", "libKxTestNull.so");
	const auto Manager = Install.Discover();
	FPhaseEvents Events(*Manager);

	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	FilesTests::ExpectText(Dialog.GetShown()[0].Message, "PluginManager", "PluginModuleCouldntBeLoaded",
		"Plugin 'A_Broken' failed to load because module 'KxGarbage' could not be loaded.  There may be an operating system error or the "
		"module may not be properly set up.");
	// The later plugin was not tried.
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestNull"))));
	EXPECT_EQ(Events.Calls, (TArray<std::pair<ELoadingPhase::Type, bool>>{{ELoadingPhase::Default, false}}));
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).Num(), 1);
}

TEST(PluginModuleLoading, EnableAllPluginsOnlyLogsModuleFailures)
{
	FInstall Install;
	Install.Write("Game/Plugins/A_Broken/A_Broken.kplugin", Descriptor(1, Modules(Module("KxMissing"))));
	Install.Write("Game/Plugins/B_Null/B_Null.kplugin", Descriptor(1, Modules(Module("KxTestNull"))));
	InstallLibrary(Install, "Game/Plugins/B_Null", "libKxTestNull.so");
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	const auto Manager = Install.Discover();

	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 2);
	EXPECT_EQ(Errors[0].ToUtf8(),
		"Plugin 'A_Broken' failed to load because module 'KxMissing' could not be found.  Please ensure the plugin is properly installed, "
		"otherwise consider disabling the plugin for this project.");
	EXPECT_EQ(Errors[1].ToUtf8(),
		"Plugin 'B_Null' failed to load because module 'KxTestNull' could not be initialized successfully after it was loaded.");
}

TEST(PluginModuleLoading, PhasesOutOfOrderAreReportedAndStillLoaded)
{
	FInstall Install;
	const auto Manager = Install.Discover();
	FLogCapture Log;
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).IsEmpty());
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PreDefault));
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error),
		(TArray<FString>{TEXT("LoadModulesForEnabledPlugins called on phase 5 after already being called on later phase 6.")}));
	EXPECT_EQ(Manager->GetLastFinishedLoadingPhase(), ELoadingPhase::PreDefault);
}

TEST(PluginModuleLoading, PreloadingAtPostConfigInitTakesEveryDiscoveredPlugin)
{
	FInstall Install;
	// Not enabled by default: an engine plugin nobody references.
	Install.Write("Engine/Plugins/Dormant/Dormant.kplugin", Descriptor(1, Modules(Module("KxTestGood", "PostEngineInit"))));
	InstallLibrary(Install, "Engine/Plugins/Dormant", "libKxTestGood.so");
	FModuleManager::Get().AddBinariesDirectory(*Install.Path("Engine/Plugins/Dormant/Binaries/Linux"), false);
	const auto Manager = Install.Discover();
	Manager->SetPreloadAllPluginBinaries();
	EXPECT_TRUE(Manager->GetPreloadAllPluginBinaries());

	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::EarliestPossible));
	EXPECT_FALSE(AsPlugin(Manager->FindPluginByName("Dormant")).bEnabled);
	const std::string Library = Install.Path("Engine/Plugins/Dormant/Binaries/Linux/libKxTestGood.so").ToUtf8();
	const auto IsMapped = [&Library]
	{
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
