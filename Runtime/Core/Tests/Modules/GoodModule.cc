// A well-formed module. It counts its start-ups and shut-downs and prints its
// shut-down and destruction, using a global of its own library, so tests can
// check the order and that the library is still intact at that point. Like a
// plugin's module it is built with hidden visibility.

#include "Delegates/Delegate.h"
#include "Modules/ModuleManager.h"

#include <cstdio>
#include <string>

KX_IMPLEMENT_MODULE_BUILD_ID()

namespace
{
	int StartupCount = 0;
	int ShutdownCount = 0;
	// Non-trivial on purpose: it is destroyed with the library's static objects.
	const std::string Label = KX_TEST_MODULE_NAME;

	class FTestModule final : public IModuleInterface
	{
	public:
		~FTestModule() override { std::fprintf(stderr, "%s: destroyed\n", Label.c_str()); }
		void StartupModule() override { ++StartupCount; }
		void ShutdownModule() override
		{
			++ShutdownCount;
			std::fprintf(stderr, "%s: ShutdownModule\n", Label.c_str());
		}
	};
}

extern "C" __attribute__((visibility("default"))) IModuleInterface* InitializeModule()
{
	return new FTestModule();
}

extern "C" __attribute__((visibility("default"))) int KxTestModuleStartupCount()
{
	return StartupCount;
}

extern "C" __attribute__((visibility("default"))) int KxTestModuleShutdownCount()
{
	return ShutdownCount;
}

// Binds to a delegate of the caller's from inside this library, as a plugin's
// module binds to the engine's delegates.
extern "C" __attribute__((visibility("default"))) void KxTestModuleAddBinding(TMulticastDelegate<void()>* Delegate, FDelegateHandle* OutHandle)
{
	*OutHandle = Delegate->AddLambda([] { ++StartupCount; });
}
