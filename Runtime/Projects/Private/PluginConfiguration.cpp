// The start-up configuration pass: which discovered plugins are enabled for
// this run (the command line first, then the project's references, then the
// plugins enabled by default), and mounting what was enabled.

#include "PluginConfiguration.h"

#include "Plugin.h"
#include "PluginDecisionLog.h"
#include "PluginDiscovery.h"
#include "PluginEnvironment.h"
#include "PluginModuleLoading.h"
#include "PluginMountContext.h"
#include "PluginMounting.h"

#include "Async/ParallelFor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/ProjectsLog.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/EngineVersion.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"

#include <algorithm>

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// Plugins per batch of binaries folders made in parallel: a folder is a
	// few short strings, so a handful per batch would cost more in handing out.
	constexpr int32 MarkingBatchSize = 64;
	// How many selected plugins ahead the marking asks for what it reads.
	constexpr int32 MarkingPrefetchDistance = 8;
	// How many project references ahead their requests' reads are asked for.
	constexpr int32 RequestPrefetchDistance = 4;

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

FPluginConfigurationPass::FPluginConfigurationPass(IPluginEnvironment& InEnvironment, const FPluginPassState& InState, FPluginMounting& InMounting,
	FPluginDecisionLog* InDecisions)
	: Environment(InEnvironment)
	, State(InState)
	, Mounting(InMounting)
	, Decisions(InDecisions)
	, Enabling(InEnvironment, InState.Plugins, InDecisions)
	, CommandLine(InEnvironment.GetCommandLine())
{
}

bool FPluginConfigurationPass::Run()
{
	if (State.UnconfiguredPluginNames.IsEmpty())
	{
		State.bConfigurationSucceeded = true;
		return true;
	}

	FScopedBootTiming PassTiming(TEXT("FPluginManager::ConfigureEnabledPlugins"));
	State.bConfigurationSucceeded = false;
	if (Decisions)
	{
		Decisions->BeginPass(State.UnconfiguredPluginNames);
	}
	// A failed request ends the pass at once: nothing is enabled, and the
	// names stay to be tried again.
	if (!ParseCmdLineForPlugins())
	{
		return false;
	}
	if (!FParse::Param(*CommandLine, TEXT("NoEnginePlugins")) && !AddEnginePlugins())
	{
		return false;
	}
	MarkEnabledPlugins();
	QuickMountingPaks();
	ParallelPluginEnabling();
	RegisterContentAndAnnounce();
	State.UnconfiguredPluginNames.Empty();
	return State.bConfigurationSucceeded;
}

FPluginEnablingIndex& FPluginConfigurationPass::TakeIndex()
{
	// Before the first request: the selection is still empty.
	if (!NameIndex.IsBuilt())
	{
		NameIndex.Build(State.Plugins);
		Enabling.UseIndex(NameIndex);
	}
	return NameIndex;
}

bool FPluginConfigurationPass::Request(const FPluginReferenceDescriptor& Reference, EPluginRequestSource::Type Source, const FString& Where,
	const FPluginEnablingIndex::FFiledReference* Filed)
{
	FPluginEnablingIndex& Index = TakeIndex();
	FPluginEnablingIndex::FFiledReference Resolved;
	if (!Filed)
	{
		Resolved = Index.Resolve(State.Plugins, Reference.Name);
		Filed = &Resolved;
	}
	// Taken as decided at once; nothing reads the names while the request is
	// resolved, and a request that fails gives its name back.
	const int32 Number = Filed->Name;
	if (Number != INDEX_NONE)
	{
		if (Index.Decided[static_cast<size_t>(Number)])
		{
			return true;
		}
		Index.Decided[static_cast<size_t>(Number)] = 1;
	}
	else if (!DecidedPluginNames.Add(Reference.Name))
	{
		return true;
	}
	// One origin for every request of the pass, so its text keeps its room.
	FPluginRequestOrigin& Origin = RequestOrigin;
	Origin.Source = Source;
	Origin.RootSource = Source;
	Origin.Where = Where;
	if (Decisions && !Reference.Enabled)
	{
		const FString Request = Source == EPluginRequestSource::ProjectReference ? FString::Printf(TEXT("the project's reference to '%s'"), *Reference.Name) : Where;
		// A name has a current version exactly when versions are filed under it.
		Decisions->NoteDisableRequest(Request, Reference.Name, Filed->Current != nullptr);
	}
	// A name not filed is given back under its own spelling, kept here: the
	// request may change the project whose reference Reference is.
	const FString UnfiledName = Number == INDEX_NONE ? Reference.Name : FString();
	if (!Enabling.EnableRequest(Reference, SelectedPlugins, Origin, Filed))
	{
		if (Number != INDEX_NONE)
		{
			Index.Decided[static_cast<size_t>(Number)] = 0;
		}
		else
		{
			DecidedPluginNames.Remove(UnfiledName);
		}
		return false;
	}
	return true;
}

