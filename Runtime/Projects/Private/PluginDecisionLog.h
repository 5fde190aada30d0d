#pragma once

// FPluginDecisionLog: keeps the plugin manager's decision record while the
// components decide. Discovery tells it which version of a name was chosen
// and why the others were passed over; the enabling of a request tells it
// what the walk met (a plugin selected with its chain, a reference filtered
// out, a failure), and the configuration pass settles each plugin's final
// state from what was selected, enabled or declined; module loading tells it
// each module's outcome. Nothing is worked out afterwards from the final
// flags alone.

#include "Containers/HashIndex.h"
#include "Containers/Set.h"
#include "Interfaces/IPluginDecisions.h"
#include "PluginMap.h"

#include <vector>

// One link of a walk's chains: a queued reference's name and the link of
// the reference that queued it (INDEX_NONE: the first reference).
struct FPluginChainLink
{
	const FString* Name = nullptr;
	int32 Parent = INDEX_NONE;
};

// What one walk met, for the record.
struct FPluginWalkStep
{
	// For a reference passed over: its name, and the chain from the first
	// reference down to this one, both included.
	FString Name;
	TArray<FString> Chain;
	// For a plugin selected (or selected before): where its chain starts in
	// the walk's links, from this one up.
	int32 Link = INDEX_NONE;
	// None: the walk selected it; otherwise why it passed the reference over.
	EPluginOffReason::Type OffReason = EPluginOffReason::None;
	FString Reason;
	// The first reference named a plugin selected before this walk.
	bool bAlreadySelected = false;
	// The plugin selected (or selected before); null for a reference passed over.
	const FPlugin* Plugin = nullptr;
};

// A plugin the walk selected and a name its descriptor references, as the
// versions filed under each name: the map's own arrays, which stay put while
// the configuration pass runs (it adds and removes no name), so the pass
// settles who needs whom at its end without looking either name up again.
struct FPluginNeed
{
	const TArray<TSharedRef<FPlugin>>* Needer = nullptr;
	const TArray<TSharedRef<FPlugin>>* Needed = nullptr;
	// The current versions when the walk met them: still the current ones
	// unless the pass made an explicit version current since.
	const FPlugin* NeederPlugin = nullptr;
	const FPlugin* NeededPlugin = nullptr;
};

struct FPluginWalkNotes
{
	// Given: the request, whose phrase names the first reference in reasons
	// ("-DisablePlugins=Foo", "the project's reference"); spelled out only
	// by a reason that needs it.
	const FPluginRequestOrigin* Request = nullptr;

	TArray<FPluginWalkStep> Steps;
	// Every queued reference, in queue order; the first names the request.
	TArray<FPluginChainLink> Links;
	// For the plugins the walk selected, each filed name their descriptors reference.
	TArray<FPluginNeed> Needs;
	// Explicitly requested versions made current: (the version, the one it replaced, why).
	struct FPromotion
	{
		const FPlugin* Chosen = nullptr;
		const FPlugin* Replaced = nullptr;
		FString Reason;
	};
	TArray<FPromotion> Promotions;
	// When the walk failed: the chain down to the failing reference.
	TArray<FString> FailedChain;

	// Empty notes for a walk of Origin's request; the arrays keep their room.
	void Reset(const FPluginRequestOrigin& Origin)
	{
		Request = &Origin;
		Steps.Reset();
		Links.Reset();
		Needs.Reset();
		Promotions.Reset();
		FailedChain.Reset();
	}
};

class FPluginDecisionLog
{
public:
	explicit FPluginDecisionLog(FPluginDecisionRecord& InRecord);

	FPluginDecisionRecord& GetRecord() { return Record; }
	// The entry for Name, made when there is none yet.
	FPluginDecision& Decision(const FString& Name);
	// The same for a plugin's name; the plugin remembers where its entry is.
	FPluginDecision& Decision(const FPlugin& Plugin);

	// Discovery: a version became the current one of its name, or was passed over.
	void VersionChosen(const FPlugin& Plugin, const FString& Reason);
	// The entry VersionChosen makes for a name seen for the first time; made
	// by discovery on the thread that read the descriptor, so filing only
	// moves it in.
	static FPluginDecision MakeFirstEntry(const FPlugin& Plugin, const FString& Reason);
	// VersionChosen for the first version of a name, with Made from
	// MakeFirstEntry for the same plugin and reason: taken over when the name
	// has no entry yet.
	void VersionChosen(const FPlugin& Plugin, const FString& Reason, FPluginDecision&& Made);
	// Room for Count more entries, so filing does not move them.
	void ReserveEntries(int32 Count);
	void VersionPassedOver(const FPlugin& Plugin, const FString& Reason);
	// Forgets the versions that are no longer filed under their name.
	void ForgetVersionsNotIn(const FPluginMap& Plugins);
	// One entry per filed name, in the map's order (the order ListAllPlugins
	// gives); the chosen flags follow the current versions, and each entry
	// lists its current version's modules.
	void Sync(const FPluginMap& Plugins);

