// The start-up configuration pass: which plugins end up enabled and mounted,
// from the command line, the project and the plugins' own defaults.

#include "PluginTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/EngineVersion.h"
#include "Misc/MessageDialog.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;
using Probe = FPluginManagerProbe;

namespace
{
	std::string References(const std::string& Entries)
	{
		return R"({ "FileVersion": 3, "Plugins": [ )" + Entries + " ] }";
	}
}

TEST(PluginConfiguration, NothingToConfigureSucceedsAtOnce)
{
	FInstall Install;
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Probe::Unconfigured(*Manager).IsEmpty());
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	EXPECT_TRUE(Manager->ConfigureEnabledPlugins());
	// The switch is only read by a pass with work to do.
	FLogCapture Log;
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Manager->ListEnabledPlugins().IsEmpty());
}

TEST(PluginConfiguration, ProjectReferencesAndDefaultsEnablePlugins)
{
	FInstall Install(true, References(R"({ "Name": "Wanted", "Enabled": true }, { "Name": "Unwanted", "Enabled": false }, { "Name": "EngineDefault", "Enabled": false })"));
	Install.Write("Game/Plugins/Wanted/Wanted.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Helper\", \"Enabled\": true } ]"));
	Install.Write("Engine/Plugins/Helper/Helper.kplugin", Descriptor(1));
	// A project plugin is enabled by default; an engine plugin only when it says so.
	Install.Write("Game/Plugins/Unwanted/Unwanted.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/ProjectDefault/ProjectDefault.kplugin", Descriptor(1));
	Install.Write("Engine/Plugins/EngineDefault/EngineDefault.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Engine/Plugins/EngineOn/EngineOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Engine/Plugins/EngineQuiet/EngineQuiet.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/ProjectOff/ProjectOff.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	const auto Manager = Install.Discover();

	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "EngineOn Helper ProjectDefault Wanted");
	EXPECT_TRUE(Probe::Unconfigured(*Manager).IsEmpty());
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : Manager->ListEnabledPlugins())
	{
		EXPECT_TRUE(static_cast<FPlugin&>(*Plugin).bMounted) << Plugin->GetName().ToUtf8();
	}
}

TEST(PluginConfiguration, ProjectCanKeepEnginePluginsFromEnablingThemselves)
{
	FInstall Install(true, R"({ "FileVersion": 3, "DisableEnginePluginsByDefault": true, "Plugins": [ { "Name": "EngineNamed", "Enabled": true } ] })");
	Install.Write("Engine/Plugins/EngineOn/EngineOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Engine/Plugins/EngineNamed/EngineNamed.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Game/Plugins/ProjectOn/ProjectOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(IProjectManager::Get().GetCurrentProject()->bDisableEnginePluginsByDefault);
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "EngineNamed ProjectOn");
}

TEST(PluginConfiguration, CommandLineRequestsComeFirst)
{
	struct FCase
	{
		const char16_t* CommandLine;
		const char* Enabled;
	};
	const FCase Cases[] = {
		// Decided on the command line, so the project's reference is skipped.
		{u"-DisablePlugins=Foo", "Bar"},
		{u"-EnablePlugins=Extra,Other -ExceptPlugins=other", "Extra Bar Foo"},
		// Project references and defaults are left out; the command line still counts.
		{u"-NoEnginePlugins -EnablePlugins=Extra", "Extra"},
		{u"-NoEnginePlugins", ""},
		// Every plugin still to configure, less the excepted one.
		{u"-EnableAllPlugins -ExceptPlugins=Other", "Extra Bar Foo"},
		// Enable requests are decided before disable requests.
		{u"-EnablePlugins=Foo -DisablePlugins=Foo", "Bar Foo"},
		// A command-line decision also keeps a plugin's default from counting.
		{u"-DisablePlugins=Bar", "Foo"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.CommandLine).ToUtf8());
		FInstall Install(true, References(R"({ "Name": "Foo", "Enabled": true })"));
		Install.Write("Game/Plugins/Foo/Foo.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
		Install.Write("Game/Plugins/Bar/Bar.kplugin", Descriptor(1));
		Install.Write("Engine/Plugins/Extra/Extra.kplugin", Descriptor(1));
		Install.Write("Engine/Plugins/Other/Other.kplugin", Descriptor(1));
		FCommandLine::Set(Case.CommandLine);
		const auto Manager = Install.Discover();
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		EXPECT_EQ(Names(Manager->ListEnabledPlugins()), Case.Enabled);
	}
}

