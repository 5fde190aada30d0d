#pragma once

// FPluginManager: discovers installed plugins, decides which are enabled,
// mounts them and loads their modules phase by phase. It holds the state and
// answers the interface; the work is done by components that take the
// manager's environment and the state they need:
//   FPluginDiscovery          (PluginDiscovery.h)      finding plugins; adding, removing, rescanning
//   FPluginConfigurationPass  (PluginConfiguration.h)  the start-up pass, stage by stage
//   FPluginEnabling           (PluginEnabling.h)       one request with its dependencies
//   ResolvePluginForTarget    (PluginResolution.h)     the dependency walk for an explicit target
//   FPluginMounting           (PluginMounting.h)       configuration, content and package mounting
//   FPluginModuleLoading      (PluginModuleLoading.h)  binaries folders and modules by phase
// and IPluginEnvironment (PluginEnvironment.h) is what they read from the engine.

#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginDecisions.h"
#include "Interfaces/IPluginManager.h"
// The plugin object the manager files and hands out.
#include "Plugin.h"
#include "PluginDecisionLog.h"
#include "PluginMap.h"

#include <memory>

class IPlatformFile;
class IPluginEnvironment;
class FPluginDiscovery;
class FPluginModuleLoading;
class FPluginMounting;

class FPluginManager final : public IPluginManager, public IPluginDecisions
{
public:
	using FPluginMap = ::FPluginMap;
	using FSelectedPlugins = ::FSelectedPlugins;

	// Discovers every plugin at once, reading the running engine; none is enabled yet.
	FPluginManager();
	// The same over another environment.
	explicit FPluginManager(std::unique_ptr<IPluginEnvironment> InEnvironment);
	~FPluginManager() override;

	void RescanPlugins() override;
	bool AddToPluginsList(const FString& PluginFilename, FText* OutFailReason = nullptr) override;
	bool RemoveFromPluginsList(const FString& PluginFilename, FText* OutFailReason = nullptr) override;
	bool LoadModulesForEnabledPlugins(ELoadingPhase::Type LoadingPhase) override;
	ELoadingPhase::Type GetLastFinishedLoadingPhase() const override { return LastFinishedLoadingPhase; }
	FLoadingPhaseFinishedEvent& LoadingPhaseFinishedEvent() override { return LoadingPhaseFinishedEventDelegate; }
	void CollectEnabledPluginLocalizationDirs(TArray<FString>& OutLocResPaths) override;
	void SetMountPointAddedCallback(const FMountPointCallback& Callback) override { MountPointAddedCallback = Callback; }
	void SetMountPointRemovedCallback(const FMountPointCallback& Callback) override { MountPointRemovedCallback = Callback; }
	void SetContentMountedCallback(const FContentMountedCallback& Callback) override { ContentMountedCallback = Callback; }
	bool ConfigureEnabledPlugins() override;
	bool CheckModuleCompatibility(TArray<FString>& OutIncompatibleModules, TArray<FString>& OutIncompatibleEngineModules) override;
	// The interface's string and literal forms stay visible beside the overrides.
	using IPluginManager::FindPluginByName;
	TSharedPtr<IDiscoveredPlugin> FindPluginByName(TStringView<char16_t> Name) override;
	TSharedPtr<IDiscoveredPlugin> FindPluginByName(const char* Name) override;
	TSharedPtr<IDiscoveredPlugin> FindPluginByPath(const FString& PluginPath) override;
	TSharedPtr<IDiscoveredPlugin> FindPluginByReference(const FPluginReferenceDescriptor& Reference) override;
	void FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths) override;
	TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledPlugins() override;
	TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledContentPlugins() override;
	TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledMirelPlugins() override;
	TArray<TSharedRef<IDiscoveredPlugin>> ListEnabledContentOrMirelPlugins() override;
	TArray<TSharedRef<IDiscoveredPlugin>> ListAllPlugins() override;
	bool AddExtraPluginDirectory(const FString& ExtraDiscoveryPath, bool bRefresh) override;
	const TSet<FString>& GetExtraPluginDirectories() const override { return ExtraPluginDirectories; }
	TArray<TSharedRef<IDiscoveredPlugin>> ListPluginsWithMountedPaks() override;
	FPluginEvent& PluginCreatedEvent() override { return PluginCreatedEventDelegate; }
	FPluginEvent& PluginMountedEvent() override { return PluginMountedEventDelegate; }
	FPluginEvent& PluginDescriptorChangedEvent() override { return PluginDescriptorChangedEventDelegate; }
	FPluginEvent& PluginUnmountedEvent() override { return PluginUnmountedEventDelegate; }
	void MountCreatedPlugin(const FString& PluginName) override;
	bool MountExplicitlyLoadedByName(const FString& PluginName) override;
	bool MountExplicitlyLoadedByFile(const FString& PluginFileName) override;
	bool MountExplicitlyLoadedByReference(const FPluginReferenceDescriptor& Reference) override;
	bool UnmountExplicitlyLoaded(const FString& PluginName, FText* OutReason = nullptr) override;
	bool ListPluginDependenciesByName(const FString& PluginName, TArray<FPluginReferenceDescriptor>& OutDependencies) override;
	bool ListPluginDependenciesByFile(const FString& PluginFileName, TArray<FPluginReferenceDescriptor>& OutDependencies) override;
	bool ListPluginDependenciesByReference(const FPluginReferenceDescriptor& Reference, TArray<FPluginReferenceDescriptor>& OutDependencies) override;
	FName OwningPluginNameForModule(FName ModuleName) override;
	bool FindMirelPathOwner(const FString& Path, FName& OutPluginName, FString& OutRelativePath) override;
	bool TargetPluginSetDiffers(const FProjectDescriptor* ProjectDescriptor, const FString& PlatformName,
		EBuildConfiguration Configuration, EBuildTargetType TargetType, FText& OutReason) override;
	bool MergeStagedPluginConfig(FConfigCacheIni& Config, const char16_t* EngineIniName, const char16_t* PlatformName,
		const char16_t* StagedPluginsFile) override;
	void SetPluginRootDirectories(const FString& First, const FString& Second) override
	{
		PluginRootDirectories[0] = First;
		PluginRootDirectories[1] = Second;
	}
	void SetPreloadAllPluginBinaries() override { bPreloadAllPluginBinaries = true; }
	bool GetPreloadAllPluginBinaries() const override { return bPreloadAllPluginBinaries; }

	// IPluginDecisions
	const FPluginDecisionRecord& GetDecisionRecord() const override { return DecisionRecord; }

	// Every descriptor under Directory, breadth first, each level in listing
	// order; a folder holding a descriptor is not searched further, and no
	// folder is entered twice.
	static void FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths, IPlatformFile& PlatformFile);

	// Makes Plugin the current version of its name (swapping it with the
	// current one); returns the current version, or null when Plugin is not filed.
	static TSharedPtr<FPlugin> PromotePluginVersion(FPluginMap& Plugins, const TSharedRef<FPlugin>& Plugin);

	// Resolves one request with its dependencies into SelectedPlugins (see FPluginEnabling).
	bool ConfigureEnabledPluginForCurrentTarget(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins);

	// For components and tests that work on the manager's own state.
	IPluginEnvironment& GetEnvironment() const { return *Environment; }
	FPluginMap& GetPluginVersionsByName() { return PluginVersionsByName; }
	const FPluginMap& GetPluginVersionsByName() const { return PluginVersionsByName; }
	const TSet<FString>& GetUnconfiguredPluginNames() const { return UnconfiguredPluginNames; }

