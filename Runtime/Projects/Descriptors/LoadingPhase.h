#pragma once

#include "Interfaces/ProjectsApi.h"

// ELoadingPhase: the start-up stage at which a code module is loaded.

#include "CoreTypes.h"

namespace ELoadingPhase PROJECTS_API
{
	// Numbered as stored; descriptor files name the values as text.
	enum Type : int32
	{
		EarliestPossible,
		PostConfigInit,
		PostSplashScreen,
		PreEarlyLoadingScreen,
		PreLoadingScreen,
		PreDefault,
		Default,
		PostDefault,
		PostEngineInit,
		None,
		// The count of phases: not a phase, and what FromString gives for text that names none.
		Max,
	};

	// The phase whose name is the whole text, compared ignoring case; Max when
	// none is (also for a null pointer).
	Type FromString(const TCHAR* Text);
	// The phase's name; null for Max and any value outside the enumeration.
	const TCHAR* ToString(Type Value);
}
