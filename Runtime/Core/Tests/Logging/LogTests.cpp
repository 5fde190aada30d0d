// Logging: levels per category, capture for tests, line format, and that a
// fatal message (or a failed check) ends the process, by abort or through
// the host's fatal handler, and the console writer seam.

#include "Logging/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Checks logging in two ways: through a capture object that collects messages for inspection, and
// through gtest death tests that run a fatal statement in a child process and match what it
// printed. One category allows every level at compile time and the other is capped at Warning. A
// category's level is global state, so the test that changes it puts it back with a guard. Fatal
// handlers are set inside death-test statements and so never reach the parent process, while the
// console writer is set in the parent and has to be taken off there.
DECLARE_LOG_CATEGORY_EXTERN(LogKxTest, Log, All);
DEFINE_LOG_CATEGORY(LogKxTest);
DECLARE_LOG_CATEGORY_EXTERN(LogKxCapped, Log, Warning);
DEFINE_LOG_CATEGORY(LogKxCapped);
KX_REGISTER_LOG_CATEGORIES(LogKxTest, LogKxCapped);

namespace
{
	// Built with just the category in braces. Saved is then filled from Category, which works
	// because Category is declared first; swapping the fields would break this. The destructor
	// also runs when an ASSERT leaves the test early.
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
	// Warning and Display pass at the default level and Verbose is dropped, hence two. ASSERT
	// stops the test here because the lines below index into the array.
	ASSERT_EQ(Messages.Num(), 2);
	EXPECT_EQ(Messages[0].Category.ToUtf8(), "LogKxTest");
	EXPECT_EQ(Messages[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Messages[0].Text.ToUtf8(), "Cannot open a.txt (2)");
	EXPECT_TRUE(Capture.Contains(FString(TEXT("a.txt"))));
	EXPECT_FALSE(Capture.Contains(FString(TEXT("hidden"))));
	// The category name matches in any case, and the Warning message is not counted under Display.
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
	// The category already stood at Warning, so this shows that the cap holds, not whether the
	// request was clamped or ignored.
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
	// The line break becomes a blank so that one message stays one line. Warning is named in the
	// line, while Display and Log leave the level out.
	EXPECT_EQ(FLog::FormatLine({FString(TEXT("LogX")), ELogVerbosity::Warning, FString(TEXT("two\nlines"))}).ToUtf8(),
		"LogX: Warning: two lines");
	EXPECT_EQ(FLog::FormatLine({FString(TEXT("LogX")), ELogVerbosity::Display, FString(TEXT("hi"))}).ToUtf8(), "LogX: hi");
	EXPECT_EQ(FLog::FormatLine({FString(TEXT("LogX")), ELogVerbosity::Log, FString(TEXT("hi"))}).ToUtf8(), "LogX: hi");
}

TEST(LogDeathTest, FatalEndsTheProcess)
{
	// The pattern is matched against the child's standard error, so the formatted line must be out
	// before the process ends.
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

namespace
{
	void ExitWithStatusSeven(const FLogMessage& Message)
	{
		// Standard error is unbuffered, so this line gets out even though _Exit skips the normal
		// exit clean-up.
		std::fprintf(stderr, "handler saw [%s] %s\n", Message.Category.ToUtf8().c_str(), Message.Text.ToUtf8().c_str());
		std::_Exit(7);
	}

	void ReturnWithoutExiting(const FLogMessage&) {}

	// Raises a fatal message while one is being handled, which must not call the handler again
	// without end.
	void FatalAgainInsideTheHandler(const FLogMessage&)
	{
		KX_LOG(LogKxTest, Fatal, TEXT("second fatal"));
	}
}

TEST(LogDeathTest, FatalHandlerChoosesHowTheProcessEnds)
{
	// The line is written first, then the handler ends the process with its status.
	EXPECT_EXIT(
		{
			FLog::SetFatalHandler(&ExitWithStatusSeven);
			KX_LOG(LogKxTest, Fatal, TEXT("cannot go on"));
		},
		::testing::ExitedWithCode(7), "LogKxTest: Fatal: cannot go on\nhandler saw \\[LogKxTest\\] cannot go on");
	// A handler that returns, or a fatal line inside the handler, still ends by abort.
	EXPECT_DEATH(
		{
			FLog::SetFatalHandler(&ReturnWithoutExiting);
			KX_LOG(LogKxTest, Fatal, TEXT("handler returned"));
		},
		"handler returned");
	// Both lines must appear, the outer one first.
	EXPECT_DEATH(
		{
			FLog::SetFatalHandler(&FatalAgainInsideTheHandler);
			KX_LOG(LogKxTest, Fatal, TEXT("first fatal"));
		},
		"first fatal.*second fatal");
}

TEST(LogTest, ConsoleWriterTakesTheConsoleLines)
{
	TArray<FString> Lines;
	// The writer holds Lines by reference, so it must be removed before Lines goes out of scope.
	FLog::SetConsoleWriter([&Lines](const FString& Line) { Lines.Add(Line); });
	KX_LOG(LogKxTest, Warning, TEXT("to the writer"));
	// Null sends lines back to standard error. This comes before the first ASSERT, so an early
	// return cannot leave a dangling writer behind.
	FLog::SetConsoleWriter(nullptr);
	KX_LOG(LogKxTest, Display, TEXT("to standard error again"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].ToUtf8(), "LogKxTest: Warning: to the writer");
}
