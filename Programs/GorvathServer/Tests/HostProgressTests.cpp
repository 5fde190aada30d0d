// The progress line: redrawn in place, only forward, ending at 100 %, and
// silent when it may not draw.

#include "HostProgress.h"

#include "Misc/SlowTask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace
{
	std::string ReadAll(std::FILE* File)
	{
		std::fflush(File);
		std::rewind(File);
		std::string Text;
		char Buffer[4096];
		size_t Count = 0;
		while ((Count = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
		{
			Text.append(Buffer, Count);
		}
		return Text;
	}

	// Phases with nested tasks that end, as the plugin manager's do: each
	// one's end reports the outer task's lower fraction for a moment.
	void RunNestedStartup(FHostProgress& Progress)
	{
		FSlowTask Outer(3.0f, FText(), true, &Progress);
		Outer.Initialize();
		for (int32 Phase = 0; Phase < 3; ++Phase)
		{
			Outer.EnterProgressFrame(1.0f, FText::FromString(FString::Printf(TEXT("phase %d"), Phase)));
			FSlowTask Inner(4.0f, FText(), true, &Progress);
			Inner.Initialize();
			for (int32 Step = 0; Step < 4; ++Step)
			{
				Inner.EnterProgressFrame(1.0f);
			}
			Inner.EnterProgressFrame(0.0f);
		}
	}
}

TEST(HostProgressTest, OneLineThatOnlyMovesForwardAndEndsAtOneHundred)
{
	std::FILE* Output = std::tmpfile();
	ASSERT_NE(Output, nullptr);
	FHostProgress Progress(Output, true);
	{
		// Before Start nothing is drawn.
		FSlowTask Early(1.0f, FText(), true, &Progress);
		Early.EnterProgressFrame(1.0f);
	}
	Progress.Start();
	RunNestedStartup(Progress);
	Progress.Finish();
	const std::string Text = ReadAll(Output);
	std::fclose(Output);

	// Every draw starts with a carriage return; the only line feed is the last character.
	EXPECT_EQ(Text.find('\n'), Text.size() - 1) << Text;
	const std::regex Draw("\r *([0-9]+)% ([^\r\x1b]*)\x1b\\[K");
	int Previous = -1;
	int Draws = 0;
	std::string LastMessage;
	for (std::sregex_iterator It(Text.begin(), Text.end(), Draw), End; It != End; ++It)
	{
		const int Percent = std::stoi((*It)[1].str());
		EXPECT_GE(Percent, Previous) << Text;
		Previous = Percent;
		LastMessage = (*It)[2].str();
		++Draws;
	}
	EXPECT_GT(Draws, 3);
	EXPECT_EQ(Previous, 100);
	EXPECT_EQ(LastMessage, "Start-up complete");
}

TEST(HostProgressTest, DrawsNothingWhenNotOnATerminal)
{
	std::FILE* Output = std::tmpfile();
	ASSERT_NE(Output, nullptr);
	FHostProgress Progress(Output, false);
	Progress.Start();
	RunNestedStartup(Progress);
	Progress.WriteLogLine(Output, FString(TEXT("a log line")));
	Progress.Finish();
	EXPECT_EQ(ReadAll(Output), "a log line\n");
	EXPECT_EQ(Progress.GetDrawnPercent(), 100);
	std::fclose(Output);
}

TEST(HostProgressTest, LogLinesClearTheLineAndRedrawIt)
{
	std::FILE* Output = std::tmpfile();
	ASSERT_NE(Output, nullptr);
	FHostProgress Progress(Output, true);
	Progress.Start();
	{
		FSlowTask Task(2.0f, FText(), true, &Progress);
		Task.EnterProgressFrame(1.0f, FText::FromString(FString(TEXT("working"))));
		Task.EnterProgressFrame(1.0f, FText::FromString(FString(TEXT("working"))));
		Progress.WriteLogLine(Output, FString(TEXT("LogX: hello")));
	}
	Progress.Abandon();
	const std::string Text = ReadAll(Output);
	std::fclose(Output);
	EXPECT_NE(Text.find(" 50% working\x1b[K\r\x1b[KLogX: hello\n\r 50% working\x1b[K"), std::string::npos) << Text;
	// Abandoning clears the line and ends nothing with a line feed.
	EXPECT_TRUE(Text.ends_with("\r\x1b[K")) << Text;
}
