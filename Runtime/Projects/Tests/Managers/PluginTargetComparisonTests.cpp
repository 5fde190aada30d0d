// Whether a project's target enables other code plugins than the default target.

#include "PluginTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Misc/App.h"
#include "Misc/MessageDialog.h"

#include <gtest/gtest.h>

using PluginTests::Descriptor;
using PluginTests::FInstall;

namespace
{
	// Builds small installations and asks a plugin manager whether a project's build target would
	// enable other code plugins than the default target, checking both the answer and the reason
	// text. Each test writes its plugin descriptors first and creates the manager afterwards,
	// because the manager discovers plugins when it is made. The project travels separately, as
	// the current project of the shared project manager, and its descriptor is handed to the
	// comparison. A comparison that finds no difference must leave the caller's reason alone, and
	// none may enable a plugin.
	const std::string WithCode = "\t\"Modules\": [ { \"Name\": \"Code\", \"Type\": \"Runtime\" } ]";

	struct FComparison
	{
		bool bDiffers = false;
		FText Reason;
	};

	// Asks about one fixed build, a LinuxServer server in Development. The descriptor passed on is
	// the project manager's own current one, since a descriptor from elsewhere ends the process;
	// without a project it is null.
	FComparison Compare(FPluginManager& Manager, bool bWithProject)
	{
		FComparison Result;
		// A marker text: if it is still there afterwards, the comparison wrote no reason.
		Result.Reason = FText::FromString(TEXT("untouched"));
		const FProjectDescriptor* Project = bWithProject ? IProjectManager::Get().GetCurrentProject() : nullptr;
		Result.bDiffers = Manager.TargetPluginSetDiffers(Project, TEXT("LinuxServer"), EBuildConfiguration::Development, EBuildTargetType::Server,
			Result.Reason);
		return Result;
	}
}

TEST(PluginTargetComparison, TableOfProjects)
{
	struct FCase
	{
		const char* Name;
		std::string Project;
		bool bDiffers;
		// Null when no reason is expected; Text then holds the marker that must survive.
		const char* Key;
		const char* Text;
	};
	// In every row the default target has one code plugin on, EngineDefaultCode. Referencing
	// EngineCode adds a second one, so the reason says enabled; DisableEnginePluginsByDefault
	// takes the first away, so it says disabled. Referencing EngineDefaultCode itself changes
	// nothing, as it is on in both sets.
	const FCase Cases[] = {
		{"nothing referenced, no engine code enabled by default", R"({ "FileVersion": 3 })", false, nullptr, "untouched"},
		{"a code plugin that is off by default", R"({ "FileVersion": 3, "Plugins": [ { "Name": "EngineCode", "Enabled": true } ] })", true,
			"TempTarget_PluginEnabled", "EngineCode plugin is enabled"},
		{"engine defaults switched off", R"({ "FileVersion": 3, "DisableEnginePluginsByDefault": true })", true, "TempTarget_PluginDisabled",
			"EngineDefaultCode plugin is disabled"},
		{"a missing plugin", R"({ "FileVersion": 3, "Plugins": [ { "Name": "Lost", "Enabled": true } ] })", true,
			"TempTarget_MissingPluginForTarget", "Lost plugin is referenced by target but not found"},
		{"plugins without code never count", R"({ "FileVersion": 3, "Plugins": [ { "Name": "EngineContent", "Enabled": true } ] })", false,
			nullptr, "untouched"},
		{"project plugins count for both targets", R"({ "FileVersion": 3, "Plugins": [ { "Name": "EngineDefaultCode", "Enabled": true } ] })",
			false, nullptr, "untouched"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new installation for each row, whose constructor makes the row's project current
		// before the comparison needs it.
		FInstall Install(true, Case.Project);
		Install.Write("Engine/Plugins/EngineCode/EngineCode.kplugin", Descriptor(1, WithCode));
		// Descriptor puts a comma only in front of the extra members, so the one between them has
		// to be part of the text.
		Install.Write("Engine/Plugins/EngineDefaultCode/EngineDefaultCode.kplugin", Descriptor(1, WithCode + ",\n\t\"EnabledByDefault\": true"));
		// Without a Modules member this plugin has no code, so enabling it must not count as a
		// difference.
		Install.Write("Engine/Plugins/EngineContent/EngineContent.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
		const auto Manager = Install.Discover();

		const FComparison Result = Compare(*Manager, true);
		EXPECT_EQ(Result.bDiffers, Case.bDiffers);
		if (Case.Key)
		{
			FilesTests::ExpectText(Result.Reason, "PluginManager", Case.Key, Case.Text);
		}
		else
		{
			EXPECT_EQ(Result.Reason.ToString().ToUtf8(), Case.Text);
		}
		// Nothing was enabled, mounted or asked.
		EXPECT_TRUE(Manager->ListEnabledPlugins().IsEmpty());
	}
}

TEST(PluginTargetComparisonDeathTest, AnotherProjectThanTheCurrentOneIsAProgrammingError)
{
	// In this style the child process runs the test from its start instead of continuing from a
	// fork, so the statement below sets up everything it uses.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			FInstall Install;
			const auto Manager = Install.Discover();
			FProjectDescriptor Other;
			FText Reason;
			Manager->TargetPluginSetDiffers(&Other, TEXT("LinuxServer"), EBuildConfiguration::Development, EBuildTargetType::Server, Reason);
		},
		"ProjectDescriptor == nullptr");
}

