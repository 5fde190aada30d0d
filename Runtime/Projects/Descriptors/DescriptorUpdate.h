#pragma once

#include "Interfaces/ProjectsApi.h"

// Merging a list of descriptor records into an existing JSON array in place.
//
// Saving a descriptor over an existing file stores the records into the
// file's own document, so keys this module does not know survive. The merge
// matches array entries to records by name (ignoring case): a matched entry is
// updated in place and keeps its position and its other keys; entries that
// match no record, that are not objects or that have no name are dropped;
// records without an entry are appended as new objects. Only the last record
// of a name is used, where the name first occurred, and a second entry of a
// name already matched is dropped.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Templates/SharedPointer.h"

// The name a record is matched by.
template <typename DescriptorType>
using TGetDescriptorName = TDelegate<FString(const DescriptorType&)>;
// Reads the name an existing entry is matched by; false when it has none.
using FGetDescriptorJsonName = TDelegate<bool(const FJsonObject&, FString&)>;
// Stores a record into an entry object, keeping the keys the record does not own.
template <typename DescriptorType>
using TUpdateDescriptorJson = TDelegate<void(const DescriptorType&, FJsonObject&)>;

// The entry name all records use: the entry's "Name" read as a string field.
PROJECTS_API bool GetDescriptorEntryName(const FJsonObject& Entry, FString& OutName);

// Merges Descriptors into the array under ArrayName (see above). An empty list
// removes the key; a key that holds no array is replaced by one entry per
// record, duplicates included. Runs in time linear in records plus entries.
template <typename DescriptorType>
void UpdateDescriptorArray(FJsonObject& Object, const FString& ArrayName, const TArray<DescriptorType>& Descriptors,
	const TGetDescriptorName<DescriptorType>& GetDescriptorName, const FGetDescriptorJsonName& GetJsonName,
	const TUpdateDescriptorJson<DescriptorType>& UpdateJson)
{
	if (Descriptors.IsEmpty())
	{
		Object.RemoveField(ArrayName);
		return;
	}

	auto AppendNewEntry = [&UpdateJson](TArray<TSharedPtr<FJsonValue>>& Values, const DescriptorType& Descriptor)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		UpdateJson.Execute(Descriptor, *Entry);
		Values.Add(MakeShared<FJsonValueObject>(Entry.ToSharedPtr()));
	};

	TArray<TSharedPtr<FJsonValue>> Result;
	const TArray<TSharedPtr<FJsonValue>>* ExistingValues = nullptr;
	if (!Object.TryGetArrayField(ArrayName, ExistingValues) || ExistingValues == nullptr)
	{
		Result.Reserve(Descriptors.Num());
		for (const DescriptorType& Descriptor : Descriptors)
		{
			AppendNewEntry(Result, Descriptor);
		}
		Object.SetArrayField(ArrayName, Result);
		return;
	}

	// Adding a name again replaces the record in the name's first slot, so the
	// map ends with the last record of each name in first-occurrence order.
	TMap<FString, const DescriptorType*> PendingByName;
	PendingByName.Reserve(Descriptors.Num());
	for (const DescriptorType& Descriptor : Descriptors)
	{
		PendingByName.Add(GetDescriptorName.Execute(Descriptor), &Descriptor);
	}

	Result.Reserve(ExistingValues->Num() + Descriptors.Num());
	for (const TSharedPtr<FJsonValue>& Value : *ExistingValues)
	{
		const TSharedPtr<FJsonObject>* Entry = nullptr;
		if (!Value.IsValid() || !Value->TryGetObject(Entry) || Entry == nullptr || !Entry->IsValid())
		{
			continue;
		}
		FString EntryName;
		if (!GetJsonName.Execute(**Entry, EntryName))
		{
			continue;
		}
		const DescriptorType* Descriptor = nullptr;
		// Removing the name once matched drops any later entry of the same name.
		if (PendingByName.RemoveAndCopyValue(EntryName, Descriptor))
		{
			UpdateJson.Execute(*Descriptor, **Entry);
			Result.Add(Value);
		}
	}

	// Nothing was added after the removals, so the remaining slots are still in
	// the order the names first occurred in the list.
	for (const auto& Pending : PendingByName)
	{
		AppendNewEntry(Result, *Pending.Value);
	}
	Object.SetArrayField(ArrayName, Result);
}
