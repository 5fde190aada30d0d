/*
 * Keeps the list of folders that currently offer localization data. Mount and unmount calls update
 * a lookup container and an ordered list together under one mutex, then log just the paths whose
 * state changed.
 */
#include "Internationalization/TextLocalizationManager.h"

DEFINE_LOG_CATEGORY(LogTextLocalizationManager);

FTextLocalizationManager& FTextLocalizationManager::Get()
{
	// Never destroyed: plugins may unmount their folders while the process exits.
	static FTextLocalizationManager* Manager = new FTextLocalizationManager();
	return *Manager;
}

void FTextLocalizationManager::HandleLocalizationTargetsMounted(const TArray<FString>& LocalizationTargetPaths)
{
	TArray<FString> Added;
	{
		std::lock_guard Lock(Mutex);
		for (const FString& Path : LocalizationTargetPaths)
		{
			// MountedPaths grows only when KnownPaths.Add reports true, which keeps the two in
			// step. Empty paths are dropped first.
			if (!Path.IsEmpty() && KnownPaths.Add(Path))
			{
				MountedPaths.Add(Path);
				Added.Add(Path);
			}
		}
	}
	// Logged outside the lock, so a log sink may call back into the manager.
	for (const FString& Path : Added)
	{
		KX_LOG(LogTextLocalizationManager, Verbose, TEXT("Localization data available from %s"), *Path);
	}
}

void FTextLocalizationManager::HandleLocalizationTargetsUnmounted(const TArray<FString>& LocalizationTargetPaths)
{
	TArray<FString> Removed;
	{
		std::lock_guard Lock(Mutex);
		for (const FString& Path : LocalizationTargetPaths)
		{
			// A path that KnownPaths does not hold stops at the first test, so unmounting it
			// changes nothing and logs nothing.
			if (KnownPaths.Remove(Path) > 0 && MountedPaths.Remove(Path) > 0)
			{
				Removed.Add(Path);
			}
		}
	}
	for (const FString& Path : Removed)
	{
		KX_LOG(LogTextLocalizationManager, Verbose, TEXT("Localization data no longer available from %s"), *Path);
	}
}

TArray<FString> FTextLocalizationManager::GetMountedLocalizationTargetPaths() const
{
	std::lock_guard Lock(Mutex);
	// Returns a copy, made while the lock is still held, so callers can walk it while other
	// threads mount or unmount.
	return MountedPaths;
}
