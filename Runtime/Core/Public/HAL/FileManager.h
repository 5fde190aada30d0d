#pragma once

// IFileManager: the file services the engine's code calls (existence, listing,
// directories, whole-file reads and writes). The default file manager works
// through the current platform file (FPlatformFileManager), so a platform file
// put in place by a test is seen here too.
//
// Listing rules: FindFiles gives file names only (no folder), FindFilesRecursive
// gives full paths; both list in sorted order (see IPlatformFile).

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "HAL/PlatformFile.h"

class CORE_API IFileManager
{
public:
	virtual ~IFileManager() = default;

	static IFileManager& Get();

	virtual bool FileExists(const TCHAR* Filename) = 0;
	virtual bool DirectoryExists(const TCHAR* Directory) = 0;
	// Size in bytes, -1 when there is no such file.
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;

	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);

	// Appends the names of the files in Directory with the extension ("ini",
	// ".ini" or "*.ini"; null or "" for all), compared ignoring case.
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr) = 0;
	// Appends the names of the entries that match a wildcard path such as
	// "Config/*.ini" ('*' and '?', ignoring case), files and/or directories.
	virtual void FindFiles(TArray<FString>& FoundNames, const TCHAR* Wildcard, bool bFiles, bool bDirectories) = 0;
	// Full paths of the entries below StartDirectory whose name matches the
	// wildcard Filename ("*.ini"); the array is emptied first when asked.
	virtual void FindFilesRecursive(TArray<FString>& FoundPaths, const TCHAR* StartDirectory, const TCHAR* Filename,
		bool bFiles, bool bDirectories, bool bClearFileNames = true) = 0;

	// The absolute, normalised form of a path, as another program needs it.
	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Path) = 0;
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Path) = 0;

	// True when the directory exists afterwards; with bTree the parents are
	// created too.
	virtual bool MakeDirectory(const TCHAR* Path, bool bTree = false) = 0;
	// Removes a file. A missing file is success unless bRequireExists; a
	// read-only file stays unless bEvenReadOnly. bQuiet silences the log line.
	virtual bool Delete(const TCHAR* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false) = 0;
	// Removes a directory (with bTree, with everything below it). A missing
	// directory is success unless bRequireExists.
	virtual bool DeleteDirectory(const TCHAR* Directory, bool bRequireExists = false, bool bTree = false) = 0;
	// Renames Src to Dest; an existing Dest is replaced only with bReplace.
	virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool bReplace = true) = 0;

	// Whole-file access (see IPlatformFile::ReadFile and WriteFile).
	virtual bool LoadFile(const TCHAR* Filename, TArray<uint8>& OutBytes, int64 MaxSize) = 0;
	bool LoadFile(const TCHAR* Filename, TArray<uint8>& OutBytes) { return LoadFile(Filename, OutBytes, IPlatformFile::MaxReadSize); }
	virtual bool SaveFile(const TCHAR* Filename, const uint8* Data, int64 Size, uint32 WriteFlags = FILEWRITE_None) = 0;
};
