#pragma once

// The enabled plugins and their references as a Graphviz DOT graph.
//
// Nodes: every enabled plugin (filled green), every plugin a drawn reference
// names, and every plugin a request tried to change. A plugin that is off is
// grey and dashed with its reason; a referenced plugin that was never
// discovered is red and dashed ("missing"). A plugin that a request names
// directly (the command line, the project, its own default) has a double
// outline. The project and the command line are boxes with an arrow to each
// plugin they ask for.
//
// Edges: a reference that enables its plugin is a solid arrow, one that
// disables it a dashed grey arrow labelled "disabled", an optional one a
// dotted arrow labelled "optional", and one that names a missing plugin is red.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Interfaces/IPluginDecisions.h"

// One plugin reference as written in a descriptor.
struct FDecisionGraphReference
{
	// The referring plugin, or the project when bFromProject.
	FString From;
	FString To;
	bool bFromProject = false;
	// "Enabled": false references are drawn as disabling arrows.
	bool bEnabled = true;
	bool bOptional = false;
};

// The graph's text. References from plugins that are not enabled are left
// out (they asked for nothing); ProjectName labels the project's box.
FString WriteDecisionGraphDot(const FPluginDecisionRecord& Record, const TArray<FDecisionGraphReference>& References,
	const FString& ProjectName);

// A DOT quoted string: backslashes and double quotes escaped, line breaks as "\n".
FString QuoteDotString(const FString& Text);
