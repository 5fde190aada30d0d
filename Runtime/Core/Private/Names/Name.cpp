#include "Names/Name.h"

#include "../Misc/KnownPlatformNames.h"

#include <deque>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
	// Names are spread over shards by the hash of their text (ignoring case),
	// each with its own lock, so threads that make names at once (descriptors
	// read in parallel name their modules) seldom wait for each other. A name's index
	// is its place in its shard times the shard count, plus the shard; index 0
	// (shard 0, place 0) is the empty name. Entries never move (deque), so
	// ToString can read them under a shared lock while other threads add names.
	constexpr uint32 NumShards = 32;

	// Texts compare and hash ignoring ASCII case, so a name is looked up as
	// it is spelled, with no folded copy of it.
	struct FIgnoreCaseHash
	{
		using is_transparent = void;
		size_t operator()(std::u16string_view Text) const { return HashIgnoreCase(Text.data(), static_cast<int32>(Text.size())); }
	};
	struct FIgnoreCaseEqual
	{
		using is_transparent = void;
		bool operator()(std::u16string_view A, std::u16string_view B) const
		{
			if (A.size() != B.size())
			{
				return false;
			}
			for (size_t Index = 0; Index < A.size(); ++Index)
			{
				if (FChar::ToLower(A[Index]) != FChar::ToLower(B[Index]))
				{
					return false;
				}
			}
			return true;
		}
	};

	struct FNameShard
	{
		std::shared_mutex Mutex;
		std::deque<FString> Entries;
		// Keyed by the first spelling.
		std::unordered_map<std::u16string, uint32, FIgnoreCaseHash, FIgnoreCaseEqual> IndexByText;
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
			const std::u16string_view Key(Text, static_cast<size_t>(Length));
			const uint32 ShardIndex = static_cast<uint32>(FIgnoreCaseHash()(Key) % NumShards);
			FNameShard& Shard = Shards[ShardIndex];
			{
				std::shared_lock Lock(Shard.Mutex);
				const auto Found = Shard.IndexByText.find(Key);
				if (Found != Shard.IndexByText.end())
				{
					return Found->second;
				}
			}
			std::unique_lock Lock(Shard.Mutex);
			const uint32 Index = static_cast<uint32>(Shard.Entries.size()) * NumShards + ShardIndex;
			const auto [Where, bAdded] = Shard.IndexByText.try_emplace(std::u16string(Key), Index);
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
