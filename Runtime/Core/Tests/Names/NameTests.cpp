// FName: interned, case-insensitive, keeps the first spelling, shared by threads.

#include "Names/Name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// Text converts to a name where one is taken; a name never turns back into
// text by itself.
static_assert(std::is_convertible_v<const TCHAR*, FName> && std::is_convertible_v<const FString&, FName>);
static_assert(!std::is_convertible_v<FName, FString>);

TEST(NameTest, CaseInsensitiveAndFirstSpellingKept)
{
	const FName First(TEXT("KxNameTest_MixedCase"));
	const FName Second(TEXT("KXNAMETEST_MIXEDCASE"));
	const FName Third("kxnametest_mixedcase");
	EXPECT_EQ(First, Second);
	EXPECT_EQ(First, Third);
	EXPECT_EQ(First.GetComparisonIndex(), Second.GetComparisonIndex());
	EXPECT_EQ(GetTypeHash(First), GetTypeHash(Third));
	EXPECT_EQ(Second.ToString().ToUtf8(), "KxNameTest_MixedCase");
	EXPECT_NE(First, FName(TEXT("KxNameTest_Other")));
}

TEST(NameTest, NoneIsTheEmptyName)
{
	EXPECT_TRUE(FName().IsNone());
	EXPECT_TRUE(FName(TEXT("")).IsNone());
	EXPECT_EQ(FName(), NAME_None);
	EXPECT_TRUE(FName().ToString().IsEmpty());
	EXPECT_FALSE(FName(TEXT("x")).IsNone());
	EXPECT_TRUE(FName(TEXT("alpha")).LexicalLess(FName(TEXT("Beta"))));
}

TEST(NameTest, ConcurrentCreationAgreesOnEveryName)
{
	constexpr int32 ThreadCount = 8;
	constexpr int32 NamesPerThread = 2000;
	std::vector<std::vector<uint32>> Indices(ThreadCount, std::vector<uint32>(NamesPerThread));
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < ThreadCount; ++Thread)
	{
		Threads.emplace_back([Thread, &Indices] {
			for (int32 Index = 0; Index < NamesPerThread; ++Index)
			{
				// Threads disagree on the letter case; the table must not.
				const FString Text = Thread % 2 ? FString::Printf(TEXT("KxConcurrent_%d"), Index)
												: FString::Printf(TEXT("KXCONCURRENT_%d"), Index);
				Indices[Thread][Index] = FName(Text).GetComparisonIndex();
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	for (int32 Index = 0; Index < NamesPerThread; ++Index)
	{
		for (int32 Thread = 1; Thread < ThreadCount; ++Thread)
		{
			ASSERT_EQ(Indices[Thread][Index], Indices[0][Index]) << Index;
		}
		if (Index > 0)
		{
			ASSERT_NE(Indices[0][Index], Indices[0][Index - 1]);
		}
	}
	// Whichever thread won, the name reads back in one of the spellings used.
	const std::string Spelled = FName(TEXT("kxconcurrent_7")).ToString().ToUtf8();
	EXPECT_TRUE(Spelled == "KxConcurrent_7" || Spelled == "KXCONCURRENT_7") << Spelled;
}

TEST(NameTest, ManyNamesKeepTheirIndexAndFirstSpelling)
{
	// Enough names to make every shard's table grow several times.
	constexpr int32 Count = 20000;
	std::vector<uint32> Indices;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Indices.push_back(FName(FString::Printf(TEXT("KxMany_%d_Name"), Index)).GetComparisonIndex());
	}
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FName Again(FString::Printf(TEXT("KXMANY_%d_NAME"), Index));
		ASSERT_EQ(Again.GetComparisonIndex(), Indices[Index]) << Index;
		ASSERT_EQ(Again.ToString().ToUtf8(), "KxMany_" + std::to_string(Index) + "_Name");
	}
	std::vector<uint32> Sorted = Indices;
	std::sort(Sorted.begin(), Sorted.end());
	EXPECT_EQ(std::adjacent_find(Sorted.begin(), Sorted.end()), Sorted.end());
	EXPECT_EQ(std::find(Sorted.begin(), Sorted.end(), 0u), Sorted.end());
}
