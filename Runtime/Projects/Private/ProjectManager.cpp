/*
 * Keeps the descriptor of the loaded project in memory and answers questions about it, loads its
 * game modules phase by phase, and edits its plugin references, plugin directories and target
 * platforms. LoadCurrentProject must succeed first; until then the methods that need a project do
 * nothing or return a fallback. Some edits change only the descriptor in memory and wait for
 * SaveCurrentProject, while the target platform and directory edits write the file at once. A
 * second group of methods takes a file path and works on a descriptor freshly read from disk,
 * leaving the one in memory alone. Plugin defaults come from the plugin manager, so those queries
 * depend on what it has discovered.
 */
#include "ProjectManager.h"

#include "Descriptors/ModuleDescriptor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "HAL/Memory.h"
#include "HAL/PlatformMisc.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/ProjectsLog.h"
#include "Descriptors/PluginDescriptor.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"
#include "ProjectSavingGate.h"

#include <new>

#define LOCTEXT_NAMESPACE "ProjectManager"

IProjectManager& IProjectManager::Get()
{
	// Made on first use and never destroyed; the engine makes the first call on
	// its main thread during start-up, before any other thread can.
	static FProjectManager* ProjectManager = nullptr;
	if (ProjectManager == nullptr)
	{
		FScopedBootTiming BootTiming(TEXT("new FProjectManager"));
		// The object is built in place in memory from the engine's allocator, so it must not be
		// released with a plain delete.
		void* Memory = FMemory::Malloc(sizeof(FProjectManager), 16);
		ProjectManager = new (Memory) FProjectManager();
		ProjectSavingGate::SetProjectManager(ProjectManager);
	}
	return *ProjectManager;
}

FProjectManager::FProjectManager() = default;

namespace
{
	FText GetNoProjectLoadedText()
	{
		return LOCTEXT("NoProjectLoaded", "No project is currently loaded");
	}

	// Success shares the generic text with unknown values so that the switch returns for any
	// input; LoadGameModulesForPhase skips Success before asking.
	FText GetGameModuleLoadFailureText(const FName& ModuleName, EModuleLoadResult Result)
	{
		const FText Name = FText::FromName(ModuleName);
		switch (Result)
		{
		case EModuleLoadResult::FileNotFound:
			return FText::Format(LOCTEXT("PrimaryGameModuleNotFound",
				"The game module '{0}' could not be found. Please ensure that this module exists and that it is compiled."), Name);
		case EModuleLoadResult::FileIncompatible:
			return FText::Format(LOCTEXT("PrimaryGameModuleIncompatible",
				"The game module '{0}' does not appear to be up to date. This may happen after updating the engine. Please recompile this module and try again."), Name);
		case EModuleLoadResult::CouldNotBeLoadedByOS:
			return FText::Format(LOCTEXT("PrimaryGameModuleCouldntBeLoaded",
				"The game module '{0}' could not be loaded. There may be an operating system error, the module may not be properly set up, or a plugin which has been included into the build has not been turned on."), Name);
		case EModuleLoadResult::FailedToInitialize:
			return FText::Format(LOCTEXT("PrimaryGameModuleFailedToInitialize",
				"The game module '{0}' could not be successfully initialized after it was loaded."), Name);
		case EModuleLoadResult::Success:
		default:
			return FText::Format(LOCTEXT("PrimaryGameModuleGenericLoadFailure",
				"The game module '{0}' failed to load for an unspecified reason.  Please report this error."), Name);
		}
	}

	// Shared by the file and current-project queries, so both fill a summary by the same rules.
	// The name comes from the file path, not the descriptor: a file Foo in any folder gives "Foo"
	// without its extension. A file at exactly the latest version needs no upgrade.
	void FillSummary(const FProjectDescriptor& Project, const FString& FilePath, FProjectSummary& OutSummary)
	{
		OutSummary.Name = FPaths::GetBaseFilename(FilePath, true);
		OutSummary.Description = Project.Description;
		OutSummary.Category = Project.Category;
		OutSummary.bSignedSample = Project.IsSigned(FilePath);
		OutSummary.bHasCode = Project.Modules.Num() > 0;
		OutSummary.bNeedsUpgrade = Project.FileVersion < FProjectDescriptor::LatestProjectFileVersion;
		OutSummary.TargetPlatforms = Project.TargetPlatforms;
	}