TEST(PluginConfiguration, EnableAllPluginsGoesOnPastAPluginThatCannotBeEnabled)
{
	FInstall Install;
	Install.Write("Game/Plugins/Good/Good.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
	Install.Write("Engine/Plugins/Quiet/Quiet.kplugin", Descriptor(1));
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	FApp::SetUnattended(false);
	FScopedMessageDialogScript Dialog;
	const auto Manager = Install.Discover();
	EXPECT_TRUE(Manager->ConfigureEnabledPlugins());
	// Listed in discovery order: the engine's plugins first.
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "Quiet Good");
}

TEST(PluginConfiguration, AFailedRequestEnablesNothingAndCanBeRetried)
{
	FInstall Install(true, References(R"({ "Name": "Needy", "Enabled": true })"));
	Install.Write("Game/Plugins/Early/Early.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
	FCommandLine::Set(TEXT("-EnablePlugins=Early"));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();

	{
		// The user declines to switch Needy off.
		FScopedMessageDialogScript Dialog({EAppReturnType::No});
		FLogCapture Log;
		EXPECT_FALSE(Manager->ConfigureEnabledPlugins());
		EXPECT_TRUE(Manager->ListEnabledPlugins().IsEmpty());
		EXPECT_EQ(Probe::Unconfigured(*Manager).Num(), 2);
		// The phase calls stop too, and still record the phase.
		EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
		EXPECT_EQ(Manager->GetLastFinishedLoadingPhase(), ELoadingPhase::Default);
	}
	// Now the missing plugin is there.
	Install.Write("Game/Plugins/Lost/Lost.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	Manager->RescanPlugins();
	EXPECT_TRUE(Manager->ConfigureEnabledPlugins());
	TArray<FString> Enabled;
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : Manager->ListEnabledPlugins())
	{
		Enabled.Add(Plugin->GetName());
	}
	Enabled.Sort();
	EXPECT_EQ(Enabled, (TArray<FString>{TEXT("Early"), TEXT("Lost"), TEXT("Needy")}));
}

TEST(PluginConfiguration, EngineVersionMismatchAsksAndRefusalSkipsThePlugin)
{
	FInstall Install;
	FEngineVersion::ResetForTests();
	const std::string Compatible = FEngineVersion::CompatibleWith().ToString(EVersionComponent::Patch).ToUtf8();
	Install.Write("Game/Plugins/Matching/Matching.kplugin", Descriptor(1, "\t\"EngineVersion\": \"" + Compatible + "\""));
	Install.Write("Game/Plugins/Unparsable/Unparsable.kplugin", Descriptor(1, "\t\"EngineVersion\": \"next year\""));
	Install.Write("Game/Plugins/Future/Future.kplugin", Descriptor(1, "\t\"EngineVersion\": \"99.0.0\",\n"
		"\t\"Modules\": [ { \"Name\": \"FutureModule\", \"Type\": \"Runtime\" } ],\n"
		"\t\"LocalizationTargets\": [ { \"Name\": \"FutureText\", \"LoadingPolicy\": \"Always\" } ]"));
	Install.Write("Game/Plugins/Accepted/Accepted.kplugin", Descriptor(1, "\t\"EngineVersion\": \"0.1\""));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();

	// Asked in discovery order: Accepted (yes), then Future (no).
	FScopedMessageDialogScript Dialog({EAppReturnType::Yes, EAppReturnType::No});
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "Accepted Matching Unparsable");
	ASSERT_EQ(Dialog.GetShown().Num(), 2);
	FilesTests::ExpectText(Dialog.GetShown()[1].Message, "PluginManager", "LoadIncompatiblePlugin",
		"The 'Future' plugin was designed for build 99.0.0. Attempt to load it anyway?");
	FilesTests::ExpectText(Dialog.GetShown()[1].Title, "PluginManager", "IncompatiblePluginCaption", "'Future' is Incompatible");
	EXPECT_TRUE(Log.Contains(TEXT("Skipping load of 'Future'.")));
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning)
			.Contains(TEXT("Plugin 'Future' requires engine version '99.0.0' and may not be compatible with the current current engine version '") +
				FEngineVersion::CompatibleWith().ToString(EVersionComponent::Branch) + TEXT("'")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("Engine version string in %s could not be parsed (\"next year\")"),
		*Install.Path("Game/Plugins/Unparsable/Unparsable.kplugin"))));
	// The refused plugin's binaries folder was registered all the same; its text is not announced.
	EXPECT_FALSE(static_cast<FPlugin&>(*Manager->FindPluginByName("Future")).bMounted);
	EXPECT_TRUE(FModuleManager::Get().GetBinariesDirectories().ContainsByPredicate(
		[&Install](const FString& Path) { return Path.StartsWith(Install.Path("Game/Plugins/Future/Binaries/Linux")); }));
	EXPECT_FALSE(Log.Contains(TEXT("Mounting Project plugin Future")));
	for (const FString& Path : FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths())
	{
		EXPECT_FALSE(Path.Contains(TEXT("FutureText")));
	}
}

