#pragma once

// The interface every engine module object implements. The module manager
// owns the object a module's entry point returns and destroys it with delete.

#include "CoreApi.h"

class CORE_API IModuleInterface
{
public:
	virtual ~IModuleInterface() = default;

	// Notification hooks.
	virtual void StartupModule() {}
	virtual void PreUnloadCallback() {}
	virtual void PostLoadCallback() {}
	virtual void ShutdownModule() {}

	// Yes/no queries.
	virtual bool SupportsDynamicReloading() { return true; }
	virtual bool SupportsAutomaticShutdown() { return true; }
	virtual bool IsGameModule() const { return false; }
};
