#pragma once

// FMemory: the engine allocator. Malloc aligns to 16 bytes unless asked for
// more; a request for 0 bytes returns a valid 1-byte block.

#include "CoreTypes.h"

struct CORE_API FMemory
{
	static constexpr uint32 DefaultAlignment = 16;

	static void* Malloc(size_t Size, uint32 Alignment = DefaultAlignment);
	static void Free(void* Block);
};
