// DescriptorTool's entry point: picks the command from the table and runs it.

#include "ToolCommand.h"

#include <cstdio>
#include <string>

// Turns the first argument into an entry of the command table, packs the remaining ones into
// FToolArgument pairs and hands them to the entry's Run, whose status becomes the process exit
// status. Lookup comes first, because both the help shortcut and the argument count limits belong
// to the entry that was found. A missing or unknown command, or a wrong count, prints usage on
// standard error and returns 2 before any command has run.
int main(int ArgumentCount, char** ArgumentValues)
{
	const FToolContext Context;
	if (ArgumentCount < 2)
	{
		std::fprintf(stderr, "DescriptorTool: no command given.\n\n");
		PrintToolUsage(stderr);
		return EToolExit::Usage;
	}

	std::string Name = ArgumentValues[1];
	if (IsHelpArgument(Name))
	{
		Name = "help";
	}
	const FToolCommand* Command = FindToolCommand(Name);
	if (!Command)
	{
		std::fprintf(stderr, "DescriptorTool: unknown command '%s'.\n\n", Name.c_str());
		PrintToolUsage(stderr);
		return EToolExit::Usage;
	}

	TArray<FToolArgument> Arguments;
	for (int32 Index = 2; Index < ArgumentCount; ++Index)
	{
		// "-h" or "--help" anywhere after a command asks for that command's details.
		if (IsHelpArgument(ArgumentValues[Index]) && Command->Name != std::string("help"))
		{
			// This comes before the count check, so "check --help" works although it names no
			// file. The help command itself is let through and receives the flag as an ordinary
			// argument.
			PrintCommandHelp(stdout, *Command);
			return EToolExit::Success;
		}
		const std::string Raw = ArgumentValues[Index];
		Arguments.Add(FToolArgument{Raw, FString::FromUtf8(Raw.data(), static_cast<int64>(Raw.size()))});
	}
	const int32 Count = Arguments.Num();
	if (Count < Command->MinArguments || (Command->MaxArguments != INDEX_NONE && Count > Command->MaxArguments))
	{
		std::fprintf(stderr, "DescriptorTool: '%s' takes %s.\n\n", Command->Name,
			*Command->Arguments ? Command->Arguments : "no arguments");
		PrintToolUsage(stderr);
		return EToolExit::Usage;
	}

	const int32 Status = Command->Run(Arguments, Context);
	std::fflush(stdout);
	std::fflush(stderr);
	return Status;
}