	// The configuration pass, over the names it considers (their earlier
	// decisions are forgotten unless the plugin is enabled).
	void BeginPass(const TSet<FString>& ConsideredNames);
	// A request of the pass; Origin says where it came from. The chains and
	// the needs of the steps are taken over (the failure chain is left).
	void NoteWalk(const FPluginRequestOrigin& Origin, FPluginWalkNotes& Notes, bool bResolved);
	// A failed request: the kept-off plugins of the chain, and whether the user switched the requesting plugin off.
	void NoteFailure(const FPluginRequestOrigin& Origin, const FPluginWalkNotes& Notes, const FString& FailedName, EPluginOffReason::Type Why,
		const FString& FailureText, bool bSwitchedOff);
	// The first failure that stops start-up (kept once).
	void NoteStartupFailure(const FString& PluginName, const FString& Message);
	// A disable request, to report when it has no effect.
	void NoteDisableRequest(const FString& Request, const FString& PluginName, bool bPluginExists);
	// A name left out of "-EnableAllPlugins" by "-ExceptPlugins=".
	void NoteExcepted(const FString& PluginName, const FString& Request);
	// Ask for what noting a walk or marking will read of Plugin, a few
	// plugins before it is noted, each step once the one before it has
	// arrived: the plugin's entry and pending origin (PrefetchEntry), then
	// the entry's name (PrefetchEntryName). They change nothing.
	void PrefetchEntry(const FPlugin& Plugin) const;
	void PrefetchEntryName(const FPlugin& Plugin) const;
	// The same for a run of plugins noted in order, in three steps a few
	// plugins apart: the record (where its entry is) of the plugin
	// 3 * Distance places after At, the entry of the one 2 * Distance after,
	// and the entry's name of the one Distance after. PluginAt(Place) gives
	// the plugin at a place under Num (null: none).
	template <typename PluginAtType>
	void PrefetchAhead(int32 At, int32 Num, int32 Distance, PluginAtType&& PluginAt) const
	{
		const auto Ahead = [At, Num, Distance, &PluginAt](int32 Steps) -> const FPlugin*
		{
			const int32 Place = At + Steps * Distance;
			return Place < Num ? PluginAt(Place) : nullptr;
		};
		if (const FPlugin* Plugin = Ahead(3))
		{
			PrefetchRecord(*Plugin);
		}
		if (const FPlugin* Plugin = Ahead(2))
		{
			PrefetchEntry(*Plugin);
		}
		if (const FPlugin* Plugin = Ahead(1))
		{
			PrefetchEntryName(*Plugin);
		}
	}
	// The engine-version check of a selected plugin: the question's answer
	// (empty when none was asked) and whether the plugin was enabled.
	void NoteMarked(const FPlugin& Plugin, const FString& Answer, bool bEnabled);
	// Settles what the pass left: who needs whom, the reasons of enabled
	// plugins, requests without effect, and why the others were not requested.
	void EndPass(const FPluginMap& Plugins, const TSet<FString>& ConsideredNames, bool bNoEnginePlugins, bool bEngineDefaultsAllowed);

	// A module of an enabled plugin, after its phase was loaded.
	void NoteModule(const FPlugin& Plugin, const FModuleDecision& Module);
	// A plugin mounted or unmounted while the engine runs.
	void NoteRunTimeMount(const FPlugin& Plugin, bool bMounted);
	void NotePhase(ELoadingPhase::Type Phase, double Seconds, bool bSucceeded);

private:
	struct FPending;

