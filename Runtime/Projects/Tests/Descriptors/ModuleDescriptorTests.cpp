/*
 * Checks the module record of a descriptor file in both directions: JSON to record through Read
 * and ReadArray, and record to JSON through UpdateJson, WriteArray and UpdateArray. Reading is
 * tested for its messages, for what a failed read leaves behind and for older key names that still
 * work. Writing is tested for exact text, key order and for leaving unknown keys alone. Whole
 * records are compared as the text UpdateJson gives, so the round trip tests need both directions
 * to agree.
 */
#include "Descriptors/ModuleDescriptor.h"

#include "DescriptorTestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace DescriptorTest;

// A name alone never turns into a module record by accident.
static_assert(!std::is_convertible_v<FName, FModuleDescriptor>);
// Together with the line above this says that the constructor exists but is explicit.
static_assert(std::is_constructible_v<FModuleDescriptor, FName>);

// With its host type (and phase) a module record is written as a braced list.
TEST(ModuleDescriptorTest, NameAndHostTypeMakeARecordFromABracedList)
{
	TArray<FModuleDescriptor> Modules;
	// The phase is left out here and comes out as Default below; the next record gives one.
	Modules.Add({FName(TEXT("Alpha")), EHostType::Editor});
	Modules.Add({TEXT("Beta"), EHostType::ServerOnly, ELoadingPhase::PostEngineInit});
	ASSERT_EQ(Modules.Num(), 2);
	EXPECT_EQ(Modules[0].Name.ToString().ToUtf8(), "Alpha");
	EXPECT_EQ(Modules[0].Type, EHostType::Editor);
	EXPECT_EQ(Modules[0].LoadingPhase, ELoadingPhase::Default);
	EXPECT_EQ(Modules[1].Type, EHostType::ServerOnly);
	EXPECT_EQ(Modules[1].LoadingPhase, ELoadingPhase::PostEngineInit);
	// The name alone, asked for by name, gives a runtime module of the default phase.
	const FModuleDescriptor Named(FName(TEXT("Gamma")));
	EXPECT_EQ(Named.Type, EHostType::Runtime);
	EXPECT_EQ(Named.LoadingPhase, ELoadingPhase::Default);
}

namespace
{
	// One row of the table for Read: a label for the trace, the entry to read and the failure text
	// expected, if there is one.
	struct FReadCase
	{
		const char* Name;
		const char* Json;
		// Null when the read succeeds.
		const char* FailureKey;
		// The source still holds its placeholders, such as '{0}', while the display has them
		// filled in. The display is null when the source has none.
		const char* FailureSource;
		const char* FailureDisplay;
	};

