// The decision record: why each plugin is on or off, as the manager decided
// it, on small installations shaped like the sample game.

#include "PluginTestHelpers.h"

#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <filesystem>

using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::InstallLibrary;

namespace
{
	// The sample game's project: ArenaRules and SoundBank on, LevelTools off,
	// SpectatorHud on except for the Server target.
	const char* const SampleProject = R"({ "FileVersion": 3, "Plugins": [
		{ "Name": "ArenaRules", "Enabled": true },
		{ "Name": "SoundBank", "Enabled": true },
		{ "Name": "LevelTools", "Enabled": false },
		{ "Name": "SpectatorHud", "Enabled": true, "TargetDenyList": [ "Server" ] } ] })";

	// The sample game's plugins; OnlineCore's runtime module is a real library.
	void WriteSamplePlugins(const FInstall& Install)
	{
		// Two modules in this order: the test reads them back as Modules[0] and Modules[1]. Their
		// phases differ, PostConfigInit and Default, so the test has to run both phases to have
		// both decided.
		Install.Write("Engine/Plugins/Online/OnlineCore/OnlineCore.kplugin", Descriptor(2, R"(	"EnabledByDefault": true,
	"Modules": [
		{ "Name": "KxTestGood", "Type": "Runtime", "LoadingPhase": "PostConfigInit" },
		{ "Name": "OnlineCoreEditor", "Type": "Editor", "LoadingPhase": "Default" } ])"));
		// The PostConfigInit phase really loads this module and the test expects the outcome
		// Loaded, so the library has to be on disk. OnlineCoreEditor gets none, as an Editor
		// module is left out for the Server target.
		InstallLibrary(Install, "Engine/Plugins/Online/OnlineCore", "libKxTestGood.so");
		// On by default, so it is the project's "Enabled": false that turns LevelTools off. That
		// is why its decision names the project's reference as the source.
		Install.Write("Engine/Plugins/Editor/LevelTools/LevelTools.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
		// Off by default, which leaves the project's reference as the one thing that can turn
		// SoundBank on.
		Install.Write("Engine/Plugins/Audio/SoundBank/SoundBank.kplugin", Descriptor(4, "\t\"EnabledByDefault\": false"));
		// With no default of its own and no reference anywhere, Quiet ends as NotRequested rather
		// than Disabled, with an empty chain.
		Install.Write("Engine/Plugins/Editor/Quiet/Quiet.kplugin", Descriptor(1));
		// This reference keeps OnlineCore on when the second case disables it on the command line.
		// It is also where the NeededBy entry "ArenaRules" comes from.
		Install.Write("Game/Plugins/ArenaRules/ArenaRules.kplugin", Descriptor(3, "\t\"Plugins\": [ { \"Name\": \"OnlineCore\", \"Enabled\": true } ]"));
		Install.Write("Game/Plugins/SpectatorHud/SpectatorHud.kplugin", Descriptor(1));
	}

	// Looks a plugin up by name and returns a reference into the record, valid as long as that
	// record is left alone. A missing name counts as a test failure but does not stop the test.
	const FPluginDecision& Find(const FPluginDecisionRecord& Record, const char* Name)
	{
		const FPluginDecision* Decision = Record.Find(FString(Name));
		EXPECT_NE(Decision, nullptr) << Name;
		// Static, so that the reference returned for a missing name outlives the call. Callers can
		// go on reading fields and fail on their values instead of following a null pointer.
		static const FPluginDecision None;
		return Decision ? *Decision : None;
	}

	// Writes a request chain as one string so that a single comparison checks names, order and
	// length: {"Bad", "A"} becomes "Bad -> A", and an empty chain becomes "".
	std::string Join(const TArray<FString>& Names)
	{
		std::string Text;
		for (const FString& Name : Names)
		{
			Text += (Text.empty() ? "" : " -> ") + Name.ToUtf8();
		}
		return Text;
	}

	// Puts each request that had no effect on its own line as "request: reason". Comparing the
	// whole text then also catches an entry that is extra, repeated or out of order.
	std::string Ineffective(const FPluginDecisionRecord& Record)
	{
		std::string Text;
		for (const FIneffectiveRequest& Request : Record.IneffectiveRequests)
		{
			Text += Request.Request.ToUtf8() + ": " + Request.Reason.ToUtf8() + "\n";
		}
		return Text;
	}
}

// Runs two start-up phases on the sample game as a server, once with an empty command line and
// once with a -DisablePlugins option, and then compares the decision record field by field. A
// rescan and another pass at the end check that repeating the work adds nothing to it.
TEST(PluginDecisions, TheSampleGameSaysWhyEachPluginIsOnOrOff)
{
	// What the record should hold for one plugin. Chain is in the form Join gives, so it is empty
	// for a plugin that nothing requested.
	struct FPluginCase
	{
		const char* Name;
		EPluginDecisionState::Type State;
		EPluginOffReason::Type OffReason;
		EPluginRequestSource::Type Source;
		const char* Chain;
		const char* Reason;
	};
	// Plugins may name just some of the installed plugins, as the second case does. Ineffective is
	// compared whole, so it has to list each request without effect.
	struct FCase
	{
		const char16_t* CommandLine;
		std::vector<FPluginCase> Plugins;
		const char* Ineffective;
	};
	// OnlineCore shows the difference between the cases. At first it has a request of its own, its
	// default, so it is Enabled with itself as the chain. With the default cancelled by the
	// command line, what remains is the need of ArenaRules, so it is EnabledAsDependency with the
	// chain "ArenaRules -> OnlineCore".
	const FCase Cases[] = {
		{u"",
			{
				{"OnlineCore", EPluginDecisionState::Enabled, EPluginOffReason::None, EPluginRequestSource::EnabledByDefault, "OnlineCore",
					"enabled by default; needed by ArenaRules"},
				{"ArenaRules", EPluginDecisionState::Enabled, EPluginOffReason::None, EPluginRequestSource::ProjectReference, "ArenaRules",
					"the project's reference"},
				{"SoundBank", EPluginDecisionState::Enabled, EPluginOffReason::None, EPluginRequestSource::ProjectReference, "SoundBank",
					"the project's reference"},
				{"SpectatorHud", EPluginDecisionState::Disabled, EPluginOffReason::TargetDenied, EPluginRequestSource::ProjectReference,
					"SpectatorHud", "the project's reference denies the Server target"},
				{"LevelTools", EPluginDecisionState::Disabled, EPluginOffReason::DisabledByRequest, EPluginRequestSource::ProjectReference,
					"LevelTools", "the project's reference switches it off"},
				{"Quiet", EPluginDecisionState::NotRequested, EPluginOffReason::None, EPluginRequestSource::None, "",
					"not enabled by default, and nothing requests it"},
			},
			""},
		// Switching a dependency off on the command line has no effect while ArenaRules needs it.
		{u"-DisablePlugins=NoSuchPlugin,OnlineCore",
			{
				{"OnlineCore", EPluginDecisionState::EnabledAsDependency, EPluginOffReason::None, EPluginRequestSource::Dependency,
					"ArenaRules -> OnlineCore", "needed by ArenaRules"},
				{"ArenaRules", EPluginDecisionState::Enabled, EPluginOffReason::None, EPluginRequestSource::ProjectReference, "ArenaRules",
					"the project's reference"},
			},
			"-DisablePlugins=NoSuchPlugin: no plugin of that name\n-DisablePlugins=OnlineCore: still required by ArenaRules\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.CommandLine).ToUtf8());
		// A new installation for each case, so that no file or decision of the first case reaches
		// the second.
		FInstall Install(true, SampleProject);
		WriteSamplePlugins(Install);
		FCommandLine::Set(Case.CommandLine);
		// The Server target is what makes SpectatorHud's TargetDenyList apply and what rules out
		// the Editor module. Both expectations below depend on it.
		FApp::SetBuildTargetType(EBuildTargetType::Server);
		const auto Manager = Install.Discover();
		FLogCapture Log;
		// These two calls fill the record read below, one Phases entry each. They are asserts
		// because the later checks mean little if a phase fails.
		ASSERT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
		ASSERT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));

		// A reference to the manager's own record, not a copy. After the rescan further down the
		// record is fetched again instead of being read through this name.
		const FPluginDecisionRecord& Record = Manager->GetDecisionRecord();
		// One entry per discovered plugin, in the order of the plugin list.
		ASSERT_EQ(Record.Plugins.Num(), Manager->ListAllPlugins().Num());
		// The counts were asserted equal just before, which keeps Index within both lists.
		for (int32 Index = 0; Index < Record.Plugins.Num(); ++Index)
		{
			EXPECT_EQ(Record.Plugins[Index].Name, Manager->ListAllPlugins()[Index]->GetName());
		}
		for (const FPluginCase& Expected : Case.Plugins)
		{
			SCOPED_TRACE(Expected.Name);
			const FPluginDecision& Decision = Find(Record, Expected.Name);
			EXPECT_EQ(Decision.State, Expected.State);
			EXPECT_EQ(Decision.OffReason, Expected.OffReason);
			EXPECT_EQ(Decision.Origin.Source, Expected.Source);
			EXPECT_EQ(Join(Decision.Origin.Chain), Expected.Chain);
			EXPECT_EQ(Decision.Reason.ToUtf8(), Expected.Reason);
		}
		// Empty in the first case. In the second, two lines in the order the option names them:
		// first the unknown plugin, then the one still required.
		EXPECT_EQ(Ineffective(Record), Case.Ineffective);
		EXPECT_TRUE(Record.FailedPlugin.IsEmpty());

		// Where the requests came from.
		EXPECT_EQ(Find(Record, "ArenaRules").Origin.Where, Install.Path("Game/Game.kproject"));
		// For a plugin requested directly, the root of the chain is the request itself, so
		// RootSource equals Source.
		EXPECT_EQ(Find(Record, "ArenaRules").Origin.RootSource, EPluginRequestSource::ProjectReference);
		// The first case has OnlineCore Enabled through its own descriptor, so Where is that file.
		// The second has it EnabledAsDependency, and its root is then the project's reference to
		// ArenaRules, the start of the chain.
		if (Find(Record, "OnlineCore").State == EPluginDecisionState::Enabled)
		{
			EXPECT_EQ(Find(Record, "OnlineCore").Origin.Where, Install.Path("Engine/Plugins/Online/OnlineCore/OnlineCore.kplugin"));
		}
		else
		{
			EXPECT_EQ(Find(Record, "OnlineCore").Origin.RootSource, EPluginRequestSource::ProjectReference);
		}
		// The same in both cases: who needs a plugin is recorded even when the plugin is also on
		// by its own default.
		EXPECT_EQ(Find(Record, "OnlineCore").NeededBy, (TArray<FString>{TEXT("ArenaRules")}));

		// Its modules: the runtime one loaded in its phase, the editor one not for a server.
		const TArray<FModuleDecision>& Modules = Find(Record, "OnlineCore").Modules;
		// An assert, since the next lines index both entries.
		ASSERT_EQ(Modules.Num(), 2);
		EXPECT_EQ(Modules[0].Outcome, EModuleOutcome::Loaded);
		EXPECT_EQ(Modules[0].LoadingPhase, ELoadingPhase::PostConfigInit);
		EXPECT_EQ(Modules[1].Outcome, EModuleOutcome::NotForThisTarget);
		EXPECT_EQ(Modules[1].Reason.ToUtf8(), "Editor module, not for a server");

		// Two entries for the two phases run above, in the order they were run.
		ASSERT_EQ(Record.Phases.Num(), 2);
		EXPECT_EQ(Record.Phases[0].Phase, ELoadingPhase::PostConfigInit);
		EXPECT_TRUE(Record.Phases[1].bSucceeded);
		// A single copy is installed, so the version list has one entry, and it is the chosen one.
		ASSERT_EQ(Find(Record, "OnlineCore").Versions.Num(), 1);
		EXPECT_TRUE(Find(Record, "OnlineCore").Versions[0].bChosen);

		// A second pass over what is still off finds the same reasons, once.
		Manager->RescanPlugins();
		// OnlineCore is already on by now, while SpectatorHud is decided again. The list of
		// requests without effect must not grow to four lines in the second case.
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		EXPECT_EQ(Ineffective(Manager->GetDecisionRecord()), Case.Ineffective);
		EXPECT_EQ(Find(Manager->GetDecisionRecord(), "SpectatorHud").OffReason, EPluginOffReason::TargetDenied);
		EXPECT_EQ(Find(Manager->GetDecisionRecord(), "OnlineCore").NeededBy, (TArray<FString>{TEXT("ArenaRules")}));
	}
}

