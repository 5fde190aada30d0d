#pragma once

#include "Logging/Log.h"

// The Projects module's log categories, made when the library is loaded and
// exported (hosts set their levels), like everything marked PROJECTS_API.
#pragma GCC visibility push(default)
DECLARE_LOG_CATEGORY_EXTERN(LogLatentCommands, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogPluginManager, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogProjectManager, Log, All);
#pragma GCC visibility pop
