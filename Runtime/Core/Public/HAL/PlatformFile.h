#pragma once

// IPlatformFile: the lowest file layer, one object per file system view.
//
// The physical platform file (GetPlatformPhysical) talks to the operating
// system. FPlatformFileManager holds the platform file the rest of the engine
// uses; tests may put a double in its place.
//
// Directory iteration visits the entries of one folder (not "." and "..") in
// sorted order (by UTF-16 code units, case-sensitive), so results never depend
// on the order the file system happens to keep. Names that are not valid
// UTF-8 are kept reachable (see HAL/NativePath.h). Each entry is passed as the
// iterated directory joined with the entry name. A symbolic link is reported as
// what it points to; a link that points nowhere is not reported. Recursive
// iteration is depth first (a directory is visited, then its contents) and
// never enters the same directory twice, so link loops end.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

#include <atomic>
#include <functional>
#include <utility>

// Flags for writing files (IPlatformFile::WriteFile, IFileManager, FFileHelper).
enum EFileWrite : uint32
{
	FILEWRITE_None = 0x00,
	// A failure is fatal: it is logged and ends the process.
	FILEWRITE_NoFail = 0x01,
	// Fail when the file already exists.
	FILEWRITE_NoReplaceExisting = 0x02,
	// Replace the file even when it has no write permission.
	FILEWRITE_EvenIfReadOnly = 0x04,
	// Add to the end of the existing content (still an atomic replacement).
	FILEWRITE_Append = 0x08,
	// Accepted for compatibility; readers are never locked out.
	FILEWRITE_AllowRead = 0x10,
	// No log line on failure.
	FILEWRITE_Silent = 0x20,
};

// What identifies a directory on disk, for telling a link back up a tree
// from a new directory: the device and inode when the platform file knows
// them, else a path (see IPlatformFile::GetDirectoryIdentity).
struct FDirectoryIdentity
{
	uint64 Device = 0;
	uint64 Inode = 0;
	FString Path;

	bool operator==(const FDirectoryIdentity& Other) const
	{
		return Device == Other.Device && Inode == Other.Inode && Path.Equals(Other.Path, ESearchCase::CaseSensitive);
	}
};

inline uint32 GetTypeHash(const FDirectoryIdentity& Identity)
{
	const uint64 Mixed = Identity.Inode * 0x9E3779B97F4A7C15ull ^ Identity.Device;
	return static_cast<uint32>(Mixed ^ (Mixed >> 32)) ^ (Identity.Path.IsEmpty() ? 0u : GetTypeHash(Identity.Path));
}

// One directory as a search for one kind of file sees it (IPlatformFile::ScanDirectory).
struct FDirectoryScan
{
	FDirectoryIdentity Identity;
	// The first file, in iteration order, whose name ends with the wanted
	// extension (case-sensitively), as the directory joined with its name;
	// empty when there is none.
	FString FoundFile;
	// Only when no file was found: the subdirectories, in iteration order,
	// each joined with the directory.
	TArray<FString> Subdirectories;

	// Entries the scan had to look at but could not (a link that leads
	// nowhere, an entry the system refuses to describe), each joined with the
	// directory, with the reason.
	struct FSkippedEntry
	{
		FString Path;
		FString Reason;
	};
	TArray<FSkippedEntry> Skipped;
	// When the directory itself cannot be read (ScanDirectory gives false):
	// why, where the platform file knows.
	FString Error;
};

