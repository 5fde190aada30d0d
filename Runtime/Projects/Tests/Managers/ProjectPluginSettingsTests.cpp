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

// One installation, a fresh project per case: what SetPluginEnabledInCurrentProject
// leaves in the list and whether it marks the project changed.
TEST(ProjectPluginSettings, EnablingAndDisablingTable)
{
	struct FCase
	{
		const char* Name;
		const char* Plugins;
		bool bDisableEngineDefaults;
		const char* Plugin;
		bool bEnabled;
		const char* References;
		bool bModified;
	};
	const FCase Cases[] = {
		{"restating an engine default adds and drops", "", false, "EngineOn", true, "", true},
		{"turning an engine default off stays", "", false, "EngineOn", false, "EngineOn-", true},
		{"the same setting again changes nothing", R"({ "Name": "EngineOn", "Enabled": false })", false, "EngineOn", false, "EngineOn-", false},
		{"an installed plugin's reference is never dropped", "", false, "InstalledOn", true, "InstalledOn+", true},
		{"without engine defaults, off is the default", "", true, "EngineOn", false, "", true},
		{"without engine defaults, on is a setting", "", true, "EngineOn", true, "EngineOn+", true},
		{"a deny list keeps a reference", R"({ "Name": "EngineOff", "Enabled": true, "PlatformDenyList": [ "Win64" ] })", false, "EngineOff",
			false, "EngineOff-", true},
		{"a project plugin switched back on", R"({ "Name": "GameOn", "Enabled": false })", false, "GameOn", true, "", true},
		{"an unknown plugin switched on stays", "", false, "Nobody", true, "Nobody+", true},
		{"an unknown plugin switched off goes", R"({ "Name": "Nobody", "Enabled": true })", false, "nobody", false, "", true},
	};
	FInstall Install;
	Install.Write("Engine/Plugins/EngineOn/EngineOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Engine/Plugins/InstalledOn/InstalledOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true,\n\t\"Installed\": true"));
	Install.Write("Engine/Plugins/EngineOff/EngineOff.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/GameOn/GameOn.kplugin", Descriptor(1));
	IProjectManager& Manager = IProjectManager::Get();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Install.Write("Game/Game.kproject", std::string(R"({ "FileVersion": 3, "DisableEnginePluginsByDefault": )") +
				(Case.bDisableEngineDefaults ? "true" : "false") + R"(, "Plugins": [ )" + Case.Plugins + " ] }");
		FText Reason;
		ASSERT_TRUE(Manager.LoadCurrentProject(Install.Path("Game/Game.kproject")));
		// Loading keeps the flag; a save clears it.
		ASSERT_TRUE(Manager.SaveCurrentProject(Reason));
		ASSERT_FALSE(Manager.IsCurrentProjectModified());

		ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(FString(Case.Plugin), Case.bEnabled, Reason));
		EXPECT_EQ(ReferenceNames(*Manager.GetCurrentProject()), Case.References);
		EXPECT_EQ(Manager.IsCurrentProjectModified(), Case.bModified);
	}
}

// The plugin's marketplace address and platforms are copied into the
// reference when they differ, ignoring case; equal ones change nothing.
TEST(ProjectPluginSettings, MarketplaceAndPlatformsFollowThePlugin)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [
		{ "Name": "Same", "Enabled": false, "MarketplaceURL": "HTTPS://MARKET.EXAMPLE/SAME", "SupportedTargetPlatforms": [ "linuxserver" ] } ] })");
	Install.Write("Game/Plugins/Same/Same.kplugin",
		Descriptor(1, "\t\"MarketplaceURL\": \"https://market.example/same\",\n\t\"SupportedTargetPlatforms\": [ \"LinuxServer\" ]"));
	Install.Write("Game/Plugins/Other/Other.kplugin",
		Descriptor(1, "\t\"MarketplaceURL\": \"https://market.example/other\",\n\t\"SupportedTargetPlatforms\": [ \"LinuxServer\", \"Win64\" ]"));
	IProjectManager& Manager = IProjectManager::Get();
	FText Reason;
	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Same"), false, Reason));
	EXPECT_FALSE(Manager.IsCurrentProjectModified());
	const FPluginReferenceDescriptor& Same = Manager.GetCurrentProject()->Plugins[0];
	EXPECT_EQ(Same.MarketplaceURL.ToUtf8(), "HTTPS://MARKET.EXAMPLE/SAME");
	EXPECT_EQ(Same.SupportedTargetPlatforms, (TArray<FString>{TEXT("linuxserver")}));

	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Other"), false, Reason));
	EXPECT_TRUE(Manager.IsCurrentProjectModified());
	ASSERT_EQ(Manager.GetCurrentProject()->Plugins.Num(), 2);
	const FPluginReferenceDescriptor& Other = Manager.GetCurrentProject()->Plugins[1];
	EXPECT_EQ(Other.MarketplaceURL.ToUtf8(), "https://market.example/other");
	EXPECT_EQ(Other.SupportedTargetPlatforms, (TArray<FString>{TEXT("LinuxServer"), TEXT("Win64")}));
}

TEST(ProjectPluginSettings, WithoutAProjectNothingIsEdited)
{
	IProjectManager& Manager = IProjectManager::Get();
	FText Reason;
	EXPECT_FALSE(Manager.SetPluginEnabledInCurrentProject(TEXT("Foo"), true, Reason));
	FilesTests::ExpectText(Reason, "ProjectManager", "NoProjectLoaded", "No project is currently loaded");
	Reason = FText();
	EXPECT_FALSE(Manager.RemovePluginReferenceFromCurrentProject(TEXT("Foo"), Reason));
	FilesTests::ExpectText(Reason, "ProjectManager", "NoProjectLoaded", "No project is currently loaded");
	EXPECT_FALSE(Manager.UpdateProjectPluginDirectory(TEXT("/tmp/Extra"), true));
	EXPECT_TRUE(Manager.GetProjectPluginDirectories().IsEmpty());
	Manager.SetCurrentProjectEnterpriseFlag(true);
	EXPECT_FALSE(Manager.GetCurrentProjectEnterpriseFlag());
	EXPECT_FALSE(Manager.IsCurrentProjectModified());
}

