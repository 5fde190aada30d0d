#pragma once

// Engine-wide delegates that modules bind to or broadcast. Each is made on
// first use and lives until the process ends (see TStaticDelegate).

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"

struct CORE_API FCoreDelegates
{
	// Gathers extra localization resource folders (each listener appends its own).
	static const TStaticDelegate<TMulticastDelegate<void(TArray<FString>&)>> GatherAdditionalLocResPathsCallback;
	// Mounts one package file (path, read order); true when it was mounted.
	static const TStaticDelegate<TDelegate<bool(const FString&, int32)>> MountPak;
	// A plugin of the project's mods folder was enabled.
	static const TStaticDelegate<TMulticastDelegate<void()>> Dorn_OnModPluginLoaded;
};
