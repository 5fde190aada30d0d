// Boot timing and tracked activity scopes: they name work without changing it.

#include "Misc/ScopedBootTiming.h"
#include "Misc/TrackedActivity.h"

#include "Logging/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// Checks two kinds of scope object: timers that report when they are destroyed, and activity
// scopes whose text is current until they end. A timer logs through LogCore at Verbose and adds to
// a total per name while recording is on. Results exist once a scope has closed, which is why the
// timers sit in inner blocks. Level, recording switch and totals are global, so the tests put them
// back.
TEST(BootTimingTest, LogsElapsedTimeOnlyWhenVerboseIsShown)
{
	const ELogVerbosity::Type Saved = LogCore.GetVerbosity();
	FLogCapture Capture;
	{
		FScopedBootTiming Quiet("DiscoverAllPlugins");
		EXPECT_EQ(Quiet.GetName().ToUtf8(), "DiscoverAllPlugins");
	}
	EXPECT_FALSE(Capture.Contains(FString(TEXT("BootTiming"))));

	LogCore.SetVerbosity(ELogVerbosity::Verbose);
	{
		SCOPED_BOOT_TIMING(TEXT("new FProjectManager"));
	}
	// Restored before the ASSERT below, which could otherwise leave LogCore at Verbose for later
	// tests.
	LogCore.SetVerbosity(Saved);
	const TArray<FString> Lines = Capture.GetTexts(FString(TEXT("LogCore")), ELogVerbosity::Verbose);
	ASSERT_EQ(Lines.Num(), 1);
	// The time differs on each run, so just the text around it is compared.
	EXPECT_TRUE(Lines[0].StartsWith(TEXT("BootTiming: new FProjectManager took "))) << Lines[0].ToUtf8();
	EXPECT_TRUE(Lines[0].EndsWith(TEXT(" ms")));
}

TEST(TrackedActivityTest, ScopesNestPerThread)
{
	EXPECT_TRUE(FEngineTrackedActivityScope::GetCurrentActivity().IsEmpty());
	{
		FEngineTrackedActivityScope Outer(TEXT("Mounting %s"), TEXT("PluginA"));
		EXPECT_EQ(FEngineTrackedActivityScope::GetCurrentActivity().ToUtf8(), "Mounting PluginA");
		{
			FEngineTrackedActivityScope Inner(FString(TEXT("Loading modules")));
			EXPECT_EQ(FEngineTrackedActivityScope::GetCurrentActivity().ToUtf8(), "Loading modules");
		}
		// The scopes act as a stack: ending the inner one brings back the outer text instead of
		// clearing it.
		EXPECT_EQ(FEngineTrackedActivityScope::GetCurrentActivity().ToUtf8(), "Mounting PluginA");
	}
	EXPECT_TRUE(FEngineTrackedActivityScope::GetCurrentActivity().IsEmpty());
}

TEST(BootTimingTest, SumsTimesPerNameOnlyWhileRecording)
{
	{
		FScopedBootTiming Before("Stage");
	}
	EXPECT_EQ(FScopedBootTiming::GetTotalSeconds(FString("Stage")), 0.0);

	FScopedBootTiming::SetRecording(true);
	// Every way of naming a scope (a literal of either width, an FString) sums under the same name.
	for (int32 Round = 0; Round < 3; ++Round)
	{
		// Each round needs another constructor but the same lifetime, so a pointer holds the timer
		// until the round ends.
		const std::unique_ptr<FScopedBootTiming> Stage = Round == 0 ? std::make_unique<FScopedBootTiming>("Stage")
			: Round == 1 ? std::make_unique<FScopedBootTiming>(TEXT("Stage"))
						 : std::make_unique<FScopedBootTiming>(FString(TEXT("Stage")));
		EXPECT_EQ(Stage->GetName().ToUtf8(), "Stage");
		// Spins for 2 ms inside the timer's life; three rounds give the 0.006 seconds expected
		// below.
		const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
		while (std::chrono::steady_clock::now() < Until)
		{
		}
	}
	FScopedBootTiming::SetRecording(false);
	{
		FScopedBootTiming After("Stage");
	}
	const double Seconds = FScopedBootTiming::GetTotalSeconds(FString("Stage"));
	EXPECT_GE(Seconds, 0.006);
	EXPECT_EQ(FScopedBootTiming::GetTotalSeconds(FString("Other")), 0.0);
	// Totals outlast SetRecording(false), so they are cleared by hand.
	FScopedBootTiming::ResetTotals();
	EXPECT_EQ(FScopedBootTiming::GetTotalSeconds(FString("Stage")), 0.0);
}
