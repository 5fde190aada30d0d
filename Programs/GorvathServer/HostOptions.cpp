/*
 * Turns the stored command line into FHostOptions and holds the texts for usage and exit statuses.
 * Parsing goes over the command line twice: first each option is looked up by name, then every
 * token is walked to collect those that no table knows. The second pass changes no setting except
 * for "--help", so an unknown option never stops the host here.
 */
#include "HostOptions.h"

#include "HostExitStatus.h"

#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"


namespace
{
	// Options that take a value, without their switch character.
	const TCHAR* const ValueOptions[] = {
		TEXT("project="), TEXT("enginedir="), TEXT("why="), TEXT("report="), TEXT("graph="),
		TEXT("EnablePlugins="), TEXT("DisablePlugins="), TEXT("ExceptPlugins="), TEXT("PLUGIN="),
	};
	// Switches carry no value and are compared as whole words, unlike the value options above,
	// which are compared by their beginning. An option missing from both tables is reported as
	// unknown even if ParseHostOptions reads it.
	const TCHAR* const Switches[] = {
		TEXT("unattended"), TEXT("EnableAllPlugins"), TEXT("NoEnginePlugins"), TEXT("help"), TEXT("h"),
	};

	FString AsDirectory(FString Path)
	{
		// Made absolute first, then closed with '/', because callers append to the folder
		// directly, as in EngineDir + "Saved/". A path that already ends in '/' gets no second
		// one.
		Path = FPaths::ConvertRelativePathToFull(Path);
		if (!Path.EndsWith(FString(TEXT("/"))))
		{
			Path += TEXT("/");
		}
		return Path;
	}

