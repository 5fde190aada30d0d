#include "Names/Name.h"

#include <deque>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace
{
	// Entry 0 is the empty name. Entries never move (deque), so ToString can
	// read them under a shared lock while other threads add names.
	struct FNameTable
	{
		std::shared_mutex Mutex;
		std::deque<FString> Entries{FString()};
		std::unordered_map<std::u16string, uint32> IndexByFoldedText{{std::u16string(), 0u}};

		uint32 FindOrAdd(const TCHAR* Text, int32 Length)
		{
			std::u16string Folded(Text, static_cast<size_t>(Length));
			for (char16_t& C : Folded)
			{
				C = FChar::ToLower(C);
			}
			{
				std::shared_lock Lock(Mutex);
				const auto Found = IndexByFoldedText.find(Folded);
				if (Found != IndexByFoldedText.end())
				{
					return Found->second;
				}
			}
			std::unique_lock Lock(Mutex);
			const auto [Where, bAdded] = IndexByFoldedText.try_emplace(std::move(Folded), static_cast<uint32>(Entries.size()));
			if (bAdded)
			{
				Entries.emplace_back(Length, Text);
			}
			return Where->second;
		}

		FString Get(uint32 Index)
		{
			std::shared_lock Lock(Mutex);
			return Entries[Index];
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
