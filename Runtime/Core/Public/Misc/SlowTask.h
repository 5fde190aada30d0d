#pragma once

// FSlowTask: one scope of a long operation that reports progress.
//
//   FSlowTask SlowTask(Items.Num());
//   SlowTask.Initialize();
//   for (...) { SlowTask.EnterProgressFrame(1); ... }
//
// A task counts TotalAmountOfWork units. Each EnterProgressFrame closes the
// previous frame (its units become done) and opens a frame of the given size;
// tasks opened while a frame is open subdivide that frame. The task reports to
// its feedback context (GWarn unless given); with a null context or when
// disabled it only counts.

#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"

class FFeedbackContext;

class CORE_API FSlowTask
{
public:
	explicit FSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true,
		FFeedbackContext* InContext = GWarn);
	// The same with the feedback context given by reference (*GWarn).
	FSlowTask(float InAmountOfWork, const FText& InDefaultMessage, bool bInEnabled, FFeedbackContext& InContext)
		: FSlowTask(InAmountOfWork, InDefaultMessage, bInEnabled, &InContext)
	{
	}
	// Leaves the context's stack if still there.
	~FSlowTask();
	FSlowTask(const FSlowTask&) = delete;
	FSlowTask& operator=(const FSlowTask&) = delete;

	// Joins the context's stack as its innermost task. Repeated calls do nothing.
	void Initialize();
	// Leaves the context's stack. Repeated calls, and calls without Initialize, do nothing.
	void Destroy();
	// Asks the context to show this task in a dialog (once).
	void MakeDialog(bool bShowCancelButton = false);
	// Completes the open frame and opens one of ExpectedWorkThisFrame units
	// (clamped to the work left). Initializes the task first when needed.
	void EnterProgressFrame(float ExpectedWorkThisFrame = 1.0f, const FText& Text = FText());

	// The fraction of this task done, counting the open frame's nested tasks (0 to 1).
	float GetCurrentFraction() const;
	// The frame message when set, else the default message.
	const FText& GetCurrentMessage() const;
	bool IsInitialized() const { return bInitialized; }
	int32 GetNumFramesEntered() const { return NumFramesEntered; }
	FFeedbackContext* GetContext() const { return Context; }

	FText DefaultMessage;
	FText FrameMessage;
	float TotalAmountOfWork;
	// Units of the frames closed so far.
	float CompletedWork = 0.0f;
	// Size of the open frame.
	float CurrentFrameScope = 0.0f;
	bool bEnabled;

private:
	friend class FFeedbackContext;

	FFeedbackContext* Context;
	// The next task outwards on the context's stack.
	FSlowTask* Parent = nullptr;
	int32 NumFramesEntered = 0;
	bool bInitialized = false;
	bool bDialogRequested = false;
	// Opened by FFeedbackContext::BeginSlowTask and deleted by EndSlowTask.
	bool bOwnedByContext = false;
};
