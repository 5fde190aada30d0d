#pragma once

// FPluginEnabling: one request of the configuration pass (a name to enable
// or disable, or a project reference) resolved with its dependencies for the
// environment's target and project. When a required plugin cannot be enabled
// it reports: an unattended run ends with a fatal line, otherwise the user is
// asked whether to switch the requesting plugin off in the project.

#include "Interfaces/IPluginDecisions.h"
#include "PluginDecisionLog.h"
#include "PluginEnablingIndex.h"
#include "PluginMap.h"
#include "PluginResolution.h"

#include <functional>

class FPluginDecisionLog;
class IPluginEnvironment;
enum class EConfigurePluginResultCode : int32;
struct FPluginReferenceDescriptor;

class FPluginEnabling
{
public:
	// With Decisions, what each request meets is kept in the decision record.
	FPluginEnabling(IPluginEnvironment& InEnvironment, FPluginMap& InPlugins, FPluginDecisionLog* InDecisions = nullptr)
		: Environment(InEnvironment)
		, Plugins(InPlugins)
		, Decisions(InDecisions)
	{
	}

	// Adds the plugins the request enables to SelectedPlugins, in the order
	// they are resolved, or nothing when it fails. True when it was resolved,
	// or when the user agreed to switch the requesting plugin off; false when
	// a required plugin cannot be enabled and the pass must stop. Origin says
	// where the request came from, for the record.
	bool EnableRequest(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins& SelectedPlugins,
		const FPluginRequestOrigin& Origin = FPluginRequestOrigin());
	// The same for a selection kept only as a list, its names in the index
	// given to UseIndex (which every request of that selection is made
	// through); the walks look no filed name up. FirstFiled, when given, is
	// FirstReference as the index resolved it.
	bool EnableRequest(const FPluginReferenceDescriptor& FirstReference, TArray<FPlugin*>& SelectedInOrder, const FPluginRequestOrigin& Origin,
		const FPluginEnablingIndex::FFiledReference* FirstFiled = nullptr);

	// The index of the requests made with a selection list: built for the
	// plugins of this enabling, before the first of them.
	void UseIndex(FPluginEnablingIndex& InIndex);

	// Called just before a failed request switches the requesting plugin off
	// in the current project (empty: nothing is called), so a caller going
	// through the project's references can keep them as they were.
	void SetBeforeProjectChange(std::function<void()> InBeforeProjectChange) { BeforeProjectChange = std::move(InBeforeProjectChange); }

private:
	// Either SelectedByName, or SelectedInOrder with the index's names.
	bool EnableRequestInto(const FPluginReferenceDescriptor& FirstReference, FSelectedPlugins* SelectedByName, TArray<FPlugin*>* SelectedInOrder,
		const FPluginRequestOrigin& Origin, const FPluginEnablingIndex::FFiledReference* FirstFiled);
	// Offers the marketplace page of a missing plugin; true when it was opened.
	bool AskToDownloadMissingPlugin(const FString& PluginName, const FString& MarketplaceURL);
	// Asks whether to switch PluginName off in the current project because of
	// the failure Code at FailedName, and does so on yes.
	bool AskToDisablePluginInProject(EConfigurePluginResultCode Code, const FString& PluginName, const FString& FailedName);

	IPluginEnvironment& Environment;
	FPluginMap& Plugins;
	FPluginDecisionLog* Decisions = nullptr;
	// The target's names and flags, taken from the environment by the first
	// request: a pass makes thousands of requests for the same target.
	FPluginResolutionTarget Target;
	bool bTargetTaken = false;
	// The notes of the request being resolved, emptied for each one so
	// their arrays keep their room from request to request.
	FPluginWalkNotes Notes;
	// See UseIndex.
	FPluginEnablingIndex* Index = nullptr;
	std::function<void()> BeforeProjectChange;
};
