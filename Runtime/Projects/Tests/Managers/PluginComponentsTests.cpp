// The plugin manager's components over an environment of the test's own: the
// command line, the questions, the project edit and the build target come
// from it, not from the engine's singletons.

#include "PluginTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Logging/Log.h"
#include "Misc/CommandLine.h"
#include "PluginDiscovery.h"
#include "PluginEnabling.h"
#include "PluginEnvironment.h"

#include <gtest/gtest.h>

using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;

namespace
{
	// The running engine's environment, but the command line, the answers,
	// the project edits and the target are the test's.
	class FTestEnvironment final : public FDefaultPluginEnvironment
	{
	public:
		FString CommandLine;
		// Used in order, one for each dialog; a dialog beyond the end of the list gets No.
		TArray<EAppReturnType::Type> Answers;
		// Holds two texts for each dialog: the message at an even index and its title right after
		// it. One question therefore means a count of 2.
		TArray<FText> Asked;
		// Names only the plugins whose disabling succeeded; requests to enable and failed edits
		// leave no trace here.
		TArray<FString> SwitchedOff;
		bool bUnattended = false;
		TArray<EAppMsgType::Type> Types;
		// The project edit fails with this reason when it is not empty.
		FString EditFailure;

		FString GetCommandLine() const override { return CommandLine; }
		FPluginTargetSettings GetTargetSettings() const override
		{
			// Starts from the real settings and replaces one field, so the rest of the target
			// stays that of the running program.
			FPluginTargetSettings Settings = FDefaultPluginEnvironment::GetTargetSettings();
			Settings.bUnattended = bUnattended;
			return Settings;
		}
		EAppReturnType::Type OpenMessageDialog(EAppMsgType::Type Type, const FText& Message, const FText* Title) override
		{
			Types.Add(Type);
			Asked.Add(Message);
			// A missing title is stored as an empty text to keep the pairs aligned; skipping it
			// would shift the index of every later question.
			Asked.Add(Title ? *Title : FText());
			// Half the count is the number of this dialog, counted from 1. With one answer given,
			// the first dialog has 2 / 2 = 1 and takes Answers[0]; the second has 4 / 2 = 2, which
			// is past the end, and gets No.
			return Asked.Num() / 2 <= Answers.Num() ? Answers[Asked.Num() / 2 - 1] : EAppReturnType::No;
		}
		bool SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason) override
		{
			// Checked before anything is recorded, so a failed edit fills the reason and leaves
			// SwitchedOff as it was.
			if (!EditFailure.IsEmpty())
			{
				OutFailReason = FText::FromString(EditFailure);
				return false;
			}
			if (!bEnabled)
			{
				SwitchedOff.Add(PluginName);
			}
			// Reports success without touching the project, which is why the loaded descriptor
			// keeps its old value in these tests.
			return true;
		}
	};
}

TEST(PluginComponents, PluginTypeComesFromTheFolderAPluginLiesIn)
{
	FPluginFolders Folders;
	Folders.EngineDir = TEXT("/e/");
	Folders.EnginePlatformExtensionsDir = TEXT("/e/Platforms/");
	Folders.EnterpriseDir = TEXT("/ent/");
	Folders.ProjectModsDir = TEXT("/g/Mods/");
	Folders.ProjectFilePath = TEXT("/g/Game.kproject");
	Folders.bProjectFilePathSet = true;
	struct FCase
	{
		const char16_t* Path;
		// The type the caller falls back on when no known folder contains the path.
		EPluginType Otherwise;
		EPluginType Expected;
	};
	// In the first five rows the fallback differs from the expected type, so a pass cannot come
	// from the fallback. The second row differs in letter case from the folders set above and must
	// still match. The Mods row also lies under the project's own folder /g/, so the mods folder
	// has to win over the project.
	const FCase Cases[] = {
		{u"/e/Plugins/A/A.kplugin", EPluginType::External, EPluginType::Engine},
		{u"/E/platforms/Linux/Plugins/A/A.kplugin", EPluginType::External, EPluginType::Engine},
		{u"/ent/Plugins/A/A.kplugin", EPluginType::Project, EPluginType::Enterprise},
		{u"/g/Mods/A/A.kplugin", EPluginType::External, EPluginType::Mod},
		{u"/g/Plugins/A/A.kplugin", EPluginType::External, EPluginType::Project},
		// Elsewhere: what the caller says (a manifest entry is a project plugin, a single file external).
		{u"/x/A/A.kplugin", EPluginType::External, EPluginType::External},
		{u"/x/A/A.kplugin", EPluginType::Project, EPluginType::Project},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Path).ToUtf8());
		EXPECT_EQ(FPluginDiscovery::PluginTypeForPath(FString(Case.Path), Folders, Case.Otherwise), Case.Expected);
	}
	// Without a project file the project folder counts for nothing.
	Folders.bProjectFilePathSet = false;
	// The path of the project file is still filled in; the flag alone turns the match off, and the
	// fallback External comes back.
	EXPECT_EQ(FPluginDiscovery::PluginTypeForPath(FString(u"/g/Plugins/A/A.kplugin"), Folders, EPluginType::External), EPluginType::External);
}

