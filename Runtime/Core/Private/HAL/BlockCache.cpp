#include "HAL/BlockCache.h"

#include "HAL/ThreadLocalCache.h"

// AddressSanitizer builds keep the cache (it is the allocator that runs in
// production) and poison every block while it waits on a free list, so a
// block used after it was freed is still caught. ThreadSanitizer builds keep
// it too, so that its hand-over of blocks between threads is checked.
#if defined(__SANITIZE_ADDRESS__)
#define KX_POISON_FREE_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_POISON_FREE_BLOCKS 1
#endif
#endif

#ifdef KX_POISON_FREE_BLOCKS
#include <sanitizer/asan_interface.h>
#define KX_POISON_BLOCK(Block, Bytes) ASAN_POISON_MEMORY_REGION(Block, Bytes)
#define KX_UNPOISON_BLOCK(Block, Bytes) ASAN_UNPOISON_MEMORY_REGION(Block, Bytes)
#else
#define KX_POISON_BLOCK(Block, Bytes) ((void)(Block), (void)(Bytes))
#define KX_UNPOISON_BLOCK(Block, Bytes) ((void)(Block), (void)(Bytes))
#endif

namespace
{
	// Size classes: 16-byte steps up to 256 bytes, 64-byte steps up to 1 KB,
	// 256-byte steps up to 4 KB; a block wastes at most a quarter of itself
	// beyond the smallest classes.
	constexpr size_t NumSmallClasses = 16;  // 16 .. 256
	constexpr size_t NumMediumClasses = 12; // 320 .. 1024
	constexpr size_t NumLargeClasses = 12;  // 1280 .. 4096
	constexpr size_t NumClasses = NumSmallClasses + NumMediumClasses + NumLargeClasses;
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

	struct FClassTable
	{
		uint32 Size[NumClasses];
		int32 MaxKept[NumClasses];

		constexpr FClassTable() : Size(), MaxKept()
		{
			for (size_t Class = 0; Class < NumClasses; ++Class)
			{
				Size[Class] = static_cast<uint32>(ClassSize(Class));
				const size_t Count = BytesKeptPerClass / ClassSize(Class);
				MaxKept[Class] = Count < static_cast<size_t>(MinBlocksKeptPerClass) ? MinBlocksKeptPerClass : static_cast<int32>(Count);
			}
		}
	};
	// Looked up rather than computed: the free path runs for every block.
	constexpr FClassTable Classes;

	static_assert(ClassOf(1) == 0 && ClassOf(16) == 0 && ClassOf(17) == 1 && ClassOf(256) == NumSmallClasses - 1);
	static_assert(ClassOf(257) == NumSmallClasses && ClassSize(NumSmallClasses) == 320);
	static_assert(ClassOf(1024) == NumSmallClasses + NumMediumClasses - 1 && ClassSize(ClassOf(1024)) == 1024);
	static_assert(ClassOf(FBlockCache::MaxCachedBytes) == NumClasses - 1 && ClassSize(NumClasses - 1) == FBlockCache::MaxCachedBytes);

	struct FFreeBlock
	{
		FFreeBlock* Next;
	};

	// Plain data, zero at thread start, so reaching it needs no guard. Its
	// blocks are handed back by FThreadListsReaper when the thread ends; after
	// that bGone sends every block straight to the allocator.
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
	thread_local FThreadLists ThreadLists;

	struct FThreadListsReaper
	{
		~FThreadListsReaper()
		{
			ThreadLists.bGone = true;
			for (size_t Class = 0; Class < NumClasses; ++Class)
			{
				while (FFreeBlock* Block = ThreadLists.Free[Class])
				{
					KX_UNPOISON_BLOCK(Block, Classes.Size[Class]);
					ThreadLists.Free[Class] = Block->Next;
					::operator delete(Block);
				}
				ThreadLists.NumFree[Class] = 0;
			}
		}
	};

	// The calling thread's lists. The address is taken once and reused: the
	// compiler would otherwise look the variable up again for each field.
	[[gnu::always_inline]] inline FThreadLists& GetThreadLists()
	{
		FThreadLists* Lists = &ThreadLists;
		asm("" : "+r"(Lists));
		return *Lists;
	}

	void RegisterReaper()
	{
		(void)TThreadLocalCache<FThreadListsReaper>::Get();
		ThreadLists.bReaperRegistered = true;
	}
}

void* FBlockCache::Allocate(size_t Bytes)
{
	FThreadLists& Lists = GetThreadLists();
	++Lists.NumAllocations;
	if (Bytes > MaxCachedBytes)
	{
		return ::operator new(Bytes);
	}
	const size_t Class = ClassOf(Bytes);
	if (FFreeBlock* Block = Lists.Free[Class])
	{
		KX_UNPOISON_BLOCK(Block, Classes.Size[Class]);
		Lists.Free[Class] = Block->Next;
		--Lists.NumFree[Class];
		return Block;
	}
	// Every block of a class has the class's full size, so it can serve any
	// request of that class later, on any thread.
	return ::operator new(Classes.Size[Class]);
}

void FBlockCache::Free(void* Block, size_t Bytes)
{
	if (!Block)
	{
		return;
	}
	if (Bytes <= MaxCachedBytes)
	{
		const size_t Class = ClassOf(Bytes);
		FThreadLists& Lists = GetThreadLists();
		if (!Lists.bGone && Lists.NumFree[Class] < Classes.MaxKept[Class])
		{
			if (!Lists.bReaperRegistered) [[unlikely]]
			{
				RegisterReaper();
			}
			FFreeBlock* Node = static_cast<FFreeBlock*>(Block);
			Node->Next = Lists.Free[Class];
			Lists.Free[Class] = Node;
			++Lists.NumFree[Class];
			// The link stays readable: the leak checker takes no pointer from
			// poisoned memory, and the lists of threads that never end (the
			// pool's workers) are still held at exit.
			KX_POISON_BLOCK(static_cast<char*>(Block) + sizeof(FFreeBlock), Classes.Size[Class] - sizeof(FFreeBlock));
			return;
		}
	}
	::operator delete(Block);
}

size_t FBlockCache::NumCachedBlocksOnThisThread()
{
	size_t Count = 0;
	for (size_t Class = 0; Class < NumClasses; ++Class)
	{
		Count += static_cast<size_t>(ThreadLists.NumFree[Class]);
	}
	return Count;
}

uint64 FBlockCache::NumAllocationsOnThisThread()
{
	return ThreadLists.NumAllocations;
}