	// Some rows look alike but end differently. A phase that is a number is ignored, while a phase
	// that is an unknown string is a fault. An empty name is accepted, although a name with a
	// blank or a dot is not. "Runtime " fails because the text is not trimmed before it is looked
	// up.
	const FReadCase ReadCases[] = {
		{"MinimalEntry", R"({"Name": "Alpha", "Type": "Runtime"})", nullptr, nullptr, nullptr},
		{"KeysInOtherCase", R"({"name": "Alpha", "TYPE": "Runtime", "loadingphase": "PostDefault"})", nullptr, nullptr, nullptr},
		{"EmptyNameIsAName", R"({"Name": "", "Type": "Runtime"})", nullptr, nullptr, nullptr},
		{"LoadingPhaseAsNumberIsIgnored", R"({"Name": "Alpha", "Type": "Runtime", "LoadingPhase": 3})", nullptr, nullptr, nullptr},
		{"MissingName", R"({"Type": "Runtime"})", "ModuleWithoutAName", "Found a 'Module' entry with a missing 'Name' field", nullptr},
		{"NameAsNumber", R"({"Name": 12, "Type": "Runtime"})", "ModuleWithoutAName", "Found a 'Module' entry with a missing 'Name' field", nullptr},
		{"NameAsBoolean", R"({"Name": true, "Type": "Runtime"})", "ModuleWithoutAName", "Found a 'Module' entry with a missing 'Name' field", nullptr},
		{"MissingType", R"({"Name": "Alpha"})", "ModuleWithoutAType", "Found Module entry '{0}' with a missing 'Type' field",
			"Found Module entry 'Alpha' with a missing 'Type' field"},
		{"TypeAsNumber", R"({"Name": "Alpha", "Type": 0})", "ModuleWithoutAType", "Found Module entry '{0}' with a missing 'Type' field",
			"Found Module entry 'Alpha' with a missing 'Type' field"},
		{"UnknownType", R"({"Name": "Alpha", "Type": "Server"})", "ModuleWithInvalidType",
			"Module entry '{0}' specified an unrecognized module Type '{1}'", "Module entry 'Alpha' specified an unrecognized module Type 'Server'"},
		{"TypeWithBlank", R"({"Name": "Alpha", "Type": "Runtime "})", "ModuleWithInvalidType",
			"Module entry '{0}' specified an unrecognized module Type '{1}'", "Module entry 'Alpha' specified an unrecognized module Type 'Runtime '"},
		{"UnknownLoadingPhase", R"({"Name": "Alpha", "Type": "Runtime", "LoadingPhase": "Late"})", "ModuleWithInvalidLoadingPhase",
			"Module entry '{0}' specified an unrecognized module LoadingPhase '{1}'",
			"Module entry 'Alpha' specified an unrecognized module LoadingPhase 'Late'"},
		// The name becomes a library file name inside the plugin's binaries folder.
		{"NameLeavingTheBinariesFolder", R"({"Name": "/../../tmp/evil", "Type": "Runtime"})", "ModuleWithInvalidName",
			"Module entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)",
			"Module entry '/../../tmp/evil' has a name that is not a plain name (only letters, digits and underscores are allowed)"},
		{"NameWithDots", R"({"Name": "..", "Type": "Runtime"})", "ModuleWithInvalidName",
			"Module entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)",
			"Module entry '..' has a name that is not a plain name (only letters, digits and underscores are allowed)"},
		{"NameWithBlank", R"({"Name": "Alpha Beta", "Type": "Runtime"})", "ModuleWithInvalidName",
			"Module entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)",
			"Module entry 'Alpha Beta' has a name that is not a plain name (only letters, digits and underscores are allowed)"},
		{"NameOfLettersDigitsAndUnderscores", R"({"Name": "Alpha_2b", "Type": "Runtime"})", nullptr, nullptr, nullptr},
	};

	// The record as the text UpdateJson gives, to compare whole records.
	std::string AsText(const FModuleDescriptor& Module)
	{
		// Starts from an empty object, so the text depends on the record alone. Members that
		// UpdateJson leaves out, such as empty lists, add nothing to it.
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Module.UpdateJson(*Object);
		return WriteObjectText(Object);
	}

	FModuleDescriptor ReadModule(const char* Json, bool bExpectSuccess = true)
	{
		FModuleDescriptor Module;
		FText Failure;
		// EXPECT rather than ASSERT, since the fatal GoogleTest checks work just in functions that
		// return void. The record is returned even when the result was not the expected one.
		EXPECT_EQ(Module.Read(*ParseObject(Json), Failure), bExpectSuccess) << Failure.ToString().ToUtf8();
		return Module;
	}

	// Turns the values into their spelling, so a failed comparison prints names instead of
	// numbers. The spelling is that of LexToString, not of the document: "server" in the JSON
	// comes back as "Server".
	std::vector<std::string> TargetsText(const TArray<EBuildTargetType>& List)
	{
		std::vector<std::string> Texts;
		for (EBuildTargetType Item : List)
		{
			Texts.push_back(FString(LexToString(Item)).ToUtf8());
		}
		return Texts;
	}

	// The same for configurations, where "SHIPPING" comes back as "Shipping".
	std::vector<std::string> ConfigurationsText(const TArray<EBuildConfiguration>& List)
	{
		std::vector<std::string> Texts;
		for (EBuildConfiguration Item : List)
		{
			Texts.push_back(FString(LexToString(Item)).ToUtf8());
		}
		return Texts;
	}
}