	// Plugin names, marketplace addresses and platform names are compared through this, so "foo"
	// and "Foo" are one plugin when references are edited.
	bool NamesMatch(const FString& A, const FString& B)
	{
		return A.Equals(B, ESearchCase::IgnoreCase);
	}
}

// Loads into a new descriptor and swaps it in only on success, so a failed load keeps the previous
// project. References into the old descriptor, such as the one GetProjectPluginDirectories
// returns, must not be kept across this call.
bool FProjectManager::LoadCurrentProject(const FString& ProjectFile)
{
	TSharedPtr<FProjectDescriptor> NewProject = MakeShared<FProjectDescriptor>();
	FText FailureReason;
	if (!NewProject->Load(ProjectFile, FailureReason))
	{
		KX_LOG(LogProjectManager, Error, TEXT("%s"), *FailureReason.ToString());
		FMessageDialog::Open(EAppMsgType::Ok, FailureReason);
		return false;
	}
	CurrentProject = NewProject;
	// The records describe the previous project's modules and mean nothing for the new one.
	GameModuleRecords.Empty();
	return true;
}

bool FProjectManager::LoadGameModulesForPhase(ELoadingPhase::Type Phase)
{
	bool bSuccess = true;
	if (CurrentProject.IsValid())
	{
		TMap<FName, EModuleLoadResult> Failures;
		FModuleDescriptor::LoadModulesForPhase(Phase, CurrentProject->Modules, Failures);
		if (Failures.Num() > 0)
		{
			bSuccess = false;
			// Only the first real failure is shown; one dialog per phase is enough to act on.
			for (const auto& Failure : Failures)
			{
				if (Failure.Value != EModuleLoadResult::Success)
				{
					FMessageDialog::Open(EAppMsgType::Ok, GetGameModuleLoadFailureText(Failure.Key, Failure.Value));
					break;
				}
			}
		}
	}
	// Sent for every call, even without a project, where it reports success because there was
	// nothing to load.
	OnGameModulePhaseLoadedEvent.Broadcast(Phase, bSuccess);
	return bSuccess;
}

bool FProjectManager::FindIncompatibleGameModules(TArray<FString>& OutIncompatibleModules)
{
	if (!CurrentProject.IsValid())
	{
		return true;
	}
	return FModuleDescriptor::CheckModuleCompatibility(CurrentProject->Modules, OutIncompatibleModules);
}

const FString& FProjectManager::GetAutoLoadProjectPath()
{
	// Fixed at first use for the whole process.
	static const FString AutoLoadProjectPath = FPaths::Combine(FPaths::GameAgnosticSavedDir(), TEXT("AutoLoadProject.txt"));
	return AutoLoadProjectPath;
}

// Works on the file alone. If it is the current project's file, the descriptor in memory does not
// pick up the signature or category.
bool FProjectManager::SignProjectFile(const FString& FilePath, const FString& Category, FText& OutFailReason)
{
	FProjectDescriptor Descriptor;
	if (!Descriptor.Load(FilePath, OutFailReason))
	{
		return false;
	}
	Descriptor.Sign(FilePath);
	Descriptor.Category = Category;
	return Descriptor.Save(FilePath, OutFailReason);
}

bool FProjectManager::ReadProjectStatus(const FString& FilePath, FProjectSummary& OutSummary)
{
	FProjectDescriptor Descriptor;
	FText FailureReason;
	if (!Descriptor.Load(FilePath, FailureReason))
	{
		return false;
	}
	FillSummary(Descriptor, FilePath, OutSummary);
	return true;
}

// Reads the descriptor in memory, so edits not saved yet show up here but not in
// ReadProjectStatus.
bool FProjectManager::ReadCurrentProjectStatus(FProjectSummary& OutSummary)
{
	if (!CurrentProject.IsValid())
	{
		return false;
	}
	FillSummary(*CurrentProject, FPaths::GetProjectFilePath(), OutSummary);
	return true;
}

