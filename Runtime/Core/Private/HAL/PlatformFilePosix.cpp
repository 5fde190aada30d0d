// The physical platform file: the one place that calls the POSIX file API.

#include "HAL/PlatformFile.h"

#include "HAL/NativePath.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <charconv>
#include <csignal>
#include <pthread.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
	std::string ToNative(const TCHAR* Path)
	{
		return FNativePath::Encode(Path);
	}

	FString FromNative(const char* Name)
	{
		return FNativePath::Decode(Name);
	}

	FString DescribeError(int Error)
	{
		return FNativePath::Decode(std::strerror(Error));
	}

	// Why an entry whose kind could not be read (Error, from following it) is
	// skipped: most often a link that leads nowhere.
	FString DescribeMissingEntry(int DirFd, const char* Name, int Error)
	{
		struct stat Info;
		if (Error == ENOENT && fstatat(DirFd, Name, &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(Info.st_mode))
		{
			return TEXT("dangling link");
		}
		return TEXT("cannot be examined (") + DescribeError(Error) + TEXT(")");
	}

	bool StatPath(const std::string& Path, struct stat& Out)
	{
		return !Path.empty() && stat(Path.c_str(), &Out) == 0;
	}

	// Closes a descriptor on scope exit unless released.
	struct FScopedFd
	{
		int Fd = -1;
		explicit FScopedFd(int InFd) : Fd(InFd) {}
		~FScopedFd()
		{
			if (Fd >= 0)
			{
				close(Fd);
			}
		}
		FScopedFd(const FScopedFd&) = delete;
		FScopedFd& operator=(const FScopedFd&) = delete;
	};

	bool WriteAll(int Fd, const uint8* Data, int64 Size)
	{
		int64 Done = 0;
		while (Done < Size)
		{
			// Bounded chunks keep each call well inside what write() accepts.
			const size_t Chunk = static_cast<size_t>(std::min<int64>(Size - Done, 1 << 30));
			const ssize_t Written = write(Fd, Data + Done, Chunk);
			if (Written < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return false;
			}
			if (Written == 0)
			{
				errno = EIO;
				return false;
			}
			Done += Written;
		}
		return true;
	}

	// Reads up to Size bytes: the size the file had when it was opened. A file
	// that shrank meanwhile gives what is there; one that grows (or never
	// ends) is not followed past that size.
	bool ReadUpTo(int Fd, int64 Size, TArray<uint8>& OutBytes)
	{
		TArray<uint8>::StorageType Buffer;
		Buffer.resize(static_cast<size_t>(Size));
		size_t Filled = 0;
		while (Filled < Buffer.size())
		{
			const size_t Chunk = std::min<size_t>(Buffer.size() - Filled, 1 << 30);
			const ssize_t Read = read(Fd, Buffer.data() + Filled, Chunk);
			if (Read < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return false;
			}
			if (Read == 0)
			{
				break;
			}
			Filled += static_cast<size_t>(Read);
		}
		Buffer.resize(Filled);
		OutBytes = TArray<uint8>(std::move(Buffer));
		return true;
	}

	// Follows symbolic links so that a save replaces the file a link points to
	// instead of the link itself. Gives the path to write, which may not exist.
	std::string ResolveLinks(std::string Path)
	{
		for (int32 Hop = 0; Hop < 40; ++Hop)
		{
			struct stat Info;
			if (lstat(Path.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
			{
				return Path;
			}
			std::vector<char> Target(PATH_MAX + 1);
			const ssize_t Length = readlink(Path.c_str(), Target.data(), Target.size() - 1);
			if (Length < 0)
			{
				return Path;
			}
			std::string Next(Target.data(), static_cast<size_t>(Length));
			if (!Next.empty() && Next[0] != '/')
			{
				const size_t Slash = Path.rfind('/');
				Next = (Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1)) + Next;
			}
			Path = std::move(Next);
		}
		return Path;
	}

	enum class EEntryKind
	{
		// A dangling link, or an entry removed meanwhile.
		Missing,
		File,
		Directory,
	};

	// What an entry is (links followed): from the type readdir gives where it
	// tells, else from the entry itself.
	EEntryKind GetEntryKind(int DirFd, const dirent& Entry)
	{
		switch (Entry.d_type)
		{
		case DT_DIR:
			return EEntryKind::Directory;
		case DT_REG:
		case DT_FIFO:
		case DT_CHR:
		case DT_BLK:
		case DT_SOCK:
			return EEntryKind::File;
		default:
			break;
		}
		struct stat Info;
		if (fstatat(DirFd, Entry.d_name, &Info, 0) != 0)
		{
			return EEntryKind::Missing;
		}
		return S_ISDIR(Info.st_mode) ? EEntryKind::Directory : EEntryKind::File;
	}

	bool IsDotOrDotDot(const char* Name)
	{
		return Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0));
	}

	// Directory iteration's order: by UTF-16 code units.
	bool IterationOrder(const FString& A, const FString& B)
	{
		return A.GetStdString() < B.GetStdString();
	}

	bool HasNoWriteBit(const struct stat& Info)
	{
		return (Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
	}

	// The prefix of every temporary name MakeTemporaryName below gives for BaseName.
	std::string TemporaryPrefix(const std::string& BaseName)
	{
		std::string Prefix(1, '.');
		Prefix.append(BaseName, 0, 180);
		Prefix.push_back('.');
		return Prefix;
	}

	// A name beside the target that no one else uses: hidden, marked as
	// temporary, and unique per process, call and random draw.
	std::string MakeTemporaryName(const std::string& Directory, const std::string& BaseName)
	{
		static std::atomic<uint64> Counter{0};
		thread_local std::mt19937_64 Random{std::random_device{}()};
		// The prefix keeps the name within the usual 255-byte limit of a file
		// name; the process id lets a later save tell a stale temporary file.
		char Suffix[96];
		std::snprintf(Suffix, sizeof(Suffix), "%ld.%llu.%016llx.tmp", static_cast<long>(getpid()),
			static_cast<unsigned long long>(Counter.fetch_add(1)), static_cast<unsigned long long>(Random()));
		return Directory + TemporaryPrefix(BaseName) + Suffix;
	}

	// Removes the temporary files of this target that a save left behind when
	// its process was killed before it could rename or remove them: names of
	// MakeTemporaryName's form whose process no longer runs. Temporaries of a
	// live process (another save going on right now) are left alone.
	void RemoveStaleTemporaries(const std::string& Directory, const std::string& BaseName)
	{
		DIR* Handle = opendir(Directory.empty() ? "." : Directory.c_str());
		if (!Handle)
		{
			return;
		}
		const std::string Prefix = TemporaryPrefix(BaseName);
		std::vector<std::string> Stale;
		while (dirent* Entry = readdir(Handle))
		{
			const std::string_view Name(Entry->d_name);
			if (Name.size() <= Prefix.size() + 4 || Name.compare(0, Prefix.size(), Prefix) != 0 || !Name.ends_with(".tmp"))
			{
				continue;
			}
			// ".<name>.<pid>.<call>.<random>.tmp"
			const std::string_view Rest = Name.substr(Prefix.size());
			long Pid = 0;
			const auto [End, Error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Pid);
			if (Error != std::errc() || End == Rest.data() || *End != '.' || Pid <= 0)
			{
				continue;
			}
			if (kill(static_cast<pid_t>(Pid), 0) != 0 && errno == ESRCH)
			{
				Stale.emplace_back(Name);
			}
		}
		closedir(Handle);
		for (const std::string& Name : Stale)
		{
			(void)unlink((Directory + Name).c_str());
		}
	}

	// While a save writes, SIGXFSZ (a write past the process's file size
	// limit) is held back on this thread, so the write fails with EFBIG and
	// the save reports a failure instead of the signal ending the process. A
	// signal that the save's writes raised is taken away again afterwards.
	class FScopedFileSizeSignalBlock
	{
	public:
		FScopedFileSizeSignalBlock()
		{
			sigemptyset(&Signals);
			sigaddset(&Signals, SIGXFSZ);
			pthread_sigmask(SIG_BLOCK, &Signals, &Previous);
			bPendingBefore = IsPending();
		}
		~FScopedFileSizeSignalBlock()
		{
			if (!bPendingBefore && IsPending())
			{
				const timespec NoWait{};
				(void)sigtimedwait(&Signals, nullptr, &NoWait);
			}
			pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
		}
		FScopedFileSizeSignalBlock(const FScopedFileSizeSignalBlock&) = delete;
		FScopedFileSizeSignalBlock& operator=(const FScopedFileSizeSignalBlock&) = delete;

	private:
		bool IsPending() const
		{
			sigset_t Pending;
			return sigpending(&Pending) == 0 && sigismember(&Pending, SIGXFSZ) == 1;
		}
		sigset_t Signals;
		sigset_t Previous;
		bool bPendingBefore = false;
	};

	// Gives the new file the existing one's owner and mode, then writes the
	// bytes and flushes them to disk.
	bool FillFile(int Fd, const struct stat* Existing, const uint8* Data, int64 Size)
	{
		if (Existing)
		{
			// The super-user replacing someone else's file hands it back to its
			// owner (best effort); ownership first, as chown may clear mode bits.
			if (geteuid() == 0)
			{
				(void)fchown(Fd, Existing->st_uid, Existing->st_gid);
			}
			if (fchmod(Fd, Existing->st_mode & 07777) != 0)
			{
				return false;
			}
		}
		return WriteAll(Fd, Data, Size) && fsync(Fd) == 0;
	}

	// Gives a file opened with O_TMPFILE the name Path. EEXIST when the name
	// is taken; ENOTSUP-like errors when neither way of linking is allowed here.
	bool LinkAnonymousFile(int Fd, const std::string& Path)
	{
		char ProcPath[64];
		std::snprintf(ProcPath, sizeof(ProcPath), "/proc/self/fd/%d", Fd);
		if (linkat(AT_FDCWD, ProcPath, AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0)
		{
			return true;
		}
		if (errno == EEXIST)
		{
			return false;
		}
		// Without /proc: linking by descriptor needs CAP_DAC_READ_SEARCH.
		return linkat(Fd, "", AT_FDCWD, Path.c_str(), AT_EMPTY_PATH) == 0;
	}

	enum class ESaveOutcome
	{
		Saved,
		Failed,
		// The file system cannot do it this way; nothing was changed.
		Unsupported,
	};

	// The save through a file that has no name while it is written
	// (O_TMPFILE): a process killed at any point before it is linked leaves
	// nothing behind. Replacing a file still needs a name for the rename, but
	// only between the link and the rename.
	ESaveOutcome SaveThroughAnonymousFile(const std::string& Directory, const std::string& BaseName, const std::string& Target,
		const struct stat* Existing, const uint8* Data, int64 Size, uint32 Flags)
	{
		const int Fd = open(Directory.empty() ? "." : Directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, Existing ? 0600 : 0644);
		if (Fd < 0)
		{
			return ESaveOutcome::Unsupported;
		}
		FScopedFd File(Fd);
		if (!FillFile(Fd, Existing, Data, Size))
		{
			return ESaveOutcome::Failed;
		}
		if (Flags & FILEWRITE_NoReplaceExisting)
		{
			// Linking refuses an existing name, which makes "create only if
			// absent" atomic.
			if (LinkAnonymousFile(Fd, Target))
			{
				return ESaveOutcome::Saved;
			}
			return errno == EEXIST ? ESaveOutcome::Failed : ESaveOutcome::Unsupported;
		}
		for (int32 Attempt = 0; Attempt < 16; ++Attempt)
		{
			const std::string Temporary = MakeTemporaryName(Directory, BaseName);
			if (LinkAnonymousFile(Fd, Temporary))
			{
				if (rename(Temporary.c_str(), Target.c_str()) == 0)
				{
					return ESaveOutcome::Saved;
				}
				unlink(Temporary.c_str());
				return ESaveOutcome::Failed;
			}
			if (errno != EEXIST)
			{
				return ESaveOutcome::Unsupported;
			}
		}
		return ESaveOutcome::Failed;
	}

	// The save through a named temporary file beside the target, for file
	// systems without O_TMPFILE. A process killed meanwhile leaves the
	// temporary file, which the next save of the same target removes.
	bool SaveThroughNamedFile(const std::string& Directory, const std::string& BaseName, const std::string& Target,
		const struct stat* Existing, const uint8* Data, int64 Size, uint32 Flags)
	{
		// An existing file's bits are restored in FillFile; until then the
		// temporary file is private. A new file gets 0644 less the umask.
		const mode_t CreateMode = Existing ? 0600 : 0644;
		std::string Temporary;
		int Fd = -1;
		for (int32 Attempt = 0; Attempt < 16 && Fd < 0; ++Attempt)
		{
			Temporary = MakeTemporaryName(Directory, BaseName);
			Fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreateMode);
			if (Fd < 0 && errno != EEXIST)
			{
				return false;
			}
		}
		if (Fd < 0)
		{
			return false;
		}
		bool bOk = FillFile(Fd, Existing, Data, Size);
		bOk = close(Fd) == 0 && bOk;
		if (bOk)
		{
			if (Flags & FILEWRITE_NoReplaceExisting)
			{
				bOk = link(Temporary.c_str(), Target.c_str()) == 0;
			}
			else if (rename(Temporary.c_str(), Target.c_str()) == 0)
			{
				return true;
			}
			else
			{
				bOk = false;
			}
		}
		unlink(Temporary.c_str());
		return bOk;
	}

	class FPhysicalPlatformFile final : public IPlatformFile
	{
	public:
		using IPlatformFile::IterateDirectory;
		using IPlatformFile::IterateDirectoryRecursively;
		using IPlatformFile::ReadFile;

		const TCHAR* GetName() const override { return TEXT("PhysicalFile"); }

		bool FileExists(const TCHAR* Filename) override
		{
			struct stat Info;
			return StatPath(ToNative(Filename), Info) && S_ISREG(Info.st_mode);
		}

		bool DirectoryExists(const TCHAR* Directory) override
		{
			struct stat Info;
			return StatPath(ToNative(Directory), Info) && S_ISDIR(Info.st_mode);
		}

		int64 FileSize(const TCHAR* Filename) override
		{
			struct stat Info;
			return StatPath(ToNative(Filename), Info) && S_ISREG(Info.st_mode) ? static_cast<int64>(Info.st_size) : -1;
		}

		bool IsReadOnly(const TCHAR* Filename) override
		{
			const std::string Path = ToNative(Filename);
			struct stat Info;
			if (!StatPath(Path, Info))
			{
				return false;
			}
			// The super-user passes access() for any file, so the permission bits
			// are checked as well: a file nobody may write counts as read-only.
			return access(Path.c_str(), W_OK) != 0 || HasNoWriteBit(Info);
		}

		bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
		{
			const std::string Native = ToNative(Directory);
			if (Native.empty())
			{
				return false;
			}
			DIR* Handle = opendir(Native.c_str());
			if (!Handle)
			{
				return false;
			}
			struct FKind
			{
				FString Name;
				bool bIsDirectory;
			};
			std::vector<FKind> Entries;
			// The kinds are read with the directory still open, relative to it.
			const int DirFd = dirfd(Handle);
			while (dirent* Entry = readdir(Handle))
			{
				if (IsDotOrDotDot(Entry->d_name))
				{
					continue;
				}
				const EEntryKind Kind = GetEntryKind(DirFd, *Entry);
				if (Kind != EEntryKind::Missing)
				{
					Entries.push_back({FromNative(Entry->d_name), Kind == EEntryKind::Directory});
				}
			}
			closedir(Handle);
			std::sort(Entries.begin(), Entries.end(), [](const FKind& A, const FKind& B) { return IterationOrder(A.Name, B.Name); });
			// The visitor runs after the directory is closed, so it may change it.
			const FString Prefix(Directory);
			for (const FKind& Entry : Entries)
			{
				if (!Visitor.Visit(*FPaths::Combine(Prefix, Entry.Name), Entry.bIsDirectory))
				{
					return false;
				}
			}
			return true;
		}

		bool ScanDirectory(const TCHAR* Directory, const TCHAR* Extension, FDirectoryScan& Out) override
		{
			Out = FDirectoryScan();
			// Measured once: the folder's path starts every path the scan makes.
			const std::u16string_view Prefix = Directory ? std::u16string_view(Directory) : std::u16string_view();
			const std::string Native = FNativePath::Encode(Prefix);
			if (Native.empty())
			{
				return false;
			}
			// opendir opens the folder itself (for reading, closed on exec);
			// fdopendir over our own descriptor would check and set its flags
			// again, two more calls into the system for every folder.
			DIR* Handle = opendir(Native.c_str());
			if (!Handle)
			{
				Out.Error = TEXT("the folder cannot be read (") + DescribeError(errno) + TEXT(")");
				return false;
			}
			const int Fd = dirfd(Handle);
			struct stat Info;
			if (Fd < 0 || fstat(Fd, &Info) != 0)
			{
				Out.Error = TEXT("the folder cannot be read (") + DescribeError(errno) + TEXT(")");
				closedir(Handle);
				return false;
			}
			const std::string Wanted = ToNative(Extension);
			// Only names that end in the extension, and subdirectories until
			// such a file turns up, are looked at closer; the rest costs a
			// comparison of bytes.
			bool bFound = false;
			FString Found;
			// Kept as the system spells them until the scan is over: most
			// folders on the way turn out to hold a descriptor, and then
			// their subdirectories are never needed.
			std::vector<std::string> Subdirectories;
			std::vector<std::pair<FString, FString>> SkippedNames;
			while (dirent* Entry = readdir(Handle))
			{
				if (IsDotOrDotDot(Entry->d_name))
				{
					continue;
				}
				const size_t Length = std::strlen(Entry->d_name);
				const bool bWantedName = !Wanted.empty() && Length >= Wanted.size() &&
					std::memcmp(Entry->d_name + Length - Wanted.size(), Wanted.data(), Wanted.size()) == 0;
				const bool bKnownNonDirectory = Entry->d_type != DT_UNKNOWN && Entry->d_type != DT_LNK && Entry->d_type != DT_DIR;
				if (!bWantedName && (bFound || bKnownNonDirectory))
				{
					continue;
				}
				const EEntryKind Kind = GetEntryKind(Fd, *Entry);
				if (Kind == EEntryKind::Missing)
				{
					const int Error = errno;
					SkippedNames.push_back({FromNative(Entry->d_name), DescribeMissingEntry(Fd, Entry->d_name, Error)});
				}
				else if (Kind == EEntryKind::Directory)
				{
					if (!bFound)
					{
						Subdirectories.emplace_back(Entry->d_name, Length);
					}
				}
				else if (Kind == EEntryKind::File && bWantedName)
				{
					// The first in iteration order, as a sorted listing would give it.
					FString Name = FromNative(Entry->d_name);
					if (!bFound || IterationOrder(Name, Found))
					{
						Found = std::move(Name);
					}
					bFound = true;
					Subdirectories.clear();
				}
			}
			closedir(Handle);

			Out.Identity.Device = static_cast<uint64>(Info.st_dev);
			Out.Identity.Inode = static_cast<uint64>(Info.st_ino);
			std::sort(SkippedNames.begin(), SkippedNames.end(), [](const auto& A, const auto& B) { return IterationOrder(A.first, B.first); });
			for (auto& [Name, Reason] : SkippedNames)
			{
				Out.Skipped.Add({FPaths::Combine(Prefix, Name), std::move(Reason)});
			}
			if (bFound)
			{
				Out.FoundFile = FPaths::Combine(Prefix, Found);
				return true;
			}
			// Sorted as the iteration sorts its names (they convert first).
			std::vector<FString> Names;
			Names.reserve(Subdirectories.size());
			for (const std::string& Name : Subdirectories)
			{
				Names.push_back(FromNative(Name.c_str()));
			}
			std::sort(Names.begin(), Names.end(), IterationOrder);
			Out.Subdirectories.Reserve(static_cast<int32>(Names.size()));
			for (const FString& Name : Names)
			{
				Out.Subdirectories.Add(FPaths::Combine(Prefix, Name));
			}
			return true;
		}

		bool CreateDirectory(const TCHAR* Directory) override
		{
			const std::string Path = ToNative(Directory);
			if (Path.empty())
			{
				return false;
			}
			if (mkdir(Path.c_str(), 0777) == 0)
			{
				return true;
			}
			struct stat Info;
			return errno == EEXIST && StatPath(Path, Info) && S_ISDIR(Info.st_mode);
		}

		bool DeleteFile(const TCHAR* Filename) override
		{
			const std::string Path = ToNative(Filename);
			struct stat Info;
			if (Path.empty() || lstat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
			{
				return false;
			}
			return unlink(Path.c_str()) == 0;
		}

		bool DeleteDirectory(const TCHAR* Directory) override
		{
			const std::string Path = ToNative(Directory);
			return !Path.empty() && rmdir(Path.c_str()) == 0;
		}

		bool DeleteDirectoryRecursively(const TCHAR* Directory) override
		{
			const std::string Path = ToNative(Directory);
			struct stat Info;
			if (Path.empty() || lstat(Path.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
			{
				return false;
			}
			// Depth first without following links: a link inside the tree is
			// removed, what it points to is left alone.
			const int Result = nftw(
				Path.c_str(),
				[](const char* Entry, const struct stat*, int Type, struct FTW*) -> int {
					return (Type == FTW_DP ? rmdir(Entry) : unlink(Entry)) == 0 ? 0 : -1;
				},
				64, FTW_DEPTH | FTW_PHYS);
			return Result == 0;
		}

		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			const std::string Target = ToNative(To);
			const std::string Source = ToNative(From);
			if (Target.empty() || Source.empty())
			{
				return false;
			}
			if (rename(Source.c_str(), Target.c_str()) == 0)
			{
				return true;
			}
			if (errno != EXDEV)
			{
				return false;
			}
			// Across file systems: copy (atomically), then remove the source.
			TArray<uint8> Bytes;
			if (!ReadFile(From, Bytes) || !WriteFile(To, Bytes.GetData(), Bytes.Num(), FILEWRITE_EvenIfReadOnly))
			{
				return false;
			}
			return unlink(Source.c_str()) == 0;
		}

		bool ReadFile(const TCHAR* Filename, TArray<uint8>& OutBytes, int64 MaxSize) override
		{
			OutBytes.Reset();
			const std::string Path = ToNative(Filename);
			if (Path.empty())
			{
				return false;
			}
			// Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if
			// none comes; the kind of file is checked on what was opened, so a
			// link cannot be swapped in between.
			FScopedFd File(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
			struct stat Info;
			// Arrays index with int32: a larger file cannot be held, so say so
			// before reading any of it.
			if (File.Fd < 0 || fstat(File.Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size > std::min(MaxSize, MaxReadSize))
			{
				return false;
			}
			if (!ReadUpTo(File.Fd, static_cast<int64>(Info.st_size), OutBytes))
			{
				OutBytes.Reset();
				return false;
			}
			return true;
		}

		bool WriteFile(const TCHAR* Filename, const uint8* Data, int64 Size, uint32 Flags) override
		{
			if (Size < 0 || (Size > 0 && !Data))
			{
				return false;
			}
			const std::string Requested = ToNative(Filename);
			if (Requested.empty())
			{
				return false;
			}
			const std::string Target = ResolveLinks(Requested);

			struct stat Existing;
			const bool bExists = stat(Target.c_str(), &Existing) == 0;
			if (bExists)
			{
				if (!S_ISREG(Existing.st_mode) || (Flags & FILEWRITE_NoReplaceExisting))
				{
					return false;
				}
				if (!(Flags & FILEWRITE_EvenIfReadOnly) && (access(Target.c_str(), W_OK) != 0 || HasNoWriteBit(Existing)))
				{
					return false;
				}
			}
			else if (errno != ENOENT)
			{
				return false;
			}

			std::vector<uint8> Combined;
			if ((Flags & FILEWRITE_Append) && bExists)
			{
				TArray<uint8> Old;
				if (!ReadFile(*FromNative(Target.c_str()), Old))
				{
					return false;
				}
				Combined.assign(Old.GetData(), Old.GetData() + Old.Num());
				Combined.insert(Combined.end(), Data, Data + Size);
				Data = Combined.data();
				Size = static_cast<int64>(Combined.size());
			}

			const size_t Slash = Target.rfind('/');
			const std::string Directory = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
			const std::string BaseName = Slash == std::string::npos ? Target : Target.substr(Slash + 1);

			RemoveStaleTemporaries(Directory, BaseName);
			bool bOk = false;
			{
				const FScopedFileSizeSignalBlock FileSizeSignalBlock;
				const struct stat* ExistingInfo = bExists ? &Existing : nullptr;
				const ESaveOutcome Outcome = SaveThroughAnonymousFile(Directory, BaseName, Target, ExistingInfo, Data, Size, Flags);
				bOk = Outcome == ESaveOutcome::Saved
					|| (Outcome == ESaveOutcome::Unsupported && SaveThroughNamedFile(Directory, BaseName, Target, ExistingInfo, Data, Size, Flags));
			}
			if (bOk)
			{
				// Make the new name itself durable (best effort).
				FScopedFd DirFd(open(Directory.empty() ? "." : Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
				if (DirFd.Fd >= 0)
				{
					(void)fsync(DirFd.Fd);
				}
			}
			return bOk;
		}

		FString GetDirectoryIdentity(const TCHAR* Directory) override
		{
			struct stat Info;
			if (!StatPath(ToNative(Directory), Info))
			{
				return IPlatformFile::GetDirectoryIdentity(Directory);
			}
			return FString::Printf(TEXT("inode:%llu:%llu"), static_cast<unsigned long long>(Info.st_dev),
				static_cast<unsigned long long>(Info.st_ino));
		}
	};
}

IPlatformFile& IPlatformFile::GetPlatformPhysical()
{
	// Never destroyed: the platform file outlives every object that uses it.
	static FPhysicalPlatformFile* Physical = new FPhysicalPlatformFile();
	return *Physical;
}
