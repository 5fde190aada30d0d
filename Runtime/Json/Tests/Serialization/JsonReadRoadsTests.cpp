// A document is read by two consumers of the one tokenizer: the document
// builder, which takes its views, and the event reader, whose events and
// getters a caller can build the same tree from. These tests read each text
// both ways and expect the same outcome: the same tree in the same member
// order, or the same error text. They also hold the builder to its cost:
// no copies or lists of its own per token or container.

#include "Serialization/JsonSerializer.h"

#include "HAL/BlockCache.h"
#include "../JsonEventTree.h"
#include "../JsonTestHelpers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
	enum class ERoad
	{
		Builder,
		Events,
	};

	struct FOutcome
	{
		bool bOk = false;
		TSharedPtr<FJsonObject> Object;
		std::string Error;
		// What the reader says afterwards.
		bool bMoreEvents = false;
		std::string MemberNameAfter;
	};

	FOutcome ReadWith(ERoad Road, const FString& Text)
	{
		FOutcome Outcome;
		const TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(Text);
		Outcome.bOk = Road == ERoad::Builder ? FJsonSerializer::ReadObject(Reader, Outcome.Object)
											 : JsonTest::ReadObjectFromEvents(*Reader, Outcome.Object);
		Outcome.Error = Reader->GetErrorText().ToUtf8();
		EJsonReadEvent Event = EJsonReadEvent::Null;
		Outcome.bMoreEvents = Reader->ReadNextEvent(Event);
		Outcome.MemberNameAfter = Reader->GetMemberName().ToUtf8();
		return Outcome;
	}

	// Both roads agree on Text; Label names the case in failure messages.
	void ExpectSameOutcome(const FString& Text, const std::string& Label)
	{
		const FOutcome Direct = ReadWith(ERoad::Builder, Text);
		const FOutcome Events = ReadWith(ERoad::Events, Text);
		ASSERT_EQ(Direct.bOk, Events.bOk) << Label << "\nevent road error: " << Events.Error;
		EXPECT_EQ(Direct.Error, Events.Error) << Label;
		EXPECT_EQ(Direct.bMoreEvents, Events.bMoreEvents) << Label;
		EXPECT_EQ(Direct.MemberNameAfter, Events.MemberNameAfter) << Label;
		if (Direct.bOk)
		{
			EXPECT_TRUE(FJsonValue::CompareEqual(FJsonValueObject(Direct.Object), FJsonValueObject(Events.Object))) << Label;
			// The writer follows slot order, so equal texts mean equal member order.
			EXPECT_EQ(JsonTest::Write(Direct.Object.ToSharedRef()).ToUtf8(), JsonTest::Write(Events.Object.ToSharedRef()).ToUtf8())
				<< Label;
		}
	}

	FString Utf16(std::u16string_view Text)
	{
		return FString(Text);
	}

	// A descriptor-like text with every kind of value, escapes, non-ASCII text
	// and the layout the writer saves.
	const char16_t* const Sample = u"{\n\t\"FileVersion\": 3,\n\t\"Version\": -12.5e+2,\n\t\"FriendlyName\": \"Caf\u00e9 \\u00e9 \\ud83d\\ude80 \\\"q\\\" \\\\ \\/ \\b\\f\\n\\r\\t\",\n"
								u"\t\"Empty\": \"\",\n\t\"Flags\": [ true, false, null, 0, 1.5 ],\n\t\"Modules\": [\n\t\t{\n\t\t\t\"Name\": \"Core\",\n"
								u"\t\t\t\"PlatformAllowList\": [\n\t\t\t\t\"Linux\",\n\t\t\t\t\"\u65e5\u672c\"\n\t\t\t]\n\t\t},\n\t\t[],\n\t\t{}\n\t],\n"
								u"\t\"Nested\":\n\t{\n\t\t\"Deep\": [[[\"x\"]]]\n\t},\r\n \"name\": 1, \"NAME\": 2\n}";
}

