// GorvathServer: the engine host. It boots the Projects module the way the
// dedicated server does (load the module, load the project, discover and enable
// plugins, load plugin and game modules phase by phase) and reports what it did.

#include "HostOptions.h"

#include "Descriptors/LoadingPhase.h"
#include "Descriptors/ModuleDescriptor.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <cstdio>

namespace
{
	void Print(const FString& Line)
	{
		std::printf("%s\n", Line.ToUtf8().c_str());
	}

	void ReportProject(const FProjectDescriptor& Project)
	{
		Print(FString::Printf(TEXT("Project: %s"), *FPaths::GetProjectFilePath()));
		Print(FString::Printf(TEXT("  Engine association: %s"), *Project.EngineAssociation));
		Print(FString::Printf(TEXT("  Category: %s"), *Project.Category));
		Print(FString::Printf(TEXT("  Description: %s"), *Project.Description));
		for (const FModuleDescriptor& Module : Project.Modules)
		{
			Print(FString::Printf(TEXT("  Game module: %s (%s, %s)%s"), *Module.Name.ToString(), EHostType::ToString(Module.Type),
				ELoadingPhase::ToString(Module.LoadingPhase), Module.IsLoadedInCurrentConfiguration() ? TEXT("") : TEXT(", not loaded in this build")));
		}
		for (const FPluginReferenceDescriptor& Reference : Project.Plugins)
		{
			Print(FString::Printf(TEXT("  Plugin reference: %s (%s)"), *Reference.Name, Reference.Enabled ? TEXT("enabled") : TEXT("disabled")));
		}
	}

	void ReportPlugins()
	{
		IPluginManager& PluginManager = IPluginManager::Get();
		const TArray<TSharedRef<IDiscoveredPlugin>> AllPlugins = PluginManager.ListAllPlugins();
		Print(FString::Printf(TEXT("Plugins discovered: %d"), AllPlugins.Num()));
		for (const TSharedRef<IDiscoveredPlugin>& Plugin : AllPlugins)
		{
			Print(FString::Printf(TEXT("  %s %s (%s)"), Plugin->IsEnabled() ? TEXT("[enabled] ") : TEXT("[disabled]"), *Plugin->GetName(),
				*Plugin->GetDescriptorPath()));
		}
	}

	// What mounting the enabled plugins made visible to the rest of the engine.
	struct FMountReport
	{
		TArray<FString> MountPoints;
		TArray<FString> Packages;
	};

	void ReportMounts(const FMountReport& Mounts)
	{
		for (const FString& MountPoint : Mounts.MountPoints)
		{
			Print(FString::Printf(TEXT("  Content mount point: %s"), *MountPoint));
		}
		for (const FString& Package : Mounts.Packages)
		{
			Print(FString::Printf(TEXT("  Package mounted: %s"), *Package));
		}
		TArray<FString> ContentPaths;
		GConfig->GetArray(TEXT("Core.System"), TEXT("Paths"), ContentPaths, GEngineIni);
		for (const FString& Path : ContentPaths)
		{
			Print(FString::Printf(TEXT("  Content path: %s"), *Path));
		}
		for (const FString& Folder : FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths())
		{
			Print(FString::Printf(TEXT("  Localization folder: %s"), *Folder));
		}
		for (const FString& File : GConfig->GetFilenames())
		{
			Print(FString::Printf(TEXT("  Configuration: %s"), *FPaths::GetBaseFilename(File, true)));
		}
	}

	void ReportModules(const TArray<FName>& ModuleNames)
	{
		for (const FName& Name : ModuleNames)
		{
			Print(FString::Printf(TEXT("  Module %s: %s"), *Name.ToString(),
				FModuleManager::Get().IsModuleLoaded(Name) ? TEXT("loaded") : TEXT("not loaded")));
		}
	}
}

