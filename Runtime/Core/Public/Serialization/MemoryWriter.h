#pragma once

// FMemoryWriter: a saving archive that writes into a byte array it does not
// own, growing it as needed. Writing at a position before the end overwrites.

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Serialization/Archive.h"

class CORE_API FMemoryWriter : public FArchive
{
public:
	// With bSetOffset writing starts at the end of what the array holds.
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false, bool bSetOffset = false);

	void Serialize(void* InData, int64 Num) override;
	int64 Tell() override { return Pos; }
	int64 TotalSize() override { return Bytes.Num(); }
	void Seek(int64 InPos) override;
	FString GetArchiveName() const override { return TEXT("FMemoryWriter"); }

private:
	TArray<uint8>& Bytes;
	int64 Pos = 0;
};
