/*
 * Turns the plugin manager's present state, the plugin decision record and the project editor's
 * answers into three JSON bodies: the list of plugins, one plugin's details and the graph of
 * enabled plugins. Each of the three builds a fresh decision index, pairs plugins with their
 * recorded decisions by name, and streams members through one FJsonBody whose text is taken at the
 * end. The list and the details share Summarize, so they derive a plugin's common values in the
 * same way. The helpers write into whatever object or array is open, so the order of Begin and End
 * calls decides where a member lands.
 */
#include "PluginCatalog.h"

#include "DescriptorValidation.h"
#include "JsonBody.h"
#include "ProjectPluginEditor.h"

#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"
#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/PluginDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginDecisions.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <set>
#include <string>
#include <unordered_map>

namespace
{
	// The name functions here have no default case, so a compiler that checks switches can point
	// out a newly added enum value. The fallback value breaks out to the last return, which also
	// answers for a value outside the enum; here that is "External".
	const TCHAR* LocationName(EPluginType Type)
	{
		switch (Type)
		{
		case EPluginType::Engine:
			return TEXT("Engine");
		case EPluginType::Enterprise:
			return TEXT("Enterprise");
		case EPluginType::Project:
			return TEXT("Project");
		case EPluginType::Mod:
			return TEXT("Mod");
		case EPluginType::External:
			break;
		}
		return TEXT("External");
	}

	// The returned words go into the JSON as the origin's "source", so renaming one changes what
	// the page receives.
	const TCHAR* RequestSourceName(EPluginRequestSource::Type Source)
	{
		switch (Source)
		{
		case EPluginRequestSource::CommandLineEnable:
			return TEXT("CommandLineEnable");
		case EPluginRequestSource::CommandLineEnableAll:
			return TEXT("CommandLineEnableAll");
		case EPluginRequestSource::CommandLineDisable:
			return TEXT("CommandLineDisable");
		case EPluginRequestSource::ProjectReference:
			return TEXT("ProjectReference");
		case EPluginRequestSource::EnabledByDefault:
			return TEXT("EnabledByDefault");
		case EPluginRequestSource::Dependency:
			return TEXT("Dependency");
		case EPluginRequestSource::RunTimeMount:
			return TEXT("RunTimeMount");
		case EPluginRequestSource::None:
			break;
		}
		return TEXT("None");
	}

	// Gives the "offReason" word. A plugin with no recorded reason to be off gets "None", so the
	// member is a string in that case too.
	const TCHAR* OffReasonName(EPluginOffReason::Type Reason)
	{
		switch (Reason)
		{
		case EPluginOffReason::DisabledByRequest:
			return TEXT("DisabledByRequest");
		case EPluginOffReason::PlatformDenied:
			return TEXT("PlatformDenied");
		case EPluginOffReason::TargetDenied:
			return TEXT("TargetDenied");
		case EPluginOffReason::TargetTypeDenied:
			return TEXT("TargetTypeDenied");
		case EPluginOffReason::ConfigurationDenied:
			return TEXT("ConfigurationDenied");
		case EPluginOffReason::ProgramDenied:
			return TEXT("ProgramDenied");
		case EPluginOffReason::EngineVersionDeclined:
			return TEXT("EngineVersionDeclined");
		case EPluginOffReason::Sealed:
			return TEXT("Sealed");
		case EPluginOffReason::Disallowed:
			return TEXT("Disallowed");
		case EPluginOffReason::NotEnterpriseProject:
			return TEXT("NotEnterpriseProject");
		case EPluginOffReason::MissingDependency:
			return TEXT("MissingDependency");
		case EPluginOffReason::DisabledDependency:
			return TEXT("DisabledDependency");
		case EPluginOffReason::SwitchedOffByUser:
			return TEXT("SwitchedOffByUser");
		case EPluginOffReason::ExceptedFromEnableAll:
			return TEXT("ExceptedFromEnableAll");
		case EPluginOffReason::NoEnginePlugins:
			return TEXT("NoEnginePlugins");
		case EPluginOffReason::VersionNotFound:
			return TEXT("VersionNotFound");
		case EPluginOffReason::Other:
			return TEXT("Other");
		case EPluginOffReason::None:
			break;
		}
		return TEXT("None");
	}

