#include "ProjectsModule.h"

#include "HAL/Memory.h"
#include "Interfaces/ProjectsLog.h"
#include "Modules/ModuleManager.h"


DEFINE_LOG_CATEGORY(LogLatentCommands);
DEFINE_LOG_CATEGORY(LogPluginManager);
DEFINE_LOG_CATEGORY(LogProjectManager);
// The library's one static constructor: it makes the categories known by name.
KX_REGISTER_LOG_CATEGORIES(LogLatentCommands, LogPluginManager, LogProjectManager);

KX_IMPLEMENT_MODULE_BUILD_ID()

void* FProjectsModule::operator new(std::size_t Size)
{
	return FMemory::Malloc(Size, 16);
}

void FProjectsModule::operator delete(void* Block)
{
	FMemory::Free(Block);
}

void FProjectsModule::operator delete(void* Block, std::size_t)
{
	FMemory::Free(Block);
}

// The module manager's entry point, exported under its plain name. The
// object's own operator new takes its block from FMemory.
extern "C" __attribute__((visibility("default"))) FProjectsModule* InitializeModule()
{
	return new FProjectsModule();
}
