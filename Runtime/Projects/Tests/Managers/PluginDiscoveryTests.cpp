// Plugin discovery: the folder walk, manifests, rival versions, platform
// extensions, the command line's extra folders, and adding, removing and
// rescanning plugins.

#include "PluginTestHelpers.h"

#include "Async/ParallelFor.h"
#include "HAL/PlatformFile.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;

namespace
{
	std::vector<std::string> Relative(const TArray<FString>& Paths, const FInstall& Install)
	{
		std::vector<std::string> Result;
		const std::string Root = Install.Root().ToUtf8() + "/";
		for (const FString& Path : Paths)
		{
			std::string Text = Path.ToUtf8();
			if (Text.rfind(Root, 0) == 0)
			{
				Text = Text.substr(Root.size());
			}
			Result.push_back(Text);
		}
		return Result;
	}
}

using Probe = FPluginManagerProbe;
using FStrings = std::vector<std::string>;

TEST(PluginDiscovery, WalkStopsAtTheFirstDescriptorOfAFolderAndMatchesTheExtensionExactly)
{
	FInstall Install(false);
	Install.Write("Tree/A/A.kplugin", Descriptor());
	Install.Write("Tree/A/Sub/Hidden.kplugin", Descriptor());
	Install.Write("Tree/A/Content/Deeper/Hidden2.kplugin", Descriptor());
	Install.Write("Tree/B/Deep/Deeper/D.kplugin", Descriptor());
	Install.Write("Tree/C/C.KPLUGIN", Descriptor());
	Install.Write("Tree/C/C.kplugin.bak", Descriptor());
	// Two descriptors in one folder: the first one listed is taken.
	Install.Write("Tree/E/E1.kplugin", Descriptor());
	Install.Write("Tree/E/E2.kplugin", Descriptor());
	Install.Write("Tree/Top.kplugin.txt", "not a descriptor");

	for (const int32 Threads : {1, 4})
	{
		ParallelForSettings::SetMaxThreads(Threads);
		TArray<FString> Found;
		FPluginManager::FindPluginsInDirectory(Install.Path("Tree"), Found, FPlatformFileManager::Get().GetPlatformFile());
		// Breadth first, each level in listing order: the same on every run.
		EXPECT_EQ(Relative(Found, Install), (FStrings{"Tree/A/A.kplugin", "Tree/E/E1.kplugin", "Tree/B/Deep/Deeper/D.kplugin"}))
			<< Threads << " threads";
	}
	ParallelForSettings::SetMaxThreads(0);

	// A descriptor right in the folder walked stops the walk there.
	TArray<FString> Found;
	FPluginManager::FindPluginsInDirectory(Install.Path("Tree/A"), Found, FPlatformFileManager::Get().GetPlatformFile());
	EXPECT_EQ(Relative(Found, Install), (FStrings{"Tree/A/A.kplugin"}));
	// A missing folder finds nothing.
	Found.Reset();
	FPluginManager::FindPluginsInDirectory(Install.Path("Nowhere"), Found, FPlatformFileManager::Get().GetPlatformFile());
	EXPECT_TRUE(Found.IsEmpty());
}

TEST(PluginDiscovery, WalkEntersEveryFolderOnceWhateverTheLinks)
{
	FInstall Install(false);
	Install.Write("Tree/B/Deep/B.kplugin", Descriptor());
	// Links back up the tree, two to a folder: without a guard the walk would
	// double at every level.
	std::filesystem::create_directories(Install.Path("Tree/A").ToUtf8());
	std::filesystem::create_directory_symlink("..", Install.Path("Tree/A/Up").ToUtf8());
	std::filesystem::create_directory_symlink("../..", Install.Path("Tree/A/UpUp").ToUtf8());
	std::filesystem::create_directory_symlink("../B", Install.Path("Tree/A/Sibling").ToUtf8());

	TArray<FString> Found;
	FPluginManager::FindPluginsInDirectory(Install.Path("Tree"), Found, FPlatformFileManager::Get().GetPlatformFile());
	// Found once, through the first path that reaches its folder (B itself,
	// one level above the link to it).
	EXPECT_EQ(Relative(Found, Install), (FStrings{"Tree/B/Deep/B.kplugin"}));
}