TEST(PluginConfiguration, ExplicitlyLoadedPluginsAreEnabledButNotMounted)
{
	FInstall Install(true, References(R"({ "Name": "OnDemand", "Enabled": true })"));
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, "\t\"ExplicitlyLoaded\": true,\n\t\"CanContainContent\": true,\n"
		"\t\"LocalizationTargets\": [ { \"Name\": \"DemandText\", \"LoadingPolicy\": \"Always\" } ]"));
	Install.Write("Game/Plugins/Normal/Normal.kplugin", Descriptor(1, "\t\"CanContainContent\": true,\n"
		"\t\"LocalizationTargets\": [ { \"Name\": \"NormalText\", \"LoadingPolicy\": \"Game\" } ]"));
	const auto Manager = Install.Discover();
	TArray<std::pair<FString, FString>> MountPoints;
	Manager->SetMountPointAddedCallback(IPluginManager::FMountPointCallback::CreateLambda(
		[&MountPoints](const FString& Root, const FString& Content) { MountPoints.Add({Root, Content}); }));
	int32 MountedEvents = 0;
	Manager->PluginMountedEvent().AddLambda([&MountedEvents](IDiscoveredPlugin&) { ++MountedEvents; });

	PluginTests::PrepareEngineConfig();
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	// Left out of the mount list: no configuration, content path or packages at start-up.
	EXPECT_TRUE(Log.Contains(TEXT("Mounting Project plugin Normal")));
	EXPECT_FALSE(Log.Contains(TEXT("Mounting Project plugin OnDemand")));
	EXPECT_TRUE(PluginTests::ContentPaths().Contains(Install.Path("Game/Plugins/Normal/Content")));
	EXPECT_FALSE(PluginTests::ContentPaths().Contains(Install.Path("Game/Plugins/OnDemand/Content")));
	const FPlugin& OnDemand = AsPlugin(Manager->FindPluginByName("OnDemand"));
	EXPECT_TRUE(OnDemand.bEnabled);
	EXPECT_FALSE(OnDemand.bMounted);
	ASSERT_EQ(MountPoints.Num(), 1);
	EXPECT_EQ(MountPoints[0].first.ToUtf8(), "/Normal/");
	EXPECT_EQ(MountPoints[0].second.ToUtf8(), Install.Path("Game/Plugins/Normal/Content").ToUtf8());
	EXPECT_EQ(MountedEvents, 1);
	const TArray<FString> Announced = FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths();
	ASSERT_EQ(Announced.Num(), 1);
	EXPECT_EQ(Announced[0].ToUtf8(), Install.Path("Game/Plugins/Normal/Content/Localization/NormalText").ToUtf8());
}

TEST(PluginConfiguration, ASecondPassRegistersEveryEnabledPluginsContentAgain)
{
	FInstall Install;
	Install.Write("Game/Plugins/First/First.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	const auto Manager = Install.Discover();
	TArray<FString> Roots;
	Manager->SetMountPointAddedCallback(
		IPluginManager::FMountPointCallback::CreateLambda([&Roots](const FString& Root, const FString&) { Roots.Add(Root); }));
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Roots, (TArray<FString>{TEXT("/First/")}));

	Install.Write("Game/Plugins/Second/Second.kplugin", Descriptor(1, "\t\"CanContainMirel\": true"));
	Manager->RescanPlugins();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Roots, (TArray<FString>{TEXT("/First/"), TEXT("/First/"), TEXT("/Second/")}));
}

