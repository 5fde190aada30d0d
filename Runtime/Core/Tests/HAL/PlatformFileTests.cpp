// The platform file and the file manager: existence, sorted and loop-safe
// directory iteration, file searches, directory creation and removal, and
// swapping in a platform file double.

#include "HAL/FileManager.h"
#include "HAL/PlatformFile.h"

#include "../CoreTestUtils.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
	namespace fs = std::filesystem;
	using FVisit = std::pair<std::string, bool>;

	// Entries relative to Root, with their directory flag, in visiting order.
	std::vector<FVisit> Iterate(const KxTest::FScopedTempDir& Root, const std::string& Sub, bool bRecursive)
	{
		IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
		std::vector<FVisit> Visits;
		const FString Start = Sub.empty() ? Root.Dir() : Root.File(Sub);
		// Length of the temporary folder's path plus one for the '/'. With a root of "/tmp/x" it
		// is 7, which turns "/tmp/x/a/b" into "a/b". Sub is not stripped, so iterating "root"
		// gives names such as "root/a".
		const size_t Prefix = Root.Native().size() + 1;
		auto Visitor = [&](const TCHAR* Path, bool bIsDirectory) {
			Visits.emplace_back(FString(Path).ToUtf8().substr(Prefix), bIsDirectory);
			return true;
		};
		// A failed iteration is recorded with EXPECT, because the ASSERT macros return without a
		// value and can't be used in a function that returns one.
		const bool bOk = bRecursive ? Files.IterateDirectoryRecursively(*Start, Visitor) : Files.IterateDirectory(*Start, Visitor);
		EXPECT_TRUE(bOk);
		return Visits;
	}

	// Turns engine strings into standard ones, which the test framework can compare and print.
	// Each item must be at least StripPrefix bytes long, or substr throws; the default of 0 keeps
	// the whole text.
	std::vector<std::string> Strings(const TArray<FString>& Array, size_t StripPrefix = 0)
	{
		std::vector<std::string> Result;
		for (const FString& Item : Array)
		{
			Result.push_back(Item.ToUtf8().substr(StripPrefix));
		}
		return Result;
	}
}

TEST(PlatformFileTest, ExistenceAndSize)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("file.bin"), "12345");
	fs::create_directories(Temp.NativeFile("dir"));
	// One link leads to a file and the other to nothing. Existence is that of the target, so the
	// first counts as a file and the second does not.
	fs::create_symlink(Temp.NativeFile("file.bin"), Temp.NativeFile("link"));
	fs::create_symlink(Temp.NativeFile("nowhere"), Temp.NativeFile("dangling"));

	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	EXPECT_TRUE(Files.FileExists(*Temp.File("file.bin")));
	EXPECT_TRUE(Files.FileExists(*Temp.File("link")));
	EXPECT_FALSE(Files.FileExists(*Temp.File("dangling")));
	EXPECT_FALSE(Files.FileExists(*Temp.File("dir")));
	EXPECT_TRUE(Files.DirectoryExists(*Temp.File("dir")));
	EXPECT_FALSE(Files.DirectoryExists(*Temp.File("file.bin")));
	EXPECT_EQ(Files.FileSize(*Temp.File("file.bin")), 5);
	// A size of -1 means that there is no file to measure, both for a missing path and for a
	// directory.
	EXPECT_EQ(Files.FileSize(*Temp.File("missing")), -1);
	EXPECT_EQ(Files.FileSize(*Temp.File("dir")), -1);
	// An empty path names neither a file nor the current directory.
	EXPECT_FALSE(Files.FileExists(TEXT("")));
	EXPECT_FALSE(Files.DirectoryExists(TEXT("")));
}

TEST(PlatformFileTest, ReadOnlyCountsPermissionBitsEvenForTheSuperUser)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("ro"), "x");
	KxTest::WriteBytes(Temp.NativeFile("rw"), "x");
	// Mode 0444 has no write bit for anyone. The super user could still write to the file, so the
	// answer has to come from the mode and not from an attempt to open it or an access check.
	chmod(Temp.NativeFile("ro").c_str(), 0444);
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	EXPECT_TRUE(Files.IsReadOnly(*Temp.File("ro")));
	EXPECT_FALSE(Files.IsReadOnly(*Temp.File("rw")));
	// A missing file has no permission bits and is reported as not read-only.
	EXPECT_FALSE(Files.IsReadOnly(*Temp.File("missing")));
}

