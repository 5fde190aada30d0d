// Plugin discovery: the folder walk, manifests, rival versions, platform
// extensions, the command line's extra folders, and adding, removing and
// rescanning plugins.

#include "PluginTestHelpers.h"

#include "Async/ParallelFor.h"
#include "HAL/PlatformFile.h"
#include "Interfaces/ProjectsLog.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "PluginDiscovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;

namespace
{
	// Cuts the installation's root off each path so that expected lists can be written as short
	// relative paths. A path outside the root is kept whole and so stands out in a failed
	// comparison.
	std::vector<std::string> Relative(const TArray<FString>& Paths, const FInstall& Install)
	{
		std::vector<std::string> Result;
		// The slash belongs to the prefix, so a sibling folder whose name merely begins with the
		// root's name is not cut.
		const std::string Root = Install.Root().ToUtf8() + "/";
		for (const FString& Path : Paths)
		{
			std::string Text = Path.ToUtf8();
			// A search limited to position 0, which makes it a starts-with test.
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

// Builds a tree with one folder per rule and checks both which descriptors are found and in what
// order, with one thread and with four.
TEST(PluginDiscovery, WalkStopsAtTheFirstDescriptorOfAFolderAndMatchesTheExtensionExactly)
{
	FInstall Install(false);
	Install.Write("Tree/A/A.kplugin", Descriptor());
	Install.Write("Tree/A/Sub/Hidden.kplugin", Descriptor());
	Install.Write("Tree/A/Content/Deeper/Hidden2.kplugin", Descriptor());
	// B and Deep hold no descriptor themselves, so the walk goes on down until it meets one three
	// folders below Tree.
	Install.Write("Tree/B/Deep/Deeper/D.kplugin", Descriptor());
	Install.Write("Tree/C/C.KPLUGIN", Descriptor());
	Install.Write("Tree/C/C.kplugin.bak", Descriptor());
	// Two descriptors in one folder: the first one listed is taken.
	Install.Write("Tree/E/E1.kplugin", Descriptor());
	// E1 alone is expected. The folder counts as one plugin, so E2 is left out.
	Install.Write("Tree/E/E2.kplugin", Descriptor());
	Install.Write("Tree/Top.kplugin.txt", "not a descriptor");

	// The same expected list for both thread counts shows that the order does not depend on which
	// thread finishes first.
	for (const int32 Threads : {1, 4})
	{
		ParallelForSettings::SetMaxThreads(Threads);
		TArray<FString> Found;
		FPluginManager::FindPluginsInDirectory(Install.Path("Tree"), Found, FPlatformFileManager::Get().GetPlatformFile());
		// Breadth first, each level in listing order: the same on every run.
		EXPECT_EQ(Relative(Found, Install), (FStrings{"Tree/A/A.kplugin", "Tree/E/E1.kplugin", "Tree/B/Deep/Deeper/D.kplugin"}))
			<< Threads << " threads";
	}
	// The thread limit is a shared setting, so the last value of the loop is not left in force for
	// later tests.
	ParallelForSettings::SetMaxThreads(0);

	// A descriptor right in the folder walked stops the walk there.
	TArray<FString> Found;
	// The start folder is itself looked at for a descriptor, not just its subfolders, so Sub and
	// Content are not entered here either.
	FPluginManager::FindPluginsInDirectory(Install.Path("Tree/A"), Found, FPlatformFileManager::Get().GetPlatformFile());
	EXPECT_EQ(Relative(Found, Install), (FStrings{"Tree/A/A.kplugin"}));
	// A missing folder finds nothing.
	Found.Reset();
	// Found was emptied first because it still held A.kplugin. Without that the next check could
	// not tell what this call added.
	FPluginManager::FindPluginsInDirectory(Install.Path("Nowhere"), Found, FPlatformFileManager::Get().GetPlatformFile());
	EXPECT_TRUE(Found.IsEmpty());
}

// A follows links to its own parent, to the folder above that and to its neighbour. The walk has
// to end, and to report the one descriptor a single time.
TEST(PluginDiscovery, WalkEntersEveryFolderOnceWhateverTheLinks)
{
	FInstall Install(false);
	Install.Write("Tree/B/Deep/B.kplugin", Descriptor());
	// Links back up the tree, two to a folder: without a guard the walk would
	// double at every level.
	std::filesystem::create_directories(Install.Path("Tree/A").ToUtf8());
	// Link targets are resolved from the folder the link is in: ".." leads from Tree/A back to
	// Tree, and "../.." on the next line to the installation's root, from which Tree can be
	// reached again.
	std::filesystem::create_directory_symlink("..", Install.Path("Tree/A/Up").ToUtf8());
	std::filesystem::create_directory_symlink("../..", Install.Path("Tree/A/UpUp").ToUtf8());
	// This gives B a second path, Tree/A/Sibling, one level deeper than Tree/B. As the walk is
	// breadth first, the shorter path is reached first and is the one reported.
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
	// Three kinds of absence: a missing folder, a missing folder inside a missing folder, and a
	// plain file where a folder is expected.
	for (const char* Folder : {"Missing", "Missing/Deeper", "NotAFolder"})
	{
		TArray<FString> Found;
		FPluginManager::FindPluginsInDirectory(Install.Path(Folder), Found, FPlatformFileManager::Get().GetPlatformFile());
		EXPECT_TRUE(Found.IsEmpty()) << Folder;
	}
	// Checked after the loop, so it covers all three searches at once.
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning).IsEmpty());
}

// Places one plugin in each location that is scanned and checks the type each gets. One broken
// descriptor among them shows that a bad file does not stop the others from being found.
TEST(PluginDiscovery, FindsEngineProjectModsAdditionalAndEnterprisePluginsWithTheirTypes)
{
	// A project naming additional plugin folders has them gathered in one
	// folder beside it, RemappedPlugins.
	FInstall Install(true, R"({ "FileVersion": 3, "AdditionalPluginDirectories": [ "/anywhere" ] })");

	Install.Write("Engine/Plugins/Runtime/EngineOne/EngineOne.kplugin", Descriptor());
	// The engine's platform folder is scanned along with its main plugin folder, and what lies
	// there is of type Engine too.
	Install.Write("Engine/Platforms/Linux/Plugins/LinuxOnly/LinuxOnly.kplugin", Descriptor());
	Install.Write("Game/Plugins/GameOne/GameOne.kplugin", Descriptor());
	Install.Write("Game/Mods/ModOne/ModOne.kplugin", Descriptor());
	// The plugin lies in the gathered folder and not in the "/anywhere" the project names, and its
	// type is External.
	Install.Write("RemappedPlugins/ExtraOne/ExtraOne.kplugin", Descriptor());
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor());
	// The JSON breaks off in the middle, so parsing fails after the file itself was read.
	Install.Write("Game/Plugins/Broken/Broken.kplugin", "{ \"FileVersion\": ");

	FLogCapture Log;
	const auto Manager = Install.Discover();
	// The list follows the order of the scan: engine, engine platform, project, mods, remapped
	// folders, enterprise. Broken is not in it.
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
		// Discovery by itself turns nothing on. Each name found is put among those still to
		// configure, which the next line checks.
		EXPECT_FALSE(Plugin->IsEnabled());
		EXPECT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(Case.Name)));
	}
	// A descriptor that does not read is reported and skipped.
	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 1);
	// The path is pinned but the parser's own explanation after it is not, so new wording there
	// does not break the test.
	EXPECT_TRUE(Errors[0].StartsWith(TEXT("Failed to load Plugin (") + Install.Path("Game/Plugins/Broken/Broken.kplugin") + TEXT("); ")))
		<< Errors[0].ToUtf8();
	EXPECT_FALSE(Manager->FindPluginByName("Broken"));
}

