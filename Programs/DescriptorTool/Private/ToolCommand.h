#pragma once

// The command table of DescriptorTool. Each command is one entry naming its
// argument form, a one-line summary and the function that runs it; adding a
// command means writing that function and adding its entry in CommandTable.cpp.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

#include <cstdio>
#include <string>

// Exit statuses shared by every command.
namespace EToolExit
{
	enum Type : int32
	{
		Success = 0,
		// The command ran and found a problem (a malformed file, say).
		Failure = 1,
		// The command line itself was wrong.
		Usage = 2,
	};
}

// Where a command writes. Text goes out as UTF-8.
struct FToolContext
{
	std::FILE* Out = stdout;
	std::FILE* Err = stderr;

	void Write(std::FILE* Stream, const std::string& Utf8) const;
	void Write(std::FILE* Stream, const FString& Text) const { Write(Stream, Text.ToUtf8()); }
};

// One command's arguments, each kept as the bytes it was given (for echoing
// back exactly) and as text (for file access).
struct FToolArgument
{
	std::string Raw;
	FString Text;
};

struct FToolCommand
{
	const char* Name;
	// The argument form shown in the usage text, e.g. "FILE...".
	const char* Arguments;
	const char* Summary;
	// The text of "help COMMAND": what the command does, its options, an example.
	const char* Details;
	int32 MinArguments;
	// INDEX_NONE: no upper bound.
	int32 MaxArguments;
	int32 (*Run)(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
};

// Every command, in the order the usage text lists them.
const TArray<FToolCommand>& GetToolCommands();
const FToolCommand* FindToolCommand(const std::string& Name);
void PrintToolUsage(std::FILE* Stream);
// The usage line and the details of one command.
void PrintCommandHelp(std::FILE* Stream, const FToolCommand& Command);
// Whether an argument asks for help ("-h", "--help").
bool IsHelpArgument(const std::string& Argument);
// A wrong command line: the problem and the command's usage on standard error; the usage status.
int32 CommandUsageError(const FToolCommand& Command, const std::string& Problem);
