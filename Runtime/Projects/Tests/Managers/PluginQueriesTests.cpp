// The plugin manager's queries: finding plugins, listings, dependencies,
// module owners, Mirel path owners and localization folders.

#include "PluginTestHelpers.h"

#include "Logging/Log.h"

#include <gtest/gtest.h>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;

namespace
{
	// Foo (versions 1 and 2), Bar (content, Mirel path /Bar), Baz (Mirel code,
	// Mirel path /Foo), each declaring modules; Bar and Baz share a module.
	void WriteQueryPlugins(const FInstall& Install)
	{
		// Only version 1 refers to Old, so a dependency list that names Old must have been read
		// from this file.
		Install.Write("Game/Plugins/A/Foo/Foo.kplugin", Descriptor(1, R"(	"Plugins": [ { "Name": "Old", "Enabled": true } ])"));
		// The higher version is the one that lookups by name return. It refers to Bar as enabled
		// and to Baz as disabled, which shows whether disabled references are listed too.
		Install.Write("Game/Plugins/B/Foo/Foo.kplugin", Descriptor(2, R"(	"Plugins": [ { "Name": "Bar", "Enabled": true }, { "Name": "Baz", "Enabled": false } ],
	"Modules": [ { "Name": "FooRuntime", "Type": "Runtime" } ])"));
		// Of the two localization targets only BarText is expected in the folder listing;
		// BarEditor has the Editor policy.
		Install.Write("Game/Plugins/Bar/Bar.kplugin", Descriptor(1, R"(	"CanContainContent": true,
	"MirelPath": "/Bar",
	"LocalizationTargets": [ { "Name": "BarText", "LoadingPolicy": "Always" }, { "Name": "BarEditor", "LoadingPolicy": "Editor" } ],
	"Modules": [ { "Name": "Shared", "Type": "Runtime" } ])"));
		// The Mirel path is another plugin's name, so /Foo/ leads to Baz when searched as a Mirel
		// path but to Foo when searched as a plugin path.
		Install.Write("Game/Plugins/Baz/Baz.kplugin", Descriptor(1, R"(	"CanContainMirel": true,
	"MirelPath": "/Foo",
	"Modules": [ { "Name": "Shared", "Type": "Runtime" }, { "Name": "BazOnly", "Type": "Runtime" } ])"));
	}
}

// Both a shorter name (Fo) and a longer one (Foo2) must fail, so neither prefix test would do.
// With two versions installed, the lookup gives version 2.
TEST(PluginQueries, FindByNameIgnoresCaseButNeedsTheWholeName)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	const TSharedPtr<IDiscoveredPlugin> Foo = Manager->FindPluginByName(TStringView<char16_t>(u"foo"));
	ASSERT_TRUE(Foo);
	EXPECT_EQ(Foo->GetName().ToUtf8(), "Foo");
	EXPECT_EQ(Foo->GetDescriptor().Version, 2);
	// Equal pointers mean that another spelling reaches the same record, not merely one with the
	// same name.
	EXPECT_EQ(Manager->FindPluginByName("FOO"), Foo);
	EXPECT_FALSE(Manager->FindPluginByName("Fo"));
	EXPECT_FALSE(Manager->FindPluginByName("Foo2"));
	EXPECT_FALSE(Manager->FindPluginByName(""));
}

// One leading slash is optional, and either kind of slash ends the first element. In //Foo/x the
// element after the first slash is empty, so nothing is found.
TEST(PluginQueries, FindByPathTakesTheFirstPathElement)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	const TSharedPtr<IDiscoveredPlugin> Foo = Manager->FindPluginByName("Foo");
	struct FCase
	{
		const char16_t* Path;
		bool bFindsFoo;
	};
	const FCase Cases[] = {
		{u"/Foo/Maps/Level", true},
		{u"Foo", true},
		{u"/foo/", true},
		{u"Foo\\Maps\\Level", true},
		{u"//Foo/x", false},
		{u"/Fo/Maps", false},
		{u"", false},
	};
	for (const FCase& Case : Cases)
	{
		const TSharedPtr<IDiscoveredPlugin> Found = Manager->FindPluginByPath(FString(Case.Path));
		// The second condition matters if Foo itself were null: two null pointers compare equal
		// and would pass as a find.
		EXPECT_EQ(Found == Foo && Found, Case.bFindsFoo) << FString(Case.Path).ToUtf8();
	}
}

// A reference without a version takes the current one, while a set version must match exactly: 1
// finds the older record, and 3 finds nothing rather than falling back to 2.
TEST(PluginQueries, FindByReferenceHonoursTheRequestedVersion)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	FPluginReferenceDescriptor Reference(TEXT("foo"), true);
	ASSERT_TRUE(Manager->FindPluginByReference(Reference));
	EXPECT_EQ(Manager->FindPluginByReference(Reference)->GetDescriptor().Version, 2);
	Reference.Version = 1;
	ASSERT_TRUE(Manager->FindPluginByReference(Reference));
	EXPECT_EQ(Manager->FindPluginByReference(Reference)->GetDescriptor().Version, 1);
	Reference.Version = 3;
	EXPECT_FALSE(Manager->FindPluginByReference(Reference));
	EXPECT_FALSE(Manager->FindPluginByReference(FPluginReferenceDescriptor(TEXT("Nobody"), true)));
}

