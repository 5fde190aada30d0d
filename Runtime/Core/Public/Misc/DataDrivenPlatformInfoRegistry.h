#pragma once

// FDataDrivenPlatformInfoRegistry: the platforms this engine knows, by name.
//
// The list is fixed at build time. Callers ask whether a name (for instance
// the name of a folder under a project's "Platforms" directory) is a platform;
// FName keys make that lookup ignore case.

#include "Containers/Map.h"
#include "CoreTypes.h"
#include "Names/Name.h"

struct FDataDrivenPlatformInfo
{
	// The platform's name as the engine spells it.
	FName PlatformName;
};

struct CORE_API FDataDrivenPlatformInfoRegistry
{
	// Every known platform, keyed by its name, in a fixed order. The map is
	// built on first use (thread-safe) and lives until the process ends.
	static const TMap<FName, FDataDrivenPlatformInfo>& GetAllPlatformInfos();
	// The platform of that name, or null.
	static const FDataDrivenPlatformInfo* FindPlatformInfo(const FName& PlatformName);
};
