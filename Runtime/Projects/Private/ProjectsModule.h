#pragma once

#include "Interfaces/ProjectsApi.h"
#include "Modules/ModuleInterface.h"

#include <cstddef>

// The Projects module object. It holds nothing: everything the module does is
// reached through the plugin and project manager singletons.
class FProjectsModule final : public IModuleInterface
{
public:
	// The module manager owns the object and deletes it; the memory comes from
	// FMemory (16-byte aligned) however the object is made.
	static void* operator new(std::size_t Size);
	static void operator delete(void* Block);
	static void operator delete(void* Block, std::size_t Size);

	void StartupModule() override {}
	void PreUnloadCallback() override {}
	void PostLoadCallback() override {}
	void ShutdownModule() override {}

	bool SupportsDynamicReloading() override { return true; }
	bool SupportsAutomaticShutdown() override { return true; }
	bool IsGameModule() const override { return false; }
};

// The library's entry point, exported under its plain name: a new module
// object from FMemory, which the caller owns and deletes. The module manager
// calls it as a function returning IModuleInterface*, which is the same
// address: the interface is the object's only base.
extern "C" PROJECTS_API FProjectsModule* InitializeModule();
