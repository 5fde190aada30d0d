/*
 * Builds larger operations from a platform file's basic ones: recursive walks, searches by
 * extension, a scan of one folder, and creating or deleting whole trees. Directory reading here
 * ends in the virtual visitor form of IterateDirectory, which lists a single level. The recursive
 * walk also relies on GetDirectoryIdentity to recognise directories it has entered.
 * FPlatformFileManager starts out with the physical platform file as the current one.
 */
#include "HAL/PlatformFile.h"

#include "Misc/Paths.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
	struct FEntry
	{
		FString Path;
		bool bIsDirectory;
	};

	// Copies what it is shown and never stops the listing, so a false result from an iteration
	// using it means the listing itself failed.
	class FCollectingVisitor final : public IPlatformFile::FDirectoryVisitor
	{
	public:
		std::vector<FEntry> Entries;
		bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
		{
			Entries.push_back({FString(FilenameOrDirectory), bIsDirectory});
			return true;
		}
	};

	// "ini", ".ini" and "*.ini" all mean files ending in ".ini"; nothing means all.
	FString ExtensionSuffix(const TCHAR* FileExtension)
	{
		FString Extension(FileExtension);
		if (Extension.StartsWith(TEXT("*")))
		{
			Extension = Extension.RightChop(1);
		}
		// "*" is empty by now and "*.*" has become ".*"; both ask for everything, which
		// MatchesSuffix reads from an empty suffix.
		if (Extension.IsEmpty() || Extension.Equals(TEXT(".*")))
		{
			return FString();
		}
		return Extension.StartsWith(TEXT(".")) ? Extension : TEXT(".") + Extension;
	}

	bool MatchesSuffix(const TCHAR* Path, const FString& Suffix)
	{
		return Suffix.IsEmpty() || FString(Path).EndsWith(Suffix, ESearchCase::IgnoreCase);
	}
}

bool IPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	IPlatformFile::FDirectoryFunctionVisitor Adapter(std::move(Visitor));
	return IterateDirectory(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	IPlatformFile::FDirectoryFunctionVisitor Adapter(std::move(Visitor));
	return IterateDirectoryRecursively(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	// Depth first with an explicit stack: each directory's entries are read in
	// full (and the directory closed) before the visitor sees them, so deep
	// trees need neither deep recursion nor many open directories. Directories
	// are remembered by identity, so a link back up the tree is visited as an
	// entry but not entered again.
	std::unordered_set<std::u16string> Entered;
	Entered.insert(std::u16string(GetDirectoryIdentity(Directory).View()));

	struct FFrame
	{
		std::vector<FEntry> Entries;
		size_t Next = 0;
	};
	std::vector<FFrame> Stack;
	{
		FCollectingVisitor Collector;
		if (!IterateDirectory(Directory, Collector))
		{
			return false;
		}
		Stack.push_back({std::move(Collector.Entries), 0});
	}
	while (!Stack.empty())
	{
		// Top must not be used past the push_back below, which may move the frames; the entry is
		// therefore taken out first.
		FFrame& Top = Stack.back();
		if (Top.Next >= Top.Entries.size())
		{
			Stack.pop_back();
			continue;
		}
		const FEntry Entry = std::move(Top.Entries[Top.Next++]);
		if (!Visitor.Visit(*Entry.Path, Entry.bIsDirectory))
		{
			return false;
		}
		// The insert reports false for an identity already present. Plain files never get that
		// far, so no identity is computed for them.
		if (!Entry.bIsDirectory || !Entered.insert(std::u16string(GetDirectoryIdentity(*Entry.Path).View())).second)
		{
			continue;
		}
		// A subdirectory that cannot be read is skipped; the walk goes on.
		FCollectingVisitor Collector;
		if (IterateDirectory(*Entry.Path, Collector) && !Collector.Entries.empty())
		{
			Stack.push_back({std::move(Collector.Entries), 0});
		}
	}
	return true;
}

// Stops at the first file ending in Extension, compared with case, unlike FindFiles. For ".ini"
// and "Game.ini" the comparison starts at 8 - 4 = 4. With an empty extension no file matches and
// only subdirectories are gathered.
bool IPlatformFile::ScanDirectory(const TCHAR* Directory, const TCHAR* Extension, FDirectoryScan& Out)
{
	Out = FDirectoryScan();
	const FString Wanted(Extension);
	const bool bRead = IterateDirectory(Directory, [&Out, &Wanted](const TCHAR* FilenameOrDirectory, bool bIsDirectory)
	{
		if (bIsDirectory)
		{
			Out.Subdirectories.Add(FString(FilenameOrDirectory));
			return true;
		}
		const int32 Length = FCString::Strlen(FilenameOrDirectory);
		if (!Wanted.IsEmpty() && Length >= Wanted.Len() && FCString::Strcmp(FilenameOrDirectory + Length - Wanted.Len(), *Wanted) == 0)
		{
			Out.FoundFile = FilenameOrDirectory;
			Out.Subdirectories.Reset();
			return false;
		}
		return true;
	});
	// Stopping at a match can also make the iteration return false, so only a false without a
	// found file is a failure; the partial result is then cleared.
	if (!bRead && Out.FoundFile.IsEmpty())
	{
		Out = FDirectoryScan();
		return false;
	}
	Out.Identity.Path = GetDirectoryIdentity(Directory);
	return true;
}

void IPlatformFile::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	const FString Suffix = ExtensionSuffix(FileExtension);
	IterateDirectory(Directory, [&](const TCHAR* Path, bool bIsDirectory) {
		if (!bIsDirectory && MatchesSuffix(Path, Suffix))
		{
			FoundFiles.Add(FString(Path));
		}
		return true;
	});
}

