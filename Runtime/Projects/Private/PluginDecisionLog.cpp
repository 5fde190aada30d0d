#include "PluginDecisionLog.h"

#include "Plugin.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>

namespace
{
	// Entries per batch when the pass's entries are settled in parallel: most
	// take a few short strings, so small batches would cost more in handing out.
	constexpr int32 SettleBatchSize = 128;
	// Needs per batch when they are settled in parallel: each is a few reads.
	constexpr int32 NeedsBatchSize = 1024;
	// How far ahead the pass's end asks for the plugins and names it will
	// read: far enough for a read from memory to arrive in time.
	constexpr int32 SettlePrefetchDistance = 8;
	// The same for the steps of a walk being noted.
	constexpr int32 NotePrefetchDistance = 4;
	// A plugin that many others need would make its list slow to search: past
	// a few names, a set beside the list answers instead.
	constexpr int32 NeededByScanLimit = 8;

	FString JoinNames(const TArray<FString>& Names, const TCHAR* Separator)
	{
		FString Text;
		for (const FString& Name : Names)
		{
			if (!Text.IsEmpty())
			{
				Text += Separator;
			}
			Text += Name;
		}
		return Text;
	}

	// How a reason names the request that enabled a plugin: Lead, then
	// Where when Lead asks for it (both empty: the reason names no request).
	struct FRequestPhrase
	{
		const TCHAR* Lead = TEXT("");
		const FString* Where = nullptr;

		int32 Len() const { return FCString::Strlen(Lead) + (Where ? Where->Len() : 0); }
		void AppendTo(FString& Text) const
		{
			Text += Lead;
			if (Where)
			{
				Text += *Where;
			}
		}
	};
	FRequestPhrase RequestPhrase(const FPluginRequestOrigin& Origin)
	{
		switch (Origin.Source)
		{
		case EPluginRequestSource::CommandLineEnable:
		case EPluginRequestSource::CommandLineEnableAll:
		case EPluginRequestSource::CommandLineDisable:
			return {TEXT("requested by "), &Origin.Where};
		case EPluginRequestSource::ProjectReference:
			return {TEXT("the project's reference")};
		case EPluginRequestSource::EnabledByDefault:
			return {TEXT("enabled by default")};
		case EPluginRequestSource::RunTimeMount:
			return {TEXT("mounted while the engine runs")};
		case EPluginRequestSource::Dependency:
		case EPluginRequestSource::None:
			break;
		}
		return {};
	}

	// With bDependency and an empty chain, the origin of a dependency whose chain is spelled out later.
	FPluginRequestOrigin OriginOfStep(const FPluginRequestOrigin& Request, TArray<FString> Chain, bool bDependency = false)
	{
		FPluginRequestOrigin Origin;
		Origin.Source = Chain.Num() <= 1 && !bDependency ? Request.Source : EPluginRequestSource::Dependency;
		Origin.RootSource = Request.Source;
		Origin.Where = Request.Where;
		Origin.Chain = std::move(Chain);
		return Origin;
	}

	bool IsEnabledState(EPluginDecisionState::Type State)
	{
		return State == EPluginDecisionState::Enabled || State == EPluginDecisionState::EnabledAsDependency;
	}

	// Unique across every log, so a plugin never takes an index remembered
	// from one log or layout for another.
	uint32 TakeLayoutStamp()
	{
		static std::atomic<uint32> NextStamp{1};
		return NextStamp.fetch_add(1, std::memory_order_relaxed);
	}

	FPluginVersionDecision& FindOrAddVersion(FPluginDecision& Decision, const FPlugin& Plugin)
	{
		for (FPluginVersionDecision& Version : Decision.Versions)
		{
			if (Version.DescriptorPath == Plugin.DescriptorPath)
			{
				return Version;
			}
		}
		FPluginVersionDecision& Version = Decision.Versions.AddDefaulted_GetRef();
		Version.DescriptorPath = Plugin.DescriptorPath;
		Version.VersionName = Plugin.Descriptor.VersionName;
		Version.Version = Plugin.Descriptor.Version;
		return Version;
	}
}

FPluginDecisionLog::FPluginDecisionLog(FPluginDecisionRecord& InRecord) : Record(InRecord), LayoutStamp(TakeLayoutStamp()) {}

int32 FPluginDecisionLog::FindEntryIndex(const FString& Name, uint32 NameHash) const
{
	return IndexByName.Find(NameHash, [this, &Name](int32 Index) { return Index < Record.Plugins.Num() && Record.Plugins[Index].Name == Name; });
}

int32 FPluginDecisionLog::AddEntryIndex(const FString& Name, uint32 NameHash)
{
	const int32 Index = Record.Plugins.Num();
	IndexByName.Add(NameHash, Index);
	++NumIndexed;
	return Index;
}

FPluginDecision* FPluginDecisionLog::FindDecision(const FString& Name)
{
	const int32 Index = FindEntryIndex(Name, GetTypeHash(Name));
	return Index != INDEX_NONE ? &Record.Plugins[Index] : nullptr;
}

