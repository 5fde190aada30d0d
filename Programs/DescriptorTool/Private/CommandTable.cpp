// The table of DescriptorTool's commands and its usage text.

#include "ToolCommand.h"

#include "JsonCommands.h"

// Defined in DescriptorCommands.cpp.
namespace DescriptorCommands
{
	// These handlers are declared here by hand so that the table can take their addresses. The
	// parameter lists must stay equal to those of the definitions; a difference would declare
	// another overload and show up only when linking.
	int32 RunCheck(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunWrite(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

// Defined in ValidateCommands.cpp.
namespace ValidateCommands
{
	int32 RunValidate(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunUpdate(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunSchema(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

// Defined in NewPluginCommand.cpp.
namespace NewPluginCommand
{
	int32 RunNewPlugin(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

namespace
{
	// Asked-for help goes to Out with a success status. An unknown command name is a usage error,
	// so the same list goes to Err instead, where it cannot mix with output that a script reads.
	int32 RunHelp(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
	{
		if (Arguments.IsEmpty())
		{
			PrintToolUsage(Context.Out);
			return EToolExit::Success;
		}
		// The emptiness test above makes index 0 valid here.
		const FToolCommand* Command = FindToolCommand(Arguments[0].Raw);
		if (!Command)
		{
			std::fprintf(Context.Err, "DescriptorTool: unknown command '%s'.\n\n", Arguments[0].Raw.c_str());
			PrintToolUsage(Context.Err);
			return EToolExit::Usage;
		}
		PrintCommandHelp(Context.Out, *Command);
		return EToolExit::Success;
	}
}

// The one place where commands are registered: lookup, usage text and command help all read this
// table, and usage prints the rows in this order. A row holds the name, argument pattern, one-line
// summary, detailed help, two argument limits and the handler.
const TArray<FToolCommand>& GetToolCommands()
{
	// A function-local static is built once, on the first call, and lives until the program ends,
	// so references and FToolCommand pointers taken from it stay valid. The limits match the
	// argument patterns: "format" takes one FILE and has 1, 1; "help" takes an optional COMMAND
	// and has 0, 1; INDEX_NONE goes with patterns that set no upper limit.
	static const TArray<FToolCommand> Commands = {
		{"check", "FILE...", "Read each file (descriptors as descriptors, others as JSON) and print \"FILE: ok\" or \"FILE: error: TEXT\".",
			"Reads each file as the engine does: .kplugin, .kproject and .kpluginmanifest files with their own\n"
			"descriptor readers, other files as JSON documents. A project file the JSON reader refuses gets the\n"
			"reader's line and column added. Example: DescriptorTool check Plugins/*/*.kplugin\n",
			1, INDEX_NONE, &DescriptorCommands::RunCheck},
		{"validate", "[--json] [--strict] [-enginedir=DIR] [-project=FILE] FILE...",
			"Check descriptors for the mistakes loading lets through, each with FILE:LINE:COL.",
			"Reads each descriptor as the engine does (its failure text unchanged), then reports what the loader\n"
			"ignores or misreads: members of the wrong kind, unknown members (with a \"did you mean\"), texts that\n"
			"name no host type, phase, policy, target type, configuration or known platform, legacy keys, invalid\n"
			"UTF-8, and references to plugins missing from the engine and project folders. One finding a line:\n"
			"  FILE:LINE:COL: error|warning|note: MESSAGE [JSON-POINTER]\n"
			"Options:\n"
			"  --json            one JSON object a finding instead (file, line, column, pointer, severity, code, message)\n"
			"  --strict          warnings fail too\n"
			"  -enginedir=DIR    the engine folder whose Plugins/ references may name\n"
			"  -project=FILE     the project file whose Plugins/ folder references may name\n"
			"Exit status: 0 clean, 1 errors (or warnings with --strict), 2 wrong command line.\n"
			"Example: DescriptorTool validate -enginedir=Engine -project=Game/Game.kproject Game/Plugins/*/*.kplugin\n",
			0, INDEX_NONE, &ValidateCommands::RunValidate},
		{"format", "FILE", "Print the file in the descriptor layout (tabs, no final line feed).",
			"Prints a JSON file as the pretty writer writes descriptors: tabs, line feeds, no final line feed.\n",
			1, 1, &JsonCommands::RunFormat},
		{"write", "FILE", "Print a .kplugin or .kproject file as its descriptor writes it.",
			"Loads the descriptor and prints the text its record writes: what the engine would save.\n",
			1, 1, &DescriptorCommands::RunWrite},
		{"update", "[--force] FILE...", "Rewrite .kplugin files in place as the engine's update does, refusing to lose members.",
			"Rewrites each plugin descriptor as the engine's in-place update would (members it does not know are\n"
			"kept), and prints \"FILE: rewritten\" or \"FILE: unchanged\" for each. It refuses, with a finding per\n"
			"member, when the rewrite would drop or change a member the loader could not read (a member of the\n"
			"wrong kind, say); when any file is refused or fails, no file is written.\n"
			"Options:\n"
			"  --force           rewrite all the same (the findings are still printed, as warnings)\n"
			"Example: DescriptorTool update Plugins/*/*.kplugin\n",
			0, INDEX_NONE, &ValidateCommands::RunUpdate},
		{"new-plugin", "NAME [--module M] [--dir D]", "Make a plugin folder with a descriptor, a code module and its CMake snippet.",
			"Creates D/NAME (D is the current folder unless given) with NAME.kplugin, Source/M/M.cpp (a module\n"
			"with its entry point; M is NAME unless given) and CMakeLists.txt, which builds libM.so into the\n"
			"plugin's Binaries/Linux with karvex_add_plugin_module. Refuses a folder that already exists.\n"
			"Options:\n"
			"  --module M        name of the code module (letters, digits, '_')\n"
			"  --dir D           folder to make the plugin in, typically a project's Plugins folder\n"
			"Example: DescriptorTool new-plugin ArenaStats --dir Samples/SampleGame/Plugins\n",
			0, INDEX_NONE, &NewPluginCommand::RunNewPlugin},
		{"schema", "plugin|project|manifest|reference", "Print the JSON Schema of a descriptor format.",
			"Prints the JSON Schema (draft 2020-12) of .kplugin, .kproject or .kpluginmanifest files, made from\n"
			"the same member tables validate uses; the installed schemas are these texts. \"reference\" prints\n"
			"a short Markdown reference of every member, read from the schemas.\n",
			1, 1, &ValidateCommands::RunSchema},
		{"help", "[COMMAND]", "Print this text, or the details of one command.", "Prints the list of commands, or one command's details.\n",
			0, 1, &RunHelp},
	};
	return Commands;
}

// The match is exact and case-sensitive, so "Check" does not find "check". Returns null for an
// unknown name, which callers must test; otherwise the pointer goes into the static table and is
// not theirs to free.
const FToolCommand* FindToolCommand(const std::string& Name)
{
	for (const FToolCommand& Command : GetToolCommands())
	{
		// Name is a std::string, so this compares the characters and not the pointers.
		if (Name == Command.Name)
		{
			return &Command;
		}
	}
	return nullptr;
}

// The caller chooses the stream: Out when the user asked for the list, an error stream when it
// follows a complaint.
void PrintToolUsage(std::FILE* Stream)
{
	std::fprintf(Stream, "Usage: DescriptorTool COMMAND [ARGUMENTS]\n\nCommands:\n");
	for (const FToolCommand& Command : GetToolCommands())
	{
		// Testing the first character drops the separating space when a command has no arguments;
		// the "format" row gives "  format FILE" with its summary indented below. Arguments
		// therefore has to be a string, if need be an empty one, and never null.
		std::fprintf(Stream, "  %s%s%s\n      %s\n", Command.Name, *Command.Arguments ? " " : "", Command.Arguments, Command.Summary);
	}
	std::fprintf(Stream,
		"\n\"DescriptorTool help COMMAND\" or \"DescriptorTool COMMAND --help\" shows one command's details.\n"
		"Exit status: 0 when every file is fine, 1 when a file has a problem, 2 for a wrong command line.\n");
}

// Nothing is printed after Details, so each row's details text must end with its own line feed.
void PrintCommandHelp(std::FILE* Stream, const FToolCommand& Command)
{
	std::fprintf(Stream, "Usage: DescriptorTool %s%s%s\n\n%s\n%s", Command.Name, *Command.Arguments ? " " : "", Command.Arguments,
		Command.Summary, Command.Details);
}

// Compares the whole argument, so "-help" or "--help=check" is not taken as a request for help.
bool IsHelpArgument(const std::string& Argument)
{
	return Argument == "-h" || Argument == "--help";
}

// Returns the usage status so that a handler can report a problem and leave in one return
// statement. There is no context parameter, so the text goes to the process's stderr and not to a
// context's Err.
int32 CommandUsageError(const FToolCommand& Command, const std::string& Problem)
{
	std::fprintf(stderr, "DescriptorTool %s: %s\n\n", Command.Name, Problem.c_str());
	std::fprintf(stderr, "Usage: DescriptorTool %s %s\n\n", Command.Name, Command.Arguments);
	PrintToolUsage(stderr);
	return EToolExit::Usage;
}

// Writes by length, not as a format string, so percent signs and embedded zero bytes come out as
// they are. No line feed is added; callers put their own in the text.
void FToolContext::Write(std::FILE* Stream, const std::string& Utf8) const
{
	std::fwrite(Utf8.data(), 1, Utf8.size(), Stream);
}
