#pragma once

// Engine-wide delegates that modules bind to or broadcast.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"

struct CORE_API FCoreDelegates
{
	// Gathers extra localization resource folders (each listener appends its own).
	static TMulticastDelegate<void(TArray<FString>&)> GatherAdditionalLocResPathsCallback;
	// Mounts one package file (path, read order); true when it was mounted.
	static TDelegate<bool(const FString&, int32)> MountPak;
	// A plugin of the project's mods folder was enabled.
	static TMulticastDelegate<void()> Dorn_OnModPluginLoaded;
};
