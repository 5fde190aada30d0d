/*
 * Keeps three things in step: the project file on disk, the project manager's loaded copy of it,
 * and the undo history. A switch changes the loaded copy first and then saves it, while undo and
 * reload start from the file and have the copy read again. KnownBytes ties them together: it holds
 * the file as last read or written here, and both a switch and an undo stop if the disk no longer
 * matches it. StartupBytes stays fixed after construction, so comparing the two tells whether a
 * restart is due.
 */
#include "ProjectPluginEditor.h"

#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	FProjectEditResult MakeResult(EProjectEditOutcome Outcome, const FString& Message)
	{
		FProjectEditResult Result;
		Result.Outcome = Outcome;
		Result.Message = Message;
		return Result;
	}

	bool ReadFileBytes(const FString& File, TArray<uint8>& OutBytes)
	{
		return FFileHelper::LoadFileToArray(OutBytes, *File);
	}
}

FProjectPluginEditor::FProjectPluginEditor()
{
	// With no project loaded, ProjectFile stays empty and HasProject answers false, so the editing
	// methods refuse before they touch a path.
	if (IProjectManager::Get().GetCurrentProject() && FPaths::IsProjectFilePathSet())
	{
		ProjectFile = FPaths::GetProjectFilePath();
		ReadFileBytes(ProjectFile, StartupBytes);
		KnownBytes = StartupBytes;
	}
}

bool FProjectPluginEditor::HasProject() const
{
	return !ProjectFile.IsEmpty() && IProjectManager::Get().GetCurrentProject() != nullptr;
}

bool FProjectPluginEditor::CheckUnchangedOnDisk(FProjectEditResult& OutResult) const
{
	TArray<uint8> OnDisk;
	// The comparison is of whole contents, not of times, so a file rewritten with the same bytes
	// passes. A file that can't be read counts as changed.
	if (ReadFileBytes(ProjectFile, OnDisk) && OnDisk == KnownBytes)
	{
		return true;
	}
	OutResult = MakeResult(EProjectEditOutcome::Conflict,
		FString::Printf(TEXT("The project file changed on disk since it was read (%s). Nothing was saved: reload the project to see "
							 "the file as it is now, then make the change again."),
			*ProjectFile));
	return false;
}

bool FProjectPluginEditor::ReloadCurrentProject(FString& OutError)
{
	if (!IProjectManager::Get().LoadCurrentProject(ProjectFile))
	{
		OutError = FString::Printf(TEXT("The project file %s could not be read again (the reason is in the log)"), *ProjectFile);
		return false;
	}
	return true;
}

FProjectEditResult FProjectPluginEditor::SetPluginEnabled(const FString& PluginName, bool bEnabled)
{
	if (!HasProject())
	{
		return MakeResult(EProjectEditOutcome::Refused, FString(TEXT("No project is currently loaded")));
	}
	const TSharedPtr<IDiscoveredPlugin> Plugin = IPluginManager::Get().FindPluginByName(TStringView<char16_t>(*PluginName, PluginName.Len()));
	if (!Plugin)
	{
		return MakeResult(EProjectEditOutcome::NotFound, FString::Printf(TEXT("No plugin named '%s' was discovered"), *PluginName));
	}
	FProjectEditResult Result;
	// This comes before the project manager is asked for anything, so a conflict leaves its loaded
	// copy as it was.
	if (!CheckUnchangedOnDisk(Result))
	{
		return Result;
	}

	IProjectManager& ProjectManager = IProjectManager::Get();
	FText FailReason;
	// The name passed on is the discovered plugin's own, not the request's spelling. This changes
	// the loaded copy; the file is written by the save below.
	if (!ProjectManager.SetPluginEnabledInCurrentProject(Plugin->GetName(), bEnabled, FailReason))
	{
		return MakeResult(EProjectEditOutcome::Failed, FailReason.ToString());
	}
	if (!ProjectManager.IsCurrentProjectModified())
	{
		return MakeResult(EProjectEditOutcome::Unchanged, FString(TEXT("The project already says so; nothing was saved")));
	}
	if (!ProjectManager.SaveCurrentProject(FailReason))
	{
		// The save left the file as it was; the project manager's copy goes back to it too.
		FString ReloadError;
		ReloadCurrentProject(ReloadError);
		return MakeResult(EProjectEditOutcome::Failed, FailReason.ToString());
	}

	// The file is read back because KnownBytes must match what is on disk byte for byte, and the
	// next check compares against it.
	TArray<uint8> Written;
	ReadFileBytes(ProjectFile, Written);
	// A save that produced identical bytes adds no undo step, since undoing it would take nothing
	// back.
	if (Written == KnownBytes)
	{
		return MakeResult(EProjectEditOutcome::Unchanged, FString(TEXT("The project already says so; the file is as it was")));
	}
	// The step takes its copy of KnownBytes before the new bytes are moved in below; in the other
	// order it would hold the state after the change.
	FUndoStep Step;
	Step.BytesBefore = KnownBytes;
	Step.Description = FString::Printf(TEXT("%s switched %s"), *Plugin->GetName(), bEnabled ? TEXT("on") : TEXT("off"));
	UndoSteps.Add(std::move(Step));
	KnownBytes = std::move(Written);
	return MakeResult(EProjectEditOutcome::Saved, FString::Printf(TEXT("Saved %s"), *ProjectFile));
}

