#pragma once

// FArchive: a byte stream that either loads (reads into the values given) or
// saves (writes them out). Values are moved as raw little-endian bytes, as the
// machine holds them. A read past the end sets the error flag and yields
// zeros; once in error an archive stays in error.

#include "Containers/String.h"
#include "CoreTypes.h"

#include <type_traits>

class CORE_API FArchive
{
public:
	virtual ~FArchive() = default;

	// Moves Num bytes between the stream and Data, in the archive's direction.
	virtual void Serialize(void* Data, int64 Num) = 0;
	virtual int64 Tell() = 0;
	virtual int64 TotalSize() = 0;
	// Positions outside [0, TotalSize()] set the error flag.
	virtual void Seek(int64 InPos) = 0;
	virtual FString GetArchiveName() const { return TEXT("FArchive"); }

	bool AtEnd() { return Tell() >= TotalSize(); }
	bool IsLoading() const { return bIsLoading; }
	bool IsSaving() const { return bIsSaving; }
	bool IsPersistent() const { return bIsPersistent; }
	bool IsError() const { return bIsError; }
	void SetError() { bIsError = true; }
	void ClearError() { bIsError = false; }

	template <typename T>
	friend FArchive& operator<<(FArchive& Ar, T& Value) requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
	{
		Ar.Serialize(&Value, sizeof(T));
		return Ar;
	}

protected:
	void SetIsLoading(bool bValue) { bIsLoading = bValue; }
	void SetIsSaving(bool bValue) { bIsSaving = bValue; }
	void SetIsPersistent(bool bValue) { bIsPersistent = bValue; }

private:
	bool bIsLoading = false;
	bool bIsSaving = false;
	bool bIsPersistent = false;
	bool bIsError = false;
};
