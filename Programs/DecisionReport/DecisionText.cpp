/*
 * Turns the decision record into phrases and lines for people, and its enumerations into fixed
 * names. Small phrase builders sit at the bottom: DescribeRequestOrigin words a request, and
 * DescribeDecision picks between a recorded reason and a phrase made from the state, the off
 * reason and the request. The line formatters wrap those phrases, and FormatWhy and FormatFailure
 * gather whole lines for one plugin or one failure. Nothing here changes the record or keeps state
 * between calls, so the functions can be called in any order.
 */
#include "DecisionText.h"

#include "Descriptors/PluginReferenceDescriptor.h"
#include "Misc/BuildTypes.h"

namespace
{
	// For lists whose order carries no meaning, such as needers or searched folders; chains use
	// JoinChain's arrow instead.
	FString JoinNames(const TArray<FString>& Names)
	{
		return JoinChain(Names, TEXT(", "));
	}

	// The plugins that pulled this one in: the manager's list, else the link
	// before it in the chain.
	TArray<FString> NeededBy(const FPluginDecision& Decision)
	{
		if (!Decision.NeededBy.IsEmpty())
		{
			return Decision.NeededBy;
		}
		const TArray<FString>& Chain = Decision.Origin.Chain;
		// A chain ends in the plugin itself, so the link before it is Last(1), counted from the
		// end. For ArenaRules -> OnlineCore that gives ArenaRules. A chain of one has no such
		// link, and Last(1) would reach outside it, hence the test for two.
		if (Chain.Num() >= 2)
		{
			return TArray<FString>{Chain.Last(1)};
		}
		return {};
	}

	// Used for the Disabled state when the record holds no reason of its own. The phrases carry no
	// capital or full stop because callers put them in brackets or after a colon.
	FString DescribeOffReason(const FPluginDecision& Decision)
	{
		switch (Decision.OffReason)
		{
		// DescribeRequestOrigin returns a noun phrase, so it can follow "by": with an empty Where,
		// a command-line disable reads "switched off by the command-line option -DisablePlugins=".
		case EPluginOffReason::DisabledByRequest: return FString(TEXT("switched off by ")) + DescribeRequestOrigin(Decision.Origin);
		case EPluginOffReason::PlatformDenied: return FString(TEXT("the reference excludes this platform"));
		case EPluginOffReason::TargetDenied: return FString(TEXT("the reference excludes this target"));
		case EPluginOffReason::TargetTypeDenied: return FString(TEXT("the reference excludes this target type"));
		case EPluginOffReason::ConfigurationDenied: return FString(TEXT("the reference excludes this configuration"));
		case EPluginOffReason::ProgramDenied: return FString(TEXT("not for this program"));
		case EPluginOffReason::EngineVersionDeclined:
			// The plus binds tighter than the conditional, so the answer is joined to the second
			// phrase alone. An answer of "No" gives "made for another engine version; answered
			// No".
			return Decision.Answer.IsEmpty() ? FString(TEXT("made for another engine version"))
											 : FString(TEXT("made for another engine version; answered ")) + Decision.Answer;
		case EPluginOffReason::Sealed: return FString(TEXT("a sealed plugin does not list it"));
		case EPluginOffReason::Disallowed: return FString(TEXT("the plugin that asks for it disallows it"));
		case EPluginOffReason::NotEnterpriseProject: return FString(TEXT("an Enterprise plugin, and this is not an Enterprise project"));
		case EPluginOffReason::MissingDependency: return FString(TEXT("a plugin it needs is missing"));
		case EPluginOffReason::DisabledDependency: return FString(TEXT("a plugin it needs could not be enabled"));
		case EPluginOffReason::SwitchedOffByUser: return FString(TEXT("switched off in the project after a failure"));
		case EPluginOffReason::ExceptedFromEnableAll: return FString(TEXT("named by -ExceptPlugins="));
		case EPluginOffReason::NoEnginePlugins: return FString(TEXT("an engine plugin, and -NoEnginePlugins is on"));
		case EPluginOffReason::VersionNotFound: return FString(TEXT("the version asked for is not installed"));
		// Both values say nothing more exact, so they share the general phrase below.
		case EPluginOffReason::None:
		case EPluginOffReason::Other: break;
		}
		return FString(TEXT("not enabled"));
	}