FPluginDecision* FPluginDecisionLog::FindDecision(const FPlugin& Plugin)
{
	// Entries are only ever added at the end until the record is reordered,
	// which takes a new stamp: a remembered index of this stamp still holds.
	if (Plugin.DecisionStamp == LayoutStamp && Plugin.DecisionIndex >= 0 && Plugin.DecisionIndex < Record.Plugins.Num())
	{
		return &Record.Plugins[Plugin.DecisionIndex];
	}
	const int32 Index = FindEntryIndex(Plugin.Name, GetTypeHash(Plugin.Name));
	if (Index == INDEX_NONE)
	{
		return nullptr;
	}
	Plugin.DecisionIndex = Index;
	Plugin.DecisionStamp = LayoutStamp;
	return &Record.Plugins[Index];
}

FPluginDecision& FPluginDecisionLog::Decision(const FPlugin& Plugin)
{
	if (FPluginDecision* Found = FindDecision(Plugin))
	{
		return *Found;
	}
	FPluginDecision& Entry = Decision(Plugin.Name);
	Plugin.DecisionIndex = IndexOf(Entry);
	Plugin.DecisionStamp = LayoutStamp;
	return Entry;
}

FPluginDecisionLog::FPending* FPluginDecisionLog::FindPending(const FPluginDecision* Entry, const FString& Name)
{
	if (Entry)
	{
		const size_t Index = static_cast<size_t>(IndexOf(*Entry));
		if (Index < PendingByEntry.size() && PendingByEntry[Index] != INDEX_NONE)
		{
			return &Pending[PendingByEntry[Index]];
		}
	}
	// Noted before its entry was made (when discovery did not make one).
	return PendingByName.IsEmpty() ? nullptr : PendingByName.Find(Name);
}

void FPluginDecisionLog::AddPending(const FPluginDecision& Entry, FPending&& Selected)
{
	const size_t Index = static_cast<size_t>(IndexOf(Entry));
	if (PendingByEntry.size() <= Index)
	{
		PendingByEntry.resize(std::max(Index + 1, static_cast<size_t>(Record.Plugins.Num())), INDEX_NONE);
	}
	PendingByEntry[Index] = Pending.Num();
	Pending.Add(std::move(Selected));
}

TArray<FString> FPluginDecisionLog::SpellChain(int32 Walk, int32 Link) const
{
	const FWalkChains& Chains = WalkChains[Walk];
	int32 Length = 0;
	for (int32 At = Link; At != INDEX_NONE; At = Chains.Links[At].Parent)
	{
		++Length;
	}
	TArray<FString> Chain;
	Chain.SetNum(Length);
	for (int32 At = Link; At != INDEX_NONE; At = Chains.Links[At].Parent)
	{
		Chain[--Length] = At == 0 ? Chains.First : *Chains.Links[At].Name;
	}
	return Chain;
}

FPluginDecision& FPluginDecisionLog::Decision(const FString& Name)
{
	const uint32 NameHash = GetTypeHash(Name);
	const int32 Index = FindEntryIndex(Name, NameHash);
	if (Index != INDEX_NONE)
	{
		return Record.Plugins[Index];
	}
	AddEntryIndex(Name, NameHash);
	FPluginDecision& Decision = Record.Plugins.AddDefaulted_GetRef();
	Decision.Name = Name;
	return Decision;
}

void FPluginDecisionLog::VersionChosen(const FPlugin& Plugin, const FString& Reason)
{
	FPluginDecision& Entry = Decision(Plugin);
	for (FPluginVersionDecision& Version : Entry.Versions)
	{
		Version.bChosen = false;
	}
	FPluginVersionDecision& Version = FindOrAddVersion(Entry, Plugin);
	Version.bChosen = true;
	Version.Reason = Reason;
}

FPluginDecision FPluginDecisionLog::MakeFirstEntry(const FPlugin& Plugin, const FString& Reason)
{
	FPluginDecision Entry;
	Entry.Name = Plugin.Name;
	FPluginVersionDecision& Version = FindOrAddVersion(Entry, Plugin);
	Version.bChosen = true;
	Version.Reason = Reason;
	return Entry;
}

void FPluginDecisionLog::VersionChosen(const FPlugin& Plugin, const FString& Reason, FPluginDecision&& Made)
{
	// The name is hashed once, for finding an old entry and for filing a
	// new one (discovery files every name here, one after another on one
	// thread).
	const uint32 NameHash = GetTypeHash(Plugin.Name);
	const int32 Found = FindEntryIndex(Plugin.Name, NameHash);
	if (Found != INDEX_NONE)
	{
		Plugin.DecisionIndex = Found;
		Plugin.DecisionStamp = LayoutStamp;
		VersionChosen(Plugin, Reason);
		return;
	}
	Plugin.DecisionIndex = AddEntryIndex(Plugin.Name, NameHash);
	Plugin.DecisionStamp = LayoutStamp;
	Record.Plugins.Add(std::move(Made));
}

void FPluginDecisionLog::ReserveEntries(int32 Count)
{
	// Grown at least twofold, so many small folders cost no more.
	if (Count > Record.Plugins.Num())
	{
		Record.Plugins.Reserve(Record.Plugins.Num() + Count);
		IndexByName.Reserve(NumIndexed + Count);
	}
}

void FPluginDecisionLog::VersionPassedOver(const FPlugin& Plugin, const FString& Reason)
{
	FPluginVersionDecision& Version = FindOrAddVersion(Decision(Plugin), Plugin);
	Version.bChosen = false;
	Version.Reason = Reason;
}

