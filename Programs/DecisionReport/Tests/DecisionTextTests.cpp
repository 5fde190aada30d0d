// The record as report lines: every plugin and module line says why, the
// project's references show what was written and what came of it, and the
// failure message names the plugin, its chain and the request's origin.

#include "DecisionReportTestRecords.h"
#include "DecisionText.h"

#include "Descriptors/PluginReferenceDescriptor.h"

#include <gtest/gtest.h>

namespace
{
	// A name without a decision gives a null pointer; the && then yields false before State is
	// read, and the null is passed on to the formatter, which accepts it.
	std::string PluginLine(const FPluginDecisionRecord& Record, const TCHAR* Name)
	{
		const FPluginDecision* Decision = Record.Find(FString(Name));
		return FormatPluginLine(FString(Name), Decision && IsEnabledState(Decision->State), Decision).ToUtf8();
	}

	// Each line gets a line feed, the last one too, so expected texts end in "\n" and an empty
	// array gives an empty string.
	std::string Joined(const TArray<FString>& Lines)
	{
		std::string Text;
		for (const FString& Line : Lines)
		{
			Text += Line.ToUtf8() + "\n";
		}
		return Text;
	}
}

// Covers both sources of the text in brackets, a recorded reason and a derived phrase. The spacing
// is part of the check: "[enabled]" is followed by two spaces and "[disabled]" by one, so the
// names start in the same column.
TEST(DecisionTextTest, PluginLinesSayWhy)
{
	const FPluginDecisionRecord Record = MakeSampleRecord();
	// The manager's reason when it gave one, else a phrase from the request and the needers.
	EXPECT_EQ(PluginLine(Record, TEXT("OnlineCore")), "[enabled]  OnlineCore  (enabled by default; needed by ArenaRules)");
	// The sample gives this decision a reason of its own, which is printed word for word.
	EXPECT_EQ(PluginLine(Record, TEXT("SpectatorHud")), "[disabled] SpectatorHud  (the project's reference denies the Server target)");
	EXPECT_EQ(PluginLine(Record, TEXT("ArenaRules")), "[enabled]  ArenaRules  (the project's reference enables it)");
	EXPECT_EQ(PluginLine(Record, TEXT("LevelTools")), "[disabled] LevelTools  (switched off by the project's reference)");
	// NotRequested has no label of its own: it counts as not enabled and prints as "[disabled]".
	EXPECT_EQ(PluginLine(Record, TEXT("Unused")), "[disabled] Unused  (nothing requests it)");
	// No decision recorded: the state alone.
	EXPECT_EQ(FormatPluginLine(FString(TEXT("Bare")), true, nullptr).ToUtf8(), "[enabled]  Bare");
}

