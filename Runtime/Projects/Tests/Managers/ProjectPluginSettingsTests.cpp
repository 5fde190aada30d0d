// The project manager's editing of the current project's plugin references,
// and whether a project keeps the default plugin set of a platform. These
// need the plugin manager's discovered plugins, so each test lays out an
// installation first; the plugin manager singleton discovers it on first use.

#include "PluginTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IPluginManager.h"

#include <gtest/gtest.h>

using PluginTests::Descriptor;
using PluginTests::FInstall;

namespace
{
	std::string ReferenceNames(const FProjectDescriptor& Project)
	{
		std::string Text;
		for (const FPluginReferenceDescriptor& Reference : Project.Plugins)
		{
			Text += (Text.empty() ? "" : " ") + Reference.Name.ToUtf8() + (Reference.Enabled ? "+" : "-");
		}
		return Text;
	}
}

TEST(ProjectPluginSettings, ReferencesThatRestateTheDefaultAreDropped)
{
	FInstall Install;
	Install.Write("Game/Plugins/Default/Default.kplugin", Descriptor(1, "\t\"MarketplaceURL\": \"https://market.example/default\""));
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(IPluginManager::Get().FindPluginByName("Default"));

	FText Reason;
	// Enabled by default: the new reference only restates it and goes again, but the project counts as changed.
	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Default"), true, Reason));
	EXPECT_EQ(ReferenceNames(*Manager.GetCurrentProject()), "");
	EXPECT_TRUE(Manager.IsCurrentProjectModified());

	// Disabling it is a real setting, with the plugin's marketplace address copied.
	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("default"), false, Reason));
	EXPECT_EQ(ReferenceNames(*Manager.GetCurrentProject()), "default-");
	EXPECT_EQ(Manager.GetCurrentProject()->Plugins[0].MarketplaceURL.ToUtf8(), "https://market.example/default");

	// Saved to disk, and the flag goes down.
	ASSERT_TRUE(Manager.SaveCurrentProject(Reason));
	EXPECT_FALSE(Manager.IsCurrentProjectModified());
	FProjectDescriptor Saved;
	ASSERT_TRUE(Saved.Load(Install.Path("Game/Game.kproject"), Reason));
	EXPECT_EQ(ReferenceNames(Saved), "default-");
}

TEST(ProjectPluginSettings, DuplicateReferencesCollapseIntoTheFirst)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [
		{ "Name": "Foo", "Enabled": false, "PlatformAllowList": [ "LinuxServer" ] },
		{ "Name": "Other", "Enabled": true },
		{ "Name": "foo", "Enabled": true },
		{ "Name": "FOO", "Enabled": false } ] })");
	Install.Write("Engine/Plugins/Foo/Foo.kplugin", Descriptor(1, "\t\"SupportedTargetPlatforms\": [ \"LinuxServer\", \"Win64\" ]"));
	IProjectManager& Manager = IProjectManager::Get();
	FText Reason;
	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Foo"), true, Reason));
	// The allow list keeps the reference, even where it only states a default.
	EXPECT_EQ(ReferenceNames(*Manager.GetCurrentProject()), "Foo+ Other+");
	EXPECT_EQ(Manager.GetCurrentProject()->Plugins[0].SupportedTargetPlatforms, (TArray<FString>{TEXT("LinuxServer"), TEXT("Win64")}));

	// A plugin nobody has, switched off: that is its default, so no reference stays.
	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Third"), false, Reason));
	EXPECT_EQ(ReferenceNames(*Manager.GetCurrentProject()), "Foo+ Other+");

	// Of two equal names only the last goes.
	TArray<FPluginReferenceDescriptor>& References = const_cast<FProjectDescriptor*>(Manager.GetCurrentProject())->Plugins;
	References.Add(FPluginReferenceDescriptor(TEXT("Third"), false));
	References.Add(FPluginReferenceDescriptor(TEXT("third"), true));
	ASSERT_TRUE(Manager.RemovePluginReferenceFromCurrentProject(TEXT("THIRD"), Reason));
	EXPECT_EQ(ReferenceNames(*Manager.GetCurrentProject()), "Foo+ Other+ Third-");
	EXPECT_FALSE(Manager.RemovePluginReferenceFromCurrentProject(TEXT("Nobody"), Reason));
}

// One installation per case: the answer comes from the plugin manager
// singleton, which discovers once per process.
struct FDefaultSettingsCase
{
	const char* Name;
	const char* Project;
	bool bDefault;
};

// Test names show the case's name, not its bytes.
void PrintTo(const FDefaultSettingsCase& Case, std::ostream* Stream)
{
	*Stream << Case.Name;
}

class ProjectDefaultPluginSettings : public testing::TestWithParam<FDefaultSettingsCase>
{
};

TEST_P(ProjectDefaultPluginSettings, ComparesTheProjectWithTheDefaultSetup)
{
	FInstall Install(true, GetParam().Project);
	// On by default and not installed: the default setup has it.
	Install.Write("Engine/Plugins/EngineOn/EngineOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	// Installed and on by default: in its default state only when the project turns it off.
	Install.Write("Engine/Plugins/InstalledOn/InstalledOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true,\n\t\"Installed\": true"));
	// A project plugin is on by default; the default setup has no project plugins.
	Install.Write("Game/Plugins/GameOn/GameOn.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/WindowsOnly/WindowsOnly.kplugin",
		Descriptor(1, "\t\"SupportedTargetPlatforms\": [ \"Win64\" ],\n\t\"EnabledByDefault\": false"));
	EXPECT_EQ(HasDefaultPluginSettings(FString(TEXT("LinuxServer"))), GetParam().bDefault);
	EXPECT_EQ(IProjectManager::Get().CurrentPlatformHasDefaultPluginSettings(), GetParam().bDefault);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectDefaultPluginSettings,
	testing::Values(FDefaultSettingsCase{"NothingReferenced", R"({ "FileVersion": 3 })", false},
		FDefaultSettingsCase{"ProjectPluginAndInstalledPluginOff",
			R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": false }, { "Name": "InstalledOn", "Enabled": false } ] })", true},
		FDefaultSettingsCase{"InstalledPluginLeftOn", R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": false } ] })", false},
		FDefaultSettingsCase{"ProjectPluginOnForThisPlatform",
			R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": true, "PlatformAllowList": [ "LinuxServer" ] }, { "Name": "InstalledOn", "Enabled": false } ] })",
			false},
		FDefaultSettingsCase{"ProjectPluginOnForAnotherPlatformOnly",
			R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": true, "PlatformAllowList": [ "Win64" ] }, { "Name": "InstalledOn", "Enabled": false } ] })",
			true},
		FDefaultSettingsCase{"UnsupportedPluginEnabled",
			R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": false }, { "Name": "InstalledOn", "Enabled": false }, { "Name": "WindowsOnly", "Enabled": true } ] })",
			true}),
	[](const testing::TestParamInfo<FDefaultSettingsCase>& Info) { return std::string(Info.param.Name); });
