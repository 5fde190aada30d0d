// FString: case rules, searching, slicing, splitting, paths, conversions and
// printf-style formatting.

#include "Containers/Map.h"
#include "Containers/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>

// UTF-8 bytes are decoded, so that conversion is spelled out; UTF-16 text is a plain copy.
static_assert(!std::is_convertible_v<const char*, FString>);
static_assert(std::is_convertible_v<const TCHAR*, FString>);

namespace
{
	// Going through std::string makes the comparisons below exact, since FString's own == ignores
	// ASCII case and would let a wrongly cased result pass.
	std::string U8(const FString& Text)
	{
		return Text.ToUtf8();
	}
}

TEST(StringTest, EqualityAndHashIgnoreAsciiCase)
{
	const FString Mixed(TEXT("Plugin.KPlugin"));
	EXPECT_TRUE(Mixed == FString(TEXT("plugin.kplugin")));
	EXPECT_TRUE(Mixed == TEXT("PLUGIN.KPLUGIN"));
	EXPECT_EQ(GetTypeHash(Mixed), GetTypeHash(FString(TEXT("PLUGIN.kplugin"))));
	// Equals with ESearchCase::CaseSensitive is the way to tell these two apart, because == has
	// just called the same pair equal.
	EXPECT_FALSE(Mixed.Equals(FString(TEXT("plugin.kplugin")), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Mixed.Equals(FString(TEXT("Plugin.KPlugin")), ESearchCase::CaseSensitive));
	// One extra unit at the end is enough to differ; a shared prefix does not count as equality.
	EXPECT_FALSE(Mixed == FString(TEXT("Plugin.KPlugin2")));
	// Only ASCII folds: other letters compare exactly.
	EXPECT_FALSE(FString(TEXT("\u00E9")) == FString(TEXT("\u00C9")));

	// Containers follow the same rule.
	TSet<FString> Names;
	EXPECT_TRUE(Names.Add(FString(TEXT("Alpha"))));
	// Add returns false because "ALPHA" is the same key as "Alpha", so the set still holds one
	// element.
	EXPECT_FALSE(Names.Add(FString(TEXT("ALPHA"))));
	EXPECT_EQ(Names.Num(), 1);
	TArray<FString> List = {FString(TEXT("One"))};
	EXPECT_TRUE(List.Contains(FString(TEXT("one"))));
}

TEST(StringTest, Find)
{
	// The three spellings start at 0, 6 and 12, so the returned index shows which one was matched
	// and from which end the search ran.
	const FString Text(TEXT("Hello hello HELLO"));
	EXPECT_EQ(Text.Find(TEXT("hello")), 0);
	EXPECT_EQ(Text.Find(TEXT("hello"), ESearchCase::CaseSensitive), 6);
	EXPECT_EQ(Text.Find(TEXT("HELLO"), ESearchCase::CaseSensitive), 12);
	EXPECT_EQ(Text.Find(TEXT("hello"), ESearchCase::IgnoreCase, ESearchDir::FromEnd), 12);
	// Starting at 1 skips the match at 0, so the next one, at 6, is returned. The result counts
	// from the start of the text, not from the start position.
	EXPECT_EQ(Text.Find(TEXT("hello"), ESearchCase::IgnoreCase, ESearchDir::FromStart, 1), 6);
	// Searching backwards from 11 must pass over the match at 12 and give the one covering units 6
	// to 10.
	EXPECT_EQ(Text.Find(TEXT("hello"), ESearchCase::IgnoreCase, ESearchDir::FromEnd, 11), 6);
	EXPECT_EQ(Text.Find(TEXT("absent")), INDEX_NONE);
	// An empty needle finds nothing; it does not match at 0.
	EXPECT_EQ(Text.Find(TEXT("")), INDEX_NONE);
	EXPECT_EQ(FString().Find(TEXT("a")), INDEX_NONE);
	EXPECT_EQ(FString(TEXT("ab")).Find(TEXT("abc")), INDEX_NONE);
}

TEST(StringTest, SlicesClampToTheString)
{
	const FString Text(TEXT("abcdef"));
	struct FCase
	{
		FString Result;
		const char* Expected;
	};
	// Out-of-range counts and positions are clamped, never an error. Mid clamps the range and not
	// just its start: Mid(-2, 4) covers -2 to 1, of which only units 0 and 1 exist, so the result
	// is "ab" and not "abcd". A negative count gives an empty string, while RightChop(-1) removes
	// nothing.
	const FCase Cases[] = {
		{Text.Left(2), "ab"},
		{Text.Left(0), ""},
		{Text.Left(-3), ""},
		{Text.Left(100), "abcdef"},
		{Text.LeftChop(2), "abcd"},
		{Text.LeftChop(10), ""},
		{Text.Right(2), "ef"},
		{Text.Right(100), "abcdef"},
		{Text.RightChop(2), "cdef"},
		{Text.RightChop(6), ""},
		{Text.RightChop(100), ""},
		{Text.RightChop(-1), "abcdef"},
		{Text.Mid(2), "cdef"},
		{Text.Mid(2, 2), "cd"},
		{Text.Mid(4, 100), "ef"},
		{Text.Mid(6), ""},
		{Text.Mid(100, 2), ""},
		{Text.Mid(-2, 4), "ab"},
		{Text.Mid(1, 0), ""},
		{Text.Mid(1, -1), ""},
	};
	for (size_t Index = 0; Index < std::size(Cases); ++Index)
	{
		EXPECT_EQ(U8(Cases[Index].Result), Cases[Index].Expected) << "case " << Index;
	}
}

TEST(StringTest, ParseIntoArray)
{
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Delimiter;
		bool bCullEmpty;
		std::vector<std::string> Expected;
	};
	// Without culling, the number of parts is the number of delimiters plus one: "a,,b," has three
	// commas and gives four parts, the last one empty. By the same rule an empty text gives one
	// empty part, and with culling it gives none. An empty delimiter never splits, so the whole
	// text comes back as one part.
	const FCase Cases[] = {
		{TEXT("a,b,c"), TEXT(","), true, {"a", "b", "c"}},
		{TEXT("a,,b,"), TEXT(","), true, {"a", "b"}},
		{TEXT("a,,b,"), TEXT(","), false, {"a", "", "b", ""}},
		{TEXT(",a"), TEXT(","), false, {"", "a"}},
		{TEXT(""), TEXT(","), true, {}},
		{TEXT(""), TEXT(","), false, {""}},
		{TEXT("one::two:three"), TEXT("::"), true, {"one", "two:three"}},
		{TEXT("aXbxc"), TEXT("x"), true, {"aXb", "c"}}, // the delimiter is compared exactly
		{TEXT("abc"), TEXT(""), true, {"abc"}},
	};
	for (const FCase& Case : Cases)
	{
		// The stale element proves that ParseIntoArray empties the array before filling it;
		// otherwise "stale" would lead every result.
		TArray<FString> Parts = {FString(TEXT("stale"))};
		const int32 Count = FString(Case.Text).ParseIntoArray(Parts, Case.Delimiter, Case.bCullEmpty);
		std::vector<std::string> Actual;
		for (const FString& Part : Parts)
		{
			Actual.push_back(U8(Part));
		}
		EXPECT_EQ(Count, Parts.Num());
		EXPECT_EQ(Actual, Case.Expected) << U8(FString(Case.Text));
	}
}