	// Pending is the fallback, so an outcome without a case of its own is reported as not yet
	// settled, not as loaded or failed.
	const TCHAR* ModuleOutcomeName(EModuleOutcome::Type Outcome)
	{
		switch (Outcome)
		{
		case EModuleOutcome::Loaded:
			return TEXT("Loaded");
		case EModuleOutcome::NotForThisTarget:
			return TEXT("NotForThisTarget");
		case EModuleOutcome::Failed:
			return TEXT("Failed");
		case EModuleOutcome::Pending:
			break;
		}
		return TEXT("Pending");
	}

	// Lower case makes the index ignore case: "MyPlugin" and "myplugin" give one key. Filling and
	// looking up must both go through this function, or entries would be missed.
	std::string NameKey(const FString& Name)
	{
		return Name.ToLower().ToUtf8();
	}

	// The decision record's entries by plugin name, looked up once per plugin.
	class FDecisionIndex
	{
	public:
		// The index copies no decisions: it keeps a reference to the record and pointers to its
		// entries. It must therefore not be kept across a change to Record.Plugins, which is why
		// it is built as a local in each request. If two entries share a key, emplace keeps the
		// first.
		FDecisionIndex() : Record(IPluginDecisions::Get().GetDecisionRecord())
		{
			for (const FPluginDecision& Decision : Record.Plugins)
			{
				ByName.emplace(NameKey(Decision.Name), &Decision);
			}
		}
		const FPluginDecision* Find(const FString& Name) const
		{
			// Null means that the record does not mention the plugin. The functions that take a
			// decision pointer accept null and fall back to the plugin object or leave members
			// out.
			const auto Found = ByName.find(NameKey(Name));
			return Found == ByName.end() ? nullptr : Found->second;
		}

	private:
		const FPluginDecisionRecord& Record;
		std::unordered_map<std::string, const FPluginDecision*> ByName;
	};

	// "enabled", "enabledAsDependency" or "disabled": the record's word when it
	// has one, else what the plugin object says.
	const TCHAR* StateName(const IDiscoveredPlugin& Plugin, const FPluginDecision* Decision)
	{
		if (Decision)
		{
			switch (Decision->State)
			{
			case EPluginDecisionState::Enabled:
				return TEXT("enabled");
			case EPluginDecisionState::EnabledAsDependency:
				return TEXT("enabledAsDependency");
			// These two states do not settle the answer; the plugin object does. A plugin recorded
			// as Disabled whose IsEnabled() is true now is therefore shown as "enabled".
			case EPluginDecisionState::Disabled:
			case EPluginDecisionState::NotRequested:
				break;
			}
		}
		return Plugin.IsEnabled() ? TEXT("enabled") : TEXT("disabled");
	}

