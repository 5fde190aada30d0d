/*
 * Checks how UpdateDescriptorArray brings the JSON array under a key into line with a list of
 * records. A small record of a name and a number stands for a real descriptor, and Update ties it
 * to the "Items" key. The usual path is to parse a document, run Update on its root and compare
 * what Entries reports as "name=value" lines. Between them the tests fix which entries survive, in
 * what order, which objects are reused and when the key itself goes.
 */
#include "Descriptors/DescriptorUpdate.h"

#include "DescriptorTestUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DescriptorTest;

namespace
{
	// A record with a name and one value of its own, stored as "Name" and "Value".
	struct FTestRecord
	{
		FString Name;
		int32 Value;
	};

	FString GetRecordName(const FTestRecord& Record)
	{
		return Record.Name;
	}

	// Sets its two keys and clears nothing, so whatever else an entry holds stays in place. The
	// foreign key tests depend on that.
	void UpdateRecordJson(const FTestRecord& Record, FJsonObject& Object)
	{
		Object.SetStringField(TEXT("Name"), Record.Name);
		Object.SetNumberField(TEXT("Value"), Record.Value);
	}

	void Update(FJsonObject& Object, const TArray<FTestRecord>& Records)
	{
		// The three callbacks are the name of a record, the name of an existing entry and the
		// writing of a record into an entry. The first two give the names that are matched against
		// each other.
		UpdateDescriptorArray<FTestRecord>(Object, TEXT("Items"), Records, TGetDescriptorName<FTestRecord>::CreateStatic(&GetRecordName),
			FGetDescriptorJsonName::CreateStatic(&GetDescriptorEntryName), TUpdateDescriptorJson<FTestRecord>::CreateStatic(&UpdateRecordJson));
	}

	// "name=value" per entry, "?" for a missing part.
	std::vector<std::string> Entries(const FJsonObject& Object)
	{
		std::vector<std::string> Lines;
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		if (!Object.TryGetArrayField(TEXT("Items"), Values))
		{
			// A missing array gets a line of its own, so a test can tell it from an empty array,
			// which gives no lines.
			return {"<no array>"};
		}
		for (const TSharedPtr<FJsonValue>& Value : *Values)
		{
			const TSharedPtr<FJsonObject>* Entry = nullptr;
			if (!Value->TryGetObject(Entry))
			{
				// Reported rather than skipped, so a leftover element of another kind makes the
				// comparison fail.
				Lines.push_back("<not an object>");
				continue;
			}
			double Number = 0;
			const std::string Name = StringField(**Entry, TEXT("Name"));
			Lines.push_back(Name + "=" + ((*Entry)->TryGetNumberField(TEXT("Value"), Number) ? std::to_string(static_cast<int>(Number)) : "?"));
		}
		return Lines;
	}

	TArray<FTestRecord> Records(std::initializer_list<FTestRecord> Items)
	{
		return TArray<FTestRecord>(Items);
	}
}

TEST(DescriptorUpdateTest, SurvivingEntriesKeepTheirOrderAndUnmatchedOnesGo)
{
	const TSharedPtr<FJsonObject> Root =
		ParseObject(R"({"Items": [{"Name": "alpha", "Value": 0}, {"Name": "beta", "Value": 0}, {"Name": "gamma", "Value": 0}]})");
	// Taken before the update, because the later checks compare pointers: an equal but newly made
	// object would not pass.
	const TSharedPtr<FJsonObject> AlphaBefore = EntryAt(*Root, TEXT("Items"), 0);
	const TSharedPtr<FJsonObject> GammaBefore = EntryAt(*Root, TEXT("Items"), 2);

	// The records come as gamma, alpha but the array stays alpha, gamma: the order of the document
	// wins over that of the list. No record is named beta, so that entry goes.
	Update(*Root, Records({{TEXT("gamma"), 3}, {TEXT("alpha"), 1}}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"alpha=1", "gamma=3"}));
	// Updated in place: the same objects, so anyone holding them sees the change.
	EXPECT_EQ(EntryAt(*Root, TEXT("Items"), 0), AlphaBefore);
	EXPECT_EQ(EntryAt(*Root, TEXT("Items"), 1), GammaBefore);
}

TEST(DescriptorUpdateTest, RecordsWithoutAnEntryAreAppendedAsNewObjects)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Items": [{"Name": "alpha", "Extra": 1}, {"Name": "beta", "Extra": 2}]})");
	// The two survivors keep their places and delta, second in the list, lands behind them.
	Update(*Root, Records({{TEXT("beta"), 2}, {TEXT("delta"), 4}, {TEXT("alpha"), 1}}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"alpha=1", "beta=2", "delta=4"}));
	const TSharedPtr<FJsonObject> Delta = EntryAt(*Root, TEXT("Items"), 2);
	ASSERT_TRUE(Delta);
	// A new object holds just what UpdateRecordJson set, with no "Extra" taken over from its
	// neighbours.
	EXPECT_EQ(KeysOf(*Delta), (std::vector<std::string>{"Name", "Value"}));
}

TEST(DescriptorUpdateTest, ForeignKeysOfAnEntrySurviveWithKnownKeysRefreshed)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Items": [{"Custom": [1, 2], "Value": 9, "Name": "alpha", "Later": "x"}]})");
	Update(*Root, Records({{TEXT("alpha"), 5}}));
	const TSharedPtr<FJsonObject> Entry = EntryAt(*Root, TEXT("Items"), 0);
	ASSERT_TRUE(Entry);
	// "Value" stays ahead of "Name" although the callback sets "Name" first: setting an existing
	// key changes its value, not its place.
	EXPECT_EQ(KeysOf(*Entry), (std::vector<std::string>{"Custom", "Value", "Name", "Later"}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"alpha=5"}));
}

