// Enabling one requested plugin and its dependencies for the running target,
// and what happens when a required plugin cannot be enabled: a fatal line in
// an unattended run, otherwise a question whether to switch the requesting
// plugin off in the project.

#include "PluginEnabling.h"

#include "Plugin.h"
#include "PluginDiscovery.h"
#include "PluginEnvironment.h"
#include "PluginResolution.h"

#include "Descriptors/ProjectDescriptor.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/ScopedBootTiming.h"

#include <deque>

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// The question after a failed request: which plugin would be switched off, and why.
	struct FDisableQuestion
	{
		FText Message;
		FText Caption;
	};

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

bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target,
	FPluginMap& Plugins, const FSelectedPlugins& SelectedPlugins, FSelectedPlugins& OutResolved,
	FPluginResolutionFailure& OutFailure)
{
	if (FPlugin* const* Selected = SelectedPlugins.Find(FirstReference.Name))
	{
		if (FirstReference.Version.IsSet() && FirstReference.Version.GetValue() != (*Selected)->Descriptor.Version)
		{
			KX_LOG(LogPluginManager, Error,
				TEXT("Requested explicit version (v%d) of plugin '%s', but a different version (v%d) was already enabled by another source."),
				FirstReference.Version.GetValue(), *FirstReference.Name, (*Selected)->Descriptor.Version);
		}
		return true;
	}

	// Every name is queued once, so dependency cycles end.
	TSet<FString> VisitedNames;
	VisitedNames.Add(FirstReference.Name);
	std::deque<const FPluginReferenceDescriptor*> Queue{&FirstReference};
	// References point into the first reference and into the descriptors of
	// the walked plugins, which stay put during the walk: nothing here adds
	// or removes plugins.
	for (size_t Index = 0; Index < Queue.size(); ++Index)
	{
		const FPluginReferenceDescriptor& Reference = *Queue[Index];
		if (!Reference.IsEnabledForPlatform(Target.PlatformName) || !Reference.IsEnabledForTargetConfiguration(Target.Configuration) ||
			!Reference.IsEnabledForTarget(Target.TargetType))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' for platform/configuration"), *Reference.Name);
			continue;
		}
		if (!Target.bSkipPlatformSupportChecks && !Reference.IsSupportedTargetPlatform(Target.PlatformName))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to unsupported platform"), *Reference.Name);
			continue;
		}

		TArray<TSharedRef<FPlugin>>* Versions = Plugins.Find(Reference.Name);
		TSharedPtr<FPlugin> Plugin = Versions && !Versions->IsEmpty() ? TSharedPtr<FPlugin>(Versions->Last()) : nullptr;
		if (Plugin && Reference.Version.IsSet())
		{
			const int32 Wanted = Reference.Version.GetValue();
			const TSharedPtr<FPlugin> Found = FindVersion(*Versions, Wanted);
			if (Found && (Found == Plugin || !Plugin->bEnabled))
			{
				Plugin = FPluginDiscovery::PromotePluginVersion(Plugins, Found.ToSharedRef());
			}
			else if (Found)
			{
				KX_LOG(LogPluginManager, Warning,
					TEXT("A different version of the %s plugin (v%d : '%s') is already enabled. Cannot switch to v%d (%s) while another version is active."),
					*Reference.Name, Plugin->Descriptor.Version, *Plugin->DescriptorPath, Wanted, *Found->DescriptorPath);
				Plugin.Reset();
			}
			else
			{
				KX_LOG(LogPluginManager, Warning,
					TEXT("Failed to find specific version (v%d) of plugin '%s'. Other versions exist, but the explicit version requested was missing."),
					Wanted, *Reference.Name);
				Plugin.Reset();
			}
		}
		if (!Plugin)
		{
			if (Reference.Optional)
			{
				KX_LOG(LogPluginManager, Verbose, TEXT("Ignored optional reference to '%s' plugin; plugin was not found."), *Reference.Name);
				continue;
			}
			OutFailure = {EConfigurePluginResultCode::PluginNotFound, &Reference};
			return false;
		}

		const FPluginDescriptor& Descriptor = Plugin->Descriptor;
		if (!Target.bSkipPlatformSupportChecks && !Descriptor.SupportsTargetPlatform(Target.PlatformName))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to unsupported platform in plugin descriptor"), *Reference.Name);
			continue;
		}
		if (Target.TargetType == EBuildTargetType::Program && !Descriptor.SupportedPrograms.Contains(Target.TargetName))
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to absence from the supported programs list"), *Reference.Name);
			continue;
		}
		if (Target.Project && Plugin->Type == EPluginType::Enterprise && !Target.Project->bEnterprise)
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Ignoring plugin '%s' due to not being an Enterpise project"), *Reference.Name);
			continue;
		}

		for (const FPluginReferenceDescriptor& Dependency : Descriptor.Plugins)
		{
			const TArray<TSharedRef<FPlugin>>* DependencyVersions = Plugins.Find(Dependency.Name);
			if (DependencyVersions && !DependencyVersions->IsEmpty())
			{
				const FPlugin& Existing = *DependencyVersions->Last();
				if (Existing.Descriptor.bIsSealed)
				{
					OutFailure = {EConfigurePluginResultCode::SealedDependency, &Dependency};
					return false;
				}
				if (Descriptor.DisallowedPlugins.Contains(Existing.Name))
				{
					OutFailure = {EConfigurePluginResultCode::DisallowedDependency, &Dependency};
					return false;
				}
			}
			if (!SelectedPlugins.Contains(Dependency.Name) && !VisitedNames.Contains(Dependency.Name))
			{
				VisitedNames.Add(Dependency.Name);
				Queue.push_back(&Dependency);
			}
		}

		OutResolved.Add(Plugin->Name, Plugin.Get());
	}
	return true;
}

bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target,
	FPluginMap& Plugins, FSelectedPlugins& SelectedPlugins, FPluginResolutionFailure& OutFailure)
{
	FSelectedPlugins Resolved;
	const bool bResolved = ResolvePluginForTarget(FirstReference, Target, Plugins, SelectedPlugins, Resolved, OutFailure);
	for (const auto& Entry : Resolved)
	{
		SelectedPlugins.Add(Entry.Key, Entry.Value);
	}
	return bResolved;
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
	FText FailReason;
	const bool bDisabled = Environment.SetPluginEnabledInCurrentProject(PluginName, false, FailReason);
	if (!bDisabled)
	{
		Environment.ShowMessage(FailReason);
	}
	return bDisabled;
}

bool FPluginEnabling::EnableRequest(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins)
{
	FScopedBootTiming BootTiming(TEXT("ConfigureEnabledPluginForCurrentTarget"));

	const FPluginTargetSettings Settings = Environment.GetTargetSettings();
	FPluginResolutionTarget Target;
	Target.Project = Environment.GetCurrentProject();
	Target.TargetName = Settings.TargetName;
	Target.PlatformName = Settings.PlatformName;
	Target.Configuration = Settings.Configuration;
	Target.TargetType = Settings.TargetType;

	// Resolved apart and merged only on success, so a failed walk leaves
	// nothing of itself behind: if the user switches the requesting plugin off
	// below, it and what it pulled in stay disabled in this run too, not only
	// from the next start; and the selection keeps the order in which the
	// successful requests added their plugins.
	FSelectedPlugins Resolved;
	FPluginResolutionFailure Failure;
	if (ResolvePluginForTarget(FirstReference, Target, Plugins, SelectedPlugins, Resolved, Failure))
	{
		for (const auto& Entry : Resolved)
		{
			SelectedPlugins.Add(Entry.Key, Entry.Value);
		}
		return true;
	}

	const FString& FailedName = Failure.Reference ? Failure.Reference->Name : FirstReference.Name;
	const FString& RequestName = FirstReference.Name;
	if (Settings.bUnattended)
	{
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
			return false;
		}
	}
	if (AskToDisablePluginInProject(Failure.Code, RequestName, FailedName))
	{
		KX_LOG(LogPluginManager, Display, TEXT("Disabled plugin '%s' due to %s '%s', continuing."), *RequestName, DisabledBecause(Failure.Code),
			*FailedName);
		return true;
	}
	KX_LOG(LogPluginManager, Error, TEXT("Unable to load plugin '%s'. Aborting."), *FailedName);
	return false;
}

#undef LOCTEXT_NAMESPACE
