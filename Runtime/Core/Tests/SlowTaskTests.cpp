/*
 * Tests how slow tasks report progress to a feedback context. A task joins its context's stack
 * when it is initialized, passes each frame it enters to the context, and leaves the stack when
 * destroyed; the context combines the open tasks into one overall fraction and message. Most tests
 * watch this through a context that records its hook calls, and the last two redirect standard
 * output to see what the console context really prints. Contexts are declared before the scoped
 * tasks that use them, so those tasks are destroyed first.
 */
#include "Misc/FeedbackContext.h"
#include "Misc/SlowTask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
	// Records every hook call, so tests can see what a context is told.
	class FCountingFeedbackContext : public FFeedbackContext
	{
	public:
		int32 NumStarted = 0;
		int32 NumFinished = 0;
		int32 NumFrames = 0;
		int32 NumDialogs = 0;
		bool bLastDialogHadCancel = false;
		std::vector<float> Reported;
		std::vector<std::string> ReportedMessages;
		// The depth is taken inside the hooks, which shows whether the task is on the stack at the
		// moment the context is told of it.
		std::vector<int32> DepthAtStart;
		std::vector<int32> DepthAtFinish;

	protected:
		void SlowTaskStarted(const FSlowTask& Task) override
		{
			++NumStarted;
			DepthAtStart.push_back(GetSlowTaskDepth());
		}
		void DialogRequested(const FSlowTask& Task, bool bShowCancelButton) override
		{
			++NumDialogs;
			bLastDialogHadCancel = bShowCancelButton;
		}
		void ProgressFrameEntered(const FSlowTask& Task) override { ++NumFrames; }
		void ProgressReported(float OverallProgress, const FText& Message) override
		{
			Reported.push_back(OverallProgress);
			ReportedMessages.push_back(Message.ToString().ToUtf8());
		}
		void SlowTaskFinished(const FSlowTask& Task) override
		{
			++NumFinished;
			DepthAtFinish.push_back(GetSlowTaskDepth());
		}
	};

	// Points GWarn at a context for the length of a test.
	class FScopedGWarn
	{
	public:
		// Previous is initialized before the body overwrites GWarn. The destructor puts it back
		// even when a failed assertion returns from the test early.
		explicit FScopedGWarn(FFeedbackContext* Context) : Previous(GWarn) { GWarn = Context; }
		~FScopedGWarn() { GWarn = Previous; }

	private:
		FFeedbackContext* Previous;
	};
}

TEST(SlowTaskTest, EachFrameIsReportedAndTheTaskJoinsAndLeavesTheStack)
{
	FCountingFeedbackContext Context;
	{
		FSlowTask Task(3.0f, FText(), true, &Context);
		Task.Initialize();
		EXPECT_TRUE(Context.IsSlowTaskActive());
		EXPECT_EQ(Context.GetSlowTaskDepth(), 1);
		for (int32 Index = 0; Index < 3; ++Index)
		{
			Task.EnterProgressFrame();
		}
		// Checked inside the scope, while the task still exists; the finish count can only be
		// checked after it.
		EXPECT_EQ(Task.GetNumFramesEntered(), 3);
	}
	EXPECT_EQ(Context.NumStarted, 1);
	EXPECT_EQ(Context.NumFrames, 3);
	EXPECT_EQ(Context.NumFinished, 1);
	EXPECT_FALSE(Context.IsSlowTaskActive());
}

TEST(SlowTaskTest, ProgressCountsClosedFramesOnly)
{
	FCountingFeedbackContext Context;
	FSlowTask Task(4.0f, FText(), true, &Context);
	Task.Initialize();

	// Entering a frame means starting its work: the first frame reports 0.
	Task.EnterProgressFrame(1.0f);
	Task.EnterProgressFrame(1.0f);
	// Entering a frame closes the one before it, so the three reports are 0/4, 1/4 and 2/4. The
	// last frame's 2 units stay open in CurrentFrameScope and are not yet in CompletedWork.
	Task.EnterProgressFrame(2.0f);
	ASSERT_EQ(Context.Reported.size(), 3u);
	EXPECT_FLOAT_EQ(Context.Reported[0], 0.0f);
	EXPECT_FLOAT_EQ(Context.Reported[1], 0.25f);
	EXPECT_FLOAT_EQ(Context.Reported[2], 0.5f);
	EXPECT_FLOAT_EQ(Task.CompletedWork, 2.0f);
	EXPECT_FLOAT_EQ(Task.CurrentFrameScope, 2.0f);
}