// Runs DescribeDecision on decisions whose Reason is empty, so each expected phrase has to be
// derived from the state, source, off reason and chain.
TEST(DecisionTextTest, FallbackPhrasesCoverEachStateAndFilter)
{
	struct FCase
	{
		const char* Description;
		EPluginDecisionState::Type State;
		EPluginRequestSource::Type Source;
		EPluginOffReason::Type OffReason;
		TArray<FString> Chain;
		const char* Expected;
	};
	// In the dependency row the chain A, B runs from the requester to the plugin and NeededBy is
	// empty, so the "A" in the phrase can only come from the chain. In rows that are switched off
	// for a cause of their own, such as a missing dependency, the phrase follows the off reason
	// and not the source.
	const FCase Cases[] = {
		{"dependency", EPluginDecisionState::EnabledAsDependency, EPluginRequestSource::Dependency, EPluginOffReason::None,
			{FString(TEXT("A")), FString(TEXT("B"))}, "needed by A"},
		{"command line", EPluginDecisionState::Enabled, EPluginRequestSource::CommandLineEnable, EPluginOffReason::None, {},
			"requested by -EnablePlugins="},
		{"enable all", EPluginDecisionState::Enabled, EPluginRequestSource::CommandLineEnableAll, EPluginOffReason::None, {},
			"requested by -EnableAllPlugins"},
		{"disabled on the command line", EPluginDecisionState::Disabled, EPluginRequestSource::CommandLineDisable,
			EPluginOffReason::DisabledByRequest, {}, "switched off by the command-line option -DisablePlugins="},
		{"missing dependency", EPluginDecisionState::Disabled, EPluginRequestSource::ProjectReference, EPluginOffReason::MissingDependency, {},
			"a plugin it needs is missing"},
		{"no engine plugins", EPluginDecisionState::Disabled, EPluginRequestSource::EnabledByDefault, EPluginOffReason::NoEnginePlugins, {},
			"an engine plugin, and -NoEnginePlugins is on"},
		{"enterprise", EPluginDecisionState::Disabled, EPluginRequestSource::ProjectReference, EPluginOffReason::NotEnterpriseProject, {},
			"an Enterprise plugin, and this is not an Enterprise project"},
	};
	// The description is streamed on failure because the rows share one EXPECT line and could not
	// be told apart otherwise.
	for (const FCase& Case : Cases)
	{
		FPluginDecision Decision = MakeDecision(TEXT("P"), Case.State, Case.Source, Case.Chain);
		Decision.OffReason = Case.OffReason;
		EXPECT_EQ(DescribeDecision(Decision).ToUtf8(), Case.Expected) << Case.Description;
	}
	// Kept out of the table because it needs Answer, for which FCase has no field.
	FPluginDecision Declined = MakeDecision(TEXT("P"), EPluginDecisionState::Disabled, EPluginRequestSource::ProjectReference);
	Declined.OffReason = EPluginOffReason::EngineVersionDeclined;
	Declined.Answer = FString(TEXT("No"));
	EXPECT_EQ(DescribeDecision(Declined).ToUtf8(), "made for another engine version; answered No");
}

// Follows one failed module through three steps, each taking away some detail, to show which text
// the line falls back to. Failed is changed in place, so the order of the steps matters.
TEST(DecisionTextTest, ModuleLinesSayWhyNotAndHowItFailed)
{
	const FPluginDecisionRecord Record = MakeSampleRecord();
	// The reference points into Record, which has to stay alive and unchanged while it is used.
	const FPluginDecision& Online = *Record.Find(FString(TEXT("OnlineCore")));
	EXPECT_EQ(FormatModuleLine(Online.Modules[0]).ToUtf8(), "Module OnlineCore: loaded");
	EXPECT_EQ(FormatModuleLine(Online.Modules[1]).ToUtf8(), "Module OnlineCoreEditor: not loaded (Editor module, not for a server)");

	FModuleDecision Failed = MakeModule(TEXT("ArenaRules"), EHostType::Runtime, ELoadingPhase::PreDefault, EModuleOutcome::Failed,
		TEXT("Plugin 'ArenaRules' failed to load because module 'ArenaRules' could not be loaded."));
	// While an OS error is present it replaces the module's Reason, which is absent from the
	// expected line. The formatter makes the library name from the module name: ArenaRules becomes
	// libArenaRules.so.
	Failed.OsError = FString(TEXT("cannot open shared object file: No such file or directory"));
	Failed.SearchedPaths = {FString(TEXT("/game/Plugins/ArenaRules/Binaries/Linux")), FString(TEXT("/build/Binaries"))};
	EXPECT_EQ(FormatModuleLine(Failed).ToUtf8(),
		"Module ArenaRules: FAILED (libArenaRules.so: cannot open shared object file: No such file or directory; "
		"searched /game/Plugins/ArenaRules/Binaries/Linux, /build/Binaries)");
	// An error that names the library already is not prefixed twice.
	Failed.OsError = FString(TEXT("/x/libArenaRules.so: undefined symbol: Foo"));
	// With no paths left, the "; searched ..." part must disappear entirely.
	Failed.SearchedPaths.Reset();
	EXPECT_EQ(FormatModuleLine(Failed).ToUtf8(), "Module ArenaRules: FAILED (/x/libArenaRules.so: undefined symbol: Foo)");
	// Without an OS error the failure text stands in.
	Failed.OsError.Reset();
	EXPECT_EQ(FormatModuleLine(Failed).ToUtf8(),
		"Module ArenaRules: FAILED (Plugin 'ArenaRules' failed to load because module 'ArenaRules' could not be loaded.)");

	// With no reason recorded, the phrase is built from the host type and can only say "this
	// target", since the module does not hold which target was running.
	const FModuleDecision NoReason =
		MakeModule(TEXT("Tool"), EHostType::DeveloperTool, ELoadingPhase::Default, EModuleOutcome::NotForThisTarget);
	EXPECT_EQ(FormatModuleLine(NoReason).ToUtf8(), "Module Tool: not loaded (DeveloperTool module, not for this target)");
	// A pending module was neither refused nor failed; the line names the loading phase it was
	// still waiting for.
	const FModuleDecision Pending = MakeModule(TEXT("Late"), EHostType::Runtime, ELoadingPhase::PostEngineInit, EModuleOutcome::Pending);
	EXPECT_EQ(FormatModuleLine(Pending).ToUtf8(), "Module Late: not loaded (its phase PostEngineInit was not reached)");
}

