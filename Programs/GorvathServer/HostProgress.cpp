/*
 * Redraws one progress line from the progress reports that arrive between Start and either Finish
 * or Abandon; later ones are dropped. bLineShown tells whether a line stands on the terminal, and
 * clearing, the redraw after log output and the closing newline all depend on it.
 */
#include "HostProgress.h"

#include <algorithm>
#include <cmath>

void FHostProgress::ProgressReported(float OverallProgress, const FText& Message)
{
	if (!bStarted || bFinished)
	{
		return;
	}
	// Rounded down, so 0.999 shows 99 and only a full 1.0 shows 100.
	const int32 Percent = std::clamp(static_cast<int32>(std::floor(OverallProgress * 100.0f)), 0, 100);
	// Only forward: a frame that closes may report the outer task's lower fraction for a moment.
	if (Percent <= DrawnPercent && (Percent < DrawnPercent || Message.ToString().Equals(DrawnMessage)))
	{
		return;
	}
	DrawnPercent = std::max(DrawnPercent, Percent);
	// An empty message leaves the last text on the line.
	if (!Message.IsEmpty())
	{
		DrawnMessage = Message.ToString();
	}
	Draw();
}

void FHostProgress::Draw()
{
	if (!bDraw)
	{
		return;
	}
	// Carriage return and erase-to-end-of-line redraw the one line.
	std::fprintf(Output, "\r%3d%% %s\x1b[K", static_cast<int>(std::max(DrawnPercent, 0)), DrawnMessage.ToUtf8().c_str());
	std::fflush(Output);
	bLineShown = true;
}

void FHostProgress::Clear()
{
	if (bLineShown)
	{
		std::fprintf(Output, "\r\x1b[K");
		std::fflush(Output);
	}
}

void FHostProgress::Finish()
{
	if (bFinished)
	{
		return;
	}
	DrawnPercent = 100;
	DrawnMessage = FString(TEXT("Start-up complete"));
	if (bLineShown)
	{
		Draw();
		std::fprintf(Output, "\n");
		std::fflush(Output);
	}
	bFinished = true;
	// Reset after Draw, which sets it again.
	bLineShown = false;
}

void FHostProgress::Abandon()
{
	Clear();
	bFinished = true;
	bLineShown = false;
}

void FHostProgress::WriteLogLine(std::FILE* ErrorOutput, const FString& Line)
{
	const bool bRedraw = bLineShown;
	Clear();
	std::fprintf(ErrorOutput, "%s\n", Line.ToUtf8().c_str());
	std::fflush(ErrorOutput);
	if (bRedraw)
	{
		Draw();
	}
}