// The game and enterprise plugins are on disk, but without a project neither folder is looked at.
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
	// Two options in different letter case, both of which count, and one whose name merely ends in
	// PLUGIN, which must not. The command line is set before Discover because discovery is what
	// reads it.
	FCommandLine::Set(*(TEXT("-unattended -PLUGIN=") + First + TEXT(" -nosplash -plugin=") + Second + TEXT(" -XPLUGIN=/ignored/x.kplugin")));
	const auto Manager = Install.Discover();

	const TSet<FString>& Extra = Manager->GetExtraPluginDirectories();
	// Exactly two, so the XPLUGIN option added no folder.
	EXPECT_EQ(Extra.Num(), 2);
	// The option names a descriptor file, but what is kept is the folder that holds it.
	EXPECT_TRUE(Extra.Contains(Install.Path("Loose/First")));
	EXPECT_TRUE(Extra.Contains(Install.Path("Other/Second")));
	ASSERT_TRUE(Manager->FindPluginByName("First"));
	EXPECT_EQ(Manager->FindPluginByName("First")->GetType(), EPluginType::External);
	ASSERT_TRUE(Manager->FindPluginByName("Second"));
}

// With a manifest in the project's plugin folder, the engine and project folders are no longer
// searched. Listed plugins come from the manifest's own text, while the mods folder is walked as
// before.
TEST(PluginDiscovery, ManifestsReplaceTheEngineAndProjectWalksButNotTheOthers)
{
	FInstall Install;
	const FString ListedEngine = Install.Path("Engine/Plugins/Listed/Listed.kplugin");
	const FString ListedPlatform = Install.Path("Engine/Platforms/Linux/Plugins/PlatformListed/PlatformListed.kplugin");
	const FString ListedGame = Install.Path("Game/Plugins/GameListed/GameListed.kplugin");
	const FString ListedMod = Install.Path("Game/Mods/ModListed/ModListed.kplugin");
	// Each entry carries a whole descriptor, with version 4. None of the listed files is written
	// to disk, so a plugin found here can come from nowhere but the manifest.
	const auto MakeEntry = [](const FString& File) { return "{ \"File\": \"" + File.ToUtf8() + "\", \"Descriptor\": { \"FileVersion\": 3, \"Version\": 4 } }"; };
	// The extension differs in letter case: manifests are still found.
	Install.Write("Game/Plugins/Game.KPluginManifest", "{ \"Contents\": [ " + MakeEntry(ListedEngine) + ", " + MakeEntry(ListedPlatform) +
		", " + MakeEntry(ListedGame) + ", " + MakeEntry(ListedMod) + " ] }");
	// On disk but not listed: not found, as the walks are skipped.
	Install.Write("Engine/Plugins/Unlisted/Unlisted.kplugin", Descriptor());
	// Like Unlisted above, a real file that the skipped walk would have found. If either name
	// turns up in the list below, the walk still ran.
	Install.Write("Game/Plugins/UnlistedGame/UnlistedGame.kplugin", Descriptor());
	// Mods are still walked.
	Install.Write("Game/Mods/ModOnDisk/ModOnDisk.kplugin", Descriptor());

	const auto Manager = Install.Discover();
	// The listed plugins come first, in the manifest's order, and the walked mod follows.
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Listed PlatformListed GameListed ModListed ModOnDisk");
	EXPECT_EQ(Manager->FindPluginByName("Listed")->GetType(), EPluginType::Engine);
	EXPECT_EQ(Manager->FindPluginByName("PlatformListed")->GetType(), EPluginType::Engine);
	EXPECT_EQ(Manager->FindPluginByName("GameListed")->GetType(), EPluginType::Project);
	EXPECT_EQ(Manager->FindPluginByName("ModListed")->GetType(), EPluginType::Mod);
	// Version 4 is the number in the manifest's entry, which shows that the embedded descriptor
	// was used.
	EXPECT_EQ(Manager->FindPluginByName("Listed")->GetDescriptor().Version, 4);
}

// The last version filed under a name is the current one. The four names cover the engine against
// the project, a tie, and both orders of finding a newer and an older copy.
TEST(PluginDiscovery, RivalVersionsAreOrderedWithTheCurrentOneLast)
{
	FInstall Install;
	// Engine and project copies, neither enabled: the project copy is current.
	Install.Write("Engine/Plugins/Shared/Shared.kplugin", Descriptor(5));
	// The lower number wins here: the project's version 1 is current and the engine's version 5 is
	// filed before it, because the place is compared before the number.
	Install.Write("Game/Plugins/Shared/Shared.kplugin", Descriptor(1));
	// Two project copies of the same version: the first found stays.
	Install.Write("Game/Plugins/A/Twin/Twin.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/B/Twin/Twin.kplugin", Descriptor(2));
	// Versions 3 and 2: the newer is current, whichever comes first.
	Install.Write("Game/Plugins/A/Newer/Newer.kplugin", Descriptor(3));
	// Newer finds version 3 first and Older finds it second. In both pairs version 3 has to end up
	// last.
	Install.Write("Game/Plugins/B/Newer/Newer.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/A/Older/Older.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/B/Older/Older.kplugin", Descriptor(3));

	FLogCapture Log;
	const auto Manager = Install.Discover();
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared"),
		(FStrings{"5:Engine:Engine/Plugins/Shared/Shared.kplugin", "1:Project:Game/Plugins/Shared/Shared.kplugin"}));
	// One entry, not two: of equal versions the second copy is not filed at all.
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Twin"), (FStrings{"2:Project:Game/Plugins/A/Twin/Twin.kplugin"}));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Newer"),
		(FStrings{"2:Project:Game/Plugins/B/Newer/Newer.kplugin", "3:Project:Game/Plugins/A/Newer/Newer.kplugin"}));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Older"),
		(FStrings{"2:Project:Game/Plugins/A/Older/Older.kplugin", "3:Project:Game/Plugins/B/Older/Older.kplugin"}));

	const FString TwinWarning = FString::Printf(TEXT("The same version (v2) of plugin 'Twin' exists at '%s' and '%s' - second location will be ignored."),
		*Install.Path("Game/Plugins/A/Twin/Twin.kplugin"), *Install.Path("Game/Plugins/B/Twin/Twin.kplugin"));
	const TArray<FString> Warnings = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning);
	// Of the four choices, just the tie between the two Twin copies is worth a warning. The other
	// three are ordinary outcomes.
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_EQ(Warnings[0].ToUtf8(), TwinWarning.ToUtf8());
	EXPECT_TRUE(Log.Contains(TEXT("By default, prioritizing newer version (v3) of 'Older' plugin, over older version (v2).")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("By default, prioritizing project plugin (%s) over the corresponding engine version (%s)."),
		*Install.Path("Game/Plugins/Shared/Shared.kplugin"), *Install.Path("Engine/Plugins/Shared/Shared.kplugin"))));
}