// Foo is installed twice but listed once. The listings keep map order, so the expected strings
// depend on the order of discovery and not on the alphabet.
TEST(PluginQueries, ListingsShowTheCurrentVersionOfEachNameThatPasses)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	// Map order is discovery order: Bar and Baz sit one folder level higher than Foo.
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Bar Baz Foo");
	EXPECT_EQ(Manager->ListAllPlugins()[2]->GetDescriptor().Version, 2);
	// Discovery alone enables nothing, so the enabled listings start out empty.
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "");

	// The flags are set directly on the records, without the start-up pass or a mount, so the
	// listings are tested on the flag alone.
	AsPlugin(Manager->FindPluginByName("Foo")).bEnabled = true;
	AsPlugin(Manager->FindPluginByName("Bar")).bEnabled = true;
	AsPlugin(Manager->FindPluginByName("Baz")).bEnabled = true;
	EXPECT_EQ(Names(Manager->ListEnabledPlugins()), "Bar Baz Foo");
	// Foo can contain neither content nor Mirel code, so it drops out of all three filtered
	// listings although it is enabled.
	EXPECT_EQ(Names(Manager->ListEnabledContentPlugins()), "Bar");
	EXPECT_EQ(Names(Manager->ListEnabledMirelPlugins()), "Baz");
	EXPECT_EQ(Names(Manager->ListEnabledContentOrMirelPlugins()), "Bar Baz");
	// The listings follow the flag as it stands at the call: once Bar is off, the combined listing
	// shrinks from Bar and Baz to Baz.
	AsPlugin(Manager->FindPluginByName("Bar")).bEnabled = false;
	EXPECT_EQ(Names(Manager->ListEnabledContentOrMirelPlugins()), "Baz");
	EXPECT_TRUE(Manager->ListPluginsWithMountedPaks().IsEmpty());
}

// The same array goes through every call, which shows both rules for the output: a failed lookup
// leaves it as it was, and a successful one replaces its contents.
TEST(PluginQueries, DependenciesComeFromTheSelectedVersion)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	TArray<FPluginReferenceDescriptor> Dependencies;
	Dependencies.Add(FPluginReferenceDescriptor(TEXT("Stale"), true));

	EXPECT_FALSE(Manager->ListPluginDependenciesByName(TEXT("Nobody"), Dependencies));
	ASSERT_EQ(Dependencies.Num(), 1);
	EXPECT_EQ(Dependencies[0].Name.ToUtf8(), "Stale");

	ASSERT_TRUE(Manager->ListPluginDependenciesByName(TEXT("Foo"), Dependencies));
	// Two entries and not three: Stale is gone, and only the references of version 2 remain.
	ASSERT_EQ(Dependencies.Num(), 2);
	EXPECT_EQ(Dependencies[0].Name.ToUtf8(), "Bar");
	// Disabled references are listed as well, so a caller must look at the flag before treating an
	// entry as needed.
	EXPECT_FALSE(Dependencies[1].Enabled);

	// A file path picks that exact version, so Old comes back although version 2 of Foo is
	// current.
	ASSERT_TRUE(Manager->ListPluginDependenciesByFile(Install.Path("Game/Plugins/A/Foo/Foo.kplugin"), Dependencies));
	ASSERT_EQ(Dependencies.Num(), 1);
	EXPECT_EQ(Dependencies[0].Name.ToUtf8(), "Old");
	// No plugin was written to folder C; a known file name in an unknown folder does not match.
	EXPECT_FALSE(Manager->ListPluginDependenciesByFile(Install.Path("Game/Plugins/C/Foo/Foo.kplugin"), Dependencies));

	FPluginReferenceDescriptor Reference(TEXT("Foo"), true);
	Reference.Version = 2;
	ASSERT_TRUE(Manager->ListPluginDependenciesByReference(Reference, Dependencies));
	EXPECT_EQ(Dependencies.Num(), 2);
}