	// Words why a plugin is on. A plugin that is on purely as a dependency is explained by its
	// needers; otherwise the request comes first and the needers are added after it.
	FString DescribeEnabled(const FPluginDecision& Decision)
	{
		const FPluginRequestOrigin& Origin = Decision.Origin;
		const TArray<FString> Needers = NeededBy(Decision);
		// Either the state or the request source is enough to treat the plugin as a dependency.
		// Here the needers may come from the chain, so an empty NeededBy with the chain ArenaRules
		// -> OnlineCore still gives "needed by ArenaRules".
		if (Decision.State == EPluginDecisionState::EnabledAsDependency || Origin.Source == EPluginRequestSource::Dependency)
		{
			return Needers.IsEmpty() ? FString(TEXT("needed by another plugin")) : FString(TEXT("needed by ")) + JoinNames(Needers);
		}
		FString Text;
		switch (Origin.Source)
		{
		case EPluginRequestSource::CommandLineEnable:
			// Where, when filled, stands for the whole option text and replaces the bare option
			// name instead of following it.
			Text = FString(TEXT("requested by ")) + (Origin.Where.IsEmpty() ? FString(TEXT("-EnablePlugins=")) : Origin.Where);
			break;
		case EPluginRequestSource::CommandLineEnableAll: Text = FString(TEXT("requested by -EnableAllPlugins")); break;
		case EPluginRequestSource::ProjectReference: Text = FString(TEXT("the project's reference enables it")); break;
		case EPluginRequestSource::EnabledByDefault: Text = FString(TEXT("enabled by default")); break;
		case EPluginRequestSource::RunTimeMount: Text = FString(TEXT("mounted while the engine runs")); break;
		// Dependency has already returned above; it is listed so that the switch names each source
		// and a compiler can warn when a new one is added. The other two say nothing about why the
		// plugin is on.
		case EPluginRequestSource::CommandLineDisable:
		case EPluginRequestSource::Dependency:
		case EPluginRequestSource::None: Text = FString(TEXT("enabled")); break;
		}
		// Tests the recorded list, not Needers: a plugin with a request of its own should not be
		// called needed just because its chain has an earlier link.
		if (!Decision.NeededBy.IsEmpty())
		{
			Text += TEXT("; needed by ");
			Text += JoinNames(Decision.NeededBy);
		}
		return Text;
	}

	// The library a module lives in, as the module manager names it.
	FString LibraryName(const FString& ModuleName)
	{
		// ArenaRules becomes libArenaRules.so. FormatModuleLine looks for this name in the
		// loader's error, so it has to match the real file name.
		return FString(TEXT("lib")) + ModuleName + TEXT(".so");
	}

	// Adds one key with its list in descriptor form: PlatformAllowList with Linux and Mac adds ,
	// "PlatformAllowList": ["Linux", "Mac"]. The text starts with a comma, so something must
	// already stand before it. An empty list adds nothing, key included.
	void AppendList(FString& Text, const TCHAR* Key, const TArray<FString>& Values)
	{
		if (Values.IsEmpty())
		{
			return;
		}
		Text += FString::Printf(TEXT(", \"%s\": ["), Key);
		for (int32 Index = 0; Index < Values.Num(); ++Index)
		{
			Text += FString::Printf(TEXT("%s\"%s\""), Index > 0 ? TEXT(", ") : TEXT(""), *Values[Index]);
		}
		Text += TEXT("]");
	}

	// Makes AppendList usable for lists of enumerators. It needs a LexToString overload for the
	// element type that gives text an FString can be built from.
	template <typename EnumType>
	TArray<FString> EnumNames(const TArray<EnumType>& Values)
	{
		TArray<FString> Names;
		for (const EnumType Value : Values)
		{
			Names.Add(FString(LexToString(Value)));
		}
		return Names;
	}
}

// Returns string literals, so the pointer stays valid and must not be freed. The JSON report
// writes these names, which makes changing one a change for its readers. A value outside the
// enumeration gives "Unknown" instead of a null pointer.
const TCHAR* LexToString(EPluginRequestSource::Type Source)
{
	switch (Source)
	{
	case EPluginRequestSource::None: return TEXT("None");
	case EPluginRequestSource::CommandLineEnable: return TEXT("CommandLineEnable");
	case EPluginRequestSource::CommandLineEnableAll: return TEXT("CommandLineEnableAll");
	case EPluginRequestSource::CommandLineDisable: return TEXT("CommandLineDisable");
	case EPluginRequestSource::ProjectReference: return TEXT("ProjectReference");
	case EPluginRequestSource::EnabledByDefault: return TEXT("EnabledByDefault");
	case EPluginRequestSource::Dependency: return TEXT("Dependency");
	case EPluginRequestSource::RunTimeMount: return TEXT("RunTimeMount");
	}
	return TEXT("Unknown");
}

