#include "HAL/Memory.h"

#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void FMemory::ConfigureProcessHeap()
{
#if defined(__GLIBC__)
	// The padding each growth of a heap adds beyond the request; it also
	// bounds what a heap keeps when its top is freed.
	mallopt(M_TOP_PAD, static_cast<int>(HeapGrowthBytes));
#endif
}
