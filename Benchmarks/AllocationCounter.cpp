/*
 * Replaces the global operator new and delete: the new forms go through Allocate or
 * AllocateAligned, which count the call while GCounting is set and then take memory from malloc or
 * aligned_alloc. The delete forms all pass the block to free, which accepts memory from both. A
 * scope notes the running total at its start and Count subtracts it, so the total itself is never
 * reset.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
	std::atomic<bool> GCounting{false};
	std::atomic<uint64_t> GAllocations{0};

	void* Allocate(std::size_t Size)
	{
		if (GCounting.load(std::memory_order_relaxed))
		{
			GAllocations.fetch_add(1, std::memory_order_relaxed);
		}
		// malloc(0) may return null, which would look like exhausted memory here, so an empty
		// request asks for one byte.
		if (void* Memory = std::malloc(Size ? Size : 1))
		{
			return Memory;
		}
		throw std::bad_alloc();
	}

	void* AllocateAligned(std::size_t Size, std::align_val_t Alignment)
	{
		if (GCounting.load(std::memory_order_relaxed))
		{
			GAllocations.fetch_add(1, std::memory_order_relaxed);
		}
		const std::size_t Align = static_cast<std::size_t>(Alignment);
		// Rounds the size up to a multiple of the alignment, as C11 asks of aligned_alloc: 20
		// bytes at alignment 16 give (20 + 15) / 16 * 16 = 32.
		const std::size_t Rounded = (Size + Align - 1) / Align * Align;
		if (void* Memory = std::aligned_alloc(Align, Rounded ? Rounded : Align))
		{
			return Memory;
		}
		throw std::bad_alloc();
	}
}

FAllocationCountScope::FAllocationCountScope() : Start(GAllocations.load())
{
	GCounting.store(true);
}

FAllocationCountScope::~FAllocationCountScope()
{
	// The flag keeps no depth: the first scope to end stops the count for any other still alive,
	// so scopes must not overlap.
	GCounting.store(false);
}

uint64_t FAllocationCountScope::Count() const
{
	return GAllocations.load() - Start;
}

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
	try
	{
		return Allocate(Size);
	}
	catch (...)
	{
		return nullptr;
	}
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
	try
	{
		return Allocate(Size);
	}
	catch (...)
	{
		return nullptr;
	}
}
void* operator new(std::size_t Size, std::align_val_t Alignment) { return AllocateAligned(Size, Alignment); }
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return AllocateAligned(Size, Alignment); }

void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete(void* Memory, const std::nothrow_t&) noexcept { std::free(Memory); }
void operator delete[](void* Memory, const std::nothrow_t&) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::align_val_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::align_val_t) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t, std::align_val_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t, std::align_val_t) noexcept { std::free(Memory); }
