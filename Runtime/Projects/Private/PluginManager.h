#pragma once

// FPluginManager: discovers installed plugins, decides which are enabled,
// mounts them and loads their modules phase by phase.

#include "Containers/Map.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginDecisions.h"
#include "Interfaces/IPluginManager.h"

class FConfigFile;
class FPlugin;
class IPlatformFile;
struct FPluginMountContext;
struct FPluginDescriptor;

class FPluginManager final : public IPluginManager, public IPluginDecisions
{
public:
	// Plugin name (ignoring case) to the versions found under it; the last
	// one is the current version.
	using FPluginMap = TMap<FString, TArray<TSharedRef<FPlugin>>>;
	// The plugins one configuration pass chose to enable, by name (not owned).
	using FSelectedPlugins = TMap<FString, FPlugin*>;

	// Discovers every plugin at once; none is enabled yet.
	FPluginManager();
	~FPluginManager() override;

	void RescanPlugins() override;
	bool AddToPluginsList(const FString& PluginFilename, FText* OutFailReason) override;
	bool RemoveFromPluginsList(const FString& PluginFilename, FText* OutFailReason) override;
	bool LoadModulesForEnabledPlugins(ELoadingPhase::Type LoadingPhase) override;
	ELoadingPhase::Type GetLastFinishedLoadingPhase() const override { return LastFinishedLoadingPhase; }
	FLoadingPhaseFinishedEvent& LoadingPhaseFinishedEvent() override { return LoadingPhaseFinishedEventDelegate; }
	void CollectEnabledPluginLocalizationDirs(TArray<FString>& OutLocResPaths) override;
	void SetMountPointAddedCallback(const FMountPointCallback& Callback) override { MountPointAddedCallback = Callback; }
	void SetMountPointRemovedCallback(const FMountPointCallback& Callback) override { MountPointRemovedCallback = Callback; }
	void SetContentMountedCallback(const FContentMountedCallback& Callback) override { ContentMountedCallback = Callback; }
	bool ConfigureEnabledPlugins() override;
	bool CheckModuleCompatibility(TArray<FString>& OutIncompatibleModules, TArray<FString>& OutIncompatibleEngineModules) override;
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
	bool UnmountExplicitlyLoaded(const FString& PluginName, FText* OutReason) override;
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

private:
	// Tests read the version lists through it.
	friend class FPluginManagerProbe;

	void DiscoverAllPlugins();
	// One full discovery pass: the engine, the project, its mods, the
	// project's extra folders, the enterprise folder and SearchPaths.
	static void ScanPluginLocations(FPluginMap& Plugins, const TSet<FString>& SearchPaths);
	static void ReadPluginsInDirectory(const FString& Directory, EPluginType Type, FPluginMap& Plugins,
		TArray<TSharedRef<FPlugin>>& ChildPlugins);
	// Files one descriptor: platform extensions go to ChildPlugins, others
	// into Plugins, where rival versions are ordered.
	static void RegisterDiscoveredPlugin(const FString& DescriptorPath, const FPluginDescriptor& Descriptor, EPluginType Type,
		FPluginMap& Plugins, TArray<TSharedRef<FPlugin>>& ChildPlugins);
	// Folds each platform-extension descriptor into the current version of its parent.
	static void MergePlatformExtensions(FPluginMap& Plugins, const TArray<TSharedRef<FPlugin>>& ChildPlugins);
	// Resolves one request (a name to enable or disable, or a project
	// reference) with its dependencies into SelectedPlugins. On failure it
	// reports, and asks whether to switch the requesting plugin off in the
	// project (true when that was done); an unattended run ends instead.
	bool ConfigureEnabledPluginForCurrentTarget(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins);
	// False (with a warning) when the plugin asks for another engine version.
	static bool CheckPluginEngineVersion(const FPlugin& Plugin);
	// Asks whether to load a plugin made for another engine version.
	static bool AskToLoadIncompatiblePlugin(const FPlugin& Plugin);
	// Mounts the package files the staged configuration lists for the plugins this pass enabled.
	void MountPaksFromBinaryConfig(const FSelectedPlugins& EnabledPlugins);
	// Start-up mount work for one plugin of the mount list: its configuration
	// files, its content path and its package files.
	void MountPluginConfigAndPaks(FPluginMountContext& Context, int32 Index);
	// Marks the plugin mounted and announces its content.
	void RegisterMountedPluginContent(FPlugin& Plugin);
	void AddToPluginsWithMountedPaks(const TSharedRef<FPlugin>& Plugin);
	// Adds a plugin's content folder to the engine's content paths (once), in
	// the "Core.System" section, which is made only with bCreateSection.
	static void AddContentPath(FConfigFile* EngineConfig, const FString& ContentDir, bool bCreateSection);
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
	// Lets the module manager find the plugin's libraries in
	// <PluginDir>/Binaries/<platform folder>.
	static void AddPluginBinariesDirectory(const FPlugin& Plugin, const FString& PluginDir);
	// Loads the plugin's modules of one phase; false (after reporting the
	// first failing module) when one failed and "EnableAllPlugins" is not on.
	bool LoadPluginModulesForPhase(const FPlugin& Plugin, ELoadingPhase::Type Phase);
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
	TArray<TSharedRef<FPlugin>> PluginsWithMountedPaks;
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
};