int main(int ArgumentCount, char** Arguments)
{
	FCommandLine::SetFromArgs(ArgumentCount, Arguments);
	const FHostOptions Options = ParseHostOptions();
	if (Options.bShowHelp)
	{
		std::printf("%s", GetHostUsage());
		return 0;
	}
	FApp::SetUnattended(Options.bUnattended);

	FPaths::SetEngineDir(Options.EngineDir);
	FPaths::SetGameAgnosticSavedDir(Options.EngineDir + TEXT("Saved/"));
	if (!Options.ProjectFile.IsEmpty())
	{
		FPaths::SetProjectFilePath(Options.ProjectFile);
	}
	// The engine's configuration: Engine/Config/BaseEngine.ini, then the project's DefaultEngine.ini.
	FConfigCacheIni::InitializeConfigSystem();
	// The host stands in for the engine's package system: it records each package it is handed.
	FMountReport Mounts;
	FCoreDelegates::MountPak.BindLambda([&Mounts](const FString& PakFile, int32) {
		Mounts.Packages.Add(PakFile);
		return true;
	});
	Print(FString::Printf(TEXT("GorvathServer (build %s)"), FModuleManager::GetBuildId()));
	Print(FString::Printf(TEXT("Engine directory: %s"), *FPaths::EngineDir()));

	// 1. The module manager loads the Projects library and keeps its module object.
	EModuleLoadResult LoadResult = EModuleLoadResult::Success;
	if (!FModuleManager::Get().LoadModuleWithFailureReason(FName(TEXT("Projects")), LoadResult))
	{
		std::fprintf(stderr, "Could not load the Projects module: %s\n", FString(LexToString(LoadResult)).ToUtf8().c_str());
		return 3;
	}

	// 2. The project manager loads the project file.
	IProjectManager& ProjectManager = IProjectManager::Get();
	if (!Options.ProjectFile.IsEmpty())
	{
		if (!ProjectManager.LoadCurrentProject(Options.ProjectFile))
		{
			// The project manager has logged and shown the reason.
			return 1;
		}
		// The project's own binaries sit beside it, as the build tools stage them.
		FModuleManager::Get().AddBinariesDirectory(*(FPaths::ProjectDir() + TEXT("Binaries/Linux")), true);
		ReportProject(*ProjectManager.GetCurrentProject());
	}
	else
	{
		Print(FString(TEXT("No project (-project=PATH not given)")));
	}

	// 3. The first use of the plugin manager discovers every plugin.
	IPluginManager& PluginManager = IPluginManager::Get();
	PluginManager.SetMountPointAddedCallback(IPluginManager::FMountPointCallback::CreateLambda(
		[&Mounts](const FString& RootPath, const FString& ContentPath) { Mounts.MountPoints.Add(RootPath + TEXT(" -> ") + ContentPath); }));

	// 4. Each loading phase: plugin modules first, then the game's modules.
	bool bAllLoaded = true;
	for (int32 Phase = ELoadingPhase::EarliestPossible; Phase <= ELoadingPhase::PostEngineInit; ++Phase)
	{
		const ELoadingPhase::Type LoadingPhase = static_cast<ELoadingPhase::Type>(Phase);
		if (!PluginManager.LoadModulesForEnabledPlugins(LoadingPhase))
		{
			std::fprintf(stderr, "Plugin modules failed to load in phase %s\n", FString(ELoadingPhase::ToString(LoadingPhase)).ToUtf8().c_str());
			bAllLoaded = false;
		}
		if (!ProjectManager.LoadGameModulesForPhase(LoadingPhase))
		{
			std::fprintf(stderr, "Game modules failed to load in phase %s\n", FString(ELoadingPhase::ToString(LoadingPhase)).ToUtf8().c_str());
			bAllLoaded = false;
		}
	}

	ReportPlugins();
	ReportMounts(Mounts);
	TArray<FName> ModuleNames;
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : PluginManager.ListEnabledPlugins())
	{
		for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules)
		{
			ModuleNames.AddUnique(Module.Name);
		}
	}
	if (const FProjectDescriptor* Project = ProjectManager.GetCurrentProject())
	{
		for (const FModuleDescriptor& Module : Project->Modules)
		{
			ModuleNames.AddUnique(Module.Name);
		}
	}
	if (!ModuleNames.IsEmpty())
	{
		Print(FString(TEXT("Modules:")));
		ReportModules(ModuleNames);
	}
	Print(FString(bAllLoaded ? TEXT("Start-up complete.") : TEXT("Start-up finished with failures.")));
	return bAllLoaded ? 0 : 1;
}