// Callers search folders that may not exist; such a folder, or a file named
// as one, simply holds no plugins.
TEST(PluginDiscovery, AFolderThatIsNotThereHoldsNoPluginsAndIsNoWarning)
{
	FInstall Install(false);
	Install.Write("NotAFolder", "text");
	FLogCapture Log;
	for (const char* Folder : {"Missing", "Missing/Deeper", "NotAFolder"})
	{
		TArray<FString> Found;
		FPluginManager::FindPluginsInDirectory(Install.Path(Folder), Found, FPlatformFileManager::Get().GetPlatformFile());
		EXPECT_TRUE(Found.IsEmpty()) << Folder;
	}
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning).IsEmpty());
}

TEST(PluginDiscovery, FindsEngineProjectModsAdditionalAndEnterprisePluginsWithTheirTypes)
{
	// A project naming additional plugin folders has them gathered in one
	// folder beside it, RemappedPlugins.
	FInstall Install(true, R"({ "FileVersion": 3, "AdditionalPluginDirectories": [ "/anywhere" ] })");

	Install.Write("Engine/Plugins/Runtime/EngineOne/EngineOne.kplugin", Descriptor());
	Install.Write("Engine/Platforms/Linux/Plugins/LinuxOnly/LinuxOnly.kplugin", Descriptor());
	Install.Write("Game/Plugins/GameOne/GameOne.kplugin", Descriptor());
	Install.Write("Game/Mods/ModOne/ModOne.kplugin", Descriptor());
	Install.Write("RemappedPlugins/ExtraOne/ExtraOne.kplugin", Descriptor());
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor());
	Install.Write("Game/Plugins/Broken/Broken.kplugin", "{ \"FileVersion\": ");

	FLogCapture Log;
	const auto Manager = Install.Discover();
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "EngineOne LinuxOnly GameOne ModOne ExtraOne BigCo");
	const struct
	{
		const char* Name;
		EPluginType Type;
	} Expected[] = {
		{"EngineOne", EPluginType::Engine},
		{"LinuxOnly", EPluginType::Engine},
		{"GameOne", EPluginType::Project},
		{"ModOne", EPluginType::Mod},
		{"ExtraOne", EPluginType::External},
		{"BigCo", EPluginType::Enterprise},
	};
	for (const auto& Case : Expected)
	{
		const TSharedPtr<IDiscoveredPlugin> Plugin = Manager->FindPluginByName(Case.Name);
		ASSERT_TRUE(Plugin) << Case.Name;
		EXPECT_EQ(Plugin->GetType(), Case.Type) << Case.Name;
		EXPECT_FALSE(Plugin->IsEnabled());
		EXPECT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(Case.Name)));
	}
	// A descriptor that does not read is reported and skipped.
	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 1);
	EXPECT_TRUE(Errors[0].StartsWith(TEXT("Failed to load Plugin (") + Install.Path("Game/Plugins/Broken/Broken.kplugin") + TEXT("); ")))
		<< Errors[0].ToUtf8();
	EXPECT_FALSE(Manager->FindPluginByName("Broken"));
}

TEST(PluginDiscovery, WithoutAProjectOnlyTheEngineAndTheSearchPathsAreScanned)
{
	FInstall Install(false);
	Install.Write("Engine/Plugins/EngineOne/EngineOne.kplugin", Descriptor());
	Install.Write("Game/Plugins/GameOne/GameOne.kplugin", Descriptor());
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor());
	const auto Manager = Install.Discover();
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "EngineOne");
}

TEST(PluginDiscovery, CommandLinePluginOptionsAddTheirFoldersAsExternal)
{
	FInstall Install;
	const FString First = Install.Write("Loose/First/First.kplugin", Descriptor());
	const FString Second = Install.Write("Other/Second/Second.kplugin", Descriptor());
	FCommandLine::Set(*(TEXT("-unattended -PLUGIN=") + First + TEXT(" -nosplash -plugin=") + Second + TEXT(" -XPLUGIN=/ignored/x.kplugin")));
	const auto Manager = Install.Discover();

	const TSet<FString>& Extra = Manager->GetExtraPluginDirectories();
	EXPECT_EQ(Extra.Num(), 2);
	EXPECT_TRUE(Extra.Contains(Install.Path("Loose/First")));
	EXPECT_TRUE(Extra.Contains(Install.Path("Other/Second")));
	ASSERT_TRUE(Manager->FindPluginByName("First"));
	EXPECT_EQ(Manager->FindPluginByName("First")->GetType(), EPluginType::External);
	ASSERT_TRUE(Manager->FindPluginByName("Second"));
}

