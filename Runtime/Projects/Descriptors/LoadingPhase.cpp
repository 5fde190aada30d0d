#include "Descriptors/LoadingPhase.h"

#include "Descriptors/DescriptorJson.h"

namespace
{
	// The names of the loading phases, in the order of their values.
	constexpr const TCHAR* LoadingPhaseNames[] = {
		TEXT("EarliestPossible"), TEXT("PostConfigInit"), TEXT("PostSplashScreen"), TEXT("PreEarlyLoadingScreen"),
		TEXT("PreLoadingScreen"), TEXT("PreDefault"), TEXT("Default"), TEXT("PostDefault"), TEXT("PostEngineInit"), TEXT("None")
	};
	static_assert(sizeof(LoadingPhaseNames) / sizeof(LoadingPhaseNames[0]) == ELoadingPhase::Max, "a name for every value");
}

ELoadingPhase::Type ELoadingPhase::FromString(const TCHAR* Text)
{
	return DescriptorJson::ParseEnumName<Type>(Text, LoadingPhaseNames);
}

const TCHAR* ELoadingPhase::ToString(Type Value)
{
	return DescriptorJson::EnumName(Value, LoadingPhaseNames);
}
