#pragma once

#include "Interfaces/ProjectsApi.h"

// EMirelScope: how far a plugin's scripting-language code is visible.

#include "CoreTypes.h"
#include "Templates/Optional.h"

namespace EMirelScope PROJECTS_API
{
	// Numbered as stored; descriptor files name the values as text.
	enum Type : uint8
	{
		InternalAPI,
		PublicAPI,
		User,
	};

	// The scope whose name is the whole text, compared ignoring case; unset when
	// none is (also for a null pointer).
	TOptional<Type> FromString(const TCHAR* Text);
	// The scope's name; "<unknown>" for any value outside the enumeration.
	const TCHAR* ToString(Type Value);
}
