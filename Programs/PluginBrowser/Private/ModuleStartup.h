#pragma once

#include "BrowserOptions.h"
#include "Containers/String.h"

// Starts the Projects module the way the host does: the engine's folders and
// configuration, the module library, the project, discovery and the
// configuration pass (which enables and mounts plugins). Plugin and game
// modules are loaded phase by phase only with bLoadModules. Returns false
// with a message when the module or the project cannot be loaded.
bool StartProjectsModule(const FBrowserOptions& Options, FString& OutError);