TEST(SlowTaskTest, NestedTaskSubdividesTheOpenFrame)
{
	FCountingFeedbackContext Context;
	FSlowTask Outer(4.0f, FText(), true, &Context);
	Outer.Initialize();
	Outer.EnterProgressFrame(1.0f);
	Outer.EnterProgressFrame(2.0f); // frame covers units 1 to 3
	{
		FSlowTask Inner(2.0f, FText(), true, &Context);
		Inner.Initialize();
		EXPECT_EQ(Context.GetSlowTaskDepth(), 2);
		Inner.EnterProgressFrame(1.0f);
		Inner.EnterProgressFrame(1.0f);
		// Half of the inner task is half of the outer frame: (1 + 2 * 0.5) / 4.
		EXPECT_FLOAT_EQ(Context.GetOverallProgress(), 0.5f);
		EXPECT_FLOAT_EQ(Outer.GetCurrentFraction(), 0.5f);
		// The inner task has closed one of its two units; its second frame is open and does not
		// count.
		EXPECT_FLOAT_EQ(Inner.GetCurrentFraction(), 0.5f);
	}
	EXPECT_EQ(Context.GetSlowTaskDepth(), 1);
	// With the inner task gone the open frame counts as not done again.
	EXPECT_FLOAT_EQ(Context.GetOverallProgress(), 0.25f);
	// Both hooks run while the task is on the stack: the inner one starts and finishes at depth 2.
	// The outer task is still open, so it has no finish entry yet.
	EXPECT_EQ(Context.DepthAtStart, (std::vector<int32>{1, 2}));
	EXPECT_EQ(Context.DepthAtFinish, (std::vector<int32>{2}));
}

TEST(SlowTaskTest, FramesCannotClaimMoreThanTheWorkLeft)
{
	FCountingFeedbackContext Context;
	FSlowTask Task(2.0f, FText(), true, &Context);
	// The request for 5 is cut to the 2 units there are. The next frame closes those 2 and finds
	// nothing left, so its scope is 0, and a negative request is also raised to 0.
	Task.EnterProgressFrame(5.0f);
	EXPECT_FLOAT_EQ(Task.CurrentFrameScope, 2.0f);
	Task.EnterProgressFrame(1.0f);
	EXPECT_FLOAT_EQ(Task.CompletedWork, 2.0f);
	EXPECT_FLOAT_EQ(Task.CurrentFrameScope, 0.0f);
	EXPECT_FLOAT_EQ(Task.GetCurrentFraction(), 1.0f);
	Task.EnterProgressFrame(-3.0f);
	EXPECT_FLOAT_EQ(Task.CurrentFrameScope, 0.0f);
	EXPECT_LE(Context.Reported.back(), 1.0f);
}

TEST(SlowTaskTest, TaskWithoutWorkReportsNoProgress)
{
	FCountingFeedbackContext Context;
	FSlowTask Task(0.0f, FText(), true, &Context);
	Task.Initialize();
	// With no total work there is nothing to divide by, and the progress must be 0 rather than not
	// a number.
	EXPECT_FLOAT_EQ(Context.GetOverallProgress(), 0.0f);
	Task.Destroy();
	EXPECT_EQ(Context.NumStarted, 1);
	EXPECT_EQ(Context.NumFinished, 1);
}

TEST(SlowTaskTest, EnteringAFrameInitializesTheTask)
{
	FCountingFeedbackContext Context;
	FSlowTask Task(1.0f, FText(), true, &Context);
	EXPECT_FALSE(Task.IsInitialized());
	// No Initialize call comes first: entering the frame does it, so the start hook runs once
	// before the frame is counted.
	Task.EnterProgressFrame();
	EXPECT_TRUE(Task.IsInitialized());
	EXPECT_EQ(Context.NumStarted, 1);
	EXPECT_EQ(Context.NumFrames, 1);
}

