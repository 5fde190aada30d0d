// Whether a project built for some platform, configuration and target would
// enable other code plugins than the same target without a project. Build
// tools ask this to decide whether the project needs a target of its own. The
// running configuration is not touched: nothing is enabled, mounted or asked.

#include "Plugin.h"
#include "PluginEnvironment.h"
#include "PluginManager.h"
#include "PluginResolution.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IProjectManager.h"
#include "Logging/Log.h"

#define LOCTEXT_NAMESPACE "PluginManager"

// Runs in three steps: the project's references, then the plugins on by default, then a filter
// that keeps the plugins with code for this target. It stops at the first plugin that cannot be
// resolved, names it in OutFailedName and leaves OutCodePlugins untouched. Selected is local, so
// the running selection does not change.
bool FPluginManager::GatherTargetCodePlugins(const FProjectDescriptor* ProjectDescriptor, const FString& PlatformName,
	EBuildConfiguration Configuration, EBuildTargetType TargetType, TSet<FString>& OutCodePlugins, FString& OutFailedName)
{
	checkf(ProjectDescriptor == nullptr || ProjectDescriptor == Environment->GetCurrentProject(),
		TEXT("ProjectDescriptor == nullptr || ProjectDescriptor == IProjectManager::Get().GetCurrentProject()"));

	FPluginResolutionTarget Target;
	Target.Project = ProjectDescriptor;
	Target.PlatformName = PlatformName;
	Target.Configuration = Configuration;
	Target.TargetType = TargetType;
	Target.bSkipPlatformSupportChecks = TargetType == EBuildTargetType::Editor;

	FSelectedPlugins Selected;
	// Names already settled. The first reference to a name counts and later ones are skipped. A
	// project reference also keeps the default pass from judging that name again, though the
	// plugin can still enter Selected as a dependency of another.
	TSet<FString> DecidedNames;
	bool bEngineDefaultsAllowed = true;
	if (ProjectDescriptor)
	{
		// Without a project this stays true, so the default target gets the engine's default
		// plugins.
		bEngineDefaultsAllowed = !ProjectDescriptor->bDisableEnginePluginsByDefault;
		for (const FPluginReferenceDescriptor& Reference : ProjectDescriptor->Plugins)
		{
			if (DecidedNames.Contains(Reference.Name))
			{
				continue;
			}
			FPluginResolutionFailure Failure;
			if (!ResolvePluginForTarget(Reference, Target, PluginVersionsByName, Selected, Failure))
			{
				OutFailedName = Failure.Reference ? Failure.Reference->Name : Reference.Name;
				return false;
			}
			DecidedNames.Add(Reference.Name);
		}
	}
	// A copy of the names: an explicit version may reorder a name's versions, never the names.
	TArray<FString> Names;
	PluginVersionsByName.GenerateKeyArray(Names);
	for (const FString& Name : Names)
	{
		// Looked up afresh for each name, because resolving an earlier one may have made another
		// version current.
		const TSharedPtr<FPlugin> Plugin = FindCurrentVersion(Name);
		if (!Plugin || !Plugin->DefaultsToEnabled(bEngineDefaultsAllowed) || DecidedNames.Contains(Name))
		{
			continue;
		}
		const FPluginReferenceDescriptor Reference(Name, true);
		FPluginResolutionFailure Failure;
		if (!ResolvePluginForTarget(Reference, Target, PluginVersionsByName, Selected, Failure))
		{
			// A copy of the name: the failing reference may be the local one above.
			OutFailedName = Failure.Reference ? Failure.Reference->Name : Name;
			return false;
		}
		DecidedNames.Add(Name);
	}

	// Shipping or Test for a Game target gives false. The same configurations for an Editor or
	// Program target give true, as does any other configuration whatever the target.
	const bool bBuildDeveloperTools = (Configuration != EBuildConfiguration::Shipping && Configuration != EBuildConfiguration::Test) ||
		TargetType == EBuildTargetType::Editor || TargetType == EBuildTargetType::Program;
	const bool bRequiresCookedData = TargetType != EBuildTargetType::Editor;
	// One module compiled for this target is enough to count the plugin, hence the break. Plugins
	// without such a module, content-only ones among them, stay out, so they cannot make two
	// targets differ.
	for (const auto& Entry : Selected)
	{
		for (const FModuleDescriptor& Module : Entry.Value->Descriptor.Modules)
		{
			if (Module.IsCompiledInConfiguration(PlatformName, Configuration, FString(), TargetType, bBuildDeveloperTools, bRequiresCookedData))
			{
				OutCodePlugins.Add(Entry.Key);
				break;
			}
		}
	}
	return true;
}

// Gathers the set with the project and the set without it, then compares them in both directions.
// With {A, B} against {A, C} the first loop reports B as enabled and C is never reached. Only one
// difference is named, and OutReason is left alone when the sets are equal.
bool FPluginManager::TargetPluginSetDiffers(const FProjectDescriptor* ProjectDescriptor, const FString& PlatformName,
	EBuildConfiguration Configuration, EBuildTargetType TargetType, FText& OutReason)
{
	TSet<FString> TargetPlugins;
	FString FailedName;
	// A set that cannot be worked out counts as a difference, so the answer is true with the
	// missing plugin as the reason.
	if (!GatherTargetCodePlugins(ProjectDescriptor, PlatformName, Configuration, TargetType, TargetPlugins, FailedName))
	{
		OutReason = FText::Format(LOCTEXT("TempTarget_MissingPluginForTarget", "{0} plugin is referenced by target but not found"),
			FText::FromString(FailedName));
		return true;
	}

	TSet<FString> DefaultPlugins;
	if (!GatherTargetCodePlugins(nullptr, PlatformName, Configuration, TargetType, DefaultPlugins, FailedName))
	{
		OutReason = FText::Format(LOCTEXT("TempTarget_MissingPluginForDefaultTarget", "{0} plugin is referenced by the default target but not found"),
			FText::FromString(FailedName));
		return true;
	}

	for (const FString& Name : TargetPlugins)
	{
		if (!DefaultPlugins.Contains(Name))
		{
			OutReason = FText::Format(LOCTEXT("TempTarget_PluginEnabled", "{0} plugin is enabled"), FText::FromString(Name));
			return true;
		}
	}
	for (const FString& Name : DefaultPlugins)
	{
		if (!TargetPlugins.Contains(Name))
		{
			OutReason = FText::Format(LOCTEXT("TempTarget_PluginDisabled", "{0} plugin is disabled"), FText::FromString(Name));
			return true;
		}
	}
	return false;
}

#undef LOCTEXT_NAMESPACE
