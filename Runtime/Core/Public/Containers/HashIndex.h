#pragma once

// FHashIndex: the positions of a list's items by their hashes, in one
// open-addressed array (linear probing, at most half full). It keeps no items
// of its own: a look-up hands each position filed under the asked hash to the
// caller's test, which compares the item in the caller's list. Made for lists
// with many items that are looked up often, where a node-based map would make
// an allocation per item and a scattered read per probe; a probe that meets
// another item's hash reads nothing more than its slot.

#include "CoreTypes.h"

#include <algorithm>
#include <utility>
#include <vector>

class FHashIndex
{
public:
	// Room for Count positions without growing.
	void Reserve(int32 Count)
	{
		const size_t Needed = SlotsFor(static_cast<size_t>(std::max(Count, 0)));
		if (Needed > Slots.size())
		{
			Rehash(Needed);
		}
	}

	void Add(uint32 Hash, int32 Position)
	{
		if (SlotsFor(static_cast<size_t>(Num) + 1) > Slots.size())
		{
			Rehash(SlotsFor(static_cast<size_t>(Num) + 1));
		}
		Place(Hash, Position);
		++Num;
	}

	// A position filed under Hash that IsItem(position) accepts, or INDEX_NONE.
	template <typename PredicateType>
	int32 Find(uint32 Hash, PredicateType&& IsItem) const
	{
		if (Slots.empty())
		{
			return INDEX_NONE;
		}
		const size_t Mask = Slots.size() - 1;
		for (size_t At = Hash & Mask; Slots[At].Position != INDEX_NONE; At = (At + 1) & Mask)
		{
			if (Slots[At].Hash == Hash && IsItem(Slots[At].Position))
			{
				return Slots[At].Position;
			}
		}
		return INDEX_NONE;
	}

private:
	struct FSlot
	{
		uint32 Hash = 0;
		int32 Position = INDEX_NONE;
	};

	// A power of two at least twice Count, so a probe meets an empty slot soon.
	static size_t SlotsFor(size_t Count)
	{
		size_t Result = 16;
		while (Result < 2 * Count)
		{
			Result *= 2;
		}
		return Result;
	}

	void Place(uint32 Hash, int32 Position)
	{
		const size_t Mask = Slots.size() - 1;
		size_t At = Hash & Mask;
		while (Slots[At].Position != INDEX_NONE)
		{
			At = (At + 1) & Mask;
		}
		Slots[At] = FSlot{Hash, Position};
	}

	void Rehash(size_t NumSlots)
	{
		const std::vector<FSlot> Old = std::exchange(Slots, std::vector<FSlot>(NumSlots));
		for (const FSlot& Slot : Old)
		{
			if (Slot.Position != INDEX_NONE)
			{
				Place(Slot.Hash, Slot.Position);
			}
		}
	}

	std::vector<FSlot> Slots;
	int32 Num = 0;
};
