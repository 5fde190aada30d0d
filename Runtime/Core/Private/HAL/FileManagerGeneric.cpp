/*
 * Passes file requests on to whichever platform file is current at the time of the call, and adds
 * the rules callers see: when a missing file still counts as success, what is logged, and how
 * wildcards pick names. The manager class holds no data of its own. Wildcard searches run the
 * platform's directory iteration with a lambda that filters each entry, and callers reach the one
 * shared instance through Get.
 */
#include "HAL/FileManager.h"

#include "Logging/Log.h"
#include "Misc/Paths.h"

namespace
{
	IPlatformFile& PlatformFile()
	{
		return FPlatformFileManager::Get().GetPlatformFile();
	}

	// A null pattern and an empty one both become "*", so leaving the pattern out finds every
	// name.
	FString WildcardOrAll(const TCHAR* Pattern)
	{
		return Pattern && *Pattern ? FString(Pattern) : FString(TEXT("*"));
	}

	// The default file manager: policy (what counts as success, logging) over
	// whatever platform file is current.
	class FFileManagerGeneric final : public IFileManager
	{
	public:
		using IFileManager::IterateDirectory;
		using IFileManager::IterateDirectoryRecursively;
		using IFileManager::LoadFile;

		bool FileExists(const TCHAR* Filename) override { return PlatformFile().FileExists(Filename); }
		bool DirectoryExists(const TCHAR* Directory) override { return PlatformFile().DirectoryExists(Directory); }
		int64 FileSize(const TCHAR* Filename) override { return PlatformFile().FileSize(Filename); }
		bool IsReadOnly(const TCHAR* Filename) override { return PlatformFile().IsReadOnly(Filename); }

		bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override
		{
			return PlatformFile().IterateDirectory(Directory, Visitor);
		}
		bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override
		{
			return PlatformFile().IterateDirectoryRecursively(Directory, Visitor);
		}

		// Gives bare names, while the platform's search fills in paths: those go into a local
		// array first and are stripped one by one. Names are appended, so what FoundFiles held
		// before stays.
		void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension) override
		{
			TArray<FString> Paths;
			PlatformFile().FindFiles(Paths, Directory, FileExtension);
			for (const FString& Path : Paths)
			{
				FoundFiles.Add(FPaths::GetCleanFilename(Path));
			}
		}

		void FindFiles(TArray<FString>& FoundNames, const TCHAR* Wildcard, bool bFiles, bool bDirectories) override
		{
			const FString Full(Wildcard);
			FString Directory = FPaths::GetPath(Full);
			const FString Pattern = WildcardOrAll(*FPaths::GetCleanFilename(Full));
			if (Directory.IsEmpty())
			{
				// A bare pattern such as "*.txt" has no directory part, and the physical platform
				// file refuses an empty path, so the current directory stands in.
				Directory = TEXT(".");
			}
			PlatformFile().IterateDirectory(*Directory, [&](const TCHAR* Path, bool bIsDirectory) {
				if (bIsDirectory ? bDirectories : bFiles)
				{
					const FString Name = FPaths::GetCleanFilename(FString(Path));
					if (Name.MatchesWildcard(Pattern))
					{
						FoundNames.Add(Name);
					}
				}
				return true;
			});
		}

		// Unlike the wildcard form above, this adds whole paths, since entries come from different
		// levels; the pattern is still tested against the last part of each path only. With
		// bClearFileNames false, several searches can gather into one array.
		void FindFilesRecursive(TArray<FString>& FoundPaths, const TCHAR* StartDirectory, const TCHAR* Filename, bool bFiles,
			bool bDirectories, bool bClearFileNames) override
		{
			if (bClearFileNames)
			{
				FoundPaths.Reset();
			}
			const FString Pattern = WildcardOrAll(Filename);
			PlatformFile().IterateDirectoryRecursively(StartDirectory, [&](const TCHAR* Path, bool bIsDirectory) {
				if ((bIsDirectory ? bDirectories : bFiles) && FPaths::GetCleanFilename(FString(Path)).MatchesWildcard(Pattern))
				{
					FoundPaths.Add(FString(Path));
				}
				return true;
			});
		}

		FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Path) override
		{
			return FPaths::ConvertRelativePathToFull(FString(Path));
		}
		FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Path) override
		{
			return FPaths::ConvertRelativePathToFull(FString(Path));
		}

		bool MakeDirectory(const TCHAR* Path, bool bTree) override
		{
			return bTree ? PlatformFile().CreateDirectoryTree(Path) : PlatformFile().CreateDirectory(Path);
		}

		// A missing file is a success unless bRequireExists is set. bQuiet only holds back the
		// warnings; the result is the same either way.
		bool Delete(const TCHAR* Filename, bool bRequireExists, bool bEvenReadOnly, bool bQuiet) override
		{
			IPlatformFile& Files = PlatformFile();
			if (!Files.FileExists(Filename))
			{
				if (bRequireExists && !bQuiet)
				{
					KX_LOG(LogCore, Warning, TEXT("Cannot delete %s: it does not exist"), Filename);
				}
				return !bRequireExists;
			}
			if (!bEvenReadOnly && Files.IsReadOnly(Filename))
			{
				if (!bQuiet)
				{
					KX_LOG(LogCore, Warning, TEXT("Cannot delete %s: it is read-only"), Filename);
				}
				return false;
			}
			if (!Files.DeleteFile(Filename))
			{
				if (!bQuiet)
				{
					KX_LOG(LogCore, Warning, TEXT("Cannot delete %s"), Filename);
				}
				return false;
			}
			return true;
		}

		bool DeleteDirectory(const TCHAR* Directory, bool bRequireExists, bool bTree) override
		{
			IPlatformFile& Files = PlatformFile();
			if (!Files.DirectoryExists(Directory))
			{
				return !bRequireExists;
			}
			return bTree ? Files.DeleteDirectoryRecursively(Directory) : Files.DeleteDirectory(Directory);
		}

		// The destination comes first. Without bReplace, a file already at Dest makes this return
		// false before the platform is asked to move anything.
		bool Move(const TCHAR* Dest, const TCHAR* Src, bool bReplace) override
		{
			IPlatformFile& Files = PlatformFile();
			if (!bReplace && Files.FileExists(Dest))
			{
				return false;
			}
			return Files.MoveFile(Dest, Src);
		}

		bool LoadFile(const TCHAR* Filename, TArray<uint8>& OutBytes, int64 MaxSize) override
		{
			return PlatformFile().ReadFile(Filename, OutBytes, MaxSize);
		}

		bool SaveFile(const TCHAR* Filename, const uint8* Data, int64 Size, uint32 WriteFlags) override
		{
			if (PlatformFile().WriteFile(Filename, Data, Size, WriteFlags))
			{
				return true;
			}
			// Tested before the silent flag, so a caller passing both still gets the fatal
			// message.
			if (WriteFlags & FILEWRITE_NoFail)
			{
				KX_LOG(LogCore, Fatal, TEXT("Failed to write %s"), Filename);
			}
			if (!(WriteFlags & FILEWRITE_Silent))
			{
				KX_LOG(LogCore, Warning, TEXT("Failed to write %s"), Filename);
			}
			return false;
		}
	};
}

// The function forms go through the virtual visitor forms, so a file manager
// that overrides those is used by both.
bool IFileManager::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	// A named object, so that the call below picks the overload taking a visitor reference; it
	// lives on the stack until the iteration returns.
	IPlatformFile::FDirectoryFunctionVisitor Adapter(std::move(Visitor));
	return IterateDirectory(Directory, Adapter);
}

bool IFileManager::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	IPlatformFile::FDirectoryFunctionVisitor Adapter(std::move(Visitor));
	return IterateDirectoryRecursively(Directory, Adapter);
}

IFileManager& IFileManager::Get()
{
	// Never destroyed, like the platform file below it.
	static FFileManagerGeneric* Manager = new FFileManagerGeneric();
	return *Manager;
}
