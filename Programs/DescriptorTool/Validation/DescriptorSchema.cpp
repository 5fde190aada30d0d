// The descriptor member tables and the JSON Schemas printed from them.

#include "DescriptorSchema.h"

#include "LocatedJson.h"

#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"
#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/MirelScope.h"
#include "Misc/BuildTypes.h"
#include "Misc/DataDrivenPlatformInfoRegistry.h"

#include <cstdio>

namespace
{
	using EKind = EDescriptorMemberKind::Type;
	using ESet = EDescriptorValueSet::Type;

	// Compares in place, folding just the ASCII letters, so the result does not depend on the
	// locale. B has to be a null-terminated string.
	bool EqualsIgnoringCase(const std::string& A, const char* B)
	{
		size_t Index = 0;
		for (; Index < A.size() && B[Index] != 0; ++Index)
		{
			char Left = A[Index];
			char Right = B[Index];
			if (Left >= 'A' && Left <= 'Z')
			{
				Left = static_cast<char>(Left - 'A' + 'a');
			}
			if (Right >= 'A' && Right <= 'Z')
			{
				Right = static_cast<char>(Right - 'A' + 'a');
			}
			if (Left != Right)
			{
				return false;
			}
		}
		// The loop also stops when one text runs out, so equality needs both to have ended.
		// "Module" against "Modules" stops at index 6 with B[6] still an 's', and is not equal.
		return Index == A.size() && B[Index] == 0;
	}

	// The platform, target and configuration lists that modules and plugin
	// references share, with their legacy keys.
	void AddFilterLists(std::vector<FDescriptorMemberSchema>& Members, bool bWithPrograms)
	{
		// Adds a current key and, right after it, its legacy spelling. The two share kind, values
		// and description; the legacy one differs in naming the current key, which is what marks
		// it as legacy everywhere else.
		const auto Add = [&Members](const char* Key, const char* Legacy, EKind Kind, ESet Values, const char* Description)
		{
			Members.push_back({Key, Kind, false, Values, nullptr, nullptr, Description});
			Members.push_back({Legacy, Kind, false, Values, nullptr, Key, Description});
		};
		Add("PlatformAllowList", "WhitelistPlatforms", EKind::EnumArray, ESet::Platform, "Platforms it is limited to.");
		Add("PlatformDenyList", "BlacklistPlatforms", EKind::EnumArray, ESet::Platform, "Platforms it is excluded from.");
		Add("TargetAllowList", "WhitelistTargets", EKind::EnumArray, ESet::TargetType, "Target types it is limited to.");
		Add("TargetDenyList", "BlacklistTargets", EKind::EnumArray, ESet::TargetType, "Target types it is excluded from.");
		Add("TargetConfigurationAllowList", "WhitelistTargetConfigurations", EKind::EnumArray, ESet::Configuration,
			"Build configurations it is limited to.");
		Add("TargetConfigurationDenyList", "BlacklistTargetConfigurations", EKind::EnumArray, ESet::Configuration,
			"Build configurations it is excluded from.");
		// Modules pass true and plugin references false, so the program lists exist for modules
		// alone.
		if (bWithPrograms)
		{
			// Program names are free text, so these lists have no value set to be checked against.
			Add("ProgramAllowList", "WhitelistPrograms", EKind::StringArray, ESet::None, "Program targets it is limited to.");
			Add("ProgramDenyList", "BlacklistPrograms", EKind::StringArray, ESet::None, "Program targets it is excluded from.");
		}
	}

	FDescriptorRecordSchema MakeModuleRecord()
	{
		// The first text is the name under "$defs" that references point to, so it must be unique
		// among records and value sets. The second is the title shown to readers.
		FDescriptorRecordSchema Record{"Module", "Code module", {}, {}, true};
		// Members are printed in the order in which they are added, both in the schema and in the
		// reference text.
		Record.Members.push_back({"Name", EKind::String, true, ESet::None, nullptr, nullptr, "Module name; its library is lib<Name>.so in Binaries/Linux."});
		// The third value marks the member as required, which puts its key into the record's
		// "required" list.
		Record.Members.push_back({"Type", EKind::EnumString, true, ESet::HostType, nullptr, nullptr, "The kind of process and build it belongs in."});
		Record.Members.push_back({"LoadingPhase", EKind::EnumString, false, ESet::LoadingPhase, nullptr, nullptr, "The start-up phase it is loaded at (Default when absent)."});
		AddFilterLists(Record.Members, true);
		Record.Members.push_back({"HasExplicitPlatforms", EKind::Boolean, false, ESet::None, nullptr, nullptr, "An empty platform allow list admits no platform."});
		Record.Members.push_back({"AdditionalDependencies", EKind::StringArray, false, ESet::None, nullptr, nullptr, "Further module names it depends on."});
		return Record;
	}

	FDescriptorRecordSchema MakeLocalizationTargetRecord()
	{
		FDescriptorRecordSchema Record{"LocalizationTarget", "Localization target", {}, {}, true};
		Record.Members.push_back({"Name", EKind::String, true, ESet::None, nullptr, nullptr, "Target name."});
		Record.Members.push_back({"LoadingPolicy", EKind::EnumString, false, ESet::LoadingPolicy, nullptr, nullptr, "When its text is loaded (Never when absent)."});
		return Record;
	}