TEST(JsonReadRoadsTest, EdgeCasesReadTheSameBothWays)
{
	const char16_t* const Cases[] = {
		u"{}",
		u"[]",
		u"  {  }  \n\t\r ",
		u"{} x",
		u"{}\0",
		u"",
		u"   ",
		u"\ufeff{}",
		u"{\"a\":1}",
		u"{\"a\":1,}",
		u"{\"a\":[1,]}",
		u"{\"a\":[,1]}",
		u"{\"a\":[1,,2]}",
		u"{\"a\":}",
		u"{\"a\":,\"b\":1}",
		u"{\"a\" 1}",
		u"{\n  \"a\" 1}",
		u"{a:1}",
		u"{\"a\":nope}",
		u"{\"a\":TRUE,\"b\":Null,\"c\":False}",
		u"{\"a\":true1}",
		u"{\"a\":truex}",
		u"{\"a\":tru}",
		u"{\"a\":01}",
		u"{\"a\":+1}",
		u"{\"a\":.5}",
		u"{\"a\":1.}",
		u"{\"a\":-}",
		u"{\"a\":-0.5E+3}",
		u"{\"a\":1e}",
		u"{\"a\":1e5, \"b\":1E-5, \"c\":-0, \"d\":123456789012345678901234567890}",
		u"[1",
		u"{\"a\":\"abc",
		u"{\"a\":\"abc\\",
		u"{\"a\":\"\\x\"}",
		u"{\"a\":\"\\u00g9\"}",
		u"{\"a\":\"\\u00e9\\u00E9\"}",
		u"{\"a\":\"\\u00e\"}",
		u"{\"a\":\"\\ud800 lone\"}",
		u"{\"a\":[}",
		u"{\"a\":{]}",
		u"{\"a\":[1}",
		u"}",
		u"]",
		u"{\"a\":1}}",
		u"{\"a\":1]",
		u"[\"a\",{\"b\":[]}]",
		u"{\"a\":1,\"a\":2,\"A\":3}",
		u"{\"\":\"\"}",
		u"{\"a\"\n:\n\"line\nbreak\ttab\"}",
	};
	for (const char16_t* Case : Cases)
	{
		const FString Text = Utf16(Case);
		ExpectSameOutcome(Text, Text.ToUtf8());
	}
	// Units that the literals above cannot hold: U+0000 inside and outside strings.
	ExpectSameOutcome(Utf16(std::u16string_view(u"{\"a\":\"x\0y\"}", 11)), "nul in string");
	ExpectSameOutcome(Utf16(std::u16string_view(u"{\"a\":\0}", 7)), "nul as value");
	ExpectSameOutcome(Utf16(std::u16string_view(u"{\"a\":1\0}", 8)), "nul after number");
	ExpectSameOutcome(Utf16(Sample), "sample");
}

TEST(JsonReadRoadsTest, EveryTruncationAndSpecialUnitOfASampleReadsTheSameBothWays)
{
	const std::u16string Text = Sample;
	for (size_t Length = 0; Length <= Text.size(); ++Length)
	{
		ExpectSameOutcome(Utf16(std::u16string_view(Text).substr(0, Length)), "prefix of " + std::to_string(Length) + " units");
	}
	const char16_t Specials[] = {u'"', u'\\', u',', u':', u'{', u'}', u'[', u']', u' ', u'\n', u'0', u'-', u'.', u'e', u't', u'T', u'x', u'\0'};
	for (size_t Position = 0; Position < Text.size(); ++Position)
	{
		for (const char16_t Special : Specials)
		{
			std::u16string Mutated = Text;
			Mutated[Position] = Special;
			ExpectSameOutcome(FString(std::move(Mutated)), "unit " + std::to_string(static_cast<int>(Special)) + " at " + std::to_string(Position));
		}
	}
}

TEST(JsonReadRoadsTest, TestSuiteCorpusReadsTheSameBothWays)
{
	const std::filesystem::path Folder = std::filesystem::path(KX_TEST_SOURCE_DIR) / "Runtime/Json/Tests/Corpus/jsontestsuite";
	int32 NumFiles = 0;
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Folder))
	{
		std::ifstream File(Entry.path(), std::ios::binary);
		const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
		const FString Text = FString::FromUtf8(Bytes.data(), static_cast<int64>(Bytes.size()));
		// The corpus roots are mostly arrays: wrapped in an object as well, the
		// same texts reach the object reading too.
		ExpectSameOutcome(Text, Entry.path().filename().string());
		ExpectSameOutcome(FString(TEXT("{\"v\":")) + Text + TEXT("}"), "wrapped " + Entry.path().filename().string());
		++NumFiles;
	}
	EXPECT_GT(NumFiles, 300);
}

