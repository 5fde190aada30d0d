/*
 * Holds the registered manager in one atomic pointer and forwards the saving question to it,
 * answering false while the pointer is null.
 */
#include "ProjectSavingGate.h"

#include "Interfaces/IProjectManager.h"

#include <atomic>

namespace
{
	// Constant-initialised, so the gate works from any static constructor.
	constinit std::atomic<const IProjectManager*> SavingManager{nullptr};
}

void ProjectSavingGate::SetProjectManager(const IProjectManager* Manager)
{
	SavingManager.store(Manager, std::memory_order_release);
}

bool ProjectSavingGate::IsSavingBlocked()
{
	// Acquire pairs with the release store above, so a thread that sees the pointer also sees what
	// was written before it was registered.
	const IProjectManager* Manager = SavingManager.load(std::memory_order_acquire);
	return Manager && Manager->IsProjectSavingBlocked();
}
