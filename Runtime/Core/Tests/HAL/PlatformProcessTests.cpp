// Process facts and the URL launcher's failure reporting.

#include "HAL/PlatformProcess.h"

#include "HAL/NativePath.h"

#include "../CoreTestUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(PlatformProcessTest, ProgramLocationAndCurrentDirectory)
{
	const FString& BaseDir = FPlatformProcess::BaseDir();
	EXPECT_TRUE(BaseDir.StartsWith(TEXT("/")));
	EXPECT_TRUE(BaseDir.EndsWith(TEXT("/")));
	EXPECT_EQ(FPlatformProcess::ExecutableName().ToUtf8(), "CoreTests");
	EXPECT_EQ(FPlatformProcess::ExecutablePath().ToUtf8(), BaseDir.ToUtf8() + "CoreTests");
	EXPECT_EQ(FString(FLinuxPlatformProcess::GetBinariesSubdirectory()).ToUtf8(), "Linux");

	char Buffer[4096];
	ASSERT_NE(getcwd(Buffer, sizeof(Buffer)), nullptr);
	EXPECT_EQ(FPlatformProcess::GetCurrentWorkingDirectory().ToUtf8(), Buffer);
}

TEST(PlatformProcessTest, LaunchUrlReportsWhyItFailed)
{
	FString Error(TEXT("stale"));
	EXPECT_FALSE(FUnixPlatformProcess::LaunchURL(nullptr, nullptr, &Error));
	EXPECT_FALSE(Error.IsEmpty());
	EXPECT_NE(Error.ToUtf8(), "stale");

	// With no opener on the search path the launch fails and says so.
	KxTest::FScopedTempDir EmptyPath;
	const char* SavedPath = std::getenv("PATH");
	const std::string Saved = SavedPath ? SavedPath : "";
	setenv("PATH", EmptyPath.Native().c_str(), 1);
	Error = TEXT("stale");
	const bool bLaunched = FUnixPlatformProcess::LaunchURL(TEXT("https://example.invalid/"), nullptr, &Error);
	setenv("PATH", Saved.c_str(), 1);
	EXPECT_FALSE(bLaunched);
	EXPECT_TRUE(Error.Contains(TEXT("xdg-open"))) << Error.ToUtf8();
}

// A program installed under a folder whose name is not UTF-8 still finds its
// own folder: the path keeps the folder's bytes. The test runs a copy of this
// program from such a folder, and the copy prints the folder it sees.
TEST(PlatformProcessTest, AFolderNameThatIsNotUtf8IsKept)
{
	if (std::getenv("KX_PRINT_BASE_DIR"))
	{
		std::printf("<%s>", FNativePath::Encode(FPlatformProcess::BaseDir()).c_str());
		std::fflush(stdout);
		std::_Exit(0);
	}

	KxTest::FScopedTempDir Temp;
	const std::string Folder = Temp.Native() + "/Bin\xff\xfe/";
	ASSERT_TRUE(std::filesystem::create_directory(Folder));
	const std::string Copy = Folder + "CoreTests";
	ASSERT_TRUE(std::filesystem::copy_file(FNativePath::Encode(FPlatformProcess::ExecutablePath()), Copy));

	const std::string Command = "KX_PRINT_BASE_DIR=1 '" + Copy + "' --gtest_filter=PlatformProcessTest.AFolderNameThatIsNotUtf8IsKept";
	FILE* Output = popen(Command.c_str(), "r");
	ASSERT_NE(Output, nullptr);
	std::string Printed;
	char Buffer[512];
	for (size_t Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), Output)) > 0;)
	{
		Printed.append(Buffer, Read);
	}
	const int Status = pclose(Output);
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
	const size_t Start = Printed.rfind('<');
	ASSERT_NE(Start, std::string::npos) << Printed;
	EXPECT_EQ(Printed.substr(Start), "<" + std::filesystem::canonical(Folder).string() + "/>");
}