FProjectEditResult FProjectPluginEditor::Undo()
{
	if (!HasProject())
	{
		return MakeResult(EProjectEditOutcome::Refused, FString(TEXT("No project is currently loaded")));
	}
	if (UndoSteps.IsEmpty())
	{
		return MakeResult(EProjectEditOutcome::Refused, FString(TEXT("There is no change to undo")));
	}
	FProjectEditResult Result;
	if (!CheckUnchangedOnDisk(Result))
	{
		return Result;
	}
	// The bytes go back as they were, through the same atomic replacement the module's saves use.
	const FUndoStep& Step = UndoSteps.Last();
	if (!FFileHelper::SaveArrayToFile(Step.BytesBefore, *ProjectFile))
	{
		return MakeResult(EProjectEditOutcome::Failed, FString::Printf(TEXT("Could not write %s"), *ProjectFile));
	}
	// Step refers to the last element of UndoSteps, so its description and bytes are copied out
	// before Pop destroys it.
	const FString Description = Step.Description;
	KnownBytes = Step.BytesBefore;
	UndoSteps.Pop();
	FString ReloadError;
	if (!ReloadCurrentProject(ReloadError))
	{
		return MakeResult(EProjectEditOutcome::Failed, ReloadError);
	}
	return MakeResult(EProjectEditOutcome::Saved, FString::Printf(TEXT("Undone: %s"), *Description));
}

FProjectEditResult FProjectPluginEditor::ReloadFromDisk()
{
	if (!HasProject())
	{
		return MakeResult(EProjectEditOutcome::Refused, FString(TEXT("No project is currently loaded")));
	}
	TArray<uint8> OnDisk;
	if (!ReadFileBytes(ProjectFile, OnDisk))
	{
		return MakeResult(EProjectEditOutcome::Failed, FString::Printf(TEXT("Could not read %s"), *ProjectFile));
	}
	FString ReloadError;
	if (!ReloadCurrentProject(ReloadError))
	{
		return MakeResult(EProjectEditOutcome::Failed, ReloadError);
	}
	// KnownBytes and the undo history change only after both the read and the reload have worked,
	// so a failed reload keeps the earlier conflict check in force.
	KnownBytes = std::move(OnDisk);
	UndoSteps.Empty();
	return MakeResult(EProjectEditOutcome::Saved, FString::Printf(TEXT("Read %s again"), *ProjectFile));
}

FString FProjectPluginEditor::GetUndoDescription() const
{
	return UndoSteps.IsEmpty() ? FString() : UndoSteps.Last().Description;
}

bool FProjectPluginEditor::IsEnabledInProject(const IDiscoveredPlugin& Plugin, bool& bOutReferenced) const
{
	bOutReferenced = false;
	const FProjectDescriptor* Project = IProjectManager::Get().GetCurrentProject();
	if (!Project)
	{
		return Plugin.IsEnabled();
	}
	const int32 Index = Project->FindPluginReferenceIndex(Plugin.GetName());
	if (Index >= 0)
	{
		bOutReferenced = true;
		return Project->Plugins[Index].Enabled;
	}
	// With no reference in the project, the plugin's own default decides, and the project's
	// bDisableEnginePluginsByDefault setting is passed in inverted as permission for engine
	// plugins to default to on.
	return Plugin.DefaultsToEnabled(!Project->bDisableEnginePluginsByDefault);
}
