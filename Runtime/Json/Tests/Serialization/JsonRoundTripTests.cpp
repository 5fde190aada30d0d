// Writing a tree and reading the text back gives an equal tree, at any depth.

#include "Serialization/JsonSerializer.h"

#include "../JsonTestHelpers.h"

#include <limits>

#include <gtest/gtest.h>

TEST(JsonRoundTripTest, WrittenTreesReadBackEqual)
{
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetStringField(TEXT("Text"), FString(std::u16string(u"quote\" back\\ tab\t nul") + u'\0' + u" \u00e9 \U0001F600 lone\xD800 end"));
	Root->SetNumberField(TEXT("Tenth"), 0.1);
	Root->SetNumberField(TEXT("Third"), 1.0 / 3.0);
	Root->SetNumberField(TEXT("Tiny"), 5e-324);
	Root->SetNumberField(TEXT("Huge"), 1.7976931348623157e308);
	Root->SetNumberField(TEXT("Negative"), -12345.678e-9);
	Root->SetNumberField(TEXT("Integer"), 9007199254740993.0);
	Root->SetBoolField(TEXT("Yes"), true);
	Root->SetBoolField(TEXT("No"), false);
	Root->SetField(TEXT("Nothing"), MakeShared<FJsonValueNull>());
	Root->SetField(TEXT(""), MakeShared<FJsonValueString>(FString()));
	Root->SetArrayField(TEXT("EmptyArray"), {});
	Root->SetObjectField(TEXT("EmptyObject"), MakeShared<FJsonObject>());
	TSharedRef<FJsonObject> Inner = MakeShared<FJsonObject>();
	Inner->SetArrayField(TEXT("Mixed"), {MakeShared<FJsonValueNumber>(1.0), MakeShared<FJsonValueString>(FString(TEXT("a"))),
		MakeShared<FJsonValueString>(FString(std::u16string(u"nul", 4))), MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{MakeShared<FJsonValueBoolean>(true)}), MakeShared<FJsonValueNull>()});
	Root->SetArrayField(TEXT("Objects"), {MakeShared<FJsonValueObject>(Inner.ToSharedPtr()), MakeShared<FJsonValueObject>(Inner.ToSharedPtr())});

	const FString Text = JsonTest::Write(Root);
	const JsonTest::FReadResult Result = JsonTest::Read(Text);
	ASSERT_TRUE(Result.bOk) << Result.Error;
	EXPECT_TRUE(FJsonValue::CompareEqual(FJsonValueObject(Root.ToSharedPtr()), FJsonValueObject(Result.Object)));
	// Writing the tree that was read gives the same text again.
	EXPECT_TRUE(JsonTest::Write(Result.Object.ToSharedRef()).Equals(Text, ESearchCase::CaseSensitive));
}

TEST(JsonRoundTripTest, ReadTextWritesInTheOneLayout)
{
	const JsonTest::FReadResult Result =
		JsonTest::Read(TEXT("{ \"b\" : [1,2 , 3e0], \"a\":{\"x\":\"y\"},\"c\":[], \"d\": [\"s\"] }"));
	ASSERT_TRUE(Result.bOk);
	EXPECT_EQ(JsonTest::Write(Result.Object.ToSharedRef()).ToUtf8(),
		"{\n\t\"b\": [ 1, 2, 3 ],\n\t\"a\":\n\t{\n\t\t\"x\": \"y\"\n\t},\n\t\"c\": [],\n\t\"d\": [\n\t\t\"s\"\n\t]\n}");
}

TEST(JsonRoundTripTest, DeepTreesWriteAndReadBackWithoutRecursion)
{
	// The layout indents every level, so the text grows with the square of the
	// depth; this depth keeps it near 25 million units while a small stack
	// would still overflow many times over under any recursive walk.
	JsonTest::RunOnSmallStack([]
	{
		constexpr int32 Depth = 5000;
		const FString Nested = FString(TEXT("{\"a\": ")) + JsonTest::Repeat(TEXT("[{\"k\":"), Depth) + TEXT("1") +
			JsonTest::Repeat(TEXT("}]"), Depth) + TEXT(", \"b\": ") + JsonTest::Repeat(TEXT("["), Depth) +
			JsonTest::Repeat(TEXT("]"), Depth) + TEXT("}");
		const JsonTest::FReadResult First = JsonTest::Read(Nested);
		ASSERT_TRUE(First.bOk) << First.Error;
		const FString Text = JsonTest::Write(First.Object.ToSharedRef());
		const JsonTest::FReadResult Second = JsonTest::Read(Text);
		ASSERT_TRUE(Second.bOk) << Second.Error;
		EXPECT_TRUE(FJsonValue::CompareEqual(FJsonValueObject(First.Object), FJsonValueObject(Second.Object)));
	}, 128 * 1024);
}