// Installs rivals under two names and checks the reason given for each copy. Shared shows that the
// place counts before the number: the project's version 1 beats the engine's version 5. Tool shows
// that between project copies the higher number wins, and on a tie the one found first.
TEST(PluginDecisions, RivalVersionsSayWhyOneWasChosen)
{
	FInstall Install;
	Install.Write("Engine/Plugins/Shared/Shared.kplugin", Descriptor(5));
	Install.Write("Game/Plugins/Shared/Shared.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/A/Tool/Tool.kplugin", Descriptor(2));
	Install.Write("Game/Plugins/B/Tool/Tool.kplugin", Descriptor(3));
	Install.Write("Game/Plugins/C/Tool/Tool.kplugin", Descriptor(3));
	const auto Manager = Install.Discover();
	// No configuring pass and no phase has run: the choice between versions is already recorded
	// once discovery is done.
	const FPluginDecisionRecord& Record = Manager->GetDecisionRecord();

	// Prints one line per recorded version in the record's order, with the path relative to the
	// installation so that the expected text doesn't depend on where the test folder lies.
	const auto Versions = [&Install, &Record](const char* Name)
	{
		std::string Text;
		for (const FPluginVersionDecision& Version : Find(Record, Name).Versions)
		{
			// Skips the root and the slash after it. With a root of 20 characters the relative
			// path starts at index 21.
			std::string Path = Version.DescriptorPath.ToUtf8().substr(Install.Root().ToUtf8().size() + 1);
			Text += std::to_string(Version.Version) + (Version.bChosen ? " chosen " : " passed over ") + Path + ": " + Version.Reason.ToUtf8() + "\n";
		}
		return Text;
	};
	EXPECT_EQ(Versions("Shared"),
		"5 passed over Engine/Plugins/Shared/Shared.kplugin: the project's copy (" + Install.Path("Game/Plugins/Shared/Shared.kplugin").ToUtf8() +
			") comes first\n"
			"1 chosen Game/Plugins/Shared/Shared.kplugin: a project plugin comes before the engine's copy\n");
	// Copy C is reported here even though a copy of an equal version is not filed among the
	// plugin's versions. The record is thus the place where a maintainer can see that it was
	// ignored.
	EXPECT_EQ(Versions("Tool"),
		"2 passed over Game/Plugins/A/Tool/Tool.kplugin: a newer version (v3) is installed at " + Install.Path("Game/Plugins/B/Tool/Tool.kplugin").ToUtf8() +
			"\n"
			"3 chosen Game/Plugins/B/Tool/Tool.kplugin: the newest version (v3)\n"
			"3 passed over Game/Plugins/C/Tool/Tool.kplugin: the same version (v3) is found first at " +
			Install.Path("Game/Plugins/B/Tool/Tool.kplugin").ToUtf8() + "; this copy is ignored\n");
}

