#pragma once

// FPluginMounting: makes enabled plugins' files visible to the engine at
// start-up: their configuration files (read into the environment's
// configuration cache or layered onto the engine's files), their content
// folder and their package files. It fills the list of plugins with mounted
// packages it is given and tells the mount-point callback and the mounted
// event it is given.

#include "Interfaces/IPluginManager.h"
#include "PluginMap.h"

class FConfigCacheIni;
class FConfigFile;
class IPluginEnvironment;
struct FPluginMountContext;
struct FPluginMountProbe;

class FPluginMounting
{
public:
	FPluginMounting(IPluginEnvironment& InEnvironment, FPluginsWithMountedPaks& InPluginsWithMountedPaks,
		IPluginManager::FPluginEvent& InPluginMountedEvent, const IPluginManager::FMountPointCallback& InMountPointAddedCallback)
		: Environment(InEnvironment)
		, PluginsWithMountedPaks(InPluginsWithMountedPaks)
		, PluginMountedEvent(InPluginMountedEvent)
		, MountPointAddedCallback(InMountPointAddedCallback)
	{
	}

	// Mounts the package files the staged configuration lists for EnabledPlugins
	// (the plugins a pass enabled; Plugins gives their shared references).
	void MountPaksFromBinaryConfig(const FPluginMap& Plugins, const FSelectedPlugins& EnabledPlugins);
	// Looks up what the file system holds for one plugin of the mount list
	// (its configuration and package files) into Probe. It only reads the file
	// system and the plugin, so the look-ups of different plugins may run on
	// different threads at once.
	void ProbePluginFiles(const FPluginMountContext& Context, int32 Index, FPluginMountProbe& Probe) const;
	// Start-up mount work for one plugin of the mount list, with what
	// ProbePluginFiles found for it: its configuration files, its content path
	// and its package files. Changes the configuration cache, calls the mount
	// delegate and logs, so it runs on one thread, plugin after plugin.
	void MountPluginConfigAndPaks(const FPluginMountContext& Context, int32 Index, FPluginMountProbe& Probe);
	// Marks the plugin mounted and announces its content.
	void RegisterMountedPluginContent(FPlugin& Plugin);
	// Layers a list of plugins' configuration files into Config and records their names.
	bool MergeStagedPluginConfig(FConfigCacheIni& Config, const char16_t* EngineIniName, const char16_t* StagedPluginsFile);

	// Adds a plugin's content folder to the engine's content paths (once), in
	// the "Core.System" section, which is made only with bCreateSection.
	static void AddContentPath(FConfigFile* EngineConfig, const FString& ContentDir, bool bCreateSection);

private:
	IPluginEnvironment& Environment;
	FPluginsWithMountedPaks& PluginsWithMountedPaks;
	IPluginManager::FPluginEvent& PluginMountedEvent;
	const IPluginManager::FMountPointCallback& MountPointAddedCallback;
};
