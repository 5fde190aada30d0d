#pragma once

// FBufferReader: a loading archive over a block of memory it does not copy.
// With bFreeOnClose the block (from FMemory::Malloc) is freed with the reader.

#include "CoreTypes.h"
#include "Serialization/Archive.h"

class CORE_API FBufferReader : public FArchive
{
public:
	explicit FBufferReader(void* Data, int64 Size, bool bFreeOnClose, bool bIsPersistent = false);
	~FBufferReader() override;
	FBufferReader(const FBufferReader&) = delete;
	FBufferReader& operator=(const FBufferReader&) = delete;

	// Copies the next Num bytes out; past the end, copies what is left, zeroes
	// the rest and sets the error flag.
	void Serialize(void* OutData, int64 Num) override;
	int64 Tell() override { return Pos; }
	int64 TotalSize() override { return Size; }
	void Seek(int64 InPos) override;
	FString GetArchiveName() const override { return TEXT("FBufferReader"); }

	// The bytes not yet read.
	const uint8* GetCurrentData() const { return Data + Pos; }

private:
	const uint8* Data;
	int64 Size;
	int64 Pos = 0;
	void* OwnedBlock;
};