	// An empty Values still writes the member, as an empty array, so a reader can loop over it
	// without testing for its presence.
	void WriteStringArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FString>& Values)
	{
		Writer.BeginArray(FString(Name));
		for (const FString& Value : Values)
		{
			Writer.WriteElement(Value);
		}
		Writer.EndArray();
	}

	// What the list shows of one plugin; the details show it too.
	struct FPluginSummary
	{
		FString Name;
		FString FriendlyName;
		FString VersionName;
		FString Category;
		FString Description;
		// Location and State point at string literals from the name functions above, so the
		// summary neither owns nor frees them. A pointer to a temporary string must not be stored
		// here.
		const TCHAR* Location = TEXT("");
		const TCHAR* State = TEXT("");
		// Stays empty when the record has no entry for the plugin.
		FString Reason;
		// What the project asks for, which can differ from State, the outcome for this run.
		bool bProjectEnabled = false;
		bool bReferenced = false;
		bool bHidden = false;
	};

	// The single place where a plugin's shared values are gathered. A new value needs a field
	// here, a member in WriteSummaryMembers, a column name in SummaryColumns and a cell in
	// WriteSummaryRow.
	FPluginSummary Summarize(const IDiscoveredPlugin& Plugin, const FPluginDecision* Decision, const FProjectPluginEditor& Editor)
	{
		const FPluginDescriptor& Descriptor = Plugin.GetDescriptor();
		FPluginSummary Summary;
		Summary.Name = Plugin.GetName();
		Summary.FriendlyName = Plugin.GetDisplayName();
		Summary.VersionName = Descriptor.VersionName;
		Summary.Category = Descriptor.Category;
		Summary.Description = Descriptor.Description;
		Summary.Location = LocationName(Plugin.GetType());
		Summary.State = StateName(Plugin, Decision);
		if (Decision)
		{
			Summary.Reason = Decision->Reason;
		}
		// One call settles two fields: the result is the project's setting, and bReferenced is
		// handed over to be filled in.
		Summary.bProjectEnabled = Editor.IsEnabledInProject(Plugin, Summary.bReferenced);
		Summary.bHidden = Plugin.IsHidden();
		return Summary;
	}

	// Writes into an object the caller has already begun. The names are the same as in
	// SummaryColumns, so a value has one name in the list and in the details.
	void WriteSummaryMembers(FPrettyJsonWriter& Writer, const FPluginSummary& Summary)
	{
		Writer.WriteMember(TEXT("name"), Summary.Name);
		Writer.WriteMember(TEXT("friendlyName"), Summary.FriendlyName);
		Writer.WriteMember(TEXT("versionName"), Summary.VersionName);
		Writer.WriteMember(TEXT("category"), Summary.Category);
		Writer.WriteMember(TEXT("description"), Summary.Description);
		Writer.WriteMember(TEXT("location"), Summary.Location);
		Writer.WriteMember(TEXT("state"), Summary.State);
		Writer.WriteMember(TEXT("reason"), Summary.Reason);
		Writer.WriteMember(TEXT("projectEnabled"), Summary.bProjectEnabled);
		Writer.WriteMember(TEXT("referenced"), Summary.bReferenced);
		Writer.WriteMember(TEXT("hidden"), Summary.bHidden);
	}

	// The list's rows name their columns once: a row is one line of scalars,
	// which keeps the body of ten thousand plugins small.
	const TCHAR* const SummaryColumns[] = {TEXT("name"), TEXT("friendlyName"), TEXT("versionName"), TEXT("category"), TEXT("description"),
		TEXT("location"), TEXT("state"), TEXT("reason"), TEXT("projectEnabled"), TEXT("referenced"), TEXT("hidden")};

	// The cells must keep the order of SummaryColumns, because a row carries no names and is read
	// by position: counting from 0, cell 6 is "state" and cell 8 is "projectEnabled". Inserting a
	// cell in just one of the two places would shift the meaning of those after it.
	void WriteSummaryRow(FPrettyJsonWriter& Writer, const FPluginSummary& Summary)
	{
		Writer.BeginArray();
		Writer.WriteElement(Summary.Name);
		Writer.WriteElement(Summary.FriendlyName);
		Writer.WriteElement(Summary.VersionName);
		Writer.WriteElement(Summary.Category);
		Writer.WriteElement(Summary.Description);
		Writer.WriteElement(Summary.Location);
		Writer.WriteElement(Summary.State);
		Writer.WriteElement(Summary.Reason);
		Writer.WriteElement(Summary.bProjectEnabled);
		Writer.WriteElement(Summary.bReferenced);
		Writer.WriteElement(Summary.bHidden);
		Writer.EndArray();
	}

	// Needs a decision, so the details of a plugin without one lack these members altogether.
	void WriteOrigin(FPrettyJsonWriter& Writer, const FPluginDecision& Decision)
	{
		Writer.BeginObject(TEXT("origin"));
		Writer.WriteMember(TEXT("source"), RequestSourceName(Decision.Origin.Source));
		Writer.WriteMember(TEXT("where"), Decision.Origin.Where);
		WriteStringArray(Writer, TEXT("chain"), Decision.Origin.Chain);
		Writer.EndObject();
		// The origin object is closed by now, so these members land beside "origin" in the
		// plugin's object, not inside it.
		WriteStringArray(Writer, TEXT("neededBy"), Decision.NeededBy);
		Writer.WriteMember(TEXT("offReason"), OffReasonName(Decision.OffReason));
		Writer.WriteMember(TEXT("answer"), Decision.Answer);
	}

	// Joins two sources for each module: the descriptor says what the plugin declares, and the
	// decision, if there is one, says what became of it. The loop follows the descriptor, so a
	// module found only in the decision is not listed.
	void WriteModules(FPrettyJsonWriter& Writer, const FPluginDescriptor& Descriptor, const FPluginDecision* Decision)
	{
		Writer.BeginArray(TEXT("modules"));
		for (const FModuleDescriptor& Module : Descriptor.Modules)
		{
			const FString ModuleName = Module.Name.ToString();
			Writer.BeginObject();
			Writer.WriteMember(TEXT("name"), ModuleName);
			Writer.WriteMember(TEXT("hostType"), EHostType::ToString(Module.Type));
			Writer.WriteMember(TEXT("loadingPhase"), ELoadingPhase::ToString(Module.LoadingPhase));
			Writer.WriteMember(TEXT("forThisTarget"), Module.IsLoadedInCurrentConfiguration());
			// This asks the module manager at the time of the request, while "outcome" below is
			// what the record holds, so the two can disagree if a module was loaded or unloaded
			// since.
			Writer.WriteMember(TEXT("loaded"), FModuleManager::Get().IsModuleLoaded(Module.Name));
			const FModuleDecision* ModuleDecision = nullptr;
			if (Decision)
			{
				// The comparison ignores case, so a difference in spelling between the descriptor
				// and the record does not hide the outcome. The result points into
				// Decision->Modules and is used only within this pass of the loop.
				ModuleDecision = Decision->Modules.FindByPredicate(
					[&ModuleName](const FModuleDecision& Candidate) { return Candidate.Name.Equals(ModuleName, ESearchCase::IgnoreCase); });
			}
			// Without a matching entry "outcome" and "reason" are left out, which a reader can
			// tell apart from a recorded "Pending".
			if (ModuleDecision)
			{
				Writer.WriteMember(TEXT("outcome"), ModuleOutcomeName(ModuleDecision->Outcome));
				Writer.WriteMember(TEXT("reason"), ModuleDecision->Reason);
				if (!ModuleDecision->OsError.IsEmpty())
				{
					Writer.WriteMember(TEXT("osError"), ModuleDecision->OsError);
				}
			}
			Writer.EndObject();
		}
		Writer.EndArray();
	}

	// Lists what the plugin's descriptor says of other plugins, together with how each reference
	// resolves now. References to plugins that cannot be found are kept, so the page can show them
	// as missing.
	void WriteReferences(FPrettyJsonWriter& Writer, const FPluginDescriptor& Descriptor)
	{
		IPluginManager& PluginManager = IPluginManager::Get();
		Writer.BeginArray(TEXT("references"));
		for (const FPluginReferenceDescriptor& Reference : Descriptor.Plugins)
		{
			// The view is given its length, so the name is neither copied nor scanned for its end.
			// It borrows from Reference.Name, which outlives the call.
			const TSharedPtr<IDiscoveredPlugin> Target =
				PluginManager.FindPluginByName(std::u16string_view(*Reference.Name, static_cast<size_t>(Reference.Name.Len())));
			Writer.BeginObject();
			Writer.WriteMember(TEXT("name"), Reference.Name);
			Writer.WriteMember(TEXT("enabled"), Reference.Enabled);
			Writer.WriteMember(TEXT("optional"), Reference.Optional);
			// The version is optional in a reference; leaving the member out keeps "no version
			// asked for" distinct from any number.
			if (Reference.Version.IsSet())
			{
				Writer.WriteMember(TEXT("version"), Reference.Version.GetValue());
			}
			Writer.WriteMember(TEXT("found"), Target.IsValid());
			// The validity test must come first, since Target is null for an unknown plugin. Such
			// a reference gives "found": false and "targetEnabled": false.
			Writer.WriteMember(TEXT("targetEnabled"), Target.IsValid() && Target->IsEnabled());
			Writer.EndObject();
		}
		Writer.EndArray();
	}

	void WriteLocalizationTargets(FPrettyJsonWriter& Writer, const FPluginDescriptor& Descriptor)
	{
		Writer.BeginArray(TEXT("localizationTargets"));
		for (const FLocalizationTargetDescriptor& Target : Descriptor.LocalizationTargets)
		{
			Writer.BeginObject();
			Writer.WriteMember(TEXT("name"), Target.Name);
			Writer.WriteMember(TEXT("loadingPolicy"), ELocalizationTargetDescriptorLoadingPolicy::ToString(Target.LoadingPolicy));
			Writer.EndObject();
		}
		Writer.EndArray();
	}

	// Every version discovery found, from the record; the running one alone while the record has none.
	void WriteVersions(FPrettyJsonWriter& Writer, const IDiscoveredPlugin& Plugin, const FPluginDecision* Decision)
	{
		Writer.BeginArray(TEXT("versions"));
		if (Decision && !Decision->Versions.IsEmpty())
		{
			for (const FPluginVersionDecision& Version : Decision->Versions)
			{
				Writer.BeginObject();
				Writer.WriteMember(TEXT("descriptorPath"), Version.DescriptorPath);
				Writer.WriteMember(TEXT("versionName"), Version.VersionName);
				Writer.WriteMember(TEXT("version"), Version.Version);
				Writer.WriteMember(TEXT("chosen"), Version.bChosen);
				Writer.WriteMember(TEXT("reason"), Version.Reason);
				Writer.EndObject();
			}
		}
		else
		{
			// Writes the same members as the branch above, so the reader needs no special case.
			// The plugin in hand is the running version, hence "chosen" is true, and there is no
			// recorded reason to give.
			Writer.BeginObject();
			Writer.WriteMember(TEXT("descriptorPath"), Plugin.GetDescriptorPath());
			Writer.WriteMember(TEXT("versionName"), Plugin.GetDescriptor().VersionName);
			Writer.WriteMember(TEXT("version"), Plugin.GetDescriptor().Version);
			Writer.WriteMember(TEXT("chosen"), true);
			Writer.WriteMember(TEXT("reason"), FString());
			Writer.EndObject();
		}
		Writer.EndArray();
	}

	// What the plugin author's validator says of the descriptor file as it is
	// now, with the line and column of each finding.
	void WriteFindings(FPrettyJsonWriter& Writer, const IDiscoveredPlugin& Plugin, const FProjectPluginEditor& Editor)
	{
		FDescriptorValidationOptions Options;
		Options.EngineDir = FPaths::EngineDir();
		Options.ProjectFile = Editor.GetProjectFile();
		TArray<FDescriptorFinding> Findings;
		ValidateDescriptorFile(Plugin.GetDescriptorPath(), Options, Findings);
		Writer.BeginArray(TEXT("findings"));
		for (const FDescriptorFinding& Finding : Findings)
		{
			Writer.BeginObject();
			Writer.WriteMember(TEXT("line"), Finding.Line);
			Writer.WriteMember(TEXT("column"), Finding.Column);
			Writer.WriteMember(TEXT("severity"), EDescriptorFindingSeverity::ToString(Finding.Severity));
			Writer.WriteMember(TEXT("code"), Finding.Code);
			Writer.WriteMember(TEXT("pointer"), Finding.Pointer);
			Writer.WriteMember(TEXT("message"), Finding.Message);
			Writer.EndObject();
		}
		Writer.EndArray();
	}

	// The descriptor file's own members, as the file has them now (unknown members included).
	void WriteDescriptorMembers(FPrettyJsonWriter& Writer, const IDiscoveredPlugin& Plugin)
	{
		FString Text;
		TSharedPtr<FJsonObject> Object;
		if (FFileHelper::LoadFileToString(Text, *Plugin.GetDescriptorPath()))
		{
			const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
			if (!FJsonSerializer::ReadObject(Reader, Object))
			{
				// A failed parse may have left part of an object behind; dropping it makes a
				// broken file give null instead of some of its members.
				Object.Reset();
			}
		}
		if (Object)
		{
			FJsonSerializer::WriteNamedValue(MakeShared<FJsonValueObject>(Object), TEXT("descriptor"), Writer, false);
		}
		else
		{
			// The member is written even on failure, so a reader tests its value, not its
			// presence.
			Writer.WriteMemberNull(TEXT("descriptor"));
		}
	}
}

