#pragma once

#include "Containers/String.h"

// What the host takes from its command line.
struct FHostOptions
{
	// Absolute path of the project file; empty to run without a project.
	FString ProjectFile;
	// Absolute engine folder, ending in '/'.
	FString EngineDir;
	bool bUnattended = false;
	bool bShowHelp = false;
};

// Reads the command line (already stored in FCommandLine). The engine folder
// comes from "-enginedir=" or else from where the program is installed:
// <install>/Binaries/GorvathServer runs the engine in <install>/Engine/.
FHostOptions ParseHostOptions();

// The usage text.
const char* GetHostUsage();
