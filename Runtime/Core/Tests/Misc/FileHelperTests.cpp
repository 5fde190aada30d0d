// FFileHelper: text encodings on load and save, line splitting, and the
// atomic save (read-only targets, failures leaving nothing behind, kept
// permissions, links, concurrent writers).

#include "Misc/FileHelper.h"

#include "../CoreTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
	namespace fs = std::filesystem;

	// "Grüße ✓ 😀": two-, three- and four-byte UTF-8 (the last a surrogate pair).
	const std::string SampleUtf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80\nline 2";

	// Builds the expected UTF-16 bytes by hand, independently of the code under test. It adds no
	// byte-order mark, so callers put one in front. Each unit is split into two bytes: U+00FC
	// gives FC 00 in little-endian and 00 FC in big-endian order, and a surrogate pair simply
	// gives four bytes.
	std::string Utf16Bytes(const FString& Text, bool bBigEndian)
	{
		std::string Bytes;
		for (const TCHAR C : Text)
		{
			const char Low = static_cast<char>(C & 0xFF);
			const char High = static_cast<char>(C >> 8);
			Bytes += bBigEndian ? std::string{High, Low} : std::string{Low, High};
		}
		return Bytes;
	}

	// Returns the permission bits together with set-user, set-group and sticky. The mask removes
	// the file type, which st_mode also carries and which would spoil a comparison with a value
	// such as 0640.
	mode_t ModeOf(const std::string& Path)
	{
		struct stat Info;
		EXPECT_EQ(stat(Path.c_str(), &Info), 0) << Path;
		return Info.st_mode & 07777;
	}

	// Sets the umask for one scope. umask() returns the mask it replaces, so the constructor saves
	// and sets in one call and the destructor puts the old one back. The mask belongs to the whole
	// process, so files made by other threads in that time are affected too.
	struct FScopedUmask
	{
		mode_t Saved;
		explicit FScopedUmask(mode_t Mask) : Saved(umask(Mask)) {}
		~FScopedUmask() { umask(Saved); }
	};
}

TEST(FileHelperTest, LoadsEveryEncodingAndDropsTheMark)
{
	KxTest::FScopedTempDir Temp;
	const FString Expected(SampleUtf8.c_str());
	struct FCase
	{
		const char* Name;
		std::string Bytes;
	};
	// The same text in four byte forms. Without a mark the bytes are taken as UTF-8, and a mark
	// selects the encoding and the byte order.
	const FCase Cases[] = {
		{"utf8", SampleUtf8},
		{"utf8-bom", "\xEF\xBB\xBF" + SampleUtf8},
		{"utf16le-bom", "\xFF\xFE" + Utf16Bytes(Expected, false)},
		{"utf16be-bom", "\xFE\xFF" + Utf16Bytes(Expected, true)},
	};
	for (const FCase& Case : Cases)
	{
		KxTest::WriteBytes(Temp.NativeFile(Case.Name), Case.Bytes);
		// Old content in the output shows that a load replaces the string and does not append to
		// it.
		FString Loaded(TEXT("stale"));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File(Case.Name))) << Case.Name;
		EXPECT_TRUE(Loaded.Equals(Expected, ESearchCase::CaseSensitive)) << Case.Name << ": " << Loaded.ToUtf8();
		// A mark decoded as text would appear as U+FEFF in front, so the first unit is checked on
		// its own.
		EXPECT_NE(Loaded[0], u'\xFEFF') << Case.Name;
	}
}

TEST(FileHelperTest, InvalidUtf8LoadsAsReplacementCharacters)
{
	KxTest::FScopedTempDir Temp;
	// FF and FE can never occur in UTF-8, so each becomes one replacement character. C3 starts a
	// two-byte sequence, but a space follows, so C3 alone is replaced and the space survives.
	KxTest::WriteBytes(Temp.NativeFile("bad"), "ok \xFF\xFE? no: \xC3 end");
	FString Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File("bad")));
	// "\xFF\xFE" in the middle is not a byte-order mark.
	EXPECT_EQ(Loaded.View(), u"ok \uFFFD\uFFFD? no: \uFFFD end");
	// An odd byte at the end of UTF-16 text is no character either.
	KxTest::WriteBytes(Temp.NativeFile("odd"), std::string("\xFF\xFE" "a\0b", 5));
	// The five bytes are the mark FF FE, then 61 00 for 'a', then a single 62. Half a unit cannot
	// be decoded, so it turns into one replacement character and is not dropped silently.
	ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File("odd")));
	EXPECT_EQ(Loaded.View(), u"a\uFFFD");
}