// Loads the file, lets Edit change the descriptor and writes it back. If the file cannot be
// loaded, Edit is not run, nothing is written and no event is sent.
template <typename EditType>
void FProjectManager::EditProjectFile(const FString& FilePath, EditType Edit)
{
	FProjectDescriptor Descriptor;
	FText FailureReason;
	if (!Descriptor.Load(FilePath, FailureReason))
	{
		return;
	}
	Edit(Descriptor);
	// A failed save is not reported: listeners still hear of the change they asked for.
	Descriptor.Save(FilePath, FailureReason);
	// Both sides are made full paths first, so a relative and an absolute spelling of the current
	// project's file still match.
	if (FPaths::ConvertRelativePathToFull(FPaths::GetProjectFilePath()) == FPaths::ConvertRelativePathToFull(FilePath))
	{
		OnCurrentProjectTargetPlatformsChangedEvent.Broadcast();
	}
}

void FProjectManager::UpdateProjectTargetPlatform(const FString& FilePath, const FName& Platform, bool bSupported)
{
	EditProjectFile(FilePath, [&](FProjectDescriptor& Descriptor) { Descriptor.UpdateSupportedTargetPlatforms(Platform, bSupported); });
}

void FProjectManager::ClearProjectTargetPlatforms(const FString& FilePath)
{
	EditProjectFile(FilePath, [](FProjectDescriptor& Descriptor) { Descriptor.TargetPlatforms.Empty(); });
}

// Callers must have checked that a project is loaded, since CurrentProject is used here without a
// test. The event is sent whether or not the save worked.
void FProjectManager::SaveCurrentProjectAfterTargetPlatformChange()
{
	FText FailureReason;
	CurrentProject->Save(FPaths::GetProjectFilePath(), FailureReason);
	OnCurrentProjectTargetPlatformsChangedEvent.Broadcast();
}

void FProjectManager::UpdateCurrentProjectTargetPlatform(const FName& Platform, bool bSupported)
{
	if (CurrentProject.IsValid())
	{
		CurrentProject->UpdateSupportedTargetPlatforms(Platform, bSupported);
		SaveCurrentProjectAfterTargetPlatformChange();
	}
}

void FProjectManager::ClearCurrentProjectTargetPlatforms()
{
	if (CurrentProject.IsValid())
	{
		CurrentProject->TargetPlatforms.Empty();
		SaveCurrentProjectAfterTargetPlatformChange();
	}
}

// Adds to OutPluginNames without clearing it. The duplicate check covers names the caller put
// there too, and ignores case.
void FProjectManager::GetDefaultEnabledPluginNames(TArray<FString>& OutPluginNames, bool bIncludeInstalledPlugins, bool bEngineDefaultsAllowed) const
{
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : IPluginManager::Get().ListAllPlugins())
	{
		if (Plugin->DefaultsToEnabled(bEngineDefaultsAllowed) && (bIncludeInstalledPlugins || !Plugin->GetDescriptor().bInstalled))
		{
			if (!OutPluginNames.ContainsByPredicate([&](const FString& Name) { return NamesMatch(Name, Plugin->GetName()); }))
			{
				OutPluginNames.Add(Plugin->GetName());
			}
		}
	}
}

