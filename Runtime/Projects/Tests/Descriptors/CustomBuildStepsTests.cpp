/*
 * Pins down how build steps, a map from host platform to command lines, move between JSON and
 * memory. Read adds to the map, Write prints it as one member of an open object, and UpdateJson
 * merges it into an existing JSON tree. The tests follow the two helpers below, which flatten the
 * map into standard vectors so that order and spelling are compared along with content. Names are
 * matched without regard to case in both directions, and the spelling that was there first stays.
 */
#include "Descriptors/CustomBuildSteps.h"

#include "DescriptorTestUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DescriptorTest;

namespace
{
	// Lists the hosts in the map's own iteration order, so a comparison also fails when the order
	// changes.
	std::vector<std::string> Hosts(const FCustomBuildSteps& Steps)
	{
		std::vector<std::string> Names;
		for (const auto& Pair : Steps.CommandsByHostPlatform)
		{
			Names.push_back(Pair.Key.ToUtf8());
		}
		return Names;
	}

	std::vector<std::string> Commands(const FCustomBuildSteps& Steps, const TCHAR* Host)
	{
		const TArray<FString>* List = Steps.CommandsByHostPlatform.Find(Host);
		// The marker keeps a host that is missing apart from one that is listed with no commands,
		// which gives an empty vector.
		return List ? ToStd(*List) : std::vector<std::string>{"<absent>"};
	}
}

TEST(CustomBuildStepsTest, ReadKeepsStringCommandsPerHostInOrder)
{
	FCustomBuildSteps Steps;
	// The number 5 and the object among the Linux entries are skipped without ending the list, so
	// the two strings around them remain, in order.
	Steps.Read(*ParseObject(R"({"PreBuildSteps": {
		"Linux": ["make one", 5, "make two", {"x": 1}],
		"Win64": true,
		"Mac": []
	}})"), TEXT("PreBuildSteps"));
	// A host with a value that is not an array is listed with no commands.
	EXPECT_FALSE(Steps.IsEmpty());
	EXPECT_EQ(Hosts(Steps), (std::vector<std::string>{"Linux", "Win64", "Mac"}));
	EXPECT_EQ(Commands(Steps, TEXT("Linux")), (std::vector<std::string>{"make one", "make two"}));
	EXPECT_EQ(Commands(Steps, TEXT("Win64")), std::vector<std::string>{});
	EXPECT_EQ(Commands(Steps, TEXT("Mac")), std::vector<std::string>{});
}

TEST(CustomBuildStepsTest, ReadAddsToWhatTheMapHolds)
{
	FCustomBuildSteps Steps;
	Steps.CommandsByHostPlatform.Add(TEXT("Linux"), TArray<FString>{TEXT("first")});
	// Neither name matches in case: "steps" finds "Steps", and "linux" finds the "Linux" entry
	// already in the map. That entry keeps its spelling and gets "second" after "first", while
	// Win64 is new and goes to the end.
	Steps.Read(*ParseObject(R"({"Steps": {"linux": ["second"], "Win64": ["third"]}})"), TEXT("steps"));
	EXPECT_EQ(Hosts(Steps), (std::vector<std::string>{"Linux", "Win64"}));
	EXPECT_EQ(Commands(Steps, TEXT("LINUX")), (std::vector<std::string>{"first", "second"}));

	// A key that holds no object adds nothing.
	FCustomBuildSteps Other;
	Other.Read(*ParseObject(R"({"Steps": ["make"]})"), TEXT("Steps"));
	Other.Read(*ParseObject(R"({})"), TEXT("Steps"));
	EXPECT_TRUE(Other.IsEmpty());
}

