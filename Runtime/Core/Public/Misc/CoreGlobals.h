#pragma once

// Process-wide flags of the engine core. They are plain flags set by the host
// on the main thread (and by tests); readers on other threads get no ordering.

#include "CoreTypes.h"

class FFeedbackContext;

// True while the process runs a commandlet instead of the game loop. Read it
// through IsRunningCommandlet().
extern bool PRIVATE_GIsRunningCommandlet;

// True once the engine has been asked to shut down.
extern bool GIsRequestingExit;

// The feedback context that shows progress to the user (see Misc/FeedbackContext.h).
extern FFeedbackContext* GWarn;

inline bool IsRunningCommandlet()
{
	return PRIVATE_GIsRunningCommandlet;
}

inline bool IsEngineExitRequested()
{
	return GIsRequestingExit;
}

// Asks the engine to shut down and logs the reason.
void RequestEngineExit(const TCHAR* ReasonString);