TEST(PluginConfiguration, AFailedRequestThatWasSwitchedOffKeepsTheOrderOfLaterPlugins)
{
	// Bad pulls in A, whose dependency is missing; the user switches Bad off
	// and the pass goes on with P1 and P2, in that order.
	FInstall Install(true, References(R"({ "Name": "Bad", "Enabled": true }, { "Name": "P1", "Enabled": true }, { "Name": "P2", "Enabled": true })"));
	Install.Write("Game/Plugins/Bad/Bad.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"A\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
	Install.Write("Game/Plugins/A/A.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
	for (const char* Name : {"P1", "P2"})
	{
		const std::string Text = std::string("\t\"EngineVersion\": \"99.0.0\",\n\t\"Modules\": [ { \"Name\": \"") + Name + "Module\", \"Type\": \"Runtime\" } ],\n"
			"\t\"LocalizationTargets\": [ { \"Name\": \"" + Name + "Text\", \"LoadingPolicy\": \"Always\" } ]";
		Install.Write(std::string("Game/Plugins/") + Name + "/" + Name + ".kplugin", Descriptor(1, Text));
	}
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();

	FScopedMessageDialogScript Dialog({EAppReturnType::Yes, EAppReturnType::Yes, EAppReturnType::Yes});
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "P1 P2");

	// The engine-version questions come in request order.
	ASSERT_EQ(Dialog.GetShown().Num(), 3);
	EXPECT_EQ(Dialog.GetShown()[1].Title.ToString().ToUtf8(), "'P1' is Incompatible");
	EXPECT_EQ(Dialog.GetShown()[2].Title.ToString().ToUtf8(), "'P2' is Incompatible");
	// So are the binaries folders, which decide which library of a name loads.
	const TArray<FString>& Binaries = FModuleManager::Get().GetBinariesDirectories();
	const int32 First = Binaries.IndexOfByPredicate([](const FString& Path) { return Path.Contains(TEXT("/P1/Binaries/")); });
	const int32 Second = Binaries.IndexOfByPredicate([](const FString& Path) { return Path.Contains(TEXT("/P2/Binaries/")); });
	ASSERT_NE(First, INDEX_NONE);
	ASSERT_NE(Second, INDEX_NONE);
	EXPECT_LT(First, Second);
	// And the localization folders.
	const TArray<FString> Announced = FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths();
	ASSERT_EQ(Announced.Num(), 2);
	EXPECT_TRUE(Announced[0].EndsWith(TEXT("P1Text")));
	EXPECT_TRUE(Announced[1].EndsWith(TEXT("P2Text")));
}

// Switching the failed plugin off drops its reference from the project (it
// only restated the plugin's default): the pass still goes through the
// references as they were when it began, so none after it is skipped.
TEST(PluginConfiguration, SwitchingAReferenceOffInTheProjectSkipsNoLaterReference)
{
	FInstall Install(true, References(R"({ "Name": "Bad", "Enabled": true }, { "Name": "Next", "Enabled": true }, { "Name": "Last", "Enabled": true })"));
	Install.Write("Game/Plugins/Bad/Bad.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
	Install.Write("Game/Plugins/Next/Next.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	Install.Write("Game/Plugins/Last/Last.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();

	FScopedMessageDialogScript Dialog({EAppReturnType::Yes});
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	ASSERT_EQ(IProjectManager::Get().GetCurrentProject()->Plugins.Num(), 2);
	EXPECT_FALSE(Manager->FindPluginByName("Bad")->IsEnabled());
	EXPECT_TRUE(Manager->FindPluginByName("Next")->IsEnabled());
	EXPECT_TRUE(Manager->FindPluginByName("Last")->IsEnabled());
}

// A staged build keeps its plugins' binaries under other roots: a plugin with
// modules takes its binaries folder from the copy found there, and roots
// without a plugins folder are searched without a word.
TEST(PluginConfiguration, PluginRootsGiveTheBinariesFolderOfPluginsWithModules)
{
	FInstall Install;
	const std::string Coded = Descriptor(1, "\t\"Modules\": [ { \"Name\": \"CodedModule\", \"Type\": \"Runtime\" } ]");
	Install.Write("Game/Plugins/Coded/Coded.kplugin", Coded);
	Install.Write("Game/Plugins/Local/Local.kplugin", Descriptor(1, "\t\"Modules\": [ { \"Name\": \"LocalModule\", \"Type\": \"Runtime\" } ]"));
	Install.Write("Game/Plugins/Plain/Plain.kplugin", Descriptor(1));
	Install.Write("Staged/Plugins/Coded/Coded.kplugin", Coded);
	// A root's own plugins are not discovered; only their folders count.
	Install.Write("Staged/Plugins/StagedOnly/StagedOnly.kplugin", Descriptor(1, "\t\"Modules\": [ { \"Name\": \"StagedModule\", \"Type\": \"Runtime\" } ]"));
	const auto Manager = Install.Discover();
	Manager->SetPluginRootDirectories(Install.Path("Staged"), Install.Path("NoPluginsHere"));

	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "Coded Local Plain");
	const TArray<FString>& Binaries = FModuleManager::Get().GetBinariesDirectories();
	const auto Has = [&Binaries](const FString& Folder) { return Binaries.ContainsByPredicate([&Folder](const FString& Path) { return Path.StartsWith(Folder); }); };
	EXPECT_TRUE(Has(Install.Path("Staged/Plugins/Coded/Binaries/Linux")));
	EXPECT_FALSE(Has(Install.Path("Game/Plugins/Coded/Binaries")));
	EXPECT_TRUE(Has(Install.Path("Game/Plugins/Local/Binaries/Linux")));
	EXPECT_FALSE(Has(Install.Path("Game/Plugins/Plain/Binaries")));
	EXPECT_FALSE(Has(Install.Path("Staged/Plugins/StagedOnly")));
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning).IsEmpty());
}