// Bar and Baz both declare Shared, and Bar wins because it comes first in the map. A change in
// discovery order would change the owner.
TEST(PluginQueries, ModuleOwnerIsTheFirstPluginInMapOrderThatDeclaresIt)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	// The capture has to exist before the first query, whose message is checked below.
	FLogCapture Log;
	EXPECT_EQ(Manager->OwningPluginNameForModule(FName(TEXT("Shared"))).ToString().ToUtf8(), "Bar");
	EXPECT_TRUE(Log.Contains(TEXT("Module Shared belongs to Plugin Bar and we assume that is the name of the package with the KObjects is /Script/Bar")));
	EXPECT_EQ(Manager->OwningPluginNameForModule(FName(TEXT("BazOnly"))).ToString().ToUtf8(), "Baz");
	// Module names match without regard to case, as FName comparisons do.
	EXPECT_EQ(Manager->OwningPluginNameForModule(FName(TEXT("fooruntime"))).ToString().ToUtf8(), "Foo");
	// A module that no plugin declares is answered with its own name, so the result alone does not
	// prove that a plugin owns it.
	EXPECT_EQ(Manager->OwningPluginNameForModule(FName(TEXT("Engine"))).ToString().ToUtf8(), "Engine");
}

// The path must match up to and including a slash. /foo/Bar gives Baz and leaves /Bar, /Foo/
// leaves just the slash, and /Foo without a closing slash finds nobody.
TEST(PluginQueries, MirelPathOwnerNeedsTheWholeFirstElement)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	struct FCase
	{
		const char16_t* Path;
		// A null owner marks a path that must not be found.
		const char* Owner;
		const char* Rest;
	};
	const FCase Cases[] = {
		{u"/foo/Bar", "Baz", "/Bar"},
		{u"/Bar/x/y", "Bar", "/x/y"},
		{u"/Foo/", "Baz", "/"},
		{u"/FooBar/x", nullptr, nullptr},
		{u"/Foo", nullptr, nullptr},
		{u"", nullptr, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		// Both outputs start with marker values, so a failed search that cleared or overwrote them
		// would be noticed.
		FName Owner(TEXT("Untouched"));
		FString Rest(TEXT("untouched"));
		const bool bFound = Manager->FindMirelPathOwner(FString(Case.Path), Owner, Rest);
		EXPECT_EQ(bFound, Case.Owner != nullptr) << FString(Case.Path).ToUtf8();
		EXPECT_EQ(Owner.ToString().ToUtf8(), Case.Owner ? Case.Owner : "Untouched");
		EXPECT_EQ(Rest.ToUtf8(), Case.Rest ? Case.Rest : "untouched");
	}
}

// Two filters apply in turn: the plugin must be enabled, and then the target's policy must let it
// load.
TEST(PluginQueries, LocalizationFoldersOfEnabledPluginsOnly)
{
	FInstall Install;
	WriteQueryPlugins(Install);
	const auto Manager = Install.Discover();
	TArray<FString> Folders;
	Manager->CollectEnabledPluginLocalizationDirs(Folders);
	EXPECT_TRUE(Folders.IsEmpty());

	AsPlugin(Manager->FindPluginByName("Bar")).bEnabled = true;
	// Foo is enabled but declares no localization targets, so it adds no folder.
	AsPlugin(Manager->FindPluginByName("Foo")).bEnabled = true;
	Folders.Add(TEXT("kept"));
	Manager->CollectEnabledPluginLocalizationDirs(Folders);
	// The old entry plus BarText makes 2; BarEditor is left out although its plugin is enabled.
	ASSERT_EQ(Folders.Num(), 2);
	EXPECT_EQ(Folders[0].ToUtf8(), "kept");
	EXPECT_EQ(Folders[1].ToUtf8(), Install.Path("Game/Plugins/Bar/Content/Localization/BarText").ToUtf8());
}
