#pragma once

// The kinds of build target and the build configurations, as descriptor files
// name them. The numbers and the text forms are stored in files: keep both stable.

#include "CoreTypes.h"

enum class EBuildTargetType : uint8
{
	Unknown = 0,
	Game = 1,
	Server = 2,
	Client = 3,
	Editor = 4,
	Program = 5,
};

enum class EBuildConfiguration : uint8
{
	Unknown = 0,
	Debug = 1,
	DebugGame = 2,
	Development = 3,
	// The two configurations built without developer tools.
	Shipping = 4,
	Test = 5,
};

// The name of the value ("Game", "Development", ...); "Unknown" for Unknown and
// for any value outside the enumeration.
CORE_API const TCHAR* LexToString(EBuildTargetType Type);
CORE_API const TCHAR* LexToString(EBuildConfiguration Configuration);

// Parses a name written by LexToString, ignoring case; the whole text must match.
// False (with the output untouched) for any other text and for a null pointer.
CORE_API bool LexTryParseString(EBuildTargetType& OutType, const TCHAR* Text);
CORE_API bool LexTryParseString(EBuildConfiguration& OutConfiguration, const TCHAR* Text);
