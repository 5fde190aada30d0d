#pragma once

#include "CoreTypes.h"
#include "JsonApi.h"
#include "Logging/Log.h"

// The kind of a JSON value, numbered as stored: 0 none ... 6 object.
enum class EJson : uint8
{
	None = 0,
	Null = 1,
	String = 2,
	Number = 3,
	Boolean = 4,
	Array = 5,
	Object = 6,
};

#pragma GCC visibility push(default)
DECLARE_LOG_CATEGORY_EXTERN(LogJson, Log, All);
#pragma GCC visibility pop
