// A module that does not say which engine build it was made for.

#include "Modules/ModuleInterface.h"

extern "C" __attribute__((visibility("default"))) IModuleInterface* InitializeModule()
{
	return new IModuleInterface();
}
