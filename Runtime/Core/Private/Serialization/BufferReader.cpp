/*
 * Reads forward through a block of memory in place, keeping Pos between 0 and Size. A read or seek
 * past the end sets the error state, and reads made in that state yield only zeros.
 */
#include "Serialization/BufferReader.h"

#include "HAL/Memory.h"

#include <cstring>

FBufferReader::FBufferReader(void* InData, int64 InSize, bool bFreeOnClose, bool bInIsPersistent)
	: Data(static_cast<const uint8*>(InData)), Size(InSize < 0 ? 0 : InSize), OwnedBlock(bFreeOnClose ? InData : nullptr)
{
	SetIsLoading(true);
	SetIsPersistent(bInIsPersistent);
}

FBufferReader::~FBufferReader()
{
	if (OwnedBlock)
	{
		FMemory::Free(OwnedBlock);
	}
}

void FBufferReader::Serialize(void* OutData, int64 Num)
{
	if (Num <= 0)
	{
		return;
	}
	// A reader in error hands out zeros, so callers never see stale memory.
	const int64 Available = IsError() ? 0 : Size - Pos;
	// With 3 bytes left, a request for 8 copies 3, zeroes 5 and sets the error.
	const int64 Copied = Num < Available ? Num : Available;
	if (Copied > 0)
	{
		std::memcpy(OutData, Data + Pos, static_cast<size_t>(Copied));
		Pos += Copied;
	}
	if (Copied < Num)
	{
		std::memset(static_cast<uint8*>(OutData) + Copied, 0, static_cast<size_t>(Num - Copied));
		SetError();
	}
}

void FBufferReader::Seek(int64 InPos)
{
	if (InPos < 0 || InPos > Size)
	{
		SetError();
		return;
	}
	Pos = InPos;
}
