// A program that links none of the engine's libraries loads libProjects (and
// with it libJson and libCore) with dlopen, the way a tool or a foreign host
// would, then makes and destroys the module object through its entry point.
// The libraries' thread-local storage must not need space that is fixed when
// the program starts; the loader refuses such a library once the program runs.
//
// Usage: LoadWithoutCore <path of libProjects.so> <expected build id>

#include "Modules/ModuleInterface.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
	int Fail(const char* What, const char* Detail)
	{
		std::fprintf(stderr, "LoadWithoutCore: %s: %s\n", What, Detail ? Detail : "");
		return 1;
	}

	// Makes, starts, stops and deletes one module object.
	bool RunModuleObject(IModuleInterface* (*Initialize)())
	{
		IModuleInterface* Module = Initialize();
		if (!Module)
		{
			return false;
		}
		Module->StartupModule();
		Module->ShutdownModule();
		delete Module;
		return true;
	}
}

int main(int ArgumentCount, char** Arguments)
{
	if (ArgumentCount != 3)
	{
		return Fail("usage", "LoadWithoutCore <libProjects.so> <build id>");
	}
	if (dlsym(RTLD_DEFAULT, "KxModuleBuildId"))
	{
		return Fail("this program must not link the engine's libraries", "KxModuleBuildId is already here");
	}
	void* Library = dlopen(Arguments[1], RTLD_NOW | RTLD_LOCAL);
	if (!Library)
	{
		return Fail("dlopen", dlerror());
	}
	using FBuildId = const char* (*)();
	using FInitialize = IModuleInterface* (*)();
	const auto BuildId = reinterpret_cast<FBuildId>(dlsym(Library, "KxModuleBuildId"));
	const auto Initialize = reinterpret_cast<FInitialize>(dlsym(Library, "InitializeModule"));
	if (!BuildId || !Initialize)
	{
		return Fail("missing entry point", dlerror());
	}
	if (std::strcmp(BuildId(), Arguments[2]) != 0)
	{
		return Fail("unexpected build id", BuildId());
	}
	// On this thread and on one the library has not seen before, each with
	// thread-local storage of its own.
	if (!RunModuleObject(Initialize))
	{
		return Fail("InitializeModule", "returned no module");
	}
	bool bWorkerRan = false;
	std::thread Worker([&] { bWorkerRan = RunModuleObject(Initialize); });
	Worker.join();
	if (!bWorkerRan)
	{
		return Fail("InitializeModule on a new thread", "returned no module");
	}
	std::printf("LoadWithoutCore: loaded %s, build %s\n", Arguments[1], BuildId());
	return 0;
}
