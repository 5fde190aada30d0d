#pragma once

// What one start-up configuration pass hands to the per-plugin mount work.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

#include <mutex>

class FPlugin;

struct FPluginMountContext
{
	// The plugins whose configuration and package files are mounted, by index.
	TArray<TSharedRef<FPlugin>> MountList;
	// Held around every use of the global configuration cache.
	std::recursive_mutex ConfigLock;
	// Held around every package mount and every change of the mounted-package list.
	std::recursive_mutex PakLock;
	// Base names of configuration files that plugins may not layer onto.
	TArray<FString> ConfigFilesPluginsCannotOverride;
};