void FPluginDecisionLog::ForgetVersionsNotIn(const FPluginMap& Plugins)
{
	for (FPluginDecision& Entry : Record.Plugins)
	{
		const TArray<TSharedRef<FPlugin>>* Filed = Plugins.Find(Entry.Name);
		Entry.Versions.RemoveAll([Filed](const FPluginVersionDecision& Version)
		{
			return !Filed || !Filed->ContainsByPredicate([&Version](const TSharedRef<FPlugin>& Plugin) { return Plugin->DescriptorPath == Version.DescriptorPath; });
		});
	}
}

namespace
{
	// Brings a name's entry up to its filed versions: the chosen flags follow
	// the current version, whose modules the entry lists.
	void UpdateEntry(FPluginDecision& Decision, const TArray<TSharedRef<FPlugin>>& Versions)
	{
		const FPlugin& Current = *Versions.Last();
		Decision.Name = Current.Name;
		FPluginVersionDecision& Chosen = FindOrAddVersion(Decision, Current);
		if (Chosen.Reason.IsEmpty())
		{
			Chosen.Reason = Versions.Num() == 1 ? FString(TEXT("the only version found")) : FString(TEXT("the current version"));
		}
		for (FPluginVersionDecision& Version : Decision.Versions)
		{
			Version.bChosen = Version.DescriptorPath == Current.DescriptorPath;
		}

		// The current version's modules, keeping what loading them came to.
		TArray<FModuleDecision> Modules;
		Modules.Reserve(Current.Descriptor.Modules.Num());
		for (const FModuleDescriptor& Module : Current.Descriptor.Modules)
		{
			FModuleDecision Item;
			FString ModuleName = Module.Name.ToString();
			for (FModuleDecision& Known : Decision.Modules)
			{
				if (Known.Name == ModuleName)
				{
					Item = std::move(Known);
					break;
				}
			}
			Item.Name = std::move(ModuleName);
			Item.HostType = Module.Type;
			Item.LoadingPhase = Module.LoadingPhase;
			Modules.Add(std::move(Item));
		}
		Decision.Modules = std::move(Modules);
	}
}

bool FPluginDecisionLog::FindInMapOrder(const FPluginMap& Plugins, std::vector<const TArray<TSharedRef<FPlugin>>*>& OutVersionsByEntry) const
{
	if (NumIndexed != Record.Plugins.Num())
	{
		return false;
	}
	OutVersionsByEntry.reserve(static_cast<size_t>(Record.Plugins.Num()));
	std::vector<const FString*> Keys;
	Keys.reserve(OutVersionsByEntry.capacity());
	for (const auto& Entry : Plugins)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		if (static_cast<int32>(OutVersionsByEntry.size()) == Record.Plugins.Num())
		{
			return false;
		}
		Keys.push_back(&Entry.Key);
		OutVersionsByEntry.push_back(&Entry.Value);
	}
	if (static_cast<int32>(OutVersionsByEntry.size()) != Record.Plugins.Num())
	{
		return false;
	}
	// Each entry against its place in the map; the names sit apart in
	// memory, so they are compared in parallel.
	std::atomic<bool> bInOrder{true};
	ParallelFor(TEXT("FPluginDecisionLog::FindInMapOrder"), static_cast<int32>(Keys.size()), 512,
		[this, &Keys, &bInOrder](int32 Index)
		{
			if (!(Record.Plugins[Index].Name == *Keys[static_cast<size_t>(Index)]))
			{
				bInOrder.store(false, std::memory_order_relaxed);
			}
		});
	return bInOrder.load(std::memory_order_relaxed);
}

void FPluginDecisionLog::Sync(const FPluginMap& Plugins)
{
	// Discovery files each name's entry as it files the name, so the record
	// is mostly in the map's order already: then every entry is brought up
	// to date where it stands, and the index stays as it is.
	// Each entry and its versions are touched by their own index only, so
	// the entries are brought up to date in parallel.
	std::vector<const TArray<TSharedRef<FPlugin>>*> VersionsByEntry;
	if (FindInMapOrder(Plugins, VersionsByEntry))
	{
		ParallelFor(TEXT("FPluginDecisionLog::Sync"), static_cast<int32>(VersionsByEntry.size()), 256, [this, &VersionsByEntry](int32 Index)
		{
			const TArray<TSharedRef<FPlugin>>& Versions = *VersionsByEntry[static_cast<size_t>(Index)];
			RememberEntry(Versions, Index);
			UpdateEntry(Record.Plugins[Index], Versions);
		});
		return;
	}
	TArray<FPluginDecision> Ordered;
	Ordered.Reserve(Plugins.Num());
	FHashIndex NewIndex;
	NewIndex.Reserve(Plugins.Num());
	for (const auto& Entry : Plugins)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		FPluginDecision Decision;
		if (FPluginDecision* Existing = FindDecision(Entry.Key))
		{
			Decision = std::move(*Existing);
		}
		UpdateEntry(Decision, Entry.Value);
		NewIndex.Add(GetTypeHash(Entry.Key), Ordered.Num());
		Ordered.Add(std::move(Decision));
	}
	Record.Plugins = std::move(Ordered);
	IndexByName = std::move(NewIndex);
	NumIndexed = Record.Plugins.Num();
	LayoutStamp = TakeLayoutStamp();
	int32 Index = 0;
	for (const auto& Entry : Plugins)
	{
		if (!Entry.Value.IsEmpty())
		{
			RememberEntry(Entry.Value, Index++);
		}
	}
}