	FPluginDecision* FindDecision(const FString& Name);
	// The entry of the plugin's name, or null, through what the plugin remembers.
	FPluginDecision* FindDecision(const FPlugin& Plugin);
	// Tells the versions of one name that their entry is at Index.
	void RememberEntry(const TArray<TSharedRef<FPlugin>>& Versions, int32 Index) const;
	int32 IndexOf(const FPluginDecision& Entry) const { return static_cast<int32>(&Entry - Record.Plugins.GetData()); }
	// The part of Plugin's record that says where its entry is.
	static void PrefetchRecord(const FPlugin& Plugin);
	// The entry Plugin remembers from this layout, or null; looks nothing up.
	const FPluginDecision* RememberedEntry(const FPlugin& Plugin) const;
	// The pending origin of the plugin whose entry is Entry (null when it has none yet).
	FPending* FindPending(const FPluginDecision* Entry, const FString& Name);
	void AddPending(const FPluginDecision& Entry, FPending&& Selected);
	// The names from a kept walk's first reference down to Link.
	TArray<FString> SpellChain(int32 Walk, int32 Link) const;
	// Whether the record holds exactly one entry per filed name, in the map's
	// order; if so, OutVersionsByEntry gives each entry's filed versions.
	bool FindInMapOrder(const FPluginMap& Plugins, std::vector<const TArray<TSharedRef<FPlugin>>*>& OutVersionsByEntry) const;

	// The entry of Name (hashing to NameHash), or INDEX_NONE.
	int32 FindEntryIndex(const FString& Name, uint32 NameHash) const;
	// Files a new entry of Name at the record's end; gives its index.
	int32 AddEntryIndex(const FString& Name, uint32 NameHash);

	FPluginDecisionRecord& Record;
	// The record's entries by the hash of their names (ignoring case): the
	// entries hold the names, so filing a name copies no key, and a probe
	// reads one flat array.
	FHashIndex IndexByName;
	// How many entries IndexByName holds (one per entry while the record is
	// the log's own).
	int32 NumIndexed = 0;
	// Tells the entry indices plugins remember from this log's present layout
	// from those of another log or of a layout before the record was reordered.
	uint32 LayoutStamp = 0;
	// Per pass: the selected plugins' origins (true: a request of its own), by
	// their entry's index, and by name for a plugin without an entry yet.
	struct FPending
	{
		// The request's origin among the pass's Requests.
		int32 Request = INDEX_NONE;
		bool bOwnRequest = false;
		// For its own request, the one name of its chain as the request wrote
		// it: the plugin's own name (pointed to) unless the request spelled it
		// otherwise (then kept here).
		const FString* ChainName = nullptr;
		FString OtherChainName;
		// Or, when the request wrote the name as the plugin's entry spells
		// it, that entry's index: the entry is at hand when the pass settles
		// it, the plugin's record is not.
		int32 ChainEntry = INDEX_NONE;
		// For a dependency, its chain, spelled out when the plugin is marked:
		// most plugins selected as dependencies have a request of their own
		// later, which replaces the chain.
		int32 ChainWalk = INDEX_NONE;
		int32 ChainLink = INDEX_NONE;
	};
	// The links of the pass's walks that pending chains point into, with
	// each walk's first name (its first reference may not outlive the walk;
	// the other names are in the walked plugins' descriptors).
	struct FWalkChains
	{
		FString First;
		TArray<FPluginChainLink> Links;
	};
	TArray<FWalkChains> WalkChains;
	// The origins of the pass's requests, without chains; requests in a row
	// from the same place (every project reference) share one, and each
	// entry's origin is spelled out from it only when the pass ends.
	TArray<FPluginRequestOrigin> Requests;
	// In the order noted; found through the entry's index (INDEX_NONE: none),
	// which every walk step and every marked plugin looks up.
	TArray<FPending> Pending;
	std::vector<int32> PendingByEntry;
	TMap<FString, FPending> PendingByName;
	// Settled, and let go, by EndPass.
	TArray<FPluginNeed> Needs;
	// An explicit version was made current during the pass.
	bool bVersionPromoted = false;
	struct FDisableRequest
	{
		FString Request;
		FString PluginName;
	};
	TArray<FDisableRequest> DisableRequests;
	// By entry: whether the entry's plugin was marked in this pass.
	std::vector<bool> bMarked;
	// By entry: the origin a marked entry takes when the pass ends (Pending
	// null: none). What settling reads of it is copied here when the entry is
	// marked, so the pass's end goes through these in the entries' order
	// instead of reading the pending origins in the order they were noted.
	struct FMarkedOrigin
	{
		const FPending* Pending = nullptr;
		int32 Request = INDEX_NONE;
		int32 ChainWalk = INDEX_NONE;
		int32 ChainLink = INDEX_NONE;
		int32 ChainEntry = INDEX_NONE;
		bool bOwnRequest = false;
	};
	std::vector<FMarkedOrigin> MarkedOrigins;
};
