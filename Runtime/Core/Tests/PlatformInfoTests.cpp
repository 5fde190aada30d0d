/*
 * Checks the process-wide platform registry through its two static entry points, the full map and
 * the single lookup. The tests cover which names are found, that a lookup folds case but needs the
 * whole name, that callers on several threads get the same map object, and that a name prints in
 * the engine's spelling whatever case it was asked for in.
 */
#include "Misc/DataDrivenPlatformInfoRegistry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(PlatformInfoTests, KnowsTheEnginePlatforms)
{
	const TMap<FName, FDataDrivenPlatformInfo>& Infos = FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos();
	for (const TCHAR* Name : {TEXT("Linux"), TEXT("LinuxArm64"), TEXT("LinuxServer"), TEXT("LinuxClient"), TEXT("Windows"),
			 TEXT("WindowsServer"), TEXT("Mac"), TEXT("Android"), TEXT("IOS"), TEXT("TVOS")})
	{
		const FDataDrivenPlatformInfo* Info = Infos.Find(FName(Name));
		// An assertion, not an expectation, because the next line dereferences Info.
		ASSERT_NE(Info, nullptr) << FString(Name).ToUtf8();
		EXPECT_EQ(Info->PlatformName, FName(Name));
	}
}

TEST(PlatformInfoTests, LookupIgnoresCaseAndRejectsOtherNames)
{
	EXPECT_NE(FDataDrivenPlatformInfoRegistry::FindPlatformInfo(FName(TEXT("linuxserver"))), nullptr);
	for (const TCHAR* Name : {TEXT("Linu"), TEXT("Linux "), TEXT("Unix"), TEXT("Switch"), TEXT("")})
	{
		EXPECT_EQ(FDataDrivenPlatformInfoRegistry::FindPlatformInfo(FName(Name)), nullptr) << FString(Name).ToUtf8();
	}
}

TEST(PlatformInfoTests, OneListForEveryCallerAndThread)
{
	// The slots exist before any thread starts, and each thread writes only its own, so no lock is
	// needed.
	std::vector<const TMap<FName, FDataDrivenPlatformInfo>*> Seen(8, nullptr);
	std::vector<std::thread> Threads;
	for (size_t Index = 0; Index < Seen.size(); ++Index)
	{
		// Index is captured by value because the loop changes it while threads run.
		Threads.emplace_back([&Seen, Index] { Seen[Index] = &FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos(); });
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	for (const auto* Infos : Seen)
	{
		EXPECT_EQ(Infos, &FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos());
	}
	EXPECT_EQ(FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos().Num(), 11);
}

TEST(PlatformInfoTests, PlatformNamesKeepTheEngineSpelling)
{
	// The names are in the name table before any test code runs.
	EXPECT_EQ(FName(TEXT("linux")).ToString().ToUtf8(), "Linux");
	EXPECT_EQ(FName(TEXT("LINUXSERVER")).ToString().ToUtf8(), "LinuxServer");
	EXPECT_EQ(FName(TEXT("ios")).ToString().ToUtf8(), "IOS");
}
