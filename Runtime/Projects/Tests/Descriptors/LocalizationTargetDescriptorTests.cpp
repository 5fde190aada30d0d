/*
 * Checks how localization targets are built, read from JSON, tested for loading, written and
 * updated in place. Reading goes through Read for one entry and ReadArray for a list, and both
 * report a fault through an optional text that ExpectMessage compares part by part. Writing goes
 * through WriteArray for fresh text or UpdateArray for an existing document. The case tables pair
 * a JSON text with its expected outcome, and SCOPED_TRACE names the failing case.
 */
#include "Descriptors/LocalizationTargetDescriptor.h"

#include "DescriptorTestUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace DescriptorTest;

// The constructor that takes a name alone has to stay explicit. Otherwise a plain string passed
// where a target is expected would quietly become a target that is never loaded.
static_assert(!std::is_convertible_v<FString, FLocalizationTargetDescriptor>);

// With its policy a target is written as a braced list.
TEST(LocalizationTargetDescriptorTest, NameAndPolicyMakeATargetFromABracedList)
{
	TArray<FLocalizationTargetDescriptor> Targets;
	Targets.Add({TEXT("Game"), ELocalizationTargetDescriptorLoadingPolicy::Game});
	// An FString works in the braced list as well as a literal, because the policy beside it
	// selects the two-argument constructor, which may be used implicitly.
	Targets.Add({FString(TEXT("Tips")), ELocalizationTargetDescriptorLoadingPolicy::ToolTips});
	ASSERT_EQ(Targets.Num(), 2);
	EXPECT_EQ(Targets[0].Name.ToUtf8(), "Game");
	EXPECT_EQ(Targets[0].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Game);
	EXPECT_EQ(Targets[1].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::ToolTips);
	// The name alone, asked for by name, is never loaded.
	EXPECT_EQ(FLocalizationTargetDescriptor(FString(TEXT("Named"))).LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Never);
}

TEST(LocalizationTargetDescriptorTest, ReadAcceptsPoliciesInAnyCaseAndIgnoresNonStrings)
{
	struct FCase
	{
		const char* Json;
		ELocalizationTargetDescriptorLoadingPolicy::Type Expected;
	};
	const FCase Cases[] = {
		{R"({"Name": "Text", "LoadingPolicy": "game"})", ELocalizationTargetDescriptorLoadingPolicy::Game},
		{R"({"Name": "Text", "LoadingPolicy": "ALWAYS"})", ELocalizationTargetDescriptorLoadingPolicy::Always},
		{R"({"Name": "Text", "loadingpolicy": "ToolTips"})", ELocalizationTargetDescriptorLoadingPolicy::ToolTips},
		// Not a string: the policy stays as constructed.
		{R"({"Name": "Text", "LoadingPolicy": 3})", ELocalizationTargetDescriptorLoadingPolicy::Editor},
		{R"({"Name": "Text"})", ELocalizationTargetDescriptorLoadingPolicy::Editor},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		// Starts with values that differ from the expected ones: "Text" then proves that the name
		// was read, and Editor in the last two cases proves that the policy was left alone rather
		// than reset to Never.
		FLocalizationTargetDescriptor Target(TEXT("Before"), ELocalizationTargetDescriptorLoadingPolicy::Editor);
		FText Failure;
		ASSERT_TRUE(Target.Read(*ParseObject(Case.Json), Failure));
		EXPECT_EQ(Target.Name.ToUtf8(), "Text");
		EXPECT_EQ(Target.LoadingPolicy, Case.Expected);
		EXPECT_TRUE(Failure.IsEmpty());
	}
}

