// Members of JSON objects: the slot rule, names ignoring case, getters and
// typed readers on absent members and members of other kinds.

#include "Dom/JsonObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
	// Walks Values in iteration order, which is slot order, and turns each key into a std::string.
	// Comparing the result with an expected list therefore checks order as well as content, and a
	// mismatch prints readable names.
	std::vector<std::string> MemberNames(const FJsonObject& Object)
	{
		std::vector<std::string> Names;
		for (const auto& Pair : Object.Values)
		{
			Names.push_back(Pair.Key.ToUtf8());
		}
		return Names;
	}

	using FNames = std::vector<std::string>;
}

TEST(JsonObjectTest, MembersKeepTheirSlots)
{
	FJsonObject Object;
	Object.SetNumberField(TEXT("a"), 1);
	Object.SetNumberField(TEXT("b"), 2);
	Object.SetNumberField(TEXT("c"), 3);
	Object.RemoveField(TEXT("b"));
	// Removing "b" frees the middle slot, so "d" lands between "a" and "c" instead of at the end.
	Object.SetNumberField(TEXT("d"), 4);
	EXPECT_EQ(MemberNames(Object), (FNames{"a", "d", "c"}));

	// The most recently freed slot is taken first.
	Object.RemoveField(TEXT("a"));
	Object.RemoveField(TEXT("c"));
	// Slot 0 was freed first and slot 2 last. So "e" goes to slot 2 and "f" to slot 0, which reads
	// as f, d, e.
	Object.SetNumberField(TEXT("e"), 5);
	Object.SetNumberField(TEXT("f"), 6);
	EXPECT_EQ(MemberNames(Object), (FNames{"f", "d", "e"}));

	// Replacing keeps the slot; removing an absent member does nothing.
	Object.SetStringField(TEXT("d"), TEXT("x"));
	Object.RemoveField(TEXT("zzz"));
	EXPECT_EQ(MemberNames(Object), (FNames{"f", "d", "e"}));
	// The replacement also changed the kind of "d", from the number 4 to a string.
	EXPECT_EQ(Object.GetStringField(TEXT("d")).ToUtf8(), "x");
	EXPECT_EQ(Object.Values.Num(), 3);
}

TEST(JsonObjectTest, MemberNamesIgnoreCase)
{
	FJsonObject Object;
	Object.SetStringField(TEXT("FriendlyName"), TEXT("One"));
	Object.SetStringField(TEXT("FRIENDLYNAME"), TEXT("Two"));
	// The second set finds the member written in other casing and replaces its value, so there is
	// one member and it holds "Two".
	EXPECT_EQ(Object.Values.Num(), 1);
	FString Name;
	EXPECT_TRUE(Object.TryGetStringField(TEXT("friendlyname"), Name));
	EXPECT_EQ(Name.ToUtf8(), "Two");
	EXPECT_TRUE(Object.HasField(TEXT("friendlyNAME")));
	EXPECT_TRUE(Object.HasTypedField(TEXT("FriendlyName"), EJson::String));
	// HasTypedField compares the stored kind, so a string does not count as a number here.
	EXPECT_FALSE(Object.HasTypedField(TEXT("FriendlyName"), EJson::Number));
	Object.RemoveField(TEXT("FRIENDLYname"));
	EXPECT_FALSE(Object.HasField(TEXT("FriendlyName")));
}

TEST(JsonObjectTest, PlainGettersOfAbsentOrOtherMembersGiveEmptyValues)
{
	FJsonObject Object;
	Object.SetField(TEXT("Array"), MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{}));
	// This member exists but its pointer is null. The getters must cope with that as well as with
	// a name that is not found.
	Object.SetField(TEXT("Missing"), nullptr);
	for (const TCHAR* Name : {TEXT("Absent"), TEXT("Array"), TEXT("Missing")})
	{
		EXPECT_EQ(Object.GetStringField(Name).ToUtf8(), "");
		EXPECT_FALSE(Object.GetBoolField(Name));
		EXPECT_EQ(Object.GetNumberField(Name), 0.0);
		EXPECT_FALSE(Object.GetObjectField(Name).IsValid());
	}
	// "Array" is left out of these two checks because it really is an empty array, so an empty
	// result would say nothing about the fallback.
	EXPECT_TRUE(Object.GetArrayField(TEXT("Absent")).IsEmpty());
	EXPECT_TRUE(Object.GetArrayField(TEXT("Missing")).IsEmpty());
	EXPECT_EQ(Object.TryGetField(TEXT("Absent")), nullptr);
}