// The project asks for Bad, Bad needs A, and A needs Lost, which is not installed. The two answers
// to the resulting question separate a start-up that goes on without Bad from one that fails, and
// the failing one is then repaired by installing Lost.
TEST(PluginDecisions, AFailedRequestIsRecordedWithItsChainAndRetriedByLaterPhases)
{
	// Answer is what the dialog returns, and bStarts is the result expected from each of the three
	// phases under that answer.
	struct FCase
	{
		EAppReturnType::Type Answer;
		bool bStarts;
	};
	for (const FCase Case : {FCase{EAppReturnType::No, false}, FCase{EAppReturnType::Yes, true}})
	{
		SCOPED_TRACE(Case.bStarts);
		FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Bad", "Enabled": true } ] })");
		// Neither asks for itself: only the project's reference to Bad requests them.
		Install.Write("Game/Plugins/Bad/Bad.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"A\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
		// Lost has no file yet. It is written near the end of the failing case.
		Install.Write("Game/Plugins/A/A.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Lost\", \"Enabled\": true } ],\n\t\"EnabledByDefault\": false"));
		// The checks below count the dialogs shown, so the questions have to be asked rather than
		// skipped as in an unattended run.
		FApp::SetUnattended(false);
		const auto Manager = Install.Discover();
		FScopedMessageDialogScript Dialog({Case.Answer});
		FLogCapture Log;
		for (const ELoadingPhase::Type Phase : {ELoadingPhase::PostConfigInit, ELoadingPhase::PreDefault, ELoadingPhase::Default})
		{
			// With Yes, the first phase switches Bad off and the later two have nothing left to
			// ask, which makes one dialog. With No, each phase fails on the same missing plugin,
			// which makes three.
			EXPECT_EQ(Manager->LoadModulesForEnabledPlugins(Phase), Case.bStarts);
		}
		// A failed pass keeps its names, so each later phase tries (and asks)
		// again; the host stops start-up at the first failed phase instead.
		EXPECT_EQ(Dialog.GetShown().Num(), Case.bStarts ? 1 : 3);

		const FPluginDecisionRecord& Record = Manager->GetDecisionRecord();
		const FPluginDecision& A = Find(Record, "A");
		// A is off with the same reason under either answer, since the answer concerns the
		// project's reference to Bad and A's own trouble is the missing Lost.
		EXPECT_EQ(A.State, EPluginDecisionState::Disabled);
		EXPECT_EQ(A.OffReason, EPluginOffReason::MissingDependency);
		EXPECT_EQ(A.Reason.ToUtf8(), "needs 'Lost', which could not be found");
		// The chain ends with the plugin the decision is about. Lost is not an installed plugin,
		// so it appears in A's reason and in the failure message instead.
		EXPECT_EQ(Join(A.Origin.Chain), "Bad -> A");
		const FPluginDecision& Bad = Find(Record, "Bad");
		EXPECT_EQ(Bad.State, EPluginDecisionState::Disabled);
		ASSERT_EQ(Record.Phases.Num(), 3);
		EXPECT_EQ(Record.Phases[2].bSucceeded, Case.bStarts);
		// Switching Bad off settles the matter, so no failure is on record and the checks of the
		// failure below do not apply.
		if (Case.bStarts)
		{
			EXPECT_EQ(Bad.OffReason, EPluginOffReason::SwitchedOffByUser);
			EXPECT_TRUE(Record.FailedPlugin.IsEmpty());
			continue;
		}
		EXPECT_EQ(Bad.OffReason, EPluginOffReason::DisabledDependency);
		// The failure names the plugin at the end of the chain, the one that is missing, and not
		// Bad, which the project asked for.
		EXPECT_EQ(Record.FailedPlugin.ToUtf8(), "Lost");
		EXPECT_EQ(Record.FailureMessage.ToUtf8(), "The 'Lost' plugin could not be found (Bad -> A -> Lost; requested by the project's reference in " +
													  Install.Path("Game/Game.kproject").ToUtf8() + ")");
		// Something new may settle it: the next phase tries again.
		Install.Write("Game/Plugins/Lost/Lost.kplugin", Descriptor(1));
		// The rescan has to come before the next phase, because Lost was written to disk after
		// discovery and the manager does not know it yet.
		Manager->RescanPlugins();
		EXPECT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostDefault));
		// With Lost found, the same chain now succeeds: A goes from Disabled to
		// EnabledAsDependency, as Bad still needs it and it is off by default.
		EXPECT_EQ(Find(Manager->GetDecisionRecord(), "A").State, EPluginDecisionState::EnabledAsDependency);
	}
}

