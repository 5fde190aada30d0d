#pragma once

// FCrc: the CRC-32 byte table and the name hashes built on it.
//
// CRCTable_DEPRECATED is the table of the CRC-32 polynomial 0x04C11DB7 taken
// most significant bit first (entry 1 is the polynomial itself). It is built
// at compile time, so it is complete before any code can read it, including
// code that runs during static initialisation of other libraries.

#include "Containers/String.h"
#include "CoreTypes.h"

#include <array>

namespace CrcPrivate
{
	inline constexpr uint32 CRC32Polynomial = 0x04C11DB7u;

	constexpr std::array<uint32, 256> MakeCrcTable()
	{
		std::array<uint32, 256> Table{};
		for (uint32 Index = 0; Index < 256; ++Index)
		{
			uint32 Value = Index << 24;
			for (int32 Bit = 0; Bit < 8; ++Bit)
			{
				Value = (Value & 0x80000000u) ? ((Value << 1) ^ CRC32Polynomial) : (Value << 1);
			}
			Table[Index] = Value;
		}
		return Table;
	}
}

struct CORE_API FCrc
{
	static constexpr std::array<uint32, 256> CRCTable_DEPRECATED = CrcPrivate::MakeCrcTable();
	// Callers initialise the tables before first use; they are made at
	// compile time, so there is nothing left to do.
	static void Init() {}

	// Feeds one byte into a running hash (the byte-wise table update).
	static constexpr uint32 UpdateByte_DEPRECATED(uint32 Hash, uint8 Byte)
	{
		return ((Hash >> 8) & 0x00FFFFFFu) ^ CRCTable_DEPRECATED[(Hash ^ Byte) & 0xFFu];
	}

	// Case-insensitive string hash: each UTF-16 unit, with ASCII a-z raised to
	// A-Z, is fed low byte first, then high byte, into a running value that
	// starts at 0. An empty (or null) text hashes to 0. The project file
	// signature is this hash of the file's name.
	static uint32 Strihash_DEPRECATED(const TCHAR* Text);
	static uint32 Strihash_DEPRECATED(const TCHAR* Text, int32 Count);
	static uint32 Strihash_DEPRECATED(const FString& Text) { return Strihash_DEPRECATED(*Text, Text.Len()); }
};