TEST(StringTest, PathAppendAndSlashOperator)
{
	struct FCase
	{
		const TCHAR* Base;
		const TCHAR* Piece;
		const char* Expected;
	};
	// A '/' is added only when the base is not empty and does not already end in '/' or '\\'. This
	// holds for an empty piece too: "a" becomes "a/", but an empty base stays empty, so a relative
	// path never turns into an absolute one.
	const FCase Cases[] = {
		{TEXT("a"), TEXT("b"), "a/b"},
		{TEXT("a/"), TEXT("b"), "a/b"},
		{TEXT("a\\"), TEXT("b"), "a\\b"},
		{TEXT(""), TEXT("b"), "b"},
		{TEXT("a"), TEXT(""), "a/"},
		{TEXT("a/"), TEXT(""), "a/"},
		{TEXT(""), TEXT(""), ""},
	};
	for (const FCase& Case : Cases)
	{
		FString Path(Case.Base);
		Path.PathAppend(Case.Piece, FCString::Strlen(Case.Piece));
		EXPECT_EQ(U8(Path), Case.Expected) << U8(FString(Case.Base)) << " + " << U8(FString(Case.Piece));
	}
	// The operator chains from left to right and takes both TCHAR text and an FString on its right
	// side.
	EXPECT_EQ(U8(FString(TEXT("Engine")) / TEXT("Plugins") / FString(TEXT("X.kplugin"))), "Engine/Plugins/X.kplugin");
}

