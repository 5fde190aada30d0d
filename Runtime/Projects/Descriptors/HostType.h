#pragma once

#include "Interfaces/ProjectsApi.h"

// EHostType: the kind of process and build a code module is compiled and loaded in.

#include "CoreTypes.h"

namespace EHostType PROJECTS_API
{
	// Numbered as stored; descriptor files name the values as text.
	enum Type : int32
	{
		// Any target except programs.
		Runtime,
		// Like Runtime, but not loaded while a commandlet runs.
		RuntimeNoCommandlet,
		// Any target, programs included.
		RuntimeAndProgram,
		// Only with cooked data.
		CookedOnly,
		// Only with uncooked data.
		UncookedOnly,
		// Editor and program targets (development modules).
		Developer,
		// Only where developer tools are built.
		DeveloperTool,
		// Only the editor.
		Editor,
		// Like Editor, but not loaded while a commandlet runs.
		EditorNoCommandlet,
		// The editor and programs.
		EditorAndProgram,
		// Only programs.
		Program,
		// Any target except clients and programs.
		ServerOnly,
		// Any target except servers and programs.
		ClientOnly,
		// Like ClientOnly, but not loaded while a commandlet runs.
		ClientOnlyNoCommandlet,
		// The count of host types: not a host type, and what FromString gives for text that names none.
		Max,
	};

	// The host type whose name is the whole text, compared ignoring case; Max
	// when none is (also for a null pointer).
	Type FromString(const TCHAR* Text);
	// The host type's name; null for Max and any value outside the enumeration.
	const TCHAR* ToString(Type Value);
}
