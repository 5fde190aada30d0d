#pragma once

// TSlotTable: the storage shared by TMap and TSet.
//
// Elements live in slots and are iterated in slot order. Removing an element
// frees its slot; the next addition takes the most recently freed slot, else a
// new slot at the end. So a map that never loses an element iterates in
// insertion order, and a replaced value keeps its place.
//
// Lookup is by hash with chains threaded through the slots. Small tables (up to
// a handful of elements) skip the bucket array and scan the hashes directly,
// which keeps tiny maps (most JSON objects) to one allocation.
//
// A slot is the element's room, its hash and one link: the next slot of its
// bucket while it holds an element, the next free slot while it is free (the
// free slots form a stack through these links, so freeing needs no list of
// its own). The link alone tells the two apart, so a slot carries no flag.

#include "CoreTypes.h"
#include "HAL/BlockCache.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

template <typename ElementType, typename KeyFuncs>
class TSlotTable
{
public:
	using KeyType = typename KeyFuncs::KeyType;

	int32 Num() const { return NumElements; }
	bool IsEmpty() const { return NumElements == 0; }

	// Index of the slot holding Key, or INDEX_NONE.
	int32 FindSlot(const KeyType& Key) const
	{
		if (NumElements == 0)
		{
			return INDEX_NONE;
		}
		return FindSlotByHash(Key, KeyFuncs::GetKeyHash(Key));
	}

