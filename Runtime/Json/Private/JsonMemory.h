#pragma once

// Memory reuse for reading documents, kept per thread:
//   - value nodes come from small free lists, so building a tree and dropping
//     it again does not go to the allocator for every value;
//   - the reader's copy of the text reuses the storage of the previous reader
//     on the thread.
// Both caches are bounded and are emptied when the thread ends. Builds with
// AddressSanitizer skip the node cache so it keeps seeing every allocation.

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Templates/SharedPointer.h"

#include <cstddef>
#include <memory>
#include <utility>

class FJsonValue;

namespace JsonMemory
{
	using FJsonValueBase = FJsonValue;

	void* AllocateNode(size_t Bytes);
	void FreeNode(void* Pointer, size_t Bytes);

	template <typename T>
	struct TNodeAllocator
	{
		using value_type = T;

		TNodeAllocator() = default;
		template <typename U>
		TNodeAllocator(const TNodeAllocator<U>&)
		{
		}

		T* allocate(size_t Count) { return static_cast<T*>(AllocateNode(Count * sizeof(T))); }
		void deallocate(T* Pointer, size_t Count) { FreeNode(Pointer, Count * sizeof(T)); }

		template <typename U>
		bool operator==(const TNodeAllocator<U>&) const
		{
			return true;
		}
	};

	// Like MakeShared, with the object and its counts in one cached node.
	template <typename T, typename... ArgTypes>
	TSharedPtr<T> MakeNode(ArgTypes&&... Args)
	{
		return TSharedPtr<T>(std::allocate_shared<T>(TNodeAllocator<T>(), std::forward<ArgTypes>(Args)...));
	}

	// A new value node held as a plain value pointer, converted without a
	// round of reference counting.
	template <typename T, typename... ArgTypes>
	TSharedPtr<FJsonValueBase> MakeValue(ArgTypes&&... Args)
	{
		return TSharedPtr<FJsonValueBase>(
			std::shared_ptr<FJsonValueBase>(std::allocate_shared<T>(TNodeAllocator<T>(), std::forward<ArgTypes>(Args)...)));
	}

	// An empty string, with the storage of the last recycled text when that
	// holds at least MinUnits units.
	FString TakeRecycledText(int32 MinUnits);
	// Keeps the storage of Text for the next reader on this thread (up to a bound).
	void RecycleText(FString&& Text);
}
