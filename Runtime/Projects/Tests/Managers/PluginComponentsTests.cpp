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
		TArray<EAppReturnType::Type> Answers;
		TArray<FText> Asked;
		TArray<FString> SwitchedOff;
		bool bUnattended = false;

		FString GetCommandLine() const override { return CommandLine; }
		FPluginTargetSettings GetTargetSettings() const override
		{
			FPluginTargetSettings Settings = FDefaultPluginEnvironment::GetTargetSettings();
			Settings.bUnattended = bUnattended;
			return Settings;
		}
		EAppReturnType::Type OpenMessageDialog(EAppMsgType::Type, const FText& Message, const FText* Title) override
		{
			Asked.Add(Message);
			Asked.Add(Title ? *Title : FText());
			return Asked.Num() / 2 <= Answers.Num() ? Answers[Asked.Num() / 2 - 1] : EAppReturnType::No;
		}
		bool SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText&) override
		{
			if (!bEnabled)
			{
				SwitchedOff.Add(PluginName);
			}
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
		EPluginType Otherwise;
		EPluginType Expected;
	};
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
	EXPECT_EQ(FPluginDiscovery::PluginTypeForPath(FString(u"/g/Plugins/A/A.kplugin"), Folders, EPluginType::External), EPluginType::External);
}

TEST(PluginComponents, TheManagerReadsItsCommandLineAndAsksThroughItsEnvironment)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Needy", "Enabled": true } ] })");
	Install.Write("Engine/Plugins/Extra/Extra.kplugin", Descriptor(1));
	Install.Write("Engine/Plugins/Quiet/Quiet.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
	// The engine's own command line asks for something else.
	FCommandLine::Set(TEXT("-EnablePlugins=Quiet"));
	auto Owned = std::make_unique<FTestEnvironment>();
	FTestEnvironment& Environment = *Owned;
	Environment.CommandLine = TEXT("-EnablePlugins=Extra");
	Environment.Answers = {EAppReturnType::Yes};
	FPluginManager Manager(std::move(Owned));

	FLogCapture Log;
	ASSERT_TRUE(Manager.ConfigureEnabledPlugins());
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
	Install.Write("Game/Plugins/Sealed/Sealed.kplugin", Descriptor(1, "\t\"Sealed\": true"));
	Install.Write("Game/Plugins/Banned/Banned.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/UsesSealed/UsesSealed.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Sealed\", \"Enabled\": true } ]"));
	Install.Write("Game/Plugins/UsesBanned/UsesBanned.kplugin",
		Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Banned\", \"Enabled\": true } ],\n\t\"DisallowedPlugins\": [ \"Banned\" ]"));
	const auto Manager = Install.Discover();
	struct FCase
	{
		const char* Request;
		const char* MessageKey;
		const char* Caption;
		const char* Line;
	};
	const FCase Cases[] = {
		{"Lost", "DisablePluginMessage_NotFound", "Missing Plugin", "Disabled plugin 'Lost' due to missing plugin 'Lost', continuing."},
		{"Needy", "DisablePluginMessage_MissingDependency", "Missing Plugin", "Disabled plugin 'Needy' due to missing plugin 'Lost', continuing."},
		{"UsesSealed", "DisablePluginMessage_IllegalDependency", "Illegal Dependency",
			"Disabled plugin 'UsesSealed' due to sealed dependency on plugin 'Sealed', continuing."},
		{"UsesBanned", "DisablePluginMessage_DisallowedDependency", "Illegal Dependency",
			"Disabled plugin 'UsesBanned' due to disallowed dependency on plugin 'Banned', continuing."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Request);
		FTestEnvironment Environment;
		Environment.Answers = {EAppReturnType::Yes};
		FSelectedPlugins Selected;
		FLogCapture Log;
		EXPECT_TRUE(FPluginEnabling(Environment, Manager->GetPluginVersionsByName()).EnableRequest(FPluginReferenceDescriptor(FString(Case.Request), true), Selected));
		ASSERT_EQ(Environment.Asked.Num(), 2);
		EXPECT_EQ(Environment.Asked[0].GetKey().ToUtf8(), Case.MessageKey);
		EXPECT_EQ(Environment.Asked[1].ToString().ToUtf8(), Case.Caption);
		EXPECT_EQ(Environment.SwitchedOff, (TArray<FString>{FString(Case.Request)}));
		EXPECT_TRUE(Log.Contains(FString(Case.Line)));
		EXPECT_TRUE(Selected.IsEmpty());
	}
}