TEST(LocalizationTargetDescriptorTest, ReadReportsMissingNameAndUnknownPolicy)
{
	struct FCase
	{
		const char* Json;
		const char* Key;
		const char* Source;
		// Null when the source has no placeholders; ExpectMessage then expects the displayed text
		// to equal the source.
		const char* Display;
	};
	// A number as the name counts as a missing name. "Games" shows that a policy has to match as a
	// whole, not by its beginning. A slash or a dot makes a name invalid even when the policy
	// beside it is good.
	const FCase Cases[] = {
		{R"({"LoadingPolicy": "Game"})", "TargetWithoutAName", "Found a 'Localization Target' entry with a missing 'Name' field", nullptr},
		{R"({"Name": 5})", "TargetWithoutAName", "Found a 'Localization Target' entry with a missing 'Name' field", nullptr},
		{R"({"Name": "Text", "LoadingPolicy": "Games"})", "TargetWithInvalidLoadingPolicy",
			"Localization Target entry '{0}' specified an unrecognized target LoadingPolicy '{1}'",
			"Localization Target entry 'Text' specified an unrecognized target LoadingPolicy 'Games'"},
		// The name is a folder announced to the localization manager.
		{R"({"Name": "../../../../etc", "LoadingPolicy": "Always"})", "TargetWithInvalidName",
			"Localization Target entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)",
			"Localization Target entry '../../../../etc' has a name that is not a plain name (only letters, digits and underscores are allowed)"},
		{R"({"Name": "Text/Sub"})", "TargetWithInvalidName",
			"Localization Target entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)",
			"Localization Target entry 'Text/Sub' has a name that is not a plain name (only letters, digits and underscores are allowed)"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FLocalizationTargetDescriptor Target;
		FText Failure;
		// Passes a pointer, where the test above passes a reference, so both forms of Read are
		// covered.
		EXPECT_FALSE(Target.Read(*ParseObject(Case.Json), &Failure));
		ExpectMessage(Failure, "LocalizationDescriptor", Case.Key, Case.Source, Case.Display);
		// Null asks for the result alone; the fault still has to be reported as false.
		FLocalizationTargetDescriptor Silent;
		EXPECT_FALSE(Silent.Read(*ParseObject(Case.Json), nullptr));
	}
}

TEST(LocalizationTargetDescriptorTest, ReadArrayDefaultsToNeverWhichThisBuildDoesNotLoad)
{
	TArray<FLocalizationTargetDescriptor> Targets;
	ASSERT_TRUE(FLocalizationTargetDescriptor::ReadArray(*ParseObject(R"({"LocalizationTargets": [{"Name": "Text"}]})"),
		TEXT("LocalizationTargets"), Targets, nullptr));
	ASSERT_EQ(Targets.Num(), 1);
	// The policy may be left out without making the entry invalid, but such a target is then not
	// loaded.
	EXPECT_EQ(Targets[0].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Never);
	EXPECT_FALSE(Targets[0].ShouldLoadLocalizationTarget());
}

TEST(LocalizationTargetDescriptorTest, ReadArrayKeepsGoodEntriesAroundABadOne)
{
	TArray<FLocalizationTargetDescriptor> Targets;
	// Shows that ReadArray appends: this target has to be first afterwards.
	Targets.Emplace(TEXT("Existing"));
	FText Failure;
	EXPECT_FALSE(FLocalizationTargetDescriptor::ReadArray(*ParseObject(R"({"LocalizationTargets": [
		{"Name": "First", "LoadingPolicy": "Always"},
		{"LoadingPolicy": "Game"},
		{"Name": "Second", "LoadingPolicy": "Game"}
	]})"), TEXT("LocalizationTargets"), Targets, Failure));
	// A false result does not mean that nothing was read. The entry without a name is left out,
	// while those before and after it are added, giving 1 + 2 targets.
	ASSERT_EQ(Targets.Num(), 3);
	EXPECT_EQ(Targets[0].Name.ToUtf8(), "Existing");
	EXPECT_EQ(Targets[1].Name.ToUtf8(), "First");
	EXPECT_EQ(Targets[2].Name.ToUtf8(), "Second");
	ExpectMessage(Failure, "LocalizationDescriptor", "TargetWithoutAName", "Found a 'Localization Target' entry with a missing 'Name' field");

	// A non-object element, even the last one, gives the array message.
	TArray<FLocalizationTargetDescriptor> More;
	// There are two faults here, the unknown policy "x" and then an element that is no object. The
	// later one supplies the message, which also replaces the text left in Failure by the call
	// above.
	EXPECT_FALSE(FLocalizationTargetDescriptor::ReadArray(*ParseObject(R"({"L": [{"Name": "A", "LoadingPolicy": "x"}, []]})"), TEXT("L"), More,
		Failure));
	EXPECT_TRUE(More.IsEmpty());
	ExpectMessage(Failure, "LocalizationDescriptor", "TargetWithInvalidTargetsArray",
		"The 'Localization Targets' array has invalid contents and was not able to be loaded.");

	// No array: success, untouched.
	EXPECT_TRUE(FLocalizationTargetDescriptor::ReadArray(*ParseObject(R"({"L": {"Name": "A"}})"), TEXT("L"), More, Failure));
	EXPECT_TRUE(More.IsEmpty());
}

TEST(LocalizationTargetDescriptorTest, OnlyAlwaysAndGameLoadInThisBuild)
{
	// Indexed by the numeric value of the policy, so 1 and 3 are the ones that load. Adding or
	// moving a policy in the enum means changing this table and the loop bound with it.
	const bool Expected[] = {false, true, false, true, false, false};
	for (int32 Value = 0; Value < 6; ++Value)
	{
		SCOPED_TRACE(Value);
		const FLocalizationTargetDescriptor Target(TEXT("T"), static_cast<ELocalizationTargetDescriptorLoadingPolicy::Type>(Value));
		EXPECT_EQ(Target.ShouldLoadLocalizationTarget(), Expected[Value]);
	}
	// Max and -1 are not policies, and the answer for them is a plain false.
	EXPECT_FALSE(FLocalizationTargetDescriptor(TEXT("T"), ELocalizationTargetDescriptorLoadingPolicy::Max).ShouldLoadLocalizationTarget());
	EXPECT_FALSE(FLocalizationTargetDescriptor(TEXT("T"), static_cast<ELocalizationTargetDescriptorLoadingPolicy::Type>(-1))
					 .ShouldLoadLocalizationTarget());
}

TEST(LocalizationTargetDescriptorTest, WriteAlwaysStatesNameAndPolicy)
{
	TArray<FLocalizationTargetDescriptor> Targets;
	Targets.Emplace(TEXT("Text"));
	// The loop above ends at 5, so 6 is a value without a name of its own.
	Targets.Emplace(TEXT("Odd"), static_cast<ELocalizationTargetDescriptorLoadingPolicy::Type>(6));
	const std::string Text = WriteInRootObject(
		[&](FPrettyJsonWriter& Writer) { FLocalizationTargetDescriptor::WriteArray(Writer, TEXT("LocalizationTargets"), Targets); });
	// The policy without a name is written as an empty string.
	EXPECT_EQ(Text,
		"{\n"
		"\t\"LocalizationTargets\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Text\",\n"
		"\t\t\t\"LoadingPolicy\": \"Never\"\n"
		"\t\t},\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Odd\",\n"
		"\t\t\t\"LoadingPolicy\": \"\"\n"
		"\t\t}\n"
		"\t]\n"
		"}");

	// An empty list writes no key at all, not an empty array, which leaves the root object without
	// members.
	EXPECT_EQ(WriteInRootObject([](FPrettyJsonWriter& Writer) {
		FLocalizationTargetDescriptor::WriteArray(Writer, TEXT("LocalizationTargets"), TArray<FLocalizationTargetDescriptor>());
	}),
		"{\n}");
}

TEST(LocalizationTargetDescriptorTest, UpdateArrayRefreshesEntriesInPlace)
{
	// "text" differs from the record's "Text" in case, and its keys stand in another order than
	// WriteArray uses, so the checks below can tell an updated entry from a rewritten one.
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"LocalizationTargets": [
		{"LoadingPolicy": "Editor", "Name": "text", "Note": 1},
		{"Name": "Gone"}
	]})");
	TArray<FLocalizationTargetDescriptor> Targets;
	Targets.Emplace(TEXT("Text"), ELocalizationTargetDescriptorLoadingPolicy::Game);
	FLocalizationTargetDescriptor::UpdateArray(*Root, TEXT("LocalizationTargets"), Targets);

	const TSharedPtr<FJsonObject> Entry = EntryAt(*Root, TEXT("LocalizationTargets"), 0);
	ASSERT_TRUE(Entry);
	// EntryAt gives null past the end: "Gone" had no matching target and was removed.
	EXPECT_FALSE(EntryAt(*Root, TEXT("LocalizationTargets"), 1));
	EXPECT_EQ(KeysOf(*Entry), (std::vector<std::string>{"LoadingPolicy", "Name", "Note"}));
	EXPECT_EQ(StringField(*Entry, TEXT("Name")), "Text");
	EXPECT_EQ(StringField(*Entry, TEXT("LoadingPolicy")), "Game");

	// With no targets left the key goes too, along with the entry's "Note".
	FLocalizationTargetDescriptor::UpdateArray(*Root, TEXT("LocalizationTargets"), TArray<FLocalizationTargetDescriptor>());
	EXPECT_FALSE(Root->HasField(TEXT("LocalizationTargets")));
}
