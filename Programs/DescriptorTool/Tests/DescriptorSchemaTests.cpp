// The published JSON Schemas: the files kept in the repository are the text
// the member tables print, their enumerations are the code's own tables, and
// every sample descriptor that loads is valid by them (checked by a small
// schema checker of our own, for the keywords these schemas use).

#include "DescriptorSchema.h"
#include "DescriptorValidation.h"
#include "LocatedJson.h"

#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"
#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/MirelScope.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Misc/BuildTypes.h"
#include "Misc/DataDrivenPlatformInfoRegistry.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
	const std::filesystem::path SchemaFolder = std::filesystem::path(KX_TEST_SOURCE_DIR) / "Programs/DescriptorTool/Schemas";

	std::string ReadAll(const std::filesystem::path& Path)
	{
		// Binary mode keeps the bytes as stored, so the later comparison with the printed schema
		// also notices changed line endings. A file that can't be opened gives an empty string,
		// not a failure of its own.
		std::ifstream Stream(Path, std::ios::binary);
		std::ostringstream Contents;
		Contents << Stream.rdbuf();
		return Contents.str();
	}

	FLocatedValue ParseOrFail(const std::string& Text)
	{
		FLocatedValue Root;
		FLocatedParseError Error;
		// EXPECT is used because gtest's ASSERT macros can't be used in a function that returns a
		// value. After a parse error the test is marked failed, but the caller still gets Root in
		// whatever state the parser left it.
		EXPECT_TRUE(ParseLocatedJson(Text, Root, Error)) << Error.Message << " at " << Error.Line << ":" << Error.Column;
		return Root;
	}

	// Returns the first member with this key, or null when there is none. The pointer leads into
	// Object, so Object has to outlive it; this is why the tests keep a parsed schema in a named
	// local before looking things up in it.
	const FLocatedValue* Member(const FLocatedValue& Object, const std::string& Key)
	{
		for (const FLocatedMember& Item : Object.Members)
		{
			if (Item.Key == Key)
			{
				return &Item.Value;
			}
		}
		return nullptr;
	}

	// A JSON Schema checker for the keywords the descriptor schemas use.
	class FSchemaChecker
	{
	public:
		explicit FSchemaChecker(const FLocatedValue& InRoot) : Root(InRoot) {}

		// The first violation as "POINTER: WHY"; empty when the instance is valid.
		std::string Check(const FLocatedValue& Schema, const FLocatedValue& Instance, const std::string& Pointer) const
		{
			using EJ = FLocatedValue::EKind;
			// The target is looked up in Root, not in Schema, because Schema may be a subschema
			// deep inside the document while "#/$defs/" counts from the top. A passing target
			// doesn't end the check: keywords standing beside $ref are applied below as well.
			if (const FLocatedValue* Ref = Member(Schema, "$ref"))
			{
				const std::string Prefix = "#/$defs/";
				const FLocatedValue* Definitions = Member(Root, "$defs");
				const FLocatedValue* Target = Definitions ? Member(*Definitions, Ref->Text.substr(Prefix.size())) : nullptr;
				if (Ref->Text.compare(0, Prefix.size(), Prefix) != 0 || !Target)
				{
					return Pointer + ": unresolved $ref " + Ref->Text;
				}
				// A reference moves through the schema only, so the instance and the pointer are
				// handed on unchanged.
				const std::string Result = Check(*Target, Instance, Pointer);
				if (!Result.empty())
				{
					return Result;
				}
			}
			if (const FLocatedValue* Type = Member(Schema, "type"))
			{
				const std::string& Name = Type->Text;
				// "integer" is decided by the value through IsIntegral, the other names by the
				// parsed kind alone. A type name outside this list leaves bOk false, so a misspelt
				// type in a schema shows up as a violation.
				const bool bOk = (Name == "string" && Instance.Kind == EJ::String) || (Name == "boolean" && Instance.Kind == EJ::Boolean) ||
					(Name == "number" && Instance.Kind == EJ::Number) || (Name == "integer" && Instance.IsIntegral()) ||
					(Name == "array" && Instance.Kind == EJ::Array) || (Name == "object" && Instance.Kind == EJ::Object) ||
					(Name == "null" && Instance.Kind == EJ::Null);
				if (!bOk)
				{
					return Pointer + ": not of type " + Name;
				}
			}
			if (const FLocatedValue* Enum = Member(Schema, "enum"))
			{
				bool bFound = false;
				for (const FLocatedValue& Allowed : Enum->Items)
				{
					bFound = bFound || LocatedValuesEqual(Allowed, Instance);
				}
				if (!bFound)
				{
					return Pointer + ": not one of the enumeration";
				}
			}
			if (const FLocatedValue* Const = Member(Schema, "const"); Const && !LocatedValuesEqual(*Const, Instance))
			{
				return Pointer + ": not the constant";
			}
			// The bounds say nothing about other kinds: a string passes "minimum" untouched, and
			// rejecting it is the job of "type". Both bounds are inclusive, so with a maximum of 3
			// the value 3 passes and 4 fails.
			if (Instance.Kind == EJ::Number)
			{
				if (const FLocatedValue* Minimum = Member(Schema, "minimum"); Minimum && Instance.Number < Minimum->Number)
				{
					return Pointer + ": below the minimum";
				}
				if (const FLocatedValue* Maximum = Member(Schema, "maximum"); Maximum && Instance.Number > Maximum->Number)
				{
					return Pointer + ": above the maximum";
				}
			}
			// regex_search accepts a match anywhere in the text, as JSON Schema asks: the pattern
			// "b" accepts "abc". A pattern meant for the whole string has to carry its own ^ and
			// $.
			if (const FLocatedValue* Pattern = Member(Schema, "pattern");
				Pattern && Instance.Kind == EJ::String && !std::regex_search(Instance.Text, std::regex(Pattern->Text)))
			{
				return Pointer + ": does not match " + Pattern->Text;
			}
			if (Instance.Kind == EJ::Object)
			{
				if (const FLocatedValue* Required = Member(Schema, "required"))
				{
					for (const FLocatedValue& Key : Required->Items)
					{
						// Only presence counts here. A required key whose value is null is
						// present, and its value is judged by the property's own schema further
						// down.
						if (!Member(Instance, Key.Text))
						{
							return Pointer + ": missing " + Key.Text;
						}
					}
				}
				const FLocatedValue* Properties = Member(Schema, "properties");
				const FLocatedValue* Additional = Member(Schema, "additionalProperties");
				for (const FLocatedMember& Item : Instance.Members)
				{
					const FLocatedValue* Property = Properties ? Member(*Properties, Item.Key) : nullptr;
					// additionalProperties applies only to keys that "properties" doesn't name.
					// With neither, Applied is null and the member is accepted unchecked. An
					// object is a subschema to check the value against, the boolean false forbids
					// the key, and true allows it.
					const FLocatedValue* Applied = Property ? Property : Additional;
					if (Applied && Applied->Kind == EJ::Object)
					{
						// The pointer grows by one step per level, so a violation names its place:
						// from the root's empty pointer, "Modules" gives "/Modules", and its first
						// element becomes "/Modules/0" in the items loop below.
						const std::string Result = Check(*Applied, Item.Value, Pointer + "/" + Item.Key);
						if (!Result.empty())
						{
							return Result;
						}
					}
					else if (Applied && Applied->Kind == EJ::Boolean && !Applied->bBoolean)
					{
						return Pointer + "/" + Item.Key + ": not allowed";
					}
				}
			}
			if (const FLocatedValue* Items = Member(Schema, "items"); Items && Instance.Kind == EJ::Array)
			{
				for (size_t Index = 0; Index < Instance.Items.size(); ++Index)
				{
					const std::string Result = Check(*Items, Instance.Items[Index], Pointer + "/" + std::to_string(Index));
					if (!Result.empty())
					{
						return Result;
					}
				}
			}
			if (const FLocatedValue* AnyOf = Member(Schema, "anyOf"))
			{
				bool bAny = false;
				for (const FLocatedValue& Alternative : AnyOf->Items)
				{
					// An alternative's own message is dropped, since no single one explains the
					// failure; the caller only learns that none matched. Once bAny is true, the
					// short circuit skips checking the remaining alternatives.
					bAny = bAny || Check(Alternative, Instance, Pointer).empty();
				}
				if (!bAny)
				{
					return Pointer + ": none of anyOf";
				}
			}
			// The sense is reversed here: an empty result means the instance satisfies the inner
			// schema, and that is the violation.
			if (const FLocatedValue* Not = Member(Schema, "not"); Not && Check(*Not, Instance, Pointer).empty())
			{
				return Pointer + ": matches a 'not'";
			}
			// A failed "if" is no violation, it merely leaves "then" unapplied. "else" isn't
			// looked at.
			if (const FLocatedValue* If = Member(Schema, "if"); If && Check(*If, Instance, Pointer).empty())
			{
				if (const FLocatedValue* Then = Member(Schema, "then"))
				{
					// Returning directly works because this is the last keyword handled. A keyword
					// check added below would be skipped whenever "if" and "then" apply, so new
					// ones belong above.
					return Check(*Then, Instance, Pointer);
				}
			}
			return std::string();
		}

	private:
		// Held by reference, not copied: the parsed schema must outlive the checker. Check needs
		// it to resolve $ref from within nested subschemas.
		const FLocatedValue& Root;
	};

	// Picks the reader by the file's path and reports only whether it accepted the file. The
	// failure text is discarded, because a sample that doesn't load is skipped by the caller and
	// not counted as an error.
	bool LoadsWithItsReader(const std::filesystem::path& Path)
	{
		const std::string Utf8 = Path.string();
		const FString File = FString::FromUtf8(Utf8.data(), static_cast<int64>(Utf8.size()));
		FText Failure;
		switch (EDescriptorFileKind::FromPath(File))
		{
		case EDescriptorFileKind::Plugin:
		{
			FPluginDescriptor Plugin;
			return Plugin.Load(File, Failure);
		}
		case EDescriptorFileKind::Project:
		{
			// The project directory is set to the folder holding the project file before the load.
			// It is shared state and isn't put back here, so it still applies to files loaded
			// afterwards.
			FPaths::SetProjectDir(FPaths::GetPath(File));
			FProjectDescriptor Project;
			return Project.Load(File, Failure);
		}
		case EDescriptorFileKind::Manifest:
		{
			FPluginManifest Manifest;
			return Manifest.Load(File, Failure);
		}
		case EDescriptorFileKind::None:
			break;
		}
		return false;
	}

	std::string SchemaFormatOf(const std::filesystem::path& Path)
	{
		const std::string Extension = Path.extension().string();
		// An empty result marks a file that is no descriptor, which is how the sample search
		// filters its entries. The other results are the format names passed to GetSchemaFileName.
		// The comparison is case-sensitive, so ".KPLUGIN" isn't recognised.
		return Extension == ".kplugin" ? "plugin" : Extension == ".kproject" ? "project" : Extension == ".kpluginmanifest" ? "manifest" : "";
	}

	// Keeps the order of the items, so comparing the result with an expected vector checks the
	// order as well as the contents.
	std::vector<std::string> Texts(const FLocatedValue& Enum)
	{
		std::vector<std::string> Result;
		for (const FLocatedValue& Item : Enum.Items)
		{
			Result.push_back(Item.Text);
		}
		return Result;
	}
}

