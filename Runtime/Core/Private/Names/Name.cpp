#include "Names/Name.h"

#include <deque>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace
{
	// Names are spread over shards by the hash of their folded text, each with
	// its own lock, so threads that make names at once (descriptors read in
	// parallel name their modules) seldom wait for each other. A name's index
	// is its place in its shard times the shard count, plus the shard; index 0
	// (shard 0, place 0) is the empty name. Entries never move (deque), so
	// ToString can read them under a shared lock while other threads add names.
	constexpr uint32 NumShards = 32;

	struct FNameShard
	{
		std::shared_mutex Mutex;
		std::deque<FString> Entries;
		std::unordered_map<std::u16string, uint32> IndexByFoldedText;
	};

	struct FNameTable
	{
		FNameShard Shards[NumShards];

		FNameTable()
		{
			Shards[0].Entries.emplace_back();
		}

		uint32 FindOrAdd(const TCHAR* Text, int32 Length)
		{
			if (Length <= 0)
			{
				return 0;
			}
			std::u16string Folded(Text, static_cast<size_t>(Length));
			for (char16_t& C : Folded)
			{
				C = FChar::ToLower(C);
			}
			const uint32 ShardIndex = static_cast<uint32>(std::hash<std::u16string>()(Folded) % NumShards);
			FNameShard& Shard = Shards[ShardIndex];
			{
				std::shared_lock Lock(Shard.Mutex);
				const auto Found = Shard.IndexByFoldedText.find(Folded);
				if (Found != Shard.IndexByFoldedText.end())
				{
					return Found->second;
				}
			}
			std::unique_lock Lock(Shard.Mutex);
			const uint32 Index = static_cast<uint32>(Shard.Entries.size()) * NumShards + ShardIndex;
			const auto [Where, bAdded] = Shard.IndexByFoldedText.try_emplace(std::move(Folded), Index);
			if (bAdded)
			{
				Shard.Entries.emplace_back(Length, Text);
			}
			return Where->second;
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