TEST(PlatformFileTest, IterateDirectoryVisitsSortedEntriesOnce)
{
	KxTest::FScopedTempDir Temp;
	// The folders "z" and "m" come into being only through the files written below them, and those
	// inner files must not show up in a flat iteration.
	for (const char* Name : {"b.txt", "a.txt", "C.txt", "z/inner.txt", "m/deeper/leaf"})
	{
		KxTest::WriteBytes(Temp.NativeFile(Name), "");
	}
	fs::create_symlink(Temp.NativeFile("nowhere"), Temp.NativeFile("dangling"));

	// Names are ordered by character value, not alphabetically: 'C' is 0x43 and 'a' is 0x61, so
	// "C.txt" comes first. The dangling link is left out, as it is neither a file nor a directory.
	const std::vector<FVisit> Expected = {{"C.txt", false}, {"a.txt", false}, {"b.txt", false}, {"m", true}, {"z", true}};
	EXPECT_EQ(Iterate(Temp, "", false), Expected);

	// The same result whether or not the directory is written with a trailing '/'.
	std::vector<std::string> WithSlash;
	IPlatformFile::GetPlatformPhysical().IterateDirectory(*(Temp.Dir() + TEXT("/")), [&](const TCHAR* Path, bool) {
		WithSlash.push_back(FString(Path).ToUtf8());
		return true;
	});
	// The count is asserted because the next line reads the first element. That element must have
	// a single '/' between folder and name, although the folder was given with one at its end.
	ASSERT_EQ(WithSlash.size(), 5u);
	EXPECT_EQ(WithSlash[0], Temp.NativeFile("C.txt"));
}

TEST(PlatformFileTest, IterationStopsWhenTheVisitorSaysSo)
{
	KxTest::FScopedTempDir Temp;
	for (const char* Name : {"a", "b", "c", "d/e", "d/f"})
	{
		KxTest::WriteBytes(Temp.NativeFile(Name), "");
	}
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	int32 Seen = 0;
	// The visitor returns true at 1 and false at 2. The iteration must stop there, with two
	// entries left unvisited, and pass the refusal on as its own result.
	EXPECT_FALSE(Files.IterateDirectory(*Temp.Dir(), [&](const TCHAR*, bool) { return ++Seen < 2; }));
	EXPECT_EQ(Seen, 2);
	Seen = 0;
	// The order is a, b, c, d, d/e, so the fifth call happens inside "d". The refusal has to
	// travel out of the nested folder as well, and "d/f" is not visited.
	EXPECT_FALSE(Files.IterateDirectoryRecursively(*Temp.Dir(), [&](const TCHAR*, bool) { return ++Seen < 5; }));
	EXPECT_EQ(Seen, 5);
	// The visitor refuses nothing here, so false can only mean that the path, first a missing one
	// and then a plain file, could not be iterated.
	EXPECT_FALSE(Files.IterateDirectory(*Temp.File("missing"), [](const TCHAR*, bool) { return true; }));
	EXPECT_FALSE(Files.IterateDirectory(*Temp.File("a"), [](const TCHAR*, bool) { return true; }));
}

