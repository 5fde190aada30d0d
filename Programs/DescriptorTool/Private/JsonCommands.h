#pragma once

// The JSON commands of DescriptorTool: check and format.

#include "ToolCommand.h"

namespace JsonCommands
{
	// Reads every file; prints "FILE: ok" or "FILE: error: TEXT" per file on
	// standard output. Failure when any file is not a JSON object document.
	int32 RunCheck(const TArray<FToolArgument>& Arguments, const FToolContext& Context);

	// Prints one file as the pretty writer writes it; on a problem prints the
	// check line on standard error instead and fails.
	int32 RunFormat(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}