// FormatWhy shows these names in its State line, and the JSON report writes them as State.
const TCHAR* LexToString(EPluginDecisionState::Type State)
{
	switch (State)
	{
	case EPluginDecisionState::NotRequested: return TEXT("NotRequested");
	case EPluginDecisionState::Enabled: return TEXT("Enabled");
	case EPluginDecisionState::EnabledAsDependency: return TEXT("EnabledAsDependency");
	case EPluginDecisionState::Disabled: return TEXT("Disabled");
	}
	return TEXT("Unknown");
}

// Gives the exact cause by name where DescribeOffReason gives a phrase. A new reason needs an
// entry in both switches, or it shows as "Unknown" here and "not enabled" there.
const TCHAR* LexToString(EPluginOffReason::Type Reason)
{
	switch (Reason)
	{
	case EPluginOffReason::None: return TEXT("None");
	case EPluginOffReason::DisabledByRequest: return TEXT("DisabledByRequest");
	case EPluginOffReason::PlatformDenied: return TEXT("PlatformDenied");
	case EPluginOffReason::TargetDenied: return TEXT("TargetDenied");
	case EPluginOffReason::TargetTypeDenied: return TEXT("TargetTypeDenied");
	case EPluginOffReason::ConfigurationDenied: return TEXT("ConfigurationDenied");
	case EPluginOffReason::ProgramDenied: return TEXT("ProgramDenied");
	case EPluginOffReason::EngineVersionDeclined: return TEXT("EngineVersionDeclined");
	case EPluginOffReason::Sealed: return TEXT("Sealed");
	case EPluginOffReason::Disallowed: return TEXT("Disallowed");
	case EPluginOffReason::NotEnterpriseProject: return TEXT("NotEnterpriseProject");
	case EPluginOffReason::MissingDependency: return TEXT("MissingDependency");
	case EPluginOffReason::DisabledDependency: return TEXT("DisabledDependency");
	case EPluginOffReason::SwitchedOffByUser: return TEXT("SwitchedOffByUser");
	case EPluginOffReason::ExceptedFromEnableAll: return TEXT("ExceptedFromEnableAll");
	case EPluginOffReason::NoEnginePlugins: return TEXT("NoEnginePlugins");
	case EPluginOffReason::VersionNotFound: return TEXT("VersionNotFound");
	case EPluginOffReason::Other: return TEXT("Other");
	}
	return TEXT("Unknown");
}

// Names the outcome for the JSON report; FormatModuleLine has its own wording for people.
const TCHAR* LexToString(EModuleOutcome::Type Outcome)
{
	switch (Outcome)
	{
	case EModuleOutcome::Pending: return TEXT("Pending");
	case EModuleOutcome::Loaded: return TEXT("Loaded");
	case EModuleOutcome::NotForThisTarget: return TEXT("NotForThisTarget");
	case EModuleOutcome::Failed: return TEXT("Failed");
	}
	return TEXT("Unknown");
}

// NotRequested and Disabled both count as off. The line formatters ask here so that a dependency
// is shown as enabled too.
bool IsEnabledState(EPluginDecisionState::Type State)
{
	return State == EPluginDecisionState::Enabled || State == EPluginDecisionState::EnabledAsDependency;
}

FString JoinChain(const TArray<FString>& Names, const TCHAR* Separator)
{
	FString Text;
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		// The separator goes before every name but the first, so one name stands alone and an
		// empty list gives an empty string.
		if (Index > 0)
		{
			Text += Separator;
		}
		Text += Names[Index];
	}
	return Text;
}

