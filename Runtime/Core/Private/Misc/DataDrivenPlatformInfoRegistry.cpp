/*
 * Builds a table with one entry per known platform name and serves it read-only.
 */
#include "Misc/DataDrivenPlatformInfoRegistry.h"

#include "KnownPlatformNames.h"

namespace
{
	TMap<FName, FDataDrivenPlatformInfo> MakePlatformInfos()
	{
		TMap<FName, FDataDrivenPlatformInfo> Infos;
		for (const TCHAR* Name : KnownPlatforms::Names)
		{
			const FName PlatformName(Name);
			Infos.Add(PlatformName, FDataDrivenPlatformInfo{PlatformName});
		}
		return Infos;
	}
}

const TMap<FName, FDataDrivenPlatformInfo>& FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos()
{
	// Initialised once, on first use, even when threads race. The map never changes afterwards, so
	// pointers from FindPlatformInfo stay valid until exit.
	static const TMap<FName, FDataDrivenPlatformInfo> Infos = MakePlatformInfos();
	return Infos;
}

const FDataDrivenPlatformInfo* FDataDrivenPlatformInfoRegistry::FindPlatformInfo(const FName& PlatformName)
{
	return GetAllPlatformInfos().Find(PlatformName);
}