TEST(ModuleDescriptorTest, ReadReportsEachFaultWithItsMessage)
{
	for (const FReadCase& Case : ReadCases)
	{
		SCOPED_TRACE(Case.Name);
		FModuleDescriptor Module;
		// Filled beforehand to show that a successful read does not write to the failure text, not
		// even to clear it.
		FText Failure = FText::FromString(TEXT("untouched"));
		const bool bResult = Module.Read(*ParseObject(Case.Json), &Failure);
		if (Case.FailureKey == nullptr)
		{
			EXPECT_TRUE(bResult);
			EXPECT_EQ(Failure.ToString().ToUtf8(), "untouched");
		}
		else
		{
			EXPECT_FALSE(bResult);
			ExpectMessage(Failure, "ModuleDescriptor", Case.FailureKey, Case.FailureSource, Case.FailureDisplay);
		}

		// The reference twin gives the same result and text; a null pointer only the result.
		FModuleDescriptor Twin;
		// Starts empty, unlike Failure above, which is why a successful read is expected to leave
		// "" here.
		FText TwinFailure;
		EXPECT_EQ(Twin.Read(*ParseObject(Case.Json), TwinFailure), bResult);
		EXPECT_EQ(TwinFailure.ToString().ToUtf8(), bResult ? "" : Failure.ToString().ToUtf8());
		FModuleDescriptor Silent;
		EXPECT_EQ(Silent.Read(*ParseObject(Case.Json), nullptr), bResult);
	}
}

TEST(ModuleDescriptorTest, ReadFillsNameTypeAndPhase)
{
	// Keys and values are both in unusual case; the name is the one text whose spelling has to
	// come through unchanged.
	const FModuleDescriptor Module = ReadModule(R"({"name": "Alpha", "type": "serveronly", "LOADINGPHASE": "postengineinit"})");
	EXPECT_EQ(Module.Name.ToString().ToUtf8(), "Alpha");
	EXPECT_EQ(Module.Type, EHostType::ServerOnly);
	EXPECT_EQ(Module.LoadingPhase, ELoadingPhase::PostEngineInit);

	// Without a string phase the phase stays as constructed.
	FModuleDescriptor Early(NAME_None, EHostType::Runtime, ELoadingPhase::PreDefault);
	// PreDefault is used because it is not the default: a read that reset the phase would show up
	// as Default.
	ASSERT_TRUE(Early.Read(*ParseObject(R"({"Name": "Alpha", "Type": "Runtime", "LoadingPhase": 3})"), nullptr));
	EXPECT_EQ(Early.LoadingPhase, ELoadingPhase::PreDefault);
	EXPECT_EQ(ReadModule(R"({"Name": "Alpha", "Type": "Runtime"})").LoadingPhase, ELoadingPhase::Default);

	// The empty text gives the empty name.
	EXPECT_TRUE(ReadModule(R"({"Name": "", "Type": "Runtime"})").Name.IsNone());
}

TEST(ModuleDescriptorTest, ReadStopsAtTheFirstFaultKeepingWhatItSet)
{
	// Built with values other than the defaults, so each check below can tell a member that the
	// failed read set from one it never reached.
	FModuleDescriptor Module(NAME_None, EHostType::Editor, ELoadingPhase::PostDefault);
	EXPECT_FALSE(Module.Read(*ParseObject(R"({"Name": "Alpha", "Type": "Bogus", "PlatformAllowList": ["LinuxServer"]})"), nullptr));
	EXPECT_EQ(Module.Name.ToString().ToUtf8(), "Alpha");
	// Not the Editor it was built with: the result of the failed lookup is already stored when the
	// fault is reported. A caller that ignores the result of Read would go on with a type that
	// names no host.
	EXPECT_EQ(Module.Type, EHostType::Max);
	// The list in the document is valid, but it is read after the type and so was never reached.
	EXPECT_TRUE(Module.PlatformAllowList.IsEmpty());
	EXPECT_EQ(Module.LoadingPhase, ELoadingPhase::PostDefault);
}