TEST(FileHelperTest, LoadFailuresAndEmptyFiles)
{
	KxTest::FScopedTempDir Temp;
	FString Loaded(TEXT("stale"));
	EXPECT_FALSE(FFileHelper::LoadFileToString(Loaded, *Temp.File("missing")));
	// A failed load empties the output, so a caller that ignores the result does not go on with
	// old text.
	EXPECT_TRUE(Loaded.IsEmpty());
	// A directory exists but has no content to read, so loading it fails like a missing file.
	EXPECT_FALSE(FFileHelper::LoadFileToString(Loaded, *Temp.Dir()));
	TArray<uint8> Bytes = {1, 2};
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Bytes, *Temp.File("missing")));
	EXPECT_TRUE(Bytes.IsEmpty());

	KxTest::WriteBytes(Temp.NativeFile("empty"), "");
	// Loading an empty file succeeds with an empty string, the same string a failure leaves. Only
	// the return value tells the two apart.
	EXPECT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File("empty")));
	EXPECT_TRUE(Loaded.IsEmpty());
	KxTest::WriteBytes(Temp.NativeFile("bom-only"), "\xEF\xBB\xBF");
	EXPECT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File("bom-only")));
	EXPECT_TRUE(Loaded.IsEmpty());
}

TEST(FileHelperTest, LoadFileToStringArraySplitsLinesAndSkipsEmptyOnes)
{
	KxTest::FScopedTempDir Temp;
	// Covers CR LF, LF and a lone CR as line ends. The blank line between "second" and "third"
	// gives no entry, and neither does the end of the text after the final LF. The literal is
	// split after the mark because 'f' is a hex digit and would otherwise be read as part of \xBF.
	KxTest::WriteBytes(Temp.NativeFile("lines"), "\xEF\xBB\xBF" "first\r\nsecond\n\nthird\rfourth\n");
	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *Temp.File("lines")));
	std::vector<std::string> Actual;
	for (const FString& Line : Lines)
	{
		Actual.push_back(Line.ToUtf8());
	}
	EXPECT_EQ(Actual, (std::vector<std::string>{"first", "second", "third", "fourth"}));
	// Lines still holds four entries here, so this also shows that a failed load clears the array.
	EXPECT_FALSE(FFileHelper::LoadFileToStringArray(Lines, *Temp.File("missing")));
	EXPECT_TRUE(Lines.IsEmpty());
}

