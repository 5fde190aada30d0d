#pragma once

// Memory reuse for reading documents:
//   - a read document's nodes come from its arena (JsonArena.h), other value
//     nodes, like Core's strings and containers, from the block cache
//     (HAL/BlockCache.h), so building a tree and dropping it again does not
//     go to the allocator for every value;
//   - the reader's copy of the text reuses the storage of the previous reader
//     on the thread (bounded, emptied when the thread ends).

#include "Containers/String.h"
#include "CoreTypes.h"
#include "HAL/BlockCache.h"
#include "JsonArena.h"
#include "Templates/SharedPointer.h"

#include <cstddef>
#include <utility>

class FJsonValue;

namespace JsonMemory
{
	using FJsonValueBase = FJsonValue;

	// The owner of type T's nodes from the block cache.
	template <typename T>
	struct TCachedNodeOwner
	{
		static void Release(const FSharedBlockOwner&, FSharedBlock& Block, uint32 Stages)
		{
			auto& Typed = static_cast<SharedPointerInternals::TObjectBlock<T>&>(Block);
			if (Stages & FSharedBlockOwner::DestroyObject)
			{
				SharedPointerInternals::DestroyExactly(Typed.Object());
			}
			if (Stages & FSharedBlockOwner::FreeBlock)
			{
				Typed.~TObjectBlock<T>();
				FBlockCache::Free(&Typed, sizeof(Typed));
			}
		}
		static constexpr FSharedBlockOwner Owner{&Release};
	};

	template <typename T, typename... ArgTypes>
	SharedPointerInternals::TObjectBlock<T>* MakeCachedBlock(ArgTypes&&... Args)
	{
		void* const Memory = FBlockCache::Allocate(sizeof(SharedPointerInternals::TObjectBlock<T>));
		return SharedPointerInternals::MakeInBlock<T>(Memory, TCachedNodeOwner<T>::Owner, std::forward<ArgTypes>(Args)...);
	}

	template <typename T, typename... ArgTypes>
	SharedPointerInternals::TObjectBlock<T>* MakeArenaBlock(FJsonArena& Arena, ArgTypes&&... Args)
	{
		void* const Memory = Arena.Allocate(sizeof(SharedPointerInternals::TObjectBlock<T>));
		return SharedPointerInternals::MakeInBlock<T>(Memory, Arena.NodeOwner<T>(), std::forward<ArgTypes>(Args)...);
	}

	template <typename ResultType, typename T>
	TSharedPtr<ResultType> Adopt(SharedPointerInternals::TObjectBlock<T>* Block)
	{
		return TSharedPtr<ResultType>(Block->Object(), Block, SharedPointerInternals::FAdoptReference{});
	}

	// Like MakeShared, with the object and its counts in one cached node.
	template <typename T, typename... ArgTypes>
	TSharedPtr<T> MakeNode(ArgTypes&&... Args)
	{
		return Adopt<T>(MakeCachedBlock<T>(std::forward<ArgTypes>(Args)...));
	}

	// A new value node held as a plain value pointer.
	template <typename T, typename... ArgTypes>
	TSharedPtr<FJsonValueBase> MakeValue(ArgTypes&&... Args)
	{
		return Adopt<FJsonValueBase>(MakeCachedBlock<T>(std::forward<ArgTypes>(Args)...));
	}

	// As MakeNode and MakeValue, in the document's arena.
	template <typename T, typename... ArgTypes>
	TSharedPtr<T> MakeNodeIn(FJsonArena& Arena, ArgTypes&&... Args)
	{
		return Adopt<T>(MakeArenaBlock<T>(Arena, std::forward<ArgTypes>(Args)...));
	}

	template <typename T, typename... ArgTypes>
	TSharedPtr<FJsonValueBase> MakeValueIn(FJsonArena& Arena, ArgTypes&&... Args)
	{
		return Adopt<FJsonValueBase>(MakeArenaBlock<T>(Arena, std::forward<ArgTypes>(Args)...));
	}

	// An empty string, with the storage of the last recycled text when that
	// holds at least MinUnits units.
	FString TakeRecycledText(int32 MinUnits);
	// Keeps the storage of Text for the next reader on this thread (up to a bound).
	void RecycleText(FString&& Text);
}
