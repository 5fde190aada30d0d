// Process facts and the URL launcher's failure reporting.

#include "HAL/PlatformProcess.h"

#include "../CoreTestUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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