TEST(DescriptorSchemas, TheKeptFilesAreWhatTheTablesPrint)
{
	for (const std::string& Format : DescriptorSchema::GetSchemaFormats())
	{
		SCOPED_TRACE(Format);
		const std::filesystem::path File = SchemaFolder / DescriptorSchema::GetSchemaFileName(Format);
		// Without this stop, a missing file would be read as empty text and reported as a mismatch
		// with the whole schema.
		ASSERT_TRUE(std::filesystem::exists(File)) << File;
		EXPECT_EQ(ReadAll(File), DescriptorSchema::PrintSchema(Format))
			<< "regenerate with: DescriptorTool schema " << Format << " > " << File.string();
		const FLocatedValue Schema = ParseOrFail(ReadAll(File));
		ASSERT_NE(Member(Schema, "$schema"), nullptr);
		EXPECT_EQ(Member(Schema, "$schema")->Text, "https://json-schema.org/draft/2020-12/schema");
	}
}

TEST(DescriptorSchemas, EnumerationsAreTheCodesTables)
{
	// Each table built here from the code's conversions, independently of the schema printer.
	std::vector<std::string> HostTypes, Phases, Policies, Scopes, Targets, Configurations, Platforms;
	// Counts through the enumeration's values from 0 up to Max, so HostTypes ends up in value
	// order. The schema's list has to follow that order too, because the vectors are compared
	// element by element.
	for (int32 Index = 0; Index < EHostType::Max; ++Index)
	{
		HostTypes.push_back(FString(EHostType::ToString(static_cast<EHostType::Type>(Index))).ToUtf8());
	}
	for (int32 Index = 0; Index < ELoadingPhase::Max; ++Index)
	{
		Phases.push_back(FString(ELoadingPhase::ToString(static_cast<ELoadingPhase::Type>(Index))).ToUtf8());
	}
	for (int32 Index = 0; Index < ELocalizationTargetDescriptorLoadingPolicy::Max; ++Index)
	{
		Policies.push_back(FString(ELocalizationTargetDescriptorLoadingPolicy::ToString(
			static_cast<ELocalizationTargetDescriptorLoadingPolicy::Type>(Index))).ToUtf8());
	}
	// The bound is a plain 3, unlike the loops above that run to Max. A scope with the value 3 or
	// higher would be missing from Scopes until this number is raised.
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Scopes.push_back(FString(EMirelScope::ToString(static_cast<EMirelScope::Type>(Index))).ToUtf8());
	}
	// Every text the target and configuration parsers accept, and only those.
	for (int32 Index = 0; Index < 256; ++Index)
	{
		EBuildTargetType Target;
		const FString TargetText = LexToString(static_cast<EBuildTargetType>(Index));
		// The bound is tested first, so text made from a value beyond Program never reaches the
		// parser. Within the bound, a value whose text the parser refuses is left out of the
		// expected list.
		if (Index <= static_cast<int32>(EBuildTargetType::Program) && LexTryParseString(Target, *TargetText))
		{
			Targets.push_back(TargetText.ToUtf8());
		}
		EBuildConfiguration Configuration;
		const FString ConfigurationText = LexToString(static_cast<EBuildConfiguration>(Index));
		if (Index <= static_cast<int32>(EBuildConfiguration::Test) && LexTryParseString(Configuration, *ConfigurationText))
		{
			Configurations.push_back(ConfigurationText.ToUtf8());
		}
	}
	for (const auto& Pair : FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos())
	{
		Platforms.push_back(Pair.Value.PlatformName.ToString().ToUtf8());
	}

	const std::vector<std::pair<std::string, std::vector<std::string>>> Expected = {{"HostType", HostTypes}, {"LoadingPhase", Phases},
		{"LoadingPolicy", Policies}, {"MirelScope", Scopes}, {"TargetType", Targets}, {"Configuration", Configurations},
		{"Platform", Platforms}};
	int32 Checked = 0;
	for (const std::string& Format : DescriptorSchema::GetSchemaFormats())
	{
		const FLocatedValue Schema = ParseOrFail(ReadAll(SchemaFolder / DescriptorSchema::GetSchemaFileName(Format)));
		const FLocatedValue* Definitions = Member(Schema, "$defs");
		ASSERT_NE(Definitions, nullptr);
		for (const auto& [Name, Values] : Expected)
		{
			const FLocatedValue* Definition = Member(*Definitions, Name);
			// A schema need not define all seven tables, so an absent definition is skipped.
			// Checked counts the comparisons really made; if the definitions vanished from the
			// schemas, it would stay at 0 and the final expectation would fail.
			if (!Definition)
			{
				continue;
			}
			SCOPED_TRACE(Format + " " + Name);
			ASSERT_NE(Member(*Definition, "enum"), nullptr);
			EXPECT_EQ(Texts(*Member(*Definition, "enum")), Values);
			++Checked;
		}
	}
	// The plugin schema alone uses all seven.
	EXPECT_GE(Checked, 7);
}

