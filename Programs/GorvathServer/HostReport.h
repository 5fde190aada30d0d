#pragma once

// The host's report: the sections it prints on standard output, and the
// -report (JSON), -graph (DOT, SVG) and -why outputs. The record's wording
// comes from DecisionReport; this file gathers what the host knows besides
// (the project file, descriptors, mounts, loaded modules).

#include "Containers/Array.h"
#include "Containers/String.h"
#include "DecisionGraph.h"
#include "DecisionJson.h"
#include "Descriptors/LoadingPhase.h"
#include "Interfaces/IPluginDecisions.h"

struct FProjectDescriptor;

// What mounting the enabled plugins made visible to the rest of the engine.
struct FMountReport
{
	TArray<FString> MountPoints;
	TArray<FString> Packages;
};

// How far start-up got, so the report prints what is known and no more.
struct FReportProgress
{
	const FProjectDescriptor* Project = nullptr;
	FString ProjectFile;
	// The plugin manager exists (discovery finished).
	bool bPluginsDiscovered = false;
	// The configuration pass has run (whatever its result).
	bool bPluginsConfigured = false;
	// The latest loading phase that was started; None before the first.
	ELoadingPhase::Type LastPhaseStarted = ELoadingPhase::None;
};

void PrintLine(const FString& Line);

// The project's description, its game modules, and each plugin reference as
// written with its outcome (once the configuration pass has run).
void PrintProjectSection(const FReportProgress& Progress, const FPluginDecisionRecord& Record);
// Every discovered plugin with its state and why, then the requests that had no effect.
void PrintPluginSection(const FPluginDecisionRecord& Record);
void PrintMountSection(const FMountReport& Mounts);
// Every module of the enabled plugins and of the game, with its outcome.
void PrintModuleSection(const FReportProgress& Progress, const FPluginDecisionRecord& Record);
// All sections that start-up has reached.
void PrintReportSoFar(const FReportProgress& Progress, const FPluginDecisionRecord& Record, const FMountReport& Mounts);

// The project's and the discovered plugins' references, for the graph.
TArray<FDecisionGraphReference> GatherGraphReferences(const FProjectDescriptor* Project);

// Writes the JSON report; false (with a line on standard error) when the file cannot be written.
bool WriteJsonReport(const FString& File, const FPluginDecisionRecord& Record, const FStartupReportSummary& Summary);
// Writes the DOT graph and, when Graphviz's dot is installed, the SVG beside
// it (FILE.svg for FILE.dot). False when a file that should exist was not written.
bool WriteGraph(const FString& File, const FPluginDecisionRecord& Record, const FReportProgress& Progress);