TEST(FileHelperTest, SaveWritesTheChosenEncoding)
{
	KxTest::FScopedTempDir Temp;
	const FString Text(SampleUtf8.c_str());
	using EEncoding = FFileHelper::EEncodingOptions;
	struct FCase
	{
		EEncoding Encoding;
		std::string Expected;
	};
	// For well-formed text the automatic choice writes the same bytes as UTF-8 without a mark.
	// ForceUnicode writes little-endian UTF-16 with its mark.
	const FCase Cases[] = {
		{EEncoding::AutoDetect, SampleUtf8},
		{EEncoding::ForceUTF8WithoutBOM, SampleUtf8},
		{EEncoding::ForceUTF8, "\xEF\xBB\xBF" + SampleUtf8},
		{EEncoding::ForceUnicode, "\xFF\xFE" + Utf16Bytes(Text, false)},
	};
	for (const FCase& Case : Cases)
	{
		// The enum value goes into the name so that each encoding gets a file of its own and no
		// case reads another's result.
		const std::string Name = "saved" + std::to_string(static_cast<int>(Case.Encoding));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Temp.File(Name), Case.Encoding));
		EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile(Name)), Case.Expected) << Name;
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File(Name)));
		EXPECT_TRUE(Loaded.Equals(Text, ESearchCase::CaseSensitive)) << Name;
	}
	// U+00E9 is written as '?', so this form loses text and could not pass the round trip above.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("a\u00E9b")), *Temp.File("ansi"), EEncoding::ForceAnsi));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("ansi")), "a?b");

	// Every line gets an LF, the last one included, so two entries give two line ends.
	ASSERT_TRUE(FFileHelper::SaveStringArrayToFile({FString(TEXT("one")), FString(TEXT("two"))}, *Temp.File("lines")));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("lines")), "one\ntwo\n");
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>({0, 255, 10}), *Temp.File("bytes")));
	// The length is given explicitly because the first byte is zero and would end a plain C string
	// at once.
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("bytes")), std::string("\0\xFF\n", 3));
	// Saving empty text still creates the file, with no mark in it, so the size is 0.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(), *Temp.File("empty")));
	EXPECT_TRUE(fs::exists(Temp.NativeFile("empty")));
	EXPECT_EQ(fs::file_size(Temp.NativeFile("empty")), 0u);
}

TEST(FileHelperTest, SaveRefusesAReadOnlyTargetAndLeavesItUnchanged)
{
	KxTest::FScopedTempDir Temp;
	const std::string Target = Temp.NativeFile("locked.kproject");
	KxTest::WriteBytes(Target, "original bytes");
	// No write bit for anyone: refused even when the tests run as the super-user.
	ASSERT_EQ(chmod(Target.c_str(), 0444), 0);
	EXPECT_FALSE(FFileHelper::SaveStringToFile(FString(TEXT("new")), *Temp.File("locked.kproject"), FFileHelper::EEncodingOptions::AutoDetect,
		&IFileManager::Get(), FILEWRITE_Silent));
	EXPECT_EQ(KxTest::ReadBytes(Target), "original bytes");
	EXPECT_EQ(ModeOf(Target), 0444u);
	// Looks at the whole folder, since a refused save could leave the target alone and still drop
	// a temporary file beside it.
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), (std::vector<std::string>{"locked.kproject"}));

	// Asked to, the save replaces it and keeps it read-only.
	EXPECT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("new")), *Temp.File("locked.kproject"), FFileHelper::EEncodingOptions::AutoDetect,
		&IFileManager::Get(), FILEWRITE_EvenIfReadOnly));
	// The mode is checked after the content because replacing a file could easily lose its 0444
	// bits.
	EXPECT_EQ(KxTest::ReadBytes(Target), "new");
	EXPECT_EQ(ModeOf(Target), 0444u);
}

TEST(FileHelperTest, SaveIntoAMissingFolderFailsWithoutLeftovers)
{
	KxTest::FScopedTempDir Temp;
	// The save does not create missing parent folders. The listing below would show "no" if it had
	// made even the first of them.
	EXPECT_FALSE(FFileHelper::SaveStringToFile(FString(TEXT("x")), *Temp.File("no/such/folder/file.txt"),
		FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), FILEWRITE_Silent));
	EXPECT_TRUE(KxTest::ListNames(Temp.Native()).empty());
	EXPECT_FALSE(FFileHelper::SaveStringToFile(FString(TEXT("x")), TEXT("")));
	// A directory is not replaced by a file.
	fs::create_directories(Temp.NativeFile("dir"));
	EXPECT_FALSE(FFileHelper::SaveStringToFile(FString(TEXT("x")), *Temp.File("dir"), FFileHelper::EEncodingOptions::AutoDetect,
		&IFileManager::Get(), FILEWRITE_Silent));
	EXPECT_TRUE(fs::is_directory(Temp.NativeFile("dir")));
	// Refusing to replace the directory must not leave a temporary file next to it.
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), (std::vector<std::string>{"dir"}));
}