TEST(JsonObjectTest, TypedReadersLeaveTheOutputAloneOnFailure)
{
	FJsonObject Object;
	Object.SetArrayField(TEXT("Array"), {});
	// An explicit JSON null is a real value object, unlike the null pointer stored in the test
	// above. The typed readers must refuse it too.
	Object.SetField(TEXT("Null"), MakeShared<FJsonValueNull>());
	for (const TCHAR* Name : {TEXT("Absent"), TEXT("Array"), TEXT("Null")})
	{
		// The starting values are neither empty nor zero, so a reader that cleared its output
		// before failing would be noticed below.
		FString String = TEXT("keep");
		bool bBool = true;
		double Double = 7.0;
		int32 Int32 = 7;
		uint32 UInt32 = 7;
		int64 Int64 = 7;
		const TSharedPtr<FJsonObject>* Nested = nullptr;
		EXPECT_FALSE(Object.TryGetStringField(Name, String));
		EXPECT_FALSE(Object.TryGetBoolField(Name, bBool));
		EXPECT_FALSE(Object.TryGetNumberField(Name, Double));
		EXPECT_FALSE(Object.TryGetNumberField(Name, Int32));
		EXPECT_FALSE(Object.TryGetNumberField(Name, UInt32));
		EXPECT_FALSE(Object.TryGetNumberField(Name, Int64));
		EXPECT_FALSE(Object.TryGetObjectField(Name, Nested));
		EXPECT_EQ(String.ToUtf8(), "keep");
		EXPECT_TRUE(bBool);
		EXPECT_EQ(Double, 7.0);
		EXPECT_EQ(Int32, 7);
		EXPECT_EQ(UInt32, 7u);
		EXPECT_EQ(Int64, 7);
		EXPECT_EQ(Nested, nullptr);
	}
	// Array reads sit outside the loop because "Array" has to succeed here: an empty array is
	// still an array, and failure is reserved for another kind.
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	EXPECT_FALSE(Object.TryGetArrayField(TEXT("Null"), Items));
	EXPECT_TRUE(Object.TryGetArrayField(TEXT("Array"), Items));
}

TEST(JsonObjectTest, TypedReadersConvert)
{
	FJsonObject Object;
	Object.SetStringField(TEXT("Digits"), TEXT("1234"));
	Object.SetNumberField(TEXT("Number"), 3);
	Object.SetBoolField(TEXT("Flag"), true);

	int32 Int32 = 0;
	// A string is read as an integer through its digits, and a boolean as 1 or 0.
	EXPECT_TRUE(Object.TryGetNumberField(TEXT("Digits"), Int32));
	EXPECT_EQ(Int32, 1234);
	uint32 UInt32 = 0;
	EXPECT_TRUE(Object.TryGetNumberField(TEXT("Flag"), UInt32));
	EXPECT_EQ(UInt32, 1u);
	FString Text;
	EXPECT_TRUE(Object.TryGetStringField(TEXT("Number"), Text));
	EXPECT_EQ(Text.ToUtf8(), "3");
	// Text still holds "3" from the read before, so this also shows that a successful read
	// replaces old content.
	EXPECT_TRUE(Object.TryGetStringField(TEXT("Flag"), Text));
	EXPECT_EQ(Text.ToUtf8(), "true");
	bool bFlag = false;
	EXPECT_TRUE(Object.TryGetBoolField(TEXT("Number"), bFlag));
	EXPECT_TRUE(bFlag);
}

TEST(JsonObjectTest, StringArraysNeedEveryElementToReadAsAString)
{
	FJsonObject Object;
	Object.SetArrayField(TEXT("Mixed"), {MakeShared<FJsonValueString>(FString(TEXT("a"))), MakeShared<FJsonValueNumber>(1.0),
		MakeShared<FJsonValueBoolean>(true)});
	Object.SetArrayField(TEXT("WithNull"), {MakeShared<FJsonValueString>(FString(TEXT("a"))), MakeShared<FJsonValueNull>()});
	Object.SetArrayField(TEXT("WithArray"), {MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{})});
	Object.SetStringField(TEXT("NotArray"), TEXT("a"));

	// The old element shows that success replaces the array: appending would give four elements
	// instead of three.
	TArray<FString> Strings = {TEXT("old")};
	EXPECT_TRUE(Object.TryGetStringArrayField(TEXT("Mixed"), Strings));
	ASSERT_EQ(Strings.Num(), 3);
	EXPECT_EQ(Strings[0].ToUtf8(), "a");
	EXPECT_EQ(Strings[1].ToUtf8(), "1");
	EXPECT_EQ(Strings[2].ToUtf8(), "true");

	// In "WithNull" the first element reads well as "a" and the second fails. A reader that filled
	// the output as it went would leave "a" behind, so results must be gathered aside and handed
	// over after the last element has passed.
	for (const TCHAR* Name : {TEXT("WithNull"), TEXT("WithArray"), TEXT("NotArray"), TEXT("Absent")})
	{
		TArray<FString> Kept = {TEXT("old")};
		EXPECT_FALSE(Object.TryGetStringArrayField(Name, Kept));
		ASSERT_EQ(Kept.Num(), 1);
		EXPECT_EQ(Kept[0].ToUtf8(), "old");
	}
}

TEST(JsonObjectTest, SettingANullObjectStoresNull)
{
	FJsonObject Object;
	// A null object pointer is stored as a value of kind Null, not as an object value with nothing
	// inside. Readers then see an ordinary null and the object read fails.
	Object.SetObjectField(TEXT("Nested"), nullptr);
	EXPECT_TRUE(Object.HasTypedField(TEXT("Nested"), EJson::Null));
	const TSharedPtr<FJsonObject>* Nested = nullptr;
	EXPECT_FALSE(Object.TryGetObjectField(TEXT("Nested"), Nested));

	Object.SetObjectField(TEXT("Nested"), MakeShared<FJsonObject>());
	EXPECT_TRUE(Object.TryGetObjectField(TEXT("Nested"), Nested));
	// Nested points to the shared pointer held by the member, so both levels are checked: the
	// outer pointer here, the object it owns on the next line.
	ASSERT_NE(Nested, nullptr);
	EXPECT_TRUE(Nested->IsValid());
}