// Each selected mod is announced before its engine version is looked at, so
// a mod whose version the user refuses is announced all the same.
TEST(PluginConfiguration, EverySelectedModIsAnnounced)
{
	FInstall Install;
	Install.Write("Game/Mods/Accepted/Accepted.kplugin", Descriptor(1));
	Install.Write("Game/Mods/Refused/Refused.kplugin", Descriptor(1, "\t\"EngineVersion\": \"99.0.0\""));
	Install.Write("Game/Plugins/NotAMod/NotAMod.kplugin", Descriptor(1));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();
	int32 Announced = 0;
	FCoreDelegates::Dorn_OnModPluginLoaded.AddLambda([&Announced] { ++Announced; });

	FScopedMessageDialogScript Dialog({EAppReturnType::No});
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "NotAMod Accepted");
	EXPECT_EQ(Dialog.GetShown().Num(), 1);
	EXPECT_EQ(Announced, 2);
}

// A failed pass keeps its names, so every phase runs it again (and asks
// again); once the missing plugin is added to the list, the next phase
// succeeds.
TEST(PluginConfiguration, AFailedPassIsRunAgainByEveryPhaseUntilItSucceeds)
{
	FInstall Install(true, References(R"({ "Name": "Needy", "Enabled": true })"));
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();
	{
		FScopedMessageDialogScript Dialog({EAppReturnType::No, EAppReturnType::No});
		FLogCapture Log;
		EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
		EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PreDefault));
		// Each phase runs the failed pass again, and so asks again.
		EXPECT_EQ(Dialog.GetShown().Num(), 2);
		EXPECT_EQ(Probe::Unconfigured(*Manager).Num(), 1);
	}
	const FString Lost = Install.Write("Elsewhere/Lost/Lost.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	ASSERT_TRUE(Manager->AddToPluginsList(Lost, nullptr));
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "Needy Lost");
}

// A call with nothing to configure reads nothing: the "EnableAllPlugins"
// switch of the pass that did the work still holds for module loading, which
// then only logs a module that fails.
TEST(PluginConfiguration, NothingToConfigureKeepsTheEnableAllSwitch)
{
	FInstall Install;
	Install.Write("Game/Plugins/Broken/Broken.kplugin",
		Descriptor(1, "\t\"Modules\": [ { \"Name\": \"KxMissing\", \"Type\": \"Runtime\", \"LoadingPhase\": \"Default\" } ]"));
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	ASSERT_TRUE(Probe::Unconfigured(*Manager).IsEmpty());

	FCommandLine::Set(TEXT(""));
	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).Num(), 1);
}

