#pragma once

// What the document model's getters hand back, by reference, when a value is
// absent or of another kind: one empty array and one null object for the
// whole library.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

namespace JsonEmptyValues
{
	inline const TArray<TSharedPtr<FJsonValue>>& EmptyArray()
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		return Empty;
	}

	inline const TSharedPtr<FJsonObject>& NullObject()
	{
		static const TSharedPtr<FJsonObject> Null;
		return Null;
	}
}
