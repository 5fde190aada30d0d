#pragma once

// FApp: facts about the running application that the build fixes. The engine
// host and tests may change them (before the managers that read them start);
// the values are safe to read from any thread.

#include "CoreTypes.h"
#include "Misc/BuildTypes.h"

class CORE_API FApp
{
public:
	// The configuration this build was made in; Development unless set.
	static EBuildConfiguration GetBuildConfiguration();
	static void SetBuildConfiguration(EBuildConfiguration Configuration);

	// The kind of target this build is; Server (a dedicated server) unless set.
	static EBuildTargetType GetBuildTargetType();
	static void SetBuildTargetType(EBuildTargetType Type);

	// True when no user is there to answer questions; false unless set.
	static bool IsUnattended();
	static void SetUnattended(bool bUnattended);
};
