// Names that are not UTF-8: the conversion between the operating system's
// bytes and paths keeps every byte, and the physical platform file lists,
// finds and opens such entries. The directory scan names what it skips.

#include "HAL/NativePath.h"
#include "HAL/PlatformFile.h"

#include "../CoreTestUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
	namespace fs = std::filesystem;

	bool AnySkipped(const FDirectoryScan& Scan, const std::string& PathSuffix, const char* Reason)
	{
		return Scan.Skipped.ContainsByPredicate([&](const FDirectoryScan::FSkippedEntry& Entry) {
			return FNativePath::Encode(Entry.Path).ends_with(PathSuffix) && Entry.Reason.ToUtf8() == Reason;
		});
	}
}

TEST(NativePathTest, EveryByteStringComesBackAsItWas)
{
	const std::string Names[] = {
		"Plain", "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", "Bad\xFF", "Bad\xE9" "File.kplugin",
		"\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80\x80\xC3", "\xC3\xA9\xFF\xC3\xA9",
	};
	for (const std::string& Name : Names)
	{
		const FString Decoded = FNativePath::Decode(Name);
		EXPECT_EQ(FNativePath::Encode(Decoded), Name);
	}
	// Valid UTF-8 decodes as text always did.
	EXPECT_TRUE(FNativePath::Decode(Names[1]).Equals(FString(Names[1].c_str()), ESearchCase::CaseSensitive));
	// Each byte of a broken sequence stands for itself.
	EXPECT_EQ(std::u16string(FNativePath::Decode("a\xE9z").View()), u"a\xDCE9z");
	EXPECT_EQ(std::u16string(FNativePath::Decode("\xE2\x82").View()), u"\xDCE2\xDC82");
	// A lone surrogate that is no escaped byte has no byte form.
	EXPECT_EQ(FNativePath::Encode(FString(std::u16string_view(u"x\xD800"))), "x\xEF\xBF\xBD");
}

// The decoder copies ASCII in blocks: a sequence and a byte that starts none
// come out the same at each offset around a block's edges, and every byte
// string still comes back as it was.
TEST(NativePathTest, ConversionIsTheSameAtEveryOffset)
{
	struct FPiece
	{
		std::string Bytes;
		std::u16string Units;
	};
	const FPiece Pieces[] = {
		{"\xC3\xA9", u"\u00E9"},
		{"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
		{"\xFF", u"\xDCFF"},
		{"\xE2\x82", u"\xDCE2\xDC82"},
		{"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
		{"\xE9\xC3\xA9", u"\xDCE9\u00E9"},
	};
	for (const FPiece& Piece : Pieces)
	{
		for (size_t Before = 0; Before <= 33; ++Before)
		{
			for (const size_t After : {0, 1, 16, 17})
			{
				SCOPED_TRACE(testing::Message() << "piece of " << Piece.Bytes.size() << " bytes after " << Before << ", before " << After);
				const std::string Bytes = std::string(Before, 'p') + Piece.Bytes + std::string(After, 'q');
				const FString Decoded = FNativePath::Decode(Bytes);
				ASSERT_EQ(std::u16string(Decoded.View()), std::u16string(Before, u'p') + Piece.Units + std::u16string(After, u'q'));
				ASSERT_EQ(FNativePath::Encode(Decoded), Bytes);
			}
		}
	}
}

TEST(NativePathTest, EntriesWithNamesThatAreNotUtf8AreListedFoundAndOpened)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("Bad\xFF/Bad\xFF.kplugin"), "in a folder");
	KxTest::WriteBytes(Temp.NativeFile("Latin/Bad\xE9" "File.kplugin"), "latin-1 name");
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();

	std::vector<FString> Listed;
	ASSERT_TRUE(Files.IterateDirectory(*Temp.Dir(), [&Listed](const TCHAR* Path, bool bIsDirectory) {
		Listed.emplace_back(Path);
		return true;
	}));
	ASSERT_EQ(Listed.size(), 2u);
	EXPECT_EQ(FNativePath::Encode(Listed[0]), Temp.NativeFile("Bad\xFF"));
	EXPECT_TRUE(Files.DirectoryExists(*Listed[0]));

	FDirectoryScan Scan;
	ASSERT_TRUE(Files.ScanDirectory(*Listed[0], TEXT(".kplugin"), Scan));
	EXPECT_EQ(FNativePath::Encode(Scan.FoundFile), Temp.NativeFile("Bad\xFF/Bad\xFF.kplugin"));
	TArray<uint8> Bytes;
	ASSERT_TRUE(Files.ReadFile(*Scan.FoundFile, Bytes));
	EXPECT_EQ(Bytes.Num(), 11);

	ASSERT_TRUE(Files.ScanDirectory(*Listed[1], TEXT(".kplugin"), Scan));
	EXPECT_TRUE(Files.FileExists(*Scan.FoundFile));
	EXPECT_EQ(Files.FileSize(*Scan.FoundFile), 12);
}

// What the scan had to look at but could not is named with the reason, and
// a folder it cannot read says why.
TEST(NativePathTest, ScanNamesWhatItSkipsAndWhy)
{
	KxTest::FScopedTempDir Temp;
	fs::create_directories(Temp.NativeFile("Folder/Sub"));
	fs::create_symlink(Temp.NativeFile("nowhere"), Temp.NativeFile("Folder/Gone.kplugin"));
	fs::create_symlink(Temp.NativeFile("nowhere"), Temp.NativeFile("Folder/GoneFolder"));
	fs::create_symlink(Temp.NativeFile("Folder/Loop"), Temp.NativeFile("Folder/Loop"));
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();

	FDirectoryScan Scan;
	ASSERT_TRUE(Files.ScanDirectory(*Temp.File("Folder"), TEXT(".kplugin"), Scan));
	EXPECT_TRUE(Scan.FoundFile.IsEmpty());
	EXPECT_EQ(Scan.Subdirectories.Num(), 1);
	EXPECT_EQ(Scan.Skipped.Num(), 3);
	EXPECT_TRUE(AnySkipped(Scan, "/Folder/Gone.kplugin", "dangling link"));
	EXPECT_TRUE(AnySkipped(Scan, "/Folder/GoneFolder", "dangling link"));
	EXPECT_TRUE(AnySkipped(Scan, "/Folder/Loop", "cannot be examined (Too many levels of symbolic links)"));

	// A path past PATH_MAX cannot be opened, whatever is there.
	std::string Long = Temp.Native();
	while (Long.size() <= PATH_MAX)
	{
		Long += "/" + std::string(200, 'd');
	}
	EXPECT_FALSE(Files.ScanDirectory(*FNativePath::Decode(Long), TEXT(".kplugin"), Scan));
	EXPECT_EQ(Scan.Error.ToUtf8(), "the folder cannot be read (File name too long)");
}
