// Enabling one requested plugin and its dependencies for the running target,
// and what happens when a required plugin cannot be enabled: a fatal line in
// an unattended run, otherwise a question whether to switch the requesting
// plugin off in the project.

#include "PluginEnabling.h"

#include "Plugin.h"
#include "PluginDecisionLog.h"
#include "PluginDiscovery.h"
#include "PluginEnvironment.h"
#include "PluginResolution.h"

#include "Descriptors/ProjectDescriptor.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/ScopedBootTiming.h"

#include <atomic>

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// The question after a failed request: which plugin would be switched off, and why.
	struct FDisableQuestion
	{
		FText Message;
		FText Caption;
	};

	// How the reasons of a walk name its first reference.
	FString WalkRequestPhrase(const FPluginRequestOrigin& Origin)
	{
		switch (Origin.Source)
		{
		case EPluginRequestSource::ProjectReference:
			return TEXT("the project's reference");
		case EPluginRequestSource::EnabledByDefault:
			return TEXT("the plugin's default");
		case EPluginRequestSource::None:
			return TEXT("the request");
		case EPluginRequestSource::CommandLineEnable:
		case EPluginRequestSource::CommandLineEnableAll:
		case EPluginRequestSource::CommandLineDisable:
		case EPluginRequestSource::Dependency:
		case EPluginRequestSource::RunTimeMount:
			break;
		}
		return Origin.Where;
	}

	// Where a request came from, for the message of a failure.
	FString DescribeWhere(const FPluginRequestOrigin& Origin)
	{
		switch (Origin.Source)
		{
		case EPluginRequestSource::ProjectReference:
			return TEXT("requested by the project's reference in ") + Origin.Where;
		case EPluginRequestSource::EnabledByDefault:
			return TEXT("enabled by default in ") + Origin.Where;
		case EPluginRequestSource::None:
			return TEXT("requested directly");
		case EPluginRequestSource::CommandLineEnable:
		case EPluginRequestSource::CommandLineEnableAll:
		case EPluginRequestSource::CommandLineDisable:
		case EPluginRequestSource::Dependency:
		case EPluginRequestSource::RunTimeMount:
			break;
		}
		return TEXT("requested by ") + Origin.Where;
	}

	FString JoinChain(const TArray<FString>& Chain)
	{
		FString Text;
		for (const FString& Name : Chain)
		{
			Text += (Text.IsEmpty() ? TEXT("") : TEXT(" -> ")) + Name;
		}
		return Text;
	}

	EPluginOffReason::Type OffReasonOf(EConfigurePluginResultCode Code)
	{
		switch (Code)
		{
		case EConfigurePluginResultCode::SealedDependency:
			return EPluginOffReason::Sealed;
		case EConfigurePluginResultCode::DisallowedDependency:
			return EPluginOffReason::Disallowed;
		case EConfigurePluginResultCode::PluginNotFound:
		case EConfigurePluginResultCode::NoResult:
			break;
		}
		return EPluginOffReason::MissingDependency;
	}

	// Why the plugin that references FailedName stays off.
	FString DescribeFailure(EConfigurePluginResultCode Code, const FString& FailedName)
	{
		switch (Code)
		{
		case EConfigurePluginResultCode::SealedDependency:
			return FString::Printf(TEXT("depends on the sealed plugin '%s'"), *FailedName);
		case EConfigurePluginResultCode::DisallowedDependency:
			return FString::Printf(TEXT("depends on '%s', which its descriptor disallows"), *FailedName);
		case EConfigurePluginResultCode::PluginNotFound:
		case EConfigurePluginResultCode::NoResult:
			break;
		}
		return FString::Printf(TEXT("needs '%s', which could not be found"), *FailedName);
	}

	// The first words of the message of a failure that stops start-up.
	FString StartupFailureText(EConfigurePluginResultCode Code, const TArray<FString>& Chain, const FString& FailedName)
	{
		const FString Dependent = Chain.Num() >= 2 ? Chain[Chain.Num() - 2] : FailedName;
		switch (Code)
		{
		case EConfigurePluginResultCode::SealedDependency:
			return FString::Printf(TEXT("The '%s' plugin has an illegal dependency on the sealed plugin '%s'"), *Dependent, *FailedName);
		case EConfigurePluginResultCode::DisallowedDependency:
			return FString::Printf(TEXT("The '%s' plugin has a disallowed dependency on the plugin '%s'"), *Dependent, *FailedName);
		case EConfigurePluginResultCode::PluginNotFound:
		case EConfigurePluginResultCode::NoResult:
			break;
		}
		return FString::Printf(TEXT("The '%s' plugin could not be found"), *FailedName);
	}

	// How the line after a yes names the failure.
	const TCHAR* DisabledBecause(EConfigurePluginResultCode Code)
	{
		switch (Code)
		{
		case EConfigurePluginResultCode::PluginNotFound:
			return TEXT("missing plugin");
		case EConfigurePluginResultCode::SealedDependency:
			return TEXT("sealed dependency on plugin");
		case EConfigurePluginResultCode::DisallowedDependency:
		case EConfigurePluginResultCode::NoResult:
			break;
		}
		return TEXT("disallowed dependency on plugin");
	}

	FDisableQuestion MakeDisableQuestion(EConfigurePluginResultCode Code, const FString& PluginName, const FString& FailedName)
	{
		const FText Plugin = FText::FromString(PluginName);
		const FText Failed = FText::FromString(FailedName);
		switch (Code)
		{
		case EConfigurePluginResultCode::PluginNotFound:
			if (PluginName.Equals(FailedName, ESearchCase::IgnoreCase))
			{
				return {FText::Format(LOCTEXT("DisablePluginMessage_NotFound",
							 "This project requires the '{0}' plugin, which could not be found. Would you like to disable it and continue?\n\n"
							 "If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
							Plugin),
					LOCTEXT("DisablePluginCaption", "Missing Plugin")};
			}
			return {FText::Format(LOCTEXT("DisablePluginMessage_MissingDependency",
						 "This project requires the '{0}' plugin, which has a missing dependency on the '{1}' plugin.\n\n"
						 "Would you like to disable it?\n\n"
						 "If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
						Plugin, Failed),
				LOCTEXT("DisablePluginCaption", "Missing Plugin")};
		case EConfigurePluginResultCode::SealedDependency:
			return {FText::Format(LOCTEXT("DisablePluginMessage_IllegalDependency",
						 "This project requires the '{0}' plugin, which has an illegal dependency on the sealed '{1}' plugin.\n\n"
						 "Would you like to disable it?\n\n"
						 "If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
						Plugin, Failed),
				LOCTEXT("DisablePluginCaption_IllegalDependency", "Illegal Dependency")};
		case EConfigurePluginResultCode::DisallowedDependency:
		case EConfigurePluginResultCode::NoResult:
			break;
		}
		return {FText::Format(LOCTEXT("DisablePluginMessage_DisallowedDependency",
					 "This project requires the '{0}' plugin, which has a disallowed dependency on the '{1}' plugin.\n\n"
					 "Would you like to disable it?\n\n"
					 "If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
					Plugin, Failed),
			LOCTEXT("DisablePluginCaption_IllegalDependency", "Illegal Dependency")};
	}

	// Unique per walk, so a walk never takes a mark of another for its own.
	uint32 TakeWalkStamp()
	{
		static std::atomic<uint32> NextStamp{1};
		return NextStamp.fetch_add(1, std::memory_order_relaxed);
	}

	// The version of Name whose descriptor carries Version, oldest first; null when none.
	TSharedPtr<FPlugin> FindVersion(const TArray<TSharedRef<FPlugin>>& Versions, int32 Version)
	{
		for (const TSharedRef<FPlugin>& Candidate : Versions)
		{
			if (Candidate->Descriptor.Version == Version)
			{
				return Candidate;
			}
		}
		return nullptr;
	}
}

namespace PluginWalk
{
	// The walk of ResolvePluginForTarget, keeping what it resolves as a list:
	// each name is queued once, so no plugin is resolved twice, and no map
	// is built that the caller only copies from.
	// The selection is SelectedPlugins, or, with Names, the index's selected
	// names (SelectedPlugins is then not read); with Names, what the walk
	// knows per name is kept in the index's arrays and the references the
	// index resolved are taken from it; FirstFiled, when given, is the first
	// reference resolved.
	bool ResolveInOrder(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target, FPluginMap& Plugins,
		const FSelectedPlugins* SelectedPlugins, TArray<FPlugin*>& OutResolved, FPluginResolutionFailure& OutFailure, FPluginWalkNotes* OutNotes,
		FPluginEnablingIndex* Names = nullptr, const FPluginEnablingIndex::FFiledReference* FirstFiled = nullptr);
}

bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target,
	FPluginMap& Plugins, const FSelectedPlugins& SelectedPlugins, FSelectedPlugins& OutResolved,
	FPluginResolutionFailure& OutFailure, FPluginWalkNotes* OutNotes)
{
	TArray<FPlugin*> Resolved;
	const bool bResolved = PluginWalk::ResolveInOrder(FirstReference, Target, Plugins, &SelectedPlugins, Resolved, OutFailure, OutNotes);
	for (FPlugin* Plugin : Resolved)
	{
		OutResolved.Add(Plugin->Name, Plugin);
	}
	return bResolved;
}

bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target,
	FPluginMap& Plugins, FSelectedPlugins& SelectedPlugins, FPluginResolutionFailure& OutFailure)
{
	TArray<FPlugin*> Resolved;
	const bool bResolved = PluginWalk::ResolveInOrder(FirstReference, Target, Plugins, &SelectedPlugins, Resolved, OutFailure, nullptr);
	for (FPlugin* Plugin : Resolved)
	{
		SelectedPlugins.Add(Plugin->Name, Plugin);
	}
	return bResolved;
}

bool PluginWalk::ResolveInOrder(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target, FPluginMap& Plugins,
	const FSelectedPlugins* SelectedPlugins, TArray<FPlugin*>& OutResolved, FPluginResolutionFailure& OutFailure, FPluginWalkNotes* OutNotes,
	FPluginEnablingIndex* Names, const FPluginEnablingIndex::FFiledReference* FirstFiled)
{
	using FFiledReference = FPluginEnablingIndex::FFiledReference;
	FFiledReference First;
	if (Names)
	{
		First = FirstFiled ? *FirstFiled : Names->Resolve(Plugins, FirstReference.Name);
	}
	FPlugin* const* Selected = nullptr;
	if (!Names)
	{
		Selected = SelectedPlugins->Find(FirstReference.Name);
	}
	else if (First.Name != INDEX_NONE && Names->SelectedByName[static_cast<size_t>(First.Name)])
	{
		Selected = &Names->SelectedByName[static_cast<size_t>(First.Name)];
	}
	if (Selected)
	{
		if (OutNotes)
		{
			FPluginWalkStep& Step = OutNotes->Steps.AddDefaulted_GetRef();
			OutNotes->Links.Add({&(*Selected)->Name, INDEX_NONE});
			Step.Link = 0;
			Step.bAlreadySelected = true;
			Step.Plugin = *Selected;
		}
		if (FirstReference.Version.IsSet() && FirstReference.Version.GetValue() != (*Selected)->Descriptor.Version)
		{
			KX_LOG(LogPluginManager, Error,
				TEXT("Requested explicit version (v%d) of plugin '%s', but a different version (v%d) was already enabled by another source."),
				FirstReference.Version.GetValue(), *FirstReference.Name, (*Selected)->Descriptor.Version);
		}
		return true;
	}

	// Every name is queued once, so dependency cycles end. A filed name is
	// marked visited by its number in the index, or else on its versions
	// (all of them: an explicit version may become the current one during
	// the walk), so the walk looks each reference's name up at most once;
	// names not filed are kept by name.
	const uint32 Walk = TakeWalkStamp();
	TSet<FString> VisitedUnfiledNames;
	const auto MarkVisited = [Walk, Names, &VisitedUnfiledNames](const FString& Name, const TArray<TSharedRef<FPlugin>>* Versions, int32 Number)
	{
		if (Number != INDEX_NONE)
		{
			Names->WalkMarks[static_cast<size_t>(Number)] = Walk;
			return;
		}
		if (!Names && Versions && !Versions->IsEmpty())
		{
			for (const TSharedRef<FPlugin>& Version : *Versions)
			{
				Version->WalkStamp = Walk;
			}
			return;
		}
		VisitedUnfiledNames.Add(Name);
	};
	const auto IsVisited = [Walk, Names, &VisitedUnfiledNames](const FString& Name, const TArray<TSharedRef<FPlugin>>* Versions, int32 Number)
	{
		if (Number != INDEX_NONE)
		{
			return Names->WalkMarks[static_cast<size_t>(Number)] == Walk;
		}
		return !Names && Versions && !Versions->IsEmpty() ? Versions->Last()->WalkStamp == Walk : VisitedUnfiledNames.Contains(Name);
	};
	// Each reference with the versions filed under its name (null: none),
	// the name's number and current version when the index knows them, and,
	// for the record, the queue entry that queued it, so every reference
	// knows its chain from the first.
	struct FQueued
	{
		const FPluginReferenceDescriptor* Reference;
		TArray<TSharedRef<FPlugin>>* Versions;
		int32 Parent;
		int32 Number = INDEX_NONE;
		FPlugin* Current = nullptr;
	};
	TArray<FQueued> Queue;
	// A long walk reads the records of plugins queued long before, each a
	// few reads deep (the versions filed under the name, the current one,
	// its descriptor's references): they are asked for ahead, one level a
	// step, so the reads of several queued plugins overlap instead of each
	// waiting in turn.
	const auto PrefetchQueued = [Names](const TArray<FQueued>& Queued, size_t Index)
	{
		constexpr size_t Ahead = 4;
		const size_t Num = static_cast<size_t>(Queued.Num());
		if (Index + 2 * Ahead < Num && Queued[static_cast<int32>(Index + 2 * Ahead)].Current)
		{
			// Resolved by the index: the record and the reference are read, not the versions.
			const FQueued& Known = Queued[static_cast<int32>(Index + 2 * Ahead)];
			// The reference's filters span its lists, past its name.
			__builtin_prefetch(Known.Reference);
			__builtin_prefetch(&Known.Reference->PlatformDenyList);
			__builtin_prefetch(&Known.Reference->TargetConfigurationDenyList);
			__builtin_prefetch(&Known.Reference->TargetDenyList);
			__builtin_prefetch(&Known.Reference->Version);
			__builtin_prefetch(&Known.Current->Descriptor.SupportedTargetPlatforms);
			__builtin_prefetch(&Known.Current->Descriptor.Plugins);
			__builtin_prefetch(&Known.Current->IndexedReferences);
		}
		if (Index + Ahead < Num && Queued[static_cast<int32>(Index + Ahead)].Current)
		{
			const FPlugin& Plugin = *Queued[static_cast<int32>(Index + Ahead)].Current;
			__builtin_prefetch(Plugin.Descriptor.Plugins.GetData());
			// And the references as the index resolved them.
			if (Names)
			{
				__builtin_prefetch(Names->FindReferences(Plugin));
			}
		}
		if (Index + 3 * Ahead < Num && Queued[static_cast<int32>(Index + 3 * Ahead)].Versions)
		{
			__builtin_prefetch(Queued[static_cast<int32>(Index + 3 * Ahead)].Versions);
		}
		if (Index + 2 * Ahead < Num)
		{
			const TArray<TSharedRef<FPlugin>>* Versions = Queued[static_cast<int32>(Index + 2 * Ahead)].Versions;
			if (Versions && !Versions->IsEmpty())
			{
				__builtin_prefetch(&Versions->Last());
			}
		}
		if (Index + Ahead < Num)
		{
			const TArray<TSharedRef<FPlugin>>* Versions = Queued[static_cast<int32>(Index + Ahead)].Versions;
			if (Versions && !Versions->IsEmpty())
			{
				const FPlugin& Plugin = Versions->Last().Get();
				__builtin_prefetch(&Plugin.Descriptor.SupportedTargetPlatforms);
				__builtin_prefetch(&Plugin.Descriptor.Plugins);
				__builtin_prefetch(Plugin.Descriptor.Plugins.GetData());
				__builtin_prefetch(&Plugin.WalkStamp);
			}
		}
	};
	if (Names)
	{
		Queue.Add(FQueued{&FirstReference, First.Versions, INDEX_NONE, First.Name, First.Current});
	}
	else
	{
		Queue.Add(FQueued{&FirstReference, Plugins.Find(FirstReference.Name), INDEX_NONE});
	}
	MarkVisited(FirstReference.Name, Queue[0].Versions, Queue[0].Number);
	if (OutNotes)
	{
		OutNotes->Links.Add({&FirstReference.Name, INDEX_NONE});
	}
	const auto ChainOf = [&Queue](size_t Index)
	{
		// Sized first, then filled from the end up: no growing, no shifting of names.
		int32 Length = 0;
		for (int32 At = static_cast<int32>(Index); At != INDEX_NONE; At = Queue[At].Parent)
		{
			++Length;
		}
		TArray<FString> Chain;
		Chain.SetNum(Length);
		for (int32 At = static_cast<int32>(Index); At != INDEX_NONE; At = Queue[At].Parent)
		{
			Chain[--Length] = Queue[At].Reference->Name;
		}
		return Chain;
	};
	// How a reason names the reference at Index.
	const auto Owner = [&Queue, OutNotes](size_t Index)
	{
		return Index == 0 ? (OutNotes->Request ? WalkRequestPhrase(*OutNotes->Request) : FString())
						  : FString::Printf(TEXT("the reference in '%s'"), *Queue[Queue[static_cast<int32>(Index)].Parent].Reference->Name);
	};
	const auto PassOver = [&ChainOf, OutNotes](size_t Index, EPluginOffReason::Type Why, const FString& Reason)
	{
		if (OutNotes)
		{
			FPluginWalkStep& Step = OutNotes->Steps.AddDefaulted_GetRef();
			Step.Chain = ChainOf(Index);
			Step.Name = Step.Chain.Last();
			Step.OffReason = Why;
			Step.Reason = Reason;
		}
	};
	const auto Fail = [&ChainOf, &OutFailure, OutNotes](size_t Index, EConfigurePluginResultCode Code, const FPluginReferenceDescriptor& Failing)
	{
		OutFailure = {Code, &Failing};
		if (OutNotes)
		{
			OutNotes->FailedChain = ChainOf(Index);
			if (OutNotes->FailedChain.Last() != Failing.Name)
			{
				OutNotes->FailedChain.Add(Failing.Name);
			}
		}
		return false;
	};
	// References point into the first reference and into the descriptors of
	// the walked plugins, which stay put during the walk: nothing here adds
	// or removes plugins.
	for (size_t Index = 0; Index < static_cast<size_t>(Queue.Num()); ++Index)
	{
		PrefetchQueued(Queue, Index);
		const FPluginReferenceDescriptor& Reference = *Queue[static_cast<int32>(Index)].Reference;
		if (!Reference.IsEnabledForPlatform(Target.PlatformName) || !Reference.IsEnabledForTargetConfiguration(Target.Configuration) ||
			!Reference.IsEnabledForTarget(Target.TargetType))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' for platform/configuration"), *Reference.Name);
			if (OutNotes)
			{
				if (!Reference.Enabled)
				{
					PassOver(Index, EPluginOffReason::DisabledByRequest, Owner(Index) + TEXT(" switches it off"));
				}
				else if (!Reference.IsEnabledForPlatform(Target.PlatformName))
				{
					PassOver(Index, EPluginOffReason::PlatformDenied, FString::Printf(TEXT("%s denies the %s platform"), *Owner(Index), *Target.PlatformName));
				}
				else if (!Reference.IsEnabledForTargetConfiguration(Target.Configuration))
				{
					PassOver(Index, EPluginOffReason::ConfigurationDenied,
						FString::Printf(TEXT("%s denies the %s configuration"), *Owner(Index), LexToString(Target.Configuration)));
				}
				else
				{
					PassOver(Index, EPluginOffReason::TargetDenied,
						FString::Printf(TEXT("%s denies the %s target"), *Owner(Index), LexToString(Target.TargetType)));
				}
			}
			continue;
		}
		if (!Target.bSkipPlatformSupportChecks && !Reference.IsSupportedTargetPlatform(Target.PlatformName))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to unsupported platform"), *Reference.Name);
			if (OutNotes)
			{
				PassOver(Index, EPluginOffReason::PlatformDenied,
					FString::Printf(TEXT("%s does not list the %s platform as supported"), *Owner(Index), *Target.PlatformName));
			}
			continue;
		}

		TArray<TSharedRef<FPlugin>>* Versions = Queue[static_cast<int32>(Index)].Versions;
		// The map holds every version for the whole walk: no reference of the
		// walk's own. The index's current version holds until a version is promoted.
		FPlugin* Plugin = Queue[static_cast<int32>(Index)].Current;
		if (!Plugin || !Names || !Names->AreCurrentVersionsKnown())
		{
			Plugin = Versions && !Versions->IsEmpty() ? &Versions->Last().Get() : nullptr;
		}
		if (Plugin && Reference.Version.IsSet())
		{
			const int32 Wanted = Reference.Version.GetValue();
			const TSharedPtr<FPlugin> Found = FindVersion(*Versions, Wanted);
			if (Found && (Found.Get() == Plugin || !Plugin->bEnabled))
			{
				if (OutNotes && Found.Get() != Plugin)
				{
					OutNotes->Promotions.Add({Found.Get(), Plugin, FString::Printf(TEXT("%s asks for version %d"), *Owner(Index), Wanted)});
				}
				if (Names && Found.Get() != Plugin)
				{
					Names->NoteVersionPromoted();
				}
				Plugin = FPluginDiscovery::PromotePluginVersion(Plugins, Found.ToSharedRef()).Get();
			}
			else if (Found)
			{
				KX_LOG(LogPluginManager, Warning,
					TEXT("A different version of the %s plugin (v%d : '%s') is already enabled. Cannot switch to v%d (%s) while another version is active."),
					*Reference.Name, Plugin->Descriptor.Version, *Plugin->DescriptorPath, Wanted, *Found->DescriptorPath);
				if (OutNotes)
				{
					PassOver(Index, EPluginOffReason::VersionNotFound,
						FString::Printf(TEXT("%s asks for version %d, but version %d is enabled"), *Owner(Index), Wanted, Plugin->Descriptor.Version));
				}
				Plugin = nullptr;
			}
			else
			{
				KX_LOG(LogPluginManager, Warning,
					TEXT("Failed to find specific version (v%d) of plugin '%s'. Other versions exist, but the explicit version requested was missing."),
					Wanted, *Reference.Name);
				if (OutNotes)
				{
					PassOver(Index, EPluginOffReason::VersionNotFound, FString::Printf(TEXT("%s asks for version %d, which is not installed"), *Owner(Index), Wanted));
				}
				Plugin = nullptr;
			}
		}
		if (!Plugin)
		{
			if (Reference.Optional)
			{
				KX_LOG(LogPluginManager, Verbose, TEXT("Ignored optional reference to '%s' plugin; plugin was not found."), *Reference.Name);
				continue;
			}
			return Fail(Index, EConfigurePluginResultCode::PluginNotFound, Reference);
		}

		const FPluginDescriptor& Descriptor = Plugin->Descriptor;
		if (!Target.bSkipPlatformSupportChecks && !Descriptor.SupportsTargetPlatform(Target.PlatformName))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to unsupported platform in plugin descriptor"), *Reference.Name);
			PassOver(Index, EPluginOffReason::PlatformDenied, FString::Printf(TEXT("the plugin does not support the %s platform"), *Target.PlatformName));
			continue;
		}
		if (Target.TargetType == EBuildTargetType::Program && !Descriptor.SupportedPrograms.Contains(Target.TargetName))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to absence from the supported programs list"), *Reference.Name);
			PassOver(Index, EPluginOffReason::ProgramDenied, FString::Printf(TEXT("the plugin is not for the program %s"), *Target.TargetName));
			continue;
		}
		if (Target.Project && Plugin->Type == EPluginType::Enterprise && !Target.Project->bEnterprise)
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to not being an Enterpise project"), *Reference.Name);
			PassOver(Index, EPluginOffReason::NotEnterpriseProject, FString(TEXT("an Enterprise plugin, and the project is not an Enterprise project")));
			continue;
		}

		// Resolved by the index when it knows this version's descriptor.
		const FFiledReference* Filed = Names ? Names->FindReferences(*Plugin) : nullptr;
		for (int32 At = 0; At < Descriptor.Plugins.Num(); ++At)
		{
			const FPluginReferenceDescriptor& Dependency = Descriptor.Plugins[At];
			TArray<TSharedRef<FPlugin>>* DependencyVersions = nullptr;
			FPlugin* Existing = nullptr;
			bool bSealed = false;
			bool bDisallowed = false;
			int32 Number = INDEX_NONE;
			if (Filed)
			{
				DependencyVersions = Filed[At].Versions;
				Existing = Filed[At].Current;
				bSealed = Filed[At].bSealed;
				bDisallowed = Filed[At].bDisallowed;
				Number = Filed[At].Name;
			}
			else
			{
				DependencyVersions = Plugins.Find(Dependency.Name);
				if (DependencyVersions && !DependencyVersions->IsEmpty())
				{
					Existing = &DependencyVersions->Last().Get();
					bSealed = Existing->Descriptor.bIsSealed;
					bDisallowed = Descriptor.DisallowedPlugins.Contains(Existing->Name);
				}
				Number = Names ? Names->NameOf(DependencyVersions) : INDEX_NONE;
			}
			if (Existing)
			{
				if (bSealed)
				{
					return Fail(Index, EConfigurePluginResultCode::SealedDependency, Dependency);
				}
				if (bDisallowed)
				{
					return Fail(Index, EConfigurePluginResultCode::DisallowedDependency, Dependency);
				}
			}
			// A name not filed needs nothing the record could show.
			if (OutNotes && Dependency.Enabled && DependencyVersions)
			{
				OutNotes->Needs.Add({Versions, DependencyVersions, Plugin, Existing});
			}
			const bool bSelected = Names ? Number != INDEX_NONE && Names->SelectedByName[static_cast<size_t>(Number)] : SelectedPlugins->Contains(Dependency.Name);
			if (!bSelected && !IsVisited(Dependency.Name, DependencyVersions, Number))
			{
				MarkVisited(Dependency.Name, DependencyVersions, Number);
				Queue.Add(FQueued{&Dependency, DependencyVersions, static_cast<int32>(Index), Number, Existing});
				if (OutNotes)
				{
					OutNotes->Links.Add({&Dependency.Name, static_cast<int32>(Index)});
				}
			}
		}

		OutResolved.Add(Plugin);
		if (OutNotes)
		{
			FPluginWalkStep& Step = OutNotes->Steps.AddDefaulted_GetRef();
			Step.Link = static_cast<int32>(Index);
			Step.Plugin = Plugin;
		}
	}
	return true;
}

