// Mounting single plugins while the engine runs: plugins created on disk
// after start-up and plugins that ask to be loaded only on request; and
// unmounting such a plugin again when it has no code.

#include "Plugin.h"
#include "PluginEnvironment.h"
#include "PluginManager.h"
#include "PluginModuleLoading.h"
#include "PluginMounting.h"

#include "Interfaces/ProjectsLog.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// Null when either the engine configuration or its section is missing. Nothing is created
	// here, so an unmount does not add an empty section just to remove a path from it.
	FConfigSection* FindEngineContentPaths(const IPluginEnvironment& Environment)
	{
		FConfigFile* EngineConfig = Environment.GetConfig().FindConfigFile(Environment.GetEngineIni());
		return EngineConfig ? EngineConfig->FindSection(TEXT("Core.System")) : nullptr;
	}
}

// bEnabled is set before any listener or module code runs, so that code already sees the plugin as
// enabled. bMounted follows last, after content, localization and modules have had their turn;
// MountChosenExplicitVersion reads it to refuse a second version.
void FPluginManager::MountPluginAtRunTime(const TSharedRef<FPlugin>& PluginRef)
{
	FPlugin& Plugin = *PluginRef;
	if (GWarn)
	{
		GWarn->BeginSlowTask(FText::Format(LOCTEXT("MountingPluginFiles", "Mounting plugin {0}..."), FText::FromString(Plugin.GetDisplayName())),
			true, false);
	}
	Plugin.bEnabled = true;

	// The whole block hangs on the mount-point callback: while it is unbound, neither the mounted
	// event nor the content path entry is made.
	if ((Plugin.Descriptor.bCanContainContent || Plugin.Descriptor.bCanContainMirel) && MountPointAddedCallback.IsBound())
	{
		// The event goes out before the mount point is added, so a listener cannot count on the
		// plugin's content path working yet. Unmounting mirrors this: the mount point is removed
		// first and its event follows.
		if (PluginMountedEventDelegate.IsBound())
		{
			PluginMountedEventDelegate.Broadcast(Plugin);
		}
		MountPointAddedCallback.Execute(Plugin.GetAssetRootPath(), Plugin.GetContentDirectory());
		if (Plugin.Descriptor.bCanContainContent)
		{
			FPluginMounting::AddContentPath(Environment->GetConfig().FindConfigFile(Environment->GetEngineIni()), Plugin.GetContentDirectory(), false);
			ContentMountedCallback.ExecuteIfBound();
		}
	}

	if (!Plugin.Descriptor.LocalizationTargets.IsEmpty())
	{
		TArray<FString> Folders;
		Plugin.AppendLocalizationDirectories(Folders);
		Environment->GetLocalizationManager().HandleLocalizationTargetsMounted(Folders);
	}

	if (!Plugin.Descriptor.Modules.IsEmpty())
	{
		FPluginModuleLoading PluginModuleLoading = ModuleLoading();
		// Must come before the loop, so that the plugin's binaries folder is known when its
		// modules are looked for.
		PluginModuleLoading.AddPluginBinariesDirectory(Plugin, Plugin.GetPluginDir());
		// The start-up phases will not come round again for this plugin, so they are run here back
		// to back, in their usual order and with both ends included.
		for (int32 Phase = ELoadingPhase::EarliestPossible; Phase <= ELoadingPhase::PostEngineInit; ++Phase)
		{
			// A failure shows its own message and does not stop the mount.
			PluginModuleLoading.LoadPluginModulesForPhase(Plugin, static_cast<ELoadingPhase::Type>(Phase));
		}
	}

	Plugin.bMounted = true;
	DecisionLog.NoteRunTimeMount(Plugin, true);
	if (GWarn)
	{
		GWarn->EndSlowTask();
	}
}

