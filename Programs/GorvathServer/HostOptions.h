#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"

// What the host takes from its command line. The plugin options
// (-EnablePlugins= and the like) are read by the plugin manager itself; the
// host only knows their names so that it can warn about unknown ones.
struct FHostOptions
{
	// Absolute path of the project file; empty to run without a project.
	FString ProjectFile;
	// Absolute engine folder, ending in '/'.
	FString EngineDir;
	// -why=NAME: the plugin whose whole chain is printed.
	FString WhyPlugin;
	// -report=FILE.json and -graph=FILE.dot, absolute; empty when not asked for.
	FString ReportFile;
	FString GraphFile;
	bool bUnattended = false;
	bool bShowHelp = false;
	// Arguments that are no option of the host or the engine, as written.
	TArray<FString> UnknownOptions;
};

// Reads the command line (already stored in FCommandLine). The engine folder
// comes from "-enginedir=" or else from where the program is installed:
// <install>/Binaries/GorvathServer runs the engine in <install>/Engine/.
// "--help", "-help" and "-h" ask for the usage text.
FHostOptions ParseHostOptions();

// The usage text: every option and every exit status.
const char* GetHostUsage();
