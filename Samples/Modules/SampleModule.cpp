// One sample code module. The build compiles this file once per module, with
// KX_SAMPLE_MODULE_NAME naming it; the module logs when it starts and stops so
// a run of the host shows which modules were really loaded. The build id entry
// point comes from karvex_add_plugin_module.

#include "Logging/Log.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

#ifndef KX_SAMPLE_MODULE_NAME
#error "KX_SAMPLE_MODULE_NAME must name the module"
#endif

DECLARE_LOG_CATEGORY_EXTERN(LogSampleModule, Log, All);
DEFINE_LOG_CATEGORY(LogSampleModule);

namespace
{
	class FSampleModule final : public IModuleInterface
	{
	public:
		void StartupModule() override
		{
			KX_LOG(LogSampleModule, Display, TEXT("Module %hs started"), KX_SAMPLE_MODULE_NAME);
		}
		void ShutdownModule() override
		{
			KX_LOG(LogSampleModule, Log, TEXT("Module %hs shut down"), KX_SAMPLE_MODULE_NAME);
		}
	};
}

extern "C" __attribute__((visibility("default"))) IModuleInterface* InitializeModule()
{
	return new FSampleModule();
}