// Follows a failing library from the module's decision up to the start-up's failure message, to
// check that the system's own error text is not lost on the way.
TEST(PluginDecisions, AModuleThatFailsKeepsTheSystemErrorAndTheFoldersSearched)
{
	FInstall Install;
	// The module states no loading phase, and the test expects it to be tried in Default.
	Install.Write("Game/Plugins/Broken/Broken.kplugin", Descriptor(1, "\t\"Modules\": [ { \"Name\": \"KxGarbage\", \"Type\": \"Runtime\" } ]"));
	// The file has the right name in the right folder but its content is plain text. The module is
	// therefore found, and it is the system's loader that refuses it.
	Install.Write("Game/Plugins/Broken/Binaries/Linux/libKxGarbage.so", "not a library");
	const auto Manager = Install.Discover();
	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_FALSE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::Default));

	const FPluginDecision& Broken = Find(Manager->GetDecisionRecord(), "Broken");
	ASSERT_EQ(Broken.Modules.Num(), 1);
	const FModuleDecision& Module = Broken.Modules[0];
	EXPECT_EQ(Module.Outcome, EModuleOutcome::Failed);
	EXPECT_TRUE(Module.Reason.StartsWith(TEXT("Plugin 'Broken' failed to load because module 'KxGarbage' could not be loaded."))) << Module.Reason.ToUtf8();
	// Just the file name is looked for, as the rest of the text is the system's and may differ
	// between machines.
	EXPECT_TRUE(Module.OsError.Contains(TEXT("libKxGarbage.so"))) << Module.OsError.ToUtf8();
	ASSERT_FALSE(Module.SearchedPaths.IsEmpty());
	EXPECT_EQ(Module.SearchedPaths[0], Install.Path("Game/Plugins/Broken/Binaries/Linux"));
	// The phase it stopped is the start-up's first failure.
	EXPECT_EQ(Manager->GetDecisionRecord().FailedPlugin.ToUtf8(), "Broken");
	EXPECT_TRUE(Manager->GetDecisionRecord().FailureMessage.StartsWith(Module.Reason));
	EXPECT_TRUE(Manager->GetDecisionRecord().FailureMessage.Contains(Module.OsError));
}