TEST(FileHelperTest, FailedWriteLeavesTheTargetIntactAndNoTemporaryFile)
{
	KxTest::FScopedTempDir Temp;
	const std::string Target = Temp.NativeFile("big.txt");
	KxTest::WriteBytes(Target, "previous content");

	// Cap the size of files this process may write: the save's write comes up
	// short, as on a full disk. The cap's signal is ignored so write() reports it.
	struct rlimit Saved;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Saved), 0);
	const auto PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
	struct rlimit Capped = Saved;
	// Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
	// soft one again afterwards without privileges.
	Capped.rlim_cur = 4096;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Capped), 0);
	// 100000 units of 'x' are 100000 bytes in UTF-8, far over the cap of 4096, so the write can
	// store only a part of them.
	const bool bSaved = FFileHelper::SaveStringToFile(FString(std::u16string(100000, u'x')), *Temp.File("big.txt"),
		FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), FILEWRITE_Silent);
	// The limit and the signal handler apply to the whole process, so both are put back before any
	// check. An early return between the save and this point would leave every later test capped.
	setrlimit(RLIMIT_FSIZE, &Saved);
	std::signal(SIGXFSZ, PreviousHandler);

	EXPECT_FALSE(bSaved);
	EXPECT_EQ(KxTest::ReadBytes(Target), "previous content");
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), (std::vector<std::string>{"big.txt"}));
}

// The same cap with the signal left as it is: by default SIGXFSZ ends the
// process. The save must come back with a failure instead, so it runs in a
// child that reports the result by its exit status.
TEST(FileHelperTest, WritePastTheFileSizeLimitIsAFailedSaveNotTheEndOfTheProcess)
{
	KxTest::FScopedTempDir Temp;
	const std::string Target = Temp.NativeFile("big.txt");
	KxTest::WriteBytes(Target, "previous content");

	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		// Set explicitly, because a child inherits ignored signals from its parent and the test
		// would then not see the default action.
		std::signal(SIGXFSZ, SIG_DFL);
		struct rlimit Capped;
		getrlimit(RLIMIT_FSIZE, &Capped);
		Capped.rlim_cur = 4096;
		setrlimit(RLIMIT_FSIZE, &Capped);
		const bool bSaved = FFileHelper::SaveStringToFile(FString(std::u16string(100000, u'x')), *Temp.File("big.txt"),
			FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), FILEWRITE_Silent);
		// A signal the failed write raised must not be left waiting either.
		sigset_t Pending;
		// A blocked signal that has been raised stays pending, and would end the process as soon
		// as it was unblocked. The save therefore has to consume it as well as survive it.
		sigpending(&Pending);
		// The status is 1 if the save wrongly succeeded, 2 if SIGXFSZ is still pending and 0 if
		// all is well. _exit() skips destructors and exit handlers, so the child does not remove
		// the temporary folder the parent still needs.
		_exit(bSaved ? 1 : sigismember(&Pending, SIGXFSZ) ? 2 : 0);
	}
	int Status = 0;
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	// WEXITSTATUS has a meaning only after a normal exit, so that is settled first. A child killed
	// by the signal fails here with its number.
	ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
	EXPECT_EQ(WEXITSTATUS(Status), 0);
	EXPECT_EQ(KxTest::ReadBytes(Target), "previous content");
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), (std::vector<std::string>{"big.txt"}));
}