// Returns a noun phrase that fits after "switched off by" as well as after "Request:". Where is
// read in two ways: for the command line it is the option text itself, for the project and the
// default it is the place the request was found.
FString DescribeRequestOrigin(const FPluginRequestOrigin& Origin)
{
	switch (Origin.Source)
	{
	case EPluginRequestSource::CommandLineEnable:
		return FString(TEXT("the command-line option ")) + (Origin.Where.IsEmpty() ? FString(TEXT("-EnablePlugins=")) : Origin.Where);
	case EPluginRequestSource::CommandLineEnableAll: return FString(TEXT("the command-line option -EnableAllPlugins"));
	case EPluginRequestSource::CommandLineDisable:
		return FString(TEXT("the command-line option ")) + (Origin.Where.IsEmpty() ? FString(TEXT("-DisablePlugins=")) : Origin.Where);
	case EPluginRequestSource::ProjectReference:
		return Origin.Where.IsEmpty() ? FString(TEXT("the project's reference")) : FString(TEXT("the project's reference in ")) + Origin.Where;
	case EPluginRequestSource::EnabledByDefault:
		return Origin.Where.IsEmpty() ? FString(TEXT("its EnabledByDefault setting"))
									  : FString(TEXT("its EnabledByDefault setting in ")) + Origin.Where;
	case EPluginRequestSource::Dependency:
		// The chain is preferred to Where because it names the asking plugin: A -> B -> C gives "a
		// dependency of B". Two links are needed for Last(1) to exist.
		if (Origin.Chain.Num() >= 2)
		{
			return FString(TEXT("a dependency of ")) + Origin.Chain.Last(1);
		}
		return Origin.Where.IsEmpty() ? FString(TEXT("a dependency of another plugin")) : FString(TEXT("a dependency in ")) + Origin.Where;
	case EPluginRequestSource::RunTimeMount: return FString(TEXT("a mount while the engine runs"));
	case EPluginRequestSource::None: break;
	}
	return FString(TEXT("no request"));
}

FString DescribeDecision(const FPluginDecision& Decision)
{
	// A recorded reason wins whatever the state; the phrases below are the fallback.
	if (!Decision.Reason.IsEmpty())
	{
		return Decision.Reason;
	}
	switch (Decision.State)
	{
	case EPluginDecisionState::Enabled:
	case EPluginDecisionState::EnabledAsDependency: return DescribeEnabled(Decision);
	case EPluginDecisionState::Disabled: return DescribeOffReason(Decision);
	// Nobody asked for the plugin, so neither an enabling request nor an off reason would explain
	// it.
	case EPluginDecisionState::NotRequested: break;
	}
	return FString(TEXT("nothing requests it"));
}

FString FormatPluginLine(const FString& Name, bool bEnabled, const FPluginDecision* Decision)
{
	// The two tags are padded to the same eleven characters, so the names line up in a list. The
	// tag follows bEnabled, not the decision's state, since Decision may be null.
	FString Line = FString(bEnabled ? TEXT("[enabled]  ") : TEXT("[disabled] ")) + Name;
	if (Decision)
	{
		Line += TEXT("  (");
		Line += DescribeDecision(*Decision);
		Line += TEXT(")");
	}
	return Line;
}

// Words one module's outcome. The line has no indent and no timing; FormatWhy adds both, along
// with the host type and phase.
FString FormatModuleLine(const FModuleDecision& Module)
{
	FString Line = FString::Printf(TEXT("Module %s: "), *Module.Name);
	switch (Module.Outcome)
	{
	case EModuleOutcome::Loaded: Line += TEXT("loaded"); break;
	case EModuleOutcome::NotForThisTarget:
		Line += TEXT("not loaded (");
		// A recorded reason replaces the phrase built from the host type, which for an Editor
		// module reads "Editor module, not for this target".
		Line += Module.Reason.IsEmpty() ? FString::Printf(TEXT("%s module, not for this target"), EHostType::ToString(Module.HostType)) : Module.Reason;
		Line += TEXT(")");
		break;
	// The braces give Detail its own scope; without them the jump to the Pending case would skip
	// its construction, which C++ does not allow.
	case EModuleOutcome::Failed:
	{
		FString Detail;
		if (!Module.OsError.IsEmpty())
		{
			// The loader's error usually names the library already; when it does not, say which file it was.
			const FString Library = LibraryName(Module.Name);
			Detail = Module.OsError.Contains(Library) ? Module.OsError : Library + TEXT(": ") + Module.OsError;
		}
		else
		{
			// The recorded reason is used only when the loader gave no error; with both present,
			// the loader's text is the one shown.
			Detail = Module.Reason.IsEmpty() ? FString(TEXT("it could not be loaded")) : Module.Reason;
		}
		// The folders are added to whichever detail was chosen, so a missing file can be told from
		// one that was found but did not load.
		if (!Module.SearchedPaths.IsEmpty())
		{
			Detail += TEXT("; searched ");
			Detail += JoinNames(Module.SearchedPaths);
		}
		Line += TEXT("FAILED (");
		Line += Detail;
		Line += TEXT(")");
		break;
	}
	case EModuleOutcome::Pending:
		// Pending means no attempt was made, so the line names the phase that would have loaded
		// the module and does not say FAILED.
		Line += FString::Printf(TEXT("not loaded (its phase %s was not reached)"), ELoadingPhase::ToString(Module.LoadingPhase));
		break;
	}
	return Line;
}