TEST(PlatformFileTest, ScanDirectoryGivesWhatAnIterationWould)
{
	// The physical scan reads types from the listing and skips what the search
	// does not need; the generic one is built on IterateDirectory. Both must
	// agree on every folder.
	class FGenericScan final : public IPlatformFile
	{
	public:
		// The overrides below forward to this one. ScanDirectory is not overridden, so a call to
		// it runs the generic version of the base class on top of the physical IterateDirectory.
		IPlatformFile& Physical = IPlatformFile::GetPlatformPhysical();
		using IPlatformFile::IterateDirectory;
		const TCHAR* GetName() const override { return TEXT("GenericScan"); }
		bool FileExists(const TCHAR* Filename) override { return Physical.FileExists(Filename); }
		bool DirectoryExists(const TCHAR* Directory) override { return Physical.DirectoryExists(Directory); }
		int64 FileSize(const TCHAR* Filename) override { return Physical.FileSize(Filename); }
		bool IsReadOnly(const TCHAR* Filename) override { return Physical.IsReadOnly(Filename); }
		// An override hides the other overloads of its name in the base class; the using
		// declaration above makes them visible again.
		bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override { return Physical.IterateDirectory(Directory, Visitor); }
		bool CreateDirectory(const TCHAR* Directory) override { return Physical.CreateDirectory(Directory); }
		bool DeleteFile(const TCHAR* Filename) override { return Physical.DeleteFile(Filename); }
		bool DeleteDirectory(const TCHAR* Directory) override { return Physical.DeleteDirectory(Directory); }
		bool MoveFile(const TCHAR* To, const TCHAR* From) override { return Physical.MoveFile(To, From); }
		using IPlatformFile::ReadFile;
		bool ReadFile(const TCHAR* Filename, TArray<uint8>& OutBytes, int64 MaxSize) override
		{
			return Physical.ReadFile(Filename, OutBytes, MaxSize);
		}
		bool WriteFile(const TCHAR* Filename, const uint8* Data, int64 Size, uint32 Flags) override
		{
			return Physical.WriteFile(Filename, Data, Size, Flags);
		}
	};

	KxTest::FScopedTempDir Temp;
	// One folder to build on disk and the scan result expected for it. Found and Subdirectories
	// are written relative to that folder.
	struct FCase
	{
		const char* Name;
		std::vector<std::string> Files;
		std::vector<std::string> Directories;
		std::vector<std::pair<std::string, std::string>> Links; // name, target (relative to the case folder)
		// The first match by character value, or empty if there is none. Of "b.kplugin",
		// "B.kplugin" and "a.kplugin" it is "B.kplugin", as 'B' is 0x42 and 'a' is 0x61.
		std::string Found;
		// Sorted the same way, so "Zed" comes before "alpha". The list is empty in each case that
		// finds a file, even if the folder has subfolders: a match ends the need to search deeper.
		std::vector<std::string> Subdirectories;
	};
	const FCase Cases[] = {
		{"Empty", {}, {}, {}, "", {}},
		{"OnlyFolders", {"a.txt"}, {"Zed", "alpha", "Beta"}, {}, "", {"Beta", "Zed", "alpha"}},
		{"FileHidesFolders", {"P.kplugin", "x.txt"}, {"Content", "Binaries"}, {}, "P.kplugin", {}},
		{"FirstOfSeveralInOrder", {"b.kplugin", "B.kplugin", "a.kplugin"}, {"Sub"}, {}, "B.kplugin", {}},
		{"ExtensionIsCaseSensitive", {"P.KPLUGIN", "P.kplugin.bak"}, {"Sub"}, {}, "", {"Sub"}},
		{"FolderNamedLikeAFileIsAFolder", {}, {"Dir.kplugin"}, {}, "", {"Dir.kplugin"}},
		{"LinksAreWhatTheyPointTo", {"real.txt", "Sub/inner.txt"}, {"Sub"},
			{{"ToSub", "Sub"}, {"Linked.kplugin", "real.txt"}, {"Dangling.kplugin", "nowhere"}, {"DanglingDir", "gone"}}, "Linked.kplugin", {}},
		{"DanglingLinkIsNoFile", {}, {"Sub"}, {{"A.kplugin", "nowhere"}, {"ToSub", "Sub"}}, "", {"Sub", "ToSub"}},
	};
	FGenericScan Generic;
	IPlatformFile& Physical = IPlatformFile::GetPlatformPhysical();
	for (const FCase& Case : Cases)
	{
		const std::string Folder = Temp.NativeFile(Case.Name);
		fs::create_directories(Folder);
		for (const std::string& Directory : Case.Directories)
		{
			fs::create_directories(Folder + "/" + Directory);
		}
		for (const std::string& File : Case.Files)
		{
			KxTest::WriteBytes(Folder + "/" + File, "{}");
		}
		for (const auto& [Name, Target] : Case.Links)
		{
			// Creating a link does not check its target, so a target that was not made above, such
			// as "nowhere", gives a dangling link.
			fs::create_symlink(Folder + "/" + Target, Folder + "/" + Name);
		}
		const FString Path(Folder.c_str());
		FDirectoryScan Fast;
		FDirectoryScan Slow;
		ASSERT_TRUE(Physical.ScanDirectory(*Path, TEXT(".kplugin"), Fast)) << Case.Name;
		ASSERT_TRUE(Generic.ScanDirectory(*Path, TEXT(".kplugin"), Slow)) << Case.Name;
		const size_t Prefix = Folder.size() + 1;
		// The empty result is handled apart, since substr throws when the prefix is longer than
		// the text.
		EXPECT_EQ(Fast.FoundFile.IsEmpty() ? std::string() : Fast.FoundFile.ToUtf8().substr(Prefix), Case.Found) << Case.Name;
		EXPECT_EQ(Strings(Fast.Subdirectories, Prefix), Case.Subdirectories) << Case.Name;
		// The two scans are compared by their full paths, so they must also agree on how the
		// folder part is written.
		EXPECT_EQ(Fast.FoundFile.ToUtf8(), Slow.FoundFile.ToUtf8()) << Case.Name;
		EXPECT_EQ(Strings(Fast.Subdirectories), Strings(Slow.Subdirectories)) << Case.Name;

		struct stat Info;
		ASSERT_EQ(stat(Folder.c_str(), &Info), 0);
		// The physical scan identifies a folder by device and inode, the same pair that stat
		// reports. For the generic scan the test asks only that the identity holds a path.
		EXPECT_EQ(Fast.Identity.Device, static_cast<uint64>(Info.st_dev)) << Case.Name;
		EXPECT_EQ(Fast.Identity.Inode, static_cast<uint64>(Info.st_ino)) << Case.Name;
		EXPECT_FALSE(Slow.Identity.Path.IsEmpty()) << Case.Name;
	}

	// A folder reached through a link has the identity of its target.
	FDirectoryScan Direct;
	FDirectoryScan Linked;
	// Uses the folder that the loop above built for the case of this name, where "ToSub" is a link
	// to "Sub".
	ASSERT_TRUE(Physical.ScanDirectory(*Temp.File("DanglingLinkIsNoFile/Sub"), TEXT(".kplugin"), Direct));
	ASSERT_TRUE(Physical.ScanDirectory(*Temp.File("DanglingLinkIsNoFile/ToSub"), TEXT(".kplugin"), Linked));
	EXPECT_TRUE(Direct.Identity == Linked.Identity);
	// Equal identities must have equal hashes, or a hashed set would fail to recognize a folder
	// reached by a second path.
	EXPECT_EQ(GetTypeHash(Direct.Identity), GetTypeHash(Linked.Identity));

	FDirectoryScan Missing;
	EXPECT_FALSE(Physical.ScanDirectory(*Temp.File("NoSuchFolder"), TEXT(".kplugin"), Missing));
	EXPECT_FALSE(Generic.ScanDirectory(*Temp.File("NoSuchFolder"), TEXT(".kplugin"), Missing));
	// A path to a plain file fails like a missing folder; it is not an empty scan that succeeded.
	EXPECT_FALSE(Physical.ScanDirectory(*Temp.File("OnlyFolders/a.txt"), TEXT(".kplugin"), Missing));
}