TEST(ModuleDescriptorTest, ReadsEveryOptionalList)
{
	// Holds a value for each list under its current key. "bogus" and the differing case are there
	// for the target and configuration lists, whose texts have to match a known name; platform and
	// program lists take their texts as they are.
	const FModuleDescriptor Module = ReadModule(R"({
		"Name": "Alpha", "Type": "Runtime",
		"PlatformAllowList": ["LinuxServer", "Win64", "LinuxServer"],
		"PlatformDenyList": ["Mac"],
		"HasExplicitPlatforms": true,
		"TargetAllowList": ["Game", "bogus", "server"],
		"TargetDenyList": ["Client"],
		"TargetConfigurationAllowList": ["Development", "SHIPPING"],
		"TargetConfigurationDenyList": ["Debug"],
		"ProgramAllowList": ["Tool"],
		"ProgramDenyList": ["OtherTool"],
		"AdditionalDependencies": ["Core", "Json"]
	})");
	// Duplicates stay; unknown target names are skipped; the rest keep their order.
	EXPECT_EQ(ToStd(Module.PlatformAllowList), (std::vector<std::string>{"LinuxServer", "Win64", "LinuxServer"}));
	EXPECT_EQ(ToStd(Module.PlatformDenyList), (std::vector<std::string>{"Mac"}));
	EXPECT_TRUE(Module.HasExplicitPlatforms);
	// "bogus" is dropped without failing the read, so a misspelled target shortens the list
	// silently.
	EXPECT_EQ(TargetsText(Module.TargetAllowList), (std::vector<std::string>{"Game", "Server"}));
	EXPECT_EQ(TargetsText(Module.TargetDenyList), (std::vector<std::string>{"Client"}));
	EXPECT_EQ(ConfigurationsText(Module.TargetConfigurationAllowList), (std::vector<std::string>{"Development", "Shipping"}));
	EXPECT_EQ(ConfigurationsText(Module.TargetConfigurationDenyList), (std::vector<std::string>{"Debug"}));
	EXPECT_EQ(ToStd(Module.ProgramAllowList), (std::vector<std::string>{"Tool"}));
	EXPECT_EQ(ToStd(Module.ProgramDenyList), (std::vector<std::string>{"OtherTool"}));
	EXPECT_EQ(ToStd(Module.AdditionalDependencies), (std::vector<std::string>{"Core", "Json"}));
}

TEST(ModuleDescriptorTest, EachLegacyKeyIsReadWhenTheCurrentKeyGivesNoList)
{
	struct FLegacyCase
	{
		const char* LegacyKey;
		const char* Value;
		// Picks the list that the legacy key has to fill. A std::function is needed because each
		// lambda is a type of its own, and the lists hold different element types that are brought
		// to strings here.
		std::function<std::vector<std::string>(const FModuleDescriptor&)> Member;
		std::vector<std::string> Expected;
	};
	const FLegacyCase Cases[] = {
		{"WhitelistPlatforms", R"(["LinuxServer"])", [](const FModuleDescriptor& M) { return ToStd(M.PlatformAllowList); }, {"LinuxServer"}},
		{"BlacklistPlatforms", R"(["Win64"])", [](const FModuleDescriptor& M) { return ToStd(M.PlatformDenyList); }, {"Win64"}},
		{"WhitelistTargets", R"(["Editor"])", [](const FModuleDescriptor& M) { return TargetsText(M.TargetAllowList); }, {"Editor"}},
		{"BlacklistTargets", R"(["Program"])", [](const FModuleDescriptor& M) { return TargetsText(M.TargetDenyList); }, {"Program"}},
		{"WhitelistTargetConfigurations", R"(["Test"])",
			[](const FModuleDescriptor& M) { return ConfigurationsText(M.TargetConfigurationAllowList); }, {"Test"}},
		{"BlacklistTargetConfigurations", R"(["DebugGame"])",
			[](const FModuleDescriptor& M) { return ConfigurationsText(M.TargetConfigurationDenyList); }, {"DebugGame"}},
		{"WhitelistPrograms", R"(["Tool"])", [](const FModuleDescriptor& M) { return ToStd(M.ProgramAllowList); }, {"Tool"}},
		{"BlacklistPrograms", R"(["Tool"])", [](const FModuleDescriptor& M) { return ToStd(M.ProgramDenyList); }, {"Tool"}},
	};
	for (const FLegacyCase& Case : Cases)
	{
		SCOPED_TRACE(Case.LegacyKey);
		// For the first row this gives {"Name": "Alpha", "Type": "Runtime", "WhitelistPlatforms":
		// ["LinuxServer"]}.
		const std::string Json = std::string(R"({"Name": "Alpha", "Type": "Runtime", ")") + Case.LegacyKey + "\": " + Case.Value + "}";
		EXPECT_EQ(Case.Member(ReadModule(Json.c_str())), Case.Expected);
	}
}