TEST(DescriptorSchemas, EveryMemberTheTablesKnowIsInTheSchema)
{
	const FLocatedValue Schema = ParseOrFail(ReadAll(SchemaFolder / "kplugin.schema.json"));
	const FLocatedValue* Properties = Member(Schema, "properties");
	ASSERT_NE(Properties, nullptr);
	for (const FDescriptorMemberSchema& Entry : DescriptorSchema::GetPluginRecord().Members)
	{
		const FLocatedValue* Property = Member(*Properties, Entry.Key);
		ASSERT_NE(Property, nullptr) << Entry.Key;
		// Ties the two facts together in both directions: a key with a CurrentKey must be marked
		// deprecated, and a key without one must not be.
		EXPECT_EQ(Member(*Property, "deprecated") != nullptr, Entry.CurrentKey != nullptr) << Entry.Key;
	}
	const FLocatedValue* Module = Member(*Member(Schema, "$defs"), "Module");
	ASSERT_NE(Module, nullptr);
	EXPECT_EQ(Texts(*Member(*Module, "required")), (std::vector<std::string>{"Name", "Type"}));
}

TEST(DescriptorSchemas, EverySampleThatLoadsIsValidByItsSchema)
{
	std::vector<std::filesystem::path> Files;
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(KX_TEST_SOURCE_DIR) / "Samples"))
	{
		if (!SchemaFormatOf(Entry.path()).empty())
		{
			Files.push_back(Entry.path());
		}
	}
	// The descriptors DescriptorTool's own tests keep as files.
	const std::filesystem::path Fixtures = std::filesystem::path(KX_TEST_SOURCE_DIR) / "Programs/DescriptorTool/Tests/Fixtures";
	// recursive_directory_iterator throws when its folder doesn't exist, so this optional folder
	// is tested first. Samples gets no such test and has to be there.
	if (std::filesystem::exists(Fixtures))
	{
		for (const auto& Entry : std::filesystem::recursive_directory_iterator(Fixtures))
		{
			if (!SchemaFormatOf(Entry.path()).empty())
			{
				Files.push_back(Entry.path());
			}
		}
	}
	// Guards against passing on nothing: with an empty or moved folder the loop below would have
	// no files to judge. The count of loaded files at the end does the same for readers that
	// refuse the samples.
	ASSERT_GE(Files.size(), 5u);
	int32 Loaded = 0;
	for (const std::filesystem::path& File : Files)
	{
		SCOPED_TRACE(File.string());
		// The claim runs one way only: what the reader loads must be valid by the schema. A file
		// the reader refuses may or may not be valid, so it is passed over.
		if (!LoadsWithItsReader(File))
		{
			continue;
		}
		++Loaded;
		const FLocatedValue Schema = ParseOrFail(ReadAll(SchemaFolder / DescriptorSchema::GetSchemaFileName(SchemaFormatOf(File))));
		const FLocatedValue Instance = ParseOrFail(ReadAll(File));
		EXPECT_EQ(FSchemaChecker(Schema).Check(Schema, Instance, ""), "");
	}
	EXPECT_GE(Loaded, 5);
}

