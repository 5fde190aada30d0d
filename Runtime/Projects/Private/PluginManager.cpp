#include "PluginManager.h"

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

void FPluginManager::DiscoverAllPlugins()
{
	// Plugin discovery is not built yet: the manager starts with no plugins.
}

void FPluginManager::RescanPlugins()
{
}

bool FPluginManager::AddToPluginsList(const FString& PluginFilename, FText* OutFailReason)
{
	return false;
}

bool FPluginManager::RemoveFromPluginsList(const FString& PluginFilename, FText* OutFailReason)
{
	return false;
}

bool FPluginManager::LoadModulesForEnabledPlugins(ELoadingPhase::Type LoadingPhase)
{
	return true;
}

void FPluginManager::CollectEnabledPluginLocalizationDirs(TArray<FString>& OutLocResPaths)
{
}

bool FPluginManager::ConfigureEnabledPlugins()
{
	return bConfigurationSucceeded;
}

bool FPluginManager::CheckModuleCompatibility(TArray<FString>& OutIncompatibleModules, TArray<FString>& OutIncompatibleEngineModules)
{
	return true;
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByName(TStringView<char16_t> Name)
{
	return nullptr;
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByName(const char* Name)
{
	const FString Text(Name);
	return FindPluginByName(Text.View());
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByPath(const FString& PluginPath)
{
	return nullptr;
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByReference(const FPluginReferenceDescriptor& Reference)
{
	return nullptr;
}

void FPluginManager::FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths)
{
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledPlugins()
{
	return {};
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledContentPlugins()
{
	return {};
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledMirelPlugins()
{
	return {};
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledContentOrMirelPlugins()
{
	return {};
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListAllPlugins()
{
	return {};
}

bool FPluginManager::AddExtraPluginDirectory(const FString& ExtraDiscoveryPath, bool bRefresh)
{
	return false;
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListPluginsWithMountedPaks()
{
	return {};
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

bool FPluginManager::ListPluginDependenciesByName(const FString& PluginName, TArray<FPluginReferenceDescriptor>& OutDependencies)
{
	return false;
}

bool FPluginManager::ListPluginDependenciesByFile(const FString& PluginFileName, TArray<FPluginReferenceDescriptor>& OutDependencies)
{
	return false;
}

bool FPluginManager::ListPluginDependenciesByReference(const FPluginReferenceDescriptor& Reference, TArray<FPluginReferenceDescriptor>& OutDependencies)
{
	return false;
}

FName FPluginManager::OwningPluginNameForModule(FName ModuleName)
{
	return ModuleName;
}

bool FPluginManager::FindMirelPathOwner(const FString& Path, FName& OutPluginName, FString& OutRelativePath)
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
