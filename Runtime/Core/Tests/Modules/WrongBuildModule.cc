// A module built against another engine build: its build id differs from the
// running one, so the module manager must refuse it without starting it.

#include "Modules/ModuleInterface.h"

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char* KxModuleBuildId()
{
	return KX_TEST_OTHER_BUILD_ID;
}

extern "C" __attribute__((visibility("default"))) IModuleInterface* InitializeModule()
{
	// Initialising a module of another build is the fault this library exists
	// to catch: make it impossible to miss.
	std::abort();
}
