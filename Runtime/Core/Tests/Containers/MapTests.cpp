// TMap and TSet slot order: iteration follows slots; a removed element's slot
// is reused by the next addition (most recently freed first); replacing a value
// keeps its slot. Checked for small tables and for tables past the size where
// hash buckets take over, including against a reference model.

#include "Containers/Map.h"
#include "Containers/String.h"
#include "Names/Name.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
	std::vector<std::string> Keys(const TMap<FString, int32>& Map)
	{
		std::vector<std::string> Result;
		for (const auto& Pair : Map)
		{
			Result.push_back(Pair.Key.ToUtf8());
		}
		return Result;
	}

	FString Key(int32 Index)
	{
		return FString::Printf(TEXT("Key%d"), Index);
	}
}

TEST(MapTest, IteratesInInsertionOrder)
{
	TMap<FString, int32> Map;
	for (const char* Name : {"zeta", "alpha", "mid", "beta"})
	{
		Map.Add(FString(Name), 0);
	}
	EXPECT_EQ(Keys(Map), (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
}

TEST(MapTest, RemovedSlotIsTakenByTheNextAdditionMostRecentlyFreedFirst)
{
	TMap<FString, int32> Map;
	for (const char* Name : {"a", "b", "c", "d"})
	{
		Map.Add(FString(Name), 0);
	}
	EXPECT_EQ(Map.Remove(FString(TEXT("b"))), 1);
	EXPECT_EQ(Map.Remove(FString(TEXT("c"))), 1);
	EXPECT_EQ(Map.Remove(FString(TEXT("c"))), 0);
	EXPECT_EQ(Keys(Map), (std::vector<std::string>{"a", "d"}));
	Map.Add(FString(TEXT("x")), 0); // takes c's slot, freed last
	EXPECT_EQ(Keys(Map), (std::vector<std::string>{"a", "x", "d"}));
	Map.Add(FString(TEXT("y")), 0); // then b's
	EXPECT_EQ(Keys(Map), (std::vector<std::string>{"a", "y", "x", "d"}));
	Map.Add(FString(TEXT("z")), 0); // no free slot left: the end
	EXPECT_EQ(Keys(Map), (std::vector<std::string>{"a", "y", "x", "d", "z"}));
}

TEST(MapTest, ReplacedValueKeepsItsSlotAndFirstKeySpelling)
{
	TMap<FString, int32> Map;
	Map.Add(FString(TEXT("Alpha")), 1);
	Map.Add(FString(TEXT("Beta")), 2);
	Map.Add(FString(TEXT("ALPHA")), 3);
	EXPECT_EQ(Map.Num(), 2);
	EXPECT_EQ(Keys(Map), (std::vector<std::string>{"Alpha", "Beta"}));
	EXPECT_EQ(Map.FindRef(FString(TEXT("alpha"))), 3);
	ASSERT_NE(Map.FindKey(FString(TEXT("alpha"))), nullptr);
	EXPECT_EQ(Map.FindKey(FString(TEXT("alpha")))->ToUtf8(), "Alpha");
	Map.FindOrAdd(FString(TEXT("beta"))) = 7;
	EXPECT_EQ(Map.FindRef(FString(TEXT("Beta"))), 7);
	EXPECT_EQ(Map.Num(), 2);
}

TEST(MapTest, SlotRuleHoldsPastTheBucketThreshold)
{
	TMap<FString, int32> Map;
	for (int32 Index = 0; Index < 40; ++Index)
	{
		Map.Add(Key(Index), Index);
	}
	Map.Remove(Key(5));
	Map.Remove(Key(30));
	Map.Remove(Key(12));
	Map.Add(Key(100), 100); // slot 12
	Map.Add(Key(101), 101); // slot 30
	Map.Add(Key(102), 102); // slot 5
	Map.Add(Key(103), 103); // new slot 40
	Map.Add(Key(0), -1);    // replaced in place

	std::vector<std::string> Expected;
	for (int32 Index = 0; Index < 40; ++Index)
	{
		const int32 Stored = Index == 5 ? 102 : Index == 12 ? 100 : Index == 30 ? 101 : Index;
		Expected.push_back(Key(Stored).ToUtf8());
	}
	Expected.push_back(Key(103).ToUtf8());
	EXPECT_EQ(Keys(Map), Expected);
	EXPECT_EQ(Map.FindRef(Key(0)), -1);
	for (int32 Index = 1; Index < 40; ++Index)
	{
		const bool bRemoved = Index == 5 || Index == 12 || Index == 30;
		EXPECT_EQ(Map.Contains(Key(Index)), !bRemoved) << Index;
		EXPECT_TRUE(Map.Contains(FString::Printf(TEXT("KEY%d"), Index)) == !bRemoved) << Index;
	}
}

TEST(MapTest, MatchesAReferenceModelUnderRandomOperations)
{
	// Once as the operations come, once with Reserve calls (for room up to
	// past the bucket threshold, bucket arrays made before the elements that
	// need them) between them, which the model does not see.
	for (const bool bReserve : {false, true})
	{
		// The model keeps slots and a free list exactly as the documented rule says.
		std::vector<std::optional<std::pair<int32, int32>>> Slots;
		std::vector<size_t> FreeSlots;
		auto ModelFind = [&](int32 K) -> std::optional<size_t> {
			for (size_t Index = 0; Index < Slots.size(); ++Index)
			{
				if (Slots[Index] && Slots[Index]->first == K)
				{
					return Index;
				}
			}
			return std::nullopt;
		};

		TMap<int32, int32> Map;
		std::mt19937 Random(1234);
		std::mt19937 ReserveRandom(99);
		for (int32 Step = 0; Step < 4000; ++Step)
		{
			if (bReserve && ReserveRandom() % 40 == 0)
			{
				Map.Reserve(static_cast<int32>(ReserveRandom() % 100));
			}
			const int32 K = static_cast<int32>(Random() % 64);
			const int32 V = static_cast<int32>(Random());
			if (Random() % 3 == 0)
			{
				const std::optional<size_t> Slot = ModelFind(K);
				EXPECT_EQ(Map.Remove(K), Slot ? 1 : 0);
				if (Slot)
				{
					Slots[*Slot].reset();
					FreeSlots.push_back(*Slot);
				}
			}
			else
			{
				Map.Add(K, V);
				if (const std::optional<size_t> Slot = ModelFind(K))
				{
					Slots[*Slot]->second = V;
				}
				else if (!FreeSlots.empty())
				{
					Slots[FreeSlots.back()] = std::make_pair(K, V);
					FreeSlots.pop_back();
				}
				else
				{
					Slots.push_back(std::make_pair(K, V));
				}
			}
			if (Step % 50 == 0 || Step == 3999)
			{
				std::vector<std::pair<int32, int32>> Expected;
				for (const auto& Slot : Slots)
				{
					if (Slot)
					{
						Expected.push_back(*Slot);
					}
				}
				std::vector<std::pair<int32, int32>> Actual;
				for (const auto& Pair : Map)
				{
					Actual.emplace_back(Pair.Key, Pair.Value);
				}
				ASSERT_EQ(Actual, Expected) << "after step " << Step << (bReserve ? " with reserves" : "");
				for (int32 Probe = 0; Probe < 64; ++Probe)
				{
					const std::optional<size_t> Slot = ModelFind(Probe);
					const int32* Found = Map.Find(Probe);
					ASSERT_EQ(Found != nullptr, Slot.has_value()) << Probe;
					if (Found)
					{
						EXPECT_EQ(*Found, Slots[*Slot]->second);
					}
				}
			}
		}
	}
}

TEST(MapTest, KeyBuiltInPlaceFollowsAddsRules)
{
	// Keys made from text in their slots, as a reader fills an object: a key
	// met again in another case keeps the first slot and spelling and takes
	// the last value, below and past the bucket threshold, and a dropped
	// repeat leaves the free slots as they were.
	struct FCase
	{
		const char* Label;
		int32 NumDistinct;
		bool bWithFreeSlot;
	};
	for (const FCase& Case : {FCase{"small", 4, false}, FCase{"bucketed", 20, false}, FCase{"small, a slot free", 4, true},
			 FCase{"bucketed, a slot free", 20, true}})
	{
		TMap<FString, int32> Map;
		TMap<FString, int32> Expected;
		if (Case.bWithFreeSlot)
		{
			Map.AddKeyFrom(-1, TEXT("Gone"));
			Expected.Add(FString(TEXT("Gone")), -1);
		}
		for (int32 Index = 0; Index < Case.NumDistinct; ++Index)
		{
			// Every second key again, upper case, with a new value.
			if (Index % 2 == 1)
			{
				const FString Upper = Key(Index - 1).ToUpper();
				EXPECT_EQ(Map.AddKeyFrom(100 + Index, Upper.Len(), *Upper), 100 + Index) << Case.Label;
				Expected.Add(Upper, 100 + Index);
			}
			const FString Name = Key(Index);
			Map.AddKeyFrom(Index, Name.Len(), *Name);
			Expected.Add(Name, Index);
			if (Case.bWithFreeSlot && Index == 0)
			{
				Map.Remove(FString(TEXT("gone")));
				Expected.Remove(FString(TEXT("gone")));
			}
		}
		FString Moved = TEXT("a key moved in rather than copied");
		Map.AddKeyFrom(7, std::move(Moved));
		Expected.Add(FString(TEXT("a key moved in rather than copied")), 7);

		ASSERT_EQ(Map.Num(), Expected.Num()) << Case.Label;
		auto ExpectedPair = Expected.begin();
		for (const auto& Pair : Map)
		{
			EXPECT_TRUE(Pair.Key.Equals(ExpectedPair->Key)) << Case.Label << ": " << Pair.Key.ToUtf8();
			EXPECT_EQ(Pair.Value, ExpectedPair->Value) << Case.Label;
			EXPECT_EQ(Map.FindRef(Pair.Key.ToLower()), Pair.Value) << Case.Label;
			++ExpectedPair;
		}
	}
}

TEST(SetTest, FollowsTheSameSlotRule)
{
	TSet<FString> Set;
	for (int32 Index = 0; Index < 12; ++Index)
	{
		EXPECT_TRUE(Set.Add(Key(Index)));
	}
	EXPECT_FALSE(Set.Add(FString(TEXT("key3"))));
	EXPECT_EQ(Set.Remove(Key(2)), 1);
	EXPECT_EQ(Set.Remove(Key(9)), 1);
	EXPECT_TRUE(Set.Add(FString(TEXT("New"))));
	const TArray<FString> Elements = Set.Array();
	ASSERT_EQ(Elements.Num(), 11);
	EXPECT_EQ(Elements[8].ToUtf8(), "New"); // slot 9 (the most recently freed), after the hole at 2
	EXPECT_EQ(Elements[2].ToUtf8(), "Key3"); // slot 2 still empty: skipped
	EXPECT_TRUE(Set.Contains(FString(TEXT("NEW"))));
	EXPECT_FALSE(Set.Contains(Key(2)));
}

TEST(SetTest, ReserveKeepsElementsAndOrderAcrossTheBucketThreshold)
{
	// Reserved before, between and far past what it holds: the elements, their
	// order and the case-insensitive look-ups stay as without it.
	TSet<FString> Set;
	Set.Reserve(4);
	for (int32 Index = 0; Index < 6; ++Index)
	{
		EXPECT_TRUE(Set.Add(Key(Index)));
	}
	Set.Reserve(500);
	for (int32 Index = 6; Index < 300; ++Index)
	{
		EXPECT_TRUE(Set.Add(Key(Index)));
	}
	Set.Reserve(10);
	EXPECT_FALSE(Set.Add(FString(TEXT("KEY5"))));
	const TArray<FString> Elements = Set.Array();
	ASSERT_EQ(Elements.Num(), 300);
	for (int32 Index = 0; Index < 300; ++Index)
	{
		EXPECT_EQ(Elements[Index], Key(Index)) << Index;
		EXPECT_TRUE(Set.Contains(Key(Index).ToUpper())) << Index;
	}
}

TEST(MapTest, RemoveAndCopyValueAndKeyArrays)
{
	TMap<FName, int32> Map;
	Map.Add(FName(TEXT("One")), 1);
	Map.Add(FName(TEXT("Two")), 2);
	int32 Removed = 0;
	EXPECT_TRUE(Map.RemoveAndCopyValue(FName(TEXT("one")), Removed));
	EXPECT_EQ(Removed, 1);
	EXPECT_FALSE(Map.RemoveAndCopyValue(FName(TEXT("one")), Removed));
	TArray<FName> KeyArray;
	Map.GenerateKeyArray(KeyArray);
	ASSERT_EQ(KeyArray.Num(), 1);
	EXPECT_EQ(KeyArray[0], FName(TEXT("TWO")));
	TArray<int32> Values;
	Map.GenerateValueArray(Values);
	EXPECT_EQ(Values, TArray<int32>({2}));
}
