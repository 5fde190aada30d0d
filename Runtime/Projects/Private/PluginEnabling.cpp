// Enabling one requested plugin and its dependencies for the running target,
// and what happens when a required plugin cannot be enabled: a fatal line in
// an unattended run, otherwise a question whether to switch the requesting
// plugin off in the project.

#include "Plugin.h"
#include "PluginManager.h"
#include "PluginResolution.h"

#include "Descriptors/BuildSettings.h"
#include "Descriptors/ProjectDescriptor.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IProjectManager.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/App.h"
#include "Misc/MessageDialog.h"
#include "Misc/ScopedBootTiming.h"

#include <deque>

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	bool IsYes(EAppReturnType::Type Answer)
	{
		return Answer == EAppReturnType::Yes;
	}

	bool AskToDownloadMissingPlugin(const FString& PluginName, const FString& MarketplaceURL)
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
		if (!IsYes(FMessageDialog::Open(EAppMsgType::YesNo, Message, Caption)))
		{
			return false;
		}
		FString Error;
		FPlatformProcess::LaunchURL(*MarketplaceURL, nullptr, &Error);
		if (!Error.IsEmpty())
		{
			FMessageDialog::Open(EAppMsgType::Ok, FText::FromString(Error));
			return false;
		}
		return true;
	}

	// Asks whether to switch PluginName off in the current project, and does so on yes.
	bool AskToDisablePluginInProject(const FText& Caption, const FText& Message, const FString& PluginName)
	{
		IProjectManager& ProjectManager = IProjectManager::Get();
		if (!ProjectManager.GetCurrentProject())
		{
			return false;
		}
		if (!IsYes(FMessageDialog::Open(EAppMsgType::YesNo, Message, Caption)))
		{
			return false;
		}
		FText FailReason;
		const bool bDisabled = ProjectManager.SetPluginEnabledInCurrentProject(PluginName, false, FailReason);
		if (!bDisabled)
		{
			FMessageDialog::Open(EAppMsgType::Ok, FailReason);
		}
		return bDisabled;
	}

	bool AskToDisableForMissingPlugin(const FString& PluginName, const FString& MissingPluginName)
	{
		FText Message;
		if (PluginName.Equals(MissingPluginName, ESearchCase::IgnoreCase))
		{
			Message = FText::Format(LOCTEXT("DisablePluginMessage_NotFound",
										"This project requires the '{0}' plugin, which could not be found. Would you like to disable it and continue?\n\n"
										"If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
				FText::FromString(PluginName));
		}
		else
		{
			Message = FText::Format(LOCTEXT("DisablePluginMessage_MissingDependency",
										"This project requires the '{0}' plugin, which has a missing dependency on the '{1}' plugin.\n\n"
										"Would you like to disable it?\n\n"
										"If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
				FText::FromString(PluginName), FText::FromString(MissingPluginName));
		}
		return AskToDisablePluginInProject(LOCTEXT("DisablePluginCaption", "Missing Plugin"), Message, PluginName);
	}

	bool AskToDisableForSealedDependency(const FString& PluginName, const FString& SealedPluginName)
	{
		const FText Message = FText::Format(LOCTEXT("DisablePluginMessage_IllegalDependency",
												"This project requires the '{0}' plugin, which has an illegal dependency on the sealed '{1}' plugin.\n\n"
												"Would you like to disable it?\n\n"
												"If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
			FText::FromString(PluginName), FText::FromString(SealedPluginName));
		return AskToDisablePluginInProject(LOCTEXT("DisablePluginCaption_IllegalDependency", "Illegal Dependency"), Message, PluginName);
	}

	bool AskToDisableForDisallowedDependency(const FString& PluginName, const FString& DisallowedPluginName)
	{
		const FText Message = FText::Format(LOCTEXT("DisablePluginMessage_DisallowedDependency",
												"This project requires the '{0}' plugin, which has a disallowed dependency on the '{1}' plugin.\n\n"
												"Would you like to disable it?\n\n"
												"If you do, you will no longer be able to open any assets created with it. If not, the application will close."),
			FText::FromString(PluginName), FText::FromString(DisallowedPluginName));
		return AskToDisablePluginInProject(LOCTEXT("DisablePluginCaption_IllegalDependency", "Illegal Dependency"), Message, PluginName);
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
	FPluginManager::FPluginMap& Plugins, const FSelectedPlugins& SelectedPlugins, FSelectedPlugins& OutResolved,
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
				Plugin = FPluginManager::PromotePluginVersion(Plugins, Found.ToSharedRef());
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
	FPluginManager::FPluginMap& Plugins, FSelectedPlugins& SelectedPlugins, FPluginResolutionFailure& OutFailure)
{
	FSelectedPlugins Resolved;
	const bool bResolved = ResolvePluginForTarget(FirstReference, Target, Plugins, SelectedPlugins, Resolved, OutFailure);
	for (const auto& Entry : Resolved)
	{
		SelectedPlugins.Add(Entry.Key, Entry.Value);
	}
	return bResolved;
}

bool FPluginManager::ConfigureEnabledPluginForCurrentTarget(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins)
{
	FScopedBootTiming BootTiming(TEXT("ConfigureEnabledPluginForCurrentTarget"));

	FPluginResolutionTarget Target;
	Target.Project = IProjectManager::Get().GetCurrentProject();
	Target.TargetName = ProjectsBuildSettings::TargetName;
	Target.PlatformName = FPlatformMisc::GetKBTPlatform();
	Target.Configuration = FApp::GetBuildConfiguration();
	Target.TargetType = FApp::GetBuildTargetType();

	// Resolved apart and merged only on success, so a failed walk leaves
	// nothing of itself behind: if the user switches the requesting plugin off
	// below, it and what it pulled in stay disabled in this run too, not only
	// from the next start; and the selection keeps the order in which the
	// successful requests added their plugins.
	FSelectedPlugins Resolved;
	FPluginResolutionFailure Failure;
	if (ResolvePluginForTarget(FirstReference, Target, PluginVersionsByName, SelectedPlugins, Resolved, Failure))
	{
		for (const auto& Entry : Resolved)
		{
			SelectedPlugins.Add(Entry.Key, Entry.Value);
		}
		return true;
	}

	const FString& FailedName = Failure.Reference ? Failure.Reference->Name : FirstReference.Name;
	const FString& RequestName = FirstReference.Name;
	if (FApp::IsUnattended())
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

	switch (Failure.Code)
	{
	case EConfigurePluginResultCode::PluginNotFound:
	{
		const FString& MarketplaceURL = Failure.Reference ? Failure.Reference->MarketplaceURL : FirstReference.MarketplaceURL;
		if (!MarketplaceURL.IsEmpty() && AskToDownloadMissingPlugin(FailedName, MarketplaceURL))
		{
			KX_LOG(LogPluginManager, Display, TEXT("Downloading '%s' plugin from marketplace (%s)."), *FailedName, *MarketplaceURL);
			return false;
		}
		if (AskToDisableForMissingPlugin(RequestName, FailedName))
		{
			KX_LOG(LogPluginManager, Display, TEXT("Disabled plugin '%s' due to missing plugin '%s', continuing."), *RequestName, *FailedName);
			return true;
		}
		break;
	}
	case EConfigurePluginResultCode::SealedDependency:
		if (AskToDisableForSealedDependency(RequestName, FailedName))
		{
			KX_LOG(LogPluginManager, Display, TEXT("Disabled plugin '%s' due to sealed dependency on plugin '%s', continuing."), *RequestName,
				*FailedName);
			return true;
		}
		break;
	case EConfigurePluginResultCode::DisallowedDependency:
		if (AskToDisableForDisallowedDependency(RequestName, FailedName))
		{
			KX_LOG(LogPluginManager, Display, TEXT("Disabled plugin '%s' due to disallowed dependency on plugin '%s', continuing."), *RequestName,
				*FailedName);
			return true;
		}
		break;
	case EConfigurePluginResultCode::NoResult:
		KX_LOG(LogPluginManager, Fatal, TEXT("Unimplemented EConfigurePluginResultCode switch case"));
		break;
	}
	KX_LOG(LogPluginManager, Error, TEXT("Unable to load plugin '%s'. Aborting."), *FailedName);
	return false;
}

#undef LOCTEXT_NAMESPACE
