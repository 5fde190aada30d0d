// Loading the enabled plugins' code modules phase by phase, reporting the
// first failing module of a plugin, preloading every plugin binary when asked,
// and checking that the enabled plugins' modules are up to date.

#include "PluginModuleLoading.h"

#include "Plugin.h"
#include "PluginDecisionLog.h"
#include "PluginEnvironment.h"

#include "HAL/PlatformProcess.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/Paths.h"
#include "Misc/SlowTask.h"
#include "Misc/TrackedActivity.h"
#include "Modules/ModuleManager.h"

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// Success and values outside the listed cases leave the switch and get the generic text, so
	// callers must filter Success out before asking for a message.
	FText GetPluginModuleLoadFailureText(const FString& PluginName, FName ModuleName, EModuleLoadResult Result)
	{
		const FText Plugin = FText::FromString(PluginName);
		const FText Module = FText::FromName(ModuleName);
		switch (Result)
		{
		case EModuleLoadResult::FileNotFound:
			return FText::Format(LOCTEXT("PluginModuleNotFound",
									 "Plugin '{0}' failed to load because module '{1}' could not be found.  Please ensure the plugin is properly "
									 "installed, otherwise consider disabling the plugin for this project."),
				Plugin, Module);
		case EModuleLoadResult::FileIncompatible:
			return FText::Format(LOCTEXT("PluginModuleIncompatible",
									 "Plugin '{0}' failed to load because module '{1}' does not appear to be compatible with the current version of "
									 "the engine.  The plugin may need to be recompiled."),
				Plugin, Module);
		case EModuleLoadResult::CouldNotBeLoadedByOS:
			return FText::Format(LOCTEXT("PluginModuleCouldntBeLoaded",
									 "Plugin '{0}' failed to load because module '{1}' could not be loaded.  There may be an operating system error "
									 "or the module may not be properly set up."),
				Plugin, Module);
		case EModuleLoadResult::FailedToInitialize:
			return FText::Format(LOCTEXT("PluginModuleFailedToInitialize",
									 "Plugin '{0}' failed to load because module '{1}' could not be initialized successfully after it was loaded."),
				Plugin, Module);
		case EModuleLoadResult::Success:
			break;
		}
		return FText::Format(LOCTEXT("PluginGenericLoadFailure",
								 "Plugin '{0}' failed to load because module '{1}' could not be loaded for an unspecified reason.  This plugin's "
								 "functionality will not be available.  Please report this error."),
			Plugin, Module);
	}
}

void FPluginModuleLoading::AddPluginBinariesDirectory(const FPlugin& Plugin, const FString& PluginDir)
{
	AddPluginBinariesDirectory(Plugin, MakeBinariesDirectory(PluginDir));
}

void FPluginModuleLoading::AddPluginBinariesDirectory(const FPlugin& Plugin, FString&& BinariesDirectory)
{
	// Project, external and mod plugins are the game's own code.
	Environment.GetModuleManager().AddBinariesDirectory(std::move(BinariesDirectory), Plugin.GetOrigin() == EPluginOrigin::Project);
}

// Reads just the plugin's origin and the path, without the environment, so the result can be built
// ahead and handed to the overload below. The origin test must stay the same as in the overload
// above, or the two routes would register one folder differently.
FModuleManager::FBinariesDirectory FPluginModuleLoading::PrepareBinariesDirectory(const FPlugin& Plugin, const FString& PluginDir)
{
	return FModuleManager::FBinariesDirectory::Make(MakeBinariesDirectory(PluginDir), Plugin.GetOrigin() == EPluginOrigin::Project);
}

void FPluginModuleLoading::AddPluginBinariesDirectory(FModuleManager::FBinariesDirectory&& BinariesDirectory)
{
	Environment.GetModuleManager().AddBinariesDirectory(std::move(BinariesDirectory));
}

FString FPluginModuleLoading::MakeBinariesDirectory(const FString& PluginDir)
{
	FString BinariesDirectory = FPaths::Combine(PluginDir, TEXT("Binaries"), FPlatformProcess::GetBinariesSubdirectory());
	// As the module manager keeps it, so it has nothing left to change.
	FPaths::NormalizeDirectoryName(BinariesDirectory);
	return BinariesDirectory;
}

