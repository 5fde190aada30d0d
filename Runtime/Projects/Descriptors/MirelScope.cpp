#include "Descriptors/MirelScope.h"

#include "Containers/CString.h"

TOptional<EMirelScope::Type> EMirelScope::FromString(const TCHAR* Text)
{
	if (Text == nullptr)
	{
		return TOptional<Type>();
	}
	for (const Type Value : {InternalAPI, PublicAPI, User})
	{
		if (FGenericPlatformStricmp::Stricmp(Text, ToString(Value)) == 0)
		{
			return Value;
		}
	}
	return TOptional<Type>();
}

const TCHAR* EMirelScope::ToString(Type Value)
{
	switch (Value)
	{
	case InternalAPI: return TEXT("InternalAPI");
	case PublicAPI: return TEXT("PublicAPI");
	case User: return TEXT("User");
	}
	return TEXT("<unknown>");
}
