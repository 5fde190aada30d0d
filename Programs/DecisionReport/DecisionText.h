#pragma once

// The decision record as lines a person reads: why each plugin is on or off,
// what became of each module, which requests changed nothing, the full chain
// for one plugin, and the one message that says why start-up stopped.
// Everything comes from the record; a field the manager left empty falls
// back to a plain phrase built from the record's enumerations.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Interfaces/IPluginDecisions.h"

struct FPluginReferenceDescriptor;

// Names of the record's enumerations, as the JSON report and the graph write them.
const TCHAR* LexToString(EPluginRequestSource::Type Source);
const TCHAR* LexToString(EPluginDecisionState::Type State);
const TCHAR* LexToString(EPluginOffReason::Type Reason);
const TCHAR* LexToString(EModuleOutcome::Type Outcome);

// Whether the state counts as on.
bool IsEnabledState(EPluginDecisionState::Type State);

// Why the plugin is in its state: the manager's reason, else a phrase from
// the state, the request and the plugins that need it.
FString DescribeDecision(const FPluginDecision& Decision);

// Where a request came from, for a person: "the project's reference in
// /p/Game.kproject", "-EnablePlugins=A", "a dependency of ArenaRules".
FString DescribeRequestOrigin(const FPluginRequestOrigin& Origin);

// "[enabled]  OnlineCore  (enabled by default; needed by ArenaRules)". Without
// a decision (the manager recorded none) the line has no reason.
FString FormatPluginLine(const FString& Name, bool bEnabled, const FPluginDecision* Decision);

// "Module OnlineCoreEditor: not loaded (Editor module, not for a server)",
// "Module ArenaRules: FAILED (libArenaRules.so: <error>; searched <folders>)".
FString FormatModuleLine(const FModuleDecision& Module);

// "-DisablePlugins=NoSuchPlugin had no effect: no plugin of that name".
FString FormatIneffectiveRequest(const FIneffectiveRequest& Request);

// A project's plugin reference as written in the descriptor, then what
// configuration made of it: "SpectatorHud: written "Enabled": true,
// "TargetDenyList": ["Server"]; outcome: disabled (the project's reference
// denies the Server target)". A null decision means the manager has none:
// the outcome is taken from bEnabled, or "not discovered" when !bDiscovered.
FString FormatReferenceLine(const FPluginReferenceDescriptor& Reference, const FPluginDecision* Decision, bool bDiscovered, bool bEnabled);

// The reference's own keys, in descriptor form: "Enabled": true, "Optional": true, ...
FString DescribeReferenceAsWritten(const FPluginReferenceDescriptor& Reference);

// Everything the record knows about one plugin (ignoring case): its state and
// reason, the request, the chain, who needs it, versions, the question's
// answer, each module, and the requests about it that had no effect. A name
// the record lacks gets one line saying so (and those requests).
TArray<FString> FormatWhy(const FPluginDecisionRecord& Record, const FString& PluginName);

// The single message for the failure that stopped start-up: the plugin, the
// chain that requested it, where that request came from, and the manager's
// full text (FallbackMessage when the record names no failure, e.g. the text
// of a fatal line). Empty when there is nothing to say.
TArray<FString> FormatFailure(const FPluginDecisionRecord& Record, const FString& FallbackMessage = FString());

// "A -> B -> C".
FString JoinChain(const TArray<FString>& Names, const TCHAR* Separator = TEXT(" -> "));