bool FPluginConfigurationPass::ParseCmdLineForPlugins()
{
	FScopedBootTiming StageTiming(TEXT("ParseCmdLineForPlugins"));
	State.bEnableAllPluginsSwitch = FParse::Param(*CommandLine, TEXT("EnableAllPlugins"));
	TArray<FString> EnableRequests;
	if (State.bEnableAllPluginsSwitch)
	{
		for (const FString& Name : State.UnconfiguredPluginNames)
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
		const EPluginRequestSource::Type Source =
			State.bEnableAllPluginsSwitch ? EPluginRequestSource::CommandLineEnableAll : EPluginRequestSource::CommandLineEnable;
		for (const FString& Name : EnableRequests)
		{
			if (ExceptPlugins.Contains(Name))
			{
				if (Decisions && State.bEnableAllPluginsSwitch)
				{
					Decisions->NoteExcepted(Name, TEXT("-ExceptPlugins=") + Name);
				}
				continue;
			}
			const FString Where = State.bEnableAllPluginsSwitch ? FString(TEXT("-EnableAllPlugins")) : TEXT("-EnablePlugins=") + Name;
			// With every plugin requested, one that cannot be enabled stops nothing.
			if (!Request(FPluginReferenceDescriptor(Name, true), Source, Where) && !State.bEnableAllPluginsSwitch)
			{
				return false;
			}
		}
	}
	for (const FString& Name : ReadNameList(*CommandLine, TEXT("DisablePlugins=")))
	{
		if (!Request(FPluginReferenceDescriptor(Name, false), EPluginRequestSource::CommandLineDisable, TEXT("-DisablePlugins=") + Name))
		{
			return false;
		}
	}
	return true;
}

bool FPluginConfigurationPass::AddEnginePlugins()
{
	FScopedBootTiming StageTiming(TEXT("EnginePlugins"));
	{
		// This build's target lists no plugins of its own.
		FScopedBootTiming EnabledTiming(TEXT("ConfigureTargetEnabledPlugins"));
	}
	{
		FScopedBootTiming DisabledTiming(TEXT("ConfigureTargetDisabledPlugins"));
	}
	return AddPluginReferences() && AddPluginsEnabledByDefault();
}

