/*
 * Checks the process-wide facts behind FApp, the platform classes and the core globals: the values
 * they start with, and that a getter gives back what was set. Several tests leave this global
 * state changed when they end, so the checks of starting values hold only in a fresh process.
 */
#include "HAL/PlatformMisc.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"

#include <gtest/gtest.h>

// Each test runs in its own process, so the defaults below are those the
// process starts with.

TEST(AppTest, BuildFactsStartAsADedicatedServerInDevelopment)
{
	EXPECT_EQ(FApp::GetBuildConfiguration(), EBuildConfiguration::Development);
	EXPECT_EQ(FApp::GetBuildTargetType(), EBuildTargetType::Server);
	EXPECT_FALSE(FApp::IsUnattended());
}

TEST(AppTest, BuildFactsCanBeSet)
{
	FApp::SetBuildConfiguration(EBuildConfiguration::Shipping);
	FApp::SetBuildTargetType(EBuildTargetType::Program);
	FApp::SetUnattended(true);
	EXPECT_EQ(FApp::GetBuildConfiguration(), EBuildConfiguration::Shipping);
	EXPECT_EQ(FApp::GetBuildTargetType(), EBuildTargetType::Program);
	EXPECT_TRUE(FApp::IsUnattended());

	// Clearing it again shows that the flag is not a latch that only goes up.
	FApp::SetUnattended(false);
	EXPECT_FALSE(FApp::IsUnattended());
}

TEST(AppTest, PlatformIsLinuxServer)
{
	EXPECT_EQ(FString(FGenericPlatformMisc::GetKBTPlatform()).ToUtf8(), "LinuxServer");
	EXPECT_EQ(FString(FPlatformMisc::GetKBTPlatform()).ToUtf8(), "LinuxServer");
}

TEST(CoreGlobalsTest, CommandletFlagStartsClearAndIsReadThroughIsRunningCommandlet)
{
	EXPECT_FALSE(PRIVATE_GIsRunningCommandlet);
	EXPECT_FALSE(IsRunningCommandlet());
	// The function has already answered false once, so it must read the variable at each call.
	PRIVATE_GIsRunningCommandlet = true;
	EXPECT_TRUE(IsRunningCommandlet());
}

TEST(CoreGlobalsTest, RequestEngineExitSetsTheFlagAndLogsTheReason)
{
	// Made before the request, so that it exists when the reason is logged.
	FLogCapture Capture;
	EXPECT_FALSE(GIsRequestingExit);
	EXPECT_FALSE(IsEngineExitRequested());
	RequestEngineExit(TEXT("tests are done"));
	EXPECT_TRUE(GIsRequestingExit);
	EXPECT_TRUE(IsEngineExitRequested());
	EXPECT_TRUE(Capture.Contains(TEXT("tests are done")));
}

TEST(CoreGlobalsTest, GWarnStartsAsTheConsoleContext)
{
	// An ASSERT, because the last check calls through this pointer.
	ASSERT_NE(GWarn, nullptr);
	EXPECT_EQ(GWarn, &GetConsoleFeedbackContext());
	EXPECT_NE(dynamic_cast<FConsoleFeedbackContext*>(GWarn), nullptr);
	EXPECT_FALSE(GWarn->IsSlowTaskActive());
}