// Adds its members to an object the caller has open, so it must be called between BeginObject and
// EndObject and outside any array. The values are asked of the editor on each call, so they follow
// switches and undos made since the last one.
void FPluginCatalog::WriteProjectState(FPrettyJsonWriter& Writer) const
{
	Writer.WriteMember(TEXT("hasProject"), Editor.HasProject());
	Writer.WriteMember(TEXT("projectFile"), Editor.GetProjectFile());
	Writer.WriteMember(TEXT("restartRequired"), Editor.IsRestartRequired());
	Writer.WriteMember(TEXT("canUndo"), Editor.CanUndo());
	Writer.WriteMember(TEXT("undoDescription"), Editor.GetUndoDescription());
}

// Writes the project's state, the column names, one row per plugin, the categories and the
// start-up notes, in that order. Plugins that are off or hidden get a row as well; the row's own
// cells tell them apart.
std::string FPluginCatalog::WritePluginList() const
{
	const FDecisionIndex Decisions;
	const TArray<TSharedRef<IDiscoveredPlugin>> Plugins = IPluginManager::Get().ListAllPlugins();
	// The set sorts the names and drops repeats: "Editor", "Audio", "Editor" come out as "Audio",
	// "Editor". It compares code units, so names that differ only in case stay separate, and an
	// empty category is kept as an empty string.
	std::set<std::u16string> Categories;

	FJsonBody Body;
	FPrettyJsonWriter& Writer = Body.Writer();
	Writer.BeginObject();
	WriteProjectState(Writer);
	Writer.BeginArray(TEXT("columns"));
	for (const TCHAR* Column : SummaryColumns)
	{
		Writer.WriteElement(Column);
	}
	Writer.EndArray();
	Writer.BeginArray(TEXT("plugins"));
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : Plugins)
	{
		// The category is noted in the same pass but can only be written after the rows, because
		// the "plugins" array is still open here.
		WriteSummaryRow(Writer, Summarize(*Plugin, Decisions.Find(Plugin->GetName()), Editor));
		const FString& Category = Plugin->GetDescriptor().Category;
		Categories.emplace(*Category, static_cast<size_t>(Category.Len()));
	}
	Writer.EndArray();
	Writer.BeginArray(TEXT("categories"));
	for (const std::u16string& Category : Categories)
	{
		Writer.WriteElement(FString(std::u16string_view(Category)));
	}
	Writer.EndArray();
	// Requests that changed nothing, and the failure that stopped start-up, if any.
	const FPluginDecisionRecord& Record = IPluginDecisions::Get().GetDecisionRecord();
	Writer.BeginArray(TEXT("ineffectiveRequests"));
	for (const FIneffectiveRequest& Request : Record.IneffectiveRequests)
	{
		Writer.BeginObject();
		Writer.WriteMember(TEXT("request"), Request.Request);
		Writer.WriteMember(TEXT("plugin"), Request.PluginName);
		Writer.WriteMember(TEXT("reason"), Request.Reason);
		Writer.EndObject();
	}
	Writer.EndArray();
	// Both members are written whether or not a failure was recorded.
	Writer.WriteMember(TEXT("failedPlugin"), Record.FailedPlugin);
	Writer.WriteMember(TEXT("failureMessage"), Record.FailureMessage);
	Writer.EndObject();
	return Body.Finish();
}

