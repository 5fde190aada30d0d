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

// Discovery lives in PluginDiscovery.cpp and the queries in PluginQueries.cpp.
// Enabling, mounting and loading plugin modules are not built yet: the
// operations below keep every plugin disabled and report success.

bool FPluginManager::LoadModulesForEnabledPlugins(ELoadingPhase::Type LoadingPhase)
{
	return true;
}

bool FPluginManager::ConfigureEnabledPlugins()
{
	return bConfigurationSucceeded;
}

bool FPluginManager::CheckModuleCompatibility(TArray<FString>& OutIncompatibleModules, TArray<FString>& OutIncompatibleEngineModules)
{
	return true;
}

void FPluginManager::FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths)
{
	FindPluginsInDirectory(Directory, OutDescriptorPaths, FPlatformFileManager::Get().GetPlatformFile());
}

void FPluginManager::MountCreatedPlugin(const FString& PluginName)
{
}

bool FPluginManager::MountExplicitlyLoadedByName(const FString& PluginName)
{
	return false;
}

bool FPluginManager::MountExplicitlyLoadedByFile(const FString& PluginFileName)
{
	return false;
}

bool FPluginManager::MountExplicitlyLoadedByReference(const FPluginReferenceDescriptor& Reference)
{
	return false;
}

bool FPluginManager::UnmountExplicitlyLoaded(const FString& PluginName, FText* OutReason)
{
	return false;
}

bool FPluginManager::TargetPluginSetDiffers(const FProjectDescriptor* ProjectDescriptor, const FString& PlatformName,
	EBuildConfiguration Configuration, EBuildTargetType TargetType, FText& OutReason)
{
	return false;
}

bool FPluginManager::MergeStagedPluginConfig(FConfigCacheIni& Config, const char16_t* EngineIniName, const char16_t* PlatformName,
	const char16_t* StagedPluginsFile)
{
	return false;
}
