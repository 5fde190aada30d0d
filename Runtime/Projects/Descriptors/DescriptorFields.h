#pragma once

#include "Interfaces/ProjectsApi.h"

// The members a record reads, found in one pass over a JSON object's members:
// a record names them once in a table the compiler builds and checks, and
// reads each one by its name in that table, with no lookup and no key string
// per field.

#include "Containers/CString.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Dom/JsonFlatDocument.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace DescriptorJson PROJECTS_API
{
	// Fails to compile: a name given to TFields is not in its table, or a
	// table names a field twice. Never defined, as it is never called.
	void FieldNameMustBeInTheTableOnce();
	// Fails to compile: a table's name has 32 units or more.
	void FieldNameMustBeShorterThan32Units();

	// The member names one record reads, in a small hash table built when the
	// code is compiled. Names match ignoring ASCII case, as object members do.
	template <int32 NumFields>
	class TFieldTable
	{
	public:
		static constexpr int32 Num = NumFields;

		template <typename... NameTypes>
		consteval explicit TFieldTable(NameTypes... InNames)
		{
			const TCHAR* const Sources[] = {InNames...};
			for (int32 Field = 0; Field < NumFields; ++Field)
			{
				while (Sources[Field][Lengths[Field]] != 0)
				{
					if (Lengths[Field] == MaxNameUnits - 1)
					{
						FieldNameMustBeShorterThan32Units();
					}
					Names[Field][Lengths[Field]] = Sources[Field][Lengths[Field]];
					++Lengths[Field];
				}
				if (Find(Names[Field], Lengths[Field]) != INDEX_NONE)
				{
					FieldNameMustBeInTheTableOnce();
				}
				uint32 Slot = Hash(Names[Field], Lengths[Field]) & (NumSlots - 1);
				while (Slots[Slot] != 0)
				{
					Slot = (Slot + 1) & (NumSlots - 1);
				}
				Slots[Slot] = static_cast<uint8>(Field + 1);
			}
		}

		// The position of Name in the table, where the code is compiled.
		consteval int32 IndexOf(const TCHAR* Name) const
		{
			int32 Length = 0;
			while (Name[Length] != 0)
			{
				++Length;
			}
			const int32 Field = Find(Name, Length);
			if (Field == INDEX_NONE)
			{
				FieldNameMustBeInTheTableOnce();
			}
			return Field;
		}

		// The field whose name is Key (ignoring case), or INDEX_NONE.
		constexpr int32 Find(const TCHAR* Key, int32 Length) const
		{
			for (uint32 Slot = Hash(Key, Length) & (NumSlots - 1); Slots[Slot] != 0; Slot = (Slot + 1) & (NumSlots - 1))
			{
				const int32 Field = Slots[Slot] - 1;
				if (Lengths[Field] == Length && EqualsIgnoreCase(Names[Field], Key, Length))
				{
					return Field;
				}
			}
			return INDEX_NONE;
		}

		// Find for a member's name, which every member of an object has its
		// pass over: where a string's storage can be read in whole blocks past
		// its end, its units are compared with the table's four at a time.
		int32 FindMember(const FString& Key) const
		{
			if constexpr (FString::bReadableInBlocks && std::endian::native == std::endian::little)
			{
				return FindInChunks(*Key, Key.Len());
			}
			else
			{
				return Find(*Key, Key.Len());
			}
		}

		// Find for a flat object's member name, which can be read three units
		// past its end, so it is compared in chunks too.
		int32 FindMember(FStringView Key) const
		{
			static_assert(FJsonFlatObject::NameUnitsReadablePastEnd >= 3, "a chunk of four units may reach three past the end");
			if constexpr (std::endian::native == std::endian::little)
			{
				return FindInChunks(Key.data(), static_cast<int32>(Key.size()));
			}
			else
			{
				return Find(Key.data(), static_cast<int32>(Key.size()));
			}
		}

	private:
		static_assert(NumFields > 0 && NumFields < 128, "a table holds 1 to 127 names");
		// At most half full, so a probe ends soon at an empty slot.
		static constexpr uint32 NumSlots = NumFields < 8 ? 16 : NumFields < 16 ? 32 : NumFields < 32 ? 64 : NumFields < 64 ? 128 : 256;
		// Room for a name and its terminator, in whole chunks of four units.
		static constexpr int32 MaxNameUnits = 32;

		// The length and four letters (first, second, middle, last) tell a
		// record's names apart well enough: a name that shares a slot is told
		// apart by the compare, and every member's name is hashed.
		static constexpr uint32 Hash(const TCHAR* Text, int32 Length)
		{
			if (Length <= 0)
			{
				return 0;
			}
			const uint64 Letters = static_cast<uint64>(FChar::ToLower(Text[0])) | static_cast<uint64>(FChar::ToLower(Text[Length > 1 ? 1 : 0])) << 16
				| static_cast<uint64>(FChar::ToLower(Text[Length / 2])) << 32 | static_cast<uint64>(FChar::ToLower(Text[Length - 1])) << 48;
			const uint64 Value = (Letters ^ static_cast<uint64>(Length)) * 0x9E3779B97F4A7C15ull;
			return static_cast<uint32>(Value >> 32);
		}

		// Files mostly spell a name as the table does, so the units are
		// compared as they are first and folded only from where they differ.
		static constexpr bool EqualsIgnoreCase(const TCHAR* A, const TCHAR* B, int32 Length)
		{
			int32 Index = 0;
			while (Index < Length && A[Index] == B[Index])
			{
				++Index;
			}
			for (; Index < Length; ++Index)
			{
				if (FChar::ToLower(A[Index]) != FChar::ToLower(B[Index]))
				{
					return false;
				}
			}
			return true;
		}

		// Find for a member name whose storage can be read past its end (see
		// EqualsInChunks).
		int32 FindInChunks(const TCHAR* Text, int32 Length) const
		{
			for (uint32 Slot = Hash(Text, Length) & (NumSlots - 1); Slots[Slot] != 0; Slot = (Slot + 1) & (NumSlots - 1))
			{
				const int32 Field = Slots[Slot] - 1;
				if (Lengths[Field] == Length && EqualsInChunks(Names[Field], Text, Length))
				{
					return Field;
				}
			}
			return INDEX_NONE;
		}

		// EqualsIgnoreCase four units at a time, for a Text of Length units
		// whose storage can be read up to its next whole block: the units past
		// Length in the last chunk are masked off, as the name's padding is
		// zeros, and a chunk spelled otherwise is folded unit by unit.
		static bool EqualsInChunks(const TCHAR* Name, const TCHAR* Text, int32 Length)
		{
			for (int32 Index = 0; Index < Length; Index += 4)
			{
				uint64 NameUnits = 0;
				uint64 TextUnits = 0;
				std::memcpy(&NameUnits, Name + Index, sizeof(NameUnits));
				std::memcpy(&TextUnits, Text + Index, sizeof(TextUnits));
				if (Length - Index < 4)
				{
					TextUnits &= (uint64(1) << (16 * (Length - Index))) - 1;
				}
				if (NameUnits != TextUnits)
				{
					return EqualsIgnoreCase(Name + Index, Text + Index, Length - Index);
				}
			}
			return true;
		}

		// The names, each padded with zeros to the end of its room.
		TCHAR Names[NumFields][MaxNameUnits] = {};
		int32 Lengths[NumFields] = {};
		uint8 Slots[NumSlots] = {};
	};
	template <typename... NameTypes>
	TFieldTable(NameTypes...) -> TFieldTable<static_cast<int32>(sizeof...(NameTypes))>;

	// What a member of each kind of object is read through: a tree object's
	// values by pointer (null when absent), a flat object's by handle.
	template <typename ObjectType>
	struct TMemberValue;
	template <>
	struct TMemberValue<FJsonObject>
	{
		using Type = const FJsonValue*;
	};
	template <>
	struct TMemberValue<FJsonFlatObject>
	{
		using Type = FJsonFlatValue;
	};

	// The members of one object that a record reads, found in one pass over
	// the object's members instead of one lookup, with a temporary key, per
	// field. A tree object holds each name once (names match ignoring case),
	// so the pass finds what a lookup would; a flat object keeps a name given
	// twice, and the later value wins, as it replaces the earlier one in a
	// tree. A member whose value is missing counts as absent, as it does for
	// the object's typed readers. Fields are named as in the table, which the
	// compiler checks: Fields[TEXT("Name")] is the value or none.
	template <const auto& Table, typename ObjectType = FJsonObject>
	class TFields
	{
	public:
		using ValueType = typename TMemberValue<ObjectType>::Type;

		struct FFieldName
		{
			consteval FFieldName(const TCHAR* Name) : Index(Table.IndexOf(Name)) {}
			int32 Index;
		};

		explicit TFields(const ObjectType& Object)
		{
			if constexpr (std::is_same_v<ObjectType, FJsonObject>)
			{
				for (const auto& Member : Object.Values)
				{
					const int32 Field = Table.FindMember(Member.Key);
					if (Field != INDEX_NONE)
					{
						Values[Field] = Member.Value.Get();
					}
				}
			}
			else
			{
				const int32 NumMembers = Object.Num();
				for (int32 Member = 0; Member < NumMembers; ++Member)
				{
					const int32 Field = Table.FindMember(Object.GetName(Member));
					if (Field != INDEX_NONE)
					{
						Values[Field] = Object.GetValue(Member);
					}
				}
			}
		}

		ValueType operator[](FFieldName Name) const { return Values[Name.Index]; }

	private:
		ValueType Values[std::remove_cvref_t<decltype(Table)>::Num] = {};
	};
}
