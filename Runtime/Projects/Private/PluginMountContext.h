#pragma once

// What one start-up configuration pass hands to the per-plugin mount work.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FPlugin;

// What the file system holds of one plugin's configuration and package files,
// and the names its mount work builds from them: found before that work runs,
// so the plugins' look-ups can be made on other threads while the mount work
// itself stays in order on the calling thread.
struct FPluginMountProbe
{
	// One of the plugin's configuration files that layers onto a file of the
	// cache of its base name.
	struct FIniLayer
	{
		FString Path;
		FString BaseName;
		// The cache's name for the file of that base name.
		FString Target;
	};

	// The "Mounting ..." log line, when the log took it at the time of the look-up.
	FString MountingLine;
	// The cache's name for the plugin's own configuration file.
	FString PluginIni;
	// The files of the plugin's own configuration hierarchy that exist, in order.
	TArray<FString> OwnConfigFiles;
	// The plugin's other configuration files, in the order the folder lists them.
	TArray<FIniLayer> IniLayers;
	// Only for a plugin that can contain content: its content folder and its
	// package files of this platform.
	FString ContentDir;
	TArray<FString> PakFiles;
};

struct FPluginMountContext
{
	// The plugins whose configuration and package files are mounted, by index.
	TArray<TSharedRef<FPlugin>> MountList;
	// The platform whose package files are mounted ("LinuxServer").
	FString PlatformName;
	// Base names of configuration files that plugins may not layer onto.
	TArray<FString> ConfigFilesPluginsCannotOverride;
};
