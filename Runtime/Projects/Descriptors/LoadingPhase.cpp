#include "Descriptors/LoadingPhase.h"

#include "Descriptors/DescriptorJson.h"

ELoadingPhase::Type ELoadingPhase::FromString(const TCHAR* Text)
{
	return DescriptorJson::ParseEnumName<Type>(Text, Max, &ToString);
}

const TCHAR* ELoadingPhase::ToString(Type Value)
{
	switch (Value)
	{
	case EarliestPossible: return TEXT("EarliestPossible");
	case PostConfigInit: return TEXT("PostConfigInit");
	case PostSplashScreen: return TEXT("PostSplashScreen");
	case PreEarlyLoadingScreen: return TEXT("PreEarlyLoadingScreen");
	case PreLoadingScreen: return TEXT("PreLoadingScreen");
	case PreDefault: return TEXT("PreDefault");
	case Default: return TEXT("Default");
	case PostDefault: return TEXT("PostDefault");
	case PostEngineInit: return TEXT("PostEngineInit");
	case None: return TEXT("None");
	case Max: break;
	}
	return nullptr;
}