// A warning is the request as typed, then "had no effect:", then the recorded reason.
TEST(DecisionTextTest, IneffectiveRequestsAreWarnedAbout)
{
	const FPluginDecisionRecord Record = MakeSampleRecord();
	EXPECT_EQ(FormatIneffectiveRequest(Record.IneffectiveRequests[0]).ToUtf8(),
		"-DisablePlugins=NoSuchPlugin had no effect: no plugin of that name");
	EXPECT_EQ(FormatIneffectiveRequest(Record.IneffectiveRequests[1]).ToUtf8(),
		"-DisablePlugins=OnlineCore had no effect: still required by ArenaRules");
}

// The "written" part quotes members in the form they take in the project file; the outcome comes
// from the decision, or from the flags when there is none.
TEST(DecisionTextTest, ReferenceLineShowsWhatWasWrittenAndTheOutcome)
{
	const FPluginDecisionRecord Record = MakeSampleRecord();
	FPluginReferenceDescriptor Hud(FString(TEXT("SpectatorHud")), true);
	// Only members that say something are listed: this reference has a deny list, so no Optional,
	// Version or allow list shows up in its line.
	Hud.TargetDenyList.Add(EBuildTargetType::Server);
	EXPECT_EQ(FormatReferenceLine(Hud, Record.Find(Hud.Name), true, false).ToUtf8(),
		"SpectatorHud: written \"Enabled\": true, \"TargetDenyList\": [\"Server\"]; "
		"outcome: disabled (the project's reference denies the Server target)");

	FPluginReferenceDescriptor Optional(FString(TEXT("Extra")), true);
	Optional.Optional = true;
	Optional.Version = 3;
	Optional.PlatformAllowList = {FString(TEXT("LinuxServer")), FString(TEXT("Win64"))};
	// No decision and a false third argument give "not discovered", even though the reference
	// itself says enabled.
	EXPECT_EQ(FormatReferenceLine(Optional, nullptr, false, false).ToUtf8(),
		"Extra: written \"Enabled\": true, \"Optional\": true, \"Version\": 3, \"PlatformAllowList\": [\"LinuxServer\", \"Win64\"]; "
		"outcome: not discovered");
	const FPluginReferenceDescriptor Off(FString(TEXT("Tools")), false);
	// Again no decision, but the third argument is now true, so the line gives a state,
	// "disabled", instead of "not discovered".
	EXPECT_EQ(FormatReferenceLine(Off, nullptr, true, false).ToUtf8(), "Tools: written \"Enabled\": false; outcome: disabled");
}

