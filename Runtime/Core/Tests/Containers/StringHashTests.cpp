// The case-insensitive string hash: it must agree with operator== (ASCII
// letters fold, nothing else does) at every length and position, and spread
// distinct names over the table.

#include "Containers/Map.h"
#include "Containers/String.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

TEST(StringHashTest, CaseVariantsHashAlikeAtEveryLengthAndPosition)
{
	const std::u16string Lower = u"abcdefghijklmnopqrstuvwxyz0123456789az";
	for (size_t Length = 0; Length <= Lower.size(); ++Length)
	{
		const std::u16string Base = Lower.substr(0, Length);
		const uint32 Expected = GetTypeHash(FString(Base));
		for (size_t Position = 0; Position < Length; ++Position)
		{
			std::u16string Variant = Base;
			Variant[Position] = static_cast<char16_t>(FChar::ToUpper(Variant[Position]));
			ASSERT_TRUE(FString(Variant) == FString(Base));
			EXPECT_EQ(GetTypeHash(FString(Variant)), Expected) << "length " << Length << ", position " << Position;
		}
	}
}

TEST(StringHashTest, AStringHashesAsItsUnitsWhateverLiesPastItsEnd)
{
	// A string's hash reads its storage in whole words; the units past its
	// end (here those a longer text left in the reused storage, in the
	// object's own room and in a heap block) must not count.
	const std::u16string Units = u"AbcdEfghIjklMnopQrstUvwxYz0123456789";
	for (size_t Length = 0; Length <= Units.size(); ++Length)
	{
		FString Reused(Units);
		Reused.Reset();
		Reused.AppendChars(Units.data(), static_cast<int32>(Length));
		const uint32 Expected = HashIgnoreCase(Units.data(), static_cast<int32>(Length));
		EXPECT_EQ(GetTypeHash(Reused), Expected) << "length " << Length;
		EXPECT_EQ(GetTypeHash(FString(Units.substr(0, Length))), Expected) << "length " << Length;
		FString Short;
		Short.AppendChars(u"ZZZZZZZ", 7);
		Short.Reset();
		Short.AppendChars(Units.data(), static_cast<int32>(std::min<size_t>(Length, 7)));
		EXPECT_EQ(GetTypeHash(Short), HashIgnoreCase(Units.data(), static_cast<int32>(std::min<size_t>(Length, 7)))) << "length " << Length;
	}
}

TEST(StringHashTest, OnlyAsciiLettersFold)
{
	// Units next to the letter ranges, and non-ASCII letters with case, are
	// different keys for operator== and get different hashes here.
	const char16_t* const Pairs[][2] = {
		{u"@", u"`"}, {u"[", u"{"}, {u"Z", u"z\u0001"}, {u"\u00c9t\u00e9", u"\u00e9t\u00e9"}, {u"\u0130", u"i"},
		{u"\xC141", u"\xC161"}, {u"\x8041", u"\x8061"}, {u"abcd\x8041", u"abcd\x8061"},
	};
	for (const auto& Pair : Pairs)
	{
		const FString First(Pair[0]);
		const FString Second(Pair[1]);
		ASSERT_FALSE(First == Second);
		EXPECT_NE(GetTypeHash(First), GetTypeHash(Second)) << First.ToUtf8() << " / " << Second.ToUtf8();
	}
}

TEST(StringHashTest, DistinctNamesSpreadOverBuckets)
{
	// Descriptor-like names: few enough collisions of the low bits that a map
	// of them stays a map.
	std::set<uint32> LowBits;
	int32 Names = 0;
	for (int32 Index = 0; Index < 4096; ++Index)
	{
		const FString Name = FString::Printf(TEXT("Module%dName"), Index);
		LowBits.insert(GetTypeHash(Name) & 0xFFFF);
		++Names;
	}
	EXPECT_GT(static_cast<int32>(LowBits.size()), Names * 9 / 10);

	TMap<FString, int32> Map;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		Map.Add(FString::Printf(TEXT("Key%d"), Index), Index);
	}
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		const int32* Found = Map.Find(FString::Printf(TEXT("KEY%d"), Index));
		ASSERT_NE(Found, nullptr);
		EXPECT_EQ(*Found, Index);
	}
}