TEST(StringTest, ToBool)
{
	// Words are compared whole and without regard to case, so "truely" is false. Numbers are true
	// when they are not zero, negative ones included, and text that is neither is false.
	const std::pair<const TCHAR*, bool> Cases[] = {
		{TEXT("true"), true}, {TEXT("TRUE"), true}, {TEXT("Yes"), true}, {TEXT("on"), true}, {TEXT("1"), true},
		{TEXT("42"), true}, {TEXT("-1"), true}, {TEXT("false"), false}, {TEXT("No"), false}, {TEXT("OFF"), false},
		{TEXT("0"), false}, {TEXT(""), false}, {TEXT("banana"), false}, {TEXT("truely"), false},
	};
	for (const auto& [Text, Expected] : Cases)
	{
		EXPECT_EQ(FString(Text).ToBool(), Expected) << U8(FString(Text));
	}
}

TEST(StringTest, MatchesWildcard)
{
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Pattern;
		bool bExpected;
	};
	// '?' takes exactly one unit, '*' takes any run including an empty one, and the pattern must
	// cover the whole text. The "mississippi" rows need a star to be retried: for "*sip*" the "si"
	// at 3 is followed by 's', so the matcher has to move on to the "sip" at 6.
	const FCase Cases[] = {
		{TEXT("Engine.ini"), TEXT("*.ini"), true},
		{TEXT("Engine.INI"), TEXT("*.ini"), true},
		{TEXT("Engine.ini.bak"), TEXT("*.ini"), false},
		{TEXT("abc"), TEXT("a?c"), true},
		{TEXT("ac"), TEXT("a?c"), false},
		{TEXT(""), TEXT("*"), true},
		{TEXT(""), TEXT("?"), false},
		{TEXT("anything"), TEXT("*"), true},
		{TEXT("aXXbYYc"), TEXT("a*b*c"), true},
		{TEXT("aXXbYY"), TEXT("a*b*c"), false},
		{TEXT("abc"), TEXT("abc"), true},
		{TEXT("abc"), TEXT("ab"), false},
		{TEXT("ab"), TEXT("abc"), false},
		{TEXT("mississippi"), TEXT("*sip*"), true},
		{TEXT("mississippi"), TEXT("m*iss*ppi"), true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.Text).MatchesWildcard(FString(Case.Pattern)), Case.bExpected)
			<< U8(FString(Case.Text)) << " ~ " << U8(FString(Case.Pattern));
	}
	EXPECT_FALSE(FString(TEXT("Engine.INI")).MatchesWildcard(FString(TEXT("*.ini")), ESearchCase::CaseSensitive));

	// Many stars against a long near-miss must still end (no exponential backtracking).
	const FString Long(std::u16string(5000, u'a'));
	// The text has no 'b', so the match must fail, but a matcher that retried every star would
	// first try each way of placing eight 'a's among 5000 units.
	EXPECT_FALSE(Long.MatchesWildcard(FString(TEXT("*a*a*a*a*a*a*a*a*b"))));
}

