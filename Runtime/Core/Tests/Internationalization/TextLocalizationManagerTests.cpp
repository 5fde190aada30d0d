// FTextLocalizationManager: the mounted folders (order, duplicates, removal),
// one log line per folder, and use from several threads.

#include "Internationalization/TextLocalizationManager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
	// Converts to std::string so that lists compare with exact letter case; FString equality would
	// accept "/p/a" for "/p/A".
	std::vector<std::string> Strings(const TArray<FString>& List)
	{
		std::vector<std::string> Result;
		for (const FString& Item : List)
		{
			Result.push_back(Item.ToUtf8());
		}
		return Result;
	}
}

TEST(TextLocalizationManagerTest, RecordsFoldersInOrderOnce)
{
	// Get returns one shared object, and the lists below are exact, so the test counts on no
	// folders being mounted beforehand.
	FTextLocalizationManager& Manager = FTextLocalizationManager::Get();
	EXPECT_EQ(&Manager, &FTextLocalizationManager::Get());
	// The level is raised before the first mount, because the lines counted below are Verbose
	// ones.
	LogTextLocalizationManager.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Capture;

	// B is given twice in one call and recorded once, at its first position: the order is B, A,
	// not sorted.
	Manager.HandleLocalizationTargetsMounted({TEXT("/p/B/Content/Localization/B"), TEXT("/p/A/Content/Localization/A"), TEXT("/p/B/Content/Localization/B")});
	// "/P/a" differs from the recorded A only in case, so it is a duplicate and just C is added.
	Manager.HandleLocalizationTargetsMounted({TEXT("/P/a/Content/Localization/A"), TEXT("/p/C/Content/Localization/C")});
	EXPECT_EQ(Strings(Manager.GetMountedLocalizationTargetPaths()),
		(std::vector<std::string>{"/p/B/Content/Localization/B", "/p/A/Content/Localization/A", "/p/C/Content/Localization/C"}));
	const TArray<FString> Lines = Capture.GetTexts(TEXT("LogTextLocalizationManager"), ELogVerbosity::Verbose);
	// Five paths were passed in but three were new, and only those are logged.
	ASSERT_EQ(Lines.Num(), 3);
	EXPECT_TRUE(Lines[1].Contains(TEXT("/p/A/Content/Localization/A"), ESearchCase::CaseSensitive));

	// Removal ignores case as well, and a folder that was never mounted is skipped.
	Manager.HandleLocalizationTargetsUnmounted({TEXT("/p/a/content/localization/a"), TEXT("/p/Never")});
	EXPECT_EQ(Strings(Manager.GetMountedLocalizationTargetPaths()),
		(std::vector<std::string>{"/p/B/Content/Localization/B", "/p/C/Content/Localization/C"}));
	// Mounting again after an unmount records the folder again.
	Manager.HandleLocalizationTargetsMounted({TEXT("/p/A/Content/Localization/A")});
	EXPECT_EQ(Manager.GetMountedLocalizationTargetPaths().Num(), 3);
}

TEST(TextLocalizationManagerTest, ThreadsMountAndUnmountWithoutLosingFolders)
{
	constexpr int32 ThreadCount = 8;
	constexpr int32 PerThread = 50;
	std::vector<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < ThreadCount; ++ThreadIndex)
	{
		// ThreadIndex is captured by value because the loop goes on changing it while the thread
		// runs.
		Threads.emplace_back([ThreadIndex]()
			{
				for (int32 Index = 0; Index < PerThread; ++Index)
				{
					// Both indexes go into the path, so no two threads ever mount the same folder.
					const FString Kept = FString::Printf(TEXT("/kept/%d/%d"), ThreadIndex, Index);
					const FString Dropped = FString::Printf(TEXT("/dropped/%d/%d"), ThreadIndex, Index);
					FTextLocalizationManager::Get().HandleLocalizationTargetsMounted({Kept, Dropped});
					FTextLocalizationManager::Get().HandleLocalizationTargetsUnmounted({Dropped});
					// The result is dropped; the call is there to read the list while other
					// threads change it.
					FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths();
				}
			});
	}
	// Joining comes before the list is read, and destroying a joinable std::thread would end the
	// program.
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	const TArray<FString> Paths = FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths();
	// 8 threads keep 50 folders each, so 400 remain.
	EXPECT_EQ(Paths.Num(), ThreadCount * PerThread);
	for (const FString& Path : Paths)
	{
		EXPECT_TRUE(Path.StartsWith(TEXT("/kept/"))) << Path.ToUtf8();
	}
}