bool FPluginConfigurationPass::AddPluginReferences()
{
	FScopedBootTiming ReferencesTiming(TEXT("AddPluginReferences"));
	const FProjectDescriptor* Project = Environment.GetCurrentProject();
	if (!Project)
	{
		return true;
	}
	bEngineDefaultsAllowed = !Project->bDisableEnginePluginsByDefault;
	// The references as they are now. A failed request may switch a
	// reference off in the project, changing its list: the list is copied
	// just before that, and the requests go on from the copy.
	const TArray<FPluginReferenceDescriptor>* References = &Project->Plugins;
	TArray<FPluginReferenceDescriptor> KeptReferences;
	Enabling.SetBeforeProjectChange(
		[&References, &KeptReferences]()
		{
			if (References != &KeptReferences)
			{
				KeptReferences = *References;
				References = &KeptReferences;
			}
		});
	const FString ProjectFile = Environment.GetFolders().ProjectFilePath;
	// Resolved at once, in parallel, so each request starts from its filed name.
	FPluginEnablingIndex& Index = TakeIndex();
	Index.ResolveProjectReferences(State.Plugins, *References);
	bool bAllResolved = true;
	for (int32 At = 0; At < References->Num(); ++At)
	{
		// Most references name a plugin selected before: its request reads
		// little more than the plugin's record and decision entry, which sit
		// anywhere in memory, so they are asked for a few references ahead.
		if (Decisions)
		{
			Decisions->PrefetchAhead(At, Index.NumProjectReferences(), RequestPrefetchDistance,
				[&Index](int32 Place) { return Index.GetProjectReference(Place).Current; });
		}
		if (!Request((*References)[At], EPluginRequestSource::ProjectReference, ProjectFile, &Index.GetProjectReference(At)))
		{
			bAllResolved = false;
			break;
		}
	}
	Enabling.SetBeforeProjectChange(nullptr);
	return bAllResolved;
}

bool FPluginConfigurationPass::AddPluginsEnabledByDefault()
{
	FScopedBootTiming DefaultsTiming(TEXT("AddPluginsEnabledByDefault"));
	FPluginEnablingIndex& Index = TakeIndex();
	for (const FString& Name : State.UnconfiguredPluginNames)
	{
		// One look-up finds both whether the name was decided (the request
		// would be a no-op) and its current version.
		const FPluginEnablingIndex::FFiledReference Filed = Index.Resolve(State.Plugins, Name);
		if (Filed.Name != INDEX_NONE ? Index.Decided[static_cast<size_t>(Filed.Name)] != 0 : DecidedPluginNames.Contains(Name))
		{
			continue;
		}
		const FPlugin* Plugin = Filed.Current;
		if (Plugin && Plugin->DefaultsToEnabled(bEngineDefaultsAllowed) &&
			!Request(FPluginReferenceDescriptor(Name, true), EPluginRequestSource::EnabledByDefault, Plugin->DescriptorPath, &Filed))
		{
			return false;
		}
	}
	return true;
}

