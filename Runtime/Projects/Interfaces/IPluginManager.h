#pragma once

#include "Interfaces/ProjectsApi.h"

// IPluginManager: the engine's view of every installed plugin. The single
// instance is created by the first IPluginManager::Get(), which discovers all
// plugins; nothing is enabled until ConfigureEnabledPlugins runs.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Descriptors/LoadingPhase.h"
// The records callers pass to and get back from the manager are complete here.
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginReferenceDescriptor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Internationalization/Text.h"
#include "Misc/BuildTypes.h"
// MergeStagedPluginConfig works on a configuration system (GConfig, or one of the caller's).
#include "Misc/ConfigCacheIni.h"
#include "Names/Name.h"
#include "Templates/SharedPointer.h"


class PROJECTS_API IPluginManager
{
public:
	// (root path, content path) of a mounted or unmounted plugin.
	using FMountPointCallback = TDelegate<void(const FString&, const FString&)>;
	using FContentMountedCallback = TDelegate<void()>;
	using FPluginEvent = TMulticastDelegate<void(IDiscoveredPlugin&)>;
	using FLoadingPhaseFinishedEvent = TMulticastDelegate<void(ELoadingPhase::Type, bool)>;

	virtual ~IPluginManager() = default;

	virtual void RescanPlugins() = 0;
	virtual bool AddToPluginsList(const FString& PluginFilename, FText* OutFailReason = nullptr) = 0;
	virtual bool RemoveFromPluginsList(const FString& PluginFilename, FText* OutFailReason = nullptr) = 0;
	virtual bool LoadModulesForEnabledPlugins(ELoadingPhase::Type LoadingPhase) = 0;
	virtual ELoadingPhase::Type GetLastFinishedLoadingPhase() const = 0;
	virtual FLoadingPhaseFinishedEvent& LoadingPhaseFinishedEvent() = 0;
	virtual void CollectEnabledPluginLocalizationDirs(TArray<FString>& OutLocResPaths) = 0;
	virtual void SetMountPointAddedCallback(const FMountPointCallback& Callback) = 0;
	virtual void SetMountPointRemovedCallback(const FMountPointCallback& Callback) = 0;
	virtual void SetContentMountedCallback(const FContentMountedCallback& Callback) = 0;
	virtual bool ConfigureEnabledPlugins() = 0;
	virtual bool CheckModuleCompatibility(TArray<FString>& OutIncompatibleModules, TArray<FString>& OutIncompatibleEngineModules) = 0;
	virtual TSharedPtr<IDiscoveredPlugin> FindPluginByName(TStringView<char16_t> Name) = 0;
	virtual TSharedPtr<IDiscoveredPlugin> FindPluginByName(const char* Name) = 0;
	// The same for a name held as a string or written as a literal, as callers
	// mostly have it (a string does not become a view by itself, and a literal
	// would otherwise fit both the view and the string).
	TSharedPtr<IDiscoveredPlugin> FindPluginByName(const FString& Name) { return FindPluginByName(Name.View()); }
	TSharedPtr<IDiscoveredPlugin> FindPluginByName(const TCHAR* Name)
	{
		return FindPluginByName(Name ? TStringView<char16_t>(Name) : TStringView<char16_t>());
	}
	virtual TSharedPtr<IDiscoveredPlugin> FindPluginByPath(const FString& PluginPath) = 0;
	virtual TSharedPtr<IDiscoveredPlugin> FindPluginByReference(const FPluginReferenceDescriptor& Reference) = 0;
	virtual void FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths) = 0;
	virtual TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledPlugins() = 0;
	virtual TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledContentPlugins() = 0;
	virtual TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledMirelPlugins() = 0;
	virtual TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledContentOrMirelPlugins() = 0;
	virtual TArray<TSharedRef<IDiscoveredPlugin>> ListAllPlugins() = 0;
	virtual bool AddExtraPluginDirectory(const FString& ExtraDiscoveryPath, bool bRefresh) = 0;
	virtual const TSet<FString>& GetExtraPluginDirectories() const = 0;
	virtual TArray<TSharedRef<IDiscoveredPlugin>> ListPluginsWithMountedPaks() = 0;
	virtual FPluginEvent& PluginCreatedEvent() = 0;
	virtual FPluginEvent& PluginMountedEvent() = 0;
	virtual FPluginEvent& PluginDescriptorChangedEvent() = 0;
	virtual FPluginEvent& PluginUnmountedEvent() = 0;
	virtual void MountCreatedPlugin(const FString& PluginName) = 0;
	virtual bool MountExplicitlyLoadedByName(const FString& PluginName) = 0;
	virtual bool MountExplicitlyLoadedByFile(const FString& PluginFileName) = 0;
	virtual bool MountExplicitlyLoadedByReference(const FPluginReferenceDescriptor& Reference) = 0;
	virtual bool UnmountExplicitlyLoaded(const FString& PluginName, FText* OutReason = nullptr) = 0;
	virtual bool ListPluginDependenciesByName(const FString& PluginName, TArray<FPluginReferenceDescriptor>& OutDependencies) = 0;
	virtual bool ListPluginDependenciesByFile(const FString& PluginFileName, TArray<FPluginReferenceDescriptor>& OutDependencies) = 0;
	virtual bool ListPluginDependenciesByReference(const FPluginReferenceDescriptor& Reference, TArray<FPluginReferenceDescriptor>& OutDependencies) = 0;
	virtual FName OwningPluginNameForModule(FName ModuleName) = 0;
	virtual bool FindMirelPathOwner(const FString& Path, FName& OutPluginName, FString& OutRelativePath) = 0;
	virtual bool TargetPluginSetDiffers(const FProjectDescriptor* ProjectDescriptor, const FString& PlatformName,
		EBuildConfiguration Configuration, EBuildTargetType TargetType, FText& OutReason) = 0;
	virtual bool MergeStagedPluginConfig(FConfigCacheIni& Config, const char16_t* EngineIniName, const char16_t* PlatformName,
		const char16_t* StagedPluginsFile) = 0;
	virtual void SetPluginRootDirectories(const FString& First, const FString& Second) = 0;
	virtual void SetPreloadAllPluginBinaries() = 0;
	virtual bool GetPreloadAllPluginBinaries() const = 0;

	// The process-wide plugin manager, created (and all plugins discovered) on first use.
	static IPluginManager& Get();
};
