#pragma once

// The start-up report as JSON: the whole decision record plus the timings of
// each start-up step, in a layout that names its format and version so
// readers can tell what they hold. Version 1:
//
//   { "Format": "KarvexStartupReport", "FormatVersion": 1,
//     "ExitStatus": 0, "Outcome": "Start-up complete.",
//     "FailedPlugin": "", "FailureMessage": "",
//     "Steps": [ { "Name": "Configure plugins", "Seconds": 0.0012 } ],
//     "Phases": [ { "Phase": "PostConfigInit", "Seconds": 0.0003, "Succeeded": true } ],
//     "Plugins": [ { "Name", "State", "OffReason", "Reason", "Answer",
//                    "Origin": { "Source", "Where", "Chain": [] }, "NeededBy": [],
//                    "Versions": [ { "DescriptorPath", "VersionName", "Version", "Chosen", "Reason" } ],
//                    "Modules": [ { "Name", "HostType", "LoadingPhase", "Outcome", "Reason",
//                                   "OsError", "SearchedPaths": [], "LoadSeconds" } ] } ],
//     "IneffectiveRequests": [ { "Request", "PluginName", "Reason" } ] }
//
// Enumerations are written by name (DecisionText.h); "Reason" holds the
// phrase the text report prints. New members may be added within a version;
// a member is renamed or removed only with a new FormatVersion.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Interfaces/IPluginDecisions.h"

constexpr int32 StartupReportFormatVersion = 1;

// One timed step of the host's start-up (loading the project, discovery, each phase...).
struct FStartupStepTiming
{
	FString Name;
	double Seconds = 0.0;
};

// What the host adds to the record.
struct FStartupReportSummary
{
	int32 ExitStatus = 0;
	// The host's closing line ("Start-up complete.").
	FString Outcome;
	TArray<FStartupStepTiming> Steps;
};

// The report's text (tab-indented, no final line feed).
FString WriteStartupReportJson(const FPluginDecisionRecord& Record, const FStartupReportSummary& Summary);