// Returns false for a name the plugin manager does not know and leaves OutBody untouched; on
// success OutBody is replaced with the whole body.
bool FPluginCatalog::WritePluginDetails(const FString& PluginName, std::string& OutBody) const
{
	const TSharedPtr<IDiscoveredPlugin> Plugin =
		IPluginManager::Get().FindPluginByName(std::u16string_view(*PluginName, static_cast<size_t>(PluginName.Len())));
	if (!Plugin)
	{
		return false;
	}
	const FDecisionIndex Decisions;
	// The lookup uses the plugin's own name, not the text of the request.
	const FPluginDecision* Decision = Decisions.Find(Plugin->GetName());
	const FPluginDescriptor& Descriptor = Plugin->GetDescriptor();

	FJsonBody Body;
	FPrettyJsonWriter& Writer = Body.Writer();
	Writer.BeginObject();
	WriteSummaryMembers(Writer, Summarize(*Plugin, Decision, Editor));
	Writer.WriteMember(TEXT("descriptorPath"), Plugin->GetDescriptorPath());
	Writer.WriteMember(TEXT("pluginDir"), Plugin->GetPluginDir());
	// This is the plugin object's bare answer, whereas "state" prefers the record, so the details
	// can show both where they differ.
	Writer.WriteMember(TEXT("enabledNow"), Plugin->IsEnabled());
	if (Decision)
	{
		WriteOrigin(Writer, *Decision);
	}
	WriteModules(Writer, Descriptor, Decision);
	WriteReferences(Writer, Descriptor);
	WriteLocalizationTargets(Writer, Descriptor);
	WriteVersions(Writer, *Plugin, Decision);
	// The findings and the raw descriptor are taken from the file on disk, while the parts above
	// use the descriptor held in memory. After an edit to the file the two halves can differ until
	// the plugin is read again.
	WriteFindings(Writer, *Plugin, Editor);
	WriteDescriptorMembers(Writer, *Plugin);
	Writer.EndObject();
	OutBody = Body.Finish();
	return true;
}

