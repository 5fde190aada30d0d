// The plugin record: its name and folders, default enabling, localization
// folders and the rewrite of its descriptor file.

#include "PluginTestHelpers.h"

#include "Interfaces/IPluginManager.h"

#include <gtest/gtest.h>

using PluginTests::Descriptor;
using PluginTests::FInstall;

// No file is written here, so every getter works from the path string and the descriptor alone.
// For D/Foo/Foo.kplugin the name is the file name without its extension, the folder is what
// precedes the file name, and the asset root is the name between two slashes.
TEST(PluginObject, NameAndFoldersComeFromTheDescriptorPath)
{
	FPluginDescriptor Parsed;
	const FPlugin Plugin(TEXT("D/Foo/Foo.kplugin"), Parsed, EPluginType::Project);
	EXPECT_EQ(Plugin.GetName().ToUtf8(), "Foo");
	EXPECT_EQ(Plugin.GetPluginDir().ToUtf8(), "D/Foo");
	EXPECT_EQ(Plugin.GetContentDirectory().ToUtf8(), "D/Foo/Content");
	EXPECT_EQ(Plugin.GetAssetRootPath().ToUtf8(), "/Foo/");
	// A new record is neither enabled nor mounted, even for a project plugin whose default is to
	// be enabled. The default is only an answer to a question until something sets the flag.
	EXPECT_FALSE(Plugin.IsEnabled());
	EXPECT_FALSE(Plugin.bMounted);
	EXPECT_TRUE(Plugin.GetPlatformExtensionDirs().IsEmpty());
	// No friendly name: the display name is the name.
	EXPECT_EQ(Plugin.GetDisplayName().ToUtf8(), "Foo");

	Parsed.FriendlyName = TEXT("Friendly Foo");
	Parsed.MirelPath = TEXT("/Foo");
	Parsed.bCanContainContent = true;
	FPlugin Named(TEXT("D/Foo/Foo.kplugin"), Parsed, EPluginType::Engine);
	// An extension file counts by its folder, which may lie outside the plugin's own folder: here
	// E/Platforms/Linux against D/Foo.
	Named.ExtensionFileNames.Add(TEXT("E/Platforms/Linux/Foo_Linux.kplugin"));
	EXPECT_EQ(Named.GetDisplayName().ToUtf8(), "Friendly Foo");
	EXPECT_EQ(Named.GetMirelPath().ToUtf8(), "/Foo");
	EXPECT_TRUE(Named.CanContainContent());
	ASSERT_EQ(Named.GetPlatformExtensionDirs().Num(), 1);
	EXPECT_EQ(Named.GetPlatformExtensionDirs()[0].ToUtf8(), "E/Platforms/Linux");
}

// The type decides both the origin and the default. An explicit Disabled wins for all five types;
// Unset and Enabled depend on the type, as the table shows.
TEST(PluginObject, TypeNamesOriginsAndDefaultEnabling)
{
	struct FCase
	{
		EPluginType Type;
		const char* Name;
		EPluginOrigin Origin;
		// DefaultsToEnabled for Unset, Enabled (engine defaults allowed / not), Disabled.
		bool bUnset;
		// The two Enabled columns differ only for Engine and Enterprise, where the argument false
		// overrules the descriptor's own wish.
		bool bEnabledAllowed;
		bool bEnabledNotAllowed;
	};
	const FCase Cases[] = {
		{EPluginType::Engine, "Engine", EPluginOrigin::Engine, false, true, false},
		{EPluginType::Enterprise, "Enterprise", EPluginOrigin::Engine, false, true, false},
		{EPluginType::Project, "Project", EPluginOrigin::Project, true, true, true},
		{EPluginType::External, "External", EPluginOrigin::Project, true, true, true},
		{EPluginType::Mod, "Mod", EPluginOrigin::Project, true, true, true},
	};
	for (const FCase& Case : Cases)
	{
		// The rows share the same checks, so a failure needs the type name to tell which row it
		// came from.
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(LexToString(Case.Type).ToUtf8(), Case.Name);
		FPluginDescriptor Parsed;
		const FPlugin Unset(TEXT("P/P.kplugin"), Parsed, Case.Type);
		EXPECT_EQ(Unset.GetOrigin(), Case.Origin);
		// With Unset the argument changes nothing: Engine gives false both times and Mod gives
		// true both times.
		EXPECT_EQ(Unset.DefaultsToEnabled(true), Case.bUnset);
		EXPECT_EQ(Unset.DefaultsToEnabled(false), Case.bUnset);

		Parsed.EnabledByDefault = EPluginDefaultEnable::Enabled;
		const FPlugin Enabled(TEXT("P/P.kplugin"), Parsed, Case.Type);
		EXPECT_EQ(Enabled.DefaultsToEnabled(true), Case.bEnabledAllowed);
		EXPECT_EQ(Enabled.DefaultsToEnabled(false), Case.bEnabledNotAllowed);

		Parsed.EnabledByDefault = EPluginDefaultEnable::Disabled;
		const FPlugin Disabled(TEXT("P/P.kplugin"), Parsed, Case.Type);
		// No table column is needed, because Disabled gives false whatever the type or the
		// argument.
		EXPECT_FALSE(Disabled.DefaultsToEnabled(true));
		EXPECT_FALSE(Disabled.DefaultsToEnabled(false));
	}
}