// True when the project leaves the plugin set as it would be by default. Plugins that do not
// support Platform are skipped. An engine plugin on by default and not installed must be on; a
// plugin outside that default set must be off. So a project's own plugin that is on by default and
// has no reference already gives false.
bool HasDefaultPluginSettings(const FString& Platform)
{
	const FProjectDescriptor* Project = IProjectManager::Get().GetCurrentProject();
	const bool bAllowEngineDefaults = Project == nullptr || !Project->bDisableEnginePluginsByDefault;

	TMap<FString, bool> EnabledInProject;
	if (Project)
	{
		for (const FPluginReferenceDescriptor& Reference : Project->Plugins)
		{
			// Add replaces an existing value, so of several references to one plugin the last
			// decides.
			EnabledInProject.Add(Reference.Name, Reference.IsEnabledForPlatform(Platform));
		}
	}

	for (const TSharedRef<IDiscoveredPlugin>& Plugin : IPluginManager::Get().ListAllPlugins())
	{
		const FPluginDescriptor& Descriptor = Plugin->GetDescriptor();
		if (!Descriptor.SupportsTargetPlatform(Platform))
		{
			continue;
		}
		const bool bByDefault = Plugin->DefaultsToEnabled(bAllowEngineDefaults);
		const bool* InProject = EnabledInProject.Find(Plugin->GetName());
		const bool bInProject = InProject ? *InProject : bByDefault;
		// An installed engine plugin enabled by default counts as default only when the project turns it off.
		const bool bDefaultState = (bByDefault && Plugin->GetOrigin() == EPluginOrigin::Engine)
			? bInProject == !Descriptor.bInstalled
			: !bInProject;
		if (!bDefaultState)
		{
			return false;
		}
	}
	return true;
}

bool FProjectManager::CurrentPlatformHasDefaultPluginSettings()
{
	return HasDefaultPluginSettings(FString(FGenericPlatformMisc::GetKBTPlatform()));
}

// Finds or adds the reference, removes later duplicates, copies the plugin's details into it and
// finally drops it if it says nothing beyond the default. Only the descriptor in memory changes;
// bProjectModified records that a save is due. The result is false only when no project is loaded.
bool FProjectManager::SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason)
{
	if (!CurrentProject.IsValid())
	{
		OutFailReason = GetNoProjectLoadedText();
		return false;
	}
	TArray<FPluginReferenceDescriptor>& References = CurrentProject->Plugins;
	bool bChanged = false;

	int32 ReferenceIndex = References.IndexOfByPredicate([&](const FPluginReferenceDescriptor& Reference) { return NamesMatch(Reference.Name, PluginName); });
	if (ReferenceIndex == INDEX_NONE)
	{
		ReferenceIndex = References.Add(FPluginReferenceDescriptor(PluginName, bEnabled));
		bChanged = true;
	}
	else if (References[ReferenceIndex].Enabled != bEnabled)
	{
		References[ReferenceIndex].Enabled = bEnabled;
		bChanged = true;
	}

	// Later references to the same plugin would only contradict this one.
	for (int32 Index = References.Num() - 1; Index > ReferenceIndex; --Index)
	{
		if (NamesMatch(References[Index].Name, PluginName))
		{
			References.RemoveAt(Index);
			bChanged = true;
		}
	}

	// Taken only now because adding to or removing from the array can move its elements. For the
	// same reason it must not be used after the RemoveAt below.
	FPluginReferenceDescriptor& Reference = References[ReferenceIndex];
	const TSharedPtr<IDiscoveredPlugin> Plugin = IPluginManager::Get().FindPluginByName(PluginName.View());
	if (Plugin.IsValid())
	{
		const FPluginDescriptor& Descriptor = Plugin->GetDescriptor();
		if (!NamesMatch(Reference.MarketplaceURL, Descriptor.MarketplaceURL))
		{
			Reference.MarketplaceURL = Descriptor.MarketplaceURL;
			bChanged = true;
		}
		// The platform lists are compared position by position, so the same platforms in another
		// order count as different and are copied again.
		bool bSamePlatforms = Reference.SupportedTargetPlatforms.Num() == Descriptor.SupportedTargetPlatforms.Num();
		for (int32 Index = 0; bSamePlatforms && Index < Reference.SupportedTargetPlatforms.Num(); ++Index)
		{
			bSamePlatforms = NamesMatch(Reference.SupportedTargetPlatforms[Index], Descriptor.SupportedTargetPlatforms[Index]);
		}
		if (!bSamePlatforms)
		{
			Reference.SupportedTargetPlatforms = Descriptor.SupportedTargetPlatforms;
			bChanged = true;
		}
	}

	// A reference that only restates what the plugin gets by default is dropped.
	if (Reference.PlatformAllowList.IsEmpty() && Reference.PlatformDenyList.IsEmpty() &&
		(!Plugin.IsValid() || !Plugin->GetDescriptor().bInstalled))
	{
		// Enabling a plugin that is already on by default adds a reference above and removes it
		// here. A plugin the manager does not know is not on by default, so disabling it leaves no
		// reference, while enabling it keeps one. Installed plugins, and references with platform
		// lists, do not get this far.
		TArray<FString> DefaultNames;
		GetDefaultEnabledPluginNames(DefaultNames, false, !CurrentProject->bDisableEnginePluginsByDefault);
		const bool bEnabledByDefault = DefaultNames.ContainsByPredicate([&](const FString& Name) { return NamesMatch(Name, PluginName); });
		if (bEnabledByDefault == bEnabled)
		{
			References.RemoveAt(ReferenceIndex);
			bChanged = true;
		}
	}

	if (bChanged)
	{
		bProjectModified = true;
	}
	return true;
}