// The reverse order of finding: the project copy is already current when the engine copy with the
// higher version 9 arrives. The engine copy must be filed before it and not take its place.
TEST(PluginDiscovery, ProjectCopyFoundFirstStaysAheadOfALaterEngineCopy)
{
	// A manifest can list the project copy before the engine copy.
	FInstall Install;
	const auto MakeEntry = [](const FString& File, int Version)
	{ return "{ \"File\": \"" + File.ToUtf8() + "\", \"Descriptor\": { \"FileVersion\": 3, \"Version\": " + std::to_string(Version) + " } }"; };
	// The walks reach the engine folder before the project's, so a manifest is the way to get the
	// two copies read in this order.
	Install.Write("Game/Plugins/All.kpluginmanifest", "{ \"Contents\": [ " + MakeEntry(Install.Path("Game/Plugins/Shared/Shared.kplugin"), 1) +
		", " + MakeEntry(Install.Path("Engine/Plugins/Shared/Shared.kplugin"), 9) + " ] }");
	const auto Manager = Install.Discover();
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared"),
		(FStrings{"9:Engine:Engine/Plugins/Shared/Shared.kplugin", "1:Project:Game/Plugins/Shared/Shared.kplugin"}));
}

// An extension adds platforms and modules to the plugin named before the underscore in its file
// name. The test checks each merge rule on one module and the error for file names that do not
// lead to a parent.
TEST(PluginDiscovery, PlatformExtensionsMergeIntoTheirParent)
{
	FInstall Install;
	Install.Write("Engine/Plugins/Net/Net.kplugin", Descriptor(1, R"(	"SupportedTargetPlatforms": [ "Win64" ],
	"Modules": [
		{ "Name": "NetCore", "Type": "Runtime", "PlatformAllowList": [ "Win64" ] },
		{ "Name": "NetOpen", "Type": "Runtime", "PlatformDenyList": [ "Mac" ] }
	])"));
	// "win64" repeats a platform the parent already lists in another letter case, so the merged
	// list has two entries and not three. NetCore and NetOpen exist in the parent and get their
	// lists merged, while NetLinux is new and is added as a module.
	Install.Write("Engine/Platforms/Linux/Plugins/Net/Net_Linux.kplugin", Descriptor(1, R"(	"bIsPluginExtension": true,
	"SupportedTargetPlatforms": [ "win64", "Linux" ],
	"Modules": [
		{ "Name": "NetCore", "Type": "Runtime", "PlatformAllowList": [ "Linux" ], "PlatformDenyList": [ "LinuxArm64" ] },
		{ "Name": "NetOpen", "Type": "Runtime", "PlatformAllowList": [ "Linux" ] },
		{ "Name": "NetLinux", "Type": "Runtime" }
	])"));
	// Not "<Parent>_<Platform>": three parts, and a parent that does not exist.
	Install.Write("Engine/Platforms/Linux/Plugins/Odd/Net_Linux_Extra.kplugin", Descriptor(1, "\t\"bIsPluginExtension\": true"));
	// The form of this name is right, Nobody plus Linux, but there is no plugin called Nobody. It
	// gets the same error as the name with three parts.
	Install.Write("Engine/Platforms/Linux/Plugins/Orphan/Nobody_Linux.kplugin", Descriptor(1, "\t\"bIsPluginExtension\": true"));

	FLogCapture Log;
	const auto Manager = Install.Discover();
	// Extensions are never plugins of their own.
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Net");
	const FPluginDescriptor& Net = Manager->FindPluginByName("Net")->GetDescriptor();
	// Two modules of the parent and one new one. The assert keeps the indexing below within the
	// list.
	ASSERT_EQ(Net.Modules.Num(), 3);
	// The parent's entry comes first and the extension's is appended to it. The deny list on the
	// next line was empty in the parent and takes the extension's entry.
	EXPECT_EQ(Net.Modules[0].PlatformAllowList, (TArray<FString>{TEXT("Win64"), TEXT("Linux")}));
	EXPECT_EQ(Net.Modules[0].PlatformDenyList, (TArray<FString>{TEXT("LinuxArm64")}));
	// No explicit platforms and no allow list: the allow list is left alone.
	EXPECT_TRUE(Net.Modules[1].PlatformAllowList.IsEmpty());
	// The extension offers "Linux" for NetOpen's allow list, but the module keeps just its own
	// deny list, with Mac on it.
	EXPECT_EQ(Net.Modules[1].PlatformDenyList, (TArray<FString>{TEXT("Mac")}));
	EXPECT_EQ(Net.Modules[2].Name.ToString().ToUtf8(), "NetLinux");
	EXPECT_EQ(Net.SupportedTargetPlatforms, (TArray<FString>{TEXT("Win64"), TEXT("Linux")}));
	const TArray<FString> ExtensionDirs = Manager->FindPluginByName("Net")->GetPlatformExtensionDirs();
	ASSERT_EQ(ExtensionDirs.Num(), 1);
	// The folder of the extension's descriptor is remembered on the parent, since the extension
	// has no plugin entry of its own to hold it.
	EXPECT_EQ(ExtensionDirs[0].ToUtf8(), Install.Path("Engine/Platforms/Linux/Plugins/Net").ToUtf8());
	EXPECT_TRUE(Log.Contains(TEXT("Adding extension module NetLinux from Net_Linux to Net")));

	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 2);
	// The order of the two errors is left open, so each text is looked up in the list. Together
	// with the count of two this leaves no room for a third message.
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

// Adds single files after discovery: one already known, another copy of a known name, new names in
// the engine and mods folders, and one in a folder that is easily mistaken for the project's.
TEST(PluginDiscovery, AddToPluginsListFilesANewVersionBehindTheCurrentOne)
{
	FInstall Install;
	const FString Known = Install.Write("Game/Plugins/Known/Known.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	// Kept to compare the object itself later, as another version of the plugin could have the
	// same name.
	const TSharedPtr<IDiscoveredPlugin> Before = Manager->FindPluginByName("Known");

	// Already known: nothing changes.
	EXPECT_TRUE(Manager->AddToPluginsList(Known, nullptr));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Known").size(), 1u);

	// Another copy of a known name goes behind the current version, whatever its version.
	const FString Copy = Install.Write("Elsewhere/Known/Known.kplugin", Descriptor(8));
	// Unlike during discovery, the higher number does not win: version 8 goes behind the current
	// version 1, so adding a file does not change which version is in use.
	EXPECT_TRUE(Manager->AddToPluginsList(Copy, nullptr));
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Known"),
		(FStrings{"8:External:Elsewhere/Known/Known.kplugin", "1:Project:Game/Plugins/Known/Known.kplugin"}));
	EXPECT_EQ(Manager->FindPluginByName("Known"), Before);

	// A new name becomes its only version; its type comes from where it is, and it is not unconfigured.
	const FString EnginePlugin = Install.Write("Engine/Plugins/Late/Late.kplugin", Descriptor(1));
	EXPECT_TRUE(Manager->AddToPluginsList(EnginePlugin, nullptr));
	ASSERT_TRUE(Manager->FindPluginByName("Late"));
	EXPECT_EQ(Manager->FindPluginByName("Late")->GetType(), EPluginType::Engine);
	// Discovery puts new names among those still to configure, but adding a single file does not.
	// A later pass has to be given another reason to look at Late.
	EXPECT_FALSE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Late"))));
	const FString Mod = Install.Write("Game/Mods/LateMod/LateMod.kplugin", Descriptor(1));
	EXPECT_TRUE(Manager->AddToPluginsList(Mod, nullptr));
	EXPECT_EQ(Manager->FindPluginByName("LateMod")->GetType(), EPluginType::Mod);
	// A folder beside the project's whose name begins with the project folder's is not inside it.
	const FString Beside = Install.Write("GameTools/Beside/Beside.kplugin", Descriptor(1));
	// A bare comparison of the beginnings would take "GameTools" for something inside "Game". The
	// expected type External shows that whole folder names are compared.
	EXPECT_TRUE(Manager->AddToPluginsList(Beside, nullptr));
	EXPECT_EQ(Manager->FindPluginByName("Beside")->GetType(), EPluginType::External);
}

TEST(PluginDiscovery, AddToPluginsListRefusesExtensionsAndUnreadableFiles)
{
	FInstall Install;
	const auto Manager = Install.Discover();
	// Written after discovery, so that AddToPluginsList is the first to read it. A scan would have
	// held it apart as an extension.
	const FString Extension = Install.Write("Game/Plugins/Net/Net_Linux.kplugin", Descriptor(1, "\t\"FriendlyName\": \"Net for Linux\",\n\t\"bIsPluginExtension\": true"));
	FLogCapture Log;
	FText Reason;
	EXPECT_FALSE(Manager->AddToPluginsList(Extension, &Reason));
	// The text names the plugin by its FriendlyName, "Net for Linux", and the file by its full
	// path.
	FilesTests::ExpectText(Reason, "PluginManager", "AddToPluginsListFailed",
		("Failed to load plugin '" + Extension.ToUtf8() + "'\nPlugin 'Net for Linux' is a platform extension").c_str());
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).Num(), 1);

	// A path with no file behind it. The reason pointer is null here, so the refusal shows in the
	// return value alone.
	const FString Missing = Install.Path("Game/Plugins/Missing/Missing.kplugin");
	EXPECT_FALSE(Manager->AddToPluginsList(Missing, nullptr));
	EXPECT_TRUE(Manager->ListAllPlugins().IsEmpty());
}

