#pragma once

// TMap and TSet: hashed containers that iterate in slot order (see TSlotTable).
// Keys are hashed with GetTypeHash and compared with operator==, so FString and
// FName keys ignore case.

#include "Containers/Array.h"
#include "Containers/SlotTable.h"
#include "CoreTypes.h"

#include <utility>

template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	template <typename K, typename V>
	TPair(K&& InKey, V&& InValue) : Key(std::forward<K>(InKey)), Value(std::forward<V>(InValue)) {}
	// The key made in place from KeyArgs, its constructor's arguments.
	template <typename V, typename... KeyArgTypes>
	TPair(std::in_place_t, V&& InValue, KeyArgTypes&&... KeyArgs)
		: Key(std::forward<KeyArgTypes>(KeyArgs)...), Value(std::forward<V>(InValue))
	{
	}
};

inline uint32 GetTypeHash(int32 Value) { return static_cast<uint32>(Value) * 2654435761u; }
inline uint32 GetTypeHash(uint32 Value) { return Value * 2654435761u; }
inline uint32 GetTypeHash(int64 Value) { return static_cast<uint32>(Value ^ (Value >> 32)) * 2654435761u; }
inline uint32 GetTypeHash(uint64 Value) { return static_cast<uint32>(Value ^ (Value >> 32)) * 2654435761u; }
inline uint32 GetTypeHash(const void* Value) { return GetTypeHash(reinterpret_cast<uint64>(Value)); }

template <typename KeyT, typename ValueT>
struct TMapKeyFuncs
{
	using KeyType = KeyT;
	static const KeyT& GetSetKey(const TPair<KeyT, ValueT>& Pair) { return Pair.Key; }
	static uint32 GetKeyHash(const KeyT& Key) { return GetTypeHash(Key); }
	static bool Matches(const KeyT& A, const KeyT& B) { return A == B; }
};

template <typename KeyT>
struct TSetKeyFuncs
{
	using KeyType = KeyT;
	static const KeyT& GetSetKey(const KeyT& Element) { return Element; }
	static uint32 GetKeyHash(const KeyT& Key) { return GetTypeHash(Key); }
	static bool Matches(const KeyT& A, const KeyT& B) { return A == B; }
};

template <typename KeyType, typename ValueType>
class TMap
{
public:
	using ElementType = TPair<KeyType, ValueType>;

	int32 Num() const { return Table.Num(); }
	bool IsEmpty() const { return Table.IsEmpty(); }
	void Empty() { Table.Empty(); }
	void Reset() { Table.Empty(); }
	void Reserve(int32 Count) { Table.Reserve(Count); }

	// Adds the pair, or replaces the value of an existing key in its slot (the
	// stored key keeps its first spelling).
	template <typename K = KeyType, typename V = ValueType>
	ValueType& Add(K&& Key, V&& Value)
	{
		const uint32 Hash = TMapKeyFuncs<KeyType, ValueType>::GetKeyHash(Key);
		const int32 Existing = Table.FindSlotByHash(Key, Hash);
		if (Existing != INDEX_NONE)
		{
			ValueType& Stored = Table.At(Existing).Value;
			Stored = std::forward<V>(Value);
			return Stored;
		}
		return Table.At(Table.AddNew(Hash, std::forward<K>(Key), std::forward<V>(Value))).Value;
	}
	ValueType& Add(const KeyType& Key) { return Add(Key, ValueType()); }
	// As Add, with the key built in its slot from KeyArgs (its constructor's
	// arguments): a key made from text is made once, with no temporary. A key
	// already there keeps its slot and first spelling and takes the value.
	template <typename V, typename... KeyArgTypes>
	ValueType& AddKeyFrom(V&& Value, KeyArgTypes&&... KeyArgs)
	{
		const int32 Slot = Table.EmplaceOrMerge([](ElementType& Existing, ElementType&& New) { Existing.Value = std::move(New.Value); },
			std::in_place, std::forward<V>(Value), std::forward<KeyArgTypes>(KeyArgs)...);
		return Table.At(Slot).Value;
	}
	// As AddKeyFrom, for a key known to hash to KeyHash (GetTypeHash of the
	// key KeyArgs build).
	template <typename V, typename... KeyArgTypes>
	ValueType& AddHashedKeyFrom(uint32 KeyHash, V&& Value, KeyArgTypes&&... KeyArgs)
	{
		const int32 Slot = Table.EmplaceHashedOrMerge(KeyHash,
			[](ElementType& Existing, ElementType&& New) { Existing.Value = std::move(New.Value); }, std::in_place, std::forward<V>(Value),
			std::forward<KeyArgTypes>(KeyArgs)...);
		return Table.At(Slot).Value;
	}
	template <typename K = KeyType, typename V = ValueType>
	ValueType& Emplace(K&& Key, V&& Value) { return Add(std::forward<K>(Key), std::forward<V>(Value)); }