// Puts one plugin behind each filter and runs a single pass, so that each reason has to stay with
// its own plugin. The plugins are off by default, which makes the reference or the option under
// test their only request.
TEST(PluginDecisions, EachFilterThatKeepsAPluginOffIsNamed)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [
		{ "Name": "Host", "Enabled": true },
		{ "Name": "NotHere", "Enabled": true, "PlatformDenyList": [ "LinuxServer" ] },
		{ "Name": "NotInShipping", "Enabled": true, "TargetConfigurationDenyList": [ "Development" ] },
		{ "Name": "Elsewhere", "Enabled": true, "SupportedTargetPlatforms": [ "Win64" ] },
		{ "Name": "WantsTwo", "Enabled": true, "Optional": true, "Version": 2 },
		{ "Name": "UsesSealed", "Enabled": true } ] })");
	// Starts with a comma because it is appended after another field. Descriptors with no other
	// field spell the setting out without the comma.
	const std::string Off = ",\n\t\"EnabledByDefault\": false";
	// The reference is optional, so Corp being filtered out does not fail Host, which is checked
	// to be on at the end.
	Install.Write("Game/Plugins/Host/Host.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Corp\", \"Enabled\": true, \"Optional\": true } ]" + Off));
	Install.Write("Enterprise/Plugins/Corp/Corp.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	for (const char* Name : {"NotHere", "NotInShipping", "Elsewhere", "WantsTwo", "Mac"})
	{
		Install.Write(std::string("Game/Plugins/") + Name + "/" + Name + ".kplugin", Descriptor(1, std::string("\t\"EnabledByDefault\": false")));
	}
	Install.Write("Game/Plugins/Sealed/Sealed.kplugin", Descriptor(1, "\t\"Sealed\": true" + Off));
	Install.Write("Game/Plugins/UsesSealed/UsesSealed.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Sealed\", \"Enabled\": true } ]" + Off));
	FCommandLine::Set(TEXT("-EnablePlugins=Mac"));
	// Takes the place of the plain descriptor the loop above wrote for Mac. The filter is now in
	// the plugin itself, so the expected reason speaks of the plugin and not of a reference.
	Install.Write("Game/Plugins/Mac/Mac.kplugin", Descriptor(1, "\t\"SupportedTargetPlatforms\": [ \"Mac\" ]" + Off));
	FApp::SetUnattended(false);
	// Matches the Development entry in the deny list of NotInShipping. With another configuration
	// that plugin would not be filtered.
	FApp::SetBuildConfiguration(EBuildConfiguration::Development);
	const auto Manager = Install.Discover();
	// UsesSealed is switched off in the project when asked.
	FScopedMessageDialogScript Dialog({EAppReturnType::Yes});
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	// One question for seven plugins that end up off: the filters, and the missing version of an
	// optional reference, switch a plugin off without asking. The dependency on a sealed plugin is
	// what asks.
	EXPECT_EQ(Dialog.GetShown().Num(), 1);

	struct FCase
	{
		const char* Name;
		EPluginOffReason::Type OffReason;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"Corp", EPluginOffReason::NotEnterpriseProject, "an Enterprise plugin, and the project is not an Enterprise project"},
		{"NotHere", EPluginOffReason::PlatformDenied, "the project's reference denies the LinuxServer platform"},
		{"NotInShipping", EPluginOffReason::ConfigurationDenied, "the project's reference denies the Development configuration"},
		{"Elsewhere", EPluginOffReason::PlatformDenied, "the project's reference does not list the LinuxServer platform as supported"},
		{"WantsTwo", EPluginOffReason::VersionNotFound, "the project's reference asks for version 2, which is not installed"},
		{"Mac", EPluginOffReason::PlatformDenied, "the plugin does not support the LinuxServer platform"},
		{"UsesSealed", EPluginOffReason::SwitchedOffByUser, "switched off in the project by the user: depends on the sealed plugin 'Sealed'"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FPluginDecision& Decision = Find(Manager->GetDecisionRecord(), Case.Name);
		EXPECT_EQ(Decision.State, EPluginDecisionState::Disabled);
		EXPECT_EQ(Decision.OffReason, Case.OffReason);
		EXPECT_EQ(Decision.Reason.ToUtf8(), Case.Reason);
	}
	// The chain is kept even though the filter stopped Corp, so the record still tells who wanted
	// it.
	EXPECT_EQ(Join(Find(Manager->GetDecisionRecord(), "Corp").Origin.Chain), "Host -> Corp");
	// For a request from the command line, Where holds the option with the one name concerned
	// instead of a file path.
	EXPECT_EQ(Find(Manager->GetDecisionRecord(), "Mac").Origin.Where.ToUtf8(), "-EnablePlugins=Mac");
	EXPECT_EQ(Find(Manager->GetDecisionRecord(), "Host").State, EPluginDecisionState::Enabled);
}

