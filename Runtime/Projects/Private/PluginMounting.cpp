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

#include <utility>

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

	// Whether File is known not to be there from the look at the plugin's
	// Config folder alone: it lies in that folder, and the folder is missing or
	// was listed (it holds configuration files) without it. Any other file is
	// asked for.
	bool IsKnownMissing(const FString& File, const FString& ConfigDir, bool bHasConfigDir, const TArray<FString>& IniFiles)
	{
		if (!File.StartsWith(ConfigDir, ESearchCase::CaseSensitive))
		{
			return false;
		}
		if (!bHasConfigDir)
		{
			return true;
		}
		const FString Name = File.RightChop(ConfigDir.Len());
		int32 Slash = INDEX_NONE;
		if (IniFiles.IsEmpty() || Name.FindChar(u'/', Slash))
		{
			return false;
		}
		for (const FString& Listed : IniFiles)
		{
			if (Listed.Equals(Name, ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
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

void FPluginMounting::ProbePluginFiles(const FPluginMountContext& Context, int32 Index, FPluginMountProbe& Probe) const
{
	const FPlugin& Plugin = *Context.MountList[Index];
	const FConfigCacheIni& Config = Environment.GetConfig();
	if (!LogPluginManager.IsSuppressed(ELogVerbosity::Log))
	{
		Probe.MountingLine = FString::Printf(TEXT("Mounting %s plugin %s"), *LexToString(Plugin.Type), *Plugin.Name);
	}
	Probe.PluginIni = Config.GetConfigFilename(*Plugin.Name);

	const FString PluginDir = Plugin.GetPluginDir();
	const FString ConfigDir = GetPluginConfigDir(PluginDir);
	// Most plugins have no Config folder: then one look at the folder
	// answers for every file that would be in it.
	const bool bHasConfigDir = FPaths::DirectoryExists(ConfigDir);
	TArray<FString> IniFiles;
	if (bHasConfigDir)
	{
		IniFiles = FindPluginIniFiles(Environment.GetFileManager(), ConfigDir);
	}

	// An empty name has no hierarchy to read (see FConfigContext::Load).
	if (!Plugin.Name.IsEmpty())
	{
		FConfigContext OwnConfig;
		OwnConfig.bIsHierarchicalConfig = true;
		OwnConfig.PluginRootDir = PluginDir;
		OwnConfig.ExtensionBaseDirs = Plugin.GetPlatformExtensionDirs();
		OwnConfig.bIsForPlugin = true;
		for (FString& File : OwnConfig.GetHierarchy(*Plugin.Name))
		{
			if (!IsKnownMissing(File, ConfigDir, bHasConfigDir, IniFiles) && FPaths::FileExists(File))
			{
				Probe.OwnConfigFiles.Add(std::move(File));
			}
		}
	}

	for (const FString& File : IniFiles)
	{
		FString BaseName = FPaths::GetBaseFilename(File, true);
		if (BaseName.Equals(Plugin.Name, ESearchCase::IgnoreCase))
		{
			continue;
		}
		FPluginMountProbe::FIniLayer& Layer = Probe.IniLayers.AddDefaulted_GetRef();
		Layer.Path = FPaths::Combine(ConfigDir, File);
		Layer.Target = Config.GetConfigFilename(*BaseName);
		Layer.BaseName = std::move(BaseName);
	}

	if (!Plugin.Descriptor.bCanContainContent)
	{
		return;
	}
	// As FPlugin::GetContentDirectory builds it, without taking the folder apart again.
	Probe.ContentDir = PluginDir / TEXT("Content");
	// Package files of this platform: <content>/Paks/LinuxServer.
	FString PakDir = Probe.ContentDir;
	PakDir.PathAppend(TEXT("Paks"), 4);
	PakDir.PathAppend(*Context.PlatformName, Context.PlatformName.Len());
	// Most plugins have no package folder. Asking whether it is there costs no
	// file descriptor, as a listing does even when it fails: the table of
	// descriptors is one lock for all the threads looking plugins up.
	IPlatformFile& PlatformFile = Environment.GetPlatformFile();
	if (PlatformFile.DirectoryExists(*PakDir))
	{
		FPakFileSearchVisitor Visitor(Probe.PakFiles);
		PlatformFile.IterateDirectory(*PakDir, Visitor);
	}
}

void FPluginMounting::MountPluginConfigAndPaks(const FPluginMountContext& Context, int32 Index, FPluginMountProbe& Probe)
{
	FConfigCacheIni& Config = Environment.GetConfig();
	const TSharedRef<FPlugin>& PluginRef = Context.MountList[Index];
	const FPlugin& Plugin = *PluginRef;
	// The line made with the look-ups when the log took it then, the same text either way.
	if (!LogPluginManager.IsSuppressed(ELogVerbosity::Log))
	{
		if (Probe.MountingLine.IsEmpty())
		{
			Probe.MountingLine = FString::Printf(TEXT("Mounting %s plugin %s"), *LexToString(Plugin.Type), *Plugin.Name);
		}
		FLog::Write(LogPluginManager, ELogVerbosity::Log, Probe.MountingLine);
	}
	KX_LOG(LogPluginManager, Verbose, TEXT("Plugin path: %s"), *Plugin.DescriptorPath);

	// The plugin's own configuration, as a file of its own in the cache. A
	// plugin named "Engine" would meet the engine's own file there: replacing
	// it, or removing it for want of anything to read, would lose the engine's
	// configuration, so that one is left alone.
	if (Probe.PluginIni.Equals(Environment.GetEngineIni(), ESearchCase::IgnoreCase) && Config.FindConfigFile(Probe.PluginIni))
	{
		KX_LOG(LogPluginManager, Warning, TEXT("Plugin '%s' reads no configuration of its own: %s is the engine's configuration file"),
			*Plugin.Name, *Probe.PluginIni);
	}
	else if (Probe.OwnConfigFiles.IsEmpty())
	{
		// Nothing to read: what adding the file, reading nothing into it and
		// removing it again would leave (a file of that name held before is gone).
		Config.Remove(Probe.PluginIni);
	}
	else
	{
		FConfigFile& PluginConfig = Config.Add(Probe.PluginIni);
		FConfigContext ReadContext = FConfigContext::ReadIntoConfigFile(PluginConfig, FString());
		if (!ReadContext.Load(*Plugin.Name, Probe.OwnConfigFiles))
		{
			Config.Remove(Probe.PluginIni);
		}
	}

	// Its other files are layered onto the engine's files of the same name.
	for (const FPluginMountProbe::FIniLayer& Layer : Probe.IniLayers)
	{
		FConfigFile* TargetConfig = Config.FindConfigFile(Layer.Target);
		if (!TargetConfig)
		{
			continue;
		}
		KX_LOG(LogPluginManager, Log, TEXT("Found config from plugin[%s] %s"), *Plugin.Name, *Layer.Target);
		if (Context.ConfigFilesPluginsCannotOverride.Contains(Layer.BaseName))
		{
			const FText Message = FText::Format(LOCTEXT("PluginOverrideFailureFormat", "Plugin '{0}' cannot override config file: '{1}'"),
				FText::FromString(Plugin.Name), FText::FromString(Layer.BaseName));
			const FText Title = LOCTEXT("PluginConfigFileOverride", "Plugin config file override");
			KX_LOG(LogPluginManager, Error, TEXT("%s"), *Message.ToString());
			Environment.ShowMessage(Message, Title);
			continue;
		}
		TargetConfig->AddDynamicLayerToHierarchy(Layer.Path);
		FConfigFile::OverrideFromCommandline(TargetConfig, Layer.Target);
	}

	if (!Plugin.Descriptor.bCanContainContent)
	{
		return;
	}
	AddContentPath(Config.FindConfigFile(Environment.GetEngineIni()), Probe.ContentDir, false);
	for (const FString& PakFile : Probe.PakFiles)
	{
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
		// The paths are made only for a callback that takes them: every enabled
		// plugin comes here on every pass.
		if (MountPointAddedCallback.IsBound())
		{
			MountPointAddedCallback.Execute(Plugin.GetAssetRootPath(), Plugin.GetContentDirectory());
		}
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
