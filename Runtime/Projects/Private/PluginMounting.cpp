// Mounting enabled plugins: their configuration files, their content folder
// and their package files; and pre-merging plugin configuration for staged builds.

#include "PluginMounting.h"

#include "Plugin.h"
#include "PluginEnvironment.h"
#include "PluginMountContext.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFile.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// Collects the package files ("*.pak", any letter case) of one folder.
	class FPakFileSearchVisitor final : public IPlatformFile::FDirectoryVisitor
	{
	public:
		explicit FPakFileSearchVisitor(TArray<FString>& InFoundPakFiles) : FoundPakFiles(InFoundPakFiles) {}

		bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
		{
			if (!bIsDirectory)
			{
				const FString Filename(FilenameOrDirectory);
				if (Filename.MatchesWildcard(TEXT("*.pak"), ESearchCase::IgnoreCase) && !FoundPakFiles.Contains(Filename))
				{
					FoundPakFiles.Add(Filename);
				}
			}
			return true;
		}

	private:
		TArray<FString>& FoundPakFiles;
	};

	// <PluginDir>/Config/, where a plugin keeps its configuration files.
	FString GetPluginConfigDir(const FString& PluginDir)
	{
		FString ConfigDir = PluginDir;
		ConfigDir.PathAppend(TEXT("Config/"), 7);
		return ConfigDir;
	}

	// The plugin's configuration files, by name only.
	TArray<FString> FindPluginIniFiles(IFileManager& FileManager, const FString& ConfigDir)
	{
		TArray<FString> Files;
		FileManager.FindFiles(Files, *ConfigDir, TEXT("ini"));
		return Files;
	}
}

void FPluginMounting::AddContentPath(FConfigFile* EngineConfig, const FString& ContentDir, bool bCreateSection)
{
	if (!EngineConfig)
	{
		return;
	}
	FConfigSection* CoreSystem = bCreateSection ? EngineConfig->FindOrAddSection(TEXT("Core.System")) : EngineConfig->FindSection(TEXT("Core.System"));
	if (CoreSystem)
	{
		CoreSystem->AddUnique(FName(TEXT("Paths")), FConfigValue(ContentDir));
	}
}

void FPluginMounting::MountPaksFromBinaryConfig(const FPluginMap& Plugins, const FSelectedPlugins& EnabledPlugins)
{
	FScopedBootTiming Timing(TEXT("QuickMountingPaks"));
	TArray<FString> PluginPaks;
	Environment.GetConfig().GetArray(TEXT("Core.System"), TEXT("PluginPaks"), PluginPaks, Environment.GetEngineIni());
	if (!FCoreDelegates::MountPak.IsBound())
	{
		KX_LOG(LogPluginManager, Warning, TEXT("Plugin Pak files could not be mounted because MountPak is not bound"));
		return;
	}
	for (const FString& Entry : PluginPaks)
	{
		// "<plugin name>|<package path>"
		int32 Bar = INDEX_NONE;
		if (!Entry.FindChar(u'|', Bar))
		{
			continue;
		}
		const FString Name = Entry.Left(Bar);
		const FString PakPath = Entry.RightChop(Bar + 1);
		FPlugin* const* Selected = EnabledPlugins.Find(Name);
		if (!Selected)
		{
			continue;
		}
		if (const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(Plugins, (*Selected)->Name); Plugin && Plugin.Get() == *Selected)
		{
			PluginsWithMountedPaks.Add(Plugin.ToSharedRef());
		}
		FCoreDelegates::MountPak.Execute(PakPath, 0);
	}
}