// Takes the enabled plugins once and walks them twice, first for nodes and then for edges, so both
// arrays rest on the same list. If A refers to B, which is on, and to C, which is off, the result
// holds the edge from A to B and nothing for C.
std::string FPluginCatalog::WriteDependencyGraph() const
{
	const FDecisionIndex Decisions;
	IPluginManager& PluginManager = IPluginManager::Get();
	const TArray<TSharedRef<IDiscoveredPlugin>> Enabled = PluginManager.ListEnabledPlugins();

	FJsonBody Body;
	FPrettyJsonWriter& Writer = Body.Writer();
	Writer.BeginObject();
	Writer.BeginArray(TEXT("nodes"));
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : Enabled)
	{
		Writer.BeginObject();
		Writer.WriteMember(TEXT("name"), Plugin->GetName());
		Writer.WriteMember(TEXT("friendlyName"), Plugin->GetDisplayName());
		Writer.WriteMember(TEXT("state"), StateName(*Plugin, Decisions.Find(Plugin->GetName())));
		Writer.EndObject();
	}
	Writer.EndArray();
	Writer.BeginArray(TEXT("edges"));
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : Enabled)
	{
		for (const FPluginReferenceDescriptor& Reference : Plugin->GetDescriptor().Plugins)
		{
			// A reference may also ask for a plugin to be off; that is no dependency, so it gives
			// no edge.
			if (!Reference.Enabled)
			{
				continue;
			}
			const TSharedPtr<IDiscoveredPlugin> Target =
				PluginManager.FindPluginByName(std::u16string_view(*Reference.Name, static_cast<size_t>(Reference.Name.Len())));
			// A missing or disabled target is passed over, since an edge to it would lead to a
			// plugin that is not among the nodes.
			if (Target && Target->IsEnabled())
			{
				Writer.BeginObject();
				Writer.WriteMember(TEXT("from"), Plugin->GetName());
				// The target's own name is written, not the spelling in the reference, so that it
				// matches the "name" of its node exactly.
				Writer.WriteMember(TEXT("to"), Target->GetName());
				Writer.EndObject();
			}
		}
	}
	Writer.EndArray();
	Writer.EndObject();
	return Body.Finish();
}