TEST(DescriptorUpdateTest, NamesMatchIgnoringCaseAndTakeTheRecordsSpelling)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Items": [{"Name": "ALPHA", "Value": 0, "Keep": true}]})");
	Update(*Root, Records({{TEXT("Alpha"), 1}}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"Alpha=1"}));
	// "Keep" shows that the entry was matched and updated; a dropped and newly appended one would
	// have lost it.
	EXPECT_TRUE(EntryAt(*Root, TEXT("Items"), 0)->HasField(TEXT("Keep")));
}

TEST(DescriptorUpdateTest, SecondEntryOfAMatchedNameIsDropped)
{
	const TSharedPtr<FJsonObject> Root =
		ParseObject(R"({"Items": [{"Name": "alpha", "Tag": "first"}, {"Name": "Alpha", "Tag": "second"}]})");
	Update(*Root, Records({{TEXT("alpha"), 1}}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"alpha=1"}));
	// Both entries match the one record when case is ignored. The tag tells which object was kept,
	// as the values alone could not.
	EXPECT_EQ(StringField(*EntryAt(*Root, TEXT("Items"), 0), TEXT("Tag")), "first");
}

TEST(DescriptorUpdateTest, DuplicateRecordsAreAllWrittenOnlyWithoutAnExistingArray)
{
	const TArray<FTestRecord> WithDuplicate = Records({{TEXT("alpha"), 1}, {TEXT("beta"), 2}, {TEXT("ALPHA"), 3}});

	const TSharedPtr<FJsonObject> NoArray = ParseObject(R"({})");
	// With no array to match against, each record is written as it comes, so alpha and ALPHA both
	// appear.
	Update(*NoArray, WithDuplicate);
	EXPECT_EQ(Entries(*NoArray), (std::vector<std::string>{"alpha=1", "beta=2", "ALPHA=3"}));

	// With an array, the last record of a name is used where the name first occurred.
	const TSharedPtr<FJsonObject> EmptyArray = ParseObject(R"({"Items": []})");
	Update(*EmptyArray, WithDuplicate);
	EXPECT_EQ(Entries(*EmptyArray), (std::vector<std::string>{"ALPHA=3", "beta=2"}));
}

TEST(DescriptorUpdateTest, KeyHoldingAnotherKindIsReplacedByTheRecords)
{
	const char* const Documents[] = {
		R"({"Before": 1, "Items": {"Name": "alpha", "Value": 0}, "After": 2})",
		R"({"Before": 1, "Items": "alpha", "After": 2})",
		R"({"Before": 1, "Items": null, "After": 2})",
	};
	for (const char* Json : Documents)
	{
		SCOPED_TRACE(Json);
		const TSharedPtr<FJsonObject> Root = ParseObject(Json);
		// Two records of one name tell the outcomes apart: a value of another kind counts as no
		// array, so both are written, where an empty array would have merged them into one.
		Update(*Root, Records({{TEXT("alpha"), 1}, {TEXT("alpha"), 2}}));
		EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"alpha=1", "alpha=2"}));
		// The key keeps its place among the owner's members.
		EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"Before", "Items", "After"}));
	}
}

TEST(DescriptorUpdateTest, MalformedEntriesAreDropped)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Items": [
		"alpha",
		7,
		null,
		["alpha"],
		{"Value": 1},
		{"Name": ["alpha"]},
		{"Name": {"alpha": 1}},
		{"Name": "nobody"},
		{"Name": "alpha", "Value": 0}
	]})");
	// Just the last element is an object whose "Name" is a string that a record also has. "nobody"
	// is well formed but has no record.
	Update(*Root, Records({{TEXT("alpha"), 1}}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"alpha=1"}));
}

TEST(DescriptorUpdateTest, EmptyListRemovesTheKeyWhateverItHeld)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Items": [{"Name": "alpha", "Foreign": true}], "Other": 1})");
	// An empty list takes the key away instead of leaving an empty array, even when an entry
	// carries foreign keys.
	Update(*Root, TArray<FTestRecord>());
	EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"Other"}));

	// Nothing to remove is fine too.
	Update(*Root, TArray<FTestRecord>());
	EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"Other"}));
}

TEST(DescriptorUpdateTest, ExistingArrayKeepsItsPlaceInTheOwner)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"First": 1, "Items": [{"Name": "alpha"}], "Last": 2})");
	// No entry survives here, yet the key stays between "First" and "Last", since its array is
	// refilled under the same key.
	Update(*Root, Records({{TEXT("beta"), 2}}));
	EXPECT_EQ(KeysOf(*Root), (std::vector<std::string>{"First", "Items", "Last"}));
	EXPECT_EQ(Entries(*Root), (std::vector<std::string>{"beta=2"}));
}

TEST(DescriptorUpdateTest, EntryNameIsTheNameStringField)
{
	FString Name;
	EXPECT_TRUE(GetDescriptorEntryName(*ParseObject(R"({"name": "alpha"})"), Name));
	EXPECT_EQ(Name.ToUtf8(), "alpha");
	EXPECT_FALSE(GetDescriptorEntryName(*ParseObject(R"({"Title": "alpha"})"), Name));
	EXPECT_FALSE(GetDescriptorEntryName(*ParseObject(R"({"Name": [1]})"), Name));
	// The two failed lookups left the output as the first one set it.
	EXPECT_EQ(Name.ToUtf8(), "alpha");
}
