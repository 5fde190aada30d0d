#pragma once

// Resolving one plugin request for a target: the requested plugin and,
// breadth first, everything it depends on, filtered by platform,
// configuration, target and project, with explicit versions, sealed and
// disallowed dependencies.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Misc/BuildTypes.h"
#include "PluginMap.h"

class FPlugin;
struct FPluginReferenceDescriptor;
struct FProjectDescriptor;

// Why a resolution failed.
enum class EConfigurePluginResultCode : int32
{
	// A required plugin, or the version of it asked for, is not available.
	PluginNotFound = 0,
	// An enabled plugin depends on a sealed plugin.
	SealedDependency = 1,
	// An enabled plugin depends on a plugin its descriptor disallows.
	DisallowedDependency = 2,
	// No failure recorded.
	NoResult = 3,
};

struct FPluginResolutionFailure
{
	EConfigurePluginResultCode Code = EConfigurePluginResultCode::NoResult;
	// The reference that could not be satisfied; valid while the walked
	// descriptors and the first reference live.
	const FPluginReferenceDescriptor* Reference = nullptr;
};

struct FPluginResolutionTarget
{
	// May be null: then no project rule applies.
	const FProjectDescriptor* Project = nullptr;
	FString TargetName;
	FString PlatformName;
	EBuildConfiguration Configuration = EBuildConfiguration::Unknown;
	EBuildTargetType TargetType = EBuildTargetType::Unknown;
	bool bSkipPlatformSupportChecks = false;
};

// Adds FirstReference's plugin and its dependencies that SelectedPlugins does
// not hold yet to OutResolved, in the order they are resolved; SelectedPlugins
// is only read, so a caller can drop a failed walk without disturbing the
// order of what was selected before. False with OutFailure set when a
// required plugin cannot be enabled; OutResolved then holds what was resolved
// before that. May promote an explicitly requested version to current in
// Plugins. With OutNotes, what the walk met is noted there for the decision record.
bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target,
	FPluginMap& Plugins, const FSelectedPlugins& SelectedPlugins, FSelectedPlugins& OutResolved,
	FPluginResolutionFailure& OutFailure, struct FPluginWalkNotes* OutNotes = nullptr);

// The same, adding straight to SelectedPlugins: the plugins resolved before a
// failure stay in it.
bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FPluginResolutionTarget& Target,
	FPluginMap& Plugins, FSelectedPlugins& SelectedPlugins, FPluginResolutionFailure& OutFailure);

// The same with the target spelled out, one argument each.
inline bool ResolvePluginForTarget(const FPluginReferenceDescriptor& FirstReference, const FProjectDescriptor* ProjectDescriptor,
	const FString& TargetName, const FString& PlatformName, EBuildConfiguration Configuration, EBuildTargetType TargetType,
	bool bSkipPlatformSupportChecks, FPluginMap& PluginVersionsByName, FSelectedPlugins& SelectedPlugins, FPluginResolutionFailure& OutFailure)
{
	FPluginResolutionTarget Target;
	Target.Project = ProjectDescriptor;
	Target.TargetName = TargetName;
	Target.PlatformName = PlatformName;
	Target.Configuration = Configuration;
	Target.TargetType = TargetType;
	Target.bSkipPlatformSupportChecks = bSkipPlatformSupportChecks;
	return ResolvePluginForTarget(FirstReference, Target, PluginVersionsByName, SelectedPlugins, OutFailure);
}
