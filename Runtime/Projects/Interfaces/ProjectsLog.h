#pragma once

#include "Logging/Log.h"

// The Projects module's log categories, made when the library is loaded.
DECLARE_LOG_CATEGORY_EXTERN(LogLatentCommands, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogPluginManager, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogProjectManager, Log, All);
