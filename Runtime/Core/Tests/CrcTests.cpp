#include "Misc/Crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	// The CRC-32/BZIP2 checksum, computed most significant bit first through
	// the table; its published check value pins every entry the text touches.
	uint32 Bzip2Crc(const char* Text)
	{
		uint32 Crc = 0xFFFFFFFFu;
		for (size_t Index = 0; Index < std::strlen(Text); ++Index)
		{
			Crc = (Crc << 8) ^ FCrc::CRCTable_DEPRECATED[((Crc >> 24) ^ static_cast<uint8>(Text[Index])) & 0xFFu];
		}
		return Crc ^ 0xFFFFFFFFu;
	}
}

TEST(CrcTests, TableIsThePolynomialTableMostSignificantBitFirst)
{
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[0], 0u);
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[1], 0x04C11DB7u);
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[2], 0x09823B6Eu);
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[128], 0x690CE0EEu);
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[255], 0xB1F740B4u);
	EXPECT_EQ(Bzip2Crc("123456789"), 0xFC891918u);
}

TEST(CrcTests, TableIsReadyAtCompileTime)
{
	static_assert(FCrc::CRCTable_DEPRECATED[1] == 0x04C11DB7u);
	static_assert(FCrc::UpdateByte_DEPRECATED(0u, 0u) == 0u);
	SUCCEED();
}

TEST(CrcTests, StrihashKnownValues)
{
	struct FCase
	{
		const TCHAR* Text;
		uint32 Expected;
	};
	const FCase Cases[] = {
		{TEXT(""), 0u},
		{TEXT("A"), 0x5DBAD7F4u},
		{TEXT("a"), 0x5DBAD7F4u},
		{TEXT("Sample.kproject"), 0x4A575F30u},
		{TEXT("MyGame.kproject"), 0xD2D4AF3Fu},
		{TEXT("mygame.KPROJECT"), 0xD2D4AF3Fu},
		// Only ASCII letters are raised; the high byte of a unit is fed too.
		{TEXT("\u00e9"), 0xFAD53083u},
		{TEXT("\u0100"), 0x04C11DB7u},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FCrc::Strihash_DEPRECATED(Case.Text), Case.Expected) << FString(Case.Text).ToUtf8();
		EXPECT_EQ(FCrc::Strihash_DEPRECATED(FString(Case.Text)), Case.Expected) << FString(Case.Text).ToUtf8();
	}
}

TEST(CrcTests, StrihashDistinguishesWhatCaseFoldingDoesNot)
{
	EXPECT_NE(FCrc::Strihash_DEPRECATED(TEXT("\u00e9")), FCrc::Strihash_DEPRECATED(TEXT("\u00c9")));
	EXPECT_NE(FCrc::Strihash_DEPRECATED(TEXT("ab")), FCrc::Strihash_DEPRECATED(TEXT("ba")));
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(static_cast<const TCHAR*>(nullptr)), 0u);
	// A counted text hashes only its first Count units.
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(TEXT("Ab"), 1), FCrc::Strihash_DEPRECATED(TEXT("a")));
}
