/*
 * Builds decision records in memory, with no plugin discovery or module loading, for the report
 * tests to format or serialise. MakeDecision and MakeModule fill the fields that entries have in
 * common; MakeSampleRecord combines them and sets the rest by hand, such as versions, needers and
 * off reasons. Records are returned by value, so a test can change its own copy without touching
 * another's. The tests pick plugins, modules, versions and requests by index, so the order in
 * which they are added matters as much as their contents.
 */
#pragma once

// Hand-built decision records shaped like the sample project's start-up: the
// project asks for ArenaRules (which needs OnlineCore), SoundBank, a disabled
// LevelTools and a SpectatorHud its reference denies for servers.

#include "Interfaces/IPluginDecisions.h"

// An empty Reason is meaningful: it makes the report derive a phrase from the state, source and
// off reason. OffReason, Where and NeededBy are not set here, so a caller that needs them assigns
// them afterwards.
inline FPluginDecision MakeDecision(const TCHAR* Name, EPluginDecisionState::Type State, EPluginRequestSource::Type Source,
	TArray<FString> Chain = {}, const TCHAR* Reason = TEXT(""))
{
	FPluginDecision Decision;
	Decision.Name = FString(Name);
	Decision.State = State;
	Decision.Origin.Source = Source;
	Decision.Origin.Chain = std::move(Chain);
	Decision.Reason = FString(Reason);
	return Decision;
}

// Load time, OS error and searched paths keep their defaults; a test that needs them sets them on
// the result.
inline FModuleDecision MakeModule(const TCHAR* Name, EHostType::Type HostType, ELoadingPhase::Type Phase, EModuleOutcome::Type Outcome,
	const TCHAR* Reason = TEXT(""))
{
	FModuleDecision Module;
	Module.Name = FString(Name);
	Module.HostType = HostType;
	Module.LoadingPhase = Phase;
	Module.Outcome = Outcome;
	Module.Reason = FString(Reason);
	return Module;
}

// Plugins come out as 0 ArenaRules, 1 OnlineCore, 2 SpectatorHud, 3 LevelTools, 4 Unused. Append
// new ones at the end, or the indexes in the tests shift.
inline FPluginDecisionRecord MakeSampleRecord()
{
	FPluginDecisionRecord Record;

	FPluginDecision Arena = MakeDecision(TEXT("ArenaRules"), EPluginDecisionState::Enabled, EPluginRequestSource::ProjectReference,
		{FString(TEXT("ArenaRules"))});
	Arena.Origin.Where = FString(TEXT("/game/SampleGame.kproject"));
	Arena.Modules.Add(MakeModule(TEXT("ArenaRules"), EHostType::Runtime, ELoadingPhase::PreDefault, EModuleOutcome::Loaded));
	// Last() is the module just added, so this line has to stay before the next Modules.Add.
	Arena.Modules.Last().LoadSeconds = 0.0025;
	Arena.Modules.Add(MakeModule(TEXT("ArenaRulesEditor"), EHostType::Editor, ELoadingPhase::Default, EModuleOutcome::NotForThisTarget,
		TEXT("Editor module, not for a server")));
	// The record receives a copy, so Arena must be complete by now; later changes to the local
	// would not reach the record.
	Record.Plugins.Add(Arena);

	FPluginDecision Online = MakeDecision(TEXT("OnlineCore"), EPluginDecisionState::Enabled, EPluginRequestSource::EnabledByDefault,
		{FString(TEXT("OnlineCore"))});
	Online.NeededBy.Add(FString(TEXT("ArenaRules")));
	// Two installs of the same plugin: version 2 from the engine folder wins over version 1 from
	// the project folder, and only the loser carries a reason.
	FPluginVersionDecision Chosen;
	Chosen.DescriptorPath = FString(TEXT("/engine/Plugins/Online/OnlineCore/OnlineCore.kplugin"));
	Chosen.VersionName = FString(TEXT("2.0"));
	Chosen.Version = 2;
	Chosen.bChosen = true;
	Online.Versions.Add(Chosen);
	FPluginVersionDecision Rival;
	Rival.DescriptorPath = FString(TEXT("/game/Plugins/OnlineCore/OnlineCore.kplugin"));
	Rival.VersionName = FString(TEXT("1.0"));
	Rival.Version = 1;
	Rival.Reason = FString(TEXT("a higher version is installed"));
	Online.Versions.Add(Rival);
	Online.Modules.Add(MakeModule(TEXT("OnlineCore"), EHostType::Runtime, ELoadingPhase::PostConfigInit, EModuleOutcome::Loaded));
	Online.Modules.Add(MakeModule(TEXT("OnlineCoreEditor"), EHostType::Editor, ELoadingPhase::Default, EModuleOutcome::NotForThisTarget,
		TEXT("Editor module, not for a server")));
	Record.Plugins.Add(Online);

	FPluginDecision Hud = MakeDecision(TEXT("SpectatorHud"), EPluginDecisionState::Disabled, EPluginRequestSource::ProjectReference,
		{FString(TEXT("SpectatorHud"))}, TEXT("the project's reference denies the Server target"));
	Hud.OffReason = EPluginOffReason::TargetDenied;
	Record.Plugins.Add(Hud);

	FPluginDecision Tools = MakeDecision(TEXT("LevelTools"), EPluginDecisionState::Disabled, EPluginRequestSource::ProjectReference,
		{FString(TEXT("LevelTools"))});
	// With no reason text given, the phrase for this plugin comes from the off reason together
	// with the ProjectReference source.
	Tools.OffReason = EPluginOffReason::DisabledByRequest;
	Record.Plugins.Add(Tools);

	Record.Plugins.Add(MakeDecision(TEXT("Unused"), EPluginDecisionState::NotRequested, EPluginRequestSource::None));

	FIneffectiveRequest Unknown;
	Unknown.Request = FString(TEXT("-DisablePlugins=NoSuchPlugin"));
	Unknown.PluginName = FString(TEXT("NoSuchPlugin"));
	Unknown.Reason = FString(TEXT("no plugin of that name"));
	Record.IneffectiveRequests.Add(Unknown);
	// Unlike the request above, this one names a real plugin, so it also appears when that plugin
	// is explained.
	FIneffectiveRequest Required;
	Required.Request = FString(TEXT("-DisablePlugins=OnlineCore"));
	Required.PluginName = FString(TEXT("OnlineCore"));
	Required.Reason = FString(TEXT("still required by ArenaRules"));
	Record.IneffectiveRequests.Add(Required);

	FPhaseTiming Phase;
	Phase.Phase = ELoadingPhase::PostConfigInit;
	Phase.Seconds = 0.5;
	Record.Phases.Add(Phase);
	return Record;
}