// Four targets go in, one per policy, and only the Always and Game ones come out, in the order
// they were declared.
TEST(PluginObject, OnlyTargetsLoadedInThisBuildGiveLocalizationFolders)
{
	FPluginDescriptor Parsed;
	using namespace ELocalizationTargetDescriptorLoadingPolicy;
	Parsed.LocalizationTargets.Add(FLocalizationTargetDescriptor(TEXT("NeverLoc"), Never));
	Parsed.LocalizationTargets.Add(FLocalizationTargetDescriptor(TEXT("AlwaysLoc"), Always));
	Parsed.LocalizationTargets.Add(FLocalizationTargetDescriptor(TEXT("EditorLoc"), Editor));
	Parsed.LocalizationTargets.Add(FLocalizationTargetDescriptor(TEXT("GameLoc"), Game));
	const FPlugin Plugin(TEXT("D/Foo/Foo.kplugin"), Parsed, EPluginType::Project);

	TArray<FString> Folders;
	// An entry already in the array must survive, since the call appends: 1 old entry plus 2
	// loaded targets makes 3.
	Folders.Add(TEXT("kept"));
	Plugin.AppendLocalizationDirectories(Folders);
	ASSERT_EQ(Folders.Num(), 3);
	EXPECT_EQ(Folders[0].ToUtf8(), "kept");
	EXPECT_EQ(Folders[1].ToUtf8(), "D/Foo/Content/Localization/AlwaysLoc");
	EXPECT_EQ(Folders[2].ToUtf8(), "D/Foo/Content/Localization/GameLoc");
}

TEST(PluginObject, RewriteDescriptorUpdatesTheFileAndTellsListeners)
{
	FInstall Install;
	// The extra field is never set through the descriptor, so finding it after the rewrite proves
	// that the file was updated in place and not written afresh.
	const FString Path = Install.Write("Game/Plugins/Foo/Foo.kplugin", Descriptor(1, "\t\"StudioNotes\": \"keep me\""));
	FPluginDescriptor Parsed;
	ASSERT_TRUE(Parsed.Load(Path));
	FPlugin Plugin(Path, Parsed, EPluginType::Project);

	int32 Broadcasts = 0;
	IPluginManager::Get().PluginDescriptorChangedEvent().AddLambda([&](IDiscoveredPlugin& Changed)
	{
		// Comparing addresses requires the event to pass this very record and not a copy of it.
		EXPECT_EQ(&Changed, &Plugin);
		++Broadcasts;
	});

	FPluginDescriptor Newer = Parsed;
	Newer.Version = 7;
	Newer.FriendlyName = TEXT("Seven");
	FText Reason;
	ASSERT_TRUE(Plugin.RewriteDescriptor(Newer, Reason));
	EXPECT_EQ(Plugin.GetDescriptor().Version, 7);
	EXPECT_EQ(Broadcasts, 1);
	// The raw text is searched rather than parsed again, so these checks also depend on the
	// spacing after the colon.
	const std::string Text = FilesTests::ReadBytes(Path.ToUtf8());
	EXPECT_NE(Text.find("\"Version\": 7"), std::string::npos);
	EXPECT_NE(Text.find("\"StudioNotes\": \"keep me\""), std::string::npos);
}

TEST(PluginObject, FailedRewriteKeepsTheDescriptorAndTellsNobody)
{
	FInstall Install;
	const FString Path = Install.Write("Game/Plugins/Foo/Foo.kplugin", Descriptor(1));
	FPluginDescriptor Parsed;
	// The load has to come before the file is damaged, or there would be no valid record to
	// rewrite.
	ASSERT_TRUE(Parsed.Load(Path));
	FPlugin Plugin(Path, Parsed, EPluginType::Project);
	// Damaged on disk after discovery: the in-place update cannot read it.
	Install.Write("Game/Plugins/Foo/Foo.kplugin", "{ \"Version\": ");

	int32 Broadcasts = 0;
	IPluginManager::Get().PluginDescriptorChangedEvent().AddLambda([&](IDiscoveredPlugin&) { ++Broadcasts; });
	FPluginDescriptor Newer = Parsed;
	Newer.Version = 9;
	FText Reason;
	// A rewrite that cannot read the file has to give up before it changes the record, the file or
	// the listeners' view, and must say why.
	EXPECT_FALSE(Plugin.RewriteDescriptor(Newer, Reason));
	EXPECT_FALSE(Reason.IsEmpty());
	EXPECT_EQ(Plugin.GetDescriptor().Version, 1);
	EXPECT_EQ(Broadcasts, 0);
	// The broken text stays byte for byte; the failed call does not replace it with a fresh
	// descriptor.
	EXPECT_EQ(FilesTests::ReadBytes(Path.ToUtf8()), "{ \"Version\": ");
}

// A value outside the enumeration is a programming error, not a name.
TEST(PluginObjectDeathTest, AnUnknownPluginTypeEndsTheRun)
{
	// This style runs the test program again for the dying child instead of continuing from a
	// plain fork, which matters when other threads exist.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The expected message is a regular expression, so its question mark has to be escaped.
	EXPECT_DEATH(LexToString(static_cast<EPluginType>(5)), "Unknown plugin type, has EPluginType been changed\\?");
	// The names are the same objects on every call.
	EXPECT_EQ(&LexToString(EPluginType::Mod), &LexToString(EPluginType::Mod));
}