FString FormatIneffectiveRequest(const FIneffectiveRequest& Request)
{
	// Both choices are existing strings, so What refers into Request without a copy. With the
	// request and reason empty, the line for NoSuchPlugin reads "NoSuchPlugin had no effect:
	// nothing changed".
	const FString& What = Request.Request.IsEmpty() ? Request.PluginName : Request.Request;
	return FString::Printf(TEXT("%s had no effect: %s"), *What, Request.Reason.IsEmpty() ? TEXT("nothing changed") : *Request.Reason);
}

FString DescribeReferenceAsWritten(const FPluginReferenceDescriptor& Reference)
{
	// Enabled is written even when true, which gives the later keys something to put their comma
	// after.
	FString Text = FString::Printf(TEXT("\"Enabled\": %s"), Reference.Enabled ? TEXT("true") : TEXT("false"));
	if (Reference.Optional)
	{
		Text += TEXT(", \"Optional\": true");
	}
	// Tests whether a version was given, not its value, so a version of 0 would still be shown.
	if (Reference.Version.IsSet())
	{
		Text += FString::Printf(TEXT(", \"Version\": %d"), Reference.Version.GetValue());
	}
	AppendList(Text, TEXT("PlatformAllowList"), Reference.PlatformAllowList);
	AppendList(Text, TEXT("PlatformDenyList"), Reference.PlatformDenyList);
	AppendList(Text, TEXT("TargetConfigurationAllowList"), EnumNames(Reference.TargetConfigurationAllowList));
	AppendList(Text, TEXT("TargetConfigurationDenyList"), EnumNames(Reference.TargetConfigurationDenyList));
	AppendList(Text, TEXT("TargetAllowList"), EnumNames(Reference.TargetAllowList));
	AppendList(Text, TEXT("TargetDenyList"), EnumNames(Reference.TargetDenyList));
	AppendList(Text, TEXT("SupportedTargetPlatforms"), Reference.SupportedTargetPlatforms);
	return Text;
}

FString FormatReferenceLine(const FPluginReferenceDescriptor& Reference, const FPluginDecision* Decision, bool bDiscovered, bool bEnabled)
{
	FString Outcome;
	// A decision outweighs both flags. Without one, discovery is tested before bEnabled, so an
	// undiscovered plugin reads "not discovered" even if bEnabled is true.
	if (Decision)
	{
		Outcome = FString(IsEnabledState(Decision->State) ? TEXT("enabled (") : TEXT("disabled (")) + DescribeDecision(*Decision) + TEXT(")");
	}
	else if (!bDiscovered)
	{
		Outcome = FString(TEXT("not discovered"));
	}
	else
	{
		Outcome = FString(bEnabled ? TEXT("enabled") : TEXT("disabled"));
	}
	return FString::Printf(TEXT("%s: written %s; outcome: %s"), *Reference.Name, *DescribeReferenceAsWritten(Reference), *Outcome);
}