// An enabled parent keeps its object and its merged modules through a rescan, yet the rescan finds
// the extension file again. Merging it a second time would repeat modules and list entries, so two
// rescans are made and the result is counted.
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
	// A second rescan in a row, to catch an entry added on each pass and not just on the first.
	Manager->RescanPlugins();

	// The same address means the plugin was kept and not read anew. If it had been read anew, the
	// counts below would prove nothing about repeated merging.
	ASSERT_EQ(&AsPlugin(Manager->FindPluginByName("Net")), &Net);
	EXPECT_EQ(Net.ExtensionFileNames, (TArray<FString>{Install.Path("Engine/Platforms/Linux/Plugins/Net/Net_Linux.kplugin")}));
	EXPECT_EQ(Net.GetPlatformExtensionDirs().Num(), 1);
	// NetCore and NetLinux. If each of the two rescans added NetLinux again, there would be four.
	ASSERT_EQ(Net.Descriptor.Modules.Num(), 2);
	// "X" once: the deny list that was merged during discovery did not grow.
	EXPECT_EQ(Net.Descriptor.Modules[0].PlatformDenyList, (TArray<FString>{TEXT("X")}));
}

TEST(PluginDiscovery, RemoveFromPluginsListDropsOneVersionUnlessItIsEnabled)
{
	FInstall Install;
	// Both copies have version 1, but one is the engine's and one the project's. That difference
	// is settled before versions are compared, so both are filed and there are two to remove.
	const FString Engine = Install.Write("Engine/Plugins/Shared/Shared.kplugin", Descriptor(1));
	const FString Project = Install.Write("Game/Plugins/Shared/Shared.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();

	// Never read from that file: nothing to do.
	EXPECT_TRUE(Manager->RemoveFromPluginsList(Install.Path("Game/Plugins/Other/Shared.kplugin"), nullptr));
	// Still two: the same file name in a folder nothing was read from matches neither version.
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared").size(), 2u);

	// The lookup gives the current version, which is the project's copy, so this enables exactly
	// the file the next call tries to remove.
	AsPlugin(Manager->FindPluginByName("Shared")).bEnabled = true;
	FText Reason;
	EXPECT_FALSE(Manager->RemoveFromPluginsList(Project, &Reason));
	FilesTests::ExpectText(Reason, "PluginManager", "RemoveFromPluginsListFailed",
		("Failed to remove plugin '" + Project.ToUtf8() + "'\nPlugin '" + Project.ToUtf8() + "' is enabled").c_str());
	// Cleared by hand so that the same removal can be tried again and this time succeed.
	AsPlugin(Manager->FindPluginByName("Shared")).bEnabled = false;

	EXPECT_TRUE(Manager->RemoveFromPluginsList(Project, nullptr));
	// With the current version gone, the engine's copy is left as the last one and so becomes
	// current.
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Shared"), (FStrings{"1:Engine:Engine/Plugins/Shared/Shared.kplugin"}));
	EXPECT_TRUE(Manager->RemoveFromPluginsList(Engine, nullptr));
	EXPECT_FALSE(Manager->FindPluginByName("Shared"));
	// Removing the last version takes the name out of the map as well, so no empty version list is
	// left behind.
	EXPECT_FALSE(Probe::Map(*Manager).Contains(FString(TEXT("Shared"))));
}

// With "EnableAllPlugins" every name still to configure is requested: a
// plugin that went away (Gone) must not be among them, so no question is
// asked and no failure logged, and the plugin that stays is enabled.
static void ExpectEveryNameStillToConfigureEnablesOnlyStays(FPluginManager& Manager, const char* Gone)
{
	// Requests each name still to configure. If the name of the missing plugin were among them,
	// this pass would look for it and fail, which makes the leftover visible.
	FCommandLine::Set(TEXT("-EnableAllPlugins"));
	FApp::SetUnattended(false);
	// No answers are given, as no question is expected. The script is there to record any dialog
	// that does appear.
	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_TRUE(Manager.ConfigureEnabledPlugins());
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	// The message the pass would log if it still looked for the missing plugin. It is built here
	// because the name comes from the caller.
	EXPECT_FALSE(Log.Contains(FString(("Unable to load plugin '" + std::string(Gone) + "'. Aborting.").c_str())));
	EXPECT_EQ(Names(Manager.ListEnabledPlugins()), "Stays");
}

TEST(PluginDiscovery, ARemovedPluginIsNoLongerRequested)
{
	FInstall Install;
	const FString Removed = Install.Write("Game/Plugins/Rm/Rm.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Stays/Stays.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->RemoveFromPluginsList(Removed, nullptr));
	// The name has to leave the list of those still to configure along with its version. The call
	// below shows what that means for the next pass.
	EXPECT_FALSE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Rm"))));
	ExpectEveryNameStillToConfigureEnablesOnlyStays(*Manager, "Rm");
}

// A plugin whose files went away before a rescan goes with its name: the
// next pass does not ask for it (every name still to configure is requested
// by "EnableAllPlugins").
TEST(PluginDiscovery, APluginGoneFromDiskIsNoLongerRequestedAfterARescan)
{
	FInstall Install;
	Install.Write("Game/Plugins/Gone/Gone.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Stays/Stays.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	// Checked before the files go, so that the absence after the rescan is known to be the
	// rescan's doing.
	ASSERT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Gone"))));
	// Deleted behind the manager's back: until the rescan it still holds the plugin under this
	// name.
	std::filesystem::remove_all(Install.Path("Game/Plugins/Gone").ToUtf8());
	Manager->RescanPlugins();
	EXPECT_FALSE(Manager->FindPluginByName("Gone"));
	EXPECT_FALSE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Gone"))));
	EXPECT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Stays"))));
	ExpectEveryNameStillToConfigureEnablesOnlyStays(*Manager, "Gone");
}

// One rescan meets four situations: an enabled plugin, a disabled one, one whose files went away
// and one that is new. The enabled one keeps its object and the others follow what is on disk.
TEST(PluginDiscovery, RescanKeepsEnabledPluginsAndFindsTheRestAgain)
{
	FInstall Install;
	Install.Write("Game/Plugins/Kept/Kept.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Dropped/Dropped.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Gone/Gone.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	const TSharedPtr<IDiscoveredPlugin> Kept = Manager->FindPluginByName("Kept");
	// Holding these pointers keeps the old objects alive. A plugin read again cannot then be given
	// the old address, so the comparison further down can be relied on.
	const TSharedPtr<IDiscoveredPlugin> Dropped = Manager->FindPluginByName("Dropped");
	AsPlugin(Kept).bEnabled = true;

	std::filesystem::remove_all(Install.Path("Game/Plugins/Gone").ToUtf8());
	Install.Write("Game/Plugins/Fresh/Fresh.kplugin", Descriptor(1));
	// A newer copy of the enabled plugin stays behind it.
	Install.Write("Game/Plugins/Z/Kept/Kept.kplugin", Descriptor(5));
	Manager->RescanPlugins();

	EXPECT_EQ(Manager->FindPluginByName("Kept"), Kept);
	// An enabled version stays current even against a higher number, so version 5 is filed before
	// version 1.
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Kept"),
		(FStrings{"5:Project:Game/Plugins/Z/Kept/Kept.kplugin", "1:Project:Game/Plugins/Kept/Kept.kplugin"}));
	ASSERT_TRUE(Manager->FindPluginByName("Dropped"));
	// Found again under the same name but as another object: a plugin that is off is dropped and
	// read anew.
	EXPECT_NE(Manager->FindPluginByName("Dropped"), Dropped);
	EXPECT_FALSE(Manager->FindPluginByName("Gone"));
	EXPECT_TRUE(Manager->FindPluginByName("Fresh"));
	EXPECT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Fresh"))));
}

// Adding a folder and scanning it are separate steps. The return value tells whether the folder
// was new, and the second argument whether a scan follows at once.
TEST(PluginDiscovery, ExtraPluginDirectoriesAreAddedOnceAndScannedOnRefresh)
{
	FInstall Install;
	Install.Write("Extra/Outside/Outside.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	EXPECT_FALSE(Manager->FindPluginByName("Outside"));

	EXPECT_TRUE(Manager->AddExtraPluginDirectory(Install.Path("Extra"), false));
	// The folder is noted but not scanned, since no refresh was asked for.
	EXPECT_FALSE(Manager->FindPluginByName("Outside"));
	// False because the folder is already known, yet the refresh still takes place, and Outside is
	// found on the next line.
	EXPECT_FALSE(Manager->AddExtraPluginDirectory(Install.Path("Extra"), true));
	ASSERT_TRUE(Manager->FindPluginByName("Outside"));
	EXPECT_EQ(Manager->FindPluginByName("Outside")->GetType(), EPluginType::External);
	EXPECT_EQ(Manager->GetExtraPluginDirectories().Num(), 1);

	// A relative folder is kept as a full path.
	EXPECT_TRUE(Manager->AddExtraPluginDirectory(TEXT("Relative/Plugins"), false));
	EXPECT_TRUE(Manager->GetExtraPluginDirectories().Contains(FPaths::ConvertRelativePathToFull(TEXT("Relative/Plugins"))));
	// The same folder written as a full path counts as known, because the relative spelling was
	// turned into this path when it was added.
	EXPECT_FALSE(Manager->AddExtraPluginDirectory(FPaths::ConvertRelativePathToFull(TEXT("Relative/Plugins")), false));
}

TEST(PluginDiscovery, PromotingAVersionSwapsItWithTheCurrentOne)
{
	FInstall Install;
	Install.Write("Game/Plugins/A/Multi/Multi.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/B/Multi/Multi.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/C/Multi/Multi.kplugin", Descriptor(3));
	const auto Manager = Install.Discover();
	// Promoting changes the map while the probe hands it out as const, so the const is cast away
	// to work on the manager's own map.
	FPluginManager::FPluginMap& Map = const_cast<FPluginManager::FPluginMap&>(Probe::Map(*Manager));
	// Index 0 is the version furthest from current, number 1 here. The reference is held as a copy
	// and stays valid while the entries change places.
	const TSharedRef<FPlugin> First = Map.FindChecked(FString(TEXT("Multi")))[0];

	const TSharedPtr<FPlugin> Current = FPluginManager::PromotePluginVersion(Map, First);
	EXPECT_EQ(Current.Get(), &First.Get());
	// A swap of the two ends: 1, 2, 3 becomes 3, 2, 1. Moving version 1 to the end and closing the
	// gap would give 2, 3, 1 instead.
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Multi"),
		(FStrings{"3:Project:Game/Plugins/C/Multi/Multi.kplugin", "2:Project:Game/Plugins/B/Multi/Multi.kplugin",
			"1:Project:Game/Plugins/A/Multi/Multi.kplugin"}));
	// Already current: stays.
	EXPECT_EQ(FPluginManager::PromotePluginVersion(Map, First).Get(), &First.Get());

	// Not filed: null.
	const TSharedRef<FPlugin> Stranger = MakeShared<FPlugin>(TEXT("X/Multi.kplugin"), FPluginDescriptor(), EPluginType::External);
	// The name Multi is in the map, but this object is not among its versions, so a matching name
	// is not enough.
	EXPECT_FALSE(FPluginManager::PromotePluginVersion(Map, Stranger));
	const TSharedRef<FPlugin> Nameless = MakeShared<FPlugin>(TEXT("X/Nameless.kplugin"), FPluginDescriptor(), EPluginType::External);
	// The other way to be unknown: no version list exists under this name at all.
	EXPECT_FALSE(FPluginManager::PromotePluginVersion(Map, Nameless));
}

// Reads 64 descriptors with up to eight threads and expects the list in folder order, so results
// have to be put in place by position and not by which read ends first.
TEST(PluginDiscovery, ManyPluginsReadInParallelLandInFolderOrder)
{
	FInstall Install;
	for (int Index = 0; Index < 64; ++Index)
	{
		char Name[32];
		// Two digits keep the order of names the same as the order of numbers: P02 comes before
		// P10, where P2 would come after it.
		std::snprintf(Name, sizeof(Name), "P%02d", Index);
		Install.Write(std::string("Game/Plugins/") + Name + "/" + Name + ".kplugin",
			Descriptor(Index, "\t\"Modules\": [ { \"Name\": \"" + std::string(Name) + "Module\", \"Type\": \"Runtime\" } ]"));
	}
	ParallelForSettings::SetMaxThreads(8);
	const auto Manager = Install.Discover();
	// Back to the value the walk test also restores, before any assert can end this test early.
	ParallelForSettings::SetMaxThreads(0);
	const TArray<TSharedRef<IDiscoveredPlugin>> All = Manager->ListAllPlugins();
	ASSERT_EQ(All.Num(), 64);
	for (int32 Index = 0; Index < All.Num(); ++Index)
	{
		char Name[32];
		std::snprintf(Name, sizeof(Name), "P%02d", Index);
		EXPECT_EQ(All[Index]->GetName().ToUtf8(), Name);
		// Each descriptor carries its own index as version, so a name paired with another file's
		// content would show here.
		EXPECT_EQ(All[Index]->GetDescriptor().Version, Index);
		ASSERT_EQ(All[Index]->GetDescriptor().Modules.Num(), 1);
	}
}

// Every "PLUGIN=" option adds the folder of the descriptor it names, as
// written; the option counts at the start of the command line or after
// anything but a letter or digit.
TEST(PluginDiscovery, CommandLinePluginOptionsAreFoundWhereverAWordStarts)
{
	// One command line and the folders it should yield, written in sorted order because the result
	// is sorted before it is compared.
	struct FCase
	{
		const char16_t* CommandLine;
		FStrings Folders;
	};
	// What stands before PLUGIN decides: a hyphen, an underscore or the start of the line lets it
	// count, a letter or a digit does not. Quotes keep a path with a space in one piece, and the
	// descriptor's file name is dropped in each case.
	const FCase Cases[] = {
		{u"-PLUGIN=Rel/Foo/Foo.kplugin", {"Rel/Foo"}},
		{u"PLUGIN=/a/A.kplugin", {"/a"}},
		{u"-plugin=/a/A.kplugin -PLUGIN=/b/B.kplugin", {"/a", "/b"}},
		{u"-my_PLUGIN=/a/A.kplugin", {"/a"}},
		{u"-XPLUGIN=/a/A.kplugin", {}},
		{u"-2PLUGIN=/a/A.kplugin", {}},
		{u"-PLUGIN=\"/with space/A.kplugin\"", {"/with space"}},
		// The value stops at a comma.
		{u"-PLUGIN=/a/A.kplugin,/b/B.kplugin", {"/a"}},
		{u"-nosplash", {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.CommandLine).ToUtf8());
		TSet<FString> Folders;
		FPluginDiscovery::AddCommandLinePluginFolders(FString(Case.CommandLine), Folders);
		FStrings Found;
		for (const FString& Folder : Folders)
		{
			Found.push_back(Folder.ToUtf8());
		}
		// The folders come from a set, whose order is not part of the rule being tested, so they
		// are sorted to make the comparison exact.
		std::sort(Found.begin(), Found.end());
		EXPECT_EQ(Found, Case.Folders);
	}
}

// Filing one descriptor against the versions already found under its name:
// which one becomes current, where the other goes, and what is said.
TEST(PluginDiscovery, RivalVersionRulesTable)
{
	// One version as it is to be filed. Existing versions use bEnabled to stand for a plugin that
	// was turned on before the new file was found.
	struct FVersion
	{
		const char16_t* Path;
		EPluginType Type;
		int32 Version;
		bool bEnabled;
	};
	// Existing is in filing order with the current version last. New is the descriptor handed in,
	// and its bEnabled is not used.
	struct FCase
	{
		const char* Rule;
		std::vector<FVersion> Existing;
		FVersion New;
		// Paths of the versions, oldest first, after filing.
		FStrings Order;
		ELogVerbosity::Type Verbosity;
		// The one display or warning line expected; empty for none.
		const char16_t* Line;
	};
	// The rows show the order of precedence. A file already known changes nothing, an enabled
	// version stays current, a project copy beats an engine copy, and only then do the numbers
	// decide. In "enabled engine copy stays" the project copy loses because the enabled one is
	// looked at first.
	const FCase Cases[] = {
		{"first of its name", {}, {u"/g/X/X.kplugin", EPluginType::Project, 1, false}, {"/g/X/X.kplugin"}, ELogVerbosity::Display, u""},
		{"project over engine", {{u"/e/X/X.kplugin", EPluginType::Engine, 5, false}}, {u"/g/X/X.kplugin", EPluginType::Project, 1, false},
			{"/e/X/X.kplugin", "/g/X/X.kplugin"}, ELogVerbosity::Display,
			u"By default, prioritizing project plugin (/g/X/X.kplugin) over the corresponding engine version (/e/X/X.kplugin)."},
		{"enabled engine copy stays", {{u"/e/X/X.kplugin", EPluginType::Engine, 1, true}}, {u"/g/X/X.kplugin", EPluginType::Project, 1, false},
			{"/g/X/X.kplugin", "/e/X/X.kplugin"}, ELogVerbosity::Display,
			u"A version of the 'X' plugin has already been enabled (/e/X/X.kplugin); prioritizing that over the newly discovered version (/g/X/X.kplugin)."},
		{"same file again", {{u"/g/X/X.kplugin", EPluginType::Project, 1, false}}, {u"/G/x/X.KPLUGIN", EPluginType::Project, 2, false},
			{"/g/X/X.kplugin"}, ELogVerbosity::Display, u""},
		{"enabled project copy stays", {{u"/g/X/X.kplugin", EPluginType::Project, 1, true}}, {u"/e/X/X.kplugin", EPluginType::Engine, 9, false},
			{"/e/X/X.kplugin", "/g/X/X.kplugin"}, ELogVerbosity::Display,
			u"A version of the 'X' plugin has already been enabled (/g/X/X.kplugin); prioritizing that over the newly discovered version (/e/X/X.kplugin)."},
		{"engine after project", {{u"/g/X/X.kplugin", EPluginType::Project, 1, false}}, {u"/e/X/X.kplugin", EPluginType::Engine, 9, false},
			{"/e/X/X.kplugin", "/g/X/X.kplugin"}, ELogVerbosity::Display,
			u"By default, prioritizing project plugin (/g/X/X.kplugin) over the corresponding engine version (/e/X/X.kplugin)."},
		{"same version", {{u"/a/X/X.kplugin", EPluginType::External, 2, false}}, {u"/b/X/X.kplugin", EPluginType::External, 2, false},
			{"/a/X/X.kplugin"}, ELogVerbosity::Warning,
			u"The same version (v2) of plugin 'X' exists at '/a/X/X.kplugin' and '/b/X/X.kplugin' - second location will be ignored."},
		{"newer found later", {{u"/a/X/X.kplugin", EPluginType::External, 2, false}}, {u"/b/X/X.kplugin", EPluginType::External, 3, false},
			{"/a/X/X.kplugin", "/b/X/X.kplugin"}, ELogVerbosity::Display,
			u"By default, prioritizing newer version (v3) of 'X' plugin, over older version (v2)."},
		{"older found later", {{u"/a/X/X.kplugin", EPluginType::External, 3, false}}, {u"/b/X/X.kplugin", EPluginType::External, 2, false},
			{"/b/X/X.kplugin", "/a/X/X.kplugin"}, ELogVerbosity::Display,
			u"By default, prioritizing newer version (v3) of 'X' plugin, over older version (v2)."},
		{"older goes just before the current one",
			{{u"/a/X/X.kplugin", EPluginType::External, 1, false}, {u"/c/X/X.kplugin", EPluginType::External, 3, false}},
			{u"/b/X/X.kplugin", EPluginType::External, 2, false}, {"/a/X/X.kplugin", "/b/X/X.kplugin", "/c/X/X.kplugin"}, ELogVerbosity::Display,
			u"By default, prioritizing newer version (v3) of 'X' plugin, over older version (v2)."},
		// Only an engine copy gives way to a project copy by its type.
		{"mod and project", {{u"/m/X/X.kplugin", EPluginType::Mod, 1, false}}, {u"/g/X/X.kplugin", EPluginType::Project, 1, false},
			{"/m/X/X.kplugin"}, ELogVerbosity::Warning,
			u"The same version (v1) of plugin 'X' exists at '/m/X/X.kplugin' and '/g/X/X.kplugin' - second location will be ignored."},
		{"enterprise and project", {{u"/ent/X/X.kplugin", EPluginType::Enterprise, 1, false}}, {u"/g/X/X.kplugin", EPluginType::Project, 2, false},
			{"/ent/X/X.kplugin", "/g/X/X.kplugin"}, ELogVerbosity::Display,
			u"By default, prioritizing newer version (v2) of 'X' plugin, over older version (v1)."},
	};
	// Builds an existing version directly from the row, without files, which lets the table use
	// short made-up paths.
	const auto Make = [](const FVersion& Version)
	{
		FPluginDescriptor Parsed;
		Parsed.Version = Version.Version;
		const TSharedRef<FPlugin> Plugin = MakeShared<FPlugin>(FString(Version.Path), Parsed, Version.Type);
		Plugin->bEnabled = Version.bEnabled;
		return Plugin;
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Rule);
		FPluginManager::FPluginMap Plugins;
		for (const FVersion& Version : Case.Existing)
		{
			// Filed in the row's order, so the last one added is the current version the new
			// descriptor is measured against.
			Plugins.FindOrAdd(FString(TEXT("X"))).Add(Make(Version));
		}
		TArray<TSharedRef<FPlugin>> Children;
		FLogCapture Log;
		FPluginDescriptor Parsed;
		Parsed.Version = Case.New.Version;
		// Receives the raw path and descriptor, not a finished plugin. For "same file again" the
		// path differs in letter case alone, so version 2 is dropped without a message and the
		// first path is kept.
		FPluginDiscovery::RegisterDiscoveredPlugin(FString(Case.New.Path), Parsed, Case.New.Type, Plugins, Children);

		FStrings Order;
		for (const TSharedRef<FPlugin>& Version : Plugins.FindChecked(FString(TEXT("X"))))
		{
			Order.push_back(Version->DescriptorPath.ToUtf8());
		}
		EXPECT_EQ(Order, Case.Order);
		// None of the rows is a platform extension, so nothing may be held apart.
		EXPECT_TRUE(Children.IsEmpty());
		// Lines of both levels are gathered in one list so that their total can be checked as well
		// as the level of the expected one.
		TArray<FString> Said = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Display);
		Said.Append(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning));
		const FString Line(Case.Line);
		if (Line.IsEmpty())
		{
			EXPECT_TRUE(Said.IsEmpty());
		}
		else
		{
			EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), Case.Verbosity), (TArray<FString>{Line}));
			// One line over both levels: a choice that was logged at its own level and also at the
			// other would give two.
			EXPECT_EQ(Said.Num(), 1);
		}
	}
}

