// The start-up configuration pass: which discovered plugins are enabled for
// this run (the command line first, then the project's references, then the
// plugins enabled by default), and mounting what was enabled.

#include "Plugin.h"
#include "PluginManager.h"
#include "PluginMountContext.h"

#include "Async/ParallelFor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "HAL/PlatformFile.h"
#include "Interfaces/IProjectManager.h"
#include "Interfaces/ProjectsLog.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/EngineVersion.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// The names of a "Name=A,B,C" option; empty when the option is absent.
	TArray<FString> ReadNameList(const TCHAR* CommandLine, const TCHAR* Option)
	{
		TArray<FString> Names;
		FString Value;
		if (FParse::Value(CommandLine, Option, Value, false))
		{
			Value.ParseIntoArray(Names, TEXT(","), true);
		}
		return Names;
	}
}

bool FPluginManager::ConfigureEnabledPlugins()
{
	if (UnconfiguredPluginNames.IsEmpty())
	{
		bConfigurationSucceeded = true;
		return true;
	}

	FScopedBootTiming PassTiming(TEXT("FPluginManager::ConfigureEnabledPlugins"));
	bConfigurationSucceeded = false;
	TSet<FString> DecidedPluginNames;
	FSelectedPlugins SelectedPlugins;
	const FString CommandLine = FCommandLine::Get();

	// Requests in order of precedence; each name is decided once.
	{
		FScopedBootTiming StageTiming(TEXT("ParseCmdLineForPlugins"));
		bEnableAllPluginsSwitch = FParse::Param(*CommandLine, TEXT("EnableAllPlugins"));
		TArray<FString> EnableRequests;
		if (bEnableAllPluginsSwitch)
		{
			for (const FString& Name : UnconfiguredPluginNames)
			{
				EnableRequests.Add(Name);
			}
		}
		else
		{
			EnableRequests = ReadNameList(*CommandLine, TEXT("EnablePlugins="));
		}
		if (!EnableRequests.IsEmpty())
		{
			const TArray<FString> ExceptPlugins = ReadNameList(*CommandLine, TEXT("ExceptPlugins="));
			for (const FString& Name : EnableRequests)
			{
				if (DecidedPluginNames.Contains(Name) || ExceptPlugins.Contains(Name))
				{
					continue;
				}
				if (ConfigureEnabledPluginForCurrentTarget(FPluginReferenceDescriptor(Name, true), SelectedPlugins))
				{
					DecidedPluginNames.Add(Name);
				}
				else if (!bEnableAllPluginsSwitch)
				{
					return false;
				}
			}
		}
		for (const FString& Name : ReadNameList(*CommandLine, TEXT("DisablePlugins=")))
		{
			if (DecidedPluginNames.Contains(Name))
			{
				continue;
			}
			if (!ConfigureEnabledPluginForCurrentTarget(FPluginReferenceDescriptor(Name, false), SelectedPlugins))
			{
				return false;
			}
			DecidedPluginNames.Add(Name);
		}
	}

	bool bEngineDefaultsAllowed = true;
	if (!FParse::Param(*CommandLine, TEXT("NoEnginePlugins")))
	{
		FScopedBootTiming StageTiming(TEXT("EnginePlugins"));
		{
			// This build's target lists no plugins of its own.
			FScopedBootTiming EnabledTiming(TEXT("ConfigureTargetEnabledPlugins"));
		}
		{
			FScopedBootTiming DisabledTiming(TEXT("ConfigureTargetDisabledPlugins"));
		}
		{
			FScopedBootTiming ReferencesTiming(TEXT("AddPluginReferences"));
			if (const FProjectDescriptor* Project = IProjectManager::Get().GetCurrentProject())
			{
				bEngineDefaultsAllowed = !Project->bDisableEnginePluginsByDefault;
				// A copy: a failed request may switch a reference off in the project.
				const TArray<FPluginReferenceDescriptor> References = Project->Plugins;
				for (const FPluginReferenceDescriptor& Reference : References)
				{
					if (DecidedPluginNames.Contains(Reference.Name))
					{
						continue;
					}
					if (!ConfigureEnabledPluginForCurrentTarget(Reference, SelectedPlugins))
					{
						return false;
					}
					DecidedPluginNames.Add(Reference.Name);
				}
			}
		}
		{
			FScopedBootTiming DefaultsTiming(TEXT("AddPluginsEnabledByDefault"));
			for (const FString& Name : UnconfiguredPluginNames)
			{
				const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(Name);
				if (!Plugin || !Plugin->DefaultsToEnabled(bEngineDefaultsAllowed) || DecidedPluginNames.Contains(Name))
				{
					continue;
				}
				if (!ConfigureEnabledPluginForCurrentTarget(FPluginReferenceDescriptor(Name, true), SelectedPlugins))
				{
					return false;
				}
				DecidedPluginNames.Add(Name);
			}
		}
	}

	TArray<FString> MountedLocalizationDirectories;
	// The selected plugins that passed the engine-version check: only these
	// get their packages mounted.
	FSelectedPlugins EnabledPlugins;
	{
		FScopedBootTiming StageTiming(TEXT("MarkEnabledPlugins"));
		// Staged builds keep the plugins' binaries under other roots; a
		// plugin's binaries folder is then taken from there.
		TMap<FString, FString> RootDescriptorPaths;
		if (!PluginRootDirectories[0].IsEmpty())
		{
			TArray<FString> RootDescriptors;
			for (const FString& Root : PluginRootDirectories)
			{
				for (const FString& Directory : FPaths::GetExtensionDirs(Root, TEXT("Plugins")))
				{
					FindPluginsInDirectory(Directory, RootDescriptors, IPlatformFile::GetPlatformPhysical());
				}
			}
			for (const FString& Path : RootDescriptors)
			{
				RootDescriptorPaths.Add(FPaths::GetBaseFilename(Path, true), Path);
			}
		}

		for (const auto& Entry : SelectedPlugins)
		{
			FPlugin& Plugin = *Entry.Value;
			if (Plugin.Type == EPluginType::Mod)
			{
				FCoreDelegates::Dorn_OnModPluginLoaded.Broadcast();
			}
			if (!Plugin.Descriptor.Modules.IsEmpty())
			{
				const FString* RootPath = RootDescriptorPaths.Find(Plugin.Name);
				AddPluginBinariesDirectory(Plugin, FPaths::GetPath(RootPath ? *RootPath : Plugin.DescriptorPath));
			}
			if (CheckPluginEngineVersion(Plugin) || AskToLoadIncompatiblePlugin(Plugin))
			{
				if (!Plugin.Descriptor.bExplicitlyLoaded && !Plugin.Descriptor.LocalizationTargets.IsEmpty())
				{
					Plugin.AppendLocalizationDirectories(MountedLocalizationDirectories);
				}
				Plugin.bEnabled = true;
				EnabledPlugins.Add(Entry.Key, &Plugin);
			}
			else
			{
				KX_LOG(LogPluginManager, Display, TEXT("Skipping load of '%s'."), *Plugin.Name);
			}
		}
		bConfigurationSucceeded = true;
	}

	// Plugins whose configuration was merged when the build was staged get
	// their package files from that merged list instead.
	TArray<FString> BinaryConfigPlugins;
	if (GConfig->GetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), BinaryConfigPlugins, GEngineIni) && !BinaryConfigPlugins.IsEmpty())
	{
		MountPaksFromBinaryConfig(EnabledPlugins);
	}

	{
		FScopedBootTiming StageTiming(TEXT("ParallelPluginEnabling"));
		FPluginMountContext Context;
		for (const FString& Name : UnconfiguredPluginNames)
		{
			const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(Name);
			if (Plugin && !BinaryConfigPlugins.Contains(Name) && Plugin->bEnabled && !Plugin->Descriptor.bExplicitlyLoaded)
			{
				Context.MountList.Add(Plugin.ToSharedRef());
			}
		}
		GConfig->GetArray(TEXT("Plugins"), TEXT("ConfigFilesPluginsCannotOverride"), Context.ConfigFilesPluginsCannotOverride, GEngineIni);
		ParallelFor(TEXT("ParallelFor Task"), Context.MountList.Num(), 1, [this, &Context](int32 Index) { MountPluginConfigAndPaks(Context, Index); },
			EParallelForFlags::ForceSingleThread);
	}

	// Every enabled plugin, also those of an earlier pass, registers its content again.
	for (const auto& Entry : PluginVersionsByName)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		FPlugin& Plugin = *Entry.Value.Last();
		if (Plugin.bEnabled && !Plugin.Descriptor.bExplicitlyLoaded)
		{
			RegisterMountedPluginContent(Plugin);
		}
	}
	if (!MountedLocalizationDirectories.IsEmpty())
	{
		FTextLocalizationManager::Get().HandleLocalizationTargetsMounted(MountedLocalizationDirectories);
	}
	UnconfiguredPluginNames.Empty();
	return bConfigurationSucceeded;
}

