/*
 * Holds the plugin map and the state around it, and lends them to components built for a single
 * call, which do the searching, configuring, mounting and loading. Construction discovers the
 * plugins and queues their names; loading a phase first runs the configuration pass over what is
 * still queued, then loads that phase's modules. The operations here that discover, add, remove or
 * configure plugins end by syncing the decision log with the map, so a new one that changes the
 * map should do the same.
 */
#include "PluginManager.h"

#include "Plugin.h"
#include "PluginConfiguration.h"
#include "PluginDiscovery.h"
#include "PluginEnabling.h"
#include "PluginEnvironment.h"
#include "PluginModuleLoading.h"
#include "PluginMounting.h"

#include "Interfaces/ProjectsLog.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"

#include <chrono>

IPluginManager& IPluginManager::Get()
{
	// Constructed once, under the runtime's guard for function-local statics,
	// and destroyed at process exit.
	static FPluginManager PluginManager;
	return PluginManager;
}

IPluginDecisions& IPluginDecisions::Get()
{
	// The two interfaces are unrelated bases, so the cast goes down to the manager, the object Get
	// really returns, and from there converts to IPluginDecisions.
	return static_cast<FPluginManager&>(IPluginManager::Get());
}

FPluginManager::FPluginManager() : FPluginManager(std::make_unique<FDefaultPluginEnvironment>())
{
}

// Discovery runs in the body because Environment is the last member declared: only there are both
// it and the state the scan fills constructed. The callback is bound by raw pointer, which is why
// the destructor has to unbind it.
FPluginManager::FPluginManager(std::unique_ptr<IPluginEnvironment> InEnvironment) : Environment(std::move(InEnvironment))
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
//   PluginEnvironment.cpp       what the components read from the running engine
//   PluginDiscovery.cpp         finding plugins; adding, removing, rescanning
//   PluginConfiguration.cpp     the start-up pass that enables plugins
//   PluginEnabling.cpp          resolving one request with its dependencies
//   PluginMounting.cpp          configuration, content and package mounting
//   PluginModuleLoading.cpp     loading modules phase by phase
//   PluginQueries.cpp           finding and listing plugins
//   PluginRunTimeMounting.cpp   mounting single plugins while the engine runs
//   PluginTargetComparison.cpp  comparing a target's plugins with the default target's

FPluginDiscovery FPluginManager::Discovery()
{
	return FPluginDiscovery(*Environment, &DecisionLog);
}

FPluginMounting FPluginManager::Mounting()
{
	// Built per use, so a mount point callback set between two calls reaches the next component.
	return FPluginMounting(*Environment, PluginsWithMountedPaks, PluginMountedEventDelegate, MountPointAddedCallback);
}

FPluginModuleLoading FPluginManager::ModuleLoading()
{
	return FPluginModuleLoading(*Environment, bEnableAllPluginsSwitch, &DecisionLog);
}

void FPluginManager::DiscoverAllPlugins()
{
	// The command line's folders must be in the set before the scan, which searches that set.
	FPluginDiscovery::AddCommandLinePluginFolders(Environment->GetCommandLine(), ExtraPluginDirectories);
	Discovery().ScanPluginLocations(PluginVersionsByName, ExtraPluginDirectories);
	// The map has one entry per name, however many versions are filed under it, so its size bounds
	// the names added below.
	UnconfiguredPluginNames.Reserve(UnconfiguredPluginNames.Num() + PluginVersionsByName.Num());
	for (const auto& Entry : PluginVersionsByName)
	{
		UnconfiguredPluginNames.Add(Entry.Key);
	}
	DecisionLog.Sync(PluginVersionsByName);
}

void FPluginManager::RescanPlugins()
{
	Discovery().Rescan(PluginVersionsByName, ExtraPluginDirectories, UnconfiguredPluginNames);
	DecisionLog.Sync(PluginVersionsByName);
}

bool FPluginManager::AddExtraPluginDirectory(const FString& ExtraDiscoveryPath, bool bRefresh)
{
	const FString FullPath = FPaths::ConvertRelativePathToFull(ExtraDiscoveryPath);
	// Asked before the Add, since afterwards the answer would always be that the folder is known.
	// The full path is compared, so two relative spellings of one folder count once.
	const bool bAdded = !ExtraPluginDirectories.Contains(FullPath);
	ExtraPluginDirectories.Add(FullPath);
	if (bRefresh)
	{
		// A requested rescan runs even when the folder was already known; the return value tells
		// only whether it was new.
		RescanPlugins();
	}
	return bAdded;
}

bool FPluginManager::AddToPluginsList(const FString& PluginFilename, FText* OutFailReason)
{
	// The unconfigured names are not passed on, so adding a plugin this way does not queue it for
	// the next configuration pass.
	const bool bAdded = Discovery().AddToPluginsList(PluginVersionsByName, PluginFilename, OutFailReason);
	DecisionLog.Sync(PluginVersionsByName);
	return bAdded;
}

