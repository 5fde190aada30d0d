#pragma once

// The one question the descriptor records ask of the project manager: may
// project files be saved now? The records reach it through this gate rather
// than through IProjectManager::Get(), so reading and writing descriptors
// neither creates nor links the manager. The manager singleton opens the gate
// when it is made; until then nothing can have blocked saving.

class IProjectManager;

namespace ProjectSavingGate
{
	// Called once by IProjectManager::Get() with the singleton it made.
	void SetProjectManager(const IProjectManager* Manager);

	// True while the project manager holds a saving blocker.
	bool IsSavingBlocked();
}