	ValueType& FindOrAdd(const KeyType& Key)
	{
		const uint32 Hash = TMapKeyFuncs<KeyType, ValueType>::GetKeyHash(Key);
		const int32 Existing = Table.FindSlotByHash(Key, Hash);
		if (Existing != INDEX_NONE)
		{
			return Table.At(Existing).Value;
		}
		return Table.At(Table.AddNew(Hash, Key, ValueType())).Value;
	}

	ValueType* Find(const KeyType& Key)
	{
		const int32 Slot = Table.FindSlot(Key);
		return Slot == INDEX_NONE ? nullptr : &Table.At(Slot).Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		const int32 Slot = Table.FindSlot(Key);
		return Slot == INDEX_NONE ? nullptr : &Table.At(Slot).Value;
	}
	// The stored key (first spelling) for Key, or null.
	const KeyType* FindKey(const KeyType& Key) const
	{
		const int32 Slot = Table.FindSlot(Key);
		return Slot == INDEX_NONE ? nullptr : &Table.At(Slot).Key;
	}
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Value = Find(Key);
		return Value ? *Value : ValueType();
	}
	ValueType& FindChecked(const KeyType& Key)
	{
		ValueType* Value = Find(Key);
		check(Value);
		return *Value;
	}
	const ValueType& FindChecked(const KeyType& Key) const
	{
		const ValueType* Value = Find(Key);
		check(Value);
		return *Value;
	}
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }
	bool Contains(const KeyType& Key) const { return Table.FindSlot(Key) != INDEX_NONE; }

	// Removes the key; returns how many pairs went (0 or 1).
	int32 Remove(const KeyType& Key)
	{
		const int32 Slot = Table.FindSlot(Key);
		if (Slot == INDEX_NONE)
		{
			return 0;
		}
		Table.RemoveSlot(Slot);
		return 1;
	}
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		const int32 Slot = Table.FindSlot(Key);
		if (Slot == INDEX_NONE)
		{
			return false;
		}
		OutValue = std::move(Table.At(Slot).Value);
		Table.RemoveSlot(Slot);
		return true;
	}

	void GenerateKeyArray(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Table)
		{
			OutKeys.Add(Pair.Key);
		}
	}
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset();
		for (const ElementType& Pair : Table)
		{
			OutValues.Add(Pair.Value);
		}
	}

	auto begin() { return Table.begin(); }
	auto end() { return Table.end(); }
	auto begin() const { return Table.begin(); }
	auto end() const { return Table.end(); }

private:
	TSlotTable<ElementType, TMapKeyFuncs<KeyType, ValueType>> Table;
};

template <typename ElementType>
class TSet
{
public:
	TSet() = default;
	TSet(std::initializer_list<ElementType> Init)
	{
		for (const ElementType& Element : Init)
		{
			Add(Element);
		}
	}

	int32 Num() const { return Table.Num(); }
	bool IsEmpty() const { return Table.IsEmpty(); }
	void Empty() { Table.Empty(); }
	void Reset() { Table.Empty(); }
	// Makes room for Count elements at once, so filling it never rehashes.
	void Reserve(int32 Count) { Table.Reserve(Count); }

	// Adds the element unless an equal one is there; returns whether it was added.
	bool Add(const ElementType& Element)
	{
		// Hashed once: for the lookup and for the new slot.
		const uint32 Hash = TSetKeyFuncs<ElementType>::GetKeyHash(Element);
		if (Table.FindSlotByHash(Element, Hash) != INDEX_NONE)
		{
			return false;
		}
		Table.AddNew(Hash, Element);
		return true;
	}
	bool Add(ElementType&& Element)
	{
		const uint32 Hash = TSetKeyFuncs<ElementType>::GetKeyHash(Element);
		if (Table.FindSlotByHash(Element, Hash) != INDEX_NONE)
		{
			return false;
		}
		Table.AddNew(Hash, std::move(Element));
		return true;
	}
	bool Contains(const ElementType& Element) const { return Table.FindSlot(Element) != INDEX_NONE; }
	const ElementType* Find(const ElementType& Element) const
	{
		const int32 Slot = Table.FindSlot(Element);
		return Slot == INDEX_NONE ? nullptr : &Table.At(Slot);
	}
	int32 Remove(const ElementType& Element)
	{
		const int32 Slot = Table.FindSlot(Element);
		if (Slot == INDEX_NONE)
		{
			return 0;
		}
		Table.RemoveSlot(Slot);
		return 1;
	}
	TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		Result.Reserve(Num());
		for (const ElementType& Element : Table)
		{
			Result.Add(Element);
		}
		return Result;
	}

	auto begin() const { return Table.begin(); }
	auto end() const { return Table.end(); }

private:
	TSlotTable<ElementType, TSetKeyFuncs<ElementType>> Table;
};
