/*
 * Defines process-wide flags; an exit request only logs and sets one, stopping nothing itself.
 */
#include "Misc/CoreGlobals.h"

#include "Logging/Log.h"

bool PRIVATE_GIsRunningCommandlet = false;
bool GIsRequestingExit = false;

void RequestEngineExit(const TCHAR* ReasonString)
{
	KX_LOG(LogCore, Log, TEXT("Engine exit requested (reason: %s)"), ReasonString ? ReasonString : TEXT(""));
	GIsRequestingExit = true;
}