void FPluginDecisionLog::RememberEntry(const TArray<TSharedRef<FPlugin>>& Versions, int32 Index) const
{
	for (const TSharedRef<FPlugin>& Version : Versions)
	{
		Version->DecisionIndex = Index;
		Version->DecisionStamp = LayoutStamp;
	}
}

void FPluginDecisionLog::BeginPass(const TSet<FString>& ConsideredNames)
{
	Pending.Empty();
	PendingByEntry.clear();
	PendingByName.Empty();
	WalkChains.Empty();
	Requests.Empty();
	Needs.Empty();
	bVersionPromoted = false;
	DisableRequests.Empty();
	bMarked.clear();
	MarkedOrigins.clear();
	// The pass reads the command line and the project again: their requests
	// without effect are found anew.
	Record.IneffectiveRequests.Reset();
	for (const FString& Name : ConsideredNames)
	{
		FPluginDecision* Entry = FindDecision(Name);
		if (Entry && !IsEnabledState(Entry->State))
		{
			Entry->State = EPluginDecisionState::NotRequested;
			Entry->OffReason = EPluginOffReason::None;
			Entry->Reason.Reset();
			Entry->Origin = FPluginRequestOrigin();
			Entry->NeededBy.Reset();
			Entry->Answer.Reset();
		}
	}
}

void FPluginDecisionLog::NoteWalk(const FPluginRequestOrigin& Origin, FPluginWalkNotes& Notes, bool bResolved)
{
	bVersionPromoted = bVersionPromoted || !Notes.Promotions.IsEmpty();
	int32 ChainsIndex = INDEX_NONE;
	// Taken once the walk gives a plugin its origin.
	int32 RequestIndex = INDEX_NONE;
	const auto TakeRequest = [this, &Origin, &RequestIndex]()
	{
		if (RequestIndex == INDEX_NONE)
		{
			if (Requests.IsEmpty() || Requests.Last().Source != Origin.Source || !Requests.Last().Where.Equals(Origin.Where, ESearchCase::CaseSensitive))
			{
				FPluginRequestOrigin& Request = Requests.AddDefaulted_GetRef();
				Request.Source = Origin.Source;
				Request.RootSource = Origin.Source;
				Request.Where = Origin.Where;
			}
			RequestIndex = Requests.Num() - 1;
		}
		return RequestIndex;
	};
	// The pending origin of the request of a plugin of its own.
	const auto OwnRequest = [this, &TakeRequest](const FString& Written, const FString& PluginName, const FPluginDecision* Entry)
	{
		FPending Own;
		Own.Request = TakeRequest();
		Own.bOwnRequest = true;
		if (Entry && Written.Equals(Entry->Name, ESearchCase::CaseSensitive))
		{
			Own.ChainEntry = IndexOf(*Entry);
		}
		else if (Written.Equals(PluginName, ESearchCase::CaseSensitive))
		{
			Own.ChainName = &PluginName;
		}
		else
		{
			Own.OtherChainName = Written;
		}
		return Own;
	};
	for (const FPluginWalkNotes::FPromotion& Promotion : Notes.Promotions)
	{
		VersionChosen(*Promotion.Chosen, Promotion.Reason);
		if (Promotion.Replaced && Promotion.Replaced != Promotion.Chosen)
		{
			VersionPassedOver(*Promotion.Replaced, Promotion.Reason);
		}
	}
	// A long walk's plugins sit anywhere in memory: each step asks for the
	// records, then the entries, then the entries' names of the steps ahead.
	const int32 NumSteps = Notes.Steps.Num();
	for (int32 StepIndex = 0; StepIndex < NumSteps; ++StepIndex)
	{
		PrefetchAhead(StepIndex, NumSteps, NotePrefetchDistance, [&Notes](int32 Place) { return Notes.Steps[Place].Plugin; });
		FPluginWalkStep& Step = Notes.Steps[StepIndex];
		if (Step.OffReason != EPluginOffReason::None)
		{
			// The first filter that kept a plugin off is the one reported;
			// a later selection still wins.
			FPluginDecision* Entry = FindDecision(Step.Name);
			if (Entry && Entry->State == EPluginDecisionState::NotRequested)
			{
				Entry->State = EPluginDecisionState::Disabled;
				Entry->OffReason = Step.OffReason;
				Entry->Reason = Step.Reason;
				Entry->Origin = OriginOfStep(Origin, std::move(Step.Chain));
			}
			continue;
		}
		if (!bResolved || !Step.Plugin || Step.Link == INDEX_NONE)
		{
			continue;
		}
		// A dependency's chain stays in the walk's links, kept from here on.
		if (ChainsIndex == INDEX_NONE && Notes.Links.Num() > 1)
		{
			ChainsIndex = WalkChains.Num();
			FWalkChains& Kept = WalkChains.AddDefaulted_GetRef();
			Kept.First = *Notes.Links[0].Name;
			Kept.Links = std::move(Notes.Links);
		}
		const TArray<FPluginChainLink>& Links = ChainsIndex == INDEX_NONE ? Notes.Links : WalkChains[ChainsIndex].Links;
		const bool bOwnRequest = Links[Step.Link].Parent == INDEX_NONE;
		const FString& Name = Step.Plugin->Name;
		FPluginDecision* Entry = FindDecision(*Step.Plugin);
		if (FPending* Known = FindPending(Entry, Name))
		{
			// Selected before as a dependency: its own request is the decisive one.
			if (bOwnRequest && !Known->bOwnRequest)
			{
				*Known = OwnRequest(*Links[Step.Link].Name, Name, Entry);
			}
			continue;
		}
		if (!Step.bAlreadySelected)
		{
			FPending Selected;
			if (bOwnRequest)
			{
				Selected = OwnRequest(*Links[Step.Link].Name, Name, Entry);
			}
			else
			{
				Selected.Request = TakeRequest();
				Selected.ChainWalk = ChainsIndex;
				Selected.ChainLink = Step.Link;
			}
			if (Entry)
			{
				AddPending(*Entry, std::move(Selected));
			}
			else
			{
				PendingByName.Add(Name, std::move(Selected));
			}
		}
	}
	if (bResolved)
	{
		Needs.Append(std::move(Notes.Needs));
	}
}

