#include "Misc/SlowTask.h"

#include "Misc/FeedbackContext.h"

#include <algorithm>

FSlowTask::FSlowTask(float InAmountOfWork, const FText& InDefaultMessage, bool bInEnabled, FFeedbackContext* InContext)
	: DefaultMessage(InDefaultMessage)
	, TotalAmountOfWork(InAmountOfWork)
	, bEnabled(bInEnabled)
	, Context(InContext)
{
}

FSlowTask::~FSlowTask()
{
	Destroy();
}

void FSlowTask::Initialize()
{
	if (bInitialized)
	{
		return;
	}
	bInitialized = true;
	// A disabled task, or one without a context, counts its work but shows nothing.
	if (bEnabled && Context)
	{
		Context->PushTask(*this);
	}
}

void FSlowTask::Destroy()
{
	if (!bInitialized)
	{
		return;
	}
	bInitialized = false;
	if (bEnabled && Context)
	{
		Context->RemoveTask(*this);
	}
}

void FSlowTask::MakeDialog(bool bShowCancelButton)
{
	if (!bInitialized)
	{
		Initialize();
	}
	if (bDialogRequested || !bEnabled || !Context)
	{
		return;
	}
	bDialogRequested = true;
	Context->DialogRequested(*this, bShowCancelButton);
}

void FSlowTask::EnterProgressFrame(float ExpectedWorkThisFrame, const FText& Text)
{
	if (!bInitialized)
	{
		Initialize();
	}
	CompletedWork += CurrentFrameScope;
	// The frame may not claim more than the work left, so the fraction never passes 1.
	const float WorkLeft = std::max(TotalAmountOfWork - CompletedWork, 0.0f);
	CurrentFrameScope = std::clamp(ExpectedWorkThisFrame, 0.0f, WorkLeft);
	FrameMessage = Text;
	++NumFramesEntered;
	if (bEnabled && Context)
	{
		Context->ProgressFrameEntered(*this);
		Context->ReportProgress();
	}
}

float FSlowTask::GetCurrentFraction() const
{
	if (TotalAmountOfWork <= 0.0f)
	{
		return 0.0f;
	}
	// The task nested directly inside this one fills part of the open frame.
	float NestedFraction = 0.0f;
	if (bInitialized && bEnabled && Context)
	{
		for (const FSlowTask* Task = Context->Innermost; Task; Task = Task->Parent)
		{
			if (Task->Parent == this)
			{
				NestedFraction = Task->GetCurrentFraction();
				break;
			}
		}
	}
	const float Done = CompletedWork + CurrentFrameScope * NestedFraction;
	return std::clamp(Done / TotalAmountOfWork, 0.0f, 1.0f);
}

const FText& FSlowTask::GetCurrentMessage() const
{
	return FrameMessage.IsEmpty() ? DefaultMessage : FrameMessage;
}
