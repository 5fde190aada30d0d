/*
 * Writes bytes at Pos into an array, replacing what is there and growing it only when a write
 * passes the end.
 */
#include "Serialization/MemoryWriter.h"

#include <cstring>

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes, bool bInIsPersistent, bool bSetOffset) : Bytes(InBytes)
{
	SetIsSaving(true);
	SetIsPersistent(bInIsPersistent);
	if (bSetOffset)
	{
		Pos = Bytes.Num();
	}
}

void FMemoryWriter::Serialize(void* InData, int64 Num)
{
	if (Num <= 0 || IsError())
	{
		return;
	}
	// TArray counts with int32: refuse to grow past what it can index.
	if (Pos + Num > INT32_MAX)
	{
		SetError();
		return;
	}
	// With 10 bytes held and Pos at 8, writing 4 grows the array to 12.
	if (Pos + Num > Bytes.Num())
	{
		Bytes.SetNum(static_cast<int32>(Pos + Num));
	}
	std::memcpy(Bytes.GetData() + Pos, InData, static_cast<size_t>(Num));
	Pos += Num;
}

void FMemoryWriter::Seek(int64 InPos)
{
	if (InPos < 0 || InPos > Bytes.Num())
	{
		SetError();
		return;
	}
	Pos = InPos;
}