// Declining to load a plugin made for another engine version turns that plugin off, and the record
// keeps both the answer and the reason.
TEST(PluginDecisions, AnEngineVersionRefusedKeepsTheAnswer)
{
	FInstall Install;
	Install.Write("Game/Plugins/Future/Future.kplugin", Descriptor(1, "\t\"EngineVersion\": \"99.0.0\""));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();
	FScopedMessageDialogScript Dialog({EAppReturnType::No});
	FLogCapture Log;
	// The pass still succeeds: a declined plugin that nothing else needs is no failure.
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	const FPluginDecision& Future = Find(Manager->GetDecisionRecord(), "Future");
	EXPECT_EQ(Future.State, EPluginDecisionState::Disabled);
	EXPECT_EQ(Future.OffReason, EPluginOffReason::EngineVersionDeclined);
	EXPECT_EQ(Future.Answer.ToUtf8(), "No");
	EXPECT_EQ(Future.Reason.ToUtf8(), "made for engine version 99.0.0; the answer to loading it anyway was No");
	// The descriptor does not mention EnabledByDefault, yet this project plugin counts as on by
	// default. The engine plugin Quiet in the sample game, equally silent, does not.
	EXPECT_EQ(Future.Origin.Source, EPluginRequestSource::EnabledByDefault);
}