TEST(ModuleDescriptorTest, CurrentKeyWinsOverItsLegacyKey)
{
	// Both present: the legacy list is not read.
	EXPECT_EQ(ToStd(ReadModule(R"({"Name": "A", "Type": "Runtime", "PlatformAllowList": ["Win64"], "WhitelistPlatforms": ["Mac"]})")
						.PlatformAllowList),
		(std::vector<std::string>{"Win64"}));

	// The current key found with only unknown names: an empty list, still no fallback.
	const FModuleDescriptor Skipped = ReadModule(R"({"Name": "A", "Type": "Runtime", "TargetAllowList": ["Gadget"], "WhitelistTargets": ["Game"]})");
	EXPECT_TRUE(Skipped.TargetAllowList.IsEmpty());

	// A current key that is not an array gives no list, so the legacy key is read.
	EXPECT_EQ(ToStd(ReadModule(R"({"Name": "A", "Type": "Runtime", "PlatformAllowList": "Win64", "WhitelistPlatforms": ["Mac"]})")
						.PlatformAllowList),
		(std::vector<std::string>{"Mac"}));
}

TEST(ModuleDescriptorTest, OptionalFieldsOfTheWrongKindLeaveTheMemberAlone)
{
	FModuleDescriptor Module;
	// Filled before reading, because an empty list could not show whether the member was left
	// alone or cleared.
	Module.PlatformAllowList = {TEXT("Keep")};
	Module.TargetAllowList = {EBuildTargetType::Editor};
	// Fields of the wrong kind are no fault: the read still succeeds, unlike a wrong kind for
	// "Name" or "Type".
	ASSERT_TRUE(Module.Read(*ParseObject(R"({"Name": "A", "Type": "Runtime", "PlatformAllowList": 5, "TargetAllowList": {"Game": 1},
		"HasExplicitPlatforms": "true"})"), nullptr));
	EXPECT_EQ(ToStd(Module.PlatformAllowList), (std::vector<std::string>{"Keep"}));
	EXPECT_EQ(TargetsText(Module.TargetAllowList), (std::vector<std::string>{"Editor"}));
	// Only a JSON boolean sets the flag.
	EXPECT_FALSE(Module.HasExplicitPlatforms);

	// A found target list replaces what the member held.
	ASSERT_TRUE(Module.Read(*ParseObject(R"({"Name": "A", "Type": "Runtime", "TargetAllowList": ["Server"]})"), nullptr));
	EXPECT_EQ(TargetsText(Module.TargetAllowList), (std::vector<std::string>{"Server"}));
}

TEST(ModuleDescriptorTest, ReadArrayKeepsGoodEntriesAndReportsTheLastBadOne)
{
	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Existing")));
	FText Failure;
	// Two of the three elements are bad, each with a different message, so the text shows which
	// fault was reported.
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Modules": [
		"not an object",
		{"Name": "Good", "Type": "Runtime", "LoadingPhase": "PreDefault"},
		{"Name": "NoType"}
	]})");
	EXPECT_FALSE(FModuleDescriptor::ReadArray(*Root, TEXT("Modules"), Modules, Failure));
	// The output is appended to, never emptied; the failing entry is dropped.
	ASSERT_EQ(Modules.Num(), 2);
	EXPECT_EQ(Modules[0].Name.ToString().ToUtf8(), "Existing");
	EXPECT_EQ(Modules[1].Name.ToString().ToUtf8(), "Good");
	EXPECT_EQ(Modules[1].LoadingPhase, ELoadingPhase::PreDefault);
	// The string at the start would have given the message about the whole array; the later fault
	// replaced it.
	ExpectMessage(Failure, "ModuleDescriptor", "ModuleWithoutAType", "Found Module entry '{0}' with a missing 'Type' field",
		"Found Module entry 'NoType' with a missing 'Type' field");
}