// The verbose record of a descriptor names its absolute path; a platform
// extension is held apart and never filed under a name.
TEST(PluginDiscovery, RegisteringSaysWhereADescriptorIsAndHoldsExtensionsApart)
{
	// Raised before the capture starts, because the line looked for is logged at the verbose
	// level.
	LogPluginManager.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	FPluginManager::FPluginMap Plugins;
	TArray<TSharedRef<FPlugin>> Children;
	// A relative path goes in. The log is expected to show the absolute one, while the plugin
	// keeps the path as given.
	FPluginDiscovery::RegisterDiscoveredPlugin(FString(TEXT("Rel/Foo/Foo.kplugin")), FPluginDescriptor(), EPluginType::External, Plugins, Children);
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Verbose),
		(TArray<FString>{TEXT("Read plugin descriptor for Foo, from ") + FPaths::ConvertRelativePathToFull(TEXT("Rel/Foo/Foo.kplugin"))}));
	ASSERT_TRUE(Plugins.Contains(FString(TEXT("Foo"))));
	// Kept as it was handed in.
	EXPECT_EQ(Plugins.FindChecked(FString(TEXT("Foo")))[0]->DescriptorPath.ToUtf8(), "Rel/Foo/Foo.kplugin");

	// Forgets the line about Foo, so that the empty list at the end speaks for the extension
	// alone.
	Log.Clear();
	FPluginDescriptor Extension;
	Extension.bIsPluginExtension = true;
	FPluginDiscovery::RegisterDiscoveredPlugin(FString(TEXT("Rel/Foo/Foo_Linux.kplugin")), Extension, EPluginType::External, Plugins, Children);
	ASSERT_EQ(Children.Num(), 1);
	// The whole file name, platform part included, is kept as the extension's name. The name of
	// its parent has yet to be worked out from it.
	EXPECT_EQ(Children[0]->Name.ToUtf8(), "Foo_Linux");
	// Still just Foo. The extension is in the other list and has not been filed under a name.
	EXPECT_EQ(Plugins.Num(), 1);
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Verbose).IsEmpty());
}