TEST(PluginDiscovery, ManifestsReplaceTheEngineAndProjectWalksButNotTheOthers)
{
	FInstall Install;
	const FString ListedEngine = Install.Path("Engine/Plugins/Listed/Listed.kplugin");
	const FString ListedPlatform = Install.Path("Engine/Platforms/Linux/Plugins/PlatformListed/PlatformListed.kplugin");
	const FString ListedGame = Install.Path("Game/Plugins/GameListed/GameListed.kplugin");
	const FString ListedMod = Install.Path("Game/Mods/ModListed/ModListed.kplugin");
	const auto MakeEntry = [](const FString& File) { return "{ \"File\": \"" + File.ToUtf8() + "\", \"Descriptor\": { \"FileVersion\": 3, \"Version\": 4 } }"; };
	// The extension differs in letter case: manifests are still found.
	Install.Write("Game/Plugins/Game.KPluginManifest", "{ \"Contents\": [ " + MakeEntry(ListedEngine) + ", " + MakeEntry(ListedPlatform) +
		", " + MakeEntry(ListedGame) + ", " + MakeEntry(ListedMod) + " ] }");
	// On disk but not listed: not found, as the walks are skipped.
	Install.Write("Engine/Plugins/Unlisted/Unlisted.kplugin", Descriptor());
	Install.Write("Game/Plugins/UnlistedGame/UnlistedGame.kplugin", Descriptor());
	// Mods are still walked.
	Install.Write("Game/Mods/ModOnDisk/ModOnDisk.kplugin", Descriptor());

	const auto Manager = Install.Discover();
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Listed PlatformListed GameListed ModListed ModOnDisk");
	EXPECT_EQ(Manager->FindPluginByName("Listed")->GetType(), EPluginType::Engine);
	EXPECT_EQ(Manager->FindPluginByName("PlatformListed")->GetType(), EPluginType::Engine);
	EXPECT_EQ(Manager->FindPluginByName("GameListed")->GetType(), EPluginType::Project);
	EXPECT_EQ(Manager->FindPluginByName("ModListed")->GetType(), EPluginType::Mod);
	EXPECT_EQ(Manager->FindPluginByName("Listed")->GetDescriptor().Version, 4);
}

TEST(PluginDiscovery, RivalVersionsAreOrderedWithTheCurrentOneLast)
{
	FInstall Install;
	// Engine and project copies, neither enabled: the project copy is current.
	Install.Write("Engine/Plugins/Shared/Shared.kplugin", Descriptor(5));
	Install.Write("Game/Plugins/Shared/Shared.kplugin", Descriptor(1));
	// Two project copies of the same version: the first found stays.
	Install.Write("Game/Plugins/A/Twin/Twin.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/B/Twin/Twin.kplugin", Descriptor(2));
	// Versions 3 and 2: the newer is current, whichever comes first.
	Install.Write("Game/Plugins/A/Newer/Newer.kplugin", Descriptor(3));
	Install.Write("Game/Plugins/B/Newer/Newer.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/A/Older/Older.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/B/Older/Older.kplugin", Descriptor(3));

	FLogCapture Log;
	const auto Manager = Install.Discover();
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared"),
		(FStrings{"5:Engine:Engine/Plugins/Shared/Shared.kplugin", "1:Project:Game/Plugins/Shared/Shared.kplugin"}));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Twin"), (FStrings{"2:Project:Game/Plugins/A/Twin/Twin.kplugin"}));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Newer"),
		(FStrings{"2:Project:Game/Plugins/B/Newer/Newer.kplugin", "3:Project:Game/Plugins/A/Newer/Newer.kplugin"}));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Older"),
		(FStrings{"2:Project:Game/Plugins/A/Older/Older.kplugin", "3:Project:Game/Plugins/B/Older/Older.kplugin"}));

	const FString TwinWarning = FString::Printf(TEXT("The same version (v2) of plugin 'Twin' exists at '%s' and '%s' - second location will be ignored."),
		*Install.Path("Game/Plugins/A/Twin/Twin.kplugin"), *Install.Path("Game/Plugins/B/Twin/Twin.kplugin"));
	const TArray<FString> Warnings = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_EQ(Warnings[0].ToUtf8(), TwinWarning.ToUtf8());
	EXPECT_TRUE(Log.Contains(TEXT("By default, prioritizing newer version (v3) of 'Older' plugin, over older version (v2).")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("By default, prioritizing project plugin (%s) over the corresponding engine version (%s)."),
		*Install.Path("Game/Plugins/Shared/Shared.kplugin"), *Install.Path("Engine/Plugins/Shared/Shared.kplugin"))));
}