TEST(PlatformFileTest, RecursiveIterationIsDepthFirstAndSorted)
{
	KxTest::FScopedTempDir Temp;
	for (const char* Name : {"b/2.txt", "b/1.txt", "a/x/deep.txt", "top.txt"})
	{
		KxTest::WriteBytes(Temp.NativeFile(Name), "");
	}
	// An empty folder has no contents to reveal it, so it must be reported by its own visit.
	fs::create_directories(Temp.NativeFile("a/empty"));
	// Each folder is followed at once by all that is below it, and the names within one folder are
	// sorted. That is why "top.txt" comes last, after everything under "b".
	const std::vector<FVisit> Expected = {
		{"a", true}, {"a/empty", true}, {"a/x", true}, {"a/x/deep.txt", false},
		{"b", true}, {"b/1.txt", false}, {"b/2.txt", false}, {"top.txt", false},
	};
	EXPECT_EQ(Iterate(Temp, "", true), Expected);
}

TEST(PlatformFileTest, RecursiveIterationSurvivesSymlinkLoops)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("root/a/file.txt"), "");
	// A link back to the top, a link to its own folder, and two links to one folder.
	fs::create_directory_symlink(Temp.NativeFile("root"), Temp.NativeFile("root/a/up"));
	fs::create_directory_symlink(Temp.NativeFile("root/a"), Temp.NativeFile("root/a/self"));
	fs::create_directories(Temp.NativeFile("root/shared"));
	KxTest::WriteBytes(Temp.NativeFile("root/shared/s.txt"), "");
	// "b1" sorts before "b2" and "shared", so the common folder is entered through "b1". The other
	// two names are still visited, but their contents are not listed again.
	fs::create_directory_symlink(Temp.NativeFile("root/shared"), Temp.NativeFile("root/b1"));
	fs::create_directory_symlink(Temp.NativeFile("root/shared"), Temp.NativeFile("root/b2"));

	// Links are visited as directories, but a directory already entered (by any
	// path) is not entered again.
	const std::vector<FVisit> Expected = {
		{"root/a", true}, {"root/a/file.txt", false}, {"root/a/self", true}, {"root/a/up", true},
		{"root/b1", true}, {"root/b1/s.txt", false}, {"root/b2", true}, {"root/shared", true},
	};
	EXPECT_EQ(Iterate(Temp, "root", true), Expected);

	TArray<FString> Found;
	IPlatformFile::GetPlatformPhysical().FindFilesRecursively(Found, *Temp.File("root"), TEXT("txt"));
	// The search follows the same rule: "s.txt" is found once, under the link that was entered
	// first and not under its real folder.
	EXPECT_EQ(Strings(Found, Temp.Native().size() + 1), (std::vector<std::string>{"root/a/file.txt", "root/b1/s.txt"}));
}