TEST(ModuleDescriptorTest, ReadArrayReportsABadElementEvenWhenItComesLast)
{
	TArray<FModuleDescriptor> Modules;
	FText Failure;
	// Asked under another key, the message still names 'Modules'.
	EXPECT_FALSE(FModuleDescriptor::ReadArray(*ParseObject(R"({"Extra": [{"Type": "Runtime"}, 7]})"), TEXT("Extra"), Modules, &Failure));
	// The first element has no name and the second is no object, so neither is added. The text
	// comes from the 7, the later of the two.
	EXPECT_TRUE(Modules.IsEmpty());
	ExpectMessage(Failure, "ModuleDescriptor", "ModuleWithInvalidModulesArray",
		"The 'Modules' array has invalid contents and was not able to be loaded.");

	EXPECT_FALSE(FModuleDescriptor::ReadArray(*ParseObject(R"({"Modules": [null, {"Name": "A", "Type": "Runtime"}]})"), TEXT("Modules"),
		Modules, nullptr));
	// A bad element at the start does not stop the reading of those behind it.
	EXPECT_EQ(Modules.Num(), 1);
}

TEST(ModuleDescriptorTest, ReadArraySucceedsWithoutAnArray)
{
	// A missing key, an object, a string and an empty array. The two of the wrong kind are treated
	// like a missing key, so a descriptor with "Modules" misspelled as another kind loads without
	// modules and without a message.
	const char* const Documents[] = {R"({})", R"({"Modules": {"Name": "A", "Type": "Runtime"}})", R"({"Modules": "A"})", R"({"Modules": []})"};
	for (const char* Json : Documents)
	{
		SCOPED_TRACE(Json);
		TArray<FModuleDescriptor> Modules;
		FText Failure = FText::FromString(TEXT("untouched"));
		EXPECT_TRUE(FModuleDescriptor::ReadArray(*ParseObject(Json), TEXT("Modules"), Modules, Failure));
		EXPECT_TRUE(Modules.IsEmpty());
		EXPECT_EQ(Failure.ToString().ToUtf8(), "untouched");
	}
}

TEST(ModuleDescriptorTest, MinimalModuleWritesExactlyNameTypeAndPhase)
{
	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Foo")), EHostType::Runtime);
	const std::string Text = WriteInRootObject([&](FPrettyJsonWriter& Writer) { FModuleDescriptor::WriteArray(Writer, TEXT("Modules"), Modules); });
	// Compared as one text to fix the tabs, the line breaks and the key order. It also shows that
	// empty lists and an unset platform flag are not written.
	EXPECT_EQ(Text,
		"{\n"
		"\t\"Modules\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Foo\",\n"
		"\t\t\t\"Type\": \"Runtime\",\n"
		"\t\t\t\"LoadingPhase\": \"Default\"\n"
		"\t\t}\n"
		"\t]\n"
		"}");
}

TEST(ModuleDescriptorTest, WriteArrayOfNoModulesWritesNothing)
{
	const std::string Text = WriteInRootObject([](FPrettyJsonWriter& Writer) {
		// A member before the call makes a stray comma or an empty "Modules" array visible in the
		// result.
		Writer.WriteMember(TEXT("Before"), true);
		FModuleDescriptor::WriteArray(Writer, TEXT("Modules"), TArray<FModuleDescriptor>());
	});
	EXPECT_EQ(Text, "{\n\t\"Before\": true\n}");
}

TEST(ModuleDescriptorTest, UpdateJsonWritesKeysInTheirFixedOrder)
{
	// Each optional member gets a value below, since one left empty would drop its key and leave a
	// gap in the order being checked. A new optional member has to be added here and to the
	// expected keys.
	FModuleDescriptor Module(FName(TEXT("Full")), EHostType::ServerOnly, ELoadingPhase::PostEngineInit);
	Module.PlatformAllowList = {TEXT("LinuxServer")};
	Module.PlatformDenyList = {TEXT("Win64")};
	// Server comes before Game on purpose: the list is written in its own order, not sorted.
	Module.TargetAllowList = {EBuildTargetType::Server, EBuildTargetType::Game};
	Module.TargetDenyList = {EBuildTargetType::Client};
	Module.TargetConfigurationAllowList = {EBuildConfiguration::Shipping};
	Module.TargetConfigurationDenyList = {EBuildConfiguration::Debug};
	Module.ProgramAllowList = {TEXT("Tool")};
	Module.ProgramDenyList = {TEXT("Other")};
	Module.AdditionalDependencies = {TEXT("Core")};
	Module.HasExplicitPlatforms = true;

	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Module.UpdateJson(*Object);
	EXPECT_EQ(KeysOf(*Object), (std::vector<std::string>{"Name", "Type", "LoadingPhase", "PlatformAllowList", "PlatformDenyList",
								   "TargetAllowList", "TargetDenyList", "TargetConfigurationAllowList", "TargetConfigurationDenyList",
								   "ProgramAllowList", "ProgramDenyList", "AdditionalDependencies", "HasExplicitPlatforms"}));
	EXPECT_EQ(StringField(*Object, TEXT("Type")), "ServerOnly");
	EXPECT_EQ(StringField(*Object, TEXT("LoadingPhase")), "PostEngineInit");
	EXPECT_EQ(StringsOf(*Object, TEXT("TargetAllowList")), (std::vector<std::string>{"Server", "Game"}));
	EXPECT_EQ(StringsOf(*Object, TEXT("TargetConfigurationAllowList")), (std::vector<std::string>{"Shipping"}));
	// Has to be a JSON boolean, because reading ignores any other kind and the flag would be lost
	// on the way back.
	EXPECT_TRUE(Object->HasTypedField(TEXT("HasExplicitPlatforms"), EJson::Boolean));

	// What was written reads back as the same record.
	FModuleDescriptor ReadBack;
	// Read straight from the object, without going through text; the test of repeated reading
	// covers that step.
	ASSERT_TRUE(ReadBack.Read(*Object, nullptr));
	EXPECT_EQ(AsText(ReadBack), AsText(Module));
}

