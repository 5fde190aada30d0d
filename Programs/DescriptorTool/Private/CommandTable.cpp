// The table of DescriptorTool's commands and its usage text.

#include "ToolCommand.h"

#include "JsonCommands.h"

// Defined in DescriptorCommands.cpp.
namespace DescriptorCommands
{
	int32 RunCheck(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunWrite(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunUpdate(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

namespace
{
	int32 RunHelp(const TArray<FToolArgument>&, const FToolContext& Context)
	{
		PrintToolUsage(Context.Out);
		return EToolExit::Success;
	}
}

const TArray<FToolCommand>& GetToolCommands()
{
	static const TArray<FToolCommand> Commands = {
		{"check", "FILE...", "Read each file (descriptors as descriptors, others as JSON) and print \"FILE: ok\" or \"FILE: error: TEXT\".", 1, INDEX_NONE,
			&DescriptorCommands::RunCheck},
		{"format", "FILE", "Print the file in the descriptor layout (tabs, no final line feed).", 1, 1,
			&JsonCommands::RunFormat},
		{"write", "FILE", "Print a .kplugin or .kproject file as its descriptor writes it.", 1, 1, &DescriptorCommands::RunWrite},
		{"update", "FILE", "Rewrite a .kplugin file in place from its own contents.", 1, 1, &DescriptorCommands::RunUpdate},
		{"help", "", "Print this text.", 0, 0, &RunHelp},
	};
	return Commands;
}

const FToolCommand* FindToolCommand(const std::string& Name)
{
	for (const FToolCommand& Command : GetToolCommands())
	{
		if (Name == Command.Name)
		{
			return &Command;
		}
	}
	return nullptr;
}

void PrintToolUsage(std::FILE* Stream)
{
	std::fprintf(Stream, "Usage: DescriptorTool COMMAND [ARGUMENTS]\n\nCommands:\n");
	for (const FToolCommand& Command : GetToolCommands())
	{
		const std::string Form = std::string(Command.Name) + (*Command.Arguments ? " " : "") + Command.Arguments;
		std::fprintf(Stream, "  %-18s %s\n", Form.c_str(), Command.Summary);
	}
	std::fprintf(Stream,
		"\nExit status: 0 when every file is fine, 1 when a file has a problem, 2 for a wrong command line.\n");
}

void FToolContext::Write(std::FILE* Stream, const std::string& Utf8) const
{
	std::fwrite(Utf8.data(), 1, Utf8.size(), Stream);
}
