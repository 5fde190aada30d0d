#include "HAL/BlockCache.h"

#include "HAL/ThreadLocalCache.h"

// The AddressSanitizer builds' poisoning (see the header: they take every
// block through the functions here). ThreadSanitizer builds keep the cache
// too, so that its hand-over of blocks between threads is checked.
#ifdef KX_BLOCK_CACHE_POISONS
#include <sanitizer/asan_interface.h>
#define KX_POISON_BLOCK(Block, Bytes) ASAN_POISON_MEMORY_REGION(Block, Bytes)
#define KX_UNPOISON_BLOCK(Block, Bytes) ASAN_UNPOISON_MEMORY_REGION(Block, Bytes)
#else
#define KX_POISON_BLOCK(Block, Bytes) ((void)(Block), (void)(Bytes))
#define KX_UNPOISON_BLOCK(Block, Bytes) ((void)(Block), (void)(Bytes))
#endif

using namespace BlockCacheLists;

constinit thread_local FThreadLists BlockCacheLists::ThreadLists{};

namespace
{
	struct FClassTable
	{
		uint32 Size[NumClasses];
		int32 MaxKept[NumClasses];

		constexpr FClassTable() : Size(), MaxKept()
		{
			for (size_t Class = 0; Class < NumClasses; ++Class)
			{
				Size[Class] = static_cast<uint32>(ClassSize(Class));
				MaxKept[Class] = BlockCacheLists::MaxKept(Class);
			}
		}
	};
	// Looked up rather than computed: the free path runs for every block.
	constexpr FClassTable Classes;

	static_assert(ClassOf(1) == 0 && ClassOf(16) == 0 && ClassOf(17) == 1 && ClassOf(256) == NumSmallClasses - 1);
	static_assert(ClassOf(257) == NumSmallClasses && ClassSize(NumSmallClasses) == 320);
	static_assert(ClassOf(1024) == NumSmallClasses + NumMediumClasses - 1 && ClassSize(ClassOf(1024)) == 1024);
	static_assert(ClassOf(FBlockCache::MaxCachedBytes) == NumClasses - 1 && ClassSize(NumClasses - 1) == FBlockCache::MaxCachedBytes);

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

	void RegisterReaper()
	{
		(void)TThreadLocalCache<FThreadListsReaper>::Get();
		ThreadLists.bReaperRegistered = true;
	}
}

void* FBlockCache::AllocateInLibrary(size_t Bytes)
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

void FBlockCache::FreeInLibrary(void* Block, size_t Bytes)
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

void* FBlockCache::AllocateUnlisted(size_t Bytes)
{
	return ::operator new(Bytes > MaxCachedBytes ? Bytes : Classes.Size[ClassOf(Bytes)]);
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