TEST(SlowTaskTest, DisabledTaskCountsButTellsTheContextNothing)
{
	FCountingFeedbackContext Context;
	{
		// The third argument disables the task. It still keeps its own figures: the second frame
		// closes the first, which gives one completed unit.
		FSlowTask Task(2.0f, FText(), false, &Context);
		Task.Initialize();
		Task.MakeDialog();
		Task.EnterProgressFrame();
		Task.EnterProgressFrame();
		EXPECT_FALSE(Context.IsSlowTaskActive());
		EXPECT_EQ(Task.GetNumFramesEntered(), 2);
		EXPECT_FLOAT_EQ(Task.CompletedWork, 1.0f);
	}
	// None of the counters can go below zero, so a sum of 0 means that each is 0.
	EXPECT_EQ(Context.NumStarted + Context.NumFrames + Context.NumFinished + Context.NumDialogs, 0);
	EXPECT_TRUE(Context.Reported.empty());
}

TEST(SlowTaskTest, NullContextIsAllowed)
{
	// A task built without a context argument takes GWarn, so GWarn must be null for the task to
	// have none.
	FScopedGWarn NoContext(nullptr);
	FSlowTask Task(2.0f);
	EXPECT_EQ(Task.GetContext(), nullptr);
	Task.Initialize();
	Task.MakeDialog(true);
	Task.EnterProgressFrame();
	Task.Destroy();
	EXPECT_EQ(Task.GetNumFramesEntered(), 1);
}

TEST(SlowTaskTest, DefaultContextIsGWarnAtConstruction)
{
	FCountingFeedbackContext Context;
	// Locals end in reverse order: the task leaves the context, then GWarn is restored, and only
	// then does the context go.
	FScopedGWarn Installed(&Context);
	FSlowTask Task(1.0f);
	EXPECT_EQ(Task.GetContext(), &Context);
	Task.EnterProgressFrame();
	EXPECT_EQ(Context.NumFrames, 1);
}

TEST(SlowTaskTest, InitializeAndDestroyAreIdempotent)
{
	FCountingFeedbackContext Context;
	FSlowTask Task(1.0f, FText(), true, &Context);
	Task.Destroy(); // never initialized: nothing to leave
	Task.Initialize();
	Task.Initialize();
	EXPECT_EQ(Context.GetSlowTaskDepth(), 1);
	Task.Destroy();
	Task.Destroy();
	EXPECT_EQ(Context.GetSlowTaskDepth(), 0);
	EXPECT_EQ(Context.NumStarted, 1);
	EXPECT_EQ(Context.NumFinished, 1);
}

TEST(SlowTaskTest, TaskDestroyedOutOfOrderLeavesTheStackConsistent)
{
	FCountingFeedbackContext Context;
	// Allocated with new so that the tasks can be deleted in an order that scopes would not allow.
	FSlowTask* Outer = new FSlowTask(1.0f, FText(), true, &Context);
	FSlowTask* Middle = new FSlowTask(1.0f, FText(), true, &Context);
	FSlowTask* Inner = new FSlowTask(1.0f, FText(), true, &Context);
	Outer->Initialize();
	Middle->Initialize();
	Inner->Initialize();
	ASSERT_EQ(Context.GetSlowTaskDepth(), 3);

	// The middle one goes first; the inner one now nests in the outer one.
	delete Middle;
	EXPECT_EQ(Context.GetSlowTaskDepth(), 2);
	Outer->EnterProgressFrame(1.0f);
	Inner->EnterProgressFrame(1.0f);
	// The outer task goes before the one nested in it, which must stay on the stack alone at depth
	// 1.
	delete Outer;
	EXPECT_EQ(Context.GetSlowTaskDepth(), 1);
	delete Inner;
	EXPECT_FALSE(Context.IsSlowTaskActive());
}

