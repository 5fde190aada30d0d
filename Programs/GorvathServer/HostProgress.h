#pragma once

// HostProgress: the start-up progress line. On a terminal it is one line,
// redrawn in place, whose percentage only moves forward (a nested task that
// ends may report less than was drawn; that is never shown) and that ends at
// 100 %. Log lines written meanwhile clear it, print, and redraw it. When
// standard output is not a terminal nothing is drawn at all.

#include "Misc/FeedbackContext.h"

#include <cstdio>

class FHostProgress final : public FFeedbackContext
{
public:
	// Draws on Output when bDraw; the host passes isatty(stdout).
	FHostProgress(std::FILE* InOutput, bool bInDraw) : Output(InOutput), bDraw(bInDraw) {}

	// Starts drawing: reports before this (tasks that run before the host's
	// own outer task, such as discovery's) are not shown.
	void Start() { bStarted = true; }
	// Draws 100 % and ends the line (nothing when nothing was drawn).
	void Finish();
	// Clears the line without finishing it (start-up stopped).
	void Abandon();
	// Writes a log line to ErrorOutput so that the progress line survives it.
	void WriteLogLine(std::FILE* ErrorOutput, const FString& Line);

	int32 GetDrawnPercent() const { return DrawnPercent; }

protected:
	void ProgressReported(float OverallProgress, const FText& Message) override;

private:
	void Draw();
	void Clear();

	std::FILE* Output;
	bool bDraw;
	bool bStarted = false;
	bool bLineShown = false;
	bool bFinished = false;
	// The highest percentage reached, -1 before the first report.
	int32 DrawnPercent = -1;
	FString DrawnMessage;
};