// A save killed between naming its temporary file and renaming it leaves
// that file; the next save of the same target removes it, and only it.
TEST(FileHelperTest, SaveRemovesStaleTemporariesOfItsTargetOnly)
{
	KxTest::FScopedTempDir Temp;
	// A child that exits at once supplies the id of a process that has ended, which is what marks
	// a temporary file as stale.
	const pid_t Dead = fork();
	ASSERT_GE(Dead, 0);
	if (Dead == 0)
	{
		_exit(0);
	}
	// Until it is waited for, an ended child still occupies its process id. After this call the id
	// no longer stands for a process.
	ASSERT_EQ(waitpid(Dead, nullptr, 0), Dead);
	const std::string DeadPid = std::to_string(Dead);
	const std::string LivePid = std::to_string(getpid());
	// Each name differs from a stale one in a single respect: a live process id, another target,
	// no number where the id belongs, or no leading dot. The last entry is the target itself,
	// which stays in the folder with new content.
	const std::vector<std::string> Kept = {
		// A save going on now in a live process.
		".Target.kplugin." + LivePid + ".7.00000000000000aa.tmp",
		// Another target's, and names that only look alike.
		".Other.kplugin." + DeadPid + ".1.00000000000000bb.tmp",
		".Target.kplugin.notapid.tmp",
		"Target.kplugin." + DeadPid + ".1.tmp",
		"Target.kplugin",
	};
	for (const std::string& Name : Kept)
	{
		KxTest::WriteBytes(Temp.NativeFile(Name), "x");
	}
	KxTest::WriteBytes(Temp.NativeFile(".Target.kplugin." + DeadPid + ".3.00000000000000cc.tmp"), "partial");
	// Two stale files are present, so a clean-up that stopped after the first would fail.
	KxTest::WriteBytes(Temp.NativeFile(".Target.kplugin." + DeadPid + ".4.00000000000000dd.tmp"), "partial");

	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("new")), *Temp.File("Target.kplugin")));
	// The target is in Kept already, so after the save the folder must hold exactly these names,
	// sorted to match the listing.
	std::vector<std::string> Expected = Kept;
	std::sort(Expected.begin(), Expected.end());
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), Expected);
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("Target.kplugin")), "new");
}

// UTF-8 has no form for a lone surrogate; the automatic choice keeps the
// text's units by saving UTF-16, and only then.
TEST(FileHelperTest, AutomaticEncodingKeepsUnpairedSurrogates)
{
	KxTest::FScopedTempDir Temp;
	// The lone unit stands in turn in the middle, alone, at the end, as a pair in the wrong order,
	// and after 17 ordinary units, where a check that works on blocks of text has to look past its
	// first block.
	const std::u16string Texts[] = {u"a\xD800" u"b", u"\xDC00", u"end\xD83D", u"\xDE00\xD83D", u"sixteen units of \xDBFF" u"after a block"};
	for (const std::u16string& Units : Texts)
	{
		const FString Text{std::u16string_view(Units)};
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Temp.File("lone")));
		const std::string Bytes = KxTest::ReadBytes(Temp.NativeFile("lone"));
		// FF FE is the little-endian UTF-16 mark, so the load below picks the right decoder
		// without being told.
		EXPECT_EQ(Bytes.substr(0, 2), "\xFF\xFE");
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Temp.File("lone")));
		EXPECT_TRUE(Loaded.Equals(Text, ESearchCase::CaseSensitive));
	}
	// A proper pair is UTF-8 as before.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("\U0001F600")), *Temp.File("pair")));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("pair")), "\xF0\x9F\x98\x80");
}

TEST(FileHelperTest, SaveKeepsPermissionBitsAndNewFilesFollowTheUmask)
{
	KxTest::FScopedTempDir Temp;
	const std::string Existing = Temp.NativeFile("existing");
	KxTest::WriteBytes(Existing, "a");
	// The mode is set with chmod because the bits of a newly made file depend on the umask.
	ASSERT_EQ(chmod(Existing.c_str(), 0640), 0);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("b")), *Temp.File("existing")));
	EXPECT_EQ(ModeOf(Existing), 0640u);
	// A second mode, now with execute bits, shows that the bits are taken from the existing file
	// and are not a fixed value.
	ASSERT_EQ(chmod(Existing.c_str(), 0755), 0);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("c")), *Temp.File("existing")));
	EXPECT_EQ(ModeOf(Existing), 0755u);
	EXPECT_EQ(KxTest::ReadBytes(Existing), "c");

	{
		// New files start from 0666 less the mask: 0666 without 022 is 0644, and without 077 below
		// it is 0600.
		FScopedUmask Mask(022);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("n")), *Temp.File("new-022")));
	}
	{
		FScopedUmask Mask(077);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("n")), *Temp.File("new-077")));
	}
	EXPECT_EQ(ModeOf(Temp.NativeFile("new-022")), 0644u);
	EXPECT_EQ(ModeOf(Temp.NativeFile("new-077")), 0600u);
}

