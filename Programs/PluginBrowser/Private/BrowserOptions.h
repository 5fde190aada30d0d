#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"

// What the plugin browser takes from its command line. The project and engine
// options are the host's, so the module starts the same way.
struct FBrowserOptions
{
	// Absolute path of the project file; empty to browse without a project.
	FString ProjectFile;
	// Absolute engine folder, ending in '/'.
	FString EngineDir;
	// The folder of the page's files, ending in '/'.
	FString PageDir;
	// 0 asks the system for a free port.
	int32 Port = 0;
	// Load plugin and game modules phase by phase, as the host does; off by
	// default, since browsing needs only discovery and the configuration pass.
	bool bLoadModules = false;
	bool bUnattended = false;
	bool bShowHelp = false;
	// Set when the command line cannot be used; the program prints it and stops.
	FString Error;
};

// Reads the command line (already stored in FCommandLine). Without
// "-enginedir=" the engine is <install>/Engine/ for <install>/Binaries/PluginBrowser;
// without "-pagedir=" the page is <install>/Binaries/PluginBrowserPage/.
FBrowserOptions ParseBrowserOptions();

const char* GetBrowserUsage();