private:
	void DiscoverAllPlugins();
	FPluginDiscovery Discovery();
	FPluginMounting Mounting();
	FPluginModuleLoading ModuleLoading();
	// Enables the plugin while the engine runs: content, localization,
	// binaries folder and its modules for every phase.
	void MountPluginAtRunTime(const TSharedRef<FPlugin>& Plugin);
	// Undoes that for an explicitly loaded plugin without modules; true when
	// there was nothing to do or it was unmounted.
	bool UnmountPluginAtRunTime(const TSharedPtr<FPlugin>& Plugin, FText* OutReason);
	// Mounts the chosen explicitly loaded version unless another version is mounted.
	bool MountChosenExplicitVersion(const TSharedPtr<FPlugin>& Chosen);
	// The names of the enabled plugins with code built for the target; false
	// with the name of the plugin that cannot be enabled.
	bool GatherTargetCodePlugins(const FProjectDescriptor* ProjectDescriptor, const FString& PlatformName, EBuildConfiguration Configuration,
		EBuildTargetType TargetType, TSet<FString>& OutCodePlugins, FString& OutFailedName);
	// The current version of Name, or null.
	TSharedPtr<FPlugin> FindCurrentVersion(const FString& Name) const;
	// The version read from PluginFileName, or null.
	TSharedPtr<FPlugin> FindVersionByFile(const FString& PluginFileName) const;
	// The version a reference selects (its requested version, else the current one), or null.
	TSharedPtr<FPlugin> FindVersionByReference(const FPluginReferenceDescriptor& Reference) const;
	template <typename Predicate>
	TArray<TSharedRef<IDiscoveredPlugin>> ListCurrentVersions(Predicate Test) const;
	// Every discovered plugin by name (ignoring case); the versions found under
	// a name, oldest first: the last one is the current version.
	FPluginMap PluginVersionsByName;
	// Discovered plugins that ConfigureEnabledPlugins has still to consider.
	TSet<FString> UnconfiguredPluginNames;
	// Plugins with at least one package file handed to the engine, each listed once.
	FPluginsWithMountedPaks PluginsWithMountedPaks;
	FMountPointCallback MountPointAddedCallback;
	FMountPointCallback MountPointRemovedCallback;
	FContentMountedCallback ContentMountedCallback;
	bool bConfigurationSucceeded = false;
	bool bEnableAllPluginsSwitch = false;
	bool bPreloadAllPluginBinaries = false;
	TSet<FString> ExtraPluginDirectories;
	FPluginEvent PluginCreatedEventDelegate;
	FPluginEvent PluginMountedEventDelegate;
	FPluginEvent PluginDescriptorChangedEventDelegate;
	FPluginEvent PluginUnmountedEventDelegate;
	FLoadingPhaseFinishedEvent LoadingPhaseFinishedEventDelegate;
	ELoadingPhase::Type LastFinishedLoadingPhase = ELoadingPhase::None;
	FString PluginRootDirectories[2];
	// Why each plugin is on or off, filled as the manager decides.
	FPluginDecisionRecord DecisionRecord;
	FPluginDecisionLog DecisionLog{DecisionRecord};
	// What the components read from the engine.
	std::unique_ptr<IPluginEnvironment> Environment;
};