	// As FindSlot, with the key's hash already known; the slot Skipped (an
	// element not linked yet) is passed over.
	int32 FindSlotByHash(const KeyType& Key, uint32 Hash, int32 Skipped = INDEX_NONE) const
	{
		if (NumElements == 0)
		{
			return INDEX_NONE;
		}
		if (Buckets.empty())
		{
			for (int32 Index = 0; Index < static_cast<int32>(Slots.size()); ++Index)
			{
				const FSlot& Slot = Slots[static_cast<size_t>(Index)];
				if (Slot.Hash == Hash && Slot.IsFilled() && Index != Skipped && KeyFuncs::Matches(KeyFuncs::GetSetKey(Slot.Element), Key))
				{
					return Index;
				}
			}
			return INDEX_NONE;
		}
		for (int32 Index = Buckets[Hash & (Buckets.size() - 1)]; Index != INDEX_NONE; Index = Slots[static_cast<size_t>(Index)].Link)
		{
			const FSlot& Slot = Slots[static_cast<size_t>(Index)];
			if (Slot.Hash == Hash && KeyFuncs::Matches(KeyFuncs::GetSetKey(Slot.Element), Key))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	// Stores a new element (whose key is known to be absent); returns its slot.
	template <typename... ArgTypes>
	int32 AddNew(uint32 Hash, ArgTypes&&... Args)
	{
		const int32 Index = TakeSlot();
		Slots[static_cast<size_t>(Index)].Fill(std::forward<ArgTypes>(Args)...);
		return CountFilledSlot(Index, Hash);
	}

	// Builds an element from Args in the slot AddNew would take and returns
	// that slot, unless an element with an equal key is there already: then
	// Merge(Existing, New) runs, the new element goes again (leaving the free
	// slots as they were) and the result is the existing element's slot. The
	// key is hashed where it is stored, so a key built from Args is made once,
	// with no temporary for the look-up.
	template <typename MergeFunc, typename... ArgTypes>
	int32 EmplaceOrMerge(MergeFunc&& Merge, ArgTypes&&... Args)
	{
		return EmplaceOrMergeImpl<false>(0, std::forward<MergeFunc>(Merge), std::forward<ArgTypes>(Args)...);
	}

	// As EmplaceOrMerge, for a caller that knows the hash of the key Args
	// build (from the text it is copied from, say: hashing the fresh copy
	// would wait for the copy's stores).
	template <typename MergeFunc, typename... ArgTypes>
	int32 EmplaceHashedOrMerge(uint32 KeyHash, MergeFunc&& Merge, ArgTypes&&... Args)
	{
		return EmplaceOrMergeImpl<true>(KeyHash, std::forward<MergeFunc>(Merge), std::forward<ArgTypes>(Args)...);
	}

private:
	// An empty slot for a new element, for the caller to fill: the most
	// recently freed one, taken off the free slots, else a new one at the end.
	int32 TakeSlot()
	{
		if (FirstFree != INDEX_NONE)
		{
			const int32 Index = FirstFree;
			FirstFree = FSlot::NextFreeOf(Slots[static_cast<size_t>(Index)].Link);
			return Index;
		}
		Slots.emplace_back();
		return static_cast<int32>(Slots.size()) - 1;
	}

	// Puts the free slot Index on top of the free slots.
	void PushFree(int32 Index)
	{
		Slots[static_cast<size_t>(Index)].Link = FSlot::FreeLink(FirstFree);
		FirstFree = Index;
	}

	// A slot that was just filled counts as an element from now on: it takes
	// its hash and its place in the buckets (or grows a small table into a
	// bucketed one). Returns the slot.
	int32 CountFilledSlot(int32 Index, uint32 Hash)
	{
		Slots[static_cast<size_t>(Index)].Hash = Hash;
		++NumElements;
		if (!Buckets.empty())
		{
			LinkIntoBucket(Index);
		}
		else if (NumElements > LinearLimit)
		{
			Rehash(NumElements);
		}
		return Index;
	}

	template <bool bHashKnown, typename MergeFunc, typename... ArgTypes>
	int32 EmplaceOrMergeImpl(uint32 KnownHash, MergeFunc&& Merge, ArgTypes&&... Args)
	{
		const bool bReused = FirstFree != INDEX_NONE;
		const int32 Index = TakeSlot();
		FSlot& Slot = Slots[static_cast<size_t>(Index)];
		ElementType& Element = Slot.Fill(std::forward<ArgTypes>(Args)...);
		uint32 Hash = KnownHash;
		if constexpr (!bHashKnown)
		{
			Hash = KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(Element));
		}
		// Not linked yet, so only the scan of a small table can meet it.
		const int32 Existing = FindSlotByHash(KeyFuncs::GetSetKey(Element), Hash, Index);
		if (Existing != INDEX_NONE) [[unlikely]]
		{
			Merge(At(Existing), std::move(Element));
			Slot.Vacate();
			if (bReused)
			{
				PushFree(Index);
			}
			else
			{
				Slots.pop_back();
			}
			return Existing;
		}
		return CountFilledSlot(Index, Hash);
	}

public:
	void RemoveSlot(int32 Index)
	{
		FSlot& Slot = Slots[static_cast<size_t>(Index)];
		if (!Buckets.empty())
		{
			int32* Link = &Buckets[Slot.Hash & (Buckets.size() - 1)];
			while (*Link != Index)
			{
				Link = &Slots[static_cast<size_t>(*Link)].Link;
			}
			*Link = Slot.Link;
		}
		Slot.Vacate();
		PushFree(Index);
		--NumElements;
	}

	void Empty()
	{
		Slots.clear();
		FirstFree = INDEX_NONE;
		Buckets.clear();
		NumElements = 0;
	}

	// Room for Count elements in all: their slots and, past the small tables'
	// limit, the buckets they will need, so adding them rehashes no more.
	void Reserve(int32 Count)
	{
		Slots.reserve(static_cast<size_t>(Count));
		if (Count > LinearLimit && BucketCountFor(Count) > Buckets.size())
		{
			Rehash(Count);
		}
	}

	ElementType& At(int32 Index) { return Slots[static_cast<size_t>(Index)].Element; }
	const ElementType& At(int32 Index) const { return Slots[static_cast<size_t>(Index)].Element; }

	// Iteration over occupied slots in slot order.
	template <bool bConst>
	class TIterator
	{
	public:
		using TableType = std::conditional_t<bConst, const TSlotTable, TSlotTable>;
		using Reference = std::conditional_t<bConst, const ElementType&, ElementType&>;

		explicit TIterator(TableType& InTable, size_t InIndex) : Table(&InTable), Index(InIndex) { SkipEmpty(); }
		Reference operator*() const { return Table->Slots[Index].Element; }
		auto* operator->() const { return &Table->Slots[Index].Element; }
		TIterator& operator++()
		{
			++Index;
			SkipEmpty();
			return *this;
		}
		bool operator!=(const TIterator& Other) const { return Index != Other.Index; }
		bool operator==(const TIterator& Other) const { return Index == Other.Index; }

	private:
		void SkipEmpty()
		{
			while (Index < Table->Slots.size() && !Table->Slots[Index].IsFilled())
			{
				++Index;
			}
		}
		TableType* Table;
		size_t Index;
	};

	TIterator<false> begin() { return TIterator<false>(*this, 0); }
	TIterator<false> end() { return TIterator<false>(*this, Slots.size()); }
	TIterator<true> begin() const { return TIterator<true>(*this, 0); }
	TIterator<true> end() const { return TIterator<true>(*this, Slots.size()); }

private:
	static constexpr int32 LinearLimit = 8;

	class FSlot
	{
	public:
		// A free slot's link: the next free slot, INDEX_NONE included, kept
		// below INDEX_NONE, where no bucket link can be.
		static constexpr int32 FreeLink(int32 NextFree) { return -3 - NextFree; }
		static constexpr int32 NextFreeOf(int32 FreeLinkValue) { return -3 - FreeLinkValue; }

		// A new slot is free, and on no free list yet.
		FSlot() {}
		FSlot(const FSlot& Other) : Hash(Other.Hash), Link(Other.Link)
		{
			if (Other.IsFilled())
			{
				std::construct_at(&Element, Other.Element);
			}
		}
		FSlot(FSlot&& Other) noexcept : Hash(Other.Hash), Link(Other.Link)
		{
			if (Other.IsFilled())
			{
				std::construct_at(&Element, std::move(Other.Element));
			}
		}
		FSlot& operator=(const FSlot& Other)
		{
			if (this != &Other)
			{
				Vacate();
				if (Other.IsFilled())
				{
					std::construct_at(&Element, Other.Element);
				}
				Hash = Other.Hash;
				Link = Other.Link;
			}
			return *this;
		}
		FSlot& operator=(FSlot&& Other) noexcept
		{
			if (this != &Other)
			{
				Vacate();
				if (Other.IsFilled())
				{
					std::construct_at(&Element, std::move(Other.Element));
				}
				Hash = Other.Hash;
				Link = Other.Link;
			}
			return *this;
		}
		~FSlot() { Vacate(); }

		bool IsFilled() const { return Link >= INDEX_NONE; }

		// Builds the element in the free slot (taken off the free list
		// first), which is then filled and in no bucket.
		template <typename... ArgTypes>
		ElementType& Fill(ArgTypes&&... Args)
		{
			ElementType* const Made = std::construct_at(&Element, std::forward<ArgTypes>(Args)...);
			Link = INDEX_NONE;
			return *Made;
		}
		// Destroys the element, if any; the slot is free, on no list yet.
		void Vacate()
		{
			if (IsFilled())
			{
				std::destroy_at(&Element);
				Link = NotListed;
			}
		}

		union
		{
			ElementType Element;
		};
		uint32 Hash = 0;
		// The next slot of the bucket while filled (INDEX_NONE at its end),
		// else FreeLink of the next free slot, or NotListed before it is listed.
		int32 Link = NotListed;

	private:
		static constexpr int32 NotListed = FreeLink(INDEX_NONE);
	};

	void LinkIntoBucket(int32 Index)
	{
		FSlot& Slot = Slots[static_cast<size_t>(Index)];
		int32& Head = Buckets[Slot.Hash & (Buckets.size() - 1)];
		Slot.Link = Head;
		Head = Index;
		if (static_cast<size_t>(NumElements) > Buckets.size())
		{
			Rehash(NumElements);
		}
	}

	// At least two buckets an element, sixteen at least.
	static size_t BucketCountFor(int32 Count)
	{
		size_t BucketCount = 16;
		while (BucketCount < static_cast<size_t>(Count) * 2)
		{
			BucketCount *= 2;
		}
		return BucketCount;
	}

	// Buckets for Count elements, with every element linked into them.
	void Rehash(int32 Count)
	{
		Buckets.assign(BucketCountFor(Count), INDEX_NONE);
		for (int32 Index = 0; Index < static_cast<int32>(Slots.size()); ++Index)
		{
			FSlot& Slot = Slots[static_cast<size_t>(Index)];
			if (Slot.IsFilled())
			{
				int32& Head = Buckets[Slot.Hash & (Buckets.size() - 1)];
				Slot.Link = Head;
				Head = Index;
			}
		}
	}

	std::vector<FSlot, TBlockAllocator<FSlot>> Slots;
	std::vector<int32, TBlockAllocator<int32>> Buckets;
	int32 NumElements = 0;
	// The most recently freed slot, INDEX_NONE when none is free.
	int32 FirstFree = INDEX_NONE;
};