// With a manifest, its entries take their type from the folder they lie in
// (anything outside the engine, enterprise and mods folders is a project
// plugin); the enterprise folder, the project's extra folders and the search
// paths are still walked.
TEST(PluginDiscovery, ManifestEntriesTakeTheirTypeFromTheirFolderAndTheOtherWalksStay)
{
	FInstall Install(true, R"({ "FileVersion": 3, "AdditionalPluginDirectories": [ "/anywhere" ] })");
	const auto MakeEntry = [](const FString& File) { return "{ \"File\": \"" + File.ToUtf8() + "\", \"Descriptor\": { \"FileVersion\": 3 } }"; };
	// None of the three listed files exists on disk. BigListed lies beside the enterprise plugin
	// folder and not in it, which shows that the whole enterprise folder decides the type. Loose
	// lies outside all the known folders.
	const FString Manifest = Install.Write("Game/Plugins/Game.kpluginmanifest", "{ \"Contents\": [ " +
		MakeEntry(Install.Path("Enterprise/Listed/BigListed/BigListed.kplugin")) + ", " + MakeEntry(Install.Path("Outside/Loose/Loose.kplugin")) +
		", " + MakeEntry(Install.Path("Game/Mods/ModListed/ModListed.kplugin")) + " ] }");
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor());
	Install.Write("RemappedPlugins/ExtraOne/ExtraOne.kplugin", Descriptor());
	const FString Searched = Install.Write("Searched/Found/Found.kplugin", Descriptor());
	// The searched folder reaches discovery through the command line, so it has to be set before
	// Discover.
	FCommandLine::Set(*(TEXT("-PLUGIN=") + Searched));
	LogPluginManager.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	const auto Manager = Install.Discover();

	const struct
	{
		const char* Name;
		EPluginType Type;
	} Expected[] = {
		{"BigListed", EPluginType::Enterprise},
		{"Loose", EPluginType::Project},
		{"ModListed", EPluginType::Mod},
		{"ExtraOne", EPluginType::External},
		{"BigCo", EPluginType::Enterprise},
		{"Found", EPluginType::External},
	};
	// Loose comes out as a project plugin because it was listed in a manifest. The same location
	// gives External when a single file is added, as a later test shows.
	for (const auto& Case : Expected)
	{
		const TSharedPtr<IDiscoveredPlugin> Plugin = Manager->FindPluginByName(Case.Name);
		ASSERT_TRUE(Plugin) << Case.Name;
		EXPECT_EQ(Plugin->GetType(), Case.Type) << Case.Name;
	}
	// Three from the manifest and three from the walks, with nothing found twice.
	EXPECT_EQ(Manager->ListAllPlugins().Num(), 6);
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Verbose).Contains(TEXT("Reading plugin manifest: ") + Manifest));
	EXPECT_FALSE(Log.Contains(TEXT("No *.kpluginmanifest files found")));
}

