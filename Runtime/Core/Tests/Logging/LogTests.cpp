// Logging: levels per category, capture for tests, line format, and that a
// fatal message (or a failed check) ends the process.

#include "Logging/Log.h"

#include <gtest/gtest.h>

DECLARE_LOG_CATEGORY_EXTERN(LogKxTest, Log, All);
DEFINE_LOG_CATEGORY(LogKxTest);
DECLARE_LOG_CATEGORY_EXTERN(LogKxCapped, Log, Warning);
DEFINE_LOG_CATEGORY(LogKxCapped);

namespace
{
	struct FRestoreVerbosity
	{
		FLogCategory& Category;
		ELogVerbosity::Type Saved = Category.GetVerbosity();
		~FRestoreVerbosity() { Category.SetVerbosity(Saved); }
	};
}

TEST(LogTest, CaptureRecordsCategoryLevelAndText)
{
	FLogCapture Capture;
	KX_LOG(LogKxTest, Warning, TEXT("Cannot open %s (%d)"), TEXT("a.txt"), 2);
	KX_LOG(LogKxTest, Display, TEXT("shown"));
	KX_LOG(LogKxTest, Verbose, TEXT("hidden at the default level"));
	const TArray<FLogMessage> Messages = Capture.GetMessages();
	ASSERT_EQ(Messages.Num(), 2);
	EXPECT_EQ(Messages[0].Category.ToUtf8(), "LogKxTest");
	EXPECT_EQ(Messages[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Messages[0].Text.ToUtf8(), "Cannot open a.txt (2)");
	EXPECT_TRUE(Capture.Contains(FString(TEXT("a.txt"))));
	EXPECT_FALSE(Capture.Contains(FString(TEXT("hidden"))));
	EXPECT_EQ(Capture.GetTexts(FString(TEXT("logkxtest")), ELogVerbosity::Display).Num(), 1);
	Capture.Clear();
	EXPECT_TRUE(Capture.GetMessages().IsEmpty());
}

TEST(LogTest, VerbosityCanBeRaisedUpToTheCompileTimeLimit)
{
	FRestoreVerbosity Restore{LogKxTest};
	FRestoreVerbosity RestoreCapped{LogKxCapped};
	FLogCapture Capture;
	LogKxTest.SetVerbosity(ELogVerbosity::Verbose);
	KX_LOG(LogKxTest, Verbose, TEXT("now visible"));
	LogKxTest.SetVerbosity(ELogVerbosity::Error);
	KX_LOG(LogKxTest, Warning, TEXT("now hidden"));

	EXPECT_EQ(LogKxCapped.GetVerbosity(), ELogVerbosity::Warning);
	LogKxCapped.SetVerbosity(ELogVerbosity::VeryVerbose);
	EXPECT_EQ(LogKxCapped.GetVerbosity(), ELogVerbosity::Warning);
	KX_LOG(LogKxCapped, Log, TEXT("above the cap"));

	EXPECT_TRUE(Capture.Contains(FString(TEXT("now visible"))));
	EXPECT_FALSE(Capture.Contains(FString(TEXT("now hidden"))));
	EXPECT_FALSE(Capture.Contains(FString(TEXT("above the cap"))));
	EXPECT_EQ(FLogCategory::Find(FString(TEXT("LOGKXTEST"))), &LogKxTest);
	EXPECT_EQ(FLogCategory::Find(FString(TEXT("NoSuchCategory"))), nullptr);
}

TEST(LogTest, FormatLine)
{
	EXPECT_EQ(FLog::FormatLine({FString(TEXT("LogX")), ELogVerbosity::Warning, FString(TEXT("two\nlines"))}).ToUtf8(),
		"LogX: Warning: two lines");
	EXPECT_EQ(FLog::FormatLine({FString(TEXT("LogX")), ELogVerbosity::Display, FString(TEXT("hi"))}).ToUtf8(), "LogX: hi");
	EXPECT_EQ(FLog::FormatLine({FString(TEXT("LogX")), ELogVerbosity::Log, FString(TEXT("hi"))}).ToUtf8(), "LogX: hi");
}

TEST(LogDeathTest, FatalEndsTheProcess)
{
	EXPECT_DEATH(KX_LOG(LogKxTest, Fatal, TEXT("cannot go on: %d"), 42), "LogKxTest: Fatal: cannot go on: 42");
	// Even with the console silenced by a capture, the fatal line is printed.
	EXPECT_DEATH(
		{
			FLogCapture Capture;
			KX_LOG(LogKxTest, Fatal, TEXT("silenced yet shown"));
		},
		"silenced yet shown");
}

TEST(LogDeathTest, FailedCheckEndsTheProcess)
{
	const int32 Value = 1;
	EXPECT_DEATH(check(Value == 2), "Assertion failed: Value == 2");
}
