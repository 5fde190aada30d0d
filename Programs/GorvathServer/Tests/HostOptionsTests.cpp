// The host's options: help spellings, values, and the warning list of
// arguments that are no option of the host or the engine.

#include "HostOptions.h"

#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
	// The text goes into the process-wide FCommandLine, which ParseHostOptions reads, so each call
	// replaces the command line of the call before.
	FHostOptions Parse(const TCHAR* CommandLine)
	{
		FCommandLine::Set(CommandLine);
		return ParseHostOptions();
	}
}

TEST(HostOptionsTest, EveryHelpSpellingAsksForHelp)
{
	// The last entry shows that case does not matter and that help may follow another option.
	for (const TCHAR* CommandLine : {TEXT("--help"), TEXT("-help"), TEXT("-h"), TEXT("-project=x.kproject -HELP")})
	{
		const FHostOptions Options = Parse(CommandLine);
		EXPECT_TRUE(Options.bShowHelp) << FString(CommandLine).ToUtf8();
		// Each help spelling must also count as known, or asking for help would bring a warning
		// with it.
		EXPECT_TRUE(Options.UnknownOptions.IsEmpty()) << FString(CommandLine).ToUtf8();
	}
	// Options match as whole words: "-helpme" starts with "-help" but asks for nothing.
	EXPECT_FALSE(Parse(TEXT("-helpme")).bShowHelp);
}

TEST(HostOptionsTest, KnownOptionsAreReadAndUnknownOnesListed)
{
	const FHostOptions Options = Parse(TEXT("-project=/p/Game.kproject -unattended -why=OnlineCore -report=/tmp/r.json -graph=/tmp/g.dot "
											"-EnablePlugins=A,B -DisablePlugins=C -ExceptPlugins=B -EnableAllPlugins -NoEnginePlugins "
											"PLUGIN=/x/P.kplugin -ini:Engine:[Core.System]:Paths=/c -enginedir=/e "
											"-Bogus --verbose stray -projectx=1"));
	EXPECT_EQ(Options.ProjectFile.ToUtf8(), "/p/Game.kproject");
	// "-enginedir=/e" comes back as "/e/", because folders are kept with their closing slash.
	EXPECT_EQ(Options.EngineDir.ToUtf8(), "/e/");
	EXPECT_EQ(Options.WhyPlugin.ToUtf8(), "OnlineCore");
	EXPECT_EQ(Options.ReportFile.ToUtf8(), "/tmp/r.json");
	EXPECT_EQ(Options.GraphFile.ToUtf8(), "/tmp/g.dot");
	EXPECT_TRUE(Options.bUnattended);
	EXPECT_FALSE(Options.bShowHelp);
	// An ASSERT, since the lines below index four entries. "-projectx=1" counts as unknown
	// although it begins like "-project=", and the list keeps the command line's order.
	ASSERT_EQ(Options.UnknownOptions.Num(), 4);
	EXPECT_EQ(Options.UnknownOptions[0].ToUtf8(), "-Bogus");
	EXPECT_EQ(Options.UnknownOptions[1].ToUtf8(), "--verbose");
	EXPECT_EQ(Options.UnknownOptions[2].ToUtf8(), "stray");
	EXPECT_EQ(Options.UnknownOptions[3].ToUtf8(), "-projectx=1");
}

TEST(HostOptionsTest, UsageNamesEveryOptionAndExitStatus)
{
	const std::string Usage = GetHostUsage();
	for (const char* Option : {"-project=", "-enginedir=", "-unattended", "-why=", "-report=", "-graph=", "--help", "-help", "-h",
			 "-EnablePlugins=", "-DisablePlugins=", "-EnableAllPlugins", "-ExceptPlugins=", "-NoEnginePlugins", "PLUGIN=", "-ini:"})
	{
		EXPECT_NE(Usage.find(Option), std::string::npos) << Option;
	}
	// The spaces around each digit tie the match to a status column, so a digit elsewhere in the
	// text does not satisfy it.
	for (const char* Status : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  ", "  6  "})
	{
		EXPECT_NE(Usage.find(Status), std::string::npos) << Status;
	}
}
