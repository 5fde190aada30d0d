#include "PluginEnablingIndex.h"

#include "Plugin.h"

#include "Async/ParallelFor.h"
#include "Containers/CString.h"
#include "Descriptors/PluginReferenceDescriptor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
	// Names per batch: a name takes a few reads and look-ups, so small
	// batches would cost more in handing out than they save.
	constexpr int32 IndexBatchSize = 256;
	// How many names ahead a walk over the names asks for what it reads: far
	// enough for a read from memory to arrive, near enough to stay in cache.
	constexpr int32 IndexPrefetchDistance = 4;

	// Unique per index, so a plugin never takes the numbers of another pass's index for its own.
	uint32 TakeIndexStamp()
	{
		static std::atomic<uint32> NextStamp{1};
		return NextStamp.fetch_add(1, std::memory_order_relaxed);
	}
}

void FPluginEnablingIndex::Build(FPluginMap& Plugins)
{
	Stamp = TakeIndexStamp();
	bVersionPromoted = false;
	// The map's slots are read once, in their order; from here on the names
	// are read from the index's own arrays.
	const size_t NumFiled = static_cast<size_t>(Plugins.Num());
	std::vector<const FString*> Keys;
	Keys.reserve(NumFiled);
	Names.assign(NumFiled, FNameEntry());
	uint32 TextLength = 0;
	size_t At = 0;
	for (auto& Entry : Plugins)
	{
		Keys.push_back(&Entry.Key);
		FNameEntry& Name = Names[At++];
		Name.Versions = &Entry.Value;
		Name.TextStart = TextLength;
		Name.TextLength = static_cast<uint32>(Entry.Key.Len());
		TextLength += Name.TextLength;
	}
	const int32 NumNames = static_cast<int32>(NumFiled);
	NameText.resize(TextLength);
	std::vector<uint32> Hashes(NumFiled, 0);

	// Every version learns its name's number; each name's current version
	// says how many references it has, for their place in the flat list.
	std::vector<int32> Starts(NumFiled + 1, 0);
	ParallelFor(TEXT("FPluginEnablingIndex.Names"), NumNames, IndexBatchSize,
		[this, &Keys, &Hashes, &Starts, NumNames](int32 Number)
		{
			// The name's text and versions are asked for a few names ahead,
			// and the current version's record once its address is at hand.
			if (Number + 2 * IndexPrefetchDistance < NumNames)
			{
				__builtin_prefetch(**Keys[static_cast<size_t>(Number + 2 * IndexPrefetchDistance)]);
				__builtin_prefetch(Names[static_cast<size_t>(Number + 2 * IndexPrefetchDistance)].Versions->GetData());
			}
			if (Number + IndexPrefetchDistance < NumNames)
			{
				const TArray<TSharedRef<FPlugin>>& Ahead = *Names[static_cast<size_t>(Number + IndexPrefetchDistance)].Versions;
				if (!Ahead.IsEmpty())
				{
					const FPlugin& Plugin = Ahead.Last().Get();
					__builtin_prefetch(&Plugin.IndexStamp, 1);
					__builtin_prefetch(&Plugin.Descriptor.Plugins);
					__builtin_prefetch(&Plugin.Descriptor.bIsSealed);
				}
			}
			FNameEntry& Name = Names[static_cast<size_t>(Number)];
			const FString& Key = *Keys[static_cast<size_t>(Number)];
			Hashes[static_cast<size_t>(Number)] = GetTypeHash(Key);
			std::copy_n(*Key, Key.Len(), NameText.data() + Name.TextStart);
			for (const TSharedRef<FPlugin>& Version : *Name.Versions)
			{
				Version->IndexStamp = Stamp;
				Version->IndexedName = Number;
				Version->IndexedReferences = INDEX_NONE;
			}
			if (!Name.Versions->IsEmpty())
			{
				FPlugin& Current = Name.Versions->Last().Get();
				Name.Current = &Current;
				Name.bSealed = Current.Descriptor.bIsSealed;
				Starts[static_cast<size_t>(Number) + 1] = Current.Descriptor.Plugins.Num();
			}
		});
	for (size_t Number = 1; Number < Starts.size(); ++Number)
	{
		Starts[Number] += Starts[Number - 1];
	}

	NumbersByHash = FHashIndex();
	NumbersByHash.Reserve(NumNames);
	for (int32 Number = 0; Number < NumNames; ++Number)
	{
		NumbersByHash.Add(Hashes[static_cast<size_t>(Number)], Number);
	}

	References.assign(static_cast<size_t>(Starts.back()), FFiledReference());
	ParallelFor(TEXT("FPluginEnablingIndex.References"), NumNames, IndexBatchSize,
		[this, &Starts, NumNames](int32 Number)
		{
			// The referencing record, its references, then their names' text,
			// each asked for a step before it is read.
			if (Number + 3 * IndexPrefetchDistance < NumNames)
			{
				if (const FPlugin* Ahead = Names[static_cast<size_t>(Number + 3 * IndexPrefetchDistance)].Current)
				{
					__builtin_prefetch(&Ahead->Descriptor.Plugins);
					__builtin_prefetch(&Ahead->Descriptor.DisallowedPlugins);
					__builtin_prefetch(&Ahead->IndexedReferences, 1);
				}
			}
			if (Number + 2 * IndexPrefetchDistance < NumNames)
			{
				if (const FPlugin* Ahead = Names[static_cast<size_t>(Number + 2 * IndexPrefetchDistance)].Current)
				{
					__builtin_prefetch(Ahead->Descriptor.Plugins.GetData());
				}
			}
			if (Number + IndexPrefetchDistance < NumNames)
			{
				if (const FPlugin* Ahead = Names[static_cast<size_t>(Number + IndexPrefetchDistance)].Current)
				{
					for (const FPluginReferenceDescriptor& Reference : Ahead->Descriptor.Plugins)
					{
						__builtin_prefetch(*Reference.Name);
					}
				}
			}
			FPlugin* Current = Names[static_cast<size_t>(Number)].Current;
			if (!Current)
			{
				return;
			}
			const int32 Start = Starts[static_cast<size_t>(Number)];
			Current->IndexedReferences = Start;
			const TArray<FPluginReferenceDescriptor>& Referenced = Current->Descriptor.Plugins;
			for (int32 At = 0; At < Referenced.Num(); ++At)
			{
				FFiledReference& Filed = References[static_cast<size_t>(Start + At)];
				const int32 Found = FindName(Referenced[At].Name);
				Filed = ResolveNumber(Found);
				if (Filed.Current)
				{
					Filed.bSealed = Names[static_cast<size_t>(Found)].bSealed;
					Filed.bDisallowed = Current->Descriptor.DisallowedPlugins.Contains(Filed.Current->Name);
				}
			}
		});

	ProjectReferences.clear();
	WalkMarks.assign(NumFiled, 0);
	SelectedByName.assign(NumFiled, nullptr);
	Decided.assign(NumFiled, 0);
}