void FPluginDecisionLog::NoteFailure(const FPluginRequestOrigin& Origin, const FPluginWalkNotes& Notes, const FString& FailedName,
	EPluginOffReason::Type Why, const FString& FailureText, bool bSwitchedOff)
{
	const TArray<FString>& Chain = Notes.FailedChain;
	// The plugins above the failing reference stay off: the one that
	// references it for the failure itself, those above for that one.
	for (int32 Index = Chain.Num() - 2; Index >= 0; --Index)
	{
		FPluginDecision* Entry = FindDecision(Chain[Index]);
		if (!Entry || IsEnabledState(Entry->State))
		{
			continue;
		}
		TArray<FString> Upper(Chain.GetData(), Index + 1);
		Entry->State = EPluginDecisionState::Disabled;
		Entry->Origin = OriginOfStep(Origin, Upper);
		if (Index == Chain.Num() - 2)
		{
			Entry->OffReason = Why;
			Entry->Reason = FailureText;
		}
		else
		{
			Entry->OffReason = EPluginOffReason::DisabledDependency;
			Entry->Reason = FString::Printf(TEXT("needs '%s', which cannot be enabled (%s)"), *Chain[Index + 1], *FailureText);
		}
	}
	if (bSwitchedOff && !Chain.IsEmpty())
	{
		if (FPluginDecision* Root = FindDecision(Chain[0]); Root && !IsEnabledState(Root->State))
		{
			Root->State = EPluginDecisionState::Disabled;
			Root->OffReason = EPluginOffReason::SwitchedOffByUser;
			Root->Reason = TEXT("switched off in the project by the user: ") + FailureText;
			Root->Origin = OriginOfStep(Origin, TArray<FString>{Chain[0]});
		}
	}
	(void)FailedName;
}

void FPluginDecisionLog::NoteStartupFailure(const FString& PluginName, const FString& Message)
{
	if (Record.FailedPlugin.IsEmpty() && Record.FailureMessage.IsEmpty())
	{
		Record.FailedPlugin = PluginName;
		Record.FailureMessage = Message;
	}
}

void FPluginDecisionLog::NoteDisableRequest(const FString& Request, const FString& PluginName, bool bPluginExists)
{
	if (!bPluginExists)
	{
		Record.IneffectiveRequests.Add({Request, PluginName, FString(TEXT("no plugin of that name"))});
		return;
	}
	DisableRequests.Add({Request, PluginName});
}

void FPluginDecisionLog::NoteExcepted(const FString& PluginName, const FString& Request)
{
	FPluginDecision* Entry = FindDecision(PluginName);
	if (Entry && Entry->State == EPluginDecisionState::NotRequested)
	{
		Entry->OffReason = EPluginOffReason::ExceptedFromEnableAll;
		Entry->Reason = TEXT("left out of -EnableAllPlugins by ") + Request;
	}
}

void FPluginDecisionLog::PrefetchRecord(const FPlugin& Plugin)
{
	__builtin_prefetch(&Plugin.DecisionIndex);
}

const FPluginDecision* FPluginDecisionLog::RememberedEntry(const FPlugin& Plugin) const
{
	if (Plugin.DecisionStamp != LayoutStamp || Plugin.DecisionIndex < 0 || Plugin.DecisionIndex >= Record.Plugins.Num())
	{
		return nullptr;
	}
	return &Record.Plugins[Plugin.DecisionIndex];
}

void FPluginDecisionLog::PrefetchEntry(const FPlugin& Plugin) const
{
	const FPluginDecision* Entry = RememberedEntry(Plugin);
	if (!Entry)
	{
		return;
	}
	__builtin_prefetch(Entry, 1);
	__builtin_prefetch(&Entry->Answer, 1);
	const size_t Index = static_cast<size_t>(Plugin.DecisionIndex);
	if (Index < PendingByEntry.size() && PendingByEntry[Index] != INDEX_NONE)
	{
		__builtin_prefetch(&Pending[PendingByEntry[Index]], 1);
	}
}

void FPluginDecisionLog::PrefetchEntryName(const FPlugin& Plugin) const
{
	if (const FPluginDecision* Entry = RememberedEntry(Plugin))
	{
		__builtin_prefetch(*Entry->Name);
	}
}