TEST(PluginComponents, TheManagerReadsItsCommandLineAndAsksThroughItsEnvironment)
{
	// The project asks for Needy, which in turn needs Lost, and no such plugin is installed.
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Needy", "Enabled": true } ] })");
	Install.Write("Engine/Plugins/Extra/Extra.kplugin", Descriptor(1));
	Install.Write("Engine/Plugins/Quiet/Quiet.kplugin", Descriptor(1));
	// Off by default, so the project's entry is the one thing that requests it.
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
	// The engine's own command line asks for something else.
	FCommandLine::Set(TEXT("-EnablePlugins=Quiet"));
	auto Owned = std::make_unique<FTestEnvironment>();
	// Taken before ownership moves into the manager. The object itself does not move, so the
	// reference stays good for as long as the manager lives.
	FTestEnvironment& Environment = *Owned;
	Environment.CommandLine = TEXT("-EnablePlugins=Extra");
	Environment.Answers = {EAppReturnType::Yes};
	FPluginManager Manager(std::move(Owned));

	FLogCapture Log;
	ASSERT_TRUE(Manager.ConfigureEnabledPlugins());
	// Quiet is missing from the result, which shows that the engine's command line was not
	// consulted; Needy is missing because its disabling was accepted.
	EXPECT_EQ(Names(Manager.ListEnabledPlugins()), "Extra");
	// One question, answered yes: Needy is switched off through the environment, not in the project file.
	ASSERT_EQ(Environment.Asked.Num(), 2);
	EXPECT_EQ(Environment.Asked[0].GetKey().ToUtf8(), "DisablePluginMessage_MissingDependency");
	EXPECT_EQ(Environment.SwitchedOff, (TArray<FString>{TEXT("Needy")}));
	EXPECT_TRUE(IProjectManager::Get().GetCurrentProject()->Plugins[0].Enabled);
}

TEST(PluginComponents, OneDisableQuestionForEveryKindOfFailure)
{
	FInstall Install;
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
	// The bar is set by the plugin being depended on: Sealed refuses dependents, whoever they are.
	Install.Write("Game/Plugins/Sealed/Sealed.kplugin", Descriptor(1, "\t\"Sealed\": true"));
	Install.Write("Game/Plugins/Banned/Banned.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/UsesSealed/UsesSealed.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Sealed\", \"Enabled\": true } ]"));
	// Here the bar is set by the dependent itself, which both references Banned and lists it as
	// disallowed. Banned alone has nothing wrong with it.
	Install.Write("Game/Plugins/UsesBanned/UsesBanned.kplugin",
		Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Banned\", \"Enabled\": true } ],\n\t\"DisallowedPlugins\": [ \"Banned\" ]"));
	const auto Manager = Install.Discover();
	struct FCase
	{
		const char* Request;
		const char* MessageKey;
		const char* Caption;
		const char* Line;
		const char* Message;
		const char* CaptionKey;
	};
	// The first row requests a plugin that does not exist, so both names in its log line are the
	// same. In the others the request is found and its dependency is the trouble, so the two names
	// differ. Both missing-plugin rows share one caption key, and both illegal-dependency rows
	// share another.
	const FCase Cases[] = {
		{"Lost", "DisablePluginMessage_NotFound", "Missing Plugin", "Disabled plugin 'Lost' due to missing plugin 'Lost', continuing.",
			"This project requires the 'Lost' plugin, which could not be found. Would you like to disable it and continue?\n\n"
			"If you do, you will no longer be able to open any assets created with it. If not, the application will close.",
			"DisablePluginCaption"},
		{"Needy", "DisablePluginMessage_MissingDependency", "Missing Plugin", "Disabled plugin 'Needy' due to missing plugin 'Lost', continuing.",
			"This project requires the 'Needy' plugin, which has a missing dependency on the 'Lost' plugin.\n\nWould you like to disable it?\n\n"
			"If you do, you will no longer be able to open any assets created with it. If not, the application will close.",
			"DisablePluginCaption"},
		{"UsesSealed", "DisablePluginMessage_IllegalDependency", "Illegal Dependency",
			"Disabled plugin 'UsesSealed' due to sealed dependency on plugin 'Sealed', continuing.",
			"This project requires the 'UsesSealed' plugin, which has an illegal dependency on the sealed 'Sealed' plugin.\n\nWould you like to disable it?\n\n"
			"If you do, you will no longer be able to open any assets created with it. If not, the application will close.",
			"DisablePluginCaption_IllegalDependency"},
		{"UsesBanned", "DisablePluginMessage_DisallowedDependency", "Illegal Dependency",
			"Disabled plugin 'UsesBanned' due to disallowed dependency on plugin 'Banned', continuing.",
			"This project requires the 'UsesBanned' plugin, which has a disallowed dependency on the 'Banned' plugin.\n\nWould you like to disable it?\n\n"
			"If you do, you will no longer be able to open any assets created with it. If not, the application will close.",
			"DisablePluginCaption_IllegalDependency"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Request);
		// A new environment for each row, so that the answers start again at the first and the
		// counts below cover one request.
		FTestEnvironment Environment;
		Environment.Answers = {EAppReturnType::Yes};
		FSelectedPlugins Selected;
		FLogCapture Log;
		// True means that startup may go on, not that the plugin was enabled: the selection is
		// still empty at the end of the row.
		EXPECT_TRUE(FPluginEnabling(Environment, Manager->GetPluginVersionsByName()).EnableRequest(FPluginReferenceDescriptor(FString(Case.Request), true), Selected));
		ASSERT_EQ(Environment.Asked.Num(), 2);
		EXPECT_EQ(Environment.Asked[0].GetKey().ToUtf8(), Case.MessageKey);
		EXPECT_EQ(Environment.Asked[1].ToString().ToUtf8(), Case.Caption);
		FilesTests::ExpectText(Environment.Asked[0], "PluginManager", Case.MessageKey, Case.Message);
		FilesTests::ExpectText(Environment.Asked[1], "PluginManager", Case.CaptionKey, Case.Caption);
		EXPECT_EQ(Environment.Types, (TArray<EAppMsgType::Type>{EAppMsgType::YesNo}));
		EXPECT_EQ(Environment.SwitchedOff, (TArray<FString>{FString(Case.Request)}));
		EXPECT_TRUE(Log.Contains(FString(Case.Line)));
		EXPECT_TRUE(Selected.IsEmpty());
	}
}

