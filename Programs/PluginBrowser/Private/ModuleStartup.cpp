#include "ModuleStartup.h"

#include "Descriptors/LoadingPhase.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

bool StartProjectsModule(const FBrowserOptions& Options, FString& OutError)
{
	FApp::SetUnattended(Options.bUnattended);
	FPaths::SetEngineDir(Options.EngineDir);
	FPaths::SetGameAgnosticSavedDir(Options.EngineDir + TEXT("Saved/"));
	if (!Options.ProjectFile.IsEmpty())
	{
		FPaths::SetProjectFilePath(Options.ProjectFile);
	}
	FConfigCacheIni::InitializeConfigSystem();
	// Stands in for the engine's package system, as the host does: packages
	// are accepted and nothing is read from them.
	FCoreDelegates::MountPak.BindLambda([](const FString&, int32) { return true; });

	EModuleLoadResult LoadResult = EModuleLoadResult::Success;
	if (!FModuleManager::Get().LoadModuleWithFailureReason(FName(TEXT("Projects")), LoadResult))
	{
		OutError = FString::Printf(TEXT("Could not load the Projects module: %s"), LexToString(LoadResult));
		return false;
	}

	IProjectManager& ProjectManager = IProjectManager::Get();
	if (!Options.ProjectFile.IsEmpty())
	{
		if (!ProjectManager.LoadCurrentProject(Options.ProjectFile))
		{
			OutError = FString::Printf(TEXT("Could not load the project %s (the reason is logged above)"), *Options.ProjectFile);
			return false;
		}
		FModuleManager::Get().AddBinariesDirectory(*(FPaths::ProjectDir() + TEXT("Binaries/Linux")), true);
	}

	IPluginManager& PluginManager = IPluginManager::Get();
	if (Options.bLoadModules)
	{
		for (int32 Phase = ELoadingPhase::EarliestPossible; Phase <= ELoadingPhase::PostEngineInit; ++Phase)
		{
			const ELoadingPhase::Type LoadingPhase = static_cast<ELoadingPhase::Type>(Phase);
			// A module that fails is shown in the page (its plugin's details); browsing goes on.
			PluginManager.LoadModulesForEnabledPlugins(LoadingPhase);
			ProjectManager.LoadGameModulesForPhase(LoadingPhase);
		}
	}
	else
	{
		PluginManager.ConfigureEnabledPlugins();
	}
	// From here on the page is the user's window: nothing may wait for an answer on the terminal.
	FApp::SetUnattended(true);
	return true;
}