bool FPluginManager::CheckPluginEngineVersion(const FPlugin& Plugin)
{
	const FString& Wanted = Plugin.Descriptor.EngineVersion;
	if (Wanted.IsEmpty())
	{
		return true;
	}
	FEngineVersion Version;
	if (!FEngineVersion::Parse(Wanted, Version))
	{
		KX_LOG(LogPluginManager, Warning, TEXT("Engine version string in %s could not be parsed (\"%s\")"), *Plugin.DescriptorPath, *Wanted);
		return true;
	}
	if (FEngineVersionBase::GetNewest(FEngineVersion::CompatibleWith(), Version, nullptr) == EVersionComparison::Neither)
	{
		return true;
	}
	KX_LOG(LogPluginManager, Warning,
		TEXT("Plugin '%s' requires engine version '%s' and may not be compatible with the current current engine version '%s'"), *Plugin.Name,
		*Wanted, *FEngineVersion::CompatibleWith().ToString());
	return false;
}

bool FPluginManager::AskToLoadIncompatiblePlugin(const FPlugin& Plugin)
{
	const FText Message = FText::Format(
		LOCTEXT("LoadIncompatiblePlugin", "The '{0}' plugin was designed for build {1}. Attempt to load it anyway?"),
		FText::FromString(Plugin.Name), FText::FromString(Plugin.Descriptor.EngineVersion));
	const FText Caption = FText::Format(LOCTEXT("IncompatiblePluginCaption", "'{0}' is Incompatible"), FText::FromString(Plugin.Name));
	return FMessageDialog::Open(EAppMsgType::YesNo, Message, Caption) == EAppReturnType::Yes;
}

#undef LOCTEXT_NAMESPACE
