/*
 * Hashes text without regard to case by upper-casing each character and feeding its low byte, then
 * its high byte, into a running hash; null or empty text gives 0.
 */
#include "Misc/Crc.h"

#include "Containers/CString.h"

uint32 FCrc::Strihash_DEPRECATED(const TCHAR* Text)
{
	return Text ? Strihash_DEPRECATED(Text, FCString::Strlen(Text)) : 0u;
}

uint32 FCrc::Strihash_DEPRECATED(const TCHAR* Text, int32 Count)
{
	uint32 Hash = 0;
	if (Text == nullptr)
	{
		return Hash;
	}
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const uint16 Unit = static_cast<uint16>(FChar::ToUpper(Text[Index]));
		Hash = UpdateByte_DEPRECATED(Hash, static_cast<uint8>(Unit & 0xFFu));
		Hash = UpdateByte_DEPRECATED(Hash, static_cast<uint8>(Unit >> 8));
	}
	return Hash;
}
