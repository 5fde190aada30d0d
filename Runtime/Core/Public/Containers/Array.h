/*
 * Wraps one vector and turns int32 positions into its size_t offsets. Element access, insertion
 * and RemoveAt check their positions first, and searches report a miss as INDEX_NONE or null. The
 * value searches and AddUnique share one linear Find, and the predicate searches share
 * IndexOfByPredicate. Elements stay in the order they were added until Insert or Sort changes it,
 * and removal closes the gap. Growth may move the storage, so references, pointers and iterators
 * last only until the next call that adds or removes.
 */
#pragma once

// TArray: the engine's growable array, a thin layer over std::vector that
// speaks the engine's vocabulary (Num, Add, RemoveAt, ...). Indices are int32.
// Its storage comes from the block cache (HAL/BlockCache.h).

#include "CoreTypes.h"
#include "HAL/BlockCache.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

template <typename T>
class TArray
{
public:
	using ElementType = T;
	using StorageType = std::vector<T, TBlockAllocator<T>>;

	TArray() = default;
	TArray(std::initializer_list<T> Init) : Data(Init) {}
	explicit TArray(const T* Ptr, int32 Count) : Data(Ptr, Ptr + Count) {}
	// Taken by value and then moved, so a caller passing a temporary hands over its buffer without
	// copying elements.
	explicit TArray(StorageType InData) : Data(std::move(InData)) {}

	int32 Num() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	T* GetData() { return Data.data(); }
	const T* GetData() const { return Data.data(); }

	// The check comes before the cast, since a negative index would turn into a huge size_t.
	T& operator[](int32 Index) { check(IsValidIndex(Index)); return Data[static_cast<size_t>(Index)]; }
	const T& operator[](int32 Index) const { check(IsValidIndex(Index)); return Data[static_cast<size_t>(Index)]; }
	// Counts back from the end: with 5 elements, Last() is index 4 and Last(2) is index 2. An
	// empty array gives -1, which fails the check in operator[].
	T& Last(int32 IndexFromEnd = 0) { return (*this)[Num() - 1 - IndexFromEnd]; }
	const T& Last(int32 IndexFromEnd = 0) const { return (*this)[Num() - 1 - IndexFromEnd]; }
	T& Top() { return Last(); }
	const T& Top() const { return Last(); }

	int32 Add(const T& Item) { Data.push_back(Item); return Num() - 1; }
	int32 Add(T&& Item) { Data.push_back(std::move(Item)); return Num() - 1; }
	template <typename... ArgTypes>
	int32 Emplace(ArgTypes&&... Args) { Data.emplace_back(std::forward<ArgTypes>(Args)...); return Num() - 1; }
	template <typename... ArgTypes>
	T& Emplace_GetRef(ArgTypes&&... Args) { return Data.emplace_back(std::forward<ArgTypes>(Args)...); }
	T& AddDefaulted_GetRef() { return Data.emplace_back(); }
	// Returns the index of the first new element: with 3 elements, AddDefaulted(2) returns 3 and
	// Num() becomes 5.
	int32 AddDefaulted(int32 Count = 1) { const int32 First = Num(); Data.resize(Data.size() + Count); return First; }
	int32 AddUnique(const T& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(Item);
	}
	void Push(const T& Item) { Add(Item); }
	void Push(T&& Item) { Add(std::move(Item)); }
	T Pop()
	{
		check(!Data.empty());
		// Moved out before pop_back, which destroys the element.
		T Result = std::move(Data.back());
		Data.pop_back();
		return Result;
	}
	// Index may equal Num(), which appends.
	void Insert(const T& Item, int32 Index) { check(Index >= 0 && Index <= Num()); Data.insert(Data.begin() + Index, Item); }
	void Insert(T&& Item, int32 Index) { check(Index >= 0 && Index <= Num()); Data.insert(Data.begin() + Index, std::move(Item)); }
	void Append(const TArray& Other) { Data.insert(Data.end(), Other.Data.begin(), Other.Data.end()); }
	void Append(TArray&& Other)
	{
		// Moves element by element, so Other keeps its count and holds moved-from elements.
		Data.insert(Data.end(), std::make_move_iterator(Other.Data.begin()), std::make_move_iterator(Other.Data.end()));
	}

	void RemoveAt(int32 Index, int32 Count = 1)
	{
		// Index + Count may reach Num(): with 5 elements, (3, 2) passes and (3, 3) fails. A Count
		// of 0 removes nothing.
		check(Count >= 0 && Index >= 0 && Index + Count <= Num());
		Data.erase(Data.begin() + Index, Data.begin() + Index + Count);
	}
	// Removes every element equal to Item; returns how many went.
	int32 Remove(const T& Item) { return RemoveAll([&Item](const T& Element) { return Element == Item; }); }
	// Removes the first element equal to Item; returns how many went (0 or 1).
	int32 RemoveSingle(const T& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}
	template <typename Predicate>
	int32 RemoveAll(Predicate Pred)
	{
		// Packs the kept elements at the front in their order; the tail is then counted before
		// erase drops it. Removing 2 from {1, 2, 3, 2} leaves {1, 3} and returns 2.
		const auto NewEnd = std::remove_if(Data.begin(), Data.end(), Pred);
		const int32 Removed = static_cast<int32>(Data.end() - NewEnd);
		Data.erase(NewEnd, Data.end());
		return Removed;
	}

	void Empty(int32 Slack = 0)
	{
		Data.clear();
		if (Slack == 0)
		{
			// clear keeps the capacity, so giving the memory back takes this separate request.
			Data.shrink_to_fit();
		}
		else
		{
			// reserve only grows, so a larger existing buffer is kept.
			Data.reserve(static_cast<size_t>(Slack));
		}
	}
	// Keeps the capacity, so refilling to the same size needs no new allocation.
	void Reset() { Data.clear(); }
	void Reserve(int32 Count) { Data.reserve(static_cast<size_t>(Count)); }
	void SetNum(int32 Count) { Data.resize(static_cast<size_t>(Count)); }

	int32 Find(const T& Item) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Data[static_cast<size_t>(Index)] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	bool Find(const T& Item, int32& OutIndex) const
	{
		// Written on a miss too, as INDEX_NONE.
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	template <typename Predicate>
	int32 IndexOfByPredicate(Predicate Pred) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Pred(Data[static_cast<size_t>(Index)]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	T* FindByPredicate(Predicate Pred)
	{
		const int32 Index = IndexOfByPredicate(Pred);
		// Points into the array's own storage, not at a copy.
		return Index == INDEX_NONE ? nullptr : &Data[static_cast<size_t>(Index)];
	}
	template <typename Predicate>
	const T* FindByPredicate(Predicate Pred) const
	{
		const int32 Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : &Data[static_cast<size_t>(Index)];
	}
	bool Contains(const T& Item) const { return Find(Item) != INDEX_NONE; }
	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }

	// Sorts with operator< (stable, so equal elements keep their order).
	void Sort() { std::stable_sort(Data.begin(), Data.end()); }
	// Pred(A, B) says whether A goes before B, and must be false for equal elements.
	template <typename Predicate>
	void Sort(Predicate Pred) { std::stable_sort(Data.begin(), Data.end(), Pred); }

	bool operator==(const TArray& Other) const { return Data == Other.Data; }
	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	auto begin() { return Data.begin(); }
	auto end() { return Data.end(); }
	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }

	const StorageType& GetStdVector() const { return Data; }

private:
	StorageType Data;
};
