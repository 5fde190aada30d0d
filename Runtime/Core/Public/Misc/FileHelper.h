#pragma once

// FFileHelper: whole files to and from strings and byte arrays.
//
// Loading text accepts UTF-8 with or without a byte-order mark and UTF-16
// (little or big endian) with one; the mark is dropped. Invalid UTF-8 becomes
// U+FFFD. Text without a mark is read as UTF-8.
//
// Saving replaces the file atomically (see IPlatformFile::WriteFile): the data
// goes to a file without a name in the target's folder (or, where the file
// system cannot make one, a temporary file beside the target), is flushed to
// disk and renamed over the target, whose permission bits are kept. A target
// that is read-only makes the save fail and stays as it was; a failed save
// leaves neither a partial target nor a temporary file, and a write past the
// process's file size limit is a failed save, not the end of the process.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "HAL/FileManager.h"

struct CORE_API FFileHelper
{
	enum class EEncodingOptions
	{
		// UTF-8 without a byte-order mark, unless the text holds a unit UTF-8
		// has no form for (an unpaired surrogate): then UTF-16 little endian
		// with a byte-order mark, so the file reads back to the same units.
		AutoDetect,
		// One byte per character; characters outside ASCII are written as '?'.
		ForceAnsi,
		// UTF-16 little endian with a byte-order mark.
		ForceUnicode,
		// UTF-8 with a byte-order mark.
		ForceUTF8,
		ForceUTF8WithoutBOM,
	};

	// Kept for callers that pass it; files carry no hashes in this build.
	enum class EHashOptions
	{
		None = 0,
		EnableVerify = 1,
		ErrorMissingHash = 2,
	};

	// False (and Result empty) when the file cannot be read.
	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = 0);
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None,
		uint32 ReadFlags = 0);
	// The same for a file of at most MaxSize bytes: a larger one is refused
	// before any of it is read.
	static bool LoadFileToStringWithLimit(FString& Result, const TCHAR* Filename, int64 MaxSize);
	// The file's lines, split at "\n", "\r\n" or "\r"; empty lines are left out.
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename);

	// Text from bytes by the rules above (byte-order mark, else UTF-8).
	static FString BytesToString(const uint8* Bytes, int64 Count);

	static bool SaveArrayToFile(const TArray<uint8>& Bytes, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(),
		uint32 WriteFlags = 0);
	static bool SaveStringToFile(const FString& Text, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	// The lines joined, each followed by a line feed.
	static bool SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename,
		EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect, IFileManager* FileManager = &IFileManager::Get(),
		uint32 WriteFlags = 0);

	// The bytes SaveStringToFile writes for Text.
	static TArray<uint8> EncodeString(const FString& Text, EEncodingOptions EncodingOptions);
};
