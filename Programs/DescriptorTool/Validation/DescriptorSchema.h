#pragma once

// The members of each descriptor format, as the loaders read them: their
// keys, kinds, whether they are required, the texts they allow and the
// legacy keys. Validation checks files against these tables, and the
// published JSON Schemas are printed from them, so the three never disagree.

#include <string>
#include <vector>

namespace EDescriptorMemberKind
{
	enum Type
	{
		String,
		Integer,
		Boolean,
		// An array of strings.
		StringArray,
		// A string that must be one of a value set.
		EnumString,
		// An array of strings from a value set.
		EnumArray,
		// An array of nested records.
		RecordArray,
		// One nested record.
		Record,
		// An object of host platform names, each holding an array of command lines.
		BuildSteps,
		// A number written as a number or as a string of decimal digits.
		UnsignedDigits,
	};
}

namespace EDescriptorValueSet
{
	enum Type
	{
		None,
		HostType,
		LoadingPhase,
		LoadingPolicy,
		MirelScope,
		TargetType,
		Configuration,
		// Platforms are free text to the loader; the set is the platforms this build knows.
		Platform,
	};
}

struct FDescriptorRecordSchema;

struct FDescriptorMemberSchema
{
	const char* Key;
	EDescriptorMemberKind::Type Kind;
	bool bRequired = false;
	EDescriptorValueSet::Type Values = EDescriptorValueSet::None;
	// The nested record of RecordArray and Record members.
	const FDescriptorRecordSchema* Record = nullptr;
	// For a legacy key: the key that replaces it.
	const char* CurrentKey = nullptr;
	const char* Description = "";
};

struct FDescriptorRecordSchema
{
	// The name of the record in the schema's definitions ("Module", ...).
	const char* Name;
	const char* Title;
	std::vector<FDescriptorMemberSchema> Members;
	// Alternatives of which one must be present (a current key and its alias).
	std::vector<std::vector<const char*>> RequiredOneOf;
	// Its reader takes strings and booleans only as JSON strings and booleans
	// (no conversion of numbers or texts), so any other kind is ignored.
	bool bExactScalars = false;

	const FDescriptorMemberSchema* FindMember(const std::string& Key) const;
};

namespace DescriptorSchema
{
	const FDescriptorRecordSchema& GetPluginRecord();
	const FDescriptorRecordSchema& GetProjectRecord();
	const FDescriptorRecordSchema& GetManifestRecord();

	// The texts of a value set, as the code's own conversions spell them.
	std::vector<std::string> GetValueSet(EDescriptorValueSet::Type Values);
	// The name of a value set in the schema's definitions ("HostType", ...).
	const char* GetValueSetName(EDescriptorValueSet::Type Values);

	// The JSON Schema (draft 2020-12) of a format: "plugin", "project" or
	// "manifest"; empty for any other name. Tab-indented, final line feed.
	std::string PrintSchema(const std::string& Format);
	// The schema file names, in the order of the formats above.
	const std::vector<std::string>& GetSchemaFormats();
	std::string GetSchemaFileName(const std::string& Format);
	// A short Markdown reference of the members of every format, read from
	// the schemas' own text: one line a record, then the allowed texts.
	std::string PrintReference();
}