// A plugin that many others need lists each of them once, in the order they
// were selected, also past the length where the list is searched through a set.
TEST(PluginDecisions, APluginManyNeedListsEachNeederOnceInOrder)
{
	constexpr int NumUsers = 12;
	std::string Project = "{ \"FileVersion\": 3, \"Plugins\": [";
	for (int Index = 0; Index < NumUsers; ++Index)
	{
		// The first entry gets a space and the later ones a comma, which keeps the JSON list valid
		// without a trailing comma.
		Project += std::string(Index ? ", " : " ") + "{ \"Name\": \"User" + std::to_string(Index) + "\", \"Enabled\": true }";
	}
	FInstall Install(true, Project + " ] }");
	// An engine plugin with no default stated, so nothing but its users turns it on, hence
	// EnabledAsDependency below.
	Install.Write("Engine/Plugins/Hub/Hub.kplugin", Descriptor(1));
	for (int Index = 0; Index < NumUsers; ++Index)
	{
		const std::string Name = "User" + std::to_string(Index);
		// The last one names the hub twice, in two spellings.
		const std::string Extra = Index == NumUsers - 1 ? ", { \"Name\": \"hub\", \"Enabled\": true }" : "";
		// User11 ends up with two references, "Hub" and "hub". Expected still holds twelve names,
		// so the second spelling must not add User11 again.
		Install.Write("Game/Plugins/" + Name + "/" + Name + ".kplugin",
			Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Hub\", \"Enabled\": true }" + Extra + " ]"));
	}
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	TArray<FString> Expected;
	for (int Index = 0; Index < NumUsers; ++Index)
	{
		Expected.Add(FString(("User" + std::to_string(Index)).c_str()));
	}
	const FPluginDecision& Hub = Find(Manager->GetDecisionRecord(), "Hub");
	EXPECT_EQ(Hub.NeededBy, Expected);
	EXPECT_EQ(Hub.State, EPluginDecisionState::EnabledAsDependency);
	// Finding the text at position 0 with a search limited to position 0 is a starts-with test.
	// The rest of the sentence is left open.
	EXPECT_EQ(Hub.Reason.ToUtf8().rfind("needed by User0, User1, ", 0), 0u) << Hub.Reason.ToUtf8();
}

