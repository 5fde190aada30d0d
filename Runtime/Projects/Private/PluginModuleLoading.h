#pragma once

// FPluginModuleLoading: the enabled plugins' code modules, through the
// environment's module manager: registering a plugin's binaries folder,
// loading the modules of one phase (reporting the first failing module of a
// plugin), preloading every plugin binary, and checking that the modules are
// up to date.

#include "Descriptors/LoadingPhase.h"
#include "Modules/ModuleManager.h"
#include "PluginMap.h"

class FPluginDecisionLog;
class IPluginEnvironment;

class FPluginModuleLoading
{
public:
	// With bInEnableAllPlugins a failing module is reported but stops nothing;
	// with Decisions, each module's outcome is kept in the decision record.
	FPluginModuleLoading(IPluginEnvironment& InEnvironment, bool bInEnableAllPlugins, FPluginDecisionLog* InDecisions = nullptr)
		: Environment(InEnvironment)
		, bEnableAllPlugins(bInEnableAllPlugins)
		, Decisions(InDecisions)
	{
	}

	// Lets the module manager find the plugin's libraries in
	// <PluginDir>/Binaries/<platform folder>.
	void AddPluginBinariesDirectory(const FPlugin& Plugin, const FString& PluginDir);
	// The same with the folder already made by MakeBinariesDirectory, which
	// needs nothing but the plugin's folder, so many can be made at once.
	void AddPluginBinariesDirectory(const FPlugin& Plugin, FString&& BinariesDirectory);
	static FString MakeBinariesDirectory(const FString& PluginDir);
	// The folder of MakeBinariesDirectory made ready for the module manager
	// (see FModuleManager::FBinariesDirectory) on any thread, and adding it.
	static FModuleManager::FBinariesDirectory PrepareBinariesDirectory(const FPlugin& Plugin, const FString& PluginDir);
	void AddPluginBinariesDirectory(FModuleManager::FBinariesDirectory&& BinariesDirectory);
	// Loads the plugin's modules of one phase; false (after reporting the
	// first failing module) when one failed and not every plugin is enabled.
	bool LoadPluginModulesForPhase(const FPlugin& Plugin, ELoadingPhase::Type Phase);
	// The modules of one phase for every enabled, not explicitly loaded
	// current version; stops at the first plugin that fails. After the
	// PostConfigInit phase, with bPreloadAllPluginBinaries, every plugin
	// binary is preloaded too.
	bool LoadModulesForPhase(const FPluginMap& Plugins, ELoadingPhase::Type Phase, bool bPreloadAllPluginBinaries);
	// Loads the library of every module built for this configuration, without starting it.
	void PreloadAllPluginBinaries(const FPluginMap& Plugins);
	// The modules of the enabled plugins that are out of date, and those of them that belong to the engine.
	static bool CheckModuleCompatibility(const FPluginMap& Plugins, TArray<FString>& OutIncompatibleModules,
		TArray<FString>& OutIncompatibleEngineModules);

private:
	// Notes what loading the plugin's modules of Phase came to.
	void NoteModuleOutcomes(const FPlugin& Plugin, ELoadingPhase::Type Phase, const TMap<FName, EModuleLoadResult>& Failures);

	IPluginEnvironment& Environment;
	bool bEnableAllPlugins = false;
	FPluginDecisionLog* Decisions = nullptr;
	// What stopped the last phase of a plugin, with the loader's error.
	FString LastFailure;
};
