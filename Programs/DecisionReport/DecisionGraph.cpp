/*
 * Turns a record of plugin decisions and a list of references into Graphviz DOT text. It first
 * settles which plugins and references are drawn, then writes the special boxes, the plugin nodes
 * and the edges from those same selections. Text from outside passes through QuoteDotString on its
 * way into the output, so names and labels cannot break the syntax.
 */
#include "DecisionGraph.h"

#include "DecisionText.h"

namespace
{
	const TCHAR* const CommandLineNode = TEXT("command line");

	// The prefix keeps the project's node apart from a plugin of the same name: project "Game"
	// becomes "project:Game".
	FString ProjectNode(const FString& ProjectName)
	{
		return FString(TEXT("project:")) + ProjectName;
	}

	// A request that names the plugin itself, rather than reaching it through a dependency.
	bool IsDirectRequest(const FPluginDecision& Decision)
	{
		switch (Decision.Origin.Source)
		{
		case EPluginRequestSource::CommandLineEnable:
		case EPluginRequestSource::CommandLineEnableAll:
		case EPluginRequestSource::CommandLineDisable:
		case EPluginRequestSource::ProjectReference:
		// A longer chain means the plugin was reached through others, even though the request at
		// its start was of one of these kinds.
		case EPluginRequestSource::EnabledByDefault: return Decision.Origin.Chain.Num() <= 1;
		// Listed without a default, so compilers that check enum switches can point out a new
		// source here.
		case EPluginRequestSource::Dependency:
		case EPluginRequestSource::RunTimeMount:
		case EPluginRequestSource::None: break;
		}
		return false;
	}

	// Disabling counts as well, so a plugin switched off there still gets its edge.
	bool IsFromCommandLine(const FPluginDecision& Decision)
	{
		const EPluginRequestSource::Type Source = Decision.Origin.Source;
		return IsDirectRequest(Decision) &&
			(Source == EPluginRequestSource::CommandLineEnable || Source == EPluginRequestSource::CommandLineEnableAll ||
				Source == EPluginRequestSource::CommandLineDisable);
	}

	// Gives an empty string for sources that are no direct request; the caller tests
	// IsDirectRequest first.
	FString RequestMark(const FPluginDecision& Decision)
	{
		switch (Decision.Origin.Source)
		{
		case EPluginRequestSource::CommandLineEnable:
		case EPluginRequestSource::CommandLineEnableAll:
		case EPluginRequestSource::CommandLineDisable: return FString(TEXT("requested on the command line"));
		case EPluginRequestSource::ProjectReference: return FString(TEXT("requested by the project"));
		case EPluginRequestSource::EnabledByDefault: return FString(TEXT("enabled by default"));
		case EPluginRequestSource::Dependency:
		case EPluginRequestSource::RunTimeMount:
		case EPluginRequestSource::None: break;
		}
		return FString();
	}

	// Keeps first-seen order and one entry per name, so a plugin that is both enabled and referred
	// to gets one node statement.
	void AddNode(TArray<FString>& Names, const FString& Name)
	{
		if (!Names.Contains(Name))
		{
			Names.Add(Name);
		}
	}
}

// Expects raw text with real line breaks and adds the outer quotes itself, so quoting twice would
// show the escapes. A line break becomes the two characters \n, which DOT reads as a new line in a
// label; carriage returns are dropped, so a Windows line ending gives one break.
FString QuoteDotString(const FString& Text)
{
	FString Quoted(TEXT("\""));
	for (const TCHAR C : Text)
	{
		if (C == u'"' || C == u'\\')
		{
			Quoted.AppendChar(u'\\');
			Quoted.AppendChar(C);
		}
		else if (C == u'\n')
		{
			Quoted += TEXT("\\n");
		}
		else if (C != u'\r')
		{
			Quoted.AppendChar(C);
		}
	}
	Quoted.AppendChar(u'"');
	return Quoted;
}

