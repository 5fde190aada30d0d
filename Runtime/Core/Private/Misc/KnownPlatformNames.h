#pragma once

// The platforms this engine knows, as the engine spells them. The data-driven
// platform registry lists them, and the name table holds them from its start,
// so a platform name always prints with this spelling, however a file or a
// caller wrote it first.

#include "CoreTypes.h"

namespace KnownPlatforms
{
	inline constexpr const TCHAR* Names[] = {
		TEXT("Linux"),
		TEXT("LinuxArm64"),
		TEXT("LinuxServer"),
		TEXT("LinuxClient"),
		TEXT("Windows"),
		TEXT("WindowsServer"),
		TEXT("WindowsClient"),
		TEXT("Mac"),
		TEXT("Android"),
		TEXT("IOS"),
		TEXT("TVOS"),
	};
}
