// The JSON report: read back with our reader, it holds the layout its header
// documents, with the record's values and the host's timings.

#include "DecisionJson.h"
#include "DecisionReportTestRecords.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

namespace
{
	// A text that does not parse is recorded as a failure with the whole text in the message, but
	// the test goes on. Callers therefore assert that the returned pointer is valid before they
	// dereference it.
	TSharedPtr<FJsonObject> ReadBack(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
		EXPECT_TRUE(FJsonSerializer::ReadObject(Reader, Object)) << Text.ToUtf8();
		return Object;
	}

	// UTF-8 std::string results let gtest compare with plain literals and print both sides
	// readably.
	std::string Str(const FJsonObject& Object, const TCHAR* Name)
	{
		return Object.GetStringField(FString(Name)).ToUtf8();
	}

	// The reference points into the parsed tree, so the caller's Report pointer must outlive every
	// use of it.
	const FJsonObject& At(const FJsonObject& Object, const TCHAR* ArrayName, int32 Index)
	{
		return *Object.GetArrayField(FString(ArrayName))[Index]->AsObject();
	}
}

TEST(DecisionJsonTest, ReportHoldsTheDocumentedLayout)
{
	const FPluginDecisionRecord Record = MakeSampleRecord();
	FStartupReportSummary Summary;
	Summary.ExitStatus = 0;
	Summary.Outcome = FString(TEXT("Start-up complete."));
	// Seconds are compared with exact equality further down, so the number has to survive writing
	// and parsing unchanged; 0.25 is exact in binary.
	Summary.Steps.Add(FStartupStepTiming{FString(TEXT("Configure plugins")), 0.25});

	const TSharedPtr<FJsonObject> Report = ReadBack(WriteStartupReportJson(Record, Summary));
	// An ASSERT, because everything below dereferences Report; an EXPECT would let the test run on
	// into a null pointer.
	ASSERT_TRUE(Report.IsValid());
	EXPECT_EQ(Str(*Report, TEXT("Format")), "KarvexStartupReport");
	EXPECT_EQ(Report->GetNumberField(FString(TEXT("FormatVersion"))), 1.0);
	EXPECT_EQ(Report->GetNumberField(FString(TEXT("ExitStatus"))), 0.0);
	EXPECT_EQ(Str(*Report, TEXT("Outcome")), "Start-up complete.");
	EXPECT_EQ(Str(*Report, TEXT("FailedPlugin")), "");
	EXPECT_EQ(Str(At(*Report, TEXT("Steps"), 0), TEXT("Name")), "Configure plugins");
	EXPECT_EQ(At(*Report, TEXT("Steps"), 0).GetNumberField(FString(TEXT("Seconds"))), 0.25);
	EXPECT_EQ(Str(At(*Report, TEXT("Phases"), 0), TEXT("Phase")), "PostConfigInit");
	// The sample phase sets only Phase and Seconds, so this true does not come from anything the
	// sample wrote.
	EXPECT_TRUE(At(*Report, TEXT("Phases"), 0).GetBoolField(FString(TEXT("Succeeded"))));

	// The count has to match before the entries are picked by index below.
	ASSERT_EQ(Report->GetArrayField(FString(TEXT("Plugins"))).Num(), Record.Plugins.Num());
	// Index 1 is OnlineCore because MakeSampleRecord adds it second and the report keeps the
	// record's order.
	const FJsonObject& Online = At(*Report, TEXT("Plugins"), 1);
	EXPECT_EQ(Str(Online, TEXT("Name")), "OnlineCore");
	EXPECT_EQ(Str(Online, TEXT("State")), "Enabled");
	EXPECT_EQ(Str(Online, TEXT("OffReason")), "None");
	// The same phrase as the text report, even where the manager left the reason empty.
	EXPECT_EQ(Str(Online, TEXT("Reason")), "enabled by default; needed by ArenaRules");
	const FJsonObject& Origin = *Online.GetObjectField(FString(TEXT("Origin")));
	EXPECT_EQ(Str(Origin, TEXT("Source")), "EnabledByDefault");
	TArray<FString> Chain;
	ASSERT_TRUE(Origin.TryGetStringArrayField(FString(TEXT("Chain")), Chain));
	// A plugin that was requested directly has a chain of one name, its own.
	ASSERT_EQ(Chain.Num(), 1);
	TArray<FString> NeededBy;
	ASSERT_TRUE(Online.TryGetStringArrayField(FString(TEXT("NeededBy")), NeededBy));
	EXPECT_EQ(NeededBy[0].ToUtf8(), "ArenaRules");
	// Version entries keep their order too: index 0 is the chosen 2.0, index 1 the 1.0 that was
	// passed over.
	const FJsonObject& Rival = At(Online, TEXT("Versions"), 1);
	EXPECT_EQ(Str(Rival, TEXT("VersionName")), "1.0");
	EXPECT_EQ(Rival.GetNumberField(FString(TEXT("Version"))), 1.0);
	EXPECT_FALSE(Rival.GetBoolField(FString(TEXT("Chosen"))));
	EXPECT_EQ(Str(Rival, TEXT("Reason")), "a higher version is installed");
	const FJsonObject& Editor = At(Online, TEXT("Modules"), 1);
	EXPECT_EQ(Str(Editor, TEXT("Name")), "OnlineCoreEditor");
	EXPECT_EQ(Str(Editor, TEXT("HostType")), "Editor");
	EXPECT_EQ(Str(Editor, TEXT("LoadingPhase")), "Default");
	EXPECT_EQ(Str(Editor, TEXT("Outcome")), "NotForThisTarget");
	EXPECT_EQ(Str(Editor, TEXT("Reason")), "Editor module, not for a server");
	// This module was skipped, not failed, yet both members must be there. Only their presence is
	// checked, so a consumer can read them without testing for them first.
	EXPECT_TRUE(Editor.HasField(FString(TEXT("OsError"))));
	EXPECT_TRUE(Editor.HasField(FString(TEXT("SearchedPaths"))));
	EXPECT_EQ(At(At(*Report, TEXT("Plugins"), 0), TEXT("Modules"), 0).GetNumberField(FString(TEXT("LoadSeconds"))), 0.0025);

	// The second request is used because it names a plugin that exists; the first names an unknown
	// one.
	const FJsonObject& Ineffective = At(*Report, TEXT("IneffectiveRequests"), 1);
	EXPECT_EQ(Str(Ineffective, TEXT("Request")), "-DisablePlugins=OnlineCore");
	EXPECT_EQ(Str(Ineffective, TEXT("PluginName")), "OnlineCore");
	EXPECT_EQ(Str(Ineffective, TEXT("Reason")), "still required by ArenaRules");
}

// Guards the fixed shape of the report: a default-made record, with no plugins, phases or
// requests, must not make the writer leave members out.
TEST(DecisionJsonTest, AnEmptyRecordStillGivesEveryTopLevelMember)
{
	FStartupReportSummary Summary;
	Summary.ExitStatus = 2;
	const TSharedPtr<FJsonObject> Report = ReadBack(WriteStartupReportJson(FPluginDecisionRecord(), Summary));
	ASSERT_TRUE(Report.IsValid());
	// Only presence is checked here, not values or kinds. The name is streamed into the message so
	// that a failure says which member is missing.
	for (const TCHAR* Name : {TEXT("Format"), TEXT("FormatVersion"), TEXT("ExitStatus"), TEXT("Outcome"), TEXT("FailedPlugin"),
			 TEXT("FailureMessage"), TEXT("Steps"), TEXT("Phases"), TEXT("Plugins"), TEXT("IneffectiveRequests")})
	{
		EXPECT_TRUE(Report->HasField(FString(Name))) << FString(Name).ToUtf8();
	}
	// A status other than zero shows that the number comes from the summary the host passed in.
	EXPECT_EQ(Report->GetNumberField(FString(TEXT("ExitStatus"))), 2.0);
}
