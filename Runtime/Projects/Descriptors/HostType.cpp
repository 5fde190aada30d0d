#include "Descriptors/HostType.h"

#include "Descriptors/DescriptorJson.h"

EHostType::Type EHostType::FromString(const TCHAR* Text)
{
	return DescriptorJson::ParseEnumName<Type>(Text, Max, &ToString);
}

const TCHAR* EHostType::ToString(Type Value)
{
	switch (Value)
	{
	case Runtime: return TEXT("Runtime");
	case RuntimeNoCommandlet: return TEXT("RuntimeNoCommandlet");
	case RuntimeAndProgram: return TEXT("RuntimeAndProgram");
	case CookedOnly: return TEXT("CookedOnly");
	case UncookedOnly: return TEXT("UncookedOnly");
	case Developer: return TEXT("Developer");
	case DeveloperTool: return TEXT("DeveloperTool");
	case Editor: return TEXT("Editor");
	case EditorNoCommandlet: return TEXT("EditorNoCommandlet");
	case EditorAndProgram: return TEXT("EditorAndProgram");
	case Program: return TEXT("Program");
	case ServerOnly: return TEXT("ServerOnly");
	case ClientOnly: return TEXT("ClientOnly");
	case ClientOnlyNoCommandlet: return TEXT("ClientOnlyNoCommandlet");
	case Max: break;
	}
	return nullptr;
}
