// Descriptor files that are not what their names say: FIFOs, endless devices,
// files far too large to be descriptors. Every loader answers at once with
// its "cannot open" text. Also repeated updates of a file, which must settle.

#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"

#include "FilesTestHelpers.h"

#include <gtest/gtest.h>

#include "Misc/FileHelper.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace FilesTests;

namespace
{
	// The names in the test's folder, sorted.
	std::vector<std::string> FolderNames(const FTempDir& Temp)
	{
		std::vector<std::string> Names;
		for (const auto& Entry : std::filesystem::directory_iterator(Temp.StdFile("")))
		{
			Names.push_back(Entry.path().filename().string());
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	// Each of the three loaders on one path: whether it loaded, and its text.
	struct FLoadResults
	{
		bool bPlugin;
		FText PluginText;
		bool bProject;
		FText ProjectText;
		bool bManifest;
		FText ManifestText;
	};

	FLoadResults LoadWithEveryLoader(const FString& Path)
	{
		FLoadResults Results;
		FPluginDescriptor Plugin;
		Results.bPlugin = Plugin.Load(Path, Results.PluginText);
		FProjectDescriptor Project;
		Results.bProject = Project.Load(Path, Results.ProjectText);
		FPluginManifest Manifest;
		Results.bManifest = Manifest.Load(Path, Results.ManifestText);
		return Results;
	}
}

TEST(HostileFiles, LoadersRefuseFifosDevicesAndOversizedFilesAtOnce)
{
	FTempDir Temp;
	ASSERT_EQ(mkfifo(Temp.StdFile("Fifo.kplugin").c_str(), 0644), 0);
	std::filesystem::create_symlink("/dev/zero", Temp.StdFile("Zero.kplugin"));
	// Sparse: past any descriptor's size limit without using the disk.
	WriteBytes(Temp.StdFile("Huge.kplugin"), "{\"FileVersion\": 3}");
	std::filesystem::resize_file(Temp.StdFile("Huge.kplugin"), 4 * 1024 * 1024 + 1);
	// At the limit for descriptors, a manifest is still read.
	WriteBytes(Temp.StdFile("Manifest.kpluginmanifest"), "{\"Contents\": []}");
	std::filesystem::resize_file(Temp.StdFile("Manifest.kpluginmanifest"), 4 * 1024 * 1024 + 1);

	for (const char* Name : {"Fifo.kplugin", "Zero.kplugin", "Huge.kplugin"})
	{
		SCOPED_TRACE(Name);
		const FString Path = Temp.File(Name);
		const FLoadResults Results = LoadWithEveryLoader(Path);
		EXPECT_FALSE(Results.bPlugin);
		ExpectText(Results.PluginText, "PluginDescriptor", "FailedToLoadDescriptorFile",
			("Failed to open descriptor file '" + Path.ToUtf8() + "'").c_str());
		EXPECT_FALSE(Results.bProject);
		EXPECT_EQ(Results.ProjectText.ToString().ToUtf8(), "Failed to open descriptor file " + Path.ToUtf8());
		if (std::string(Name) != "Huge.kplugin")
		{
			EXPECT_FALSE(Results.bManifest);
			ExpectText(Results.ManifestText, "PluginManifest", "FailedToLoadDescriptorFile",
				("Failed to open descriptor file '" + Path.ToUtf8() + "'").c_str());
		}
	}

	// The zero bytes padding the text make it unreadable JSON, but it was read.
	FPluginManifest Manifest;
	FText ManifestText;
	EXPECT_FALSE(Manifest.Load(Temp.File("Manifest.kpluginmanifest"), ManifestText));
	EXPECT_EQ(ManifestText.GetKey().ToUtf8(), "FailedToReadDescriptorFile");
}

// The header-tool flag stays in the file and its entry is saved under
// "SupportedPrograms": every later read must not add the entry once more.
TEST(HostileFiles, RepeatedUpdatesKeepOneHeaderToolEntry)
{
	FTempDir Temp;
	const std::string Path = Temp.StdFile("Tool.kplugin");
	WriteBytes(Path, R"({"FileVersion": 3, "SupportedPrograms": ["Packager"], "CanBeUsedWithKarvexHeaderTool": true})");

	std::string FirstUpdate;
	for (int32 Round = 0; Round < 3; ++Round)
	{
		FPluginDescriptor Descriptor;
		FText FailReason;
		ASSERT_TRUE(Descriptor.Load(Temp.File("Tool.kplugin"), FailReason));
		ASSERT_EQ(Descriptor.SupportedPrograms.Num(), 2) << Round;
		EXPECT_EQ(Descriptor.SupportedPrograms[1].ToUtf8(), "KarvexHeaderTool");
		ASSERT_TRUE(Descriptor.UpdatePluginFile(Temp.File("Tool.kplugin"), FailReason));
		if (Round == 0)
		{
			FirstUpdate = ReadBytes(Path);
		}
		EXPECT_EQ(ReadBytes(Path), FirstUpdate) << Round;
	}
	EXPECT_NE(FirstUpdate.find("\"CanBeUsedWithKarvexHeaderTool\": true"), std::string::npos);
}

namespace
{
	// The raw UTF-16 units of a member's string in a descriptor file, read with
	// the loaders' own decoding.
	std::u16string MemberUnits(const FString& Path, const TCHAR* Member)
	{
		FString Text;
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
		TSharedPtr<FJsonObject> Object;
		EXPECT_TRUE(FJsonSerializer::ReadObject(MakeShared<FJsonStringReader>(Text), Object));
		FString Value;
		if (Object)
		{
			Object->TryGetStringField(Member, Value);
		}
		return std::u16string(Value.View());
	}

	std::string Utf16LeWithMark(const std::u16string& Units)
	{
		std::string Bytes = "\xFF\xFE";
		for (const char16_t Unit : Units)
		{
			Bytes += static_cast<char>(Unit & 0xFF);
			Bytes += static_cast<char>(Unit >> 8);
		}
		return Bytes;
	}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	constexpr int32 KillRounds = 100;
#else
	constexpr int32 KillRounds = 300;
#endif
}

// A member this module does not know keeps its units through an update, even
// one that UTF-8 cannot carry: the file is then saved as UTF-16.
TEST(HostileFiles, UpdateKeepsALoneSurrogateOfAForeignMember)
{
	FTempDir Temp;
	const FString Escaped = Temp.File("Escaped.kplugin");
	WriteBytes(Temp.StdFile("Escaped.kplugin"), R"({"FileVersion": 3, "Foreign": "a\ud800b", "FriendlyName": "Old"})");
	const FString Raw = Temp.File("Raw.kplugin");
	WriteBytes(Temp.StdFile("Raw.kplugin"), Utf16LeWithMark(u"{\"FileVersion\": 3, \"Foreign\": \"\xDC01\"}"));

	for (const FString& Path : {Escaped, Raw})
	{
		SCOPED_TRACE(Path.ToUtf8());
		const std::u16string Before = MemberUnits(Path, TEXT("Foreign"));
		ASSERT_EQ(Before.size(), Path == Escaped ? 3u : 1u);
		FPluginDescriptor Descriptor;
		FText FailReason;
		ASSERT_TRUE(Descriptor.Load(Path, FailReason));
		Descriptor.FriendlyName = TEXT("New");
		ASSERT_TRUE(Descriptor.UpdatePluginFile(Path, FailReason));
		EXPECT_EQ(MemberUnits(Path, TEXT("Foreign")), Before);
		EXPECT_EQ(MemberUnits(Path, TEXT("FriendlyName")), u"New");
	}
}

// By default SIGXFSZ ends a process that writes past its file size limit.
// An update that would do so fails with the save's text and leaves the file.
TEST(HostileFiles, UpdatePastTheFileSizeLimitFailsAndLeavesTheFile)
{
	FTempDir Temp;
	const std::string Original = R"({"FileVersion": 3, "FriendlyName": "Small"})";
	WriteBytes(Temp.StdFile("Big.kplugin"), Original);
	const pid_t Child = fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		std::signal(SIGXFSZ, SIG_DFL);
		struct rlimit Capped;
		getrlimit(RLIMIT_FSIZE, &Capped);
		Capped.rlim_cur = 4096;
		setrlimit(RLIMIT_FSIZE, &Capped);
		FPluginDescriptor Descriptor;
		Descriptor.Description = FString(std::u16string(100000, u'd'));
		FText FailReason;
		const bool bUpdated = Descriptor.UpdatePluginFile(Temp.File("Big.kplugin"), FailReason);
		_exit(!bUpdated && FailReason.GetKey().ToUtf8() == "FailedToWriteDescriptorFile" ? 0 : 1);
	}
	int Status = 0;
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
	EXPECT_EQ(WEXITSTATUS(Status), 0);
	EXPECT_EQ(ReadBytes(Temp.StdFile("Big.kplugin")), Original);
}

// A child updates one descriptor file over and over, alternating between two
// descriptors, and is killed at a random moment, a few hundred times. The
// file is always one of the two complete texts, and once a save has run
// after the last kill no temporary file is left.
TEST(HostileFiles, SavesKilledAtRandomMomentsLeaveACompleteFileAndNoTemporary)
{
	FTempDir Temp;
	const FString Path = Temp.File("Target.kplugin");
	FPluginDescriptor First;
	First.FriendlyName = TEXT("First");
	First.Description = FString(std::u16string(60000, u'a'));
	FPluginDescriptor Second = First;
	Second.FriendlyName = TEXT("Second");
	Second.Description = FString(std::u16string(60000, u'b'));
	FText FailReason;
	ASSERT_TRUE(First.Save(Path, FailReason));
	FString FirstText;
	First.Write(FirstText);
	FString SecondText;
	Second.Write(SecondText);
	const std::string Texts[] = {FirstText.ToUtf8(), SecondText.ToUtf8()};

	uint32 Random = 12345;
	int32 LeftAfterKill = 0;
	for (int32 Round = 0; Round < KillRounds; ++Round)
	{
		const pid_t Child = fork();
		ASSERT_GE(Child, 0);
		if (Child == 0)
		{
			for (uint32 Save = 0;; ++Save)
			{
				FText Ignored;
				(Save % 2 == 0 ? Second : First).UpdatePluginFile(Path, Ignored);
			}
		}
		Random = Random * 1664525u + 1013904223u;
		usleep(200 + (Random >> 8) % 4000);
		kill(Child, SIGKILL);
		int Status = 0;
		ASSERT_EQ(waitpid(Child, &Status, 0), Child);
		ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);

		const std::string Bytes = ReadBytes(Temp.StdFile("Target.kplugin"));
		ASSERT_TRUE(Bytes == Texts[0] || Bytes == Texts[1]) << "round " << Round << ": " << Bytes.size() << " bytes";
		LeftAfterKill += static_cast<int32>(FolderNames(Temp).size()) - 1;
	}
	ASSERT_TRUE(First.UpdatePluginFile(Path, FailReason));
	EXPECT_EQ(FolderNames(Temp), (std::vector<std::string>{"Target.kplugin"}));
	std::printf("%d saves killed; %d temporary files were found right after a kill\n", KillRounds, LeftAfterKill);
}

