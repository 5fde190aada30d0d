#include "Names/Name.h"

#include "../Misc/KnownPlatformNames.h"

#include <deque>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace
{
	// Names are spread over shards by the hash of their text (ignoring case),
	// each with its own lock, so threads that make names at once (descriptors
	// read in parallel name their modules) seldom wait for each other. A name's index
	// is its place in its shard times the shard count, plus the shard; index 0
	// (shard 0, place 0) is the empty name. Entries never move (deque), so
	// ToString can read them under a shared lock while other threads add names.
	// Reading the descriptors of thousands of plugins on every core adds
	// their module names all at once: with this many shards two threads
	// seldom want the same one.
	constexpr uint32 NumShards = 128;

	bool EqualsIgnoringCase(std::u16string_view A, const FString& B)
	{
		if (A.size() != static_cast<size_t>(B.Len()))
		{
			return false;
		}
		const TCHAR* const Stored = *B;
		for (size_t Index = 0; Index < A.size(); ++Index)
		{
			if (FChar::ToLower(A[Index]) != FChar::ToLower(Stored[Index]))
			{
				return false;
			}
		}
		return true;
	}

	// One shard: the names in the order they came, and an open-addressing
	// table over them. A slot keeps the name's hash beside its place, so a
	// probe reads one flat array and looks at a name's text only when the
	// hashes agree, and growing the table never touches the texts (a table of
	// linked nodes would chase a pointer for every name on every probe and
	// every rehash).
	struct FNameShard
	{
		struct FSlot
		{
			uint32 Hash = 0;
			// The place in Entries plus one; 0 marks an empty slot.
			uint32 PlacePlusOne = 0;
		};

		std::shared_mutex Mutex;
		std::deque<FString> Entries;
		std::vector<FSlot> Slots;
		uint32 NumSlotsUsed = 0;

		// The shard is picked with the low bits of the hash: the slot with the rest.
		static uint32 FirstProbe(uint32 Hash) { return Hash / NumShards; }

		// The place of the name, or -1 when the shard does not have it.
		int64 Find(std::u16string_view Text, uint32 Hash) const
		{
			if (Slots.empty())
			{
				return -1;
			}
			const uint32 Mask = static_cast<uint32>(Slots.size()) - 1;
			for (uint32 Probe = FirstProbe(Hash) & Mask;; Probe = (Probe + 1) & Mask)
			{
				const FSlot& Slot = Slots[Probe];
				if (Slot.PlacePlusOne == 0)
				{
					return -1;
				}
				if (Slot.Hash == Hash && EqualsIgnoringCase(Text, Entries[Slot.PlacePlusOne - 1]))
				{
					return Slot.PlacePlusOne - 1;
				}
			}
		}

		// Files a name the shard does not have yet; gives its place.
		uint32 Add(std::u16string_view Text, uint32 Hash)
		{
			// At most half full, so probes stay short.
			if ((NumSlotsUsed + 1) * 2 > Slots.size())
			{
				Grow();
			}
			const uint32 Place = static_cast<uint32>(Entries.size());
			Entries.emplace_back(static_cast<int32>(Text.size()), Text.data());
			Insert(Hash, Place + 1);
			++NumSlotsUsed;
			return Place;
		}

	private:
		void Insert(uint32 Hash, uint32 PlacePlusOne)
		{
			const uint32 Mask = static_cast<uint32>(Slots.size()) - 1;
			uint32 Probe = FirstProbe(Hash) & Mask;
			while (Slots[Probe].PlacePlusOne != 0)
			{
				Probe = (Probe + 1) & Mask;
			}
			Slots[Probe] = FSlot{Hash, PlacePlusOne};
		}

		void Grow()
		{
			std::vector<FSlot> Old = std::move(Slots);
			Slots.assign(Old.empty() ? 64 : Old.size() * 2, FSlot());
			for (const FSlot& Slot : Old)
			{
				if (Slot.PlacePlusOne != 0)
				{
					Insert(Slot.Hash, Slot.PlacePlusOne);
				}
			}
		}
	};

	struct FNameTable
	{
		FNameShard Shards[NumShards];

		FNameTable()
		{
			Shards[0].Entries.emplace_back();
			for (const TCHAR* Platform : KnownPlatforms::Names)
			{
				FindOrAdd(Platform, FCString::Strlen(Platform));
			}
		}

		uint32 FindOrAdd(const TCHAR* Text, int32 Length)
		{
			if (Length <= 0)
			{
				return 0;
			}
			// Texts hash and compare ignoring ASCII case, so a name is looked up
			// as it is spelled, with no folded copy of it.
			const std::u16string_view Key(Text, static_cast<size_t>(Length));
			const uint32 Hash = HashIgnoreCase(Text, Length);
			const uint32 ShardIndex = Hash % NumShards;
			FNameShard& Shard = Shards[ShardIndex];
			{
				std::shared_lock Lock(Shard.Mutex);
				const int64 Place = Shard.Find(Key, Hash);
				if (Place >= 0)
				{
					return static_cast<uint32>(Place) * NumShards + ShardIndex;
				}
			}
			std::unique_lock Lock(Shard.Mutex);
			// Another thread may have added it between the two locks.
			int64 Place = Shard.Find(Key, Hash);
			if (Place < 0)
			{
				Place = Shard.Add(Key, Hash);
			}
			return static_cast<uint32>(Place) * NumShards + ShardIndex;
		}

		FString Get(uint32 Index)
		{
			FNameShard& Shard = Shards[Index % NumShards];
			std::shared_lock Lock(Shard.Mutex);
			return Shard.Entries[Index / NumShards];
		}
	};

	FNameTable& GetNameTable()
	{
		// Never destroyed: names are read by objects torn down at exit (module
		// objects, managers of other libraries) in no fixed order.
		static FNameTable* Table = new FNameTable();
		return *Table;
	}
}

const FName NAME_None;

FName::FName(const TCHAR* Text) : Index(Text ? GetNameTable().FindOrAdd(Text, FCString::Strlen(Text)) : 0)
{
}

FName::FName(const FString& Text) : Index(GetNameTable().FindOrAdd(*Text, Text.Len()))
{
}

FString FName::ToString() const
{
	return Index == 0 ? FString() : GetNameTable().Get(Index);
}

void PrintTo(const FName& Name, std::ostream* Stream)
{
	*Stream << "FName(" << Name.ToString().ToUtf8() << ')';
}
