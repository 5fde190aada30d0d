#pragma once

// FFeedbackContext: where long operations report their progress.
//
// Progress is reported by FSlowTask scopes (Misc/SlowTask.h). The open scopes of
// one context form a stack, innermost last; the context works out the overall
// fraction done from the whole stack. Subclasses show progress by overriding
// the hooks; the base class shows nothing.
//
// A context and its tasks belong to one thread (the engine's main thread).

#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"

class FSlowTask;

class CORE_API FFeedbackContext
{
public:
	constexpr FFeedbackContext() = default;
	virtual ~FFeedbackContext();
	FFeedbackContext(const FFeedbackContext&) = delete;
	FFeedbackContext& operator=(const FFeedbackContext&) = delete;

	// Opens a task without a scope object, closed by the next EndSlowTask; such
	// tasks nest like scoped ones. The task counts 100 units of work, driven by
	// UpdateProgress.
	void BeginSlowTask(const FText& Task, bool bShowProgressDialog, bool bShowCancelButton = false);
	// Closes the innermost task opened by BeginSlowTask (and does nothing when there is none).
	void EndSlowTask();
	// Sets the progress of the innermost task opened by BeginSlowTask to
	// Numerator out of Denominator (ignored when there is no such task or the
	// denominator is not positive).
	void UpdateProgress(int32 Numerator, int32 Denominator);

	// Whether any task is open on this context.
	bool IsSlowTaskActive() const { return Innermost != nullptr; }
	// How many tasks are open.
	int32 GetSlowTaskDepth() const;
	// The fraction of the outermost task done so far (0 to 1), counting the
	// progress of the nested tasks inside its current frame; 0 when no task is open.
	float GetOverallProgress() const;
	// The message of the innermost task that has one (its frame message, else
	// its default message); empty when none has.
	FText GetCurrentMessage() const;

	// Whether the user asked to cancel; never in the base class.
	virtual bool ReceivedUserCancel() { return false; }

protected:
	// A task joined the stack (nested ones too); GetSlowTaskDepth includes it.
	virtual void SlowTaskStarted(const FSlowTask& Task) {}
	// A task asked to be shown in a dialog.
	virtual void DialogRequested(const FSlowTask& Task, bool bShowCancelButton) {}
	// A task entered a progress frame; called for every frame.
	virtual void ProgressFrameEntered(const FSlowTask& Task) {}
	// The overall progress changed (after each frame and each UpdateProgress).
	virtual void ProgressReported(float OverallProgress, const FText& Message) {}
	// A task is leaving the stack; GetSlowTaskDepth still includes it.
	virtual void SlowTaskFinished(const FSlowTask& Task) {}

private:
	friend class FSlowTask;

	void PushTask(FSlowTask& Task);
	void RemoveTask(FSlowTask& Task);
	void ReportProgress();
	FSlowTask* FindInnermostOwnedTask() const;

	// The open tasks as a list from the innermost outwards (FSlowTask::Parent).
	FSlowTask* Innermost = nullptr;
};

// Shows progress on standard output as one line redrawn in place, and only when
// standard output is a terminal; otherwise it draws nothing. GWarn points at
// one of these unless the host installs another context.
class CORE_API FConsoleFeedbackContext : public FFeedbackContext
{
public:
	constexpr FConsoleFeedbackContext() = default;

protected:
	void ProgressReported(float OverallProgress, const FText& Message) override;
	void SlowTaskFinished(const FSlowTask& Task) override;

private:
	bool IsDrawing();

	// -1 until the terminal test has run, then 0 or 1.
	int8 TerminalState = -1;
	bool bLineDrawn = false;
	// The last percentage drawn, so a redraw happens only when it changes.
	int32 LastPercent = -1;
};

// The console context GWarn starts with.
CORE_API FFeedbackContext& GetConsoleFeedbackContext();