TEST(SlowTaskTest, MessageIsTheInnermostNonEmptyOne)
{
	FCountingFeedbackContext Context;
	FSlowTask Outer(2.0f, FText::FromString(TEXT("Loading")), true, &Context);
	Outer.Initialize();
	EXPECT_EQ(Context.GetCurrentMessage().ToString().ToUtf8(), "Loading");
	Outer.EnterProgressFrame(1.0f, FText::FromString(TEXT("Loading maps")));
	EXPECT_EQ(Context.ReportedMessages.back(), "Loading maps");
	{
		// An inner task without any message leaves the outer frame's message showing.
		FSlowTask Inner(1.0f, FText(), true, &Context);
		Inner.EnterProgressFrame();
		EXPECT_EQ(Context.ReportedMessages.back(), "Loading maps");
		Inner.EnterProgressFrame(1.0f, FText::FromString(TEXT("Map 1")));
		EXPECT_EQ(Context.ReportedMessages.back(), "Map 1");
	}
	// This frame has no message of its own, so the task's message shows again and not that of the
	// frame before.
	Outer.EnterProgressFrame();
	EXPECT_EQ(Context.ReportedMessages.back(), "Loading");
}

TEST(SlowTaskTest, DialogIsRequestedOnce)
{
	FCountingFeedbackContext Context;
	FSlowTask Task(1.0f, FText(), true, &Context);
	// Asking for a dialog also initializes the task. The second request is ignored, so the cancel
	// button of the first one stands.
	Task.MakeDialog(true);
	Task.MakeDialog(false);
	EXPECT_TRUE(Task.IsInitialized());
	EXPECT_EQ(Context.NumDialogs, 1);
	EXPECT_TRUE(Context.bLastDialogHadCancel);
}

TEST(FeedbackContextTest, BeginAndEndSlowTaskOpenAndCloseAnUnscopedTask)
{
	FCountingFeedbackContext Context;
	// The second argument asks for a dialog, the third for its cancel button.
	Context.BeginSlowTask(FText::FromString(TEXT("Mounting")), true, false);
	EXPECT_EQ(Context.GetSlowTaskDepth(), 1);
	EXPECT_EQ(Context.NumDialogs, 1);
	EXPECT_FALSE(Context.bLastDialogHadCancel);
	EXPECT_EQ(Context.GetCurrentMessage().ToString().ToUtf8(), "Mounting");

	Context.UpdateProgress(1, 4);
	EXPECT_FLOAT_EQ(Context.Reported.back(), 0.25f);
	Context.UpdateProgress(3, 0); // no denominator: ignored
	EXPECT_FLOAT_EQ(Context.GetOverallProgress(), 0.25f);

	// Without a dialog the task is still open, nested in the first.
	Context.BeginSlowTask(FText(), false);
	EXPECT_EQ(Context.GetSlowTaskDepth(), 2);
	EXPECT_EQ(Context.NumDialogs, 1);

	Context.EndSlowTask();
	Context.EndSlowTask();
	EXPECT_FALSE(Context.IsSlowTaskActive());
	Context.EndSlowTask(); // nothing left: nothing happens
	// No task is open to take this update; the counts below must still be the two tasks begun and
	// ended above.
	Context.UpdateProgress(1, 2);
	EXPECT_EQ(Context.NumStarted, 2);
	EXPECT_EQ(Context.NumFinished, 2);
}

TEST(FeedbackContextTest, EndSlowTaskClosesTheInnermostUnscopedTaskOnly)
{
	FCountingFeedbackContext Context;
	Context.BeginSlowTask(FText(), false);
	{
		FSlowTask Scoped(1.0f, FText(), true, &Context);
		Scoped.Initialize();
		// The scoped task is the innermost, yet it is passed over and the unscoped one beneath it
		// is closed, taking the depth from 2 to 1.
		Context.EndSlowTask();
		EXPECT_EQ(Context.GetSlowTaskDepth(), 1);
		EXPECT_TRUE(Scoped.IsInitialized());
	}
	EXPECT_FALSE(Context.IsSlowTaskActive());
}

TEST(FeedbackContextTest, ContextDestroyedWithOpenTasksReleasesThem)
{
	// Unscoped tasks belong to the context; scoped ones are only detached. Under
	// the address sanitizer a leak or a double free fails this test.
	FSlowTask* Scoped = nullptr;
	{
		// The scoped task sits between two unscoped ones, so the context is destroyed with both
		// kinds still open.
		FCountingFeedbackContext Context;
		Context.BeginSlowTask(FText(), false);
		Scoped = new FSlowTask(1.0f, FText(), true, &Context);
		Scoped->Initialize();
		Context.BeginSlowTask(FText(), false);
	}
	// Being detached, the task no longer counts as initialized, and deleting it must not reach the
	// context that is gone.
	EXPECT_FALSE(Scoped->IsInitialized());
	delete Scoped;
}

