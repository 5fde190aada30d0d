// The flat document against the tree: the same texts read, the same errors,
// and every value reads alike through every typed reader.

#include "Dom/JsonFlatDocument.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace
{
	// What one typed read gives: nullopt when it fails. A failed read must
	// leave its output as it was, which the sentinel shows.
	template <typename ValueType, typename NumberType>
	std::optional<NumberType> ReadNumber(const ValueType& Value)
	{
		// The sentinel 42 fits every type read here, from int8 to uint64 and double, so the cast
		// never changes it.
		NumberType Out = static_cast<NumberType>(42);
		if (Value.TryGetNumber(Out))
		{
			return Out;
		}
		// This check does not stop the function, so a read that fails still reports nullopt and
		// the comparison goes on.
		EXPECT_EQ(Out, static_cast<NumberType>(42)) << "a failed read changed its output";
		return std::nullopt;
	}

	template <typename ValueType>
	std::optional<std::string> ReadString(const ValueType& Value)
	{
		FString Out(TEXT("sentinel"));
		if (Value.TryGetString(Out))
		{
			return Out.ToUtf8();
		}
		EXPECT_EQ(Out, FString(TEXT("sentinel")));
		return std::nullopt;
	}

	template <typename ValueType>
	std::optional<bool> ReadBool(const ValueType& Value)
	{
		bool bOut = false;
		// The condition is evaluated first, so bOut is copied only after the read has filled it.
		return Value.TryGetBool(bOut) ? std::optional<bool>(bOut) : std::nullopt;
	}

	// Every typed read of the two values agrees.
	void ExpectSameReads(const FJsonValue& Tree, FJsonFlatValue Flat, const std::string& Where)
	{
		// Comparing optionals covers failure as well: two failed reads are equal, while a failed
		// read against one that gave a text is a mismatch.
		EXPECT_EQ(ReadString(Tree), ReadString(Flat)) << Where;
		EXPECT_EQ(ReadBool(Tree), ReadBool(Flat)) << Where;
		// A NaN never equals itself: compared by whether each side gives one.
		const std::optional<double> TreeNumber = ReadNumber<FJsonValue, double>(Tree);
		// NumberType appears only in the return type and cannot be deduced, so both template
		// arguments are spelled out.
		const std::optional<double> FlatNumber = ReadNumber<FJsonFlatValue, double>(Flat);
		EXPECT_EQ(TreeNumber.has_value(), FlatNumber.has_value()) << Where;
		// Only a pair of NaNs is skipped. A NaN on one side alone still reaches the comparison and
		// fails it.
		if (TreeNumber && FlatNumber && !(std::isnan(*TreeNumber) && std::isnan(*FlatNumber)))
		{
			EXPECT_EQ(*TreeNumber, *FlatNumber) << Where;
		}
		// The inner parentheses keep the comma of the template arguments from splitting the
		// macro's arguments. The widths differ at their bounds: by DoubleToInteger, 255.5 rounds
		// to 256, which fails for uint8 but fits int32, and -128.5 rounds to -129, which fails for
		// int8.
		EXPECT_EQ((ReadNumber<FJsonValue, int8>(Tree)), (ReadNumber<FJsonFlatValue, int8>(Flat))) << Where;
		EXPECT_EQ((ReadNumber<FJsonValue, uint8>(Tree)), (ReadNumber<FJsonFlatValue, uint8>(Flat))) << Where;
		EXPECT_EQ((ReadNumber<FJsonValue, int32>(Tree)), (ReadNumber<FJsonFlatValue, int32>(Flat))) << Where;
		EXPECT_EQ((ReadNumber<FJsonValue, uint32>(Tree)), (ReadNumber<FJsonFlatValue, uint32>(Flat))) << Where;
		EXPECT_EQ((ReadNumber<FJsonValue, int64>(Tree)), (ReadNumber<FJsonFlatValue, int64>(Flat))) << Where;
		EXPECT_EQ((ReadNumber<FJsonValue, uint64>(Tree)), (ReadNumber<FJsonFlatValue, uint64>(Flat))) << Where;
	}

	// Declared ahead because ExpectSameObject and ExpectSameValue call each other, going one level
	// deeper for each nested container.
	void ExpectSameValue(const FJsonValue& Tree, FJsonFlatValue Flat, const std::string& Where);

	// The flat object's members as the tree keeps them: one per name (ignoring
	// case), at its first place and spelling, with its last value.
	void ExpectSameObject(const FJsonObject& Tree, const FJsonFlatObject& Flat, const std::string& Where)
	{
		// Maps each name to the index of its last flat member. For
		// {"Name":1,"b":2,"NAME":3,"name":{"x":4}} the result must be Name with 3, then b with 1.
		// This relies on Add replacing the value of an existing key while leaving its place and
		// spelling alone.
		TMap<FString, int32> LastMemberByName;
		for (int32 Member = 0; Member < Flat.Num(); ++Member)
		{
			LastMemberByName.Add(FString(Flat.GetName(Member)), Member);
		}
		// The loop below advances both maps in step and tests only the tree's end, so unequal
		// counts must stop here. A fatal assertion returns from this helper only; the caller
		// carries on.
		ASSERT_EQ(Tree.Values.Num(), LastMemberByName.Num()) << Where;
		auto FlatMember = LastMemberByName.begin();
		for (const auto& TreeMember : Tree.Values)
		{
			const std::string MemberWhere = Where + "." + TreeMember.Key.ToUtf8();
			// The spelling kept must match exactly, so a tree holding "Name" against a flat side
			// holding "NAME" fails even though both count as one name.
			EXPECT_TRUE(TreeMember.Key.Equals(FlatMember->Key, ESearchCase::CaseSensitive)) << MemberWhere;
			ExpectSameValue(*TreeMember.Value, Flat.GetValue(FlatMember->Value), MemberWhere);
			++FlatMember;
		}
	}

	void ExpectSameValue(const FJsonValue& Tree, FJsonFlatValue Flat, const std::string& Where)
	{
		// The kinds must agree before anything else, since the branches below pick the container
		// access for both sides from the tree's kind alone.
		ASSERT_EQ(Tree.Type, Flat.GetKind()) << Where;
		ExpectSameReads(Tree, Flat, Where);
		if (Tree.Type == EJson::Array)
		{
			FJsonFlatArray Items;
			ASSERT_TRUE(Flat.TryGetArray(Items)) << Where;
			const TArray<TSharedPtr<FJsonValue>>& TreeItems = Tree.AsArray();
			// Equal counts are required before the loop, which indexes the tree's items up to the
			// flat array's count.
			ASSERT_EQ(TreeItems.Num(), Items.Num()) << Where;
			for (int32 Item = 0; Item < Items.Num(); ++Item)
			{
				// The path grows with each level, so a mismatch in the second object of member L
				// is reported as root.L[1].k.
				ExpectSameValue(*TreeItems[Item], Items[Item], Where + "[" + std::to_string(Item) + "]");
			}
		}
		if (Tree.Type == EJson::Object)
		{
			FJsonFlatObject Object;
			ASSERT_TRUE(Flat.TryGetObject(Object)) << Where;
			ExpectSameObject(*Tree.AsObject(), Object, Where);
		}
	}

	struct FReadCase
	{
		const char* Name;
		// Passed on as a bare pointer, so the text ends at its first U+0000. A case that needs
		// this unit inside a string has to write it as a JSON escape.
		const char16_t* Text;
	};

	// GoogleTest finds this overload through the namespace of FReadCase and prints the case's name
	// instead of the bytes of the struct.
	void PrintTo(const FReadCase& Case, std::ostream* Stream)
	{
		*Stream << Case.Name;
	}

	// No expected result is listed, because the tree reader supplies it, for refused texts as well
	// as accepted ones. Names must stay distinct after the suite below turns their punctuation and
	// blanks into underscores.
	const FReadCase ReadCases[] = {
		{"Empty object", u"{}"},
		{"Nested containers", u"{\"a\":1,\"b\":[1,\"x\",true,null,{\"c\":\"d\"},[]],\"e\":{\"f\":{\"g\":[[[]]]}}}"},
		{"Name twice, later wins in the first place", u"{\"Name\":1,\"b\":2,\"NAME\":3,\"name\":{\"x\":4}}"},
		{"Name twice inside arrays of objects", u"{\"L\":[{\"k\":1,\"K\":2},{\"k\":[3],\"k\":\"4\"}]}"},
		{"Escapes in values", u"{\"s\":\"q\\\"b\\\\s\\/b\\bf\\fn\\nr\\rt\\t u\\u00e9 p\\ud83d\\ude00\"}"},
		{"Escapes in names, twice in two spellings", u"{\"K\\u0065y\":1,\"Key\":2,\"k\\u0045Y\":3,\"\\n\":4}"},
		{"Non-ASCII and lone surrogates", u"{\"名前\":\"値\",\"lone\":\"\\ud800x\",\"raw\":\"\xd800\",\"É\":\"é\"}"},
		{"U+0000 in strings and names", u"{\"a\\u0000b\":\"12\\u000034\",\"a\":\" 7\\u0000\"}"},
		{"Empty names and strings", u"{\"\":\"\",\"x\":{\"\":[\"\"]}}"},
		{"Strings read as numbers and booleans",
			u"{\"a\":\"12abc\",\"b\":\" -99999999999\",\"c\":\"1e3\",\"d\":\"true\",\"e\":\"TRUE\",\"f\":\"\",\"g\":\"yes\","
			u"\"h\":\"0.5\",\"i\":\"+7\",\"j\":\"\\t-3\",\"k\":\"300\",\"l\":\"-1\",\"m\":\"1\",\"n\":\"99999999999999999999999\","
			u"\"o\":\"0x10\",\"p\":\"-\",\"q\":\" \",\"r\":\"1.5e\",\"s\":\"0\",\"t\":\"-9223372036854775809\"}"},
		{"Numbers read as integers and texts",
			u"{\"n\":[0,-0,1.5,2.5,-2.5,3,1e300,-1e300,123456789012345678,0.1,255.5,-128.5,4294967296,18446744073709551616,"
			u"1E2,1e-7,-0.0,9007199254740993,127.49999999999999,0.30000000000000004]}"},
		{"Literals in any case", u"{\"a\":TRUE,\"b\":False,\"c\":nULL,\"d\":[true,false,null]}"},
		{"Comma before a closing bracket in an array", u"{\"a\":[1,2,],\"b\":[,]}"},
		{"Whitespace everywhere", u" \t\r\n{ \"a\" : [ 1 , 2 ] ,\n \"b\" :\t{ } }\n\n "},
		{"Root array", u"[1,2,{\"a\":1}]"},
		{"Root empty array", u"[]"},
		{"No text", u""},
		{"Only whitespace", u"  \n "},
		{"Unclosed object", u"{\"a\":1"},
		{"Unclosed array in a member", u"{\"a\":[1,2"},
		{"Name without a value", u"{\"a\"}"},
		{"Colon without a value", u"{\"a\":}"},
		{"Comma before a closing brace", u"{\"a\":1,}"},
		{"Missing comma", u"{\"a\":1 \"b\":2}"},
		{"Unquoted name", u"{a:1}"},
		{"Bad literal", u"{\"a\":tru}"},
		{"Input after the root", u"{\"a\":1}x"},
		{"Second root", u"{}{}"},
		{"Bad escape", u"{\"a\":\"\\x\"}"},
		{"Bad hexadecimal digit", u"{\"a\":\"\\u12G4\"}"},
		{"String that never ends", u"{\"a\":\"abc"},
		{"Name that never ends", u"{\"ab"},
		{"Mismatched bracket", u"{\"a\":1]"},
		{"Bad number", u"{\"a\":-}"},
		{"Number at the very end", u"{\"a\":1"},
		{"Number with a dot and nothing after", u"{\"a\":1.}"},
		{"Number in the root", u"1 "},
		{"String in the root", u"\"a\""},
		{"Error on a later line", u"{\n\"a\":\n[1,\n2,\n\"x\\\n\",,]}"},
		{"Error deep inside", u"{\"a\":{\"b\":[{\"c\":nul}]}}"},
		{"Close with nothing open", u"}"},
		{"Error after a root array", u"[1]]"},
	};

	class JsonFlatDocumentReads : public testing::TestWithParam<FReadCase>
	{
	};

	TEST_P(JsonFlatDocumentReads, AsTheTreeDoes)
	{
		const FString Text(GetParam().Text);
		// The tree, read where the text is, as the descriptor readers read it.
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
		TSharedPtr<FJsonObject> Tree;
		const bool bTreeRead = FJsonSerializer::ReadObject(Reader, Tree) && Tree.IsValid();

		FJsonFlatDocument Document;
		const bool bFlatRead = Document.ReadObject(Text);
		// If only one side accepts the text there are no two results to compare, so the test ends
		// here.
		ASSERT_EQ(bTreeRead, bFlatRead);
		EXPECT_EQ(Reader->GetErrorText(), Document.GetErrorText());
		// The message must match in letter case too, along with the line and column it ends with.
		EXPECT_TRUE(Reader->GetErrorText().Equals(Document.GetErrorText(), ESearchCase::CaseSensitive));
		// For a refused text, the equal error texts above are the whole test. A root array is
		// refused as well, but with an empty error text.
		if (bTreeRead)
		{
			ExpectSameObject(*Tree, Document.GetRootObject(), "root");
		}
	}

	INSTANTIATE_TEST_SUITE_P(Cases, JsonFlatDocumentReads, testing::ValuesIn(ReadCases),
		[](const testing::TestParamInfo<FReadCase>& Info)
		{
			std::string Name;
			for (const char* C = Info.param.Name; *C; ++C)
			{
				// GoogleTest takes only letters, digits and underscores in these names, so "U+0000
				// in strings and names" becomes "U_0000_in_strings_and_names". The cast matters
				// because isalnum is undefined for negative char values.
				Name += std::isalnum(static_cast<unsigned char>(*C)) ? *C : '_';
			}
			return Name;
		});

	TEST(JsonFlatDocument, KeepsEveryMemberInTextOrder)
	{
		const FString Text(u"{\"a\":1,\"A\":\"x\\ty\",\"b\":[true,null]}");
		FJsonFlatDocument Document;
		ASSERT_TRUE(Document.ReadObject(Text));
		const FJsonFlatObject Root = Document.GetRootObject();
		// The flat object keeps "a" and "A" as separate members, where the tree would merge them
		// and hold two.
		ASSERT_EQ(Root.Num(), 3);
		EXPECT_TRUE(Root.GetName(0) == FStringView(u"a"));
		EXPECT_TRUE(Root.GetName(1) == FStringView(u"A"));
		EXPECT_EQ(Root.GetValue(0).GetNumber(), 1.0);
		// The JSON text holds a backslash and a t; the expected literal holds a real tab, so this
		// checks the decoded string.
		EXPECT_TRUE(Root.GetValue(1).GetStringView() == FStringView(u"x\ty"));
		FJsonFlatArray Items;
		ASSERT_TRUE(Root.GetValue(2).TryGetArray(Items));
		ASSERT_EQ(Items.Num(), 2);
		EXPECT_EQ(Items[0].GetKind(), EJson::Boolean);
		EXPECT_TRUE(Items[0].GetBool());
		EXPECT_EQ(Items[1].GetKind(), EJson::Null);
		// A default value tests false and has kind None, which sets it apart from a JSON null of
		// kind Null.
		EXPECT_FALSE(FJsonFlatValue());
		EXPECT_EQ(FJsonFlatValue().GetKind(), EJson::None);
	}

	TEST(JsonFlatDocument, ReadsAgainFromScratch)
	{
		// A document read again, after a failure too, holds only the new text.
		FJsonFlatDocument Document;
		// Escapes in both a name and a string make this read leave decoded text behind, which the
		// later reads must not show.
		const FString First(u"{\"a\":[1,2,3],\"b\\n\":\"\\t\"}");
		// Ends after the colon, so the read fails with a member already begun.
		const FString Broken(u"{\"a\":");
		const FString Second(u"{\"c\":\"\\u0041\"}");
		ASSERT_TRUE(Document.ReadObject(First));
		EXPECT_FALSE(Document.ReadObject(Broken));
		EXPECT_FALSE(Document.GetErrorText().IsEmpty());
		ASSERT_TRUE(Document.ReadObject(Second));
		EXPECT_TRUE(Document.GetErrorText().IsEmpty());
		const FJsonFlatObject Root = Document.GetRootObject();
		// A count of one shows that neither "a" nor the decoded name from the first text, nor the
		// half-read member of the broken one, remains.
		ASSERT_EQ(Root.Num(), 1);
		EXPECT_TRUE(Root.GetName(0) == FStringView(u"c"));
		EXPECT_TRUE(Root.GetValue(0).GetStringView() == FStringView(u"A"));
		Document.Reset();
		// The root may still be asked for after Reset and is then an empty object.
		EXPECT_EQ(Document.GetRootObject().Num(), 0);
	}
}
