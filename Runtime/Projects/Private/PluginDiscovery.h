#pragma once

// FPluginDiscovery: finds every plugin descriptor of the engine, the project,
// its mods, the enterprise folder and the extra folders, and files each one
// under its name with its rival versions. It fills the map it is given and
// reads its folders, the current project and the file layers from its
// environment; it never enables anything.

#include "Containers/Set.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "PluginMap.h"

class FPluginDecisionLog;
class IPlatformFile;
class IPluginEnvironment;
struct FPluginDecision;
struct FPluginDescriptor;
struct FPluginFolders;

class FPluginDiscovery
{
public:
	// With Decisions, which version of each name was chosen, and why the
	// others were passed over, is kept in the decision record.
	explicit FPluginDiscovery(IPluginEnvironment& InEnvironment, FPluginDecisionLog* InDecisions = nullptr)
		: Environment(InEnvironment)
		, Decisions(InDecisions)
	{
	}

	// Adds the folder of every descriptor named by a "PLUGIN=" option of CommandLine.
	static void AddCommandLinePluginFolders(const FString& CommandLine, TSet<FString>& OutFolders);

	// One full discovery pass into Plugins: the engine, the project, its mods,
	// the project's extra folders, the enterprise folder and SearchPaths.
	void ScanPluginLocations(FPluginMap& Plugins, const TSet<FString>& SearchPaths);
	// Reads every descriptor under Directory, in parallel, and files them in order.
	void ReadPluginsInDirectory(const FString& Directory, EPluginType Type, FPluginMap& Plugins, TArray<TSharedRef<FPlugin>>& ChildPlugins);

	// Drops what is not enabled (keeping only the current version of what
	// is), discovers again, and adds the names not enabled to OutUnconfigured.
	void Rescan(FPluginMap& Plugins, const TSet<FString>& SearchPaths, TSet<FString>& OutUnconfigured);
	// Files one descriptor file behind the current version of its name.
	bool AddToPluginsList(FPluginMap& Plugins, const FString& PluginFilename, FText* OutFailReason);
	// Removes the version read from PluginFilename unless it is enabled or an
	// extension; a name left without versions leaves OutUnconfigured too.
	static bool RemoveFromPluginsList(FPluginMap& Plugins, TSet<FString>& OutUnconfigured, const FString& PluginFilename, FText* OutFailReason);

	// Every descriptor under Directory, breadth first, each level in listing
	// order; a folder holding a descriptor is not searched further, and no
	// folder is entered twice.
	static void FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths, IPlatformFile& PlatformFile);
	// Files one descriptor: platform extensions go to ChildPlugins, others
	// into Plugins, where rival versions are ordered.
	static void RegisterDiscoveredPlugin(const FString& DescriptorPath, FPluginDescriptor Descriptor, EPluginType Type,
		FPluginMap& Plugins, TArray<TSharedRef<FPlugin>>& ChildPlugins, FPluginDecisionLog* Decisions = nullptr);
	// The same for a record already made. FirstEntry, when given, is the
	// decision entry made for the plugin ahead of filing (see
	// FirstVersionReason), taken over when its name is new.
	static void RegisterDiscoveredPlugin(const TSharedRef<FPlugin>& Plugin, FPluginMap& Plugins, TArray<TSharedRef<FPlugin>>& ChildPlugins,
		FPluginDecisionLog* Decisions = nullptr, FPluginDecision* FirstEntry = nullptr);
	// Why the first version filed under a name is its current one.
	static const FString& FirstVersionReason();
	// Folds each platform-extension descriptor into the current version of its
	// parent, once: a parent kept by a rescan already holds its extensions.
	static void MergePlatformExtensions(FPluginMap& Plugins, const TArray<TSharedRef<FPlugin>>& ChildPlugins);
	// Makes Plugin the current version of its name (swapping it with the
	// current one); returns the current version, or null when Plugin is not filed.
	static TSharedPtr<FPlugin> PromotePluginVersion(FPluginMap& Plugins, const TSharedRef<FPlugin>& Plugin);

	// The type of a plugin found at Path: Engine, Enterprise, Mod or Project by
	// the folder it lies in (tested in that order, ignoring case), otherwise
	// Otherwise.
	static EPluginType PluginTypeForPath(const FString& Path, const FPluginFolders& Folders, EPluginType Otherwise);

private:
	IPluginEnvironment& Environment;
	FPluginDecisionLog* Decisions = nullptr;
};
