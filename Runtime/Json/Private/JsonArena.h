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

private:
	struct FChunk;

	FJsonArena(FChunk* FirstChunk, char* InCursor, char* InLimit);
	[[gnu::noinline]] void* AllocateInNewChunk(size_t Bytes);
	void ReleaseOutsideBatch();
	void Destroy();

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
};

// A standard allocator over an arena, for std::allocate_shared: the node's
// counts keep the allocator (so the arena) with them.
template <typename T>
struct TJsonArenaAllocator
{
	using value_type = T;

	static_assert(alignof(T) <= FJsonArena::Alignment);

	explicit TJsonArenaAllocator(FJsonArena& InArena) : Arena(&InArena) {}
	template <typename U>
	TJsonArenaAllocator(const TJsonArenaAllocator<U>& Other) : Arena(Other.Arena)
	{
	}

	T* allocate(size_t Count) { return static_cast<T*>(Arena->Allocate(Count * sizeof(T))); }
	void deallocate(T* Block, size_t Count) { Arena->Release(Block, Count * sizeof(T)); }

	// The shared pointer's way of destroying the node: its subtree dies in
	// one release batch. The node is exactly a U, so its destructor is called
	// directly rather than through the virtual one (and vanishes for the
	// scalars).
	template <typename U>
	void destroy(U* Object)
	{
		if constexpr (TJsonArenaAllocator::HasSubtree<U>)
		{
			const bool bOpened = Arena->BeginReleaseBatch();
			Object->U::~U();
			if (bOpened)
			{
				Arena->EndReleaseBatch();
			}
		}
		else
		{
			Object->U::~U();
		}
	}

	template <typename U>
	bool operator==(const TJsonArenaAllocator<U>& Other) const
	{
		return Arena == Other.Arena;
	}

	FJsonArena* Arena;

private:
	// Only the nodes that hold others open a batch: an object, and an array
	// value (an object value's object is a node of its own).
	template <typename U>
	static constexpr bool HasSubtree = std::is_same_v<U, FJsonObject> || std::is_same_v<U, FJsonValueArray>;
};
