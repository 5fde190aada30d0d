#pragma once

// ParallelFor: runs a body once for every index of [0, Num), spread over the
// calling thread and worker threads, and returns when all have run.
//
// Indexes are handed out in batches of at least MinBatchSize, in rising order,
// to whichever thread asks next, so the order in which bodies run (and finish)
// is not fixed; a body that writes only its own index's results needs no lock.
// With EParallelForFlags::ForceSingleThread every index runs on the calling
// thread, in order. The name labels the work for diagnostics.

#include "CoreTypes.h"

#include <functional>

enum class EParallelForFlags : uint32
{
	None = 0,
	// Every index on the calling thread, one after another, in order.
	ForceSingleThread = 1,
};

CORE_API void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, const std::function<void(int32 Index)>& Body,
	EParallelForFlags Flags = EParallelForFlags::None);

// The same, and InOrder(Index) once for every index on the calling thread,
// in rising order, each after Body(Index) has returned (what Body wrote is
// visible to it). The calling thread runs InOrder for every index that is
// ready and takes batches of bodies only while none is, so results made in
// parallel are gathered in order while the rest are still being made.
CORE_API void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, const std::function<void(int32 Index)>& Body,
	const std::function<void(int32 Index)>& InOrder, EParallelForFlags Flags = EParallelForFlags::None);

namespace ParallelForSettings CORE_API
{
	// Most threads (the calling one included) one ParallelFor uses; 1 runs
	// everything on the calling thread. Defaults to the hardware's thread
	// count, at most 16.
	int32 GetMaxThreads();
	// For tests and tools; 0 restores the default.
	void SetMaxThreads(int32 Count);
}