TEST(PluginDiscovery, ProjectCopyFoundFirstStaysAheadOfALaterEngineCopy)
{
	// A manifest can list the project copy before the engine copy.
	FInstall Install;
	const auto MakeEntry = [](const FString& File, int Version)
	{ return "{ \"File\": \"" + File.ToUtf8() + "\", \"Descriptor\": { \"FileVersion\": 3, \"Version\": " + std::to_string(Version) + " } }"; };
	Install.Write("Game/Plugins/All.kpluginmanifest", "{ \"Contents\": [ " + MakeEntry(Install.Path("Game/Plugins/Shared/Shared.kplugin"), 1) +
		", " + MakeEntry(Install.Path("Engine/Plugins/Shared/Shared.kplugin"), 9) + " ] }");
	const auto Manager = Install.Discover();
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared"),
		(FStrings{"9:Engine:Engine/Plugins/Shared/Shared.kplugin", "1:Project:Game/Plugins/Shared/Shared.kplugin"}));
}

TEST(PluginDiscovery, PlatformExtensionsMergeIntoTheirParent)
{
	FInstall Install;
	Install.Write("Engine/Plugins/Net/Net.kplugin", Descriptor(1, R"(	"SupportedTargetPlatforms": [ "Win64" ],
	"Modules": [
		{ "Name": "NetCore", "Type": "Runtime", "PlatformAllowList": [ "Win64" ] },
		{ "Name": "NetOpen", "Type": "Runtime", "PlatformDenyList": [ "Mac" ] }
	])"));
	Install.Write("Engine/Platforms/Linux/Plugins/Net/Net_Linux.kplugin", Descriptor(1, R"(	"bIsPluginExtension": true,
	"SupportedTargetPlatforms": [ "win64", "Linux" ],
	"Modules": [
		{ "Name": "NetCore", "Type": "Runtime", "PlatformAllowList": [ "Linux" ], "PlatformDenyList": [ "LinuxArm64" ] },
		{ "Name": "NetOpen", "Type": "Runtime", "PlatformAllowList": [ "Linux" ] },
		{ "Name": "NetLinux", "Type": "Runtime" }
	])"));
	// Not "<Parent>_<Platform>": three parts, and a parent that does not exist.
	Install.Write("Engine/Platforms/Linux/Plugins/Odd/Net_Linux_Extra.kplugin", Descriptor(1, "\t\"bIsPluginExtension\": true"));
	Install.Write("Engine/Platforms/Linux/Plugins/Orphan/Nobody_Linux.kplugin", Descriptor(1, "\t\"bIsPluginExtension\": true"));

	FLogCapture Log;
	const auto Manager = Install.Discover();
	// Extensions are never plugins of their own.
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Net");
	const FPluginDescriptor& Net = Manager->FindPluginByName("Net")->GetDescriptor();
	ASSERT_EQ(Net.Modules.Num(), 3);
	EXPECT_EQ(Net.Modules[0].PlatformAllowList, (TArray<FString>{TEXT("Win64"), TEXT("Linux")}));
	EXPECT_EQ(Net.Modules[0].PlatformDenyList, (TArray<FString>{TEXT("LinuxArm64")}));
	// No explicit platforms and no allow list: the allow list is left alone.
	EXPECT_TRUE(Net.Modules[1].PlatformAllowList.IsEmpty());
	EXPECT_EQ(Net.Modules[1].PlatformDenyList, (TArray<FString>{TEXT("Mac")}));
	EXPECT_EQ(Net.Modules[2].Name.ToString().ToUtf8(), "NetLinux");
	EXPECT_EQ(Net.SupportedTargetPlatforms, (TArray<FString>{TEXT("Win64"), TEXT("Linux")}));
	const TArray<FString> ExtensionDirs = Manager->FindPluginByName("Net")->GetPlatformExtensionDirs();
	ASSERT_EQ(ExtensionDirs.Num(), 1);
	EXPECT_EQ(ExtensionDirs[0].ToUtf8(), Install.Path("Engine/Platforms/Linux/Plugins/Net").ToUtf8());
	EXPECT_TRUE(Log.Contains(TEXT("Adding extension module NetLinux from Net_Linux to Net")));

	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 2);
	for (const char* Bad : {"Odd/Net_Linux_Extra.kplugin", "Orphan/Nobody_Linux.kplugin"})
	{
		const FString Path = Install.Path(std::string("Engine/Platforms/Linux/Plugins/") + Bad);
		const FString Text = FString::Printf(
			TEXT("Child plugin %s was not named properly. It should be in the form <ParentPlugin>_<Platform>.kplugin."), *Path);
		EXPECT_TRUE(Errors.Contains(Text)) << Text.ToUtf8();
	}
	// The file on disk is not touched by the merge.
	EXPECT_EQ(FilesTests::ReadBytes(Install.Path("Engine/Plugins/Net/Net.kplugin").ToUtf8()).find("NetLinux"), std::string::npos);
}

TEST(PluginDiscovery, AddToPluginsListFilesANewVersionBehindTheCurrentOne)
{
	FInstall Install;
	const FString Known = Install.Write("Game/Plugins/Known/Known.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	const TSharedPtr<IDiscoveredPlugin> Before = Manager->FindPluginByName("Known");

	// Already known: nothing changes.
	EXPECT_TRUE(Manager->AddToPluginsList(Known, nullptr));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Known").size(), 1u);

	// Another copy of a known name goes behind the current version, whatever its version.
	const FString Copy = Install.Write("Elsewhere/Known/Known.kplugin", Descriptor(8));
	EXPECT_TRUE(Manager->AddToPluginsList(Copy, nullptr));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Known"),
		(FStrings{"8:External:Elsewhere/Known/Known.kplugin", "1:Project:Game/Plugins/Known/Known.kplugin"}));
	EXPECT_EQ(Manager->FindPluginByName("Known"), Before);

	// A new name becomes its only version; its type comes from where it is, and it is not unconfigured.
	const FString EnginePlugin = Install.Write("Engine/Plugins/Late/Late.kplugin", Descriptor(1));
	EXPECT_TRUE(Manager->AddToPluginsList(EnginePlugin, nullptr));
	ASSERT_TRUE(Manager->FindPluginByName("Late"));
	EXPECT_EQ(Manager->FindPluginByName("Late")->GetType(), EPluginType::Engine);
	EXPECT_FALSE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Late"))));
	const FString Mod = Install.Write("Game/Mods/LateMod/LateMod.kplugin", Descriptor(1));
	EXPECT_TRUE(Manager->AddToPluginsList(Mod, nullptr));
	EXPECT_EQ(Manager->FindPluginByName("LateMod")->GetType(), EPluginType::Mod);
}

TEST(PluginDiscovery, AddToPluginsListRefusesExtensionsAndUnreadableFiles)
{
	FInstall Install;
	const auto Manager = Install.Discover();
	const FString Extension = Install.Write("Game/Plugins/Net/Net_Linux.kplugin", Descriptor(1, "\t\"FriendlyName\": \"Net for Linux\",\n\t\"bIsPluginExtension\": true"));
	FLogCapture Log;
	FText Reason;
	EXPECT_FALSE(Manager->AddToPluginsList(Extension, &Reason));
	FilesTests::ExpectText(Reason, "PluginManager", "AddToPluginsListFailed",
		("Failed to load plugin '" + Extension.ToUtf8() + "'\nPlugin 'Net for Linux' is a platform extension").c_str());
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).Num(), 1);

	const FString Missing = Install.Path("Game/Plugins/Missing/Missing.kplugin");
	EXPECT_FALSE(Manager->AddToPluginsList(Missing, nullptr));
	EXPECT_TRUE(Manager->ListAllPlugins().IsEmpty());
}

