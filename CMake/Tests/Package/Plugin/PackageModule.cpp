// The plugin's one module: it says when it starts, so the host's output shows
// that the module manager really loaded and started it.

#include "Modules/ModuleInterface.h"

#include <cstdio>

namespace
{
	class FPackageModule final : public IModuleInterface
	{
	public:
		void StartupModule() override { std::printf("PackageModule started\n"); }
	};
}

extern "C" __attribute__((visibility("default"))) IModuleInterface* InitializeModule()
{
	return new FPackageModule();
}