// Switching the requesting plugin off needs a project and a project edit
// that works: without a project nobody is asked; an edit that fails shows
// its reason. Either way the request fails, naming the missing plugin.
TEST(PluginComponents, ADisableNeedsAProjectAndAnEditThatWorks)
{
	for (const bool bProject : {false, true})
	{
		SCOPED_TRACE(bProject);
		FInstall Install(bProject);
		Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
		// Lies outside the folders that discovery searches, ready to be added by hand when there
		// is no project.
		Install.Write("Elsewhere/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ]"));
		const auto Manager = Install.Discover();
		if (!bProject)
		{
			// Without a project the Game folder's copy is not picked up. If this one were not
			// added, the request would fail over Needy itself and the error below would not name
			// Lost.
			ASSERT_TRUE(Manager->AddToPluginsList(Install.Path("Elsewhere/Needy/Needy.kplugin"), nullptr));
		}
		FTestEnvironment Environment;
		Environment.Answers = {EAppReturnType::Yes};
		// Makes the edit fail even though the user says yes.
		Environment.EditFailure = TEXT("The project file is read-only.");
		FSelectedPlugins Selected;
		FLogCapture Log;
		EXPECT_FALSE(FPluginEnabling(Environment, Manager->GetPluginVersionsByName()).EnableRequest(FPluginReferenceDescriptor(TEXT("Needy"), true), Selected));
		if (bProject)
		{
			// Asked, answered yes, and the failed edit's reason shown in a plain message box.
			ASSERT_EQ(Environment.Types, (TArray<EAppMsgType::Type>{EAppMsgType::YesNo, EAppMsgType::Ok}));
			// Index 2 is the message of the second dialog: 0 and 1 hold the question and its
			// title.
			EXPECT_EQ(Environment.Asked[2].ToString().ToUtf8(), "The project file is read-only.");
		}
		else
		{
			// The answer and the edit failure are set up here too, but neither is reached.
			EXPECT_TRUE(Environment.Types.IsEmpty());
		}
		// The same single error in both rounds, and it names the missing dependency rather than
		// the plugin requested.
		EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error), (TArray<FString>{TEXT("Unable to load plugin 'Lost'. Aborting.")}));
		// This line belongs to a disable that worked, so it must not appear after a refused or
		// failed one.
		EXPECT_FALSE(Log.Contains(TEXT("Disabled plugin")));
		EXPECT_TRUE(Selected.IsEmpty());
	}
}