TEST(StringTest, PrintfConversions)
{
	const FString Name(TEXT("World"));
	struct FCase
	{
		FString Result;
		const char* Expected;
	};
	// Arguments are formatted by their real type, which C's printf cannot do. An FString can be
	// passed to %s directly, narrow text given to %s is read as UTF-8, and %u shows an int8 of -1
	// as 255, its own width, not as 4294967295. A conversion with no argument left prints nothing,
	// as the last row shows.
	const FCase Cases[] = {
		{FString::Printf(TEXT("Hello %s!"), TEXT("there")), "Hello there!"},
		{FString::Printf(TEXT("Hello %s!"), Name), "Hello World!"},
		{FString::Printf(TEXT("Hello %s!"), *Name), "Hello World!"},
		{FString::Printf(TEXT("[%hs]"), "narrow"), "[narrow]"},
		{FString::Printf(TEXT("[%s]"), "utf8 \xC3\xA9"), "[utf8 \xC3\xA9]"},
		{FString::Printf(TEXT("%d"), -42), "-42"},
		{FString::Printf(TEXT("%d"), INT32_MIN), "-2147483648"},
		{FString::Printf(TEXT("%i|%5d|%-5d|%05d"), 7, 42, 42, 42), "7|   42|42   |00042"},
		{FString::Printf(TEXT("%u"), static_cast<int32>(-1)), "4294967295"},
		{FString::Printf(TEXT("%u"), 3000000000u), "3000000000"},
		{FString::Printf(TEXT("%u"), static_cast<int8>(-1)), "255"},
		{FString::Printf(TEXT("%lld"), static_cast<long long>(INT64_MIN)), "-9223372036854775808"},
		{FString::Printf(TEXT("%llu"), static_cast<unsigned long long>(UINT64_MAX)), "18446744073709551615"},
		{FString::Printf(TEXT("%.17g"), 0.1), "0.10000000000000001"},
		{FString::Printf(TEXT("%.3f"), 2.0 / 3.0), "0.667"},
		{FString::Printf(TEXT("%g"), 1e300), "1e+300"},
		{FString::Printf(TEXT("%04x"), 255), "00ff"},
		{FString::Printf(TEXT("%X"), 48879), "BEEF"},
		{FString::Printf(TEXT("%x"), static_cast<int32>(-1)), "ffffffff"},
		{FString::Printf(TEXT("%c%c"), TEXT('o'), TEXT('k')), "ok"},
		{FString::Printf(TEXT("100%%")), "100%"},
		{FString::Printf(TEXT("[%6s][%-6s]"), TEXT("ab"), TEXT("ab")), "[    ab][ab    ]"},
		{FString::Printf(TEXT("[%.3s]"), TEXT("abcdef")), "[abc]"},
		{FString::Printf(TEXT("%s=%d"), TEXT("n"), 5u), "n=5"},
		{FString::Printf(TEXT("%s and %s"), TEXT("one")), "one and "},
	};
	for (size_t Index = 0; Index < std::size(Cases); ++Index)
	{
		EXPECT_EQ(U8(Cases[Index].Result), Cases[Index].Expected) << "case " << Index;
	}
}

TEST(StringTest, PrintfLongNumbersAreNotCut)
{
	// The result is 308 units long, so formatting through a short fixed buffer would cut it.
	const std::string Formatted = U8(FString::Printf(TEXT("%f"), 1e300));
	EXPECT_EQ(Formatted.size(), 301u + 7u); // 301 digits, '.', six decimals
	EXPECT_EQ(Formatted.substr(0, 2), "10");
	EXPECT_EQ(Formatted.substr(Formatted.size() - 7), ".000000");
}

TEST(StringTest, Utf8RoundTrip)
{
	// é (2 bytes), ✓ (3 bytes), 😀 (4 bytes: a surrogate pair in UTF-16).
	const std::string Utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80";
	const FString Text(Utf8.c_str());
	// Len counts UTF-16 units, not characters: eight single units and a surrogate pair make 10.
	// The pair fills indices 8 and 9.
	ASSERT_EQ(Text.Len(), 10);
	EXPECT_EQ(Text[2], u'\u00FC');
	EXPECT_EQ(Text[6], u'\u2713');
	EXPECT_EQ(Text[8], u'\xD83D');
	EXPECT_EQ(Text[9], u'\xDE00');
	EXPECT_EQ(Text.ToUtf8(), Utf8);
}