// Extra plugin folders are stored as full paths and saved at once; a save
// clears the changed flag, a blocked save keeps it, and the edit still counts.
TEST(ProjectPluginSettings, PluginDirectoriesAreSavedWithTheProject)
{
	FInstall Install;
	IProjectManager& Manager = IProjectManager::Get();
	FText Reason;
	const FString Extra = Install.Path("Extra");
	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Nobody"), true, Reason));
	ASSERT_TRUE(Manager.IsCurrentProjectModified());

	EXPECT_TRUE(Manager.UpdateProjectPluginDirectory(Extra, true));
	EXPECT_EQ(Manager.GetProjectPluginDirectories(), (TArray<FString>{Extra}));
	EXPECT_FALSE(Manager.IsCurrentProjectModified());
	EXPECT_NE(FilesTests::ReadBytes(Install.Path("Game/Game.kproject").ToUtf8()).find("AdditionalPluginDirectories"), std::string::npos);
	EXPECT_FALSE(Manager.UpdateProjectPluginDirectory(Extra, true)) << "already listed";

	// Relative folders are taken from the current folder.
	EXPECT_TRUE(Manager.UpdateProjectPluginDirectory(TEXT("Relative/Plugins"), true));
	EXPECT_EQ(Manager.GetProjectPluginDirectories().Last(), FPaths::ConvertRelativePathToFull(FString(TEXT("Relative/Plugins"))));
	EXPECT_TRUE(Manager.UpdateProjectPluginDirectory(TEXT("Relative/Plugins"), false));

	ASSERT_TRUE(Manager.SetPluginEnabledInCurrentProject(TEXT("Somebody"), true, Reason));
	Manager.AddProjectSavingBlocker(FName(TEXT("Cook")));
	EXPECT_TRUE(Manager.UpdateProjectPluginDirectory(Extra, false));
	EXPECT_TRUE(Manager.GetProjectPluginDirectories().IsEmpty());
	EXPECT_TRUE(Manager.IsCurrentProjectModified());
	EXPECT_FALSE(Manager.UpdateProjectPluginDirectory(Extra, false)) << "not listed any more";
	Manager.RemoveProjectSavingBlocker(FName(TEXT("Cook")));
}

TEST(ProjectPluginSettings, EnterpriseFlagIsNeitherMarkedNorSaved)
{
	FInstall Install;
	IProjectManager& Manager = IProjectManager::Get();
	const std::string Before = FilesTests::ReadBytes(Install.Path("Game/Game.kproject").ToUtf8());
	EXPECT_FALSE(Manager.GetCurrentProjectEnterpriseFlag());
	Manager.SetCurrentProjectEnterpriseFlag(true);
	EXPECT_TRUE(Manager.GetCurrentProjectEnterpriseFlag());
	EXPECT_TRUE(Manager.GetCurrentProject()->bEnterprise);
	EXPECT_FALSE(Manager.IsCurrentProjectModified());
	EXPECT_EQ(FilesTests::ReadBytes(Install.Path("Game/Game.kproject").ToUtf8()), Before);
}

// Without a project the default setup is what the engine's plugins give by
// themselves; any discovered project-side plugin that is on by default is a
// difference.
TEST(ProjectPluginSettings, DefaultSettingsWithoutAProject)
{
	FInstall Install(false);
	Install.Write("Engine/Plugins/EngineOn/EngineOn.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Engine/Plugins/EngineOff/EngineOff.kplugin", Descriptor(1));
	ASSERT_EQ(IProjectManager::Get().GetCurrentProject(), nullptr);
	EXPECT_TRUE(HasDefaultPluginSettings(FString(TEXT("LinuxServer"))));
	const FString Extra = Install.Write("Elsewhere/Extra/Extra.kplugin", Descriptor(1));
	ASSERT_TRUE(IPluginManager::Get().AddToPluginsList(Extra, nullptr));
	EXPECT_FALSE(HasDefaultPluginSettings(FString(TEXT("LinuxServer"))));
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
			true},
		FDefaultSettingsCase{"LaterReferenceWins",
			R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": false }, { "Name": "InstalledOn", "Enabled": true }, { "Name": "installedon", "Enabled": false } ] })",
			true},
		FDefaultSettingsCase{"LaterReferenceWinsTheOtherWay",
			R"({ "FileVersion": 3, "Plugins": [ { "Name": "GameOn", "Enabled": false }, { "Name": "InstalledOn", "Enabled": false }, { "Name": "installedon", "Enabled": true } ] })",
			false},
		FDefaultSettingsCase{"EngineDefaultsOffAndProjectPluginOff",
			R"({ "FileVersion": 3, "DisableEnginePluginsByDefault": true, "Plugins": [ { "Name": "GameOn", "Enabled": false } ] })", true},
		FDefaultSettingsCase{"EngineDefaultsOffButOneSwitchedOn",
			R"({ "FileVersion": 3, "DisableEnginePluginsByDefault": true, "Plugins": [ { "Name": "GameOn", "Enabled": false }, { "Name": "EngineOn", "Enabled": true } ] })",
			false}),
	[](const testing::TestParamInfo<FDefaultSettingsCase>& Info) { return std::string(Info.param.Name); });
