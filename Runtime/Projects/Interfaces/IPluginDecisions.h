#pragma once

#include "Interfaces/ProjectsApi.h"

// IPluginDecisions: why each plugin is on or off. The plugin manager fills the
// record while it decides (discovery, the configuration pass, module loading),
// so what it reports is what happened, not a guess made afterwards. Hosts,
// tools and the plugin browser read it to explain start-up to their users.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"

// Where a request to enable or disable a plugin came from.
namespace EPluginRequestSource PROJECTS_API
{
	enum Type : uint8
	{
		None,
		// "-EnablePlugins=" on the command line.
		CommandLineEnable,
		// "-EnableAllPlugins" on the command line.
		CommandLineEnableAll,
		// "-DisablePlugins=" on the command line.
		CommandLineDisable,
		// A plugin reference in the current project's descriptor.
		ProjectReference,
		// The plugin's own "EnabledByDefault" setting (or its type's default).
		EnabledByDefault,
		// A plugin reference in another enabled plugin's descriptor.
		Dependency,
		// Mounted while the engine runs (explicitly loaded plugins).
		RunTimeMount,
	};
}

// A plugin's final state after the configuration pass.
namespace EPluginDecisionState PROJECTS_API
{
	enum Type : uint8
	{
		// Nothing asked for it, or the pass has not run yet.
		NotRequested,
		// Enabled by a request of its own (command line, project, default).
		Enabled,
		// Enabled only because an enabled plugin depends on it.
		EnabledAsDependency,
		// Requested, but a filter or a failure kept it off; see OffReason.
		Disabled,
	};
}

// The filter or failure that kept a requested plugin off.
namespace EPluginOffReason PROJECTS_API
{
	enum Type : uint8
	{
		None,
		// Switched off by "-DisablePlugins=", the project, or a disabled reference.
		DisabledByRequest,
		// The reference's platform allow or deny lists exclude this platform.
		PlatformDenied,
		// The reference's target lists exclude this target.
		TargetDenied,
		// The reference's target-type lists exclude this target type.
		TargetTypeDenied,
		// The reference's configuration lists exclude this configuration.
		ConfigurationDenied,
		// The plugin is not for this program, or only for programs.
		ProgramDenied,
		// Made for another engine version and the answer was No (or unattended).
		EngineVersionDeclined,
		// A sealed plugin's dependencies do not list it.
		Sealed,
		// The requesting plugin's "DisallowedPlugins" names it.
		Disallowed,
		// An Enterprise plugin in a project that is not an Enterprise project.
		NotEnterpriseProject,
		// A plugin it depends on could not be found.
		MissingDependency,
		// A plugin it depends on could not be enabled.
		DisabledDependency,
		// The user agreed to switch it off in the project after a failure.
		SwitchedOffByUser,
		// Named by "-ExceptPlugins=" while every plugin was enabled.
		ExceptedFromEnableAll,
		// An engine plugin while "-NoEnginePlugins" is on.
		NoEnginePlugins,
		// Asked for with a version that no discovered descriptor has.
		VersionNotFound,
		// Anything else; Reason says what.
		Other,
	};
}

// What became of one of a plugin's code modules.
namespace EModuleOutcome PROJECTS_API
{
	enum Type : uint8
	{
		// Its phase has not been loaded yet.
		Pending,
		Loaded,
		// The module rules leave it out of this target (host type, platform, program...).
		NotForThisTarget,
		// The module manager failed to load it.
		Failed,
	};
}

// The request that decided a plugin's state, with the chain that led to it.
struct PROJECTS_API FPluginRequestOrigin
{
	EPluginRequestSource::Type Source = EPluginRequestSource::None;
	// Where the chain started: Source itself for a request of the plugin's
	// own, the first request's source for a dependency.
	EPluginRequestSource::Type RootSource = EPluginRequestSource::None;
	// As the user wrote it: "-EnablePlugins=OnlineCore", or the project file's path.
	FString Where;
	// Plugin names from the first request down to this plugin, both ends
	// included: {"ArenaRules", "OnlineCore"} for OnlineCore needed by ArenaRules.
	TArray<FString> Chain;
};

// One version of a plugin found by discovery.
struct PROJECTS_API FPluginVersionDecision
{
	FString DescriptorPath;
	FString VersionName;
	int32 Version = 0;
	bool bChosen = false;
	// Why it was chosen or passed over ("a higher version is installed",
	// "the project asks for version 2").
	FString Reason;
};

// One code module and what loading it came to.
struct PROJECTS_API FModuleDecision
{
	FString Name;
	EHostType::Type HostType = EHostType::Runtime;
	ELoadingPhase::Type LoadingPhase = ELoadingPhase::Default;
	EModuleOutcome::Type Outcome = EModuleOutcome::Pending;
	// For NotForThisTarget, why ("Editor module, not for a server"); for
	// Failed, the failure text.
	FString Reason;
	// For Failed: the operating system's error and the paths that were searched.
	FString OsError;
	TArray<FString> SearchedPaths;
	double LoadSeconds = 0.0;
};

// Everything the manager decided about one plugin name.
struct PROJECTS_API FPluginDecision
{
	FString Name;
	EPluginDecisionState::Type State = EPluginDecisionState::NotRequested;
	EPluginOffReason::Type OffReason = EPluginOffReason::None;
	// One line a person can read: "enabled by default; needed by ArenaRules",
	// "the project's reference denies the Server target".
	FString Reason;
	// The request that enabled it, or the one that tried and failed.
	FPluginRequestOrigin Origin;
	// Enabled plugins whose references pulled this one in.
	TArray<FString> NeededBy;
	// The engine-version question's answer, when it was asked ("Yes", "No", "unattended").
	FString Answer;
	TArray<FPluginVersionDecision> Versions;
	TArray<FModuleDecision> Modules;
};

// A request that changed nothing, and why ("no plugin of that name",
// "still required by ArenaRules").
struct PROJECTS_API FIneffectiveRequest
{
	// As written: "-DisablePlugins=NoSuchPlugin".
	FString Request;
	FString PluginName;
	FString Reason;
};

// How long one loading phase took.
struct PROJECTS_API FPhaseTiming
{
	ELoadingPhase::Type Phase = ELoadingPhase::None;
	double Seconds = 0.0;
	bool bSucceeded = true;
};

struct PROJECTS_API FPluginDecisionRecord
{
	// One entry per discovered plugin name, in the order ListAllPlugins gives.
	TArray<FPluginDecision> Plugins;
	TArray<FIneffectiveRequest> IneffectiveRequests;
	TArray<FPhaseTiming> Phases;
	// The first failure that stops start-up: the plugin and its full message
	// (empty while nothing has failed).
	FString FailedPlugin;
	FString FailureMessage;

	// The entry for Name (ignoring case), or null.
	const FPluginDecision* Find(const FString& Name) const
	{
		for (const FPluginDecision& Decision : Plugins)
		{
			if (Decision.Name.Equals(Name, ESearchCase::IgnoreCase))
			{
				return &Decision;
			}
		}
		return nullptr;
	}
};

class PROJECTS_API IPluginDecisions
{
public:
	virtual ~IPluginDecisions() = default;

	// The record as it stands now; it grows as start-up goes on.
	virtual const FPluginDecisionRecord& GetDecisionRecord() const = 0;

	// The process-wide plugin manager's record (creates the manager on first use).
	static IPluginDecisions& Get();
};