// Which modules count depends on the build asked about: developer tools are
// built outside Shipping and Test and always for editors; uncooked-only
// modules only for editors.
TEST(PluginTargetComparison, TheTargetDecidesWhichModulesCount)
{
	struct FCase
	{
		// The one plugin the project references.
		const char* Plugin;
		EBuildConfiguration Configuration;
		EBuildTargetType TargetType;
		bool bDiffers;
	};
	// The first four rows change only the configuration. The fifth keeps Shipping from the third
	// but asks about an editor, which alone turns the answer from false to true.
	const FCase Cases[] = {
		{"Tooling", EBuildConfiguration::Development, EBuildTargetType::Server, true},
		{"Tooling", EBuildConfiguration::Debug, EBuildTargetType::Server, true},
		{"Tooling", EBuildConfiguration::Shipping, EBuildTargetType::Server, false},
		{"Tooling", EBuildConfiguration::Test, EBuildTargetType::Server, false},
		{"Tooling", EBuildConfiguration::Shipping, EBuildTargetType::Editor, true},
		{"Uncooked", EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"Uncooked", EBuildConfiguration::Development, EBuildTargetType::Editor, true},
	};
	// One installation and one manager serve all rows; only the current project changes between
	// them.
	FInstall Install;
	Install.Write("Engine/Plugins/Tooling/Tooling.kplugin", Descriptor(1, "\t\"Modules\": [ { \"Name\": \"Tool\", \"Type\": \"DeveloperTool\" } ]"));
	Install.Write("Engine/Plugins/Uncooked/Uncooked.kplugin", Descriptor(1, "\t\"Modules\": [ { \"Name\": \"Raw\", \"Type\": \"UncookedOnly\" } ]"));
	const auto Manager = Install.Discover();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Plugin) + " " + FString(LexToString(Case.Configuration)).ToUtf8() + " " +
			FString(LexToString(Case.TargetType)).ToUtf8());
		const FString Project = Install.Write(std::string("Game/") + Case.Plugin + ".kproject",
			std::string(R"({ "FileVersion": 3, "Plugins": [ { "Name": ")") + Case.Plugin + R"(", "Enabled": true } ] })");
		// The project is loaded after the manager was made, so the answer must follow the
		// descriptor passed in and not the project present at discovery.
		ASSERT_TRUE(IProjectManager::Get().LoadCurrentProject(Project));
		FText Reason = FText::FromString(TEXT("untouched"));
		EXPECT_EQ(Manager->TargetPluginSetDiffers(IProjectManager::Get().GetCurrentProject(), TEXT("LinuxServer"), Case.Configuration,
					  Case.TargetType, Reason),
			Case.bDiffers);
		EXPECT_EQ(Reason.ToString().ToUtf8(), Case.bDiffers ? std::string(Case.Plugin) + " plugin is enabled" : std::string("untouched"));
	}
}

// The default target fails on its own: a plugin enabled by default needs one
// that is missing, while the project switches the plugin off. The reason
// names the missing dependency.
TEST(PluginTargetComparison, AMissingPluginOfTheDefaultTarget)
{
	// The project's switch reaches only its own target. The default target still turns Needy on
	// and follows its reference to Lost, which does not exist.
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Needy", "Enabled": false } ] })");
	Install.Write("Engine/Plugins/Needy/Needy.kplugin",
		Descriptor(1, WithCode + ",\n\t\"EnabledByDefault\": true,\n\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
	// Someone could answer a question, but the comparison asks none.
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();
	// Records the dialogs shown from here on, for both comparisons below.
	FScopedMessageDialogScript Dialog;
	const FComparison Result = Compare(*Manager, true);
	EXPECT_TRUE(Result.bDiffers);
	FilesTests::ExpectText(Result.Reason, "PluginManager", "TempTarget_MissingPluginForDefaultTarget",
		"Lost plugin is referenced by the default target but not found");
	EXPECT_TRUE(Manager->ListEnabledPlugins().IsEmpty());
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());

	// The same for the project's own target.
	const FString Project = Install.Write("Game/Other.kproject", R"({ "FileVersion": 3, "Plugins": [ { "Name": "Lost", "Enabled": true } ] })");
	// Other.kproject does not switch Needy off, so now both targets lack Lost. The expected key
	// shows that the project's own target is then the one reported.
	ASSERT_TRUE(IProjectManager::Get().LoadCurrentProject(Project));
	FilesTests::ExpectText(Compare(*Manager, true).Reason, "PluginManager", "TempTarget_MissingPluginForTarget",
		"Lost plugin is referenced by target but not found");
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
}