TEST(PlatformFileTest, FindFilesMatchesExtensionsIgnoringCase)
{
	KxTest::FScopedTempDir Temp;
	for (const char* Name : {"Engine.ini", "Game.INI", "notes.ini.bak", "readme", "sub/Deep.ini"})
	{
		KxTest::WriteBytes(Temp.NativeFile(Name), "");
	}
	// The name matches the extension, yet a directory must not be returned as a file.
	fs::create_directories(Temp.NativeFile("folder.ini"));
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	const size_t Prefix = Temp.Native().size() + 1;
	// A bare extension, one with a dot, a wildcard and upper case are spellings of the same filter
	// and must give the same list. "notes.ini.bak" matches none of them, because only the end of
	// the name counts.
	for (const TCHAR* Extension : {TEXT("ini"), TEXT(".ini"), TEXT("*.ini"), TEXT(".INI")})
	{
		TArray<FString> Found;
		Files.FindFiles(Found, *Temp.Dir(), Extension);
		EXPECT_EQ(Strings(Found, Prefix), (std::vector<std::string>{"Engine.ini", "Game.INI"})) << FString(Extension).ToUtf8();
	}
	TArray<FString> All = {FString(TEXT("kept"))};
	// A null extension means no filter. The four files directly in the folder are Engine.ini,
	// Game.INI, notes.ini.bak and readme, which with the entry already in the array makes 5.
	Files.FindFiles(All, *Temp.Dir(), nullptr);
	EXPECT_EQ(All.Num(), 1 + 4); // appends; directories are not files
	TArray<FString> Deep;
	Files.FindFilesRecursively(Deep, *Temp.Dir(), TEXT("ini"));
	EXPECT_EQ(Strings(Deep, Prefix), (std::vector<std::string>{"Engine.ini", "Game.INI", "sub/Deep.ini"}));
}

TEST(PlatformFileTest, CreateAndDeleteDirectories)
{
	KxTest::FScopedTempDir Temp;
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	// CreateDirectory makes one level only and fails here because "x" does not exist yet. The tree
	// version on the next line makes the parents too and accepts a '/' at the end.
	EXPECT_FALSE(Files.CreateDirectory(*Temp.File("x/y")));
	EXPECT_TRUE(Files.CreateDirectoryTree(*Temp.File("x/y/z/")));
	EXPECT_TRUE(fs::is_directory(Temp.NativeFile("x/y/z")));
	EXPECT_TRUE(Files.CreateDirectory(*Temp.File("x/y"))); // already there
	KxTest::WriteBytes(Temp.NativeFile("blocker"), "");
	// A plain file stands where a parent folder is needed, so the tree can't be made.
	EXPECT_FALSE(Files.CreateDirectoryTree(*Temp.File("blocker/sub")));

	EXPECT_FALSE(Files.DeleteDirectory(*Temp.File("x"))); // not empty
	EXPECT_FALSE(Files.DeleteFile(*Temp.File("x")));      // not a file

	// Recursive removal removes links inside the tree, not what they point to.
	KxTest::WriteBytes(Temp.NativeFile("outside/keep.txt"), "keep");
	// If the removal followed this link, it would delete keep.txt, which lies outside the tree.
	// The last read of that file shows that only the link went.
	fs::create_directory_symlink(Temp.NativeFile("outside"), Temp.NativeFile("x/y/link"));
	KxTest::WriteBytes(Temp.NativeFile("x/y/z/f"), "");
	EXPECT_TRUE(Files.DeleteDirectoryRecursively(*Temp.File("x")));
	EXPECT_FALSE(fs::exists(Temp.NativeFile("x")));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("outside/keep.txt")), "keep");

	EXPECT_TRUE(Files.DeleteFile(*Temp.File("blocker")));
	EXPECT_FALSE(Files.DeleteFile(*Temp.File("blocker")));
}

