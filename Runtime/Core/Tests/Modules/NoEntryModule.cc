// A library built for this engine build that has no module entry point.

#include "Modules/ModuleManager.h"

KX_IMPLEMENT_MODULE_BUILD_ID()

extern "C" __attribute__((visibility("default"))) int KxTestNotAnEntryPoint()
{
	return 0;
}
