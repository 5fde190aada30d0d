/*
 * Converts loading phases to and from text through one shared name table, so both directions use
 * the same spelling.
 */
#include "Descriptors/LoadingPhase.h"

#include "Descriptors/DescriptorJson.h"

#include <iterator>

namespace
{
	// The names of the loading phases, in the order of their values.
	constexpr DescriptorJson::TEnumNames LoadingPhaseNames{
		TEXT("EarliestPossible"), TEXT("PostConfigInit"), TEXT("PostSplashScreen"), TEXT("PreEarlyLoadingScreen"),
		TEXT("PreLoadingScreen"), TEXT("PreDefault"), TEXT("Default"), TEXT("PostDefault"), TEXT("PostEngineInit"), TEXT("None")
	};
	// Ten names must face Max, which is 10. A phase added without its name fails here; names in
	// the wrong order do not.
	static_assert(static_cast<int32>(std::size(LoadingPhaseNames.Names)) == ELoadingPhase::Max, "a name for every value");
}

ELoadingPhase::Type ELoadingPhase::FromString(const TCHAR* Text)
{
	return DescriptorJson::ParseEnumName<Type>(Text, LoadingPhaseNames);
}

const TCHAR* ELoadingPhase::ToString(Type Value)
{
	return DescriptorJson::EnumName(Value, LoadingPhaseNames);
}