TEST(PluginDiscovery, WithoutAManifestTheWalkIsAnnounced)
{
	FInstall Install;
	// A folder under a manifest's name is no manifest.
	std::filesystem::create_directories(Install.Path("Game/Plugins/Folder.kpluginmanifest").ToUtf8());
	// The folder with the manifest's extension lies beside this plugin. Taking it for a manifest
	// would stop the walk that finds Walked.
	Install.Write("Game/Plugins/Walked/Walked.kplugin", Descriptor());
	LogPluginManager.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	const auto Manager = Install.Discover();
	EXPECT_TRUE(Manager->FindPluginByName("Walked"));
	// The oddly named folder is passed over without a warning.
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning).IsEmpty());
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Verbose)
			.Contains(FString(TEXT("No *.kpluginmanifest files found, looking for *.kplugin files instead."))));
	EXPECT_FALSE(Log.Contains(TEXT("Reading plugin manifest: ")));
}

// A manifest that does not read ends the run with its reason.
TEST(PluginDiscoveryDeathTest, AManifestThatDoesNotReadEndsTheRun)
{
	// In this style the child process runs the test program again from its start instead of
	// continuing from a fork, which matters when other threads may be running.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The whole block runs in the child process, so the installation is made there too. The
	// manifest is valid JSON without its "Contents" list, which makes the failure one of the
	// manifest's form. The pattern escapes the full stop because it is a regular expression.
	EXPECT_DEATH(
		{
			FInstall Install;
			Install.Write("Game/Plugins/Broken.kpluginmanifest", "{ \"FileVersion\": 3 }");
			Install.Discover();
		},
		"The manifest has no 'Contents' array\\.");
}