TEST(ModuleDescriptorTest, ValuesWithoutANameAreWrittenEmptyAndRejectedOnReading)
{
	// Neither value has a name: -1 lies outside the enum and Max is its end marker.
	FModuleDescriptor Module(FName(TEXT("Odd")), static_cast<EHostType::Type>(-1), ELoadingPhase::Max);
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Module.UpdateJson(*Object);
	// StringField gives "<absent>" for a missing key, so "" proves that the key was written with
	// an empty text.
	EXPECT_EQ(StringField(*Object, TEXT("Type")), "");
	EXPECT_EQ(StringField(*Object, TEXT("LoadingPhase")), "");

	FText Failure;
	FModuleDescriptor ReadBack;
	EXPECT_FALSE(ReadBack.Read(*Object, Failure));
	// Both fields are bad, but the type is checked before the phase, so its message is the one
	// given.
	EXPECT_EQ(Failure.GetKey().ToUtf8(), "ModuleWithInvalidType");
	EXPECT_EQ(Failure.ToString().ToUtf8(), "Module entry 'Odd' specified an unrecognized module Type ''");
}

TEST(ModuleDescriptorTest, UpdateJsonInPlaceKeepsForeignKeysAndReplacesLegacyKeys)
{
	// "WhitelistPlatforms" stands alone and is therefore read, while "BlacklistTargets" stands
	// beside its current key and is passed over. The two cases have to end alike: neither legacy
	// key is left after the update.
	const TSharedPtr<FJsonObject> Entry = ParseObject(R"({
		"Custom": {"Keep": 1},
		"Name": "Foo",
		"WhitelistPlatforms": ["LinuxServer"],
		"Type": "Runtime",
		"BlacklistTargets": ["Client"],
		"TargetDenyList": ["Game"]
	})");
	FModuleDescriptor Module;
	ASSERT_TRUE(Module.Read(*Entry, nullptr));
	EXPECT_EQ(ToStd(Module.PlatformAllowList), (std::vector<std::string>{"LinuxServer"}));
	EXPECT_EQ(TargetsText(Module.TargetDenyList), (std::vector<std::string>{"Game"}));

	Module.Type = EHostType::ServerOnly;
	// Emptying the list has to remove "BlacklistTargets" as well as "TargetDenyList". If the
	// legacy key stayed, the next read would find no current key, fall back to it and bring back
	// Client, which this record never held.
	Module.TargetDenyList.Reset();
	Module.UpdateJson(*Entry);

	// Keys the record owns keep their places; the emptied list and the legacy
	// keys are gone; the foreign key is untouched.
	EXPECT_EQ(KeysOf(*Entry), (std::vector<std::string>{"Custom", "Name", "Type", "LoadingPhase", "PlatformAllowList"}));
	EXPECT_EQ(StringField(*Entry, TEXT("Type")), "ServerOnly");
	EXPECT_EQ(StringsOf(*Entry, TEXT("PlatformAllowList")), (std::vector<std::string>{"LinuxServer"}));
	const TSharedPtr<FJsonObject>* Custom = nullptr;
	ASSERT_TRUE(Entry->TryGetObjectField(TEXT("Custom"), Custom));
	// The nested object is looked into as well, since keeping the key would not prove that its
	// contents were kept.
	EXPECT_EQ(KeysOf(**Custom), (std::vector<std::string>{"Keep"}));
}