void FPluginDecisionLog::NoteMarked(const FPlugin& Plugin, const FString& Answer, bool bEnabled)
{
	FPluginDecision& Entry = Decision(Plugin);
	const int32 Index = IndexOf(Entry);
	if (bMarked.size() <= static_cast<size_t>(Index))
	{
		bMarked.resize(static_cast<size_t>(Record.Plugins.Num()), false);
	}
	bMarked[static_cast<size_t>(Index)] = true;
	const FPending* Selected = FindPending(&Entry, Plugin.Name);
	if (Selected)
	{
		// Each selected plugin is marked once a pass: the entry takes the
		// origin over when the pass ends, where the entries are settled in parallel.
		if (MarkedOrigins.size() <= static_cast<size_t>(Index))
		{
			MarkedOrigins.resize(static_cast<size_t>(Record.Plugins.Num()));
		}
		FMarkedOrigin& Marked = MarkedOrigins[static_cast<size_t>(Index)];
		Marked.Pending = Selected;
		Marked.Request = Selected->Request;
		Marked.ChainWalk = Selected->ChainWalk;
		Marked.ChainLink = Selected->ChainLink;
		Marked.ChainEntry = Selected->ChainEntry;
		Marked.bOwnRequest = Selected->bOwnRequest;
	}
	Entry.Answer = Answer;
	if (bEnabled)
	{
		Entry.State = Selected && !Selected->bOwnRequest ? EPluginDecisionState::EnabledAsDependency : EPluginDecisionState::Enabled;
		Entry.OffReason = EPluginOffReason::None;
		Entry.Reason.Reset();
		return;
	}
	Entry.State = EPluginDecisionState::Disabled;
	Entry.OffReason = EPluginOffReason::EngineVersionDeclined;
	Entry.Reason = FString::Printf(TEXT("made for engine version %s; the answer to loading it anyway was %s"), *Plugin.Descriptor.EngineVersion, *Answer);
}

