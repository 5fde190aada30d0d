/*
 * Converts host types to and from text through one shared name table, so both directions use the
 * same spelling.
 */
#include "Descriptors/HostType.h"

#include "Descriptors/DescriptorJson.h"

#include <iterator>

namespace
{
	// The names of the host types, in the order of their values.
	constexpr DescriptorJson::TEnumNames HostTypeNames{
		TEXT("Runtime"), TEXT("RuntimeNoCommandlet"), TEXT("RuntimeAndProgram"), TEXT("CookedOnly"), TEXT("UncookedOnly"),
		TEXT("Developer"), TEXT("DeveloperTool"), TEXT("Editor"), TEXT("EditorNoCommandlet"), TEXT("EditorAndProgram"),
		TEXT("Program"), TEXT("ServerOnly"), TEXT("ClientOnly"), TEXT("ClientOnlyNoCommandlet")
	};
	// Max equals the number of types before it, here 14. A type added without a name stops the
	// build, but two swapped names would pass.
	static_assert(static_cast<int32>(std::size(HostTypeNames.Names)) == EHostType::Max, "a name for every value");
}

EHostType::Type EHostType::FromString(const TCHAR* Text)
{
	return DescriptorJson::ParseEnumName<Type>(Text, HostTypeNames);
}

const TCHAR* EHostType::ToString(Type Value)
{
	return DescriptorJson::EnumName(Value, HostTypeNames);
}
