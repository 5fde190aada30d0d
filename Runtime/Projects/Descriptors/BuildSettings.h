#pragma once

#include "Interfaces/ProjectsApi.h"

// The settings this module is built with: the target it is part of and the
// kind of build. Module and plugin rules decide against them.

#include "CoreTypes.h"

namespace ProjectsBuildSettings PROJECTS_API
{
	// The name of the target this build belongs to.
	inline constexpr const TCHAR* TargetName = TEXT("Gorvath");
	// Whether the build carries the developer tools.
	inline constexpr bool bBuildDeveloperTools = false;
	// Whether the build runs on cooked data only.
	inline constexpr bool bRequiresCookedData = true;
	// The kind of process: a dedicated server, without the editor, not a program.
	inline constexpr bool bWithEditor = false;
	inline constexpr bool bIsProgram = false;
	inline constexpr bool bIsServerOnly = true;
	inline constexpr bool bIsClientOnly = false;
}