TEST(PluginDiscovery, RescansMergeAnExtensionIntoAKeptParentOnce)
{
	FInstall Install;
	Install.Write("Engine/Plugins/Net/Net.kplugin", Descriptor(1, R"(	"Modules": [ { "Name": "NetCore", "Type": "Runtime" } ])"));
	Install.Write("Engine/Platforms/Linux/Plugins/Net/Net_Linux.kplugin", Descriptor(1, R"(	"bIsPluginExtension": true,
	"Modules": [ { "Name": "NetCore", "Type": "Runtime", "PlatformDenyList": [ "X" ] }, { "Name": "NetLinux", "Type": "Runtime" } ])"));
	const auto Manager = Install.Discover();
	// Enabled plugins survive a rescan as they are, extensions included.
	FPlugin& Net = AsPlugin(Manager->FindPluginByName("Net"));
	Net.bEnabled = true;
	Manager->RescanPlugins();
	Manager->RescanPlugins();

	ASSERT_EQ(&AsPlugin(Manager->FindPluginByName("Net")), &Net);
	EXPECT_EQ(Net.ExtensionFileNames, (TArray<FString>{Install.Path("Engine/Platforms/Linux/Plugins/Net/Net_Linux.kplugin")}));
	EXPECT_EQ(Net.GetPlatformExtensionDirs().Num(), 1);
	ASSERT_EQ(Net.Descriptor.Modules.Num(), 2);
	EXPECT_EQ(Net.Descriptor.Modules[0].PlatformDenyList, (TArray<FString>{TEXT("X")}));
}

TEST(PluginDiscovery, RemoveFromPluginsListDropsOneVersionUnlessItIsEnabled)
{
	FInstall Install;
	const FString Engine = Install.Write("Engine/Plugins/Shared/Shared.kplugin", Descriptor(1));
	const FString Project = Install.Write("Game/Plugins/Shared/Shared.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();

	// Never read from that file: nothing to do.
	EXPECT_TRUE(Manager->RemoveFromPluginsList(Install.Path("Game/Plugins/Other/Shared.kplugin"), nullptr));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared").size(), 2u);

	AsPlugin(Manager->FindPluginByName("Shared")).bEnabled = true;
	FText Reason;
	EXPECT_FALSE(Manager->RemoveFromPluginsList(Project, &Reason));
	FilesTests::ExpectText(Reason, "PluginManager", "RemoveFromPluginsListFailed",
		("Failed to remove plugin '" + Project.ToUtf8() + "'\nPlugin '" + Project.ToUtf8() + "' is enabled").c_str());
	AsPlugin(Manager->FindPluginByName("Shared")).bEnabled = false;

	EXPECT_TRUE(Manager->RemoveFromPluginsList(Project, nullptr));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared"), (FStrings{"1:Engine:Engine/Plugins/Shared/Shared.kplugin"}));
	EXPECT_TRUE(Manager->RemoveFromPluginsList(Engine, nullptr));
	EXPECT_FALSE(Manager->FindPluginByName("Shared"));
	EXPECT_FALSE(Probe::Map(*Manager).Contains(FString(TEXT("Shared"))));
}

TEST(PluginDiscovery, ARemovedPluginIsNoLongerRequested)
{
	FInstall Install;
	const FString Removed = Install.Write("Game/Plugins/Rm/Rm.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Stays/Stays.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->RemoveFromPluginsList(Removed, nullptr));
	EXPECT_FALSE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Rm"))));

	// Every name still to configure is requested; the removed one is not among them.
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	FApp::SetUnattended(false);
	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	EXPECT_FALSE(Log.Contains(TEXT("Unable to load plugin 'Rm'. Aborting.")));
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "Stays");
}

TEST(PluginDiscovery, RescanKeepsEnabledPluginsAndFindsTheRestAgain)
{
	FInstall Install;
	Install.Write("Game/Plugins/Kept/Kept.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Dropped/Dropped.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Gone/Gone.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	const TSharedPtr<IDiscoveredPlugin> Kept = Manager->FindPluginByName("Kept");
	const TSharedPtr<IDiscoveredPlugin> Dropped = Manager->FindPluginByName("Dropped");
	AsPlugin(Kept).bEnabled = true;

	std::filesystem::remove_all(Install.Path("Game/Plugins/Gone").ToUtf8());
	Install.Write("Game/Plugins/Fresh/Fresh.kplugin", Descriptor(1));
	// A newer copy of the enabled plugin stays behind it.
	Install.Write("Game/Plugins/Z/Kept/Kept.kplugin", Descriptor(5));
	Manager->RescanPlugins();

	EXPECT_EQ(Manager->FindPluginByName("Kept"), Kept);
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Kept"),
		(FStrings{"5:Project:Game/Plugins/Z/Kept/Kept.kplugin", "1:Project:Game/Plugins/Kept/Kept.kplugin"}));
	ASSERT_TRUE(Manager->FindPluginByName("Dropped"));
	EXPECT_NE(Manager->FindPluginByName("Dropped"), Dropped);
	EXPECT_FALSE(Manager->FindPluginByName("Gone"));
	EXPECT_TRUE(Manager->FindPluginByName("Fresh"));
	EXPECT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Fresh"))));
}

TEST(PluginDiscovery, ExtraPluginDirectoriesAreAddedOnceAndScannedOnRefresh)
{
	FInstall Install;
	Install.Write("Extra/Outside/Outside.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	EXPECT_FALSE(Manager->FindPluginByName("Outside"));

	EXPECT_TRUE(Manager->AddExtraPluginDirectory(Install.Path("Extra"), false));
	EXPECT_FALSE(Manager->FindPluginByName("Outside"));
	EXPECT_FALSE(Manager->AddExtraPluginDirectory(Install.Path("Extra"), true));
	ASSERT_TRUE(Manager->FindPluginByName("Outside"));
	EXPECT_EQ(Manager->FindPluginByName("Outside")->GetType(), EPluginType::External);
	EXPECT_EQ(Manager->GetExtraPluginDirectories().Num(), 1);
}

TEST(PluginDiscovery, PromotingAVersionSwapsItWithTheCurrentOne)
{
	FInstall Install;
	Install.Write("Game/Plugins/A/Multi/Multi.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/B/Multi/Multi.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/C/Multi/Multi.kplugin", Descriptor(3));
	const auto Manager = Install.Discover();
	FPluginManager::FPluginMap& Map = const_cast<FPluginManager::FPluginMap&>(Probe::Map(*Manager));
	const TSharedRef<FPlugin> First = Map.FindChecked(FString(TEXT("Multi")))[0];

	const TSharedPtr<FPlugin> Current = FPluginManager::PromotePluginVersion(Map, First);
	EXPECT_EQ(Current.Get(), &First.Get());
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Multi"),
		(FStrings{"3:Project:Game/Plugins/C/Multi/Multi.kplugin", "2:Project:Game/Plugins/B/Multi/Multi.kplugin",
			"1:Project:Game/Plugins/A/Multi/Multi.kplugin"}));
	// Already current: stays.
	EXPECT_EQ(FPluginManager::PromotePluginVersion(Map, First).Get(), &First.Get());

	// Not filed: null.
	const TSharedRef<FPlugin> Stranger = MakeShared<FPlugin>(TEXT("X/Multi.kplugin"), FPluginDescriptor(), EPluginType::External);
	EXPECT_FALSE(FPluginManager::PromotePluginVersion(Map, Stranger));
	const TSharedRef<FPlugin> Nameless = MakeShared<FPlugin>(TEXT("X/Nameless.kplugin"), FPluginDescriptor(), EPluginType::External);
	EXPECT_FALSE(FPluginManager::PromotePluginVersion(Map, Nameless));
}

TEST(PluginDiscovery, ManyPluginsReadInParallelLandInFolderOrder)
{
	FInstall Install;
	for (int Index = 0; Index < 64; ++Index)
	{
		char Name[32];
		std::snprintf(Name, sizeof(Name), "P%02d", Index);
		Install.Write(std::string("Game/Plugins/") + Name + "/" + Name + ".kplugin",
			Descriptor(Index, "\t\"Modules\": [ { \"Name\": \"" + std::string(Name) + "Module\", \"Type\": \"Runtime\" } ]"));
	}
	ParallelForSettings::SetMaxThreads(8);
	const auto Manager = Install.Discover();
	ParallelForSettings::SetMaxThreads(0);
	const TArray<TSharedRef<IDiscoveredPlugin>> All = Manager->ListAllPlugins();
	ASSERT_EQ(All.Num(), 64);
	for (int32 Index = 0; Index < All.Num(); ++Index)
	{
		char Name[32];
		std::snprintf(Name, sizeof(Name), "P%02d", Index);
		EXPECT_EQ(All[Index]->GetName().ToUtf8(), Name);
		EXPECT_EQ(All[Index]->GetDescriptor().Version, Index);
		ASSERT_EQ(All[Index]->GetDescriptor().Modules.Num(), 1);
	}
}
