#pragma once

// FMemory: the engine allocator. Malloc aligns to 16 bytes unless asked for
// more; a request for 0 bytes returns a valid 1-byte block.

#include "CoreTypes.h"

struct CORE_API FMemory
{
	static constexpr uint32 DefaultAlignment = 16;

	static void* Malloc(size_t Size, uint32 Alignment = DefaultAlignment);
	static void Free(void* Block);

	// Sets the C heap up for an engine process; a program calls it first
	// thing in main, a library never does (it changes the whole process).
	// Start-up fills hundreds of megabytes from every worker thread at once,
	// and the C library grows a thread's heap a few pages at a time, each
	// growth a change of the process's memory map that stalls the page
	// faults of every other thread (about 44 000 of them at 50 000 plugins).
	// The heaps then grow in steps of HeapGrowthBytes instead; untouched
	// pages of a step cost address space, not memory. Where the C library
	// has no such setting this does nothing.
	static void ConfigureProcessHeap();
	static constexpr size_t HeapGrowthBytes = 64 * 1024 * 1024;
};
