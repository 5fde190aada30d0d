#pragma once

// FJsonArena: the memory of one read document's tree nodes (each value or
// object with its shared-pointer counts, in one block).
//
// The builder takes the blocks by bumping a cursor through chunks the arena
// owns, so building a tree costs no trip to an allocator per node, and
// dropping it frees the chunks in one go instead of node by node. The arena
// is counted by its blocks: a block that dies gives its count back (on any
// thread), and the last one frees the chunks. So a value kept after the rest
// of its document is gone stays valid, and keeps the document's chunks with it.
//
// While the document is built only the building thread takes or gives back
// blocks; the arena starts with a large count of its own for that time, so a
// node dropped during the build (a member named twice, an error) cannot free
// the chunks under the builder, and counting a new block needs no atomic
// operation. Seal hands the count over to the blocks when the build ends.

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define KX_JSON_POISON_DEAD_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_JSON_POISON_DEAD_BLOCKS 1
#endif
#endif
#ifndef KX_JSON_POISON_DEAD_BLOCKS
#define KX_JSON_POISON_DEAD_BLOCKS 0
#endif

class FJsonObject;
class FJsonValueArray;
class FJsonValueBoolean;
class FJsonValueNull;
class FJsonValueNumber;
class FJsonValueObject;
class FJsonValueString;
class FJsonArena;

// The shared-pointer owner of an arena's nodes of one type: the node's header
// points here, so it needs no room for the arena of its own.
struct FJsonArenaNodeOwner : FSharedBlockOwner
{
	FJsonArena* Arena;
};

class FJsonArena
{
public:
	// A new arena whose first chunk suits a document of about TextUnits units.
	static FJsonArena* Create(size_t TextUnits);

	FJsonArena(const FJsonArena&) = delete;
	FJsonArena& operator=(const FJsonArena&) = delete;

	// A block of Bytes; only the building thread calls this, before Seal.
	void* Allocate(size_t Bytes)
	{
		Bytes = (Bytes + Alignment - 1) & ~(Alignment - 1);
		if (Bytes > static_cast<size_t>(Limit - Cursor)) [[unlikely]]
		{
			return AllocateInNewChunk(Bytes);
		}
		void* Block = Cursor;
		Cursor += Bytes;
		++NumAllocated;
		return Block;
	}

	// A block of Bytes is dead; any thread, any time.
	void Release(void* Block, size_t Bytes)
	{
		PoisonDeadBlock(Block, Bytes);
		// Only the batch's thread finds itself there, and only it writes the
		// batch's count.
		if (BatchThread.load(std::memory_order_relaxed) == CurrentThread()) [[likely]]
		{
			++NumReleasedInBatch;
			return;
		}
		ReleaseOutsideBatch();
	}

	// A node of the arena is being destroyed: the blocks of this arena that
	// die on this thread meanwhile (its whole subtree, usually) are counted in
	// the arena's batch and given back together at the end, instead of one
	// atomic operation each. Begin is true when it opened the batch, which
	// End then closes; a batch already open, on this thread or another, is
	// left alone (another thread's blocks then go back one by one). The node
	// itself is released after End, so the arena outlives its batch.
	bool BeginReleaseBatch()
	{
		const uintptr_t Thread = CurrentThread();
		uintptr_t Open = BatchThread.load(std::memory_order_relaxed);
		// Acquires the count as the batch before left it.
		return Open == 0 && BatchThread.compare_exchange_strong(Open, Thread, std::memory_order_acquire, std::memory_order_relaxed);
	}
	void EndReleaseBatch();

	// The build is over: from now on the arena lives as long as its blocks.
	// The builder must not use the arena after this.
	void Seal();

	static constexpr size_t Alignment = 16;

	// The owner of this arena's nodes of type T (a node type of a read tree).
	template <typename T>
	const FJsonArenaNodeOwner& NodeOwner() const
	{
		return NodeOwners[NodeTypeIndex<T>()];
	}

private:
	struct FChunk;

	FJsonArena(FChunk* FirstChunk, char* InCursor, char* InLimit);
	[[gnu::noinline]] void* AllocateInNewChunk(size_t Bytes);
	void ReleaseOutsideBatch();
	void Destroy();

	template <typename T, typename... Types>
	static constexpr int32 IndexIn()
	{
		int32 Index = 0;
		const bool bFound = ((++Index, std::is_same_v<T, Types>) || ...);
		return bFound ? Index - 1 : -1;
	}
	template <typename T>
	static constexpr int32 NodeTypeIndex()
	{
		constexpr int32 Index = IndexIn<T, FJsonObject, FJsonValueArray, FJsonValueBoolean, FJsonValueNull, FJsonValueNumber, FJsonValueObject, FJsonValueString>();
		static_assert(Index >= 0, "not a node type of a read tree");
		return Index;
	}
	static constexpr int32 NumNodeTypes = 7;

	// Tells the running threads apart without a thread-local look-up: the
	// thread pointer is one register read.
	static uintptr_t CurrentThread()
	{
#if defined(__has_builtin) && __has_builtin(__builtin_thread_pointer)
		return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
#else
		static thread_local char Marker;
		return reinterpret_cast<uintptr_t>(&Marker);
#endif
	}

	// AddressSanitizer builds poison each dead block, so a use of a value
	// after its last owner let it go is still caught inside a live chunk.
#if KX_JSON_POISON_DEAD_BLOCKS
	static void PoisonDeadBlock(void* Block, size_t Bytes);
#else
	static void PoisonDeadBlock(void*, size_t) {}
#endif

	// The count of the building thread while the build lasts, above any
	// number of blocks a document can have.
	static constexpr int64 BuildCount = int64(1) << 62;

	std::atomic<int64> NumLive{BuildCount};
	// The thread whose release batch is open (0 when none), and the blocks
	// it has counted there so far.
	std::atomic<uintptr_t> BatchThread{0};
	int64 NumReleasedInBatch = 0;
	int64 NumAllocated = 0;
	char* Cursor;
	char* Limit;
	// Newest first; the last one holds the arena itself.
	FChunk* Chunks;
	int32 NumChunks = 1;
	// One per node type, in NodeTypeIndex's order.
	FJsonArenaNodeOwner NodeOwners[NumNodeTypes];
};