void IPlatformFile::FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	const FString Suffix = ExtensionSuffix(FileExtension);
	IterateDirectoryRecursively(Directory, [&](const TCHAR* Path, bool bIsDirectory) {
		if (!bIsDirectory && MatchesSuffix(Path, Suffix))
		{
			FoundFiles.Add(FString(Path));
		}
		return true;
	});
}

bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	FString Path(Directory);
	FPaths::NormalizeFilename(Path);
	if (Path.IsEmpty())
	{
		return false;
	}
	if (DirectoryExists(*Path))
	{
		return true;
	}
	// Create each missing ancestor from the top down.
	for (int32 Index = 1; Index <= Path.Len(); ++Index)
	{
		// For "A/B/C" the prefixes are "A" at 1, "A/B" at 3 and the whole path at 5. Starting at 1
		// keeps a leading slash from giving an empty prefix.
		if (Index == Path.Len() || Path[Index] == u'/')
		{
			const FString Prefix = Path.Left(Index);
			if (!DirectoryExists(*Prefix) && !CreateDirectory(*Prefix))
			{
				return false;
			}
		}
	}
	return DirectoryExists(*Path);
}

bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	FCollectingVisitor Collector;
	if (!IterateDirectory(Directory, Collector))
	{
		return false;
	}
	bool bResult = true;
	for (const FEntry& Entry : Collector.Entries)
	{
		// No short circuit: a failed entry is noted in bResult and the remaining ones are still
		// deleted.
		bResult &= Entry.bIsDirectory ? DeleteDirectoryRecursively(*Entry.Path) : DeleteFile(*Entry.Path);
	}
	return DeleteDirectory(Directory) && bResult;
}

// Identity by normalized full path. The physical platform file overrides this with device and
// inode numbers, and falls back to it when the directory cannot be examined.
FString IPlatformFile::GetDirectoryIdentity(const TCHAR* Directory)
{
	FString Path = FPaths::ConvertRelativePathToFull(FString(Directory));
	FPaths::NormalizeDirectoryName(Path);
	return Path;
}

FPlatformFileManager::FPlatformFileManager() : Current(&IPlatformFile::GetPlatformPhysical())
{
}

FPlatformFileManager& FPlatformFileManager::Get()
{
	// Never destroyed: files are touched by objects torn down at exit.
	static FPlatformFileManager* Manager = new FPlatformFileManager();
	return *Manager;
}
