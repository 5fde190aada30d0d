/*
 * Keeps one project descriptor in memory, with the module records, listeners and unsaved-change
 * flag that go with it. Some operations act on that held descriptor, while those that take a file
 * path can work on another project's file. The inline getters hand out the manager's own members
 * and do no work. Saving is governed by a list of reasons: the descriptor records ask about it
 * through ProjectSavingGate, which calls IsProjectSavingBlocked on the registered manager.
 */
#pragma once

// FProjectManager: owns the running project, loads its game modules phase by
// phase, and edits and saves its settings.

#include "Interfaces/IProjectManager.h"
#include "Templates/SharedPointer.h"

class FProjectManager final : public IProjectManager
{
public:
	FProjectManager();

	// Null while no project is held, since the shared pointer starts empty. The raw pointer shares
	// no ownership, so it is good only as long as the manager keeps that descriptor.
	const FProjectDescriptor* GetCurrentProject() const override { return CurrentProject.Get(); }
	bool LoadCurrentProject(const FString& ProjectFile) override;
	bool LoadGameModulesForPhase(ELoadingPhase::Type Phase) override;
	// Returned by reference so that a listener registers on the member event itself and not on a
	// copy.
	FOnGameModulePhaseLoaded& OnGameModulePhaseLoaded() override { return OnGameModulePhaseLoadedEvent; }
	bool FindIncompatibleGameModules(TArray<FString>& OutIncompatibleModules) override;
	const FString& GetAutoLoadProjectPath() override;
	bool SignProjectFile(const FString& FilePath, const FString& Category, FText& OutFailReason) override;
	bool ReadProjectStatus(const FString& FilePath, FProjectSummary& OutSummary) override;
	bool ReadCurrentProjectStatus(FProjectSummary& OutSummary) override;
	void UpdateProjectTargetPlatform(const FString& FilePath, const FName& Platform, bool bSupported) override;
	void UpdateCurrentProjectTargetPlatform(const FName& Platform, bool bSupported) override;
	void ClearProjectTargetPlatforms(const FString& FilePath) override;
	void ClearCurrentProjectTargetPlatforms() override;
	FOnTargetPlatformsChanged& OnCurrentProjectTargetPlatformsChanged() override { return OnCurrentProjectTargetPlatformsChangedEvent; }
	bool CurrentPlatformHasDefaultPluginSettings() override;
	bool SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason) override;
	bool RemovePluginReferenceFromCurrentProject(const FString& PluginName, FText& OutFailReason) override;
	bool UpdateProjectPluginDirectory(const FString& Dir, bool bAdd) override;
	const TArray<FString>& GetProjectPluginDirectories() const override;
	bool IsCurrentProjectModified() const override { return bProjectModified; }
	bool SaveCurrentProject(FText& OutFailReason) override;
	bool GetCurrentProjectEnterpriseFlag() const override;
	void SetCurrentProjectEnterpriseFlag(bool bValue) override;
	// Gives the array itself: callers can change records in place, and adding one may move the
	// others and leave pointers to them dangling.
	TArray<FGameModuleRecord>& GetGameModuleRecords() override { return GameModuleRecords; }
	// One entry is enough to block, so two different reasons must both be gone before saving is
	// allowed again.
	bool IsProjectSavingBlocked() const override { return !ProjectSavingBlockers.IsEmpty(); }
	void AddProjectSavingBlocker(FName Reason) override;
	void RemoveProjectSavingBlocker(FName Reason) override;

	// The names of the plugins a project without plugin settings gets enabled.
	void GetDefaultEnabledPluginNames(TArray<FString>& OutPluginNames, bool bIncludeInstalledPlugins, bool bEngineDefaultsAllowed) const;

private:
	// Loads FilePath, applies Edit to it and saves it; tells listeners when it is the current project's file.
	template <typename EditType>
	void EditProjectFile(const FString& FilePath, EditType Edit);
	void SaveCurrentProjectAfterTargetPlatformChange();

	TSharedPtr<FProjectDescriptor> CurrentProject;
	TArray<FGameModuleRecord> GameModuleRecords;
	// IsCurrentProjectModified returns this flag as it stands, without comparing the descriptor
	// with its file.
	bool bProjectModified = false;
	FOnTargetPlatformsChanged OnCurrentProjectTargetPlatformsChangedEvent;
	FOnGameModulePhaseLoaded OnGameModulePhaseLoadedEvent;
	// While not empty, project descriptor files are not written.
	TArray<FName> ProjectSavingBlockers;
};
