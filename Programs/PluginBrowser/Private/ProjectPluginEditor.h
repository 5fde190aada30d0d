#pragma once

// FProjectPluginEditor: switches plugins on and off for the current project
// through the project manager's plugin settings, the path the engine itself
// uses, and saves the project with the module's save.
//
// It writes nothing but the current project's file, and never over changes
// made by someone else: it keeps the bytes it last read or wrote, and a change
// is refused while the file on disk differs from them (a conflict; the page
// offers to reload). Each saved change keeps the bytes from before it, so the
// last change can be undone exactly, byte for byte.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

class IDiscoveredPlugin;

enum class EProjectEditOutcome : uint8
{
	// The file was written.
	Saved,
	// The request asked for what the project already says; nothing was written.
	Unchanged,
	// The file changed on disk since it was read; nothing was written.
	Conflict,
	// There is no project, or nothing to undo.
	Refused,
	// No plugin of that name was discovered.
	NotFound,
	// The save failed (saving blocked, the file not writable); the project is as before.
	Failed,
};

struct FProjectEditResult
{
	EProjectEditOutcome Outcome = EProjectEditOutcome::Failed;
	FString Message;
};

class FProjectPluginEditor
{
public:
	// Takes the current project file's bytes as the starting point.
	FProjectPluginEditor();

	bool HasProject() const;
	const FString& GetProjectFile() const { return ProjectFile; }

	// Enables or disables the plugin in the current project and saves it.
	FProjectEditResult SetPluginEnabled(const FString& PluginName, bool bEnabled);
	// Puts back the file as it was before the last saved change.
	FProjectEditResult Undo();
	// Takes the file as it is now on disk (after a conflict); earlier changes
	// can no longer be undone, since undoing them would overwrite the new file.
	FProjectEditResult ReloadFromDisk();

	// The plugin set changes only at the engine's next start: true while the
	// file differs from the one the module started with.
	bool IsRestartRequired() const { return KnownBytes != StartupBytes; }
	bool CanUndo() const { return !UndoSteps.IsEmpty(); }
	// What undoing would take back, e.g. "SoundBank switched off"; empty when nothing.
	FString GetUndoDescription() const;

	// The project's own setting for the plugin: its first reference's value
	// (bOutReferenced true), else what the plugin does by default.
	bool IsEnabledInProject(const IDiscoveredPlugin& Plugin, bool& bOutReferenced) const;

private:
	struct FUndoStep
	{
		TArray<uint8> BytesBefore;
		FString Description;
	};

	// False (with a conflict result) when the file on disk is not the one last read or written.
	bool CheckUnchangedOnDisk(FProjectEditResult& OutResult) const;
	// The project manager's copy of the project, read again from disk.
	bool ReloadCurrentProject(FString& OutError);

	FString ProjectFile;
	TArray<uint8> StartupBytes;
	TArray<uint8> KnownBytes;
	TArray<FUndoStep> UndoSteps;
};
