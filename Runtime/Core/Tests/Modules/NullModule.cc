// A module whose entry point fails: it returns no module object.

#include "Modules/ModuleManager.h"

KX_IMPLEMENT_MODULE_BUILD_ID()

extern "C" __attribute__((visibility("default"))) IModuleInterface* InitializeModule()
{
	return nullptr;
}
