#include "PluginEnablingIndex.h"

#include "Plugin.h"

#include "Async/ParallelFor.h"
#include "Descriptors/PluginReferenceDescriptor.h"

#include <atomic>

namespace
{
	// Names per batch: a name takes a few reads and look-ups, so small
	// batches would cost more in handing out than they save.
	constexpr int32 IndexBatchSize = 256;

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
	std::vector<TArray<TSharedRef<FPlugin>>*> Names;
	Names.reserve(static_cast<size_t>(Plugins.Num()));
	for (auto& Entry : Plugins)
	{
		Names.push_back(&Entry.Value);
	}
	const int32 NumNames = static_cast<int32>(Names.size());

	// Every version learns its name's number; each name's current version
	// says how many references it has, for their place in the flat list.
	std::vector<int32> Starts(Names.size() + 1, 0);
	ParallelFor(TEXT("FPluginEnablingIndex.Names"), NumNames, IndexBatchSize,
		[this, &Names, &Starts](int32 Number)
		{
			const TArray<TSharedRef<FPlugin>>& Versions = *Names[static_cast<size_t>(Number)];
			for (const TSharedRef<FPlugin>& Version : Versions)
			{
				Version->IndexStamp = Stamp;
				Version->IndexedName = Number;
				Version->IndexedReferences = INDEX_NONE;
			}
			if (!Versions.IsEmpty())
			{
				Starts[static_cast<size_t>(Number) + 1] = Versions.Last()->Descriptor.Plugins.Num();
			}
		});
	for (size_t Number = 1; Number < Starts.size(); ++Number)
	{
		Starts[Number] += Starts[Number - 1];
	}

	References.assign(static_cast<size_t>(Starts.back()), FFiledReference());
	ParallelFor(TEXT("FPluginEnablingIndex.References"), NumNames, IndexBatchSize,
		[this, &Names, &Starts, &Plugins](int32 Number)
		{
			const TArray<TSharedRef<FPlugin>>& Versions = *Names[static_cast<size_t>(Number)];
			if (Versions.IsEmpty())
			{
				return;
			}
			FPlugin& Current = *Versions.Last();
			const int32 Start = Starts[static_cast<size_t>(Number)];
			Current.IndexedReferences = Start;
			const TArray<FPluginReferenceDescriptor>& Referenced = Current.Descriptor.Plugins;
			for (int32 At = 0; At < Referenced.Num(); ++At)
			{
				FFiledReference& Filed = References[static_cast<size_t>(Start + At)];
				Filed = Resolve(Plugins, Referenced[At].Name);
				if (Filed.Current)
				{
					Filed.bSealed = Filed.Current->Descriptor.bIsSealed;
					Filed.bDisallowed = Current.Descriptor.DisallowedPlugins.Contains(Filed.Current->Name);
				}
			}
		});

	ProjectReferences.clear();
	WalkMarks.assign(Names.size(), 0);
	SelectedByName.assign(Names.size(), nullptr);
	Decided.assign(Names.size(), 0);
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
	FFiledReference Filed;
	Filed.Versions = Plugins.Find(Name);
	if (Filed.Versions && !Filed.Versions->IsEmpty())
	{
		Filed.Current = &Filed.Versions->Last().Get();
		Filed.Name = NameOf(*Filed.Current);
	}
	return Filed;
}