TEST(ModuleDescriptorTest, ReadWriteReadGivesTheSameRecords)
{
	// The input holds things that do not survive a write: a legacy key, a flag that is false and
	// the unknown configuration "Nope". The comparison is therefore between the first and second
	// records, not between the texts.
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Modules": [
		{"Name": "A", "Type": "Runtime", "LoadingPhase": "PreDefault", "BlacklistPlatforms": ["Win64"], "HasExplicitPlatforms": false},
		{"Name": "B", "Type": "Program", "ProgramAllowList": ["Tool"], "TargetConfigurationDenyList": ["Shipping", "Nope"]}
	]})");
	TArray<FModuleDescriptor> First;
	ASSERT_TRUE(FModuleDescriptor::ReadArray(*Root, TEXT("Modules"), First, nullptr));

	const std::string Text = WriteInRootObject([&](FPrettyJsonWriter& Writer) { FModuleDescriptor::WriteArray(Writer, TEXT("Modules"), First); });
	TArray<FModuleDescriptor> Second;
	ASSERT_TRUE(FModuleDescriptor::ReadArray(*ParseObject(Text.c_str()), TEXT("Modules"), Second, nullptr));
	ASSERT_EQ(Second.Num(), 2);
	for (int32 Index = 0; Index < 2; ++Index)
	{
		// Compares one pair at a time; the count was asserted before the loop, so the index stays
		// valid in both arrays.
		EXPECT_EQ(AsText(Second[Index]), AsText(First[Index]));
	}
	// The list read from "BlacklistPlatforms" was written under its current key.
	EXPECT_EQ(Text.find("Blacklist"), std::string::npos);
	// A false flag is left out even though the input stated it; reading the text back gives false
	// again from the default.
	EXPECT_EQ(Text.find("HasExplicitPlatforms"), std::string::npos);
}

TEST(ModuleDescriptorTest, UpdateArrayMatchesEntriesByModuleName)
{
	// Covers an entry to update, one without a name and one without a record, so that a single
	// update has to keep, drop and append.
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Modules": [
		{"Name": "alpha", "Type": "Editor", "Comment": "kept"},
		{"Type": "Runtime"},
		{"Name": "Stale", "Type": "Runtime"}
	]})");
	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Beta")), EHostType::Runtime);
	Modules.Emplace(FName(TEXT("Alpha")), EHostType::ServerOnly);
	// Beta comes first in the list but has no entry, so it is appended behind alpha. The entry
	// without a name and "Stale" match nothing and go, which leaves two of the three.
	FModuleDescriptor::UpdateArray(*Root, TEXT("Modules"), Modules);

	const TSharedPtr<FJsonObject> First = EntryAt(*Root, TEXT("Modules"), 0);
	const TSharedPtr<FJsonObject> Second = EntryAt(*Root, TEXT("Modules"), 1);
	ASSERT_TRUE(First && Second);
	EXPECT_FALSE(EntryAt(*Root, TEXT("Modules"), 2));
	// Matched without regard to case, then given the spelling of the record.
	EXPECT_EQ(StringField(*First, TEXT("Name")), "Alpha");
	EXPECT_EQ(StringField(*First, TEXT("Type")), "ServerOnly");
	EXPECT_EQ(StringField(*First, TEXT("Comment")), "kept");
	// A new entry has the same three keys as a minimal module written by WriteArray.
	EXPECT_EQ(KeysOf(*Second), (std::vector<std::string>{"Name", "Type", "LoadingPhase"}));
	EXPECT_EQ(StringField(*Second, TEXT("Name")), "Beta");

	FModuleDescriptor::UpdateArray(*Root, TEXT("Modules"), TArray<FModuleDescriptor>());
	// No modules means no key, as with WriteArray, rather than an empty array left behind.
	EXPECT_FALSE(Root->HasField(TEXT("Modules")));
}
