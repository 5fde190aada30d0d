#pragma once

// IPluginEnvironment: everything the plugin manager's components read from
// the engine or hand back to it, in one place. The manager passes one to each
// component instead of letting the algorithms reach for the engine's
// singletons themselves; FDefaultPluginEnvironment is the one the running
// engine uses, and tests can replace single parts of it.

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/BuildTypes.h"
#include "Misc/MessageDialog.h"

class FConfigCacheIni;
class FModuleManager;
class FTextLocalizationManager;
class IFileManager;
class IPlatformFile;
struct FProjectDescriptor;

// The engine's folders that decide where plugins are searched and what type
// a plugin found somewhere has.
struct FPluginFolders
{
	FString EngineDir;
	FString EnginePlatformExtensionsDir;
	FString EnterpriseDir;
	FString EnterprisePluginsDir;
	FString ProjectPluginsDir;
	FString ProjectModsDir;
	// The project descriptor's path, as set (empty when none is set).
	FString ProjectFilePath;
	bool bProjectFilePathSet = false;
};

// The build a plugin set is chosen for.
struct FPluginTargetSettings
{
	FString TargetName;
	FString PlatformName;
	EBuildConfiguration Configuration = EBuildConfiguration::Unknown;
	EBuildTargetType TargetType = EBuildTargetType::Unknown;
	// No user can answer a question: a request that cannot be met ends the run.
	bool bUnattended = false;
};

class IPluginEnvironment
{
public:
	virtual ~IPluginEnvironment() = default;

	// The current project's descriptor, or null when no project is loaded.
	virtual const FProjectDescriptor* GetCurrentProject() const = 0;
	// Switches a plugin reference of the current project on or off.
	virtual bool SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason) = 0;
	virtual FPluginFolders GetFolders() const = 0;
	virtual FPluginTargetSettings GetTargetSettings() const = 0;
	virtual FString GetCommandLine() const = 0;
	// The configuration cache and the name of the engine's file in it.
	virtual FConfigCacheIni& GetConfig() const = 0;
	virtual const FString& GetEngineIni() const = 0;
	// The platform file layer in use, and the physical one beneath any wrappers.
	virtual IPlatformFile& GetPlatformFile() const = 0;
	virtual IPlatformFile& GetPhysicalPlatformFile() const = 0;
	virtual IFileManager& GetFileManager() const = 0;
	// Shows a message, or asks a question, and returns the answer.
	virtual EAppReturnType::Type OpenMessageDialog(EAppMsgType::Type Type, const FText& Message, const FText* Title) = 0;
	virtual FModuleManager& GetModuleManager() const = 0;
	virtual FTextLocalizationManager& GetLocalizationManager() const = 0;

	// Shorthands.
	bool AskYesNo(const FText& Message, const FText& Title) { return OpenMessageDialog(EAppMsgType::YesNo, Message, &Title) == EAppReturnType::Yes; }
	void ShowMessage(const FText& Message) { OpenMessageDialog(EAppMsgType::Ok, Message, nullptr); }
	void ShowMessage(const FText& Message, const FText& Title) { OpenMessageDialog(EAppMsgType::Ok, Message, &Title); }
};

// The running engine: the project manager, FPaths, the build settings,
// FCommandLine, GConfig, the platform file manager, the file manager, the
// message dialog, the module manager and the localization manager.
class FDefaultPluginEnvironment : public IPluginEnvironment
{
public:
	const FProjectDescriptor* GetCurrentProject() const override;
	bool SetPluginEnabledInCurrentProject(const FString& PluginName, bool bEnabled, FText& OutFailReason) override;
	FPluginFolders GetFolders() const override;
	FPluginTargetSettings GetTargetSettings() const override;
	FString GetCommandLine() const override;
	FConfigCacheIni& GetConfig() const override;
	const FString& GetEngineIni() const override;
	IPlatformFile& GetPlatformFile() const override;
	IPlatformFile& GetPhysicalPlatformFile() const override;
	IFileManager& GetFileManager() const override;
	EAppReturnType::Type OpenMessageDialog(EAppMsgType::Type Type, const FText& Message, const FText* Title) override;
	FModuleManager& GetModuleManager() const override;
	FTextLocalizationManager& GetLocalizationManager() const override;
};
