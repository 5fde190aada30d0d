#pragma once

// FTextLocalizationManager: keeps the folders whose localization data is
// available (the engine's, and those of mounted plugins). This build has no
// translation tables, so it only records the folders. Safe to use from any
// thread.

#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Logging/Log.h"

#include <mutex>

#pragma GCC visibility push(default)
DECLARE_LOG_CATEGORY_EXTERN(LogTextLocalizationManager, Log, All);
#pragma GCC visibility pop

class CORE_API FTextLocalizationManager
{
public:
	static FTextLocalizationManager& Get();

	// Adds the folders not listed yet (paths compare ignoring case), in order,
	// logging one Verbose line for each folder added.
	void HandleLocalizationTargetsMounted(const TArray<FString>& LocalizationTargetPaths);
	// Removes the folders, logging one Verbose line for each folder removed.
	void HandleLocalizationTargetsUnmounted(const TArray<FString>& LocalizationTargetPaths);
	// In the order they were mounted.
	TArray<FString> GetMountedLocalizationTargetPaths() const;

private:
	FTextLocalizationManager() = default;

	mutable std::mutex Mutex;
	TArray<FString> MountedPaths;
	// The same folders as a set, so mounting many plugins' folders stays linear.
	TSet<FString> KnownPaths;
};