	FDescriptorRecordSchema MakePluginReferenceRecord()
	{
		FDescriptorRecordSchema Record{"PluginReference", "Plugin reference", {}, {}};
		Record.Members.push_back({"Name", EKind::String, true, ESet::None, nullptr, nullptr, "Name of the plugin referred to."});
		Record.Members.push_back({"Enabled", EKind::Boolean, true, ESet::None, nullptr, nullptr, "Whether the reference enables the plugin (false disables it)."});
		Record.Members.push_back({"Optional", EKind::Boolean, false, ESet::None, nullptr, nullptr, "A missing plugin is tolerated."});
		Record.Members.push_back({"Description", EKind::String, false, ESet::None, nullptr, nullptr, "Free text about the reference."});
		Record.Members.push_back({"MarketplaceURL", EKind::String, false, ESet::None, nullptr, nullptr, "Where the plugin can be obtained."});
		AddFilterLists(Record.Members, false);
		Record.Members.push_back({"SupportedTargetPlatforms", EKind::EnumArray, false, ESet::Platform, nullptr, nullptr, "Platforms listed as supported."});
		Record.Members.push_back({"HasExplicitPlatforms", EKind::Boolean, false, ESet::None, nullptr, nullptr, "The platform lists are exhaustive."});
		// That a version cannot go with a disabled reference is not expressible in this row;
		// PrintRecordBody adds the condition for this record.
		Record.Members.push_back({"Version", EKind::Integer, false, ESet::None, nullptr, nullptr, "The plugin version asked for; not allowed when Enabled is false."});
		return Record;
	}

	FDescriptorRecordSchema MakeBuildStepsRecord()
	{
		// Has no members because its keys are host platform names, which are not fixed.
		// PrintRecordBody recognises the record by its address and prints a rule for arbitrary
		// keys.
		return FDescriptorRecordSchema{"BuildSteps", "Command lines per host platform", {}, {}};
	}

	// Built on the first call and then kept for the life of the program. Other tables store its
	// address, and the code below compares records by address, so callers must use this one object
	// and not build another with MakeModuleRecord.
	const FDescriptorRecordSchema& GetModuleRecord()
	{
		static const FDescriptorRecordSchema Record = MakeModuleRecord();
		return Record;
	}

	const FDescriptorRecordSchema& GetLocalizationTargetRecord()
	{
		static const FDescriptorRecordSchema Record = MakeLocalizationTargetRecord();
		return Record;
	}

	const FDescriptorRecordSchema& GetPluginReferenceRecord()
	{
		static const FDescriptorRecordSchema Record = MakePluginReferenceRecord();
		return Record;
	}

	// The address is the identity that PrintRecordBody tests for, so both build step members of a
	// table have to point here.
	const FDescriptorRecordSchema& GetBuildStepsRecord()
	{
		static const FDescriptorRecordSchema Record = MakeBuildStepsRecord();
		return Record;
	}