TEST(CustomBuildStepsTest, WriteGivesOneMemberWithHostsInMapOrder)
{
	FCustomBuildSteps Steps;
	Steps.Read(*ParseObject(R"({"PostBuildSteps": {"Win64": true, "Linux": ["cp a b", "echo \"done\""]}})"), TEXT("PostBuildSteps"));
	const std::string Text = WriteInRootObject([&](FPrettyJsonWriter& Writer) {
		Writer.WriteMember(TEXT("FileVersion"), 3);
		Steps.Write(Writer, TEXT("PostBuildSteps"));
	});
	// The text is compared exactly, whitespace included. The value true given for Win64 was read
	// as an empty list, so it comes out as [] on one line, while a filled list gets one line for
	// each command and has its quotes escaped.
	EXPECT_EQ(Text,
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"PostBuildSteps\":\n"
		"\t{\n"
		"\t\t\"Win64\": [],\n"
		"\t\t\"Linux\": [\n"
		"\t\t\t\"cp a b\",\n"
		"\t\t\t\"echo \\\"done\\\"\"\n"
		"\t\t]\n"
		"\t}\n"
		"}");

	// An empty map writes nothing, not even its key; the braces left here belong to the root
	// object.
	EXPECT_EQ(WriteInRootObject([](FPrettyJsonWriter& Writer) { FCustomBuildSteps().Write(Writer, TEXT("PostBuildSteps")); }), "{\n}");
}

TEST(CustomBuildStepsTest, UpdateJsonKeepsHostsTheMapLacks)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"PreBuildSteps": {"Mac": ["mac step"], "Linux": ["old"]}, "Other": 1})");
	FCustomBuildSteps Steps;
	Steps.CommandsByHostPlatform.Add(TEXT("linux"), TArray<FString>{TEXT("new")});
	Steps.CommandsByHostPlatform.Add(TEXT("Win64"), TArray<FString>());
	// Unlike Read, this replaces a host's list and does not append to it: "old" gives way to "new"
	// under the existing spelling "Linux". Mac is only in the JSON and stays, and Win64 is added
	// last with an empty array.
	Steps.UpdateJson(*Root, TEXT("PreBuildSteps"));

	const TSharedPtr<FJsonObject>* Updated = nullptr;
	// The test has to stop here on failure, because Updated would still be null and the lines
	// below dereference it.
	ASSERT_TRUE(Root->TryGetObjectField(TEXT("PreBuildSteps"), Updated));
	EXPECT_EQ(KeysOf(**Updated), (std::vector<std::string>{"Mac", "Linux", "Win64"}));
	EXPECT_EQ(StringsOf(**Updated, TEXT("Mac")), (std::vector<std::string>{"mac step"}));
	EXPECT_EQ(StringsOf(**Updated, TEXT("Linux")), (std::vector<std::string>{"new"}));
	const TArray<TSharedPtr<FJsonValue>>* Empty = nullptr;
	ASSERT_TRUE((*Updated)->TryGetArrayField(TEXT("Win64"), Empty));
	EXPECT_TRUE(Empty->IsEmpty());
	EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"PreBuildSteps", "Other"}));

	// An empty map removes the whole key, foreign hosts included.
	FCustomBuildSteps().UpdateJson(*Root, TEXT("PreBuildSteps"));
	EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"Other"}));
}

TEST(CustomBuildStepsTest, UpdateJsonReplacesAValueThatIsNotAnObject)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Before": 0, "PostBuildSteps": ["stray"], "After": 0})");
	FCustomBuildSteps Steps;
	Steps.CommandsByHostPlatform.Add(TEXT("Linux"), TArray<FString>{TEXT("run")});
	Steps.UpdateJson(*Root, TEXT("PostBuildSteps"));
	// The stray array is discarded, but its key keeps its place between "Before" and "After" and
	// is not moved to the end.
	EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"Before", "PostBuildSteps", "After"}));
	const TSharedPtr<FJsonObject>* Updated = nullptr;
	ASSERT_TRUE(Root->TryGetObjectField(TEXT("PostBuildSteps"), Updated));
	EXPECT_EQ(KeysOf(**Updated), (std::vector<std::string>{"Linux"}));

	// What was stored reads back as the same map.
	FCustomBuildSteps ReadBack;
	ReadBack.Read(*Root, TEXT("PostBuildSteps"));
	EXPECT_EQ(Commands(ReadBack, TEXT("Linux")), (std::vector<std::string>{"run"}));
}