bool FPluginManager::RemoveFromPluginsList(const FString& PluginFilename, FText* OutFailReason)
{
	const bool bRemoved = FPluginDiscovery::RemoveFromPluginsList(PluginVersionsByName, UnconfiguredPluginNames, PluginFilename, OutFailReason);
	// Entries for versions no longer in the map are dropped first, then the log is matched to what
	// remains.
	DecisionLog.ForgetVersionsNotIn(PluginVersionsByName);
	DecisionLog.Sync(PluginVersionsByName);
	return bRemoved;
}

void FPluginManager::FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths)
{
	FindPluginsInDirectory(Directory, OutDescriptorPaths, Environment->GetPlatformFile());
}

void FPluginManager::FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths, IPlatformFile& PlatformFile)
{
	FPluginDiscovery::FindPluginsInDirectory(Directory, OutDescriptorPaths, PlatformFile);
}

TSharedPtr<FPlugin> FPluginManager::PromotePluginVersion(FPluginMap& Plugins, const TSharedRef<FPlugin>& Plugin)
{
	return FPluginDiscovery::PromotePluginVersion(Plugins, Plugin);
}

bool FPluginManager::ConfigureEnabledPlugins()
{
	FPluginMounting PluginMounting = Mounting();
	// The members are matched by position, so their order must follow the declaration of
	// FPluginPassState.
	const FPluginPassState State{PluginVersionsByName, UnconfiguredPluginNames, PluginRootDirectories, bEnableAllPluginsSwitch, bConfigurationSucceeded};
	const bool bSucceeded = FPluginConfigurationPass(*Environment, State, PluginMounting, &DecisionLog).Run();
	// Explicit versions may have changed a name's current version.
	DecisionLog.Sync(PluginVersionsByName);
	return bSucceeded;
}

bool FPluginManager::ConfigureEnabledPluginForCurrentTarget(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins)
{
	// Resolves this request outside the pass: the queue of unconfigured names and the stored
	// configuration result are not involved.
	return FPluginEnabling(*Environment, PluginVersionsByName, &DecisionLog).EnableRequest(FirstReference, SelectedPlugins);
}

bool FPluginManager::MergeStagedPluginConfig(FConfigCacheIni& Config, const char16_t* EngineIniName, const char16_t* PlatformName,
	const char16_t* StagedPluginsFile)
{
	// The platform is not needed: the list names the plugins' descriptors.
	(void)PlatformName;
	return Mounting().MergeStagedPluginConfig(Config, EngineIniName, StagedPluginsFile);
}

bool FPluginManager::LoadModulesForEnabledPlugins(ELoadingPhase::Type LoadingPhase)
{
	const auto Start = std::chrono::steady_clock::now();
	bool bSuccess = ConfigureEnabledPlugins();
	if (bSuccess)
	{
		bSuccess = ModuleLoading().LoadModulesForPhase(PluginVersionsByName, LoadingPhase, bPreloadAllPluginBinaries);
	}
	// The time covers configuration and loading but not the listeners called below: 0.2 s and 0.5
	// s are noted as 0.7 s. A failed phase is noted too.
	DecisionLog.NotePhase(LoadingPhase, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), bSuccess);

	// The comparison is strict, so repeating a phase is not reported, and None is excluded because
	// nothing has finished before the first call. Going back is only logged: after phase 5, a call
	// for phase 3 still takes effect and leaves 3 as the last phase.
	if (LastFinishedLoadingPhase != ELoadingPhase::None && LastFinishedLoadingPhase > LoadingPhase)
	{
		KX_LOG(LogPluginManager, Error, TEXT("LoadModulesForEnabledPlugins called on phase %d after already being called on later phase %d."),
			static_cast<int32>(LoadingPhase), static_cast<int32>(LastFinishedLoadingPhase));
	}
	// Set before the broadcast, so a listener that asks for the last finished phase gets this one,
	// even when it failed.
	LastFinishedLoadingPhase = LoadingPhase;
	LoadingPhaseFinishedEventDelegate.Broadcast(LoadingPhase, bSuccess);
	return bSuccess;
}

bool FPluginManager::CheckModuleCompatibility(TArray<FString>& OutIncompatibleModules, TArray<FString>& OutIncompatibleEngineModules)
{
	// When configuration fails, both lists are left as they came, so false with nothing added to
	// them means no module was checked.
	if (!ConfigureEnabledPlugins())
	{
		return false;
	}
	return FPluginModuleLoading::CheckModuleCompatibility(PluginVersionsByName, OutIncompatibleModules, OutIncompatibleEngineModules);
}