// A project reference that asks for an older copy makes that copy current,
// and it is the one enabled and mounted.
TEST(PluginConfiguration, AnExplicitVersionInTheProjectEnablesThatCopy)
{
	FInstall Install(true, References(R"({ "Name": "Multi", "Enabled": true, "Version": 1 })"));
	Install.Write("Game/Plugins/A/Multi/Multi.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/B/Multi/Multi.kplugin", Descriptor(2, "\t\"CanContainContent\": true"));
	const auto Manager = Install.Discover();
	ASSERT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 2);
	TArray<FString> Contents;
	Manager->SetMountPointAddedCallback(
		IPluginManager::FMountPointCallback::CreateLambda([&Contents](const FString&, const FString& Content) { Contents.Add(Content); }));

	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	const TSharedPtr<IDiscoveredPlugin> Current = Manager->FindPluginByName("Multi");
	EXPECT_EQ(Current->GetDescriptor().Version, 1);
	EXPECT_TRUE(Current->IsEnabled());
	EXPECT_EQ(Contents, (TArray<FString>{Install.Path("Game/Plugins/A/Multi/Content")}));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Multi"),
		(std::vector<std::string>{"2:Project:Game/Plugins/B/Multi/Multi.kplugin", "1:Project:Game/Plugins/A/Multi/Multi.kplugin"}));
}

// Once a reference has made an older copy current, later requests check
// their dependencies against that copy, not against the one that was
// current when the pass began: here only the newer copy is sealed.
TEST(PluginConfiguration, DependenciesAreCheckedAgainstTheCopyAnExplicitVersionMadeCurrent)
{
	FInstall Install(true, References(R"({ "Name": "Multi", "Enabled": true, "Version": 1 }, { "Name": "User", "Enabled": true })"));
	Install.Write("Game/Plugins/A/Multi/Multi.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/B/Multi/Multi.kplugin", Descriptor(2, "\t\"Sealed\": true"));
	Install.Write("Game/Plugins/User/User.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Multi\", \"Enabled\": true } ]"));
	const auto Manager = Install.Discover();
	ASSERT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 2);

	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 1);
	EXPECT_TRUE(Manager->FindPluginByName("Multi")->IsEnabled());
	EXPECT_TRUE(Manager->FindPluginByName("User")->IsEnabled());
}

// An empty second root names no folder: it is not the working folder's
// "Plugins", from which a plugin's code would otherwise be loaded.
TEST(PluginConfiguration, AnEmptyPluginRootIsNotTheWorkingFolder)
{
	FInstall Install;
	const std::string Coded = Descriptor(1, "\t\"Modules\": [ { \"Name\": \"CodedModule\", \"Type\": \"Runtime\" } ]");
	Install.Write("Game/Plugins/Coded/Coded.kplugin", Coded);
	Install.Write("Staged/Plugins/Coded/Coded.kplugin", Coded);
	Install.Write("Work/Plugins/Coded/Coded.kplugin", Coded);
	std::filesystem::current_path(Install.Path("Work").ToUtf8());
	const auto Manager = Install.Discover();
	Manager->SetPluginRootDirectories(Install.Path("Staged"), FString());

	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	const TArray<FString>& Binaries = FModuleManager::Get().GetBinariesDirectories();
	TArray<FString> CodedBinaries;
	for (const FString& Path : Binaries)
	{
		if (Path.Contains(TEXT("Coded/Binaries")))
		{
			CodedBinaries.Add(Path);
		}
	}
	EXPECT_EQ(CodedBinaries.Num(), 1);
	for (const FString& Path : CodedBinaries)
	{
		EXPECT_TRUE(Path.StartsWith(Install.Path("Staged/Plugins/Coded/Binaries/Linux"))) << Path.ToUtf8();
	}
}

