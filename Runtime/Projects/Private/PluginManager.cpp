#include "PluginManager.h"

#include "HAL/PlatformFile.h"

#include "Interfaces/ProjectsLog.h"
#include "Misc/CoreDelegates.h"
#include "Misc/ScopedBootTiming.h"

IPluginManager& IPluginManager::Get()
{
	// Constructed once, under the runtime's guard for function-local statics,
	// and destroyed at process exit.
	static FPluginManager PluginManager;
	return PluginManager;
}

IPluginDecisions& IPluginDecisions::Get()
{
	return static_cast<FPluginManager&>(IPluginManager::Get());
}

FPluginManager::FPluginManager()
{
	FScopedBootTiming BootTiming(TEXT("DiscoverAllPlugins"));
	DiscoverAllPlugins();
	FCoreDelegates::GatherAdditionalLocResPathsCallback.AddRaw(this, &FPluginManager::CollectEnabledPluginLocalizationDirs);
}

FPluginManager::~FPluginManager()
{
	// Unbind first, so the engine's localization system never reaches a dead manager.
	FCoreDelegates::GatherAdditionalLocResPathsCallback.RemoveAll(this);
}

// Where the manager's work lives:
//   Plugin.cpp                  the record of one plugin
//   PluginDiscovery.cpp         finding plugins; adding, removing, rescanning
//   PluginConfiguration.cpp     the start-up pass that enables plugins
//   PluginEnabling.cpp          resolving one request with its dependencies
//   PluginMounting.cpp          configuration, content and package mounting
//   PluginModuleLoading.cpp     loading modules phase by phase
//   PluginQueries.cpp           finding and listing plugins
//   PluginRunTimeMounting.cpp   mounting single plugins while the engine runs
//   PluginTargetComparison.cpp  comparing a target's plugins with the default target's

void FPluginManager::FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths)
{
	FindPluginsInDirectory(Directory, OutDescriptorPaths, FPlatformFileManager::Get().GetPlatformFile());
}