	// Decides only whether a token is worth a warning; the value itself is not checked. A bare
	// word without '-' or '/' in front is unknown, PLUGIN= excepted.
	bool IsKnownOption(const FString& Token)
	{
		// "PLUGIN=" is read with or without a switch character.
		if (Token.StartsWith(FString(TEXT("PLUGIN="))))
		{
			return true;
		}
		if (Token.IsEmpty() || (Token[0] != u'-' && Token[0] != u'/'))
		{
			return false;
		}
		// Drops exactly one switch character, so "-project=X" is compared as "project=X" while
		// "--help" becomes "-help" and matches nothing.
		const FString Body = Token.RightChop(1);
		// The rest of the token names a file, section and key, so the prefix is all that can be
		// compared.
		if (Body.StartsWith(FString(TEXT("ini:"))))
		{
			return true;
		}
		for (const TCHAR* Option : ValueOptions)
		{
			// The '=' is part of the table entry: "-report=a.json" is known, "-report" alone is
			// not.
			if (Body.StartsWith(FString(Option)))
			{
				return true;
			}
		}
		for (const TCHAR* Switch : Switches)
		{
			if (Body.Equals(FString(Switch), ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	// Gives an absolute path, or an empty string both when the option is absent and when nothing
	// follows its '='. Callers therefore need only test for empty.
	FString ReadPathOption(const TCHAR* CommandLine, const TCHAR* Option)
	{
		FString Value;
		if (FParse::Value(CommandLine, Option, Value, false) && !Value.IsEmpty())
		{
			return FPaths::ConvertRelativePathToFull(Value);
		}
		return FString();
	}
}

FHostOptions ParseHostOptions()
{
	FHostOptions Options;
	const TCHAR* CommandLine = FCommandLine::Get();

	Options.bUnattended = FParse::Param(CommandLine, TEXT("unattended"));
	Options.bShowHelp = FParse::Param(CommandLine, TEXT("help")) || FParse::Param(CommandLine, TEXT("h"));
	Options.ProjectFile = ReadPathOption(CommandLine, TEXT("-project="));
	Options.ReportFile = ReadPathOption(CommandLine, TEXT("-report="));
	Options.GraphFile = ReadPathOption(CommandLine, TEXT("-graph="));
	// Names a plugin, not a file, so it is kept as written and not resolved to a path.
	FParse::Value(CommandLine, TEXT("-why="), Options.WhyPlugin, false);

	FString EngineDir;
	// An empty "-enginedir=" counts as not given and falls back to the folder beside the program's
	// own.
	if (FParse::Value(CommandLine, TEXT("-enginedir="), EngineDir, false) && !EngineDir.IsEmpty())
	{
		Options.EngineDir = AsDirectory(EngineDir);
	}
	else
	{
		Options.EngineDir = AsDirectory(FPlatformProcess::BaseDir() / TEXT("../Engine"));
	}

	// FParse::Token moves Stream forward past each token it reads, so the loop walks a copy of the
	// pointer and ends when no token is left.
	const TCHAR* Stream = CommandLine;
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		// Has to come before IsKnownOption, which strips a single '-' and would list "--help" as
		// unknown.
		if (Token.Equals(FString(TEXT("--help")), ESearchCase::IgnoreCase))
		{
			Options.bShowHelp = true;
		}
		else if (!IsKnownOption(Token))
		{
			Options.UnknownOptions.Add(Token);
		}
	}
	return Options;
}

// Written by hand, apart from the option tables above and the texts of DescribeHostExitStatus: a
// new option or status has to be added in each place.
const char* GetHostUsage()
{
	return "Usage: GorvathServer [options]\n"
		   "Starts the engine's Projects module the way the dedicated server does: loads the project,\n"
		   "discovers, enables and mounts plugins, loads plugin and game modules phase by phase, and\n"
		   "reports what it did and why.\n"
		   "\n"
		   "Host options:\n"
		   "  -project=PATH.kproject  the project to run (without it, engine plugins only)\n"
		   "  -enginedir=DIR          the engine folder (default: ../Engine from the program's folder)\n"
		   "  -unattended             nobody is there to answer: every question takes its safe answer\n"
		   "                          (No), and a plugin that cannot be enabled ends start-up on the\n"
		   "                          plugin manager's fatal line (exit status 2) instead of a question.\n"
		   "                          Without it, questions wait for y/n when standard input is a\n"
		   "                          terminal and take the safe answer when it is not.\n"
		   "  -why=NAME               print the full chain for one plugin and its modules\n"
		   "  -report=FILE.json       write the whole start-up report, with timings, as JSON\n"
		   "  -graph=FILE.dot         write the enabled plugins and their references as a Graphviz\n"
		   "                          graph, and FILE.svg beside it when Graphviz's dot is installed\n"
		   "  --help, -help, -h       print this text and exit\n"
		   "\n"
		   "Plugin options (read by the plugin manager):\n"
		   "  -EnablePlugins=A,B      enable these plugins, before the project's references\n"
		   "  -DisablePlugins=A,B     disable these plugins, before the project's references\n"
		   "  -EnableAllPlugins       request every discovered plugin: those that cannot be enabled\n"
		   "                          are skipped, and failing modules are only logged\n"
		   "  -ExceptPlugins=A,B      leave these out of -EnablePlugins= and -EnableAllPlugins\n"
		   "  -NoEnginePlugins        ignore the project's references and the plugins enabled by default\n"
		   "  PLUGIN=PATH.kplugin     also search this descriptor's folder for plugins (may repeat)\n"
		   "  -ini:FILE:[SECTION]:KEY=VALUE  override a configuration value\n"
		   "\n"
		   "An unknown option is reported as a warning and ignored. On a terminal, start-up progress\n"
		   "is shown on one line; nothing is drawn when standard output is not a terminal.\n"
		   "\n"
		   "Exit statuses:\n"
		   "  0  start-up complete\n"
		   "  1  the project file could not be read\n"
		   "  2  a plugin that had to be enabled could not be (question answered No, or unattended)\n"
		   "  3  the Projects module could not be loaded\n"
		   "  4  a plugin's or the game's code module failed to load\n"
		   "  5  a fatal error ended the run\n"
		   "  6  -report= or -graph= could not be written\n";
}

// The texts have no capital or full stop because the host sets them into a sentence: status 1
// gives "Exit status 1: the project file could not be read."
const char* DescribeHostExitStatus(int32 Status)
{
	switch (Status)
	{
	case EHostExitStatus::Success: return "start-up complete";
	case EHostExitStatus::ProjectNotLoaded: return "the project file could not be read";
	case EHostExitStatus::PluginNotEnabled: return "a plugin that had to be enabled could not be";
	case EHostExitStatus::ProjectsModuleNotLoaded: return "the Projects module could not be loaded";
	case EHostExitStatus::ModuleNotLoaded: return "a plugin's or the game's code module failed to load";
	case EHostExitStatus::FatalError: return "a fatal error ended the run";
	case EHostExitStatus::OutputNotWritten: return "-report= or -graph= could not be written";
	}
	// The parameter is a plain int32, so numbers outside the enumeration can arrive and end here.
	return "unknown";
}