// OutFailReason is filled only when no project is loaded. A plugin without a reference also gives
// false but leaves the text as it was.
bool FProjectManager::RemovePluginReferenceFromCurrentProject(const FString& PluginName, FText& OutFailReason)
{
	if (!CurrentProject.IsValid())
	{
		OutFailReason = GetNoProjectLoadedText();
		return false;
	}
	TArray<FPluginReferenceDescriptor>& References = CurrentProject->Plugins;
	for (int32 Index = References.Num() - 1; Index >= 0; --Index)
	{
		if (NamesMatch(References[Index].Name, PluginName))
		{
			References.RemoveAt(Index);
			return true;
		}
	}
	return false;
}

bool FProjectManager::UpdateProjectPluginDirectory(const FString& Dir, bool bAdd)
{
	if (!CurrentProject.IsValid())
	{
		return false;
	}
	// Made a full path before adding or removing, so a folder added by a relative path can be
	// removed by its absolute one.
	const FString FullDirectory = FPaths::ConvertRelativePathToFull(Dir);
	const bool bChanged = bAdd ? CurrentProject->AddPluginDirectory(FullDirectory) : CurrentProject->RemovePluginDirectory(FullDirectory);
	if (!bChanged)
	{
		return false;
	}
	FText FailureReason;
	if (CurrentProject->Save(FPaths::GetProjectFilePath(), FailureReason))
	{
		bProjectModified = false;
	}
	// True says that the directory list changed, not that the file was written; a failed save
	// leaves bProjectModified as it was.
	return true;
}

const TArray<FString>& FProjectManager::GetProjectPluginDirectories() const
{
	// The method returns a reference, so the empty answer needs an array that outlives the call.
	static const TArray<FString> NoDirectories;
	return CurrentProject.IsValid() ? CurrentProject->AdditionalPluginDirectories : NoDirectories;
}

bool FProjectManager::SaveCurrentProject(FText& OutFailReason)
{
	// Saving without a project is a caller's mistake: report it instead of writing nothing silently.
	if (!CurrentProject.IsValid())
	{
		OutFailReason = GetNoProjectLoadedText();
		return false;
	}
	// The modified mark is cleared only after a successful write, so a failed save still counts as
	// pending and can be tried again.
	const bool bSaved = CurrentProject->Save(FPaths::GetProjectFilePath(), OutFailReason);
	if (bSaved)
	{
		bProjectModified = false;
	}
	return bSaved;
}

bool FProjectManager::GetCurrentProjectEnterpriseFlag() const
{
	return CurrentProject.IsValid() && CurrentProject->bEnterprise;
}

// Changes the descriptor in memory only, and is ignored without a project.
void FProjectManager::SetCurrentProjectEnterpriseFlag(bool bValue)
{
	if (CurrentProject.IsValid())
	{
		CurrentProject->bEnterprise = bValue;
	}
}

// Reasons are kept once each, not counted: adding the same one twice and removing it once lifts
// it. Independent callers therefore need reasons of their own.
void FProjectManager::AddProjectSavingBlocker(FName Reason)
{
	ProjectSavingBlockers.AddUnique(Reason);
}

void FProjectManager::RemoveProjectSavingBlocker(FName Reason)
{
	ProjectSavingBlockers.Remove(Reason);
}

#undef LOCTEXT_NAMESPACE
