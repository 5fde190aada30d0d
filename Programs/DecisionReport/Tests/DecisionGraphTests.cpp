// The DOT graph: which plugins and references are drawn and how each kind
// looks, and that names cannot break out of their quotes.

#include "DecisionGraph.h"
#include "DecisionReportTestRecords.h"

#include <gtest/gtest.h>

namespace
{
	FDecisionGraphReference Ref(const TCHAR* From, const TCHAR* To, bool bFromProject = false, bool bEnabled = true, bool bOptional = false)
	{
		FDecisionGraphReference Reference;
		Reference.From = FString(From);
		Reference.To = FString(To);
		Reference.bFromProject = bFromProject;
		Reference.bEnabled = bEnabled;
		Reference.bOptional = bOptional;
		return Reference;
	}

	bool HasLine(const std::string& Dot, const std::string& Line)
	{
		return Dot.find("\t" + Line + "\n") != std::string::npos;
	}
}

TEST(DecisionGraphTest, DrawsEachKindOfPluginAndReferenceDifferently)
{
	FPluginDecisionRecord Record = MakeSampleRecord();
	Record.Plugins.Add(MakeDecision(TEXT("Forced"), EPluginDecisionState::Enabled, EPluginRequestSource::CommandLineEnable,
		{FString(TEXT("Forced"))}));
	Record.Plugins.Add(MakeDecision(TEXT("OffHere"), EPluginDecisionState::NotRequested, EPluginRequestSource::None));
	const TArray<FDecisionGraphReference> References = {
		Ref(TEXT("SampleGame"), TEXT("ArenaRules"), true),
		Ref(TEXT("SampleGame"), TEXT("LevelTools"), true, false),
		Ref(TEXT("SampleGame"), TEXT("SpectatorHud"), true),
		Ref(TEXT("ArenaRules"), TEXT("OnlineCore")),
		Ref(TEXT("ArenaRules"), TEXT("Extras"), false, true, true),
		Ref(TEXT("OnlineCore"), TEXT("Gone")),
		// From a plugin that is off: it asked for nothing, so it is not drawn.
		Ref(TEXT("SpectatorHud"), TEXT("OffHere")),
	};
	const std::string Dot = WriteDecisionGraphDot(Record, References, FString(TEXT("SampleGame"))).ToUtf8();

	EXPECT_EQ(Dot.rfind("digraph Plugins {\n", 0), 0u) << Dot;
	EXPECT_TRUE(Dot.ends_with("}\n"));
	// Requests: the project and the command line as boxes, the plugins they name with a double outline.
	EXPECT_TRUE(HasLine(Dot, "\"project:SampleGame\" [shape=box, style=bold, label=\"SampleGame\\n(project)\"];")) << Dot;
	EXPECT_TRUE(HasLine(Dot, "\"command line\" [shape=box, style=bold];")) << Dot;
	EXPECT_TRUE(HasLine(Dot, "\"command line\" -> \"Forced\" [style=bold];")) << Dot;
	EXPECT_TRUE(HasLine(Dot,
		"\"ArenaRules\" [label=\"ArenaRules\\nrequested by the project\", style=filled, fillcolor=\"#c8f0c8\", peripheries=2, "
		"tooltip=\"the project's reference enables it\"];"))
		<< Dot;
	EXPECT_TRUE(HasLine(Dot,
		"\"OnlineCore\" [label=\"OnlineCore\\nenabled by default\", style=filled, fillcolor=\"#c8f0c8\", peripheries=2, "
		"tooltip=\"enabled by default; needed by ArenaRules\"];"))
		<< Dot;
	// Off: grey and dashed with the reason.
	EXPECT_TRUE(HasLine(Dot,
		"\"SpectatorHud\" [label=\"SpectatorHud\\n(the project's reference denies the Server target)\\nrequested by the project\", "
		"style=\"filled,dashed\", fillcolor=\"#e8e8e8\", fontcolor=\"#555555\", peripheries=2, "
		"tooltip=\"the project's reference denies the Server target\"];"))
		<< Dot;
	// Missing: red and dashed, and so is the arrow to it.
	EXPECT_TRUE(HasLine(Dot, "\"Gone\" [label=\"Gone\\n(missing)\", style=dashed, color=red, fontcolor=red];")) << Dot;
	EXPECT_TRUE(HasLine(Dot, "\"OnlineCore\" -> \"Gone\" [color=red];")) << Dot;
	// Reference kinds.
	EXPECT_TRUE(HasLine(Dot, "\"project:SampleGame\" -> \"ArenaRules\";")) << Dot;
	EXPECT_TRUE(HasLine(Dot, "\"project:SampleGame\" -> \"LevelTools\" [style=dashed, color=gray, label=\"disabled\"];")) << Dot;
	EXPECT_TRUE(HasLine(Dot, "\"ArenaRules\" -> \"OnlineCore\";")) << Dot;
	EXPECT_TRUE(HasLine(Dot, "\"ArenaRules\" -> \"Extras\" [style=dotted, label=\"optional\", color=red];")) << Dot;
	// Neither a plugin nothing asked for nor the references of a plugin that is off.
	EXPECT_EQ(Dot.find("Unused"), std::string::npos);
	EXPECT_EQ(Dot.find("OffHere"), std::string::npos);
}

TEST(DecisionGraphTest, NamesStayInsideTheirQuotes)
{
	EXPECT_EQ(QuoteDotString(FString(TEXT("a\"b\\c\nd"))).ToUtf8(), "\"a\\\"b\\\\c\\nd\"");
	FPluginDecisionRecord Record;
	Record.Plugins.Add(MakeDecision(TEXT("Evil\"];x->y;//"), EPluginDecisionState::Enabled, EPluginRequestSource::EnabledByDefault));
	const std::string Dot = WriteDecisionGraphDot(Record, {}, FString()).ToUtf8();
	EXPECT_NE(Dot.find("\"Evil\\\"];x->y;//\""), std::string::npos) << Dot;
	EXPECT_EQ(Dot.find("project:"), std::string::npos);
}