void FPluginEnablingIndex::ResolveProjectReferences(FPluginMap& Plugins, const TArray<FPluginReferenceDescriptor>& InReferences)
{
	ProjectReferences.assign(static_cast<size_t>(InReferences.Num()), FFiledReference());
	ParallelFor(TEXT("FPluginEnablingIndex.ProjectReferences"), InReferences.Num(), IndexBatchSize,
		[this, &InReferences, &Plugins](int32 At) { ProjectReferences[static_cast<size_t>(At)] = Resolve(Plugins, InReferences[At].Name); });
}

const FPluginEnablingIndex::FFiledReference* FPluginEnablingIndex::FindReferences(const FPlugin& Plugin) const
{
	if (bVersionPromoted || Stamp == 0 || Plugin.IndexStamp != Stamp || Plugin.IndexedReferences == INDEX_NONE)
	{
		return nullptr;
	}
	return References.data() + Plugin.IndexedReferences;
}

int32 FPluginEnablingIndex::NameOf(const TArray<TSharedRef<FPlugin>>* Versions) const
{
	if (Stamp == 0 || !Versions || Versions->IsEmpty() || (*Versions)[0]->IndexStamp != Stamp)
	{
		return INDEX_NONE;
	}
	return (*Versions)[0]->IndexedName;
}

int32 FPluginEnablingIndex::NameOf(const FPlugin& Plugin) const
{
	return Stamp != 0 && Plugin.IndexStamp == Stamp ? Plugin.IndexedName : INDEX_NONE;
}

FPluginEnablingIndex::FFiledReference FPluginEnablingIndex::Resolve(FPluginMap& Plugins, const FString& Name) const
{
	if (IsBuilt())
	{
		return ResolveNumber(FindName(Name));
	}
	FFiledReference Filed;
	Filed.Versions = Plugins.Find(Name);
	if (Filed.Versions && !Filed.Versions->IsEmpty())
	{
		Filed.Current = &Filed.Versions->Last().Get();
	}
	return Filed;
}

int32 FPluginEnablingIndex::FindName(const FString& Name) const
{
	// Compared as FString compares names ignoring case: as spelled first,
	// case folded only where the units differ.
	const TCHAR* const Text = *Name;
	const uint32 Length = static_cast<uint32>(Name.Len());
	return NumbersByHash.Find(GetTypeHash(Name), [this, Text, Length](int32 Number)
		{
			const FNameEntry& Entry = Names[static_cast<size_t>(Number)];
			if (Entry.TextLength != Length)
			{
				return false;
			}
			const TCHAR* const Filed = NameText.data() + Entry.TextStart;
			if (std::memcmp(Filed, Text, Length * sizeof(TCHAR)) == 0)
			{
				return true;
			}
			for (uint32 Index = 0; Index < Length; ++Index)
			{
				if (FChar::ToLower(Filed[Index]) != FChar::ToLower(Text[Index]))
				{
					return false;
				}
			}
			return true;
		});
}

FPluginEnablingIndex::FFiledReference FPluginEnablingIndex::ResolveNumber(int32 Number) const
{
	FFiledReference Filed;
	if (Number == INDEX_NONE)
	{
		return Filed;
	}
	const FNameEntry& Entry = Names[static_cast<size_t>(Number)];
	Filed.Versions = Entry.Versions;
	if (!Filed.Versions->IsEmpty())
	{
		// The current version the index took holds until a walk makes another one current.
		Filed.Current = bVersionPromoted ? &Filed.Versions->Last().Get() : Entry.Current;
		Filed.Name = Number;
	}
	return Filed;
}