// A null or disabled plugin counts as already unmounted and gives true. False means refused, and
// both refusals come before the first change, so a refused plugin stays exactly as it was.
// OutReason may be null and is written only on refusal.
bool FPluginManager::UnmountPluginAtRunTime(const TSharedPtr<FPlugin>& Plugin, FText* OutReason)
{
	if (!Plugin || !Plugin->bEnabled)
	{
		return true;
	}
	if (!Plugin->Descriptor.bExplicitlyLoaded)
	{
		if (OutReason)
		{
			*OutReason = LOCTEXT("UnloadPluginNotExplicitlyLoaded", "Plugin was not explicitly loaded");
		}
		return false;
	}
	if (!Plugin->Descriptor.Modules.IsEmpty())
	{
		if (OutReason)
		{
			*OutReason = LOCTEXT("UnloadPluginContainedModules", "Plugin contains modules and may be unsafe to unload");
		}
		return false;
	}

	// During engine exit only this localization step is skipped; the rest of the unmount still
	// runs.
	if (!Plugin->Descriptor.LocalizationTargets.IsEmpty() && !IsEngineExitRequested())
	{
		TArray<FString> Folders;
		Plugin->AppendLocalizationDirectories(Folders);
		Environment->GetLocalizationManager().HandleLocalizationTargetsUnmounted(Folders);
	}

	if ((Plugin->Descriptor.bCanContainContent || Plugin->Descriptor.bCanContainMirel) && MountPointRemovedCallback.IsBound())
	{
		if (Plugin->Descriptor.bCanContainContent)
		{
			if (FConfigSection* CoreSystem = FindEngineContentPaths(*Environment))
			{
				// RemoveSingle takes out at most one entry per call, so it is repeated until it
				// finds none. A folder listed twice needs three calls, the last returning 0.
				while (CoreSystem->RemoveSingle(FName(TEXT("Paths")), Plugin->GetContentDirectory()) > 0)
				{
				}
			}
		}
		MountPointRemovedCallback.Execute(Plugin->GetAssetRootPath(), Plugin->GetContentDirectory());
		if (PluginUnmountedEventDelegate.IsBound())
		{
			PluginUnmountedEventDelegate.Broadcast(*Plugin);
		}
	}

	Plugin->bMounted = false;
	Plugin->bEnabled = false;
	DecisionLog.NoteRunTimeMount(*Plugin, false);
	return true;
}

bool FPluginManager::MountChosenExplicitVersion(const TSharedPtr<FPlugin>& Chosen)
{
	if (!Chosen || !Chosen->Descriptor.bExplicitlyLoaded)
	{
		return false;
	}
	const TSharedPtr<FPlugin> Current = FindCurrentVersion(Chosen->Name);
	// Only a different version that is mounted stands in the way. An unmounted current version is
	// simply replaced by the promotion below.
	if (Current && Current != Chosen && Current->bMounted)
	{
		KX_LOG(LogPluginManager, Error, TEXT("Cannot mount plugin '%s' with another version (%s) already mounted."), *Chosen->DescriptorPath,
			*Current->DescriptorPath);
		return false;
	}
	// Promotion comes before the mount because lookups by name see just the current version.
	// Without it, UnmountExplicitlyLoaded would later find another version than the one mounted
	// here.
	PromotePluginVersion(PluginVersionsByName, Chosen.ToSharedRef());
	DecisionLog.VersionChosen(*Chosen, TEXT("chosen for a mount while the engine runs"));
	DecisionLog.Sync(PluginVersionsByName);
	MountPluginAtRunTime(Chosen.ToSharedRef());
	return true;
}

// An unknown name is ignored without a message. The created event follows the mount, so its
// listeners meet a plugin that is already enabled and marked mounted.
void FPluginManager::MountCreatedPlugin(const FString& PluginName)
{
	const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(PluginName);
	if (!Plugin)
	{
		return;
	}
	MountPluginAtRunTime(Plugin.ToSharedRef());
	if (PluginCreatedEventDelegate.IsBound())
	{
		PluginCreatedEventDelegate.Broadcast(*Plugin);
	}
}

// A name means the current version, so there is nothing to promote, unlike the look-ups by file or
// reference that go through MountChosenExplicitVersion.
bool FPluginManager::MountExplicitlyLoadedByName(const FString& PluginName)
{
	const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(PluginName);
	if (!Plugin || !Plugin->Descriptor.bExplicitlyLoaded)
	{
		return false;
	}
	MountPluginAtRunTime(Plugin.ToSharedRef());
	return true;
}

bool FPluginManager::MountExplicitlyLoadedByFile(const FString& PluginFileName)
{
	return MountChosenExplicitVersion(FindVersionByFile(PluginFileName));
}

bool FPluginManager::MountExplicitlyLoadedByReference(const FPluginReferenceDescriptor& Reference)
{
	return MountChosenExplicitVersion(FindVersionByReference(Reference));
}

bool FPluginManager::UnmountExplicitlyLoaded(const FString& PluginName, FText* OutReason)
{
	return UnmountPluginAtRunTime(FindCurrentVersion(PluginName), OutReason);
}

#undef LOCTEXT_NAMESPACE