void FPluginMounting::MountPluginConfigAndPaks(FPluginMountContext& Context, int32 Index)
{
	FConfigCacheIni& Config = Environment.GetConfig();
	const TSharedRef<FPlugin>& PluginRef = Context.MountList[Index];
	const FPlugin& Plugin = *PluginRef;
	KX_LOG(LogPluginManager, Log, TEXT("Mounting %s plugin %s"), *LexToString(Plugin.Type), *Plugin.Name);
	KX_LOG(LogPluginManager, Verbose, TEXT("Plugin path: %s"), *Plugin.DescriptorPath);

	// The plugin's own configuration, as a file of its own in the cache.
	const FString PluginIni = Config.GetConfigFilename(*Plugin.Name);
	{
		std::lock_guard<std::recursive_mutex> Lock(Context.ConfigLock);
		FConfigFile& PluginConfig = Config.Add(PluginIni);
		FConfigContext ReadContext = FConfigContext::ReadIntoConfigFile(PluginConfig, FString());
		ReadContext.bIsHierarchicalConfig = true;
		ReadContext.PluginRootDir = Plugin.GetPluginDir();
		ReadContext.ExtensionBaseDirs = Plugin.GetPlatformExtensionDirs();
		ReadContext.bIsForPlugin = true;
		if (!ReadContext.Load(*Plugin.Name))
		{
			Config.Remove(PluginIni);
		}
	}

	// Its other files are layered onto the engine's files of the same name.
	const FString ConfigDir = GetPluginConfigDir(Plugin.GetPluginDir());
	for (const FString& File : FindPluginIniFiles(Environment.GetFileManager(), ConfigDir))
	{
		const FString BaseName = FPaths::GetBaseFilename(File, true);
		if (BaseName.Equals(Plugin.Name, ESearchCase::IgnoreCase))
		{
			continue;
		}
		const FString Target = Config.GetConfigFilename(*BaseName);
		std::lock_guard<std::recursive_mutex> Lock(Context.ConfigLock);
		FConfigFile* TargetConfig = Config.FindConfigFile(Target);
		if (!TargetConfig)
		{
			continue;
		}
		KX_LOG(LogPluginManager, Log, TEXT("Found config from plugin[%s] %s"), *Plugin.Name, *Target);
		if (Context.ConfigFilesPluginsCannotOverride.Contains(BaseName))
		{
			const FText Message = FText::Format(LOCTEXT("PluginOverrideFailureFormat", "Plugin '{0}' cannot override config file: '{1}'"),
				FText::FromString(Plugin.Name), FText::FromString(BaseName));
			const FText Title = LOCTEXT("PluginConfigFileOverride", "Plugin config file override");
			KX_LOG(LogPluginManager, Error, TEXT("%s"), *Message.ToString());
			Environment.ShowMessage(Message, Title);
			continue;
		}
		TargetConfig->AddDynamicLayerToHierarchy(FPaths::Combine(ConfigDir, File));
		FConfigFile::OverrideFromCommandline(TargetConfig, Target);
	}

	if (!Plugin.Descriptor.bCanContainContent)
	{
		return;
	}
	{
		std::lock_guard<std::recursive_mutex> Lock(Context.ConfigLock);
		AddContentPath(Config.FindConfigFile(Environment.GetEngineIni()), Plugin.GetContentDirectory(), false);
	}

	// Package files of this platform: <content>/Paks/LinuxServer.
	FString PakDir = Plugin.GetContentDirectory();
	PakDir.PathAppend(TEXT("Paks"), 4);
	const FString Platform = Environment.GetTargetSettings().PlatformName;
	PakDir.PathAppend(*Platform, Platform.Len());
	TArray<FString> PakFiles;
	FPakFileSearchVisitor Visitor(PakFiles);
	Environment.GetPlatformFile().IterateDirectory(*PakDir, Visitor);
	for (const FString& PakFile : PakFiles)
	{
		std::lock_guard<std::recursive_mutex> Lock(Context.PakLock);
		if (FCoreDelegates::MountPak.IsBound())
		{
			FCoreDelegates::MountPak.Execute(PakFile, 0);
			PluginsWithMountedPaks.Add(PluginRef);
		}
		else
		{
			KX_LOG(LogPluginManager, Warning, TEXT("PAK file (%s) could not be mounted because MountPak is not bound"), *PakFile);
		}
	}
}

void FPluginMounting::RegisterMountedPluginContent(FPlugin& Plugin)
{
	Plugin.bMounted = true;
	if (Plugin.Descriptor.bCanContainContent || Plugin.Descriptor.bCanContainMirel)
	{
		if (PluginMountedEvent.IsBound())
		{
			PluginMountedEvent.Broadcast(Plugin);
		}
		MountPointAddedCallback.ExecuteIfBound(Plugin.GetAssetRootPath(), Plugin.GetContentDirectory());
	}
}

bool FPluginMounting::MergeStagedPluginConfig(FConfigCacheIni& Config, const char16_t* EngineIniName, const char16_t* StagedPluginsFile)
{
	TArray<FString> Lines;
	if (!FFileHelper::LoadFileToStringArray(Lines, StagedPluginsFile))
	{
		return false;
	}
	const FString EngineIni(EngineIniName ? EngineIniName : u"");
	TArray<FString> PluginNames;
	for (FString Line : Lines)
	{
		FPaths::MakeStandardFilename(Line);
		FPluginDescriptor Descriptor;
		if (!Descriptor.Load(Line))
		{
			continue;
		}
		const FString Name = FPaths::GetBaseFilename(Line, true);
		PluginNames.Add(Name);

		const FString PluginDir = FPaths::GetPath(Line);
		const FString ConfigDir = GetPluginConfigDir(PluginDir);
		for (const FString& File : FindPluginIniFiles(Environment.GetFileManager(), ConfigDir))
		{
			const FString Target = Config.GetConfigFilename(*FPaths::GetBaseFilename(File, true));
			if (FConfigFile* TargetConfig = Config.FindConfigFile(Target))
			{
				KX_LOG(LogPluginManager, Log, TEXT("Found config from plugin[%s] %s"), *Name, *Target);
				TargetConfig->AddDynamicLayerToHierarchy(FPaths::Combine(ConfigDir, File));
			}
		}
		if (Descriptor.bCanContainContent)
		{
			FString ContentDir = PluginDir;
			ContentDir.PathAppend(TEXT("Content"), 7);
			AddContentPath(Config.FindConfigFile(EngineIni), ContentDir, true);
		}
	}
	// Without the engine file there is nowhere to record the list.
	if (FConfigFile* EngineConfig = Config.FindConfigFile(EngineIni))
	{
		EngineConfig->SetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), PluginNames);
	}
	return true;
}

#undef LOCTEXT_NAMESPACE
