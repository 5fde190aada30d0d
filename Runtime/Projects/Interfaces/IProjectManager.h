#pragma once

#include "Interfaces/ProjectsApi.h"

// IProjectManager: owner of the running project. The single instance is made
// by the first IProjectManager::Get() with no project loaded and lives until
// the process ends.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Descriptors/LoadingPhase.h"
// Callers read the current project through GetCurrentProject().
#include "Descriptors/ProjectDescriptor.h"
#include "Internationalization/Text.h"
#include "Names/Name.h"

// What ReadProjectStatus tells about a project file.
struct PROJECTS_API FProjectSummary
{
	// The project file's base name.
	FString Name;
	FString Description;
	FString Category;
	bool bSignedSample = false;
	bool bHasCode = false;
	// The file is in an older format than the one saving writes.
	bool bNeedsUpgrade = false;
	TArray<FName> TargetPlatforms;
};

// A record the engine keeps about game modules; the project manager only
// stores, empties and hands out the list.
struct PROJECTS_API FGameModuleRecord
{
	FString First;
	FString Second;
	uint64 Value = 0;
};

class PROJECTS_API IProjectManager
{
public:
	using FOnTargetPlatformsChanged = TMulticastDelegate<void()>;
	using FOnGameModulePhaseLoaded = TMulticastDelegate<void(ELoadingPhase::Type, bool)>;

	virtual ~IProjectManager() = default;

	virtual const FProjectDescriptor* GetCurrentProject() const = 0;
	virtual bool LoadCurrentProject(const FString& ProjectFile) = 0;
	virtual bool LoadGameModulesForPhase(ELoadingPhase::Type Phase) = 0;
	virtual FOnGameModulePhaseLoaded& OnGameModulePhaseLoaded() = 0;
	virtual bool FindIncompatibleGameModules(TArray<FString>& OutIncompatibleModules) = 0;
	virtual const FString& GetAutoLoadProjectPath() = 0;
	virtual bool SignProjectFile(const FString& FilePath, const FString& Category, FText& OutFailReason) = 0;
	virtual bool ReadProjectStatus(const FString& FilePath, FProjectSummary& OutSummary) = 0;
	virtual bool ReadCurrentProjectStatus(FProjectSummary& OutSummary) = 0;
	virtual void UpdateProjectTargetPlatform(const FString& FilePath, const FName& Platform, bool bSupported) = 0;
	virtual void UpdateCurrentProjectTargetPlatform(const FName& Platform, bool bSupported) = 0;
	virtual void ClearProjectTargetPlatforms(const FString& FilePath) = 0;
	virtual void ClearCurrentProjectTargetPlatforms() = 0;
	virtual FOnTargetPlatformsChanged& OnCurrentProjectTargetPlatformsChanged() = 0;
	virtual bool CurrentPlatformHasDefaultPluginSettings() = 0;
	virtual bool SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason) = 0;
	virtual bool RemovePluginReferenceFromCurrentProject(const FString& PluginName, FText& OutFailReason) = 0;
	virtual bool UpdateProjectPluginDirectory(const FString& Dir, bool bAdd) = 0;
	virtual const TArray<FString>& GetProjectPluginDirectories() const = 0;
	virtual bool IsCurrentProjectModified() const = 0;
	virtual bool SaveCurrentProject(FText& OutFailReason) = 0;
	virtual bool GetCurrentProjectEnterpriseFlag() const = 0;
	virtual void SetCurrentProjectEnterpriseFlag(bool bValue) = 0;
	virtual TArray<FGameModuleRecord>& GetGameModuleRecords() = 0;
	virtual bool IsProjectSavingBlocked() const = 0;
	virtual void AddProjectSavingBlocker(FName Reason) = 0;
	virtual void RemoveProjectSavingBlocker(FName Reason) = 0;

	// The process-wide project manager, created on first use.
	static IProjectManager& Get();
};

// Whether the current project enables exactly the plugins a project without
// plugin settings would get on Platform.
PROJECTS_API bool HasDefaultPluginSettings(const FString& Platform);