// A small file whose foreign member is nested deep: its update would write
// text quadratic in the depth (900 MB for 60 KB nested 30 000 deep). Past the
// writer's budget the update fails with its writing text and the file stays.
TEST(HostileFiles, UpdateOfDeeplyNestedForeignMembersFailsCleanly)
{
	FTempDir Temp;
	for (const int32 Depth : {30000, 100000})
	{
		SCOPED_TRACE(Depth);
		const std::string Original =
			"{\"FileVersion\": 3, \"Foreign\": " + std::string(Depth, '[') + std::string(Depth, ']') + "}";
		WriteBytes(Temp.StdFile("Deep.kplugin"), Original);
		FPluginDescriptor Descriptor;
		FText FailReason;
		ASSERT_TRUE(Descriptor.Load(Temp.File("Deep.kplugin"), FailReason)) << FailReason.ToString().ToUtf8();
		EXPECT_FALSE(Descriptor.UpdatePluginFile(Temp.File("Deep.kplugin"), FailReason));
		ExpectText(FailReason, "PluginDescriptor", "FailedToWriteDescriptor", "Failed to write plugin descriptor content");
		EXPECT_EQ(ReadBytes(Temp.StdFile("Deep.kplugin")), Original);
	}

	// Nesting whose text fits is kept as it was.
	WriteBytes(Temp.StdFile("Nested.kplugin"), "{\"FileVersion\": 3, \"Foreign\": " + std::string(300, '[') + std::string(300, ']') + "}");
	FPluginDescriptor Descriptor;
	FText FailReason;
	ASSERT_TRUE(Descriptor.Load(Temp.File("Nested.kplugin"), FailReason));
	ASSERT_TRUE(Descriptor.UpdatePluginFile(Temp.File("Nested.kplugin"), FailReason));
	const std::string Updated = ReadBytes(Temp.StdFile("Nested.kplugin"));
	EXPECT_EQ(std::count(Updated.begin(), Updated.end(), '['), 300);
}
