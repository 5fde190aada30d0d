#include "HAL/Memory.h"

#include <cstdlib>
#include <new>

void* FMemory::Malloc(size_t Size, uint32 Alignment)
{
	if (Alignment < DefaultAlignment)
	{
		Alignment = DefaultAlignment;
	}
	void* Block = nullptr;
	if (posix_memalign(&Block, Alignment, Size == 0 ? 1 : Size) != 0)
	{
		throw std::bad_alloc();
	}
	return Block;
}

void FMemory::Free(void* Block)
{
	std::free(Block);
}
