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

// AddressSanitizer builds keep the cache (it is the allocator that runs in
// production) and poison every block while it waits on a free list, so a
// block used after it was freed is still caught; they take every block
// through the library's own functions. Other builds take and give back a
// listed block inline, and call the library only when a list is empty or
// full.
#if defined(__SANITIZE_ADDRESS__)
#define KX_BLOCK_CACHE_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_BLOCK_CACHE_POISONS 1
#endif
#endif

namespace BlockCacheLists
{
	// Size classes: 16-byte steps up to 256 bytes, 64-byte steps up to 1 KB,
	// 256-byte steps up to 4 KB; a block wastes at most a quarter of itself
	// beyond the smallest classes.
	constexpr size_t MaxCachedBytes = 4096;
	constexpr size_t NumSmallClasses = 16;  // 16 .. 256
	constexpr size_t NumMediumClasses = 12; // 320 .. 1024
	constexpr size_t NumLargeClasses = 12;  // 1280 .. 4096
	constexpr size_t NumClasses = NumSmallClasses + NumMediumClasses + NumLargeClasses;
	// Each class keeps about this many bytes of blocks per thread, and at
	// least MinBlocksKeptPerClass blocks.
	constexpr size_t BytesKeptPerClass = 32 * 1024;
	constexpr int32 MinBlocksKeptPerClass = 8;

	constexpr size_t ClassOf(size_t Bytes)
	{
		if (Bytes <= 256)
		{
			return Bytes == 0 ? 0 : (Bytes - 1) / 16;
		}
		if (Bytes <= 1024)
		{
			return NumSmallClasses + (Bytes - 256 - 1) / 64;
		}
		return NumSmallClasses + NumMediumClasses + (Bytes - 1024 - 1) / 256;
	}

	constexpr size_t ClassSize(size_t Class)
	{
		if (Class < NumSmallClasses)
		{
			return (Class + 1) * 16;
		}
		if (Class < NumSmallClasses + NumMediumClasses)
		{
			return 256 + (Class - NumSmallClasses + 1) * 64;
		}
		return 1024 + (Class - NumSmallClasses - NumMediumClasses + 1) * 256;
	}

	constexpr int32 MaxKept(size_t Class)
	{
		const size_t Count = BytesKeptPerClass / ClassSize(Class);
		return Count < static_cast<size_t>(MinBlocksKeptPerClass) ? MinBlocksKeptPerClass : static_cast<int32>(Count);
	}

	// MaxKept of every class, for the inline free path: looked up, as a
	// division there would cost more than the rest of a free.
	struct FKeptLimits
	{
		int32 Count[NumClasses];

		constexpr FKeptLimits() : Count()
		{
			for (size_t Class = 0; Class < NumClasses; ++Class)
			{
				Count[Class] = MaxKept(Class);
			}
		}
	};
	inline constexpr FKeptLimits KeptLimits;

	struct FFreeBlock
	{
		FFreeBlock* Next;
	};

	// Plain data, zero at thread start, so reaching it needs no guard. Its
	// blocks are handed back when the thread ends (the library registers
	// that on the thread's first listed block, so until then every block goes
	// through the library); after that bGone sends every block straight to
	// the allocator.
	struct FThreadLists
	{
		FFreeBlock* Free[NumClasses];
		int32 NumFree[NumClasses];
		uint64 NumAllocations;
		bool bReaperRegistered;
		bool bGone;
	};

	// The default TLS model: Core may be loaded with dlopen by a program that
	// does not link it, where initial-exec storage could not be had.
	CORE_API extern constinit thread_local FThreadLists ThreadLists;

	// The calling thread's lists. The address is taken once and reused: the
	// compiler would otherwise look the variable up again for each field.
	[[gnu::always_inline]] inline FThreadLists& GetThreadLists()
	{
		FThreadLists* Lists = &ThreadLists;
		asm("" : "+r"(Lists));
		return *Lists;
	}
}

struct CORE_API FBlockCache
{
	static constexpr size_t MaxCachedBytes = BlockCacheLists::MaxCachedBytes;

	[[gnu::always_inline]] static void* Allocate(size_t Bytes)
	{
#ifdef KX_BLOCK_CACHE_POISONS
		return AllocateInLibrary(Bytes);
#else
		using namespace BlockCacheLists;
		FThreadLists& Lists = GetThreadLists();
		++Lists.NumAllocations;
		if (Bytes <= MaxCachedBytes) [[likely]]
		{
			const size_t Class = ClassOf(Bytes);
			if (FFreeBlock* Block = Lists.Free[Class]) [[likely]]
			{
				// The next request of the class reads the next block's link:
				// ask for it now, as a listed block is seldom in the cache.
				__builtin_prefetch(Block->Next, 1);
				Lists.Free[Class] = Block->Next;
				--Lists.NumFree[Class];
				return Block;
			}
		}
		return AllocateUnlisted(Bytes);
#endif
	}

	[[gnu::always_inline]] static void Free(void* Block, size_t Bytes)
	{
#ifndef KX_BLOCK_CACHE_POISONS
		using namespace BlockCacheLists;
		if (Block && Bytes <= MaxCachedBytes) [[likely]]
		{
			const size_t Class = ClassOf(Bytes);
			FThreadLists& Lists = GetThreadLists();
			if (Lists.bReaperRegistered && !Lists.bGone && Lists.NumFree[Class] < KeptLimits.Count[Class]) [[likely]]
			{
				FFreeBlock* const Node = static_cast<FFreeBlock*>(Block);
				Node->Next = Lists.Free[Class];
				Lists.Free[Class] = Node;
				++Lists.NumFree[Class];
				return;
			}
		}
#endif
		FreeInLibrary(Block, Bytes);
	}

	// Blocks currently kept by the calling thread, all classes together; for tests.
	static size_t NumCachedBlocksOnThisThread();
	// Calls of Allocate on the calling thread so far, served from the lists or
	// not; for measurements.
	static uint64 NumAllocationsOnThisThread();

private:
	// Allocate and Free in full, in the library.
	static void* AllocateInLibrary(size_t Bytes);
	static void FreeInLibrary(void* Block, size_t Bytes);
	// A block from the allocator, for a request already counted whose list
	// was empty (or that is too large for one).
	[[gnu::noinline]] static void* AllocateUnlisted(size_t Bytes);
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