TEST(FeedbackContextTest, ConsoleContextDrawsNothingWhenStandardOutputIsNotATerminal)
{
	// Text buffered by earlier output must leave now, or it would be flushed into the file and
	// counted in its size.
	std::fflush(stdout);
	// A writable array, because mkstemp replaces the X characters with the name it chose.
	char Path[] = "/tmp/kx-console-feedback-XXXXXX";
	const int File = mkstemp(Path);
	ASSERT_GE(File, 0);
	// Keeps the real standard output reachable, so that it can be put back after the redirection.
	const int SavedStdout = dup(STDOUT_FILENO);
	ASSERT_GE(dup2(File, STDOUT_FILENO), 0);
	{
		FSlowTask Task(2.0f, FText::FromString(TEXT("Working")), true, &GetConsoleFeedbackContext());
		Task.Initialize();
		Task.MakeDialog();
		Task.EnterProgressFrame();
		Task.EnterProgressFrame();
	}
	// Flushed before the restore, so that anything the context printed lands in the file and not
	// on the real output.
	std::fflush(stdout);
	dup2(SavedStdout, STDOUT_FILENO);
	close(SavedStdout);
	const off_t Size = lseek(File, 0, SEEK_END);
	close(File);
	unlink(Path);
	EXPECT_EQ(Size, 0);
}

TEST(FeedbackContextTest, ConsoleContextRedrawsOneLineOnATerminalOnlyWhenThePercentageMoves)
{
	// The master side must be granted and unlocked before the terminal side can be opened.
	// O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
	const int Master = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(Master, 0);
	ASSERT_EQ(grantpt(Master), 0);
	ASSERT_EQ(unlockpt(Master), 0);
	const int Terminal = open(ptsname(Master), O_RDWR | O_NOCTTY);
	ASSERT_GE(Terminal, 0);

	std::fflush(stdout);
	const int SavedStdout = dup(STDOUT_FILENO);
	ASSERT_GE(dup2(Terminal, STDOUT_FILENO), 0);
	{
		// A fresh context, so its terminal test sees the pseudo-terminal.
		FConsoleFeedbackContext Console;
		// With 200 units, each frame moves the progress by half a percent, so every second frame
		// leaves the whole percentage unchanged.
		FSlowTask Task(200.0f, FText::FromString(TEXT("Working")), true, &Console);
		Task.Initialize();
		for (int32 Index = 0; Index < 200; ++Index)
		{
			Task.EnterProgressFrame();
		}
	}
	std::fflush(stdout);
	dup2(SavedStdout, STDOUT_FILENO);
	close(SavedStdout);
	close(Terminal);

	std::string Output;
	// Without blocking, read stops giving data once the output is drained, which ends the loop
	// instead of waiting for more.
	fcntl(Master, F_SETFL, O_NONBLOCK);
	char Buffer[4096];
	for (ssize_t Count; (Count = read(Master, Buffer, sizeof(Buffer))) > 0;)
	{
		Output.append(Buffer, static_cast<size_t>(Count));
	}
	close(Master);

	// 200 frames move the percentage through 0..99 in half steps: 100 redraws.
	size_t Redraws = 0;
	// The erase sequence is 3 characters long, so the search resumes right after each match.
	for (size_t Position = 0; (Position = Output.find("\x1b[K", Position)) != std::string::npos; Position += 3)
	{
		++Redraws;
	}
	EXPECT_EQ(Redraws, 100u);
	EXPECT_NE(Output.find("\rWorking   0%\x1b[K"), std::string::npos);
	// The percentage is padded to three columns. The last frame is entered with 199 of 200 units
	// closed, 99.5%, which is drawn as 99.
	EXPECT_NE(Output.find("\rWorking  99%\x1b[K"), std::string::npos);
	// The finished task ends its line.
	EXPECT_EQ(Output.back(), '\n');
}