TEST(FileHelperTest, SaveThroughALinkReplacesTheLinkedFile)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("real/target.txt"), "old");
	// The link text is relative, so it is resolved from the folder that holds the link and not
	// from the current directory.
	fs::create_symlink("real/target.txt", Temp.NativeFile("link.txt"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("new")), *Temp.File("link.txt")));
	// Renaming a temporary file onto the link's own path would replace the link by a plain file
	// and leave the real target with its old content.
	EXPECT_TRUE(fs::is_symlink(Temp.NativeFile("link.txt")));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("real/target.txt")), "new");
	EXPECT_EQ(KxTest::ListNames(Temp.NativeFile("real")), (std::vector<std::string>{"target.txt"}));
}

TEST(FileHelperTest, WriteFlagsAppendAndNoReplace)
{
	KxTest::FScopedTempDir Temp;
	const FString Path = Temp.File("log.txt");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("one")), *Path));
	// Append keeps the existing bytes and adds the new ones at the end, with no separator between
	// them.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("+two")), *Path, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(),
		FILEWRITE_Append));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("log.txt")), "one+two");
	// An existing file makes this save fail, and the content check below shows that nothing was
	// written before the refusal.
	EXPECT_FALSE(FFileHelper::SaveStringToFile(FString(TEXT("x")), *Path, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(),
		FILEWRITE_NoReplaceExisting | FILEWRITE_Silent));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("log.txt")), "one+two");
	// The same flag does not get in the way when the name is still free.
	EXPECT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("fresh")), *Temp.File("fresh.txt"), FFileHelper::EEncodingOptions::AutoDetect,
		&IFileManager::Get(), FILEWRITE_NoReplaceExisting));
	EXPECT_EQ(KxTest::ReadBytes(Temp.NativeFile("fresh.txt")), "fresh");
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), (std::vector<std::string>{"fresh.txt", "log.txt"}));
}

TEST(FileHelperTest, ConcurrentSavesNeverMixContents)
{
	KxTest::FScopedTempDir Temp;
	const FString Path = Temp.File("shared.txt");
	constexpr int32 Writers = 4;
	constexpr int32 SavesEach = 15;
	std::vector<std::thread> Threads;
	for (int32 Writer = 0; Writer < Writers; ++Writer)
	{
		// Writer is captured by value because the loop changes it while the threads run. The rest
		// is captured by reference and outlives the threads, which are joined below.
		Threads.emplace_back([&, Writer] {
			// Each writer has its own letter, 'a' to 'd', repeated 65536 times. Equal lengths mean
			// that mixed content shows in the letters, and a partly written file shows in the
			// size.
			const FString Content(std::u16string(64 * 1024, static_cast<char16_t>(u'a' + Writer)));
			for (int32 Save = 0; Save < SavesEach; ++Save)
			{
				EXPECT_TRUE(FFileHelper::SaveStringToFile(Content, *Path));
			}
		});
	}
	// Meanwhile a reader only ever sees one writer's whole content.
	for (int32 Read = 0; Read < 50; ++Read)
	{
		const std::string Bytes = KxTest::ReadBytes(Temp.NativeFile("shared.txt"));
		// The reader may come before the first save has finished, when there is nothing to read
		// yet, so an empty result is skipped.
		if (!Bytes.empty())
		{
			ASSERT_EQ(Bytes.size(), 64u * 1024u);
			// Every byte must equal the first one, since a second letter would mean that two saves
			// had been mixed.
			ASSERT_EQ(Bytes.find_first_not_of(Bytes[0]), std::string::npos);
		}
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	const std::string Final = KxTest::ReadBytes(Temp.NativeFile("shared.txt"));
	ASSERT_EQ(Final.size(), 64u * 1024u);
	EXPECT_EQ(Final.find_first_not_of(Final[0]), std::string::npos);
	// After 60 saves by four threads no temporary file may remain, so no save may lose track of
	// its own.
	EXPECT_EQ(KxTest::ListNames(Temp.Native()), (std::vector<std::string>{"shared.txt"}));
}