TEST(StringTest, InvalidUtf8BecomesReplacementCharacters)
{
	struct FCase
	{
		std::string Bytes;
		std::u16string Expected;
	};
	// The number of U+FFFD is part of the check: a cut sequence gives one for all its bytes, C0 AF
	// gives two, and F4 90 80 80 gives one for all four.
	const FCase Cases[] = {
		{"a\x80" "b", u"a\uFFFDb"},             // a lone continuation byte
		{"a\xE2\x82", u"a\uFFFD"},              // a sequence cut off by the end
		{"\xE2\x82" "A", u"\uFFFDA"},           // ... or by an ASCII byte, which is kept
		{"\xFF", u"\uFFFD"},                    // a byte that never starts a sequence
		{"\xC0\xAF", u"\uFFFD\uFFFD"},          // an over-long form
		{"\xF4\x90\x80\x80", u"\uFFFD"},        // beyond U+10FFFF
	};
	for (const FCase& Case : Cases)
	{
		const FString Text = FString::FromUtf8(Case.Bytes.data(), static_cast<int64>(Case.Bytes.size()));
		EXPECT_EQ(Text.View(), Case.Expected);
	}
	// An encoded surrogate is not a character either.
	const std::string Surrogate = "\xED\xA0\x80";
	const FString FromSurrogate = FString::FromUtf8(Surrogate.data(), 3);
	// An empty result would pass the loop below without checking anything.
	ASSERT_FALSE(FromSurrogate.IsEmpty());
	for (const TCHAR C : FromSurrogate)
	{
		EXPECT_EQ(C, u'\uFFFD');
	}
	// Embedded NUL bytes are characters too when a count is given.
	const std::string WithNul("a\0b", 3);
	EXPECT_EQ(FString::FromUtf8(WithNul.data(), 3).Len(), 3);
}