// Loads the modules first, then turns the collected results into one report. LastFailure is
// written just before returning false, so it is meaningful to a caller only right after that
// result.
bool FPluginModuleLoading::LoadPluginModulesForPhase(const FPlugin& Plugin, ELoadingPhase::Type Phase)
{
	TMap<FName, EModuleLoadResult> Failures;
	FModuleDescriptor::LoadModulesForPhase(Phase, Plugin.Descriptor.Modules, Failures);
	// Noted before the loop below, which returns at the first failure and would leave the other
	// modules of this phase unrecorded.
	if (Decisions)
	{
		NoteModuleOutcomes(Plugin, Phase, Failures);
	}
	for (const auto& Failure : Failures)
	{
		// The map is not assumed to hold failures alone: Success entries are passed over, here and
		// in NoteModuleOutcomes.
		if (Failure.Value == EModuleLoadResult::Success)
		{
			continue;
		}
		// Only the first failing module is reported: one message is enough to act on.
		const FText Text = GetPluginModuleLoadFailureText(Plugin.Name, Failure.Key, Failure.Value);
		KX_LOG(LogPluginManager, Error, TEXT("%s"), *Text.ToString());
		// With every plugin enabled, the failure goes to the log alone: no message is shown,
		// LastFailure keeps its old value and the caller carries on with the next plugin.
		if (bEnableAllPlugins)
		{
			return true;
		}
		Environment.ShowMessage(Text);
		LastFailure = Text.ToString();
		FModuleManager::FLoadFailure Details;
		// The loader's own error is added in brackets to the stored text, after the log line and
		// message have gone out without it. An empty error adds nothing, so no bare brackets
		// appear.
		if (Environment.GetModuleManager().GetLastLoadFailure(Failure.Key, Details) && !Details.Error.IsEmpty())
		{
			LastFailure += TEXT(" (") + Details.Error + TEXT(")");
		}
		return false;
	}
	return true;
}

// Sorts each module of the phase into failed, not for this target or loaded, in that order, so a
// recorded failure wins over the other two. Needs Decisions to be set, which the caller checks.
void FPluginModuleLoading::NoteModuleOutcomes(const FPlugin& Plugin, ELoadingPhase::Type Phase, const TMap<FName, EModuleLoadResult>& Failures)
{
	FModuleManager& ModuleManager = Environment.GetModuleManager();
	for (const FModuleDescriptor& Module : Plugin.Descriptor.Modules)
	{
		if (Module.LoadingPhase != Phase)
		{
			continue;
		}
		FModuleDecision Outcome;
		Outcome.Name = Module.Name.ToString();
		Outcome.HostType = Module.Type;
		Outcome.LoadingPhase = Module.LoadingPhase;
		const EModuleLoadResult* Failure = Failures.Find(Module.Name);
		if (Failure && *Failure != EModuleLoadResult::Success)
		{
			Outcome.Outcome = EModuleOutcome::Failed;
			Outcome.Reason = GetPluginModuleLoadFailureText(Plugin.Name, Module.Name, *Failure).ToString();
			FModuleManager::FLoadFailure Details;
			if (ModuleManager.GetLastLoadFailure(Module.Name, Details))
			{
				Outcome.OsError = Details.Error;
				Outcome.SearchedPaths = Details.SearchedDirectories;
			}
		}
		else if (!Module.IsLoadedInCurrentConfiguration())
		{
			Outcome.Outcome = EModuleOutcome::NotForThisTarget;
			// The same module with a host type that every build takes: when that
			// one would load, its host type is what leaves it out.
			FModuleDescriptor AnyHost = Module;
			// Changed on a copy, so the plugin's descriptor keeps its real host type. If the copy
			// would still not load, the host type is not the sole cause and the reason names the
			// lists instead.
			AnyHost.Type = EHostType::RuntimeAndProgram;
			Outcome.Reason = AnyHost.IsLoadedInCurrentConfiguration()
				? FString::Printf(TEXT("%s module, not for a %s"), EHostType::ToString(Module.Type),
					  *FString(LexToString(Environment.GetTargetSettings().TargetType)).ToLower())
				: FString(TEXT("its lists leave out this platform, target or configuration"));
		}
		else if (ModuleManager.IsModuleLoaded(Module.Name))
		{
			Outcome.Outcome = EModuleOutcome::Loaded;
		}
		else
		{
			// Meant for this target, with no failure recorded, yet not loaded: there is no outcome
			// to state, so nothing is noted.
			continue;
		}
		Decisions->NoteModule(Plugin, Outcome);
	}
}

