/*
 * Forwards the plugin components' questions to the engine's singletons, globals and path
 * functions. The class keeps no state of its own, so an answer reflects the engine at the moment
 * of the call. Folders and target settings come back as filled structs, while the configuration
 * cache, the file layers and the module manager come back as references to the engine's own
 * objects, which the caller must not delete.
 */
#include "PluginEnvironment.h"

#include "Descriptors/BuildSettings.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFile.h"
#include "HAL/PlatformMisc.h"
#include "Interfaces/IProjectManager.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

const FProjectDescriptor* FDefaultPluginEnvironment::GetCurrentProject() const
{
	return IProjectManager::Get().GetCurrentProject();
}

bool FDefaultPluginEnvironment::SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason)
{
	return IProjectManager::Get().SetPluginEnabledInCurrentProject(PluginName, bEnabled, OutFailReason);
}

// The paths are copied into a struct of strings, so a later change of the project path does not
// reach a struct already handed out.
FPluginFolders FDefaultPluginEnvironment::GetFolders() const
{
	FPluginFolders Folders;
	Folders.EngineDir = FPaths::EngineDir();
	Folders.EnginePlatformExtensionsDir = FPaths::EnginePlatformExtensionsDir();
	Folders.EnterpriseDir = FPaths::EnterpriseDir();
	Folders.EnterprisePluginsDir = FPaths::EnterprisePluginsDir();
	Folders.ProjectPluginsDir = FPaths::ProjectPluginsDir();
	Folders.ProjectModsDir = FPaths::ProjectModsDir();
	Folders.ProjectFilePath = FPaths::GetProjectFilePath();
	Folders.bProjectFilePathSet = FPaths::IsProjectFilePathSet();
	return Folders;
}

FPluginTargetSettings FDefaultPluginEnvironment::GetTargetSettings() const
{
	FPluginTargetSettings Settings;
	Settings.TargetName = ProjectsBuildSettings::TargetName;
	Settings.PlatformName = FPlatformMisc::GetKBTPlatform();
	Settings.Configuration = FApp::GetBuildConfiguration();
	Settings.TargetType = FApp::GetBuildTargetType();
	Settings.bUnattended = FApp::IsUnattended();
	return Settings;
}

FString FDefaultPluginEnvironment::GetCommandLine() const
{
	return FCommandLine::Get();
}

FConfigCacheIni& FDefaultPluginEnvironment::GetConfig() const
{
	// GConfig is a pointer, so the configuration cache must have been created before a component
	// asks for it.
	return *GConfig;
}

const FString& FDefaultPluginEnvironment::GetEngineIni() const
{
	return GEngineIni;
}

IPlatformFile& FDefaultPluginEnvironment::GetPlatformFile() const
{
	// Looked up anew on each call, so a file layer installed later is seen by the next call.
	return FPlatformFileManager::Get().GetPlatformFile();
}

IPlatformFile& FDefaultPluginEnvironment::GetPhysicalPlatformFile() const
{
	return IPlatformFile::GetPlatformPhysical();
}

IFileManager& FDefaultPluginEnvironment::GetFileManager() const
{
	return IFileManager::Get();
}

EAppReturnType::Type FDefaultPluginEnvironment::OpenMessageDialog(EAppMsgType::Type Type, const FText& Message, const FText* Title)
{
	return FMessageDialog::Open(Type, Message, Title);
}

FModuleManager& FDefaultPluginEnvironment::GetModuleManager() const
{
	return FModuleManager::Get();
}

FTextLocalizationManager& FDefaultPluginEnvironment::GetLocalizationManager() const
{
	return FTextLocalizationManager::Get();
}