TEST(PlatformFileTest, ReadAndMoveFiles)
{
	KxTest::FScopedTempDir Temp;
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	// The length is passed because the text holds a zero byte, at which a plain C string would end
	// after one character.
	KxTest::WriteBytes(Temp.NativeFile("src"), std::string("a\0b", 3));
	TArray<uint8> Bytes;
	ASSERT_TRUE(Files.ReadFile(*Temp.File("src"), Bytes));
	EXPECT_EQ(Bytes, TArray<uint8>({'a', 0, 'b'}));
	EXPECT_FALSE(Files.ReadFile(*Temp.File("missing"), Bytes));
	// The array still held the three bytes of the read before. A failed read must empty it, so
	// that a caller can't take old contents for new.
	EXPECT_TRUE(Bytes.IsEmpty());
	EXPECT_FALSE(Files.ReadFile(*Temp.Dir(), Bytes));

	KxTest::WriteBytes(Temp.NativeFile("dst"), "old");
	// The destination comes first. An existing file there is replaced, and the source is gone
	// afterwards.
	EXPECT_TRUE(Files.MoveFile(*Temp.File("dst"), *Temp.File("src")));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("dst")), std::string("a\0b", 3));
	EXPECT_FALSE(fs::exists(Temp.NativeFile("src")));
}

// Opening a FIFO without O_NONBLOCK waits for a writer; a link to an endless
// device would be read until memory runs out. Both are refused at once.
TEST(PlatformFileTest, ReadFileRefusesWhatIsNotARegularFile)
{
	KxTest::FScopedTempDir Temp;
	ASSERT_EQ(mkfifo(Temp.NativeFile("pipe.kplugin").c_str(), 0644), 0);
	fs::create_symlink("/dev/zero", Temp.NativeFile("zero.kplugin"));
	// The check has to look at what a link leads to, since the link itself is neither a pipe nor a
	// device.
	fs::create_symlink(Temp.NativeFile("pipe.kplugin"), Temp.NativeFile("link-to-pipe"));

	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	for (const char* Name : {"pipe.kplugin", "zero.kplugin", "link-to-pipe"})
	{
		TArray<uint8> Bytes;
		EXPECT_FALSE(Files.ReadFile(*Temp.File(Name), Bytes)) << Name;
		EXPECT_TRUE(Bytes.IsEmpty()) << Name;
		EXPECT_FALSE(IFileManager::Get().LoadFile(*Temp.File(Name), Bytes)) << Name;
	}
}

TEST(PlatformFileTest, ReadFileRefusesAFileOverTheLimitBeforeReadingIt)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("ten"), "0123456789");
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	TArray<uint8> Bytes;
	// The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9. The
	// refusal also empties the array, which the first call had filled.
	EXPECT_TRUE(Files.ReadFile(*Temp.File("ten"), Bytes, 10));
	EXPECT_EQ(Bytes.Num(), 10);
	EXPECT_FALSE(Files.ReadFile(*Temp.File("ten"), Bytes, 9));
	EXPECT_TRUE(Bytes.IsEmpty());
	EXPECT_FALSE(IFileManager::Get().LoadFile(*Temp.File("ten"), Bytes, 9));

	// A sparse file past 2 GiB costs no disk and is refused by its size alone.
	KxTest::WriteBytes(Temp.NativeFile("huge"), "");
	// The size is 2147483649, just past the largest signed 32-bit value of 2147483647. No limit is
	// passed below, so the refusal must come from the default.
	fs::resize_file(fs::path(Temp.NativeFile("huge")), (std::uintmax_t(1) << 31) + 1);
	EXPECT_FALSE(Files.ReadFile(*Temp.File("huge"), Bytes));
}

namespace
{
	// A platform file that pretends one directory with two files exists.
	class FFakePlatformFile final : public IPlatformFile
	{
	public:
		using IPlatformFile::IterateDirectory;
		// Counts the existence questions only; iterating the folder does not raise it.
		int32 Queries = 0;

