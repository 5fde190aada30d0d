#pragma once

// FBlockCache: per-thread free lists of small heap blocks.
//
// Strings, arrays and map slots are allocated and freed in great numbers, a
// few dozen bytes at a time (reading one JSON document makes about a hundred
// of them). The general allocator keeps only a handful of freed blocks per
// size at hand, so this cache keeps more: a freed block goes onto the free
// list of its size class on the freeing thread, and the next request of that
// class on that thread takes it back without a trip to the allocator.
//
//   - Blocks up to MaxCachedBytes are rounded up to their class's size; larger
//     ones go straight to the allocator.
//   - Each class keeps a bounded number of blocks per thread (at most about
//     32 KB), the rest go back to the allocator; a thread's lists are emptied
//     when it ends.
//   - A block may be freed on another thread than the one that allocated it.
//   - Free must be told the size that was asked of Allocate (as the standard
//     allocators do).
//   - Builds with AddressSanitizer keep the cache and poison each block while
//     it sits on a free list, so a use after free is reported there too.

#include "CoreTypes.h"

#include <cstddef>
#include <new>

struct CORE_API FBlockCache
{
	static constexpr size_t MaxCachedBytes = 4096;

	static void* Allocate(size_t Bytes);
	static void Free(void* Block, size_t Bytes);

	// Blocks currently kept by the calling thread, all classes together; for tests.
	static size_t NumCachedBlocksOnThisThread();
	// Calls of Allocate on the calling thread so far, served from the lists or
	// not; for measurements.
	static uint64 NumAllocationsOnThisThread();
};

// A standard allocator over FBlockCache, for the containers of Core.
template <typename T>
struct TBlockAllocator
{
	using value_type = T;

	TBlockAllocator() = default;
	template <typename U>
	TBlockAllocator(const TBlockAllocator<U>&)
	{
	}

	T* allocate(size_t Count)
	{
		if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
		{
			return static_cast<T*>(::operator new(Count * sizeof(T), std::align_val_t(alignof(T))));
		}
		else
		{
			return static_cast<T*>(FBlockCache::Allocate(Count * sizeof(T)));
		}
	}
	void deallocate(T* Block, size_t Count)
	{
		if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
		{
			::operator delete(Block, std::align_val_t(alignof(T)));
		}
		else
		{
			FBlockCache::Free(Block, Count * sizeof(T));
		}
	}

	template <typename U>
	bool operator==(const TBlockAllocator<U>&) const
	{
		return true;
	}
};