	FDescriptorRecordSchema MakePluginRecord()
	{
		// The last value is a group of alternatives: either key satisfies the need for a version.
		// That is why neither "FileVersion" nor its alias is marked as required in its own row.
		FDescriptorRecordSchema Record{"Plugin", "Plugin descriptor (.kplugin)", {}, {{"FileVersion", "PluginFileVersion"}}};
		std::vector<FDescriptorMemberSchema>& M = Record.Members;
		M.push_back({"FileVersion", EKind::Integer, false, ESet::None, nullptr, nullptr, "Format version: 1 to 3; written as 3."});
		// A non-null sixth value names the key to write instead. It makes the printed member
		// deprecated and gives it the same 1 to 3 range as "FileVersion".
		M.push_back({"PluginFileVersion", EKind::Integer, false, ESet::None, nullptr, "FileVersion", "Format version, read when FileVersion is absent."});
		M.push_back({"Version", EKind::Integer, false, ESet::None, nullptr, nullptr, "The plugin's version number."});
		M.push_back({"VersionName", EKind::String, false, ESet::None, nullptr, nullptr, "The version as shown to people."});
		M.push_back({"FriendlyName", EKind::String, false, ESet::None, nullptr, nullptr, "The name shown to people."});
		M.push_back({"Description", EKind::String, false, ESet::None, nullptr, nullptr, "What the plugin does."});
		M.push_back({"Category", EKind::String, false, ESet::None, nullptr, nullptr, "Category shown in plugin lists."});
		M.push_back({"CategoryPath", EKind::String, false, ESet::None, nullptr, "Category", "Category, read when Category is absent."});
		M.push_back({"CreatedBy", EKind::String, false, ESet::None, nullptr, nullptr, "Author."});
		M.push_back({"CreatedByURL", EKind::String, false, ESet::None, nullptr, nullptr, "Author's address."});
		M.push_back({"DocsURL", EKind::String, false, ESet::None, nullptr, nullptr, "Documentation address."});
		M.push_back({"MarketplaceURL", EKind::String, false, ESet::None, nullptr, nullptr, "Where the plugin can be obtained."});
		M.push_back({"SupportURL", EKind::String, false, ESet::None, nullptr, nullptr, "Support address."});
		M.push_back({"EngineVersion", EKind::String, false, ESet::None, nullptr, nullptr, "Engine version the plugin was made for."});
		M.push_back({"EditorCustomVirtualPath", EKind::String, false, ESet::None, nullptr, nullptr, "Folder shown for the plugin in the editor."});
		M.push_back({"SupportedTargetPlatforms", EKind::EnumArray, false, ESet::Platform, nullptr, nullptr, "Platforms the plugin supports (empty: all)."});
		M.push_back({"SupportedPrograms", EKind::StringArray, false, ESet::None, nullptr, nullptr, "Programs the plugin can be used with."});
		// Unlike the other legacy rows, this one changes its form too: a boolean is replaced by an
		// entry in a list of strings, so the kinds of the old and the new member differ.
		M.push_back({"CanBeUsedWithKarvexHeaderTool", EKind::Boolean, false, ESet::None, nullptr, "SupportedPrograms", "True adds KarvexHeaderTool to SupportedPrograms."});
		M.push_back({"bIsPluginExtension", EKind::Boolean, false, ESet::None, nullptr, nullptr, "The file extends a plugin of the same name."});
		// The fifth value is the record that describes the elements. It must be set for the kinds
		// RecordArray, Record and BuildSteps, because PrintMemberSchema dereferences it without a
		// check.
		M.push_back({"Modules", EKind::RecordArray, false, ESet::None, &GetModuleRecord(), nullptr, "The plugin's code modules."});
		M.push_back({"LocalizationTargets", EKind::RecordArray, false, ESet::None, &GetLocalizationTargetRecord(), nullptr, "The plugin's localization targets."});
		M.push_back({"MirelPath", EKind::String, false, ESet::None, nullptr, nullptr, "Folder of the plugin's scripting-language code."});
		M.push_back({"MirelScope", EKind::EnumString, false, ESet::MirelScope, nullptr, nullptr, "Visibility of the plugin's scripting-language code (User when absent)."});
		M.push_back({"EnableMirelAssetReflection", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Reflect assets into the scripting language."});
		M.push_back({"EnabledByDefault", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Enabled without a reference (absent: the manager decides)."});
		M.push_back({"CanContainContent", EKind::Boolean, false, ESet::None, nullptr, nullptr, "The plugin has a Content folder to mount."});
		M.push_back({"CanContainMirel", EKind::Boolean, false, ESet::None, nullptr, nullptr, "The plugin has scripting-language code."});
		M.push_back({"NoCode", EKind::Boolean, false, ESet::None, nullptr, nullptr, "The plugin has no code modules."});
		M.push_back({"IsBetaVersion", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Marked as beta."});
		M.push_back({"IsExperimentalVersion", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Marked as experimental."});
		M.push_back({"Installed", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Installed from a package rather than built here."});
		M.push_back({"RequiresBuildPlatform", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Needs the build platform's support."});
		M.push_back({"Hidden", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Left out of plugin lists."});
		M.push_back({"Sealed", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Other plugins may not depend on it."});
		M.push_back({"ExplicitlyLoaded", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Mounted only when asked for at run time."});
		M.push_back({"HasExplicitPlatforms", EKind::Boolean, false, ESet::None, nullptr, nullptr, "An empty SupportedTargetPlatforms supports no platform."});
		M.push_back({"PreBuildSteps", EKind::BuildSteps, false, ESet::None, &GetBuildStepsRecord(), nullptr, "Commands per host platform run before a build."});
		M.push_back({"PostBuildSteps", EKind::BuildSteps, false, ESet::None, &GetBuildStepsRecord(), nullptr, "Commands per host platform run after a build."});
		M.push_back({"Plugins", EKind::RecordArray, false, ESet::None, &GetPluginReferenceRecord(), nullptr, "Plugins this plugin depends on."});
		M.push_back({"DisallowedPlugins", EKind::StringArray, false, ESet::None, nullptr, nullptr, "Plugins this plugin may not depend on."});
		return Record;
	}

	FDescriptorRecordSchema MakeProjectRecord()
	{
		// As in the plugin table, the version may be given under either key, here with the alias
		// "ProjectFileVersion".
		FDescriptorRecordSchema Record{"Project", "Project descriptor (.kproject)", {}, {{"FileVersion", "ProjectFileVersion"}}};
		std::vector<FDescriptorMemberSchema>& M = Record.Members;
		M.push_back({"FileVersion", EKind::Integer, false, ESet::None, nullptr, nullptr, "Format version: 1 to 3; written as 3."});
		M.push_back({"ProjectFileVersion", EKind::Integer, false, ESet::None, nullptr, "FileVersion", "Format version, read when FileVersion is absent."});
		M.push_back({"EngineAssociation", EKind::String, false, ESet::None, nullptr, nullptr, "The engine the project belongs to."});
		M.push_back({"Category", EKind::String, false, ESet::None, nullptr, nullptr, "Category shown in project lists."});
		M.push_back({"Description", EKind::String, false, ESet::None, nullptr, nullptr, "What the project is."});
		M.push_back({"Enterprise", EKind::Boolean, false, ESet::None, nullptr, nullptr, "An enterprise project."});
		M.push_back({"DisableEnginePluginsByDefault", EKind::Boolean, false, ESet::None, nullptr, nullptr, "Engine plugins are off unless referenced."});
		// The same record object as in the plugin table, so a change to the module members shows
		// in both formats.
		M.push_back({"Modules", EKind::RecordArray, false, ESet::None, &GetModuleRecord(), nullptr, "The project's own code modules."});
		M.push_back({"Plugins", EKind::RecordArray, false, ESet::None, &GetPluginReferenceRecord(), nullptr, "Plugins the project enables or disables."});
		M.push_back({"AdditionalPluginDirectories", EKind::StringArray, false, ESet::None, nullptr, nullptr, "Further folders searched for plugins."});
		M.push_back({"AdditionalRootDirectories", EKind::StringArray, false, ESet::None, nullptr, nullptr, "Further root folders (written, not read)."});
		M.push_back({"TargetPlatforms", EKind::EnumArray, false, ESet::Platform, nullptr, nullptr, "Platforms the project targets."});
		// The one member of this kind: it may be written as a number or as a string of digits.
		M.push_back({"TolvarSampleNameHash", EKind::UnsignedDigits, false, ESet::None, nullptr, nullptr, "Marks a signed sample project."});
		M.push_back({"PreBuildSteps", EKind::BuildSteps, false, ESet::None, &GetBuildStepsRecord(), nullptr, "Commands per host platform run before a build."});
		M.push_back({"PostBuildSteps", EKind::BuildSteps, false, ESet::None, &GetBuildStepsRecord(), nullptr, "Commands per host platform run after a build."});
		return Record;
	}

	FDescriptorRecordSchema MakeManifestEntryRecord()
	{
		FDescriptorRecordSchema Record{"ManifestEntry", "Manifest entry", {}, {}};
		Record.Members.push_back({"File", EKind::String, true, ESet::None, nullptr, nullptr, "Path of the plugin's descriptor file."});
		// Fetching the plugin record here builds it, and the records it uses, while this one is
		// being built. The chain has to stay free of cycles: a record whose construction led back
		// to itself would re-enter the initialisation of its own static, which is undefined
		// behaviour.
		Record.Members.push_back({"Descriptor", EKind::Record, true, ESet::None, &DescriptorSchema::GetPluginRecord(), nullptr, "The whole plugin descriptor."});
		return Record;
	}

	const FDescriptorRecordSchema& GetManifestEntryRecord()
	{
		static const FDescriptorRecordSchema Record = MakeManifestEntryRecord();
		return Record;
	}

	FDescriptorRecordSchema MakeManifestRecord()
	{
		FDescriptorRecordSchema Record{"Manifest", "Plugin manifest (.kpluginmanifest)", {}, {}};
		Record.Members.push_back({"Contents", EKind::RecordArray, true, ESet::None, &GetManifestEntryRecord(), nullptr, "One entry per plugin."});
		return Record;
	}

	// A small writer of indented JSON for the schema files.
	class FSchemaPrinter
	{
	public:
		// The finished text. It is complete once every Open has been matched by a Close.
		std::string Text;

		// Writes the bracket where the output stands and marks the new container as empty. In an
		// object or array, Item has to be called first, to place the comma, the line break and any
		// name.
		void Open(char Bracket)
		{
			Text += Bracket;
			++Depth;
			bFirst = true;
		}
		void Close(char Bracket)
		{
			--Depth;
			// An empty container closes on the same line, as in []. A filled one gets its closing
			// bracket on a line of its own, at the parent's depth, which is why Depth is lowered
			// first.
			if (!bFirst)
			{
				NewLine();
			}
			Text += Bracket;
			// The container just closed is itself an item of its parent, so the parent is not
			// empty and its next item needs a comma.
			bFirst = false;
		}
		// The next item of the open container, with its name in an object.
		void Item(const char* Name = nullptr)
		{
			// The comma is written before an item and not after it, so no trailing comma can
			// appear. Opening an object, adding "type" and "title" and closing it gives one comma,
			// between the two lines.
			if (!bFirst)
			{
				Text += ',';
			}
			NewLine();
			bFirst = false;
			// Array elements come without a name; the caller then writes the value itself.
			if (Name)
			{
				String(Name);
				Text += ": ";
			}
		}
		void String(const std::string& Value)
		{
			Text += '"';
			for (const char Character : Value)
			{
				// Quotes and backslashes are the two characters escaped here. Control characters
				// pass through as they are, so the texts given must not contain them if the result
				// is to be valid JSON.
				if (Character == '"' || Character == '\\')
				{
					Text += '\\';
				}
				Text += Character;
			}
			Text += '"';
		}
		void Raw(const char* Value)
		{
			Text += Value;
			bFirst = false;
		}
		void Member(const char* Name, const std::string& Value)
		{
			Item(Name);
			String(Value);
		}
		// For values that must not be quoted, such as numbers, true and false. The text goes out
		// unchanged.
		void MemberRaw(const char* Name, const char* Value)
		{
			Item(Name);
			Text += Value;
		}
		void StringList(const char* Name, const std::vector<std::string>& Values)
		{
			Item(Name);
			Open('[');
			for (const std::string& Value : Values)
			{
				Item();
				String(Value);
			}
			Close(']');
		}

	private:
		int32_t Depth = 0;
		// One flag serves all levels: Open sets it for the new container, and Close clears it for
		// the parent, which by then holds at least one item. No stack is needed.
		bool bFirst = true;

		// Starts a new line with one tab per open container.
		void NewLine()
		{
			Text += '\n';
			Text.append(static_cast<size_t>(Depth), '\t');
		}
	};

	// RefTo("Module") gives "#/$defs/Module". The name must be one that PrintSchema prints under
	// "$defs", or the reference leads nowhere.
	std::string RefTo(const char* Name)
	{
		return std::string("#/$defs/") + Name;
	}

	// Prints the whole object for one member: description first, then the type by kind, then the
	// version range and the deprecation mark where they apply.
	void PrintMemberSchema(FSchemaPrinter& Printer, const FDescriptorMemberSchema& Member)
	{
		Printer.Open('{');
		std::string Description = Member.Description;
		if (Member.CurrentKey)
		{
			// PrintRecordReference later searches for the words write ' in this sentence to
			// recover the current key. Changing the wording here means changing that search too.
			Description += std::string(" Legacy key: write '") + Member.CurrentKey + "' instead.";
		}
		Printer.Member("description", Description);
		// Prints the element schema of an array. With Type given, Ref is ignored and a plain type
		// is written; with a null Type, the elements refer to a definition.
		const auto Items = [&Printer](const std::string& Ref, const char* Type)
		{
			Printer.Item("items");
			Printer.Open('{');
			if (Type)
			{
				Printer.Member("type", Type);
			}
			else
			{
				Printer.Member("$ref", Ref);
			}
			Printer.Close('}');
		};
		switch (Member.Kind)
		{
		case EKind::String:
			Printer.Member("type", "string");
			break;
		case EKind::Integer:
			Printer.Member("type", "integer");
			break;
		case EKind::Boolean:
			Printer.Member("type", "boolean");
			break;
		case EKind::StringArray:
			Printer.Member("type", "array");
			Items("", "string");
			break;
		case EKind::EnumString:
			// The allowed texts are not repeated here. They are printed once under "$defs", where
			// CollectDefinitions has made sure that the set is listed.
			Printer.Member("$ref", RefTo(DescriptorSchema::GetValueSetName(Member.Values)));
			break;
		case EKind::EnumArray:
			Printer.Member("type", "array");
			Items(RefTo(DescriptorSchema::GetValueSetName(Member.Values)), nullptr);
			break;
		case EKind::RecordArray:
			Printer.Member("type", "array");
			Items(RefTo(Member.Record->Name), nullptr);
			break;
		case EKind::Record:
		// Both refer to one object described elsewhere. That a BuildSteps record has free keys
		// matters when its definition is printed, not here.
		case EKind::BuildSteps:
			Printer.Member("$ref", RefTo(Member.Record->Name));
			break;
		case EKind::UnsignedDigits:
			// Two accepted forms: an integer from 0 to 4294967295, the largest unsigned 32-bit
			// value, or a string made of one or more decimal digits. DescribeProperty recognises
			// this kind by the "anyOf".
			Printer.Item("anyOf");
			Printer.Open('[');
			Printer.Item();
			Printer.Open('{');
			Printer.Member("type", "integer");
			Printer.MemberRaw("minimum", "0");
			Printer.MemberRaw("maximum", "4294967295");
			Printer.Close('}');
			Printer.Item();
			Printer.Open('{');
			Printer.Member("type", "string");
			Printer.Member("pattern", "^[0-9]+$");
			Printer.Close('}');
			Printer.Close(']');
			break;
		}
		// The key is compared as a string, since comparing the char pointers would compare
		// addresses. The second half covers the aliases, so "PluginFileVersion" and
		// "ProjectFileVersion" get the same range.
		if (Member.Key == std::string("FileVersion") || (Member.CurrentKey && Member.CurrentKey == std::string("FileVersion")))
		{
			Printer.MemberRaw("minimum", "1");
			Printer.MemberRaw("maximum", "3");
		}
		if (Member.CurrentKey)
		{
			// PrintRecordReference reads this mark to separate the legacy keys from the current
			// ones.
			Printer.MemberRaw("deprecated", "true");
		}
		Printer.Close('}');
	}

	// Writes its members into an object that the caller has already opened and will close. This
	// lets the same code print the root of a schema and the entries under "$defs".
	void PrintRecordBody(FSchemaPrinter& Printer, const FDescriptorRecordSchema& Record)
	{
		Printer.Member("title", Record.Title);
		Printer.Member("type", "object");
		// Keys of this record are platform names, so the rule is put on all properties: each value
		// is an array of strings. The early return leaves out "properties", and
		// PrintRecordReference takes that absence as the sign of this record.
		if (&Record == &GetBuildStepsRecord())
		{
			Printer.Item("additionalProperties");
			Printer.Open('{');
			Printer.Member("type", "array");
			Printer.Item("items");
			Printer.Open('{');
			Printer.Member("type", "string");
			Printer.Close('}');
			Printer.Close('}');
			return;
		}
		Printer.Item("properties");
		Printer.Open('{');
		// Gathered while the members are printed, because "required" is a separate list that
		// follows "properties".
		std::vector<std::string> Required;
		for (const FDescriptorMemberSchema& Member : Record.Members)
		{
			Printer.Item(Member.Key);
			PrintMemberSchema(Printer, Member);
			if (Member.bRequired)
			{
				Required.push_back(Member.Key);
			}
		}
		Printer.Close('}');
		// A record without required members, such as the plugin's, gets no "required" at all and
		// not an empty list.
		if (!Required.empty())
		{
			Printer.StringList("required", Required);
		}
		if (!Record.RequiredOneOf.empty())
		{
			Printer.Item("anyOf");
			Printer.Open('[');
			// Each key of a group becomes an object requiring that key, so for the plugin a text
			// passes with "FileVersion", with "PluginFileVersion" or with both. All groups go into
			// the same "anyOf", which expresses one group; the plugin and project records have
			// exactly one.
			for (const std::vector<const char*>& Alternatives : Record.RequiredOneOf)
			{
				for (const char* Key : Alternatives)
				{
					Printer.Item();
					Printer.Open('{');
					Printer.StringList("required", {Key});
					Printer.Close('}');
				}
			}
			Printer.Close(']');
		}
		if (&Record == &GetPluginReferenceRecord())
		{
			// A reference that disables a plugin cannot ask for a version.
			Printer.Item("if");
			Printer.Open('{');
			Printer.Item("properties");
			Printer.Open('{');
			Printer.Item("Enabled");
			Printer.Open('{');
			Printer.MemberRaw("const", "false");
			Printer.Close('}');
			Printer.Close('}');
			// Needed because "properties" says nothing about a member that is absent. Without this
			// line a reference that has no "Enabled" would also meet the condition.
			Printer.StringList("required", {"Enabled"});
			Printer.Close('}');
			Printer.Item("then");
			Printer.Open('{');
			Printer.Item("not");
			Printer.Open('{');
			// Under "not", this list turns around: having "Version" at all is what gets rejected,
			// whatever its value.
			Printer.StringList("required", {"Version"});
			Printer.Close('}');
			Printer.Close('}');
		}
	}

	// The records and value sets a record uses, each once, in first-use order.
	void CollectDefinitions(const FDescriptorRecordSchema& Record, std::vector<const FDescriptorRecordSchema*>& Records,
		std::vector<ESet>& Sets)
	{
		// Walks the members depth first. For the plugin this gives the records Module,
		// LocalizationTarget, BuildSteps and PluginReference. The sets begin with Platform, met at
		// "SupportedTargetPlatforms", followed by HostType and LoadingPhase from the module
		// record. The starting record is not added.
		for (const FDescriptorMemberSchema& Member : Record.Members)
		{
			if (Member.Values != ESet::None)
			{
				bool bKnown = false;
				for (const ESet Set : Sets)
				{
					bKnown = bKnown || Set == Member.Values;
				}
				if (!bKnown)
				{
					Sets.push_back(Member.Values);
				}
			}
			if (Member.Record)
			{
				bool bKnown = false;
				for (const FDescriptorRecordSchema* Known : Records)
				{
					// Identity is the address, which works because each record getter hands out
					// one static object.
					bKnown = bKnown || Known == Member.Record;
				}
				if (!bKnown)
				{
					// Added before its own members are walked, so a record that is met again
					// further down is already known and the recursion ends.
					Records.push_back(Member.Record);
					CollectDefinitions(*Member.Record, Records, Sets);
				}
			}
		}
	}

	// Maps a format name to its file extension, or to null for an unknown name. A new format has
	// to be added here, in GetSchemaFormats and in PrintSchema.
	const char* GetSchemaExtension(const std::string& Format)
	{
		if (Format == "plugin")
		{
			return "kplugin";
		}
		if (Format == "project")
		{
			return "kproject";
		}
		if (Format == "manifest")
		{
			return "kpluginmanifest";
		}
		return nullptr;
	}
}

// Finds current and legacy keys alike, in any letter case, and returns null for an unknown key.
// The pointer leads into Members, so it holds as long as the record does and its list is not
// changed.
const FDescriptorMemberSchema* FDescriptorRecordSchema::FindMember(const std::string& Key) const
{
	for (const FDescriptorMemberSchema& Member : Members)
	{
		if (EqualsIgnoringCase(Key, Member.Key))
		{
			return &Member;
		}
	}
	return nullptr;
}

// Built once on first use, together with the module, localization target, build step and reference
// records it points to. The manifest entry stores this address.
const FDescriptorRecordSchema& DescriptorSchema::GetPluginRecord()
{
	static const FDescriptorRecordSchema Record = MakePluginRecord();
	return Record;
}

const FDescriptorRecordSchema& DescriptorSchema::GetProjectRecord()
{
	static const FDescriptorRecordSchema Record = MakeProjectRecord();
	return Record;
}

// The first call builds the whole chain down through the manifest entry and the plugin record.
const FDescriptorRecordSchema& DescriptorSchema::GetManifestRecord()
{
	static const FDescriptorRecordSchema Record = MakeManifestRecord();
	return Record;
}

// Takes the texts from the ToString and LexToString functions of the enums, and the platform names
// from the registry, so no second list of names has to be kept in step here. The list is put
// together anew on every call.
std::vector<std::string> DescriptorSchema::GetValueSet(EDescriptorValueSet::Type Values)
{
	std::vector<std::string> Texts;
	const auto Add = [&Texts](const TCHAR* Text)
	{
		// A value for which the conversion gives null has no text to offer and is left out of the
		// set.
		if (Text)
		{
			Texts.push_back(FString(Text).ToUtf8());
		}
	};
	switch (Values)
	{
	case ESet::None:
		break;
	case ESet::HostType:
		// Runs up to but not including Max, so a value added before Max is picked up without a
		// change here.
		for (int32 Index = 0; Index < EHostType::Max; ++Index)
		{
			Add(EHostType::ToString(static_cast<EHostType::Type>(Index)));
		}
		break;
	case ESet::LoadingPhase:
		for (int32 Index = 0; Index < ELoadingPhase::Max; ++Index)
		{
			Add(ELoadingPhase::ToString(static_cast<ELoadingPhase::Type>(Index)));
		}
		break;
	case ESet::LoadingPolicy:
		for (int32 Index = 0; Index < ELocalizationTargetDescriptorLoadingPolicy::Max; ++Index)
		{
			Add(ELocalizationTargetDescriptorLoadingPolicy::ToString(static_cast<ELocalizationTargetDescriptorLoadingPolicy::Type>(Index)));
		}
		break;
	case ESet::MirelScope:
		// This range is given by its first and last values, both included. A value added outside
		// InternalAPI to User would not appear until the bounds are changed.
		for (uint8 Index = EMirelScope::InternalAPI; Index <= EMirelScope::User; ++Index)
		{
			Add(EMirelScope::ToString(static_cast<EMirelScope::Type>(Index)));
		}
		break;
	case ESet::TargetType:
		// Program is taken as the last value and is included. A target type added after it needs a
		// new upper bound here; the same holds for Test in the configurations below.
		for (uint8 Index = 0; Index <= static_cast<uint8>(EBuildTargetType::Program); ++Index)
		{
			Add(LexToString(static_cast<EBuildTargetType>(Index)));
		}
		break;
	case ESet::Configuration:
		for (uint8 Index = 0; Index <= static_cast<uint8>(EBuildConfiguration::Test); ++Index)
		{
			Add(LexToString(static_cast<EBuildConfiguration>(Index)));
		}
		break;
	case ESet::Platform:
		// The set depends on what the platform registry holds at the time of the call, so a
		// printed schema lists the platforms known to the program that printed it.
		for (const auto& Pair : FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos())
		{
			Texts.push_back(Pair.Value.PlatformName.ToString().ToUtf8());
		}
		break;
	}
	return Texts;
}

// These names become keys under "$defs", next to the record names, so the two groups must not
// overlap.
const char* DescriptorSchema::GetValueSetName(EDescriptorValueSet::Type Values)
{
	switch (Values)
	{
	case ESet::None: return "";
	case ESet::HostType: return "HostType";
	case ESet::LoadingPhase: return "LoadingPhase";
	case ESet::LoadingPolicy: return "LoadingPolicy";
	case ESet::MirelScope: return "MirelScope";
	case ESet::TargetType: return "TargetType";
	case ESet::Configuration: return "Configuration";
	case ESet::Platform: return "Platform";
	}
	// Reached just for a number outside the enumeration; the switch covers the named values.
	return "";
}

const std::vector<std::string>& DescriptorSchema::GetSchemaFormats()
{
	// PrintReference goes through the formats in this order. "plugin" has to stand before
	// "manifest", because the manifest's plugin definition is skipped on the ground that it was
	// listed earlier.
	static const std::vector<std::string> Formats = {"plugin", "project", "manifest"};
	return Formats;
}

std::string DescriptorSchema::GetSchemaFileName(const std::string& Format)
{
	const char* Extension = GetSchemaExtension(Format);
	// "plugin" gives kplugin.schema.json, and an unknown format gives an empty string. PrintSchema
	// also writes the name as the schema's "$id".
	return Extension ? std::string(Extension) + ".schema.json" : std::string();
}

// Prints a complete schema: the root record inline, then under "$defs" the records and value sets
// reachable from it. An unknown format gives an empty string.
std::string DescriptorSchema::PrintSchema(const std::string& Format)
{
	const FDescriptorRecordSchema* Root = nullptr;
	if (Format == "plugin")
	{
		Root = &GetPluginRecord();
	}
	else if (Format == "project")
	{
		Root = &GetProjectRecord();
	}
	else if (Format == "manifest")
	{
		Root = &GetManifestRecord();
	}
	if (!Root)
	{
		return std::string();
	}

	std::vector<const FDescriptorRecordSchema*> Records;
	std::vector<ESet> Sets;
	// Done before printing, but the definitions come out last. That order is fine because
	// references are resolved by name and may point forward.
	CollectDefinitions(*Root, Records, Sets);

	FSchemaPrinter Printer;
	Printer.Open('{');
	// The draft matters to the layout: it uses "$defs", and it lets members such as "description"
	// and "deprecated" stand beside a "$ref" and still count.
	Printer.Member("$schema", "https://json-schema.org/draft/2020-12/schema");
	Printer.Member("$id", GetSchemaFileName(Format));
	PrintRecordBody(Printer, *Root);
	Printer.Item("$defs");
	Printer.Open('{');
	for (const FDescriptorRecordSchema* Record : Records)
	{
		Printer.Item(Record->Name);
		Printer.Open('{');
		PrintRecordBody(Printer, *Record);
		Printer.Close('}');
	}
	for (const ESet Set : Sets)
	{
		Printer.Item(GetValueSetName(Set));
		Printer.Open('{');
		Printer.Member("type", "string");
		// The schema lists the exact spellings. It is therefore stricter about letter case than
		// the loader, which reads "shipping" as Shipping.
		Printer.StringList("enum", GetValueSet(Set));
		Printer.Close('}');
	}
	Printer.Close('}');
	Printer.Close('}');
	// Ends the text with a line break so that it can be written to a file as it stands.
	return Printer.Text + "\n";
}

namespace
{
	// Looks a key up in a parsed schema by exact spelling, which suffices because the schema was
	// printed by the code above. Gives null when the key is absent; the pointer is valid as long
	// as Object is.
	const FLocatedValue* FindSchemaMember(const FLocatedValue& Object, const char* Key)
	{
		for (const FLocatedMember& Member : Object.Members)
		{
			if (Member.Key == Key)
			{
				return &Member.Value;
			}
		}
		return nullptr;
	}

	// The kind of a property in a few words: "string", "array of HostType", ...
	std::string DescribeProperty(const FLocatedValue& Property)
	{
		const std::string Defs = "#/$defs/";
		if (const FLocatedValue* Ref = FindSchemaMember(Property, "$ref"))
		{
			// Cuts off the fixed prefix, so "#/$defs/HostType" becomes HostType. This relies on
			// the reference having been written by RefTo.
			return Ref->Text.substr(Defs.size());
		}
		// Within a property, the printer writes "anyOf" for the digits kind alone, so its presence
		// is enough to tell.
		if (FindSchemaMember(Property, "anyOf"))
		{
			return "number or digits";
		}
		const FLocatedValue* Type = FindSchemaMember(Property, "type");
		std::string Kind = Type ? Type->Text : "any";
		if (const FLocatedValue* Items = FindSchemaMember(Property, "items"))
		{
			// Recursion describes the element: a list of strings becomes "array of string", and a
			// list of platforms "array of Platform".
			Kind += " of " + DescribeProperty(*Items);
		}
		if (const FLocatedValue* Minimum = FindSchemaMember(Property, "minimum"))
		{
			// The range is added when both bounds are present; a single bound is left out of the
			// text.
			if (const FLocatedValue* Maximum = FindSchemaMember(Property, "maximum"))
			{
				Kind += " " + Minimum->Text + "-" + Maximum->Text;
			}
		}
		return Kind;
	}

	// Works from the parsed schema and not from the tables, so the reference shows what the schema
	// really contains. The result begins with a two-character bullet, and PrintReference cuts the
	// text at that point to insert a name.
	void PrintRecordReference(std::string& Out, const FLocatedValue& Record)
	{
		const FLocatedValue* Title = FindSchemaMember(Record, "title");
		Out += "- **" + (Title ? Title->Text : std::string()) + "**:";
		const FLocatedValue* Properties = FindSchemaMember(Record, "properties");
		// A record without "properties" is the build steps one, whose keys are free, so a fixed
		// sentence describes it.
		if (!Properties)
		{
			Out += " host platform names, each an array of command lines.\n";
			return;
		}
		std::vector<std::string> Required;
		if (const FLocatedValue* List = FindSchemaMember(Record, "required"))
		{
			for (const FLocatedValue& Item : List->Items)
			{
				Required.push_back(Item.Text);
			}
		}
		// One of a key and its legacy alias must be there: the current key counts as required.
		if (const FLocatedValue* Alternatives = FindSchemaMember(Record, "anyOf"))
		{
			for (const FLocatedValue& Alternative : Alternatives->Items)
			{
				const FLocatedValue* List = FindSchemaMember(Alternative, "required");
				if (List && !List->Items.empty())
				{
					// An alternative holds a single key, so the first item is enough. The legacy
					// alias lands in Required as well, but it is never shown as required because
					// deprecated members take the branch below.
					Required.push_back(List->Items[0].Text);
				}
			}
		}
		std::vector<std::string> Members;
		std::vector<std::string> Legacy;
		for (const FLocatedMember& Property : Properties->Members)
		{
			bool bRequired = false;
			for (const std::string& Key : Required)
			{
				bRequired = bRequired || Key == Property.Key;
			}
			const FLocatedValue* Deprecated = FindSchemaMember(Property.Value, "deprecated");
			if (Deprecated && Deprecated->bBoolean)
			{
				const FLocatedValue* Description = FindSchemaMember(Property.Value, "description");
				const std::string Text = Description ? Description->Text : std::string();
				// Recovers the current key from the sentence that PrintMemberSchema adds. From
				// "Legacy key: write 'FileVersion' instead." it takes the text between the quotes;
				// 7 is the length of the searched words with the opening quote. If either quote is
				// not found, End is npos and a question mark is printed.
				const size_t Start = Text.find("write '");
				const size_t End = Start == std::string::npos ? Start : Text.find('\'', Start + 7);
				Legacy.push_back("`" + Property.Key + "` (now `" +
					(End == std::string::npos ? std::string("?") : Text.substr(Start + 7, End - Start - 7)) + "`)");
				// Keeps the legacy key out of the main list, so it appears once, at the end of the
				// entry.
				continue;
			}
			Members.push_back("`" + Property.Key + "`" + (bRequired ? " (required)" : "") + " " + DescribeProperty(Property.Value));
		}
		for (size_t Index = 0; Index < Members.size(); ++Index)
		{
			// The separator is chosen by position: a space before the first entry and a comma
			// before the others, so the list needs no trimming.
			Out += (Index ? ", " : " ") + Members[Index];
		}
		Out += ".";
		if (!Legacy.empty())
		{
			Out += " Legacy keys:";
			for (size_t Index = 0; Index < Legacy.size(); ++Index)
			{
				Out += (Index ? ", " : " ") + Legacy[Index];
			}
			Out += ".";
		}
		Out += "\n";
	}
}

// Prints each format's schema, parses it again and turns it into a bulleted text. The root record
// comes first and its definitions follow as indented bullets; the value sets are held back and
// placed together at the end.
std::string DescriptorSchema::PrintReference()
{
	std::string Out;
	std::vector<std::string> SetsDone;
	std::string Sets;
	// Shared by all formats and holding value set names as well as record names. Module, for
	// example, is listed under the plugin and not again under the project.
	std::vector<std::string> RecordsDone;
	for (const std::string& Format : GetSchemaFormats())
	{
		FLocatedValue Schema;
		FLocatedParseError Error;
		// A schema that does not parse is left out of the reference without a message, and the
		// other formats are still printed.
		if (!ParseLocatedJson(PrintSchema(Format), Schema, Error))
		{
			continue;
		}
		PrintRecordReference(Out, Schema);
		const FLocatedValue* Definitions = FindSchemaMember(Schema, "$defs");
		// The conditional yields a temporary vector in either case, since one branch is an lvalue
		// and the other a new empty vector. The loop keeps it alive and runs over zero entries
		// when there are no definitions.
		for (const FLocatedMember& Definition : Definitions ? Definitions->Members : std::vector<FLocatedMember>())
		{
			bool bDone = false;
			for (const std::string& Name : RecordsDone)
			{
				bDone = bDone || Name == Definition.Key;
			}
			if (bDone)
			{
				continue;
			}
			RecordsDone.push_back(Definition.Key);
			if (Definition.Key == "Plugin")
			{
				// A manifest entry holds a whole plugin descriptor, listed above.
				continue;
			}
			// An "enum" tells a value set from a record. Its line goes into the separate text
			// Sets, so it does not break up the nested list of records.
			if (const FLocatedValue* Enum = FindSchemaMember(Definition.Value, "enum"))
			{
				std::vector<std::string> Texts;
				for (const FLocatedValue& Item : Enum->Items)
				{
					Texts.push_back(Item.Text);
				}
				Sets += "- `" + Definition.Key + "`: ";
				for (size_t Index = 0; Index < Texts.size(); ++Index)
				{
					Sets += (Index ? ", " : "") + Texts[Index];
				}
				Sets += ".\n";
			}
			else
			{
				Out += "  ";
				std::string Nested;
				PrintRecordReference(Nested, Definition.Value);
				// Puts the definition's name between the bullet and the title, so an entry starts
				// with - `Module`, **Code module**: and readers can match it with the kinds named
				// in other entries.
				Out += Nested.substr(0, 2) + "`" + Definition.Key + "`, " + Nested.substr(2);
			}
		}
	}
	return Out + "\nAllowed texts (compared ignoring case; platforms are the ones this build knows):\n\n" + Sets;
}
