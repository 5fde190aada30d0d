// The chunks of FJsonArena: small documents' from the block cache, large
// documents' growing ones from the allocator.

#include "JsonArena.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/BlockCache.h"

#include <algorithm>
#include <iterator>
#include <new>

#if KX_JSON_POISON_DEAD_BLOCKS
#include <sanitizer/asan_interface.h>
#define KX_JSON_UNPOISON(Block, Bytes) ASAN_UNPOISON_MEMORY_REGION(Block, Bytes)
#else
#define KX_JSON_UNPOISON(Block, Bytes) ((void)(Block), (void)(Bytes))
#endif

struct FJsonArena::FChunk
{
	FChunk* Next;
	size_t Bytes;
};

namespace
{
	// Chunks up to the block cache's largest blocks come from it (a small
	// document takes one or two); later ones from the allocator, growing, so
	// a huge document needs few of them.
	constexpr size_t SmallChunkBytes = FBlockCache::MaxCachedBytes;
	constexpr int32 NumSmallChunks = 4;
	constexpr size_t FirstLargeChunkBytes = 64 * 1024;
	constexpr size_t MaxChunkBytes = 1024 * 1024;
	// The smallest first chunk, and the room a text unit is given in it
	// (descriptor-like documents take about two bytes of nodes a unit).
	constexpr size_t MinFirstChunkBytes = 1024;
	constexpr size_t FirstChunkBytesPerUnit = 3;

	constexpr size_t HeaderBytes(size_t Size)
	{
		return (Size + FJsonArena::Alignment - 1) & ~(FJsonArena::Alignment - 1);
	}

	// Ends a node of type T of the arena. The subtree of a node that holds
	// others (an object, and an array value: an object value's object is a
	// node of its own) dies in one release batch, the node's own block too
	// when it goes with it. The node is exactly a T, so its destructor is
	// called directly (and vanishes for the scalars).
	template <typename T>
	void ReleaseNode(const FSharedBlockOwner& Owner, FSharedBlock& Block, uint32 Stages)
	{
		FJsonArena& Arena = *static_cast<const FJsonArenaNodeOwner&>(Owner).Arena;
		auto& Typed = static_cast<SharedPointerInternals::TObjectBlock<T>&>(Block);
		constexpr bool bHasSubtree = std::is_same_v<T, FJsonObject> || std::is_same_v<T, FJsonValueArray>;
		bool bOpened = false;
		if (Stages & FSharedBlockOwner::DestroyObject)
		{
			if constexpr (bHasSubtree)
			{
				bOpened = Arena.BeginReleaseBatch();
			}
			SharedPointerInternals::DestroyExactly(Typed.Object());
		}
		if (Stages & FSharedBlockOwner::FreeBlock)
		{
			Typed.~TObjectBlock<T>();
			Arena.Release(&Typed, sizeof(Typed));
		}
		if (bOpened)
		{
			Arena.EndReleaseBatch();
		}
	}

	// In the order of the arena's node types.
	constexpr FSharedBlockOwner::FReleaseFunction NodeReleaseFunctions[] = {
		&ReleaseNode<FJsonObject>,
		&ReleaseNode<FJsonValueArray>,
		&ReleaseNode<FJsonValueBoolean>,
		&ReleaseNode<FJsonValueNull>,
		&ReleaseNode<FJsonValueNumber>,
		&ReleaseNode<FJsonValueObject>,
		&ReleaseNode<FJsonValueString>,
	};

	void* AllocateChunk(size_t Bytes)
	{
		return Bytes <= FBlockCache::MaxCachedBytes ? FBlockCache::Allocate(Bytes) : ::operator new(Bytes);
	}

	void FreeChunk(void* Chunk, size_t Bytes)
	{
		if (Bytes <= FBlockCache::MaxCachedBytes)
		{
			FBlockCache::Free(Chunk, Bytes);
		}
		else
		{
			::operator delete(Chunk);
		}
	}
}

FJsonArena::FJsonArena(FChunk* FirstChunk, char* InCursor, char* InLimit) : Cursor(InCursor), Limit(InLimit), Chunks(FirstChunk)
{
	static_assert(std::size(NodeReleaseFunctions) == NumNodeTypes);
	static_assert(NodeTypeIndex<FJsonValueString>() == 6 && NodeTypeIndex<FJsonObject>() == 0);
	for (int32 Index = 0; Index < NumNodeTypes; ++Index)
	{
		NodeOwners[Index].Release = NodeReleaseFunctions[Index];
		NodeOwners[Index].Arena = this;
	}
}

FJsonArena* FJsonArena::Create(size_t TextUnits)
{
	const size_t Bytes = std::clamp(TextUnits * FirstChunkBytesPerUnit, MinFirstChunkBytes, SmallChunkBytes);
	char* const Memory = static_cast<char*>(AllocateChunk(Bytes));
	FChunk* const Chunk = new (Memory) FChunk{nullptr, Bytes};
	char* const ArenaMemory = Memory + HeaderBytes(sizeof(FChunk));
	char* const First = ArenaMemory + HeaderBytes(sizeof(FJsonArena));
	return new (ArenaMemory) FJsonArena(Chunk, First, Memory + Bytes);
}

void* FJsonArena::AllocateInNewChunk(size_t Bytes)
{
	size_t ChunkBytes = SmallChunkBytes;
	if (NumChunks >= NumSmallChunks)
	{
		ChunkBytes = std::min(FirstLargeChunkBytes << std::min(NumChunks - NumSmallChunks, 4), MaxChunkBytes);
	}
	ChunkBytes = std::max(ChunkBytes, HeaderBytes(sizeof(FChunk)) + Bytes);
	char* const Memory = static_cast<char*>(AllocateChunk(ChunkBytes));
	Chunks = new (Memory) FChunk{Chunks, ChunkBytes};
	++NumChunks;
	char* const Block = Memory + HeaderBytes(sizeof(FChunk));
	Cursor = Block + Bytes;
	Limit = Memory + ChunkBytes;
	++NumAllocated;
	return Block;
}

void FJsonArena::ReleaseOutsideBatch()
{
	// The release makes this block's last writes visible to the thread that
	// frees the chunks; that thread's acquire sees every block's.
	if (NumLive.fetch_sub(1, std::memory_order_acq_rel) == 1)
	{
		Destroy();
	}
}

void FJsonArena::EndReleaseBatch()
{
	const int64 Released = NumReleasedInBatch;
	NumReleasedInBatch = 0;
	BatchThread.store(0, std::memory_order_release);
	if (Released > 0 && NumLive.fetch_sub(Released, std::memory_order_acq_rel) == Released)
	{
		Destroy();
	}
}

#if KX_JSON_POISON_DEAD_BLOCKS
void FJsonArena::PoisonDeadBlock(void* Block, size_t Bytes)
{
	ASAN_POISON_MEMORY_REGION(Block, Bytes);
}
#endif

void FJsonArena::Seal()
{
	const int64 Handed = BuildCount - NumAllocated;
	if (NumLive.fetch_sub(Handed, std::memory_order_acq_rel) == Handed)
	{
		Destroy();
	}
}

void FJsonArena::Destroy()
{
	// The arena sits in its last chunk: nothing of it is read once that goes.
	FChunk* Chunk = Chunks;
	this->~FJsonArena();
	while (Chunk)
	{
		FChunk* const Next = Chunk->Next;
		const size_t Bytes = Chunk->Bytes;
		KX_JSON_UNPOISON(Chunk, Bytes);
		FreeChunk(Chunk, Bytes);
		Chunk = Next;
	}
}