class CORE_API IPlatformFile
{
public:
	// Called for each entry; return false to stop the iteration.
	class FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() = default;
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};
	using FDirectoryVisitorFunc = std::function<bool(const TCHAR* FilenameOrDirectory, bool bIsDirectory)>;
	// A function as a visitor, for the function forms of the iterations.
	class FDirectoryFunctionVisitor final : public FDirectoryVisitor
	{
	public:
		explicit FDirectoryFunctionVisitor(FDirectoryVisitorFunc InFunction) : Function(std::move(InFunction)) {}
		bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override { return Function(FilenameOrDirectory, bIsDirectory); }

	private:
		FDirectoryVisitorFunc Function;
	};

	virtual ~IPlatformFile() = default;

	// The operating system's file system.
	static IPlatformFile& GetPlatformPhysical();

	virtual const TCHAR* GetName() const = 0;

	// A regular file (after following links).
	virtual bool FileExists(const TCHAR* Filename) = 0;
	virtual bool DirectoryExists(const TCHAR* Directory) = 0;
	// Size in bytes, -1 when there is no such file.
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	// Whether the file exists and may not be written (no write permission bit,
	// or access refused).
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;

	// False when the directory cannot be read or the visitor stopped.
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor);
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);

	// Reads one directory for a search that stops at the first file ending in
	// Extension: what IterateDirectory would give, without building what the
	// search does not use. False (Out empty) when the directory cannot be read.
	virtual bool ScanDirectory(const TCHAR* Directory, const TCHAR* Extension, FDirectoryScan& Out);

	// Appends the paths of the files in Directory whose extension matches
	// (ignoring case; with or without the leading '.'; null or "" for all).
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);
	// The same for the whole tree below Directory.
	virtual void FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);

	// True when the directory exists afterwards (also when it was there).
	virtual bool CreateDirectory(const TCHAR* Directory) = 0;
	// Creates the missing parents too.
	virtual bool CreateDirectoryTree(const TCHAR* Directory);
	virtual bool DeleteFile(const TCHAR* Filename) = 0;
	// Removes an empty directory.
	virtual bool DeleteDirectory(const TCHAR* Directory) = 0;
	// Removes the directory with everything below it (links are removed, not followed).
	virtual bool DeleteDirectoryRecursively(const TCHAR* Directory);
	// Renames From to To, replacing To.
	virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;

	// Reads the whole of a regular file. False (and OutBytes empty) when it
	// cannot be read, is anything but a regular file (a folder, a FIFO, a
	// device: opening never waits for a writer), or holds more than MaxSize
	// bytes. At most the size the file has when it is opened is read, so a
	// file that keeps growing cannot make the read go on for ever.
	virtual bool ReadFile(const TCHAR* Filename, TArray<uint8>& OutBytes, int64 MaxSize) = 0;
	// The same with the largest size an array can hold (2 GiB).
	bool ReadFile(const TCHAR* Filename, TArray<uint8>& OutBytes) { return ReadFile(Filename, OutBytes, MaxReadSize); }
	static constexpr int64 MaxReadSize = 0x7FFFFFFF;
	// Replaces the file with the bytes, atomically: readers see the old or the
	// new content, never a part. Flags are EFileWrite bits.
	// A failure leaves the file as it was and no temporary file behind; a
	// write past the file size limit (EFBIG) is such a failure. The data is
	// written to a file without a name (O_TMPFILE) where the file system has
	// them, so a process killed during the write leaves nothing behind;
	// elsewhere to a temporary file named after the target and the process,
	// and each save removes those left by processes that no longer run.
	virtual bool WriteFile(const TCHAR* Filename, const uint8* Data, int64 Size, uint32 Flags) = 0;

	// What identifies a directory for loop detection during recursive
	// iteration; equal for two paths that reach the same directory. The
	// default is the path itself.
	virtual FString GetDirectoryIdentity(const TCHAR* Directory);
};

class CORE_API FPlatformFileManager
{
public:
	static FPlatformFileManager& Get();

	// The platform file in use: the physical one unless another was set.
	IPlatformFile& GetPlatformFile() { return *Current.load(std::memory_order_acquire); }
	// Puts a platform file in place (the caller keeps it alive while in use).
	void SetPlatformFile(IPlatformFile& NewPlatformFile) { Current.store(&NewPlatformFile, std::memory_order_release); }
	// Back to the physical platform file.
	void RestorePhysicalPlatformFile() { SetPlatformFile(IPlatformFile::GetPlatformPhysical()); }

private:
	FPlatformFileManager();
	std::atomic<IPlatformFile*> Current;
};
