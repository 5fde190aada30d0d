#pragma once

// The host's exit statuses. Each failure stops start-up at its first
// occurrence, so a status names the one thing that went wrong.

#include "CoreTypes.h"

namespace EHostExitStatus
{
	enum Type : int32
	{
		// Every phase loaded; the report was written.
		Success = 0,
		// The project file could not be read (missing, not JSON, not a project).
		ProjectNotLoaded = 1,
		// A plugin that had to be enabled could not be (missing, sealed or
		// disallowed dependency...), whether a question was answered No or an
		// unattended run ended on the plugin manager's fatal line.
		PluginNotEnabled = 2,
		// The Projects module itself could not be loaded.
		ProjectsModuleNotLoaded = 3,
		// A plugin's or the game's code module failed to load.
		ModuleNotLoaded = 4,
		// A fatal line ended the run at any other point.
		FatalError = 5,
		// Start-up completed, but -report= or -graph= could not be written (a
		// failed start-up keeps its own status).
		OutputNotWritten = 6,
	};
}

// One line for the status: "a plugin that had to be enabled could not be".
const char* DescribeHostExitStatus(int32 Status);