// The file a version was read from is matched exactly (after normalizing), so
// a path in other letter case is another file; a single file's type comes
// from its folder, tested engine, enterprise, mods, then the project.
TEST(PluginDiscovery, SingleFilesAreMatchedExactlyAndTypedByTheirFolder)
{
	FInstall Install;
	const FString Known = Install.Write("Game/Plugins/Known/Known.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	FString OtherCase = Known;
	// Changes the letter case of the folder and leaves the file name alone, so the plugin's name
	// would be the same and the path alone tells the two apart.
	OtherCase.ReplaceInline(TEXT("/Known/Known.kplugin"), TEXT("/KNOWN/Known.kplugin"));

	// Not the known file: read as a new one, which is not there.
	FLogCapture Log;
	FText Reason;
	EXPECT_FALSE(Manager->AddToPluginsList(OtherCase, &Reason));
	EXPECT_EQ(Reason.GetKey().ToUtf8(), "AddToPluginsListFailed");
	EXPECT_TRUE(Reason.ToString().StartsWith(TEXT("Failed to load plugin '") + OtherCase + TEXT("'\n")));
	// The caller's reason and the logged error are the same text, and it is logged once.
	EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error), (TArray<FString>{Reason.ToString()}));
	// Nor is it removed by that name.
	EXPECT_TRUE(Manager->RemoveFromPluginsList(OtherCase, nullptr));
	// Removing by the other spelling reported success because there was nothing to do, and the
	// known version is still there.
	EXPECT_EQ(Probe::VersionsOf(*Manager, Install, "Known"), (FStrings{"1:Project:Game/Plugins/Known/Known.kplugin"}));

	// Folders outside the usual plugin folders are used on purpose: anything inside the game
	// folder is a project plugin, and what is in none of the known folders is External.
	const struct
	{
		const char* Relative;
		const char* Name;
		EPluginType Type;
	} Cases[] = {
		{"Enterprise/Plugins/Big/Big.kplugin", "Big", EPluginType::Enterprise},
		{"Game/Mods/Moddy/Moddy.kplugin", "Moddy", EPluginType::Mod},
		{"Game/Elsewhere/InGame/InGame.kplugin", "InGame", EPluginType::Project},
		{"Outside/Loose/Loose.kplugin", "Loose", EPluginType::External},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Relative);
		// The file is written and its path handed on in one step, so it is new to the manager,
		// which ran its discovery before.
		ASSERT_TRUE(Manager->AddToPluginsList(Install.Write(Case.Relative, Descriptor(1)), nullptr));
		ASSERT_TRUE(Manager->FindPluginByName(Case.Name));
		EXPECT_EQ(Manager->FindPluginByName(Case.Name)->GetType(), Case.Type);
		EXPECT_FALSE(Manager->FindPluginByName(Case.Name)->IsEnabled());
	}
}

// A rescan keeps an enabled plugin, except one that is loaded only on
// request and is not mounted.
TEST(PluginDiscovery, RescanDropsAnExplicitlyLoadedPluginThatIsNotMounted)
{
	FInstall Install;
	// Both plugins are loaded on request only and are made enabled below. The one difference
	// between them is the mounted flag, so that flag decides which of them survives.
	Install.Write("Game/Plugins/Waiting/Waiting.kplugin", Descriptor(1, "\t\"ExplicitlyLoaded\": true"));
	Install.Write("Game/Plugins/Mounted/Mounted.kplugin", Descriptor(1, "\t\"ExplicitlyLoaded\": true"));
	const auto Manager = Install.Discover();
	// The old objects are held here so that the comparison after the rescan sets a new object
	// against one that still exists.
	const TSharedPtr<IDiscoveredPlugin> Waiting = Manager->FindPluginByName("Waiting");
	const TSharedPtr<IDiscoveredPlugin> Mounted = Manager->FindPluginByName("Mounted");
	AsPlugin(Waiting).bEnabled = true;
	AsPlugin(Mounted).bEnabled = true;
	AsPlugin(Mounted).bMounted = true;

	Manager->RescanPlugins();
	EXPECT_EQ(Manager->FindPluginByName("Mounted"), Mounted);
	ASSERT_TRUE(Manager->FindPluginByName("Waiting"));
	// Found again on disk, but as a new object that has lost the enabled flag.
	EXPECT_NE(Manager->FindPluginByName("Waiting"), Waiting);
	EXPECT_FALSE(Manager->FindPluginByName("Waiting")->IsEnabled());
	// Back among the names still to configure, so a later pass decides on it afresh.
	EXPECT_TRUE(Probe::Unconfigured(*Manager).Contains(FString(TEXT("Waiting"))));
}