void FPluginDecisionLog::EndPass(const FPluginMap& Plugins, const TSet<FString>& ConsideredNames, bool bNoEnginePlugins, bool bEngineDefaultsAllowed)
{
	const auto IsEnabled = [&Plugins](const FString& Name)
	{
		const FPlugin* Plugin = FindCurrentPlugin(Plugins, Name);
		return Plugin && Plugin->bEnabled;
	};
	// The names' current versions as they stand now: an explicit version
	// asked for later in the pass may have replaced the one the walk met.
	// Without one, those the walk met are, and no name's versions are read.
	const auto CurrentOf = [this](const TArray<TSharedRef<FPlugin>>* Versions, const FPlugin* Met) -> const FPlugin*
	{
		if (!bVersionPromoted)
		{
			return Met;
		}
		return Versions && !Versions->IsEmpty() ? &Versions->Last().Get() : nullptr;
	};
	// The needs that hold, as the needed plugin's entry and the needer's
	// name. Entries made here are added at the end: the indices stay.
	struct FHeldNeed
	{
		int32 Entry;
		const FString* NeederName;
		const FPlugin* Needed;
	};
	// Each need is settled on its own, in parallel (the plugins sit apart in
	// memory), reading only: a needed plugin whose entry it does not remember
	// is left for the calling thread, which finds or makes those entries in
	// the needs' order, as going through them one by one would.
	constexpr int32 NotHeld = INDEX_NONE;
	constexpr int32 EntryToFind = INDEX_NONE - 1;
	std::vector<FHeldNeed> Held(static_cast<size_t>(Needs.Num()), FHeldNeed{NotHeld, nullptr, nullptr});
	std::atomic<bool> bEntriesToFind{false};
	ParallelFor(TEXT("FPluginDecisionLog::EndPass.Needs"), Needs.Num(), NeedsBatchSize,
		[this, &Held, &CurrentOf, &bEntriesToFind](int32 Index)
		{
			// The plugins a need names sit anywhere in memory: those of a
			// need a few ahead are asked for before they are read.
			if (!bVersionPromoted && Index + SettlePrefetchDistance < Needs.Num())
			{
				const FPluginNeed& Ahead = Needs[Index + SettlePrefetchDistance];
				__builtin_prefetch(Ahead.NeederPlugin ? &Ahead.NeederPlugin->DecisionIndex : nullptr);
				__builtin_prefetch(Ahead.NeededPlugin ? &Ahead.NeededPlugin->DecisionIndex : nullptr);
			}
			const FPluginNeed& Need = Needs[Index];
			const FPlugin* Needer = CurrentOf(Need.Needer, Need.NeederPlugin);
			const FPlugin* Needed = Needer && Needer->bEnabled ? CurrentOf(Need.Needed, Need.NeededPlugin) : nullptr;
			if (!Needed || !Needed->bEnabled)
			{
				return;
			}
			FHeldNeed& Settled = Held[static_cast<size_t>(Index)];
			Settled.NeederName = &Needer->Name;
			Settled.Needed = Needed;
			if (Needed->DecisionStamp == LayoutStamp && Needed->DecisionIndex >= 0 && Needed->DecisionIndex < Record.Plugins.Num())
			{
				Settled.Entry = Needed->DecisionIndex;
				return;
			}
			Settled.Entry = EntryToFind;
			bEntriesToFind.store(true, std::memory_order_relaxed);
		});
	if (bEntriesToFind.load(std::memory_order_relaxed))
	{
		for (FHeldNeed& Need : Held)
		{
			if (Need.Entry == EntryToFind)
			{
				Need.Entry = IndexOf(Decision(*Need.Needed));
			}
		}
	}
	Held.erase(std::remove_if(Held.begin(), Held.end(), [](const FHeldNeed& Need) { return Need.Entry == NotHeld; }), Held.end());
	// The versions are the map's: none is kept past the pass.
	Needs.Empty();
	// Sorted by entry, keeping the order noted within each (a counting sort):
	// each entry's list comes out as it would going through the needs in
	// order, and the record is read front to back, not at random.
	const size_t NumEntries = static_cast<size_t>(Record.Plugins.Num());
	std::vector<int32> Starts(NumEntries + 1, 0);
	for (const FHeldNeed& Need : Held)
	{
		++Starts[static_cast<size_t>(Need.Entry) + 1];
	}
	for (size_t Index = 1; Index <= NumEntries; ++Index)
	{
		Starts[Index] += Starts[Index - 1];
	}
	std::vector<const FString*> NeederNames(Held.size());
	{
		std::vector<int32> Next(Starts.begin(), Starts.end() - 1);
		for (const FHeldNeed& Need : Held)
		{
			NeederNames[static_cast<size_t>(Next[static_cast<size_t>(Need.Entry)]++)] = Need.NeederName;
		}
	}
	// An entry's needers and its reason are its own: the entries are settled
	// in parallel, each as it would be alone.
	const auto ListNeeders = [this, &Starts, &NeederNames](size_t Index)
	{
		if (Starts[Index] == Starts[Index + 1])
		{
			return;
		}
		FPluginDecision& Entry = Record.Plugins[static_cast<int32>(Index)];
		// Room for every needer at once: most are listed.
		Entry.NeededBy.Reserve(Entry.NeededBy.Num() + (Starts[Index + 1] - Starts[Index]));
		TSet<FString> Listed;
		bool bListed = false;
		for (int32 At = Starts[Index]; At < Starts[Index + 1]; ++At)
		{
			const FString& Name = *NeederNames[static_cast<size_t>(At)];
			if (Entry.NeededBy.Num() < NeededByScanLimit)
			{
				Entry.NeededBy.AddUnique(Name);
				continue;
			}
			if (!bListed)
			{
				for (const FString& Known : Entry.NeededBy)
				{
					Listed.Add(Known);
				}
				bListed = true;
			}
			if (Listed.Add(Name))
			{
				Entry.NeededBy.Add(Name);
			}
		}
	};
	// A marked entry's origin, from its request and its chain.
	const auto SettleOrigin = [this](size_t Marked)
	{
		if (Marked >= MarkedOrigins.size() || !MarkedOrigins[Marked].Pending)
		{
			return;
		}
		const FMarkedOrigin& Selected = MarkedOrigins[Marked];
		const FPluginRequestOrigin& Request = Requests[Selected.Request];
		FPluginRequestOrigin& Origin = Record.Plugins[static_cast<int32>(Marked)].Origin;
		Origin.Source = Selected.bOwnRequest ? Request.Source : EPluginRequestSource::Dependency;
		Origin.RootSource = Request.Source;
		Origin.Where = Request.Where;
		if (Selected.ChainWalk != INDEX_NONE)
		{
			Origin.Chain = SpellChain(Selected.ChainWalk, Selected.ChainLink);
		}
		else
		{
			const FPending& Own = *Selected.Pending;
			Origin.Chain = {Selected.ChainEntry != INDEX_NONE ? Record.Plugins[Selected.ChainEntry].Name
															 : Own.ChainName ? *Own.ChainName : Own.OtherChainName};
		}
	};
	// A marked entry that is enabled: the request's phrase (none for a
	// dependency), then who needs it: without needers of its own, the plugin
	// above it in its chain. Written in one go, into a string sized for it.
	const auto SettleReason = [this](size_t Marked)
	{
		if (Marked >= bMarked.size() || !bMarked[Marked])
		{
			return;
		}
		FPluginDecision& Entry = Record.Plugins[static_cast<int32>(Marked)];
		if (!IsEnabledState(Entry.State))
		{
			return;
		}
		const bool bAsDependency = Entry.State == EPluginDecisionState::EnabledAsDependency;
		const TArray<FString>& Chain = Entry.Origin.Chain;
		const FString* Above = Entry.NeededBy.IsEmpty() && Chain.Num() >= 2 ? &Chain[Chain.Num() - 2] : nullptr;
		const bool bNeeded = !Entry.NeededBy.IsEmpty() || Above;
		const FRequestPhrase Phrase = bAsDependency ? FRequestPhrase() : RequestPhrase(Entry.Origin);
		const TCHAR* const Lead = bAsDependency ? TEXT("needed by ") : TEXT("; needed by ");
		int32 Length = Phrase.Len();
		if (bNeeded)
		{
			Length += FCString::Strlen(Lead);
			if (Above)
			{
				Length += Above->Len();
			}
			for (const FString& Name : Entry.NeededBy)
			{
				Length += Name.Len() + 2;
			}
		}
		Entry.Reason.Reset();
		Entry.Reason.Reserve(Length);
		Phrase.AppendTo(Entry.Reason);
		if (!bNeeded)
		{
			return;
		}
		Entry.Reason += Lead;
		if (Above)
		{
			Entry.Reason += *Above;
			return;
		}
		for (int32 Index = 0; Index < Entry.NeededBy.Num(); ++Index)
		{
			if (Index > 0)
			{
				Entry.Reason += TEXT(", ");
			}
			Entry.Reason += Entry.NeededBy[Index];
		}
	};
	ParallelFor(TEXT("FPluginDecisionLog::EndPass.PF"), static_cast<int32>(NumEntries), SettleBatchSize,
		[this, &ListNeeders, &SettleOrigin, &SettleReason, &Starts, &NeederNames, NumEntries](int32 Index)
		{
			// The needers' names are in their plugins' records, anywhere in
			// memory: each entry asks for those of the entries a little
			// ahead, the strings first, then their text.
			const auto ForNeedersOf = [&Starts, &NeederNames](size_t Ahead, auto&& Prefetch)
			{
				const int32 Last = std::min(Starts[Ahead + 1], Starts[Ahead] + NeededByScanLimit);
				for (int32 At = Starts[Ahead]; At < Last; ++At)
				{
					Prefetch(*NeederNames[static_cast<size_t>(At)]);
				}
			};
			const size_t Near = static_cast<size_t>(Index) + SettlePrefetchDistance;
			if (Near + SettlePrefetchDistance < NumEntries)
			{
				ForNeedersOf(Near + SettlePrefetchDistance, [](const FString& Name) { __builtin_prefetch(&Name); });
				// The entry itself, up to its needers: what settling writes.
				const FPluginDecision& Ahead = Record.Plugins[static_cast<int32>(Near + SettlePrefetchDistance)];
				__builtin_prefetch(&Ahead, 1);
				__builtin_prefetch(&Ahead.Origin.Where, 1);
				__builtin_prefetch(&Ahead.NeededBy, 1);
			}
			if (Near < NumEntries)
			{
				ForNeedersOf(Near, [](const FString& Name) { __builtin_prefetch(*Name); });
				// The entry's own name, which its chain most often is.
				__builtin_prefetch(*Record.Plugins[static_cast<int32>(Near)].Name);
			}
			SettleOrigin(static_cast<size_t>(Index));
			ListNeeders(static_cast<size_t>(Index));
			SettleReason(static_cast<size_t>(Index));
		});
	for (const FDisableRequest& Request : DisableRequests)
	{
		if (!IsEnabled(Request.PluginName))
		{
			continue;
		}
		const FPluginDecision& Entry = Decision(*FindCurrentPlugin(Plugins, Request.PluginName));
		const FString Why = Entry.NeededBy.IsEmpty() ? Entry.Reason : TEXT("still required by ") + JoinNames(Entry.NeededBy, TEXT(", "));
		Record.IneffectiveRequests.Add({Request.Request, Request.PluginName, Why});
	}
	// Each entry is settled on its own, so the record is gone through in its
	// order, and only the entries still without a reason are looked up among
	// the considered names: after a pass that enabled most plugins, few.
	for (FPluginDecision& Candidate : Record.Plugins)
	{
		FPluginDecision* Entry = &Candidate;
		if (Entry->State != EPluginDecisionState::NotRequested || !Entry->Reason.IsEmpty() || !ConsideredNames.Contains(Entry->Name))
		{
			continue;
		}
		const FPlugin* Plugin = FindCurrentPlugin(Plugins, Entry->Name);
		if (!Plugin)
		{
			continue;
		}
		if (bNoEnginePlugins)
		{
			Entry->OffReason = EPluginOffReason::NoEnginePlugins;
			Entry->Reason = TEXT("-NoEnginePlugins leaves out the project's references and the plugins enabled by default");
		}
		else if (Plugin->DefaultsToEnabled(true) && !Plugin->DefaultsToEnabled(bEngineDefaultsAllowed))
		{
			Entry->Reason = TEXT("enabled by default, but the project turns the engine's defaults off");
		}
		else
		{
			Entry->Reason = TEXT("not enabled by default, and nothing requests it");
		}
	}
}

