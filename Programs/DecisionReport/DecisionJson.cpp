/*
 * Turns a decision record and the host's summary into one JSON text by pushing members, in the
 * order they are to be read, into a single pretty-printing writer. WriteStartupReportJson owns the
 * writer and the text; the helpers take the writer by reference and add to whatever array or
 * object is open at that moment. Nesting is therefore kept by the order of calls alone: a Begin
 * needs its End before the caller goes on, and FinishWriter comes last.
 */
#include "DecisionJson.h"

#include "DecisionText.h"

#include "Serialization/JsonWriter.h"

namespace
{
	// Adds a named array to the object that is open. An empty list still gives the member, with an
	// empty array, so a reader need not test whether it is there.
	void WriteStringArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FString>& Values)
	{
		Writer.BeginArray(FString(Name));
		for (const FString& Value : Values)
		{
			Writer.WriteElement(Value);
		}
		Writer.EndArray();
	}

	// Needs an open array, because the object is begun without a name. Reason and OsError go out
	// as recorded, even when empty; the fallback phrases of FormatModuleLine are not applied here.
	void WriteModule(FPrettyJsonWriter& Writer, const FModuleDecision& Module)
	{
		Writer.BeginObject();
		Writer.WriteMember(FString(TEXT("Name")), Module.Name);
		Writer.WriteMember(FString(TEXT("HostType")), EHostType::ToString(Module.HostType));
		Writer.WriteMember(FString(TEXT("LoadingPhase")), ELoadingPhase::ToString(Module.LoadingPhase));
		Writer.WriteMember(FString(TEXT("Outcome")), LexToString(Module.Outcome));
		Writer.WriteMember(FString(TEXT("Reason")), Module.Reason);
		Writer.WriteMember(FString(TEXT("OsError")), Module.OsError);
		WriteStringArray(Writer, TEXT("SearchedPaths"), Module.SearchedPaths);
		Writer.WriteMember(FString(TEXT("LoadSeconds")), Module.LoadSeconds);
		Writer.EndObject();
	}

	// Like WriteModule, adds one unnamed object to the open array. Every member is written
	// whatever the plugin's state, so one that is on still has an OffReason.
	void WritePlugin(FPrettyJsonWriter& Writer, const FPluginDecision& Decision)
	{
		Writer.BeginObject();
		Writer.WriteMember(FString(TEXT("Name")), Decision.Name);
		Writer.WriteMember(FString(TEXT("State")), LexToString(Decision.State));
		Writer.WriteMember(FString(TEXT("OffReason")), LexToString(Decision.OffReason));
		// The phrase the text report shows, so both say the same.
		Writer.WriteMember(FString(TEXT("Reason")), DescribeDecision(Decision));
		Writer.WriteMember(FString(TEXT("Answer")), Decision.Answer);
		// Origin is a member of the plugin's object and so is begun with a name, unlike the
		// objects in the loops below, which are array elements.
		Writer.BeginObject(FString(TEXT("Origin")));
		Writer.WriteMember(FString(TEXT("Source")), LexToString(Decision.Origin.Source));
		Writer.WriteMember(FString(TEXT("Where")), Decision.Origin.Where);
		WriteStringArray(Writer, TEXT("Chain"), Decision.Origin.Chain);
		Writer.EndObject();
		WriteStringArray(Writer, TEXT("NeededBy"), Decision.NeededBy);
		Writer.BeginArray(FString(TEXT("Versions")));
		for (const FPluginVersionDecision& Version : Decision.Versions)
		{
			Writer.BeginObject();
			Writer.WriteMember(FString(TEXT("DescriptorPath")), Version.DescriptorPath);
			Writer.WriteMember(FString(TEXT("VersionName")), Version.VersionName);
			Writer.WriteMember(FString(TEXT("Version")), Version.Version);
			Writer.WriteMember(FString(TEXT("Chosen")), Version.bChosen);
			Writer.WriteMember(FString(TEXT("Reason")), Version.Reason);
			Writer.EndObject();
		}
		Writer.EndArray();
		Writer.BeginArray(FString(TEXT("Modules")));
		for (const FModuleDecision& Module : Decision.Modules)
		{
			WriteModule(Writer, Module);
		}
		Writer.EndArray();
		Writer.EndObject();
	}
}

FString WriteStartupReportJson(const FPluginDecisionRecord& Record, const FStartupReportSummary& Summary)
{
	FString Text;
	// The writer is given the address of Text, so Text must stay in place until FinishWriter has
	// run.
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	Writer->BeginObject();
	Writer->WriteMember(FString(TEXT("Format")), TEXT("KarvexStartupReport"));
	Writer->WriteMember(FString(TEXT("FormatVersion")), StartupReportFormatVersion);
	Writer->WriteMember(FString(TEXT("ExitStatus")), Summary.ExitStatus);
	Writer->WriteMember(FString(TEXT("Outcome")), Summary.Outcome);
	Writer->WriteMember(FString(TEXT("FailedPlugin")), Record.FailedPlugin);
	Writer->WriteMember(FString(TEXT("FailureMessage")), Record.FailureMessage);

	Writer->BeginArray(FString(TEXT("Steps")));
	for (const FStartupStepTiming& Step : Summary.Steps)
	{
		Writer->BeginObject();
		Writer->WriteMember(FString(TEXT("Name")), Step.Name);
		Writer->WriteMember(FString(TEXT("Seconds")), Step.Seconds);
		Writer->EndObject();
	}
	Writer->EndArray();

	Writer->BeginArray(FString(TEXT("Phases")));
	for (const FPhaseTiming& Phase : Record.Phases)
	{
		Writer->BeginObject();
		Writer->WriteMember(FString(TEXT("Phase")), ELoadingPhase::ToString(Phase.Phase));
		Writer->WriteMember(FString(TEXT("Seconds")), Phase.Seconds);
		Writer->WriteMember(FString(TEXT("Succeeded")), Phase.bSucceeded);
		Writer->EndObject();
	}
	Writer->EndArray();

	Writer->BeginArray(FString(TEXT("Plugins")));
	for (const FPluginDecision& Decision : Record.Plugins)
	{
		// WritePlugin takes a plain reference, so the shared writer is dereferenced; its objects
		// land in the Plugins array opened above.
		WritePlugin(*Writer, Decision);
	}
	Writer->EndArray();

	Writer->BeginArray(FString(TEXT("IneffectiveRequests")));
	for (const FIneffectiveRequest& Request : Record.IneffectiveRequests)
	{
		Writer->BeginObject();
		Writer->WriteMember(FString(TEXT("Request")), Request.Request);
		Writer->WriteMember(FString(TEXT("PluginName")), Request.PluginName);
		Writer->WriteMember(FString(TEXT("Reason")), Request.Reason);
		Writer->EndObject();
	}
	Writer->EndArray();
	Writer->EndObject();
	// Ends the output once the outermost object is closed; Text is not read before this.
	Writer->FinishWriter();
	return Text;
}