TEST(JsonReadRoadsTest, DeepDocumentsReadWithoutRecursionBothWays)
{
	JsonTest::RunOnSmallStack([]
	{
		constexpr int32 Depth = 20000;
		const FString Nested = FString(TEXT("{\"a\": ")) + JsonTest::Repeat(TEXT("[{\"k\":"), Depth) + TEXT("1") +
			JsonTest::Repeat(TEXT("}]"), Depth) + TEXT("}");
		const FOutcome Direct = ReadWith(ERoad::Builder, Nested);
		const FOutcome Events = ReadWith(ERoad::Events, Nested);
		ASSERT_TRUE(Direct.bOk) << Direct.Error;
		ASSERT_TRUE(Events.bOk) << Events.Error;
		EXPECT_TRUE(FJsonValue::CompareEqual(FJsonValueObject(Direct.Object), FJsonValueObject(Events.Object)));
	});
}

namespace
{
	// Blocks asked of the block cache by reading Text (after one read to warm
	// the thread's lists and the reader's recycled text).
	uint64 BlocksToRead(const FString& Text)
	{
		EXPECT_TRUE(JsonTest::Read(Text).bOk);
		const uint64 Before = FBlockCache::NumAllocationsOnThisThread();
		const JsonTest::FReadResult Result = JsonTest::Read(Text);
		const uint64 Blocks = FBlockCache::NumAllocationsOnThisThread() - Before;
		EXPECT_TRUE(Result.bOk) << Result.Error;
		return Blocks;
	}
}

// The builder's fast path: values straight from the tokenizer's views into
// the tree, texts copied once, its working lists kept by the thread, each
// container sized once. Leaving it (reading through the event getters,
// working lists or text copies of its own per document, container or token,
// value nodes in blocks of their own instead of the document's arena)
// changes these counts.
TEST(JsonReadRoadsTest, TheBuilderAllocatesOnlyTheBlocksOfItsTree)
{
	// Many small arrays, each member name and string longer than a string's
	// in-object room, and a few escaped strings.
	constexpr int32 NumArrays = 64;
	constexpr int32 NumItems = 3;
	constexpr int32 NumStrings = 32;
	const auto MakeText = [](const TCHAR* Space)
	{
		FString Text = FString::Printf(TEXT("{%s\"Arrays\":%s["), Space, Space);
		for (int32 Index = 0; Index < NumArrays; ++Index)
		{
			Text += FString::Printf(TEXT("%s%s[1,%s2,%s3]"), Index > 0 ? TEXT(",") : TEXT(""), Space, Space, Space);
		}
		Text += TEXT("]");
		for (int32 Index = 0; Index < NumStrings; ++Index)
		{
			Text += FString::Printf(TEXT(",%s\"member number %d of the object\":%s\"a value that does not fit \\\"in place\\\" %d\""), Space,
				Index, Space, Index);
		}
		return Text + Space + TEXT("}");
	};
	const FString Compact = MakeText(TEXT(""));
	const uint64 Blocks = BlocksToRead(Compact);
	// The tree's own blocks: per array its item list, per string member its
	// name and the value's text. The value nodes themselves sit in the
	// document's arena, whose first chunks are block-cache blocks of 4 KB:
	// about 16 KB for the 289 nodes here (allowed: 64 bytes a node). On top come only the
	// object's member table with its buckets and the outer array's list (and,
	// with the older copy-on-write string, one more). Leaving the fast path
	// costs a block or more per container, string or token: a node in a
	// block of its own, a text copied twice, a working list per container or per read.
	constexpr uint64 NumNodes = NumArrays * (1 + NumItems) + NumStrings + 1;
	constexpr uint64 MaxArenaBlocks = (NumNodes * 64 + 4095) / 4096;
	const uint64 TreeBlocks = NumArrays + NumStrings * 2;
	EXPECT_GE(Blocks, TreeBlocks);
	EXPECT_LE(Blocks, TreeBlocks + MaxArenaBlocks + 8);
	// Whitespace and line feeds between the tokens cost nothing: no block per
	// unit, line or token.
	EXPECT_EQ(BlocksToRead(MakeText(TEXT("\n\t\t  \r\n"))), Blocks);
}