// The command line requests Top, and the needs run Top, Middle, Bottom, Leaf. Middle is also
// requested by the project, so it gets an origin of its own, while the plugins below it keep the
// chain by which they were reached first.
TEST(PluginDecisions, ADependencyKeepsItsWholeChainUnlessItIsRequestedItself)
{
	// The command line names Top in its own spelling; the project asks for Middle later.
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Middle", "Enabled": true } ] })");
	const std::string Off = ",\n\t\"EnabledByDefault\": false";
	// The lower-case spelling is deliberate: chains show names as the request wrote them, while
	// reasons use the plugin's own name. Hence "top -> middle -> Bottom" next to "needed by
	// Middle".
	Install.Write("Game/Plugins/Top/Top.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"middle\", \"Enabled\": true } ]" + Off));
	Install.Write("Game/Plugins/Middle/Middle.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Bottom\", \"Enabled\": true } ]" + Off));
	Install.Write("Game/Plugins/Bottom/Bottom.kplugin", Descriptor(1, "\t\"Plugins\": [ { \"Name\": \"Leaf\", \"Enabled\": true } ]" + Off));
	Install.Write("Game/Plugins/Leaf/Leaf.kplugin", Descriptor(1, "\t\"EnabledByDefault\": false"));
	FCommandLine::Set(TEXT("-EnablePlugins=top"));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	struct FCase
	{
		const char* Name;
		EPluginDecisionState::Type State;
		EPluginRequestSource::Type Source;
		const char* Chain;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"Top", EPluginDecisionState::Enabled, EPluginRequestSource::CommandLineEnable, "top", "requested by -EnablePlugins=top"},
		{"Middle", EPluginDecisionState::Enabled, EPluginRequestSource::ProjectReference, "Middle", "the project's reference; needed by Top"},
		{"Bottom", EPluginDecisionState::EnabledAsDependency, EPluginRequestSource::Dependency, "top -> middle -> Bottom", "needed by Middle"},
		{"Leaf", EPluginDecisionState::EnabledAsDependency, EPluginRequestSource::Dependency, "top -> middle -> Bottom -> Leaf", "needed by Bottom"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FPluginDecision& Decision = Find(Manager->GetDecisionRecord(), Case.Name);
		EXPECT_EQ(Decision.State, Case.State);
		EXPECT_EQ(Decision.Origin.Source, Case.Source);
		// Case.Name is a plain character pointer, so one side is made a std::string to compare the
		// text and not the addresses. Middle is the one row whose root is the project.
		EXPECT_EQ(Decision.Origin.RootSource, Case.Name == std::string("Middle") ? EPluginRequestSource::ProjectReference : EPluginRequestSource::CommandLineEnable);
		EXPECT_EQ(Join(Decision.Origin.Chain), Case.Chain);
		EXPECT_EQ(Decision.Reason.ToUtf8(), Case.Reason);
	}
	// The command line is shared by the whole process, so it is emptied again for whatever runs
	// next.
	FCommandLine::Set(TEXT(""));
}