TEST(DecisionTextTest, WhyGivesTheWholeChain)
{
	FPluginDecisionRecord Record = MakeSampleRecord();
	FPluginDecision& Online = Record.Plugins[1];
	// The sample's chain holds one name only; two are needed to see the arrow between them. The
	// chain is changed on this test's own copy of the record.
	Online.Origin.Chain = {FString(TEXT("ArenaRules")), FString(TEXT("OnlineCore"))};
	// The lower-case name is deliberate: the lookup ignores case, and the output uses the recorded
	// spelling, OnlineCore.
	const std::string Why = Joined(FormatWhy(Record, FString(TEXT("onlinecore"))));
	// The sample gives this module no load time, hence "0.0 ms". Of the two ineffective requests
	// only the one about OnlineCore is listed, so the warnings are filtered by plugin.
	EXPECT_EQ(Why,
		"OnlineCore is enabled: enabled by default; needed by ArenaRules\n"
		"  State: Enabled\n"
		"  Request: its EnabledByDefault setting\n"
		"  Chain: ArenaRules -> OnlineCore\n"
		"  Needed by: ArenaRules\n"
		"  Version 2.0 (v2) chosen: /engine/Plugins/Online/OnlineCore/OnlineCore.kplugin\n"
		"  Version 1.0 (v1) passed over: /game/Plugins/OnlineCore/OnlineCore.kplugin (a higher version is installed)\n"
		"  Module OnlineCore: loaded [Runtime, PostConfigInit] in 0.0 ms\n"
		"  Module OnlineCoreEditor: not loaded (Editor module, not for a server) [Editor, Default]\n"
		"  Warning: -DisablePlugins=OnlineCore had no effect: still required by ArenaRules\n");

	// A name with no decision still gets its warnings, which is how a mistyped option can be
	// explained.
	EXPECT_EQ(Joined(FormatWhy(Record, FString(TEXT("NoSuchPlugin")))),
		"NoSuchPlugin: no plugin of that name was discovered.\n"
		"  Warning: -DisablePlugins=NoSuchPlugin had no effect: no plugin of that name\n");
}

TEST(DecisionTextTest, FailureNamesThePluginItsChainAndWhereTheRequestCameFrom)
{
	FPluginDecisionRecord Record = MakeSampleRecord();
	// With no failed plugin, no message and no fallback text the result is empty, not a bare
	// heading.
	EXPECT_TRUE(FormatFailure(Record).IsEmpty());

	// A missing dependency: the plugin was never discovered, the requester's chain leads to it.
	Record.FailedPlugin = FString(TEXT("MissingDep"));
	Record.FailureMessage = FString(TEXT("This project requires the 'ArenaRules' plugin, which has a missing dependency on the 'MissingDep' plugin."));
	// MissingDep has no decision of its own, so its chain and origin have to be found through
	// ArenaRules, whose chain now ends in MissingDep. The project path in the last expected line
	// is the Where that the sample set on ArenaRules.
	Record.Plugins[0].Origin.Chain = {FString(TEXT("ArenaRules")), FString(TEXT("MissingDep"))};
	EXPECT_EQ(Joined(FormatFailure(Record)),
		"Start-up stopped: the plugin 'MissingDep' failed.\n"
		"  This project requires the 'ArenaRules' plugin, which has a missing dependency on the 'MissingDep' plugin.\n"
		"  Requested through: ArenaRules -> MissingDep\n"
		"  Request from: the project's reference in /game/SampleGame.kproject\n");

	// Nothing recorded: the fallback text (a fatal line's) is the message.
	const FPluginDecisionRecord Empty;
	// With no plugin name the heading is shortened, and the chain and origin lines are left out.
	EXPECT_EQ(Joined(FormatFailure(Empty, FString(TEXT("fatal text")))), "Start-up stopped.\n  fatal text\n");
}
