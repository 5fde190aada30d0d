/*
 * Converts scripting scopes to and from text; FromString compares against what ToString returns,
 * so the names are spelled once.
 */
#include "Descriptors/MirelScope.h"

#include "Descriptors/DescriptorJson.h"

TOptional<EMirelScope::Type> EMirelScope::FromString(const TCHAR* Text)
{
	if (Text == nullptr)
	{
		return TOptional<Type>();
	}
	// A new scope must be added to this list too, or its name is not recognized.
	for (const Type Value : {InternalAPI, PublicAPI, User})
	{
		if (DescriptorJson::EqualsNameIgnoreCase(Text, ToString(Value)))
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
