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
#include <memory>
#include <utility>

class FJsonValue;

namespace JsonMemory
{
	using FJsonValueBase = FJsonValue;

	// Like MakeShared, with the object and its counts in one cached node.
	template <typename T, typename... ArgTypes>
	TSharedPtr<T> MakeNode(ArgTypes&&... Args)
	{
		return TSharedPtr<T>(std::allocate_shared<T>(TBlockAllocator<T>(), std::forward<ArgTypes>(Args)...));
	}

	// A new value node held as a plain value pointer, converted without a
	// round of reference counting.
	template <typename T, typename... ArgTypes>
	TSharedPtr<FJsonValueBase> MakeValue(ArgTypes&&... Args)
	{
		return TSharedPtr<FJsonValueBase>(
			std::shared_ptr<FJsonValueBase>(std::allocate_shared<T>(TBlockAllocator<T>(), std::forward<ArgTypes>(Args)...)));
	}

	// As MakeNode and MakeValue, in the document's arena.
	template <typename T, typename... ArgTypes>
	TSharedPtr<T> MakeNodeIn(FJsonArena& Arena, ArgTypes&&... Args)
	{
		return TSharedPtr<T>(std::allocate_shared<T>(TJsonArenaAllocator<T>(Arena), std::forward<ArgTypes>(Args)...));
	}

	template <typename T, typename... ArgTypes>
	TSharedPtr<FJsonValueBase> MakeValueIn(FJsonArena& Arena, ArgTypes&&... Args)
	{
		return TSharedPtr<FJsonValueBase>(
			std::shared_ptr<FJsonValueBase>(std::allocate_shared<T>(TJsonArenaAllocator<T>(Arena), std::forward<ArgTypes>(Args)...)));
	}

	// An empty string, with the storage of the last recycled text when that
	// holds at least MinUnits units.
	FString TakeRecycledText(int32 MinUnits);
	// Keeps the storage of Text for the next reader on this thread (up to a bound).
	void RecycleText(FString&& Text);
}