TEST(DescriptorSchemas, TheCheckerRejectsWhatTheSchemasForbid)
{
	// The checker has to be able to fail, or the test above proves nothing.
	const FLocatedValue Schema = ParseOrFail(DescriptorSchema::PrintSchema("plugin"));
	const FSchemaChecker Checker(Schema);
	// The texts depend on the order of the checks in Check, because only the first violation is
	// returned. In the last case the path goes through "PreBuildSteps" and "Linux" to item 0,
	// where the number 1 fails type string. In the anyOf case the root itself fails, so nothing
	// stands before the colon.
	const std::vector<std::pair<std::string, std::string>> Cases = {
		{"{\"FileVersion\": 3, \"Version\": \"three\"}", "/Version: not of type integer"},
		{"{\"FileVersion\": 3, \"Modules\": \"ArenaRules\"}", "/Modules: not of type array"},
		{"{\"FileVersion\": 3, \"Modules\": [{\"Name\": \"M\", \"Type\": \"Runtim\"}]}", "/Modules/0/Type: not one of the enumeration"},
		{"{\"FileVersion\": 3, \"Modules\": [{\"Name\": \"M\"}]}", "/Modules/0: missing Type"},
		{"{\"FileVersion\": 4}", "/FileVersion: above the maximum"},
		{"{\"Version\": 1}", ": none of anyOf"},
		{"{\"FileVersion\": 3, \"Plugins\": [{\"Name\": \"P\", \"Enabled\": false, \"Version\": 2}]}", "/Plugins/0: matches a 'not'"},
		{"{\"FileVersion\": 3, \"PreBuildSteps\": {\"Linux\": [1]}}", "/PreBuildSteps/Linux/0: not of type string"},
	};
	for (const auto& [Text, Why] : Cases)
	{
		EXPECT_EQ(Checker.Check(Schema, ParseOrFail(Text), ""), Why) << Text;
	}
}

TEST(DescriptorSchemas, TheReadmesReferenceIsTheGeneratedOne)
{
	const std::string Readme = ReadAll(std::filesystem::path(KX_TEST_SOURCE_DIR) / "README.md");
	const std::string Reference = DescriptorSchema::PrintReference();
	// Makes sure the reference has real content. Searching for an empty string succeeds at
	// position 0, so an empty reference would otherwise pass the README check below.
	EXPECT_NE(Reference.find("`Type` (required) HostType"), std::string::npos);
	EXPECT_NE(Readme.find(Reference), std::string::npos) << "regenerate the README's list with: DescriptorTool schema reference";
}