// Both plugin roots are searched, the first one's folders before the
// second's, and a later descriptor of the same name replaces an earlier one:
// a plugin staged under both roots takes its binaries from the second, and
// one staged only under a root's platform folder from there.
TEST(PluginConfiguration, TheSecondPluginRootWinsOverTheFirst)
{
	FInstall Install;
	const std::string Coded = Descriptor(1, "\t\"Modules\": [ { \"Name\": \"CodedModule\", \"Type\": \"Runtime\" } ]");
	const std::string Other = Descriptor(1, "\t\"Modules\": [ { \"Name\": \"OtherModule\", \"Type\": \"Runtime\" } ]");
	Install.Write("Game/Plugins/Coded/Coded.kplugin", Coded);
	Install.Write("Game/Plugins/Other/Other.kplugin", Other);
	Install.Write("First/Plugins/Coded/Coded.kplugin", Coded);
	Install.Write("Second/Plugins/Coded/Coded.kplugin", Coded);
	Install.Write("First/Platforms/Linux/Plugins/Other/Other.kplugin", Other);
	const auto Manager = Install.Discover();
	Manager->SetPluginRootDirectories(Install.Path("First"), Install.Path("Second"));

	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	TArray<FString> PluginBinaries;
	for (const FString& Path : FModuleManager::Get().GetBinariesDirectories())
	{
		if (Path.StartsWith(Install.Root()))
		{
			PluginBinaries.Add(Path);
		}
	}
	const auto Has = [&PluginBinaries](const FString& Folder)
	{ return PluginBinaries.ContainsByPredicate([&Folder](const FString& Path) { return Path.StartsWith(Folder); }); };
	EXPECT_TRUE(Has(Install.Path("Second/Plugins/Coded/Binaries/Linux")));
	EXPECT_TRUE(Has(Install.Path("First/Platforms/Linux/Plugins/Other/Binaries/Linux")));
	EXPECT_EQ(PluginBinaries.Num(), 2);
}

// The pass names its stages for the start-up timing: the engine-plugin stages
// only without "NoEnginePlugins", the quick package stage only with a staged
// plugin list, and a request's scope once per request.
TEST(PluginConfiguration, EveryStageIsTimedUnderItsName)
{
	struct FCase
	{
		const char16_t* CommandLine;
		bool bStagedList;
		std::vector<const char16_t*> Timed;
		std::vector<const char16_t*> NotTimed;
	};
	const std::vector<const char16_t*> EngineStages = {u"EnginePlugins", u"ConfigureTargetEnabledPlugins", u"ConfigureTargetDisabledPlugins",
		u"AddPluginReferences", u"AddPluginsEnabledByDefault"};
	const std::vector<const char16_t*> Always = {u"FPluginManager::ConfigureEnabledPlugins", u"ParseCmdLineForPlugins", u"MarkEnabledPlugins",
		u"ParallelPluginEnabling", u"ConfigureEnabledPluginForCurrentTarget"};
	std::vector<const char16_t*> WithEngine = Always;
	WithEngine.insert(WithEngine.end(), EngineStages.begin(), EngineStages.end());
	std::vector<const char16_t*> EngineAndQuick = EngineStages;
	EngineAndQuick.push_back(u"QuickMountingPaks");
	const FCase Cases[] = {
		{u"", false, WithEngine, {u"QuickMountingPaks"}},
		{u"-NoEnginePlugins -EnablePlugins=Foo", false, Always, EngineAndQuick},
		{u"", true, [&] { auto Timed = WithEngine; Timed.push_back(u"QuickMountingPaks"); return Timed; }(), {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.CommandLine).ToUtf8() + (Case.bStagedList ? " with a staged list" : ""));
		FInstall Install(true, References(R"({ "Name": "Foo", "Enabled": true })"));
		FConfigFile& Engine = PluginTests::PrepareEngineConfig();
		if (Case.bStagedList)
		{
			Engine.SetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), {TEXT("Foo")});
		}
		Install.Write("Game/Plugins/Foo/Foo.kplugin", Descriptor(1));
		FCommandLine::Set(Case.CommandLine);
		const auto Manager = Install.Discover();
		LogCore.SetVerbosity(ELogVerbosity::Verbose);
		FLogCapture Log;
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		LogCore.SetVerbosity(LogCore.GetDefaultVerbosity());
		for (const char16_t* Name : Case.Timed)
		{
			EXPECT_TRUE(Log.Contains(TEXT("BootTiming: ") + FString(Name) + TEXT(" took"))) << FString(Name).ToUtf8();
		}
		for (const char16_t* Name : Case.NotTimed)
		{
			EXPECT_FALSE(Log.Contains(TEXT("BootTiming: ") + FString(Name) + TEXT(" took"))) << FString(Name).ToUtf8();
		}

		// A pass with nothing to configure opens no scope at all.
		Log.Clear();
		LogCore.SetVerbosity(ELogVerbosity::Verbose);
		EXPECT_TRUE(Manager->ConfigureEnabledPlugins());
		LogCore.SetVerbosity(LogCore.GetDefaultVerbosity());
		EXPECT_FALSE(Log.Contains(TEXT("BootTiming:")));
	}
}