FString WriteDecisionGraphDot(const FPluginDecisionRecord& Record, const TArray<FDecisionGraphReference>& References,
	const FString& ProjectName)
{
	// Which plugins and references are drawn: the enabled set, what it and
	// the project refer to, and what a request named.
	TArray<FString> PluginNodes;
	for (const FPluginDecision& Decision : Record.Plugins)
	{
		if (IsEnabledState(Decision.State) || (Decision.State == EPluginDecisionState::Disabled && IsDirectRequest(Decision)))
		{
			AddNode(PluginNodes, Decision.Name);
		}
	}
	// Pointers into the caller's array, valid because References is not changed during the call.
	TArray<const FDecisionGraphReference*> DrawnReferences;
	for (const FDecisionGraphReference& Reference : References)
	{
		// A project reference needs no lookup. Otherwise an unknown or not enabled referrer drops
		// the reference, so disabled plugins do not pull in their own dependencies.
		const FPluginDecision* From = Reference.bFromProject ? nullptr : Record.Find(Reference.From);
		if (Reference.bFromProject || (From && IsEnabledState(From->State)))
		{
			DrawnReferences.Add(&Reference);
		}
	}
	// Targets are added whatever their state, even if absent from the record. Without this,
	// Graphviz would create them from the edge alone, with no styling.
	for (const FDecisionGraphReference* Reference : DrawnReferences)
	{
		AddNode(PluginNodes, Reference->To);
	}

	FString Dot(TEXT("digraph Plugins {\n"));
	Dot += TEXT("\trankdir=LR;\n");
	Dot += TEXT("\tnode [shape=ellipse, fontname=\"Helvetica\"];\n");
	Dot += TEXT("\tedge [fontname=\"Helvetica\", fontsize=10];\n");

	bool bHasProject = false;
	for (const FDecisionGraphReference* Reference : DrawnReferences)
	{
		bHasProject |= Reference->bFromProject;
	}
	// The box depends on drawn references, so a project that refers to nothing does not appear as
	// a lone node.
	if (bHasProject)
	{
		Dot += FString::Printf(TEXT("\t%s [shape=box, style=bold, label=%s];\n"), *QuoteDotString(ProjectNode(ProjectName)),
			*QuoteDotString(ProjectName + TEXT("\n(project)")));
	}
	bool bHasCommandLine = false;
	for (const FPluginDecision& Decision : Record.Plugins)
	{
		bHasCommandLine |= IsFromCommandLine(Decision);
	}
	// Uses the same test as the edge loop below, so the box appears exactly when an edge leaves
	// it.
	if (bHasCommandLine)
	{
		Dot += FString::Printf(TEXT("\t%s [shape=box, style=bold];\n"), *QuoteDotString(FString(CommandLineNode)));
	}

	for (const FString& Name : PluginNodes)
	{
		const FPluginDecision* Decision = Record.Find(Name);
		FString Label = Decision ? Decision->Name : Name;
		FString Attributes;
		// No decision means a reference named a plugin the record does not hold.
		if (!Decision)
		{
			Label += TEXT("\n(missing)");
			Attributes = FString(TEXT("style=dashed, color=red, fontcolor=red"));
		}
		else if (IsEnabledState(Decision->State))
		{
			Attributes = FString(TEXT("style=filled, fillcolor=\"#c8f0c8\""));
		}
		else
		{
			Label += FString(TEXT("\n(")) + DescribeDecision(*Decision) + TEXT(")");
			Attributes = FString(TEXT("style=\"filled,dashed\", fillcolor=\"#e8e8e8\", fontcolor=\"#555555\""));
		}
		if (Decision && IsDirectRequest(*Decision))
		{
			Label += FString(TEXT("\n")) + RequestMark(*Decision);
			Attributes += TEXT(", peripheries=2");
		}
		if (Decision)
		{
			Attributes += FString(TEXT(", tooltip=")) + QuoteDotString(DescribeDecision(*Decision));
		}
		// Each branch above set Attributes, so the comma after the label is always followed by
		// something.
		Dot += FString::Printf(TEXT("\t%s [label=%s, %s];\n"), *QuoteDotString(Name), *QuoteDotString(Label), *Attributes);
	}

	for (const FPluginDecision& Decision : Record.Plugins)
	{
		if (IsFromCommandLine(Decision))
		{
			const bool bDisable = Decision.Origin.Source == EPluginRequestSource::CommandLineDisable;
			Dot += FString::Printf(TEXT("\t%s -> %s [%s];\n"), *QuoteDotString(FString(CommandLineNode)), *QuoteDotString(Decision.Name),
				bDisable ? TEXT("style=dashed, color=gray, label=\"disabled\"") : TEXT("style=bold"));
		}
	}
	for (const FDecisionGraphReference* Reference : DrawnReferences)
	{
		TArray<FString> Attributes;
		// Disabled is tested first, so a reference that is both disabled and optional is labelled
		// "disabled".
		if (!Reference->bEnabled)
		{
			Attributes.Add(FString(TEXT("style=dashed, color=gray, label=\"disabled\"")));
		}
		else if (Reference->bOptional)
		{
			Attributes.Add(FString(TEXT("style=dotted, label=\"optional\"")));
		}
		// Comes after the style on purpose: a disabled reference to a missing plugin lists
		// color=gray and then color=red, and Graphviz takes the later value.
		if (!Record.Find(Reference->To))
		{
			Attributes.Add(FString(TEXT("color=red")));
		}
		const FString From = Reference->bFromProject ? ProjectNode(ProjectName) : Reference->From;
		Dot += FString::Printf(TEXT("\t%s -> %s"), *QuoteDotString(From), *QuoteDotString(Reference->To));
		// A plain enabled reference to a known plugin has no attributes and is written without
		// brackets.
		if (!Attributes.IsEmpty())
		{
			Dot += FString(TEXT(" [")) + JoinChain(Attributes, TEXT(", ")) + TEXT("]");
		}
		Dot += TEXT(";\n");
	}
	Dot += TEXT("}\n");
	return Dot;
}