// The conversions copy ASCII in blocks of sixteen (or eight) bytes and units;
// every sequence, whole or broken, converts the same at each offset around
// the edges of those blocks, and so does ASCII text of every short length.
TEST(StringTest, Utf8ConversionIsTheSameAtEveryOffset)
{
	// Distinct ASCII before and after the piece, so a unit copied to the wrong place shows.
	const auto Ascii = [](size_t Count, char First) {
		std::string Text;
		for (size_t Index = 0; Index < Count; ++Index)
		{
			// The letters wrap after 26, so index 26 repeats the first one.
			Text.push_back(static_cast<char>(First + Index % 26));
		}
		return Text;
	};
	// Correct for ASCII only: each byte becomes one unit, with no decoding.
	const auto Widen = [](const std::string& Text) { return std::u16string(Text.begin(), Text.end()); };
	struct FPiece
	{
		const char* What;
		std::string Bytes;
		std::u16string Units;
		// Only valid pieces can be converted back to the same bytes; a broken one comes back as
		// the encoding of U+FFFD.
		bool bValid;
		bool bOnlyAtEnd;
	};
	const FPiece Pieces[] = {
		{"two bytes", "\xC3\xA9", u"\u00E9", true, false},
		{"three bytes", "\xE2\x9C\x93", u"\u2713", true, false},
		{"four bytes, a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", true, false},
		{"a run of sequences", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80\xC3\xA9", u"\u00E9\u2713\xD83D\xDE00\u00E9", true, false},
		{"a lone continuation byte", "\x80", u"\uFFFD", false, false},
		{"a sequence cut by ASCII", "\xE2\x82" "A", u"\uFFFDA", false, false},
		{"a sequence cut by the end", "\xF0\x9F\x98", u"\uFFFD", false, true},
		{"a byte that never starts a sequence", "\xFF", u"\uFFFD", false, false},
		{"an over-long form", "\xC0\xAF", u"\uFFFD\uFFFD", false, false},
		{"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD", false, false},
		{"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD", false, false},
		{"broken, then whole", "\xE2\xC3\xA9", u"\uFFFD\u00E9", false, false},
	};
	for (const FPiece& Piece : Pieces)
	{
		// Offsets 0 to 33 cover two sixteen-byte blocks and the start of a third. With 15 bytes
		// before it, for example, a four-byte sequence takes bytes 15 to 18 and straddles the
		// first edge.
		for (size_t Before = 0; Before <= 33; ++Before)
		{
			for (const size_t After : {0, 1, 15, 16, 17, 31})
			{
				// ASCII after this piece would turn it into the case of a sequence cut by ASCII.
				if (Piece.bOnlyAtEnd && After > 0)
				{
					continue;
				}
				SCOPED_TRACE(testing::Message() << Piece.What << " after " << Before << " ASCII bytes, before " << After);
				const std::string Bytes = Ascii(Before, 'a') + Piece.Bytes + Ascii(After, 'A');
				const std::u16string Expected = Widen(Ascii(Before, 'a')) + Piece.Units + Widen(Ascii(After, 'A'));
				const FString Text = FString::FromUtf8(Bytes.data(), static_cast<int64>(Bytes.size()));
				ASSERT_EQ(Text.View(), Expected);
				if (Piece.bValid)
				{
					ASSERT_EQ(Text.ToUtf8(), Bytes);
				}
			}
		}
	}

	// A lone surrogate, high or low, at each offset: U+FFFD in UTF-8.
	for (const char16_t Surrogate : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'})
	{
		for (size_t Before = 0; Before <= 33; ++Before)
		{
			// With 0 the surrogate is the last unit; otherwise an 'A' follows, so a high surrogate
			// never finds its low half.
			for (const size_t After : {0, 1, 15, 16, 17})
			{
				SCOPED_TRACE(testing::Message() << "surrogate " << static_cast<int>(Surrogate) << " after " << Before << ", before " << After);
				const std::u16string Units = Widen(Ascii(Before, 'a')) + Surrogate + Widen(Ascii(After, 'A'));
				ASSERT_EQ(FString(std::u16string_view(Units)).ToUtf8(), Ascii(Before, 'a') + "\xEF\xBF\xBD" + Ascii(After, 'A'));
			}
		}
	}

	// ASCII of every length from 0 to 33, every value from NUL to DEL among them.
	for (size_t Length = 0; Length <= 33; ++Length)
	{
		std::string Bytes;
		for (size_t Index = 0; Index < Length; ++Index)
		{
			// 37 is odd, so the values within one length do not repeat. Length 17 has NUL at index
			// 3 (111 + 17 = 128), and length 16 has DEL there (111 + 16 = 127).
			Bytes.push_back(static_cast<char>((Index * 37 + Length) % 128));
		}
		SCOPED_TRACE(testing::Message() << "length " << Length);
		const FString Text = FString::FromUtf8(Bytes.data(), static_cast<int64>(Bytes.size()));
		ASSERT_EQ(Text.View(), Widen(Bytes));
		ASSERT_EQ(Text.ToUtf8(), Bytes);
	}
	// A null pointer is accepted when the count is 0.
	EXPECT_TRUE(FString::FromUtf8(nullptr, 0).IsEmpty());
}

TEST(StringTest, LoneSurrogatesBecomeReplacementInUtf8)
{
	FString Text;
	Text.AppendChar(u'a');
	// AppendChar stores the unit as it is; the replacement happens only in ToUtf8.
	Text.AppendChar(u'\xD800');
	Text.AppendChar(u'b');
	EXPECT_EQ(Text.ToUtf8(), "a\xEF\xBF\xBD" "b");
}

TEST(StringTest, TrimReplaceSplitNumeric)
{
	EXPECT_EQ(U8(FString(TEXT(" \t x y \n")).TrimStartAndEnd()), "x y");
	// Replace ignores case unless told otherwise, so the final 'A' is replaced as well.
	EXPECT_EQ(U8(FString(TEXT("a-b-A")).Replace(TEXT("a"), TEXT("zz"))), "zz-b-zz");
	EXPECT_EQ(U8(FString(TEXT("a-b-A")).Replace(TEXT("a"), TEXT("zz"), ESearchCase::CaseSensitive)), "zz-b-A");
	FString Left;
	FString Right;
	ASSERT_TRUE(FString(TEXT("Key=Value=More")).Split(TEXT("="), &Left, &Right));
	EXPECT_EQ(U8(Left), "Key");
	EXPECT_EQ(U8(Right), "Value=More");
	// From the end, the split falls at the last '=', so the earlier one stays in the left part.
	ASSERT_TRUE(FString(TEXT("Key=Value=More")).Split(TEXT("="), &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_EQ(U8(Left), "Key=Value");
	EXPECT_FALSE(FString(TEXT("none")).Split(TEXT("="), &Left, &Right));
	EXPECT_TRUE(FString(TEXT("-12.5")).IsNumeric());
	EXPECT_FALSE(FString(TEXT("1.2.3")).IsNumeric());
	// A sign alone is not a number; at least one digit is needed.
	EXPECT_FALSE(FString(TEXT("-")).IsNumeric());
	// The magnitude is one more than INT64_MAX, so parsing it as a positive value and then
	// negating would overflow.
	EXPECT_EQ(FCString::Atoi64(TEXT("-9223372036854775808")), INT64_MIN);
	// Leading spaces are skipped and parsing stops at the first unit that is not a digit.
	EXPECT_EQ(FCString::Atoi(TEXT("  42abc")), 42);
}

TEST(StringTest, UnitsCanBeReadInWholeBlocksWherePromised)
{
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
	// The layout this toolchain uses keeps the promise; the JSON writer's
	// short-string copy depends on it.
	EXPECT_TRUE(FString::bReadableInBlocks);
#endif
	if (!FString::bReadableInBlocks)
	{
		GTEST_SKIP() << "this string layout makes no promise";
	}
	// Every length up to a few blocks, with storage got each way a string gets
	// it: reading up to the end of the terminator's block stays inside the
	// storage (AddressSanitizer builds check the heap blocks).
	const std::u16string Letters(64, u'k');
	// Adding up every unit read gives the reads a visible result, so they cannot be dropped as
	// unused.
	uint32 Sum = 0;
	for (int32 Length = 0; Length <= 40; ++Length)
	{
		FString Counted(Length, Letters.data());
		FString Appended;
		for (int32 Index = 0; Index < Length; ++Index)
		{
			Appended.AppendChar(u'a');
		}
		FString Reserved;
		// Room for three more units than needed leaves spare capacity behind the terminator.
		Reserved.Reserve(Length + 3);
		Reserved.AppendChars(Letters.data(), Length);
		FString Copied = Counted;
		FString Moved = std::move(Appended);
		FString Shrunk(64, Letters.data());
		// Assigning over a string that held 64 units covers storage that was sized for a longer
		// text.
		Shrunk = Shrunk.Left(Length);
		for (const FString* Text : {&Counted, &Reserved, &Copied, &Moved, &Shrunk})
		{
			ASSERT_EQ(Text->Len(), Length);
			// Rounds Length + 1, the units with their terminator, up to whole blocks. If a block
			// were 8 units, length 7 would read 8, but length 8 would read 16, because its
			// terminator is the first unit of the second block.
			const int32 Readable = (Length + FString::ReadBlockUnits) / FString::ReadBlockUnits * FString::ReadBlockUnits;
			for (int32 Index = 0; Index < Readable; ++Index)
			{
				// Indexes the raw pointer, since positions past Len() are read on purpose here.
				Sum += static_cast<uint32>((**Text)[Index]);
			}
		}
	}
	EXPECT_GT(Sum, 0u);
}