void FPluginDecisionLog::NoteModule(const FPlugin& Plugin, const FModuleDecision& Module)
{
	FPluginDecision& Entry = Decision(Plugin);
	for (FModuleDecision& Known : Entry.Modules)
	{
		if (Known.Name == Module.Name)
		{
			Known = Module;
			return;
		}
	}
	Entry.Modules.Add(Module);
}

void FPluginDecisionLog::NoteRunTimeMount(const FPlugin& Plugin, bool bMounted)
{
	FPluginDecision& Entry = Decision(Plugin);
	Entry.OffReason = bMounted ? EPluginOffReason::None : EPluginOffReason::Other;
	Entry.State = bMounted ? EPluginDecisionState::Enabled : EPluginDecisionState::Disabled;
	Entry.Origin = FPluginRequestOrigin();
	Entry.Origin.Source = EPluginRequestSource::RunTimeMount;
	Entry.Origin.RootSource = EPluginRequestSource::RunTimeMount;
	Entry.Origin.Chain = {Plugin.Name};
	Entry.Reason = bMounted ? FString(TEXT("mounted while the engine runs")) : FString(TEXT("unmounted while the engine runs"));
}

void FPluginDecisionLog::NotePhase(ELoadingPhase::Type Phase, double Seconds, bool bSucceeded)
{
	Record.Phases.Add({Phase, Seconds, bSucceeded});
}