		const TCHAR* GetName() const override { return TEXT("Fake"); }
		bool FileExists(const TCHAR* Filename) override
		{
			++Queries;
			return FString(Filename) == TEXT("/fake/one.ini") || FString(Filename) == TEXT("/fake/two.txt");
		}
		bool DirectoryExists(const TCHAR* Directory) override
		{
			++Queries;
			return FString(Directory) == TEXT("/fake");
		}
		int64 FileSize(const TCHAR*) override { return -1; }
		bool IsReadOnly(const TCHAR*) override { return false; }
		bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
		{
			if (!(FString(Directory) == TEXT("/fake")))
			{
				return false;
			}
			// The && skips the second file once the visitor has refused the first, and gives the
			// caller false for a stopped iteration.
			return Visitor.Visit(TEXT("/fake/one.ini"), false) && Visitor.Visit(TEXT("/fake/two.txt"), false);
		}
		bool CreateDirectory(const TCHAR*) override { return false; }
		bool DeleteFile(const TCHAR*) override { return false; }
		bool DeleteDirectory(const TCHAR*) override { return false; }
		bool MoveFile(const TCHAR*, const TCHAR*) override { return false; }
		bool ReadFile(const TCHAR*, TArray<uint8>&, int64) override { return false; }
		bool WriteFile(const TCHAR*, const uint8*, int64, uint32) override { return false; }
	};

	// Swaps the process-wide platform file for the length of a scope. The destructor puts the
	// physical one back even if a failed assertion leaves the test early, so later tests don't
	// reach a destroyed double. The file passed in must outlive this object.
	struct FScopedPlatformFile
	{
		explicit FScopedPlatformFile(IPlatformFile& File) { FPlatformFileManager::Get().SetPlatformFile(File); }
		~FScopedPlatformFile() { FPlatformFileManager::Get().RestorePhysicalPlatformFile(); }
	};
}

TEST(PlatformFileManagerTest, DoubleIsSeenByPathsAndFileManager)
{
	// Declared outside the inner block, so that it is still alive when the scope object restores
	// the physical file.
	FFakePlatformFile Fake;
	{
		FScopedPlatformFile Scope(Fake);
		EXPECT_EQ(&FPlatformFileManager::Get().GetPlatformFile(), &Fake);
		EXPECT_TRUE(FPaths::DirectoryExists(FString(TEXT("/fake"))));
		EXPECT_TRUE(FPaths::FileExists(FString(TEXT("/fake/one.ini"))));
		EXPECT_TRUE(IFileManager::Get().FileExists(TEXT("/fake/two.txt")));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, TEXT("/fake"), TEXT("ini"));
		EXPECT_EQ(Strings(Names), (std::vector<std::string>{"one.ini"}));
		// The three existence checks above must each have reached the double. The listing may ask
		// more questions, hence a lower bound and not an exact count.
		EXPECT_GE(Fake.Queries, 3);
		// The physical platform file stays reachable.
		EXPECT_NE(&IPlatformFile::GetPlatformPhysical(), &Fake);
	}
	EXPECT_EQ(&FPlatformFileManager::Get().GetPlatformFile(), &IPlatformFile::GetPlatformPhysical());
	EXPECT_FALSE(FPaths::DirectoryExists(FString(TEXT("/fake"))));
}

TEST(FileManagerTest, ListingGivesNamesOrFullPaths)
{
	KxTest::FScopedTempDir Temp;
	for (const char* Name : {"Config/Engine.ini", "Config/Game.ini", "Config/Readme.md", "Config/Sub/Deep.ini"})
	{
		KxTest::WriteBytes(Temp.NativeFile(Name), "");
	}
	IFileManager& Manager = IFileManager::Get();

	TArray<FString> Names;
	Manager.FindFiles(Names, *Temp.File("Config"), TEXT("ini"));
	EXPECT_EQ(Strings(Names), (std::vector<std::string>{"Engine.ini", "Game.ini"}));

	TArray<FString> Matches;
	// Here the folder and the pattern are one path. The two flags choose files and directories in
	// that order, and the pattern ignores case: "*.INI" finds "Engine.ini".
	Manager.FindFiles(Matches, *Temp.File("Config/*.INI"), true, false);
	EXPECT_EQ(Strings(Matches), (std::vector<std::string>{"Engine.ini", "Game.ini"}));
	TArray<FString> Folders;
	Manager.FindFiles(Folders, *Temp.File("Config/*"), false, true);
	EXPECT_EQ(Strings(Folders), (std::vector<std::string>{"Sub"}));

	// The entry put in beforehand must be gone from the result: by default this search clears the
	// array, while the platform file's FindFiles adds to it.
	TArray<FString> Paths = {FString(TEXT("cleared"))};
	Manager.FindFilesRecursive(Paths, *Temp.File("Config"), TEXT("*.ini"), true, false);
	EXPECT_EQ(Strings(Paths), (std::vector<std::string>{Temp.NativeFile("Config/Engine.ini"), Temp.NativeFile("Config/Game.ini"),
								   Temp.NativeFile("Config/Sub/Deep.ini")}));
	// The last argument turns the clearing off, so the folder "Sub" is added to the three files
	// found before, which makes 4.
	Manager.FindFilesRecursive(Paths, *Temp.File("Config"), TEXT("Sub"), false, true, false);
	EXPECT_EQ(Paths.Num(), 4);

	std::vector<std::string> Visited;
	EXPECT_TRUE(Manager.IterateDirectory(*Temp.File("Config"), [&](const TCHAR* Path, bool) {
		// The visitor gets full paths, so the folder part is cut off before the comparison.
		Visited.push_back(FPaths::GetCleanFilename(FString(Path)).ToUtf8());
		return true;
	}));
	EXPECT_EQ(Visited, (std::vector<std::string>{"Engine.ini", "Game.ini", "Readme.md", "Sub"}));
}

