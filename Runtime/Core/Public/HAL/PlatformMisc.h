#pragma once

// Facts about the platform the engine runs on.

#include "CoreTypes.h"

struct FGenericPlatformMisc
{
	// The name the build tools give the running platform, as descriptor files
	// list it in their platform lists.
	static const TCHAR* GetKBTPlatform() { return TEXT("LinuxServer"); }
};

using FPlatformMisc = FGenericPlatformMisc;
