#pragma once

// Process-wide flags of the engine core. They are plain flags set by the host
// on the main thread (and by tests); readers on other threads get no ordering.

#include "CoreTypes.h"

class FFeedbackContext;

// True while the process runs a commandlet instead of the game loop. Read it
// through IsRunningCommandlet().
extern CORE_API bool PRIVATE_GIsRunningCommandlet;

// True once the engine has been asked to shut down.
extern CORE_API bool GIsRequestingExit;

// The feedback context that shows progress to the user (see Misc/FeedbackContext.h).
extern CORE_API FFeedbackContext* GWarn;

inline bool IsRunningCommandlet()
{
	return PRIVATE_GIsRunningCommandlet;
}

inline bool IsEngineExitRequested()
{
	return GIsRequestingExit;
}

// Asks the engine to shut down and logs the reason.
CORE_API void RequestEngineExit(const TCHAR* ReasonString);