void FPluginConfigurationPass::MarkEnabledPlugins()
{
	FScopedBootTiming StageTiming(TEXT("MarkEnabledPlugins"));
	// Staged builds keep the plugins' binaries under other roots; a plugin's
	// binaries folder is then taken from there.
	TMap<FString, FString> RootDescriptorPaths;
	if (!State.PluginRootDirectories[0].IsEmpty())
	{
		TArray<FString> RootDescriptors;
		for (const FString& Root : State.PluginRootDirectories)
		{
			// An empty root names no folder; searched, it would be the working
			// folder's "Plugins", and plugins' code would be loaded from there.
			if (Root.IsEmpty())
			{
				continue;
			}
			for (const FString& Directory : FPaths::GetExtensionDirs(Root, TEXT("Plugins")))
			{
				FPluginDiscovery::FindPluginsInDirectory(Directory, RootDescriptors, Environment.GetPhysicalPlatformFile());
			}
		}
		for (const FString& Path : RootDescriptors)
		{
			RootDescriptorPaths.Add(FPaths::GetBaseFilename(Path, true), Path);
		}
	}

	FPluginModuleLoading ModuleLoading(Environment, State.bEnableAllPluginsSwitch);
	const TArray<FPlugin*>& Marking = SelectedPlugins;
	// A plugin's binaries folder needs only its own paths, so the folders are
	// made in parallel; each plugin is still marked in the selection's order,
	// as soon as its folder is ready, and its folder registered then.
	TArray<FModuleManager::FBinariesDirectory> BinariesDirectories;
	BinariesDirectories.SetNum(Marking.Num());
	// The selection's order is the walks' order, not the records' one in
	// memory: each plugin asks for the records a few plugins ahead (what it
	// reads of them here and when it is marked), then for their paths' text.
	const auto MakeBinariesDirectory = [&Marking, &BinariesDirectories, &RootDescriptorPaths](int32 Index)
	{
		if (Index + 2 * MarkingPrefetchDistance < Marking.Num())
		{
			const FPlugin& Ahead = *Marking[Index + 2 * MarkingPrefetchDistance];
			__builtin_prefetch(&Ahead.DescriptorPath);
			__builtin_prefetch(&Ahead.Descriptor.Modules);
			__builtin_prefetch(&Ahead.Descriptor.EngineVersion);
			__builtin_prefetch(&Ahead.Descriptor.LocalizationTargets);
			__builtin_prefetch(&Ahead.DecisionIndex);
		}
		if (Index + MarkingPrefetchDistance < Marking.Num())
		{
			__builtin_prefetch(*Marking[Index + MarkingPrefetchDistance]->DescriptorPath);
		}
		const FPlugin& Plugin = *Marking[Index];
		if (!Plugin.Descriptor.Modules.IsEmpty())
		{
			const FString* RootPath = RootDescriptorPaths.Find(Plugin.Name);
			BinariesDirectories[Index] = FPluginModuleLoading::PrepareBinariesDirectory(Plugin, FPaths::GetPath(RootPath ? *RootPath : Plugin.DescriptorPath));
		}
	};
	const auto Mark = [this, &Marking, &BinariesDirectories, &ModuleLoading](int32 Index)
	{
		if (Decisions && Index + MarkingPrefetchDistance < Marking.Num())
		{
			Decisions->PrefetchEntry(*Marking[Index + MarkingPrefetchDistance]);
		}
		FPlugin& Plugin = *Marking[Index];
		if (Plugin.Type == EPluginType::Mod)
		{
			FCoreDelegates::Dorn_OnModPluginLoaded.Broadcast();
		}
		if (!Plugin.Descriptor.Modules.IsEmpty())
		{
			ModuleLoading.AddPluginBinariesDirectory(std::move(BinariesDirectories[Index]));
		}
		FString Answer;
		const bool bCompatible = CheckPluginEngineVersion(Plugin);
		bool bLoad = bCompatible;
		if (!bCompatible)
		{
			bLoad = AskToLoadIncompatiblePlugin(Plugin);
			Answer = Environment.GetTargetSettings().bUnattended ? FString(TEXT("unattended")) : FString(bLoad ? TEXT("Yes") : TEXT("No"));
		}
		if (Decisions)
		{
			Decisions->NoteMarked(Plugin, Answer, bLoad);
		}
		SelectedLoaded.push_back(bLoad);
		if (bLoad)
		{
			if (!Plugin.Descriptor.bExplicitlyLoaded && !Plugin.Descriptor.LocalizationTargets.IsEmpty())
			{
				Plugin.AppendLocalizationDirectories(MountedLocalizationDirectories);
			}
			Plugin.bEnabled = true;
		}
		else
		{
			KX_LOG(LogPluginManager, Display, TEXT("Skipping load of '%s'."), *Plugin.Name);
		}
	};
	SelectedLoaded.reserve(static_cast<size_t>(Marking.Num()));
	ParallelFor(TEXT("MarkEnabledPlugins.PF"), Marking.Num(), MarkingBatchSize, MakeBinariesDirectory, Mark);
	if (Decisions)
	{
		Decisions->EndPass(State.Plugins, State.UnconfiguredPluginNames, FParse::Param(*CommandLine, TEXT("NoEnginePlugins")), bEngineDefaultsAllowed);
	}
	State.bConfigurationSucceeded = true;
}

void FPluginConfigurationPass::QuickMountingPaks()
{
	// Plugins whose configuration was merged when the build was staged get
	// their package files from that merged list instead; only the plugins
	// this pass enabled.
	if (Environment.GetConfig().GetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), BinaryConfigPlugins, Environment.GetEngineIni()) &&
		!BinaryConfigPlugins.IsEmpty())
	{
		// Only here are the selected plugins that passed the check looked up by name.
		FSelectedPlugins EnabledPlugins;
		size_t Index = 0;
		for (FPlugin* Plugin : SelectedPlugins)
		{
			if (SelectedLoaded[Index++])
			{
				EnabledPlugins.Add(Plugin->Name, Plugin);
			}
		}
		Mounting.MountPaksFromBinaryConfig(State.Plugins, EnabledPlugins);
	}
}

