#pragma once

// FPluginConfigurationPass: the start-up pass that turns the discovered
// plugins into the enabled and mounted set for the environment's target. It
// gathers the requests in order of precedence (the command line, then the
// project's references, then the plugins enabled by default), resolves each
// with its dependencies, marks what passes the engine-version check enabled,
// mounts it and announces its localization data; one object per pass, its
// stages run in order by Run.

#include "Containers/Set.h"
#include "PluginEnabling.h"
#include "PluginMap.h"

#include <vector>

class FPluginDecisionLog;
class FPluginModuleLoading;
class FPluginMounting;
class IPluginEnvironment;

// The manager's state a pass reads and changes.
struct FPluginPassState
{
	FPluginMap& Plugins;
	// The names to consider; emptied by a pass that succeeds.
	TSet<FString>& UnconfiguredPluginNames;
	// Where a staged build keeps the plugins' binaries (the first one empty when not staged).
	const FString (&PluginRootDirectories)[2];
	// Set from the command line's "EnableAllPlugins".
	bool& bEnableAllPluginsSwitch;
	// What the pass returns: cleared when it starts, set once the plugins are marked.
	bool& bConfigurationSucceeded;
};

class FPluginConfigurationPass
{
public:
	// With Decisions, the pass keeps the decision record as it decides.
	FPluginConfigurationPass(IPluginEnvironment& InEnvironment, const FPluginPassState& InState, FPluginMounting& InMounting,
		FPluginDecisionLog* InDecisions = nullptr);

	// The whole pass; true when every request that had to succeed succeeded
	// (or when there was nothing to configure).
	bool Run();

	// False (with a warning) when the plugin asks for another engine version.
	static bool CheckPluginEngineVersion(const FPlugin& Plugin);

private:
	// Stage "ParseCmdLineForPlugins": "-EnableAllPlugins" or "-EnablePlugins=",
	// less "-ExceptPlugins=", then "-DisablePlugins=". False when the pass must stop.
	bool ParseCmdLineForPlugins();
	// Stage "EnginePlugins": the target's own lists (none in this build), the
	// project's references, then the plugins enabled by default.
	bool AddEnginePlugins();
	bool AddPluginReferences();
	bool AddPluginsEnabledByDefault();
	// Resolves one request unless its name was decided; false when the pass
	// must stop. Filed, when given, is the reference as the index resolved it.
	bool Request(const FPluginReferenceDescriptor& Reference, EPluginRequestSource::Type Source, const FString& Where,
		const FPluginEnablingIndex::FFiledReference* Filed = nullptr);
	// The pass's index, built by the first stage that needs it.
	FPluginEnablingIndex& TakeIndex();
	// Stage "MarkEnabledPlugins": binaries folders, the engine-version check,
	// localization folders, and the enabled flag.
	void MarkEnabledPlugins();
	// Asks whether to load a plugin made for another engine version.
	bool AskToLoadIncompatiblePlugin(const FPlugin& Plugin);
	// Stage "QuickMountingPaks" when the staged configuration lists plugins.
	void QuickMountingPaks();
	// Stage "ParallelPluginEnabling": configuration and packages of the mount list.
	void ParallelPluginEnabling();
	// Every enabled plugin's content, the localization folders of this pass.
	void RegisterContentAndAnnounce();

	IPluginEnvironment& Environment;
	FPluginPassState State;
	FPluginMounting& Mounting;
	FPluginDecisionLog* Decisions = nullptr;
	FPluginEnabling Enabling;
	const FString CommandLine;

	// The filed names numbered for the pass's walks; a filed name whose
	// request was resolved in this pass is marked decided there.
	FPluginEnablingIndex NameIndex;
	// Names not filed whose request was resolved in this pass: later stages skip them.
	TSet<FString> DecidedPluginNames;
	// Where the request being resolved came from (its chain stays empty).
	FPluginRequestOrigin RequestOrigin;
	// What the resolutions chose, in the order they chose it (each name
	// once; the index knows the selected names).
	TArray<FPlugin*> SelectedPlugins;
	// For each selected plugin, in order: whether it passed the engine-version check.
	std::vector<bool> SelectedLoaded;
	TArray<FString> MountedLocalizationDirectories;
	// Plugins whose configuration was merged when the build was staged.
	TArray<FString> BinaryConfigPlugins;
	bool bEngineDefaultsAllowed = true;
};