TArray<FString> FormatWhy(const FPluginDecisionRecord& Record, const FString& PluginName)
{
	TArray<FString> Lines;
	const FPluginDecision* Decision = Record.Find(PluginName);
	if (!Decision)
	{
		// Echoes the name as it was asked for; the other branch prints the recorded name, which
		// may differ in case.
		Lines.Add(FString::Printf(TEXT("%s: no plugin of that name was discovered."), *PluginName));
	}
	else
	{
		const bool bEnabled = IsEnabledState(Decision->State);
		Lines.Add(FString::Printf(TEXT("%s is %s: %s"), *Decision->Name, bEnabled ? TEXT("enabled") : TEXT("disabled"), *DescribeDecision(*Decision)));
		// The off reason and its comma appear together or not at all: "State: Disabled,
		// TargetDenied" but plain "State: Enabled".
		Lines.Add(FString::Printf(TEXT("  State: %s%s%s"), LexToString(Decision->State),
			Decision->OffReason == EPluginOffReason::None ? TEXT("") : TEXT(", "),
			Decision->OffReason == EPluginOffReason::None ? TEXT("") : LexToString(Decision->OffReason)));
		// Without a source the phrase would be "no request", which the first line already covers.
		if (Decision->Origin.Source != EPluginRequestSource::None)
		{
			Lines.Add(FString(TEXT("  Request: ")) + DescribeRequestOrigin(Decision->Origin));
		}
		if (!Decision->Origin.Chain.IsEmpty())
		{
			Lines.Add(FString(TEXT("  Chain: ")) + JoinChain(Decision->Origin.Chain));
		}
		if (!Decision->NeededBy.IsEmpty())
		{
			Lines.Add(FString(TEXT("  Needed by: ")) + JoinNames(Decision->NeededBy));
		}
		if (!Decision->Answer.IsEmpty())
		{
			Lines.Add(FString(TEXT("  Engine-version question answered: ")) + Decision->Answer);
		}
		for (const FPluginVersionDecision& Version : Decision->Versions)
		{
			FString Line = FString::Printf(TEXT("  Version %s (v%d) %s: %s"), *Version.VersionName, Version.Version,
				Version.bChosen ? TEXT("chosen") : TEXT("passed over"), *Version.DescriptorPath);
			if (!Version.Reason.IsEmpty())
			{
				Line += TEXT(" (");
				Line += Version.Reason;
				Line += TEXT(")");
			}
			Lines.Add(Line);
		}
		if (Decision->Modules.IsEmpty())
		{
			Lines.Add(FString(TEXT("  No code modules.")));
		}
		for (const FModuleDecision& Module : Decision->Modules)
		{
			FString Line = FString::Printf(TEXT("  %s [%s, %s]"), *FormatModuleLine(Module), EHostType::ToString(Module.HostType),
				ELoadingPhase::ToString(Module.LoadingPhase));
			if (Module.Outcome == EModuleOutcome::Loaded)
			{
				// LoadSeconds is turned into milliseconds for reading: 0.0123 is shown as 12.3 ms.
				// Other outcomes get no time.
				Line += FString::Printf(TEXT(" in %.1f ms"), Module.LoadSeconds * 1000.0);
			}
			Lines.Add(Line);
		}
	}
	// Stands outside the branches above so that an undiscovered name also gets its warnings; a
	// mistyped option is then explained by the request that did nothing.
	for (const FIneffectiveRequest& Request : Record.IneffectiveRequests)
	{
		if (Request.PluginName.Equals(PluginName, ESearchCase::IgnoreCase))
		{
			Lines.Add(FString(TEXT("  Warning: ")) + FormatIneffectiveRequest(Request));
		}
	}
	return Lines;
}

TArray<FString> FormatFailure(const FPluginDecisionRecord& Record, const FString& FallbackMessage)
{
	TArray<FString> Lines;
	// Refers to one of the caller's strings without copying; both outlive this call.
	const FString& Message = Record.FailureMessage.IsEmpty() ? FallbackMessage : Record.FailureMessage;
	// With neither a plugin nor a message there is no failure to report, and the caller gets an
	// empty list. One of them alone is enough for a message.
	if (Record.FailedPlugin.IsEmpty() && Message.IsEmpty())
	{
		return Lines;
	}
	Lines.Add(Record.FailedPlugin.IsEmpty() ? FString(TEXT("Start-up stopped."))
											: FString::Printf(TEXT("Start-up stopped: the plugin '%s' failed."), *Record.FailedPlugin));
	if (!Message.IsEmpty())
	{
		Lines.Add(FString(TEXT("  ")) + Message);
	}
	// The plugin's own entry tells who asked for it; a plugin that was never
	// discovered has none, but the plugin whose chain ends in it does.
	const FPluginDecision* Decision = Record.FailedPlugin.IsEmpty() ? nullptr : Record.Find(Record.FailedPlugin);
	if (!Decision && !Record.FailedPlugin.IsEmpty())
	{
		for (const FPluginDecision& Candidate : Record.Plugins)
		{
			// If Gone was never discovered but another plugin's chain is ArenaRules -> Gone, that
			// entry shows how Gone was asked for. The first match is taken, so the order of the
			// record decides between several.
			if (Candidate.Origin.Chain.Contains(Record.FailedPlugin))
			{
				Decision = &Candidate;
				break;
			}
		}
	}
	// Decision may still be null when no chain names the plugin. From here on it may also belong
	// to another plugin, so only its chain and origin are used, not its name or state.
	if (Decision && Decision->Origin.Source != EPluginRequestSource::None)
	{
		if (!Decision->Origin.Chain.IsEmpty())
		{
			Lines.Add(FString(TEXT("  Requested through: ")) + JoinChain(Decision->Origin.Chain));
		}
		Lines.Add(FString(TEXT("  Request from: ")) + DescribeRequestOrigin(Decision->Origin));
	}
	return Lines;
}