TEST(FileManagerTest, DirectoriesDeletesAndMoves)
{
	KxTest::FScopedTempDir Temp;
	IFileManager& Manager = IFileManager::Get();
	EXPECT_FALSE(Manager.MakeDirectory(*Temp.File("a/b/c")));
	EXPECT_TRUE(Manager.MakeDirectory(*Temp.File("a/b/c"), true));
	EXPECT_TRUE(Manager.DirectoryExists(*Temp.File("a/b/c")));

	KxTest::WriteBytes(Temp.NativeFile("a/file"), "x");
	KxTest::WriteBytes(Temp.NativeFile("a/ro"), "x");
	chmod(Temp.NativeFile("a/ro").c_str(), 0444);
	// Deleting a missing file counts as success by default, as the file is gone either way. The
	// second argument on the next line makes its absence a failure.
	EXPECT_TRUE(Manager.Delete(*Temp.File("missing")));
	EXPECT_FALSE(Manager.Delete(*Temp.File("missing"), true, false, true));
	// On POSIX systems the right to remove a file depends on its folder, not on its own mode. The
	// refusal is therefore a check by the manager, which the third argument turns off two lines
	// below.
	EXPECT_FALSE(Manager.Delete(*Temp.File("a/ro"), false, false, true));
	EXPECT_TRUE(fs::exists(Temp.NativeFile("a/ro")));
	EXPECT_TRUE(Manager.Delete(*Temp.File("a/ro"), false, true));
	EXPECT_FALSE(fs::exists(Temp.NativeFile("a/ro")));

	KxTest::WriteBytes(Temp.NativeFile("a/other"), "y");
	// The third argument forbids replacing an existing destination. Without it the move goes
	// through, and "other" then holds the "x" of the source instead of its own "y".
	EXPECT_FALSE(Manager.Move(*Temp.File("a/other"), *Temp.File("a/file"), false));
	EXPECT_TRUE(Manager.Move(*Temp.File("a/other"), *Temp.File("a/file")));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("a/other")), "x");

	EXPECT_FALSE(Manager.DeleteDirectory(*Temp.File("a")));
	// The second argument requires the folder to exist and the third allows removing its contents.
	// Without the third, the call above fails because "a" is not empty.
	EXPECT_TRUE(Manager.DeleteDirectory(*Temp.File("a"), true, true));
	EXPECT_FALSE(Manager.DirectoryExists(*Temp.File("a")));
	// A folder that is already gone is a success, unless the second argument asks that it exist,
	// as in the next call.
	EXPECT_TRUE(Manager.DeleteDirectory(*Temp.File("a")));
	EXPECT_FALSE(Manager.DeleteDirectory(*Temp.File("a"), true));
}

TEST(FileManagerTest, AbsolutePathForExternalApps)
{
	IFileManager& Manager = IFileManager::Get();
	EXPECT_EQ(Manager.ConvertToAbsolutePathForExternalAppForRead(TEXT("/a/b/../c")).ToUtf8(), "/a/c");
	const FString FromRelative = Manager.ConvertToAbsolutePathForExternalAppForRead(TEXT("x/y.txt"));
	// The folder that a relative path is resolved against depends on the run, so only the absolute
	// form and the unchanged end of the path are checked.
	EXPECT_FALSE(FPaths::IsRelative(FromRelative));
	EXPECT_TRUE(FromRelative.EndsWith(TEXT("/x/y.txt")));
}
