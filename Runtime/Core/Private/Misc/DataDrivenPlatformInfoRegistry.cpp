#include "Misc/DataDrivenPlatformInfoRegistry.h"

namespace
{
	const TCHAR* const KnownPlatformNames[] = {
		TEXT("Linux"),
		TEXT("LinuxArm64"),
		TEXT("LinuxServer"),
		TEXT("LinuxClient"),
		TEXT("Windows"),
		TEXT("WindowsServer"),
		TEXT("WindowsClient"),
		TEXT("Mac"),
		TEXT("Android"),
		TEXT("IOS"),
		TEXT("TVOS"),
	};

	TMap<FName, FDataDrivenPlatformInfo> MakePlatformInfos()
	{
		TMap<FName, FDataDrivenPlatformInfo> Infos;
		for (const TCHAR* Name : KnownPlatformNames)
		{
			const FName PlatformName(Name);
			Infos.Add(PlatformName, FDataDrivenPlatformInfo{PlatformName});
		}
		return Infos;
	}
}

const TMap<FName, FDataDrivenPlatformInfo>& FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos()
{
	static const TMap<FName, FDataDrivenPlatformInfo> Infos = MakePlatformInfos();
	return Infos;
}

const FDataDrivenPlatformInfo* FDataDrivenPlatformInfoRegistry::FindPlatformInfo(const FName& PlatformName)
{
	return GetAllPlatformInfos().Find(PlatformName);
}

namespace
{
	// Building the list when Core loads enters the platform names into the
	// name table before any caller can, so a platform name always prints with
	// the engine's spelling, however a file or a caller wrote it first.
	[[maybe_unused]] const bool GPlatformNamesRegistered = (FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos(), true);
}