// Walks the map once, loading the current version of each name, and leaves the loop at the first
// plugin that returns false. Plugins loaded before that one stay loaded.
bool FPluginModuleLoading::LoadModulesForPhase(const FPluginMap& Plugins, ELoadingPhase::Type Phase, bool bPreloadAllPluginBinaries)
{
	FSlowTask SlowTask(static_cast<float>(Plugins.Num()), FText(), true, GWarn);
	SlowTask.Initialize();
	bool bSuccess = true;
	for (const auto& Entry : Plugins)
	{
		// Entered before any skip, because the total counts every name: with 5 names of which 2
		// are disabled, all 5 steps are still taken.
		SlowTask.EnterProgressFrame(1.0f, FText());
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		const FPlugin& Plugin = *Entry.Value.Last();
		if (Plugin.bEnabled && !Plugin.Descriptor.bExplicitlyLoaded && !LoadPluginModulesForPhase(Plugin, Phase))
		{
			if (Decisions)
			{
				// Must follow the failed call directly, since LastFailure holds the text that call
				// has just stored.
				Decisions->NoteStartupFailure(Plugin.Name, LastFailure);
			}
			bSuccess = false;
			break;
		}
	}
	// Placed after the loop, so it runs even when a plugin failed above, and it does not change
	// the returned result.
	if (Phase == ELoadingPhase::PostConfigInit && bPreloadAllPluginBinaries)
	{
		PreloadAllPluginBinaries(Plugins);
	}
	SlowTask.Destroy();
	return bSuccess;
}

// Takes the current version of every plugin without looking at bEnabled, so disabled plugins'
// libraries are loaded too. The test is whether a module is compiled for this configuration, not
// whether it would be started, and a library that fails to load does not stop the rest.
void FPluginModuleLoading::PreloadAllPluginBinaries(const FPluginMap& Plugins)
{
	FEngineTrackedActivityScope Activity(FString(TEXT("Preloading all plugin binaries")));
	for (const auto& Entry : Plugins)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		for (const FModuleDescriptor& Module : Entry.Value.Last()->Descriptor.Modules)
		{
			if (Module.IsCompiledInCurrentConfiguration())
			{
				Environment.GetModuleManager().LoadModuleBinaryOnly(Module.Name);
			}
		}
	}
}

// Goes through all enabled plugins instead of stopping at the first mismatch, so the caller gets
// the full list. Names are appended and the arrays are never cleared here, so they should arrive
// empty.
bool FPluginModuleLoading::CheckModuleCompatibility(const FPluginMap& Plugins, TArray<FString>& OutIncompatibleModules,
	TArray<FString>& OutIncompatibleEngineModules)
{
	bool bCompatible = true;
	for (const auto& Entry : Plugins)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		const FPlugin& Plugin = *Entry.Value.Last();
		if (!Plugin.bEnabled)
		{
			continue;
		}
		// A fresh list for each plugin keeps one plugin's names from being appended again with the
		// next.
		TArray<FString> Incompatible;
		if (!FModuleDescriptor::CheckModuleCompatibility(Plugin.Descriptor.Modules, Incompatible))
		{
			OutIncompatibleModules.Append(Incompatible);
			// Engine names go into both lists: an engine plugin with 2 outdated modules and a
			// project plugin with 1 give 3 names in the first and 2 in the second.
			if (Plugin.Type == EPluginType::Engine || Plugin.Type == EPluginType::Enterprise)
			{
				OutIncompatibleEngineModules.Append(Incompatible);
			}
			bCompatible = false;
		}
	}
	return bCompatible;
}

#undef LOCTEXT_NAMESPACE