bool FPluginEnabling::AskToDownloadMissingPlugin(const FString& PluginName, const FString& MarketplaceURL)
{
	// Only a secure web address is handed to the desktop.
	if (!MarketplaceURL.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	const FText Message = FText::Format(
		LOCTEXT("DownloadPluginMessage", "This project requires the {0} plugin.\n\nWould you like to download it from the Karvex Engine Marketplace?"),
		FText::FromString(PluginName));
	const FText Caption = FText::Format(LOCTEXT("DownloadPluginCaption", "Missing {0} Plugin"), FText::FromString(PluginName));
	if (!Environment.AskYesNo(Message, Caption))
	{
		return false;
	}
	FString Error;
	FPlatformProcess::LaunchURL(*MarketplaceURL, nullptr, &Error);
	if (!Error.IsEmpty())
	{
		Environment.ShowMessage(FText::FromString(Error));
		return false;
	}
	return true;
}

bool FPluginEnabling::AskToDisablePluginInProject(EConfigurePluginResultCode Code, const FString& PluginName, const FString& FailedName)
{
	if (!Environment.GetCurrentProject())
	{
		return false;
	}
	const FDisableQuestion Question = MakeDisableQuestion(Code, PluginName, FailedName);
	if (!Environment.AskYesNo(Question.Message, Question.Caption))
	{
		return false;
	}
	if (BeforeProjectChange)
	{
		BeforeProjectChange();
	}
	FText FailReason;
	const bool bDisabled = Environment.SetPluginEnabledInCurrentProject(PluginName, false, FailReason);
	if (!bDisabled)
	{
		Environment.ShowMessage(FailReason);
	}
	return bDisabled;
}

void FPluginEnabling::UseIndex(FPluginEnablingIndex& InIndex)
{
	Index = InIndex.IsBuilt() ? &InIndex : nullptr;
}

bool FPluginEnabling::EnableRequest(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins,
	const FPluginRequestOrigin& Origin)
{
	return EnableRequestInto(FirstReference, &SelectedPlugins, nullptr, Origin, nullptr);
}

bool FPluginEnabling::EnableRequest(const FPluginReferenceDescriptor& FirstReference, TArray<FPlugin*>& SelectedInOrder,
	const FPluginRequestOrigin& Origin, const FPluginEnablingIndex::FFiledReference* FirstFiled)
{
	return EnableRequestInto(FirstReference, nullptr, &SelectedInOrder, Origin, FirstFiled);
}

bool FPluginEnabling::EnableRequestInto(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins* SelectedByName,
	TArray<FPlugin*>* SelectedInOrder, const FPluginRequestOrigin& Origin, const FPluginEnablingIndex::FFiledReference* FirstFiled)
{
	FScopedBootTiming BootTiming(TEXT("ConfigureEnabledPluginForCurrentTarget"));

	if (!bTargetTaken)
	{
		FPluginTargetSettings Settings = Environment.GetTargetSettings();
		Target.TargetName = std::move(Settings.TargetName);
		Target.PlatformName = std::move(Settings.PlatformName);
		Target.Configuration = Settings.Configuration;
		Target.TargetType = Settings.TargetType;
		bTargetTaken = true;
	}
	Target.Project = Environment.GetCurrentProject();

	// Resolved apart and merged only on success, so a failed walk leaves
	// nothing of itself behind: if the user switches the requesting plugin off
	// below, it and what it pulled in stay disabled in this run too, not only
	// from the next start; and the selection keeps the order in which the
	// successful requests added their plugins.
	TArray<FPlugin*> Resolved;
	FPluginResolutionFailure Failure;
	Notes.Reset(Origin);
	FPluginEnablingIndex* const Names = SelectedInOrder ? Index : nullptr;
	const bool bResolved = PluginWalk::ResolveInOrder(FirstReference, Target, Plugins, SelectedByName, Resolved, Failure, Decisions ? &Notes : nullptr,
		Names, FirstFiled);
	if (Decisions)
	{
		Decisions->NoteWalk(Origin, Notes, bResolved);
	}
	if (bResolved)
	{
		if (SelectedInOrder)
		{
			// The index keeps the selected names for the walks to come.
			for (FPlugin* Plugin : Resolved)
			{
				Names->SelectedByName[static_cast<size_t>(Names->NameOf(*Plugin))] = Plugin;
			}
			SelectedInOrder->Append(Resolved);
			return true;
		}
		// A walk that brings more than the selection holds makes room for
		// all of it at once (at least doubling it, so growing stays linear).
		if (Resolved.Num() > SelectedByName->Num())
		{
			SelectedByName->Reserve(SelectedByName->Num() + Resolved.Num());
		}
		for (FPlugin* Plugin : Resolved)
		{
			SelectedByName->Add(Plugin->Name, Plugin);
		}
		return true;
	}

	// Copies: switching the requesting plugin off changes the project, whose
	// references the first reference may be one of.
	const FString FailedName = Failure.Reference ? Failure.Reference->Name : FirstReference.Name;
	const FString RequestName = FirstReference.Name;
	// What the record keeps of the failure: the plugins of the chain that
	// stay off, and, when the pass stops, one message with the chain and
	// where the request came from.
	const FString FailureText = DescribeFailure(Failure.Code, FailedName);
	const auto NoteFailure = [&](bool bSwitchedOff)
	{
		if (!Decisions)
		{
			return;
		}
		Decisions->NoteFailure(Origin, Notes, FailedName, OffReasonOf(Failure.Code), FailureText, bSwitchedOff);
		if (!bSwitchedOff)
		{
			const TArray<FString> Chain = Notes.FailedChain.IsEmpty() ? TArray<FString>{FailedName} : Notes.FailedChain;
			Decisions->NoteStartupFailure(FailedName, FString::Printf(TEXT("%s (%s; %s)"), *StartupFailureText(Failure.Code, Chain, FailedName),
															 *JoinChain(Chain), *DescribeWhere(Origin)));
		}
	};
	if (Environment.GetTargetSettings().bUnattended)
	{
		NoteFailure(false);
		switch (Failure.Code)
		{
		case EConfigurePluginResultCode::PluginNotFound:
			KX_LOG(LogPluginManager, Fatal,
				TEXT("This project requires the '%s' plugin. Install it and try again, or remove it from the project's required plugin list."),
				*FailedName);
			break;
		case EConfigurePluginResultCode::SealedDependency:
			KX_LOG(LogPluginManager, Fatal, TEXT("This project requires the '%s' plugin, which has an illegal dependency on the sealed plugin '%s'."),
				*RequestName, *FailedName);
			break;
		case EConfigurePluginResultCode::DisallowedDependency:
			KX_LOG(LogPluginManager, Fatal, TEXT("This project requires the '%s' plugin, which has a disallowed dependency on the plugin '%s'."),
				*RequestName, *FailedName);
			break;
		case EConfigurePluginResultCode::NoResult:
			break;
		}
		KX_LOG(LogPluginManager, Fatal, TEXT("Unimplemented EConfigurePluginResultCode switch case"));
	}

	if (Failure.Code == EConfigurePluginResultCode::NoResult)
	{
		KX_LOG(LogPluginManager, Fatal, TEXT("Unimplemented EConfigurePluginResultCode switch case"));
	}
	if (Failure.Code == EConfigurePluginResultCode::PluginNotFound)
	{
		const FString& MarketplaceURL = Failure.Reference ? Failure.Reference->MarketplaceURL : FirstReference.MarketplaceURL;
		if (!MarketplaceURL.IsEmpty() && AskToDownloadMissingPlugin(FailedName, MarketplaceURL))
		{
			KX_LOG(LogPluginManager, Display, TEXT("Downloading '%s' plugin from marketplace (%s)."), *FailedName, *MarketplaceURL);
			NoteFailure(false);
			return false;
		}
	}
	if (AskToDisablePluginInProject(Failure.Code, RequestName, FailedName))
	{
		KX_LOG(LogPluginManager, Display, TEXT("Disabled plugin '%s' due to %s '%s', continuing."), *RequestName, DisabledBecause(Failure.Code),
			*FailedName);
		NoteFailure(true);
		return true;
	}
	NoteFailure(false);
	KX_LOG(LogPluginManager, Error, TEXT("Unable to load plugin '%s'. Aborting."), *FailedName);
	return false;
}

#undef LOCTEXT_NAMESPACE