void FPluginConfigurationPass::ParallelPluginEnabling()
{
	FScopedBootTiming StageTiming(TEXT("ParallelPluginEnabling"));
	FPluginMountContext Context;
	// As a set: the staged list may name every plugin.
	TSet<FString> MountedFromBinaryConfig;
	for (const FString& Name : BinaryConfigPlugins)
	{
		MountedFromBinaryConfig.Add(Name);
	}
	for (const FString& Name : State.UnconfiguredPluginNames)
	{
		const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(State.Plugins, Name);
		if (Plugin && !MountedFromBinaryConfig.Contains(Name) && Plugin->bEnabled && !Plugin->Descriptor.bExplicitlyLoaded)
		{
			Context.MountList.Add(Plugin.ToSharedRef());
		}
	}
	Environment.GetConfig().GetArray(TEXT("Plugins"), TEXT("ConfigFilesPluginsCannotOverride"), Context.ConfigFilesPluginsCannotOverride,
		Environment.GetEngineIni());
	Context.PlatformName = Environment.GetTargetSettings().PlatformName;
	// Plugins per batch of file look-ups: a plugin's look-ups are a few calls
	// into the system, and this thread takes a batch itself whenever the next
	// plugin's are not done, so batches stay small.
	constexpr int32 MountProbeBatchSize = 8;
	// The look-ups run at most this many plugins ahead of the mount work, so
	// what they found is not held for every plugin at once.
	constexpr int32 MountWindowSize = 4096;
	const int32 NumToMount = Context.MountList.Num();
	TArray<FPluginMountProbe> Probes;
	Probes.SetNum(std::min(NumToMount, MountWindowSize));
	// The plugins' file look-ups run on the pool; each plugin's mount work (the
	// configuration cache, the mount delegate, the log, the messages) runs on
	// this thread in the mount list's order once its look-ups are done, and
	// lets go of them.
	for (int32 First = 0; First < NumToMount; First += MountWindowSize)
	{
		ParallelFor(
			TEXT("ParallelFor Task"), std::min(MountWindowSize, NumToMount - First), MountProbeBatchSize,
			[this, &Context, &Probes, First](int32 Slot) { Mounting.ProbePluginFiles(Context, First + Slot, Probes[Slot]); },
			[this, &Context, &Probes, First](int32 Slot)
			{
				Mounting.MountPluginConfigAndPaks(Context, First + Slot, Probes[Slot]);
				Probes[Slot] = FPluginMountProbe();
			});
	}
}

void FPluginConfigurationPass::RegisterContentAndAnnounce()
{
	// Every enabled plugin, also those of an earlier pass, registers its content again.
	for (const auto& Entry : State.Plugins)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		FPlugin& Plugin = *Entry.Value.Last();
		if (Plugin.bEnabled && !Plugin.Descriptor.bExplicitlyLoaded)
		{
			Mounting.RegisterMountedPluginContent(Plugin);
		}
	}
	if (!MountedLocalizationDirectories.IsEmpty())
	{
		Environment.GetLocalizationManager().HandleLocalizationTargetsMounted(MountedLocalizationDirectories);
	}
}

bool FPluginConfigurationPass::CheckPluginEngineVersion(const FPlugin& Plugin)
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

bool FPluginConfigurationPass::AskToLoadIncompatiblePlugin(const FPlugin& Plugin)
{
	const FText Message = FText::Format(
		LOCTEXT("LoadIncompatiblePlugin", "The '{0}' plugin was designed for build {1}. Attempt to load it anyway?"),
		FText::FromString(Plugin.Name), FText::FromString(Plugin.Descriptor.EngineVersion));
	const FText Caption = FText::Format(LOCTEXT("IncompatiblePluginCaption", "'{0}' is Incompatible"), FText::FromString(Plugin.Name));
	return Environment.AskYesNo(Message, Caption);
}

#undef LOCTEXT_NAMESPACE
