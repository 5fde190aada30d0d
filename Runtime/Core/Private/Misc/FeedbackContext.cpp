#include "Misc/FeedbackContext.h"

#include "Misc/SlowTask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
	// Constant-initialised (constexpr constructor), so GWarn is valid before any
	// static constructor runs, and never destroyed where the compiler can say
	// so, so it stays valid until the process ends.
#if defined(__clang__)
	[[clang::no_destroy]]
#endif
	constinit FConsoleFeedbackContext ConsoleFeedbackContext;
}

FFeedbackContext* GWarn = &ConsoleFeedbackContext;

FFeedbackContext& GetConsoleFeedbackContext()
{
	return ConsoleFeedbackContext;
}

FFeedbackContext::~FFeedbackContext()
{
	// Tasks opened with BeginSlowTask and never ended belong to the context.
	// Scoped tasks still open are only detached: their owners destroy them.
	while (Innermost)
	{
		FSlowTask* Task = Innermost;
		Innermost = Task->Parent;
		Task->Parent = nullptr;
		Task->bInitialized = false;
		if (Task->bOwnedByContext)
		{
			delete Task;
		}
	}
}

void FFeedbackContext::BeginSlowTask(const FText& Task, bool bShowProgressDialog, bool bShowCancelButton)
{
	FSlowTask* NewTask = new FSlowTask(100.0f, Task, true, this);
	NewTask->bOwnedByContext = true;
	NewTask->Initialize();
	if (bShowProgressDialog)
	{
		NewTask->MakeDialog(bShowCancelButton);
	}
}

void FFeedbackContext::EndSlowTask()
{
	if (FSlowTask* Task = FindInnermostOwnedTask())
	{
		delete Task;
	}
}

void FFeedbackContext::UpdateProgress(int32 Numerator, int32 Denominator)
{
	FSlowTask* Task = FindInnermostOwnedTask();
	if (!Task || Denominator <= 0)
	{
		return;
	}
	const float Fraction = std::clamp(static_cast<float>(Numerator) / static_cast<float>(Denominator), 0.0f, 1.0f);
	Task->CompletedWork = Task->TotalAmountOfWork * Fraction;
	Task->CurrentFrameScope = 0.0f;
	ReportProgress();
}

int32 FFeedbackContext::GetSlowTaskDepth() const
{
	int32 Depth = 0;
	for (const FSlowTask* Task = Innermost; Task; Task = Task->Parent)
	{
		++Depth;
	}
	return Depth;
}

float FFeedbackContext::GetOverallProgress() const
{
	const FSlowTask* Outermost = Innermost;
	while (Outermost && Outermost->Parent)
	{
		Outermost = Outermost->Parent;
	}
	return Outermost ? Outermost->GetCurrentFraction() : 0.0f;
}

FText FFeedbackContext::GetCurrentMessage() const
{
	for (const FSlowTask* Task = Innermost; Task; Task = Task->Parent)
	{
		const FText& Message = Task->GetCurrentMessage();
		if (!Message.IsEmpty())
		{
			return Message;
		}
	}
	return FText();
}

void FFeedbackContext::PushTask(FSlowTask& Task)
{
	Task.Parent = Innermost;
	Innermost = &Task;
	SlowTaskStarted(Task);
}

void FFeedbackContext::RemoveTask(FSlowTask& Task)
{
	SlowTaskFinished(Task);
	// Normally the task is the innermost one; one closed out of order is unlinked
	// where it stands, and the tasks inside it move out to its parent.
	if (Innermost == &Task)
	{
		Innermost = Task.Parent;
	}
	else
	{
		for (FSlowTask* Inner = Innermost; Inner; Inner = Inner->Parent)
		{
			if (Inner->Parent == &Task)
			{
				Inner->Parent = Task.Parent;
				break;
			}
		}
	}
	Task.Parent = nullptr;
	if (Innermost)
	{
		ReportProgress();
	}
}

void FFeedbackContext::ReportProgress()
{
	ProgressReported(GetOverallProgress(), GetCurrentMessage());
}

FSlowTask* FFeedbackContext::FindInnermostOwnedTask() const
{
	for (FSlowTask* Task = Innermost; Task; Task = Task->Parent)
	{
		if (Task->bOwnedByContext)
		{
			return Task;
		}
	}
	return nullptr;
}

bool FConsoleFeedbackContext::IsDrawing()
{
	if (TerminalState < 0)
	{
		TerminalState = isatty(STDOUT_FILENO) ? 1 : 0;
	}
	return TerminalState == 1;
}

void FConsoleFeedbackContext::ProgressReported(float OverallProgress, const FText& Message)
{
	if (!IsDrawing())
	{
		return;
	}
	// Redraw only when the whole percentage moves, so tight loops cost no output.
	const int32 Percent = static_cast<int32>(std::floor(OverallProgress * 100.0f));
	if (Percent == LastPercent)
	{
		return;
	}
	LastPercent = Percent;
	const std::string Text = Message.ToString().ToUtf8();
	// Carriage return and erase-to-end-of-line redraw the one progress line.
	std::printf("\r%s%s%3d%%\x1b[K", Text.c_str(), Text.empty() ? "" : " ", static_cast<int>(Percent));
	std::fflush(stdout);
	bLineDrawn = true;
}

void FConsoleFeedbackContext::SlowTaskFinished(const FSlowTask& Task)
{
	// Only the outermost task ends the line; nested ones end inside it.
	if (GetSlowTaskDepth() != 1)
	{
		return;
	}
	if (bLineDrawn)
	{
		std::printf("\n");
		std::fflush(stdout);
	}
	bLineDrawn = false;
	LastPercent = -1;
}
