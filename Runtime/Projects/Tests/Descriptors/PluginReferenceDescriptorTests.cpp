/*
 * Checks a plugin reference through its whole life: building it in code, reading it from JSON,
 * writing or merging it back, and asking whether it applies to a platform, target or
 * configuration. The reading tests fix which fault message wins and that fields are filled even on
 * failure. The writing tests compare exact text or key order, and one feeds its result back into
 * reading. The decision tests change one list or flag at a time, so each answer has one cause.
 */
#include "Descriptors/PluginReferenceDescriptor.h"

#include "DescriptorTestUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace DescriptorTest;

// A plugin name alone never turns into a reference (one that disables the plugin) by accident.
static_assert(!std::is_convertible_v<FString, FPluginReferenceDescriptor>);
// The check covers implicit conversion only. Building from a name explicitly still works, as the
// Delta check below shows.
static_assert(!std::is_convertible_v<const TCHAR*, FPluginReferenceDescriptor>);

// With its enabled flag a reference is written as a braced list, as lists of references often are.
TEST(PluginReferenceDescriptorTest, NameAndFlagMakeAReferenceFromABracedList)
{
	TArray<FPluginReferenceDescriptor> References;
	// A braced list as an argument needs a constructor that is not explicit, so this test stops
	// compiling if the two-argument form is made explicit. Literal and FString names are both
	// tried.
	References.Add({TEXT("Alpha"), true});
	References.Add({FString(TEXT("Beta")), false});
	const FPluginReferenceDescriptor Gamma = {TEXT("Gamma"), true};
	References.Add(Gamma);
	ASSERT_EQ(References.Num(), 3);
	EXPECT_EQ(References[0].Name.ToUtf8(), "Alpha");
	EXPECT_TRUE(References[0].Enabled);
	EXPECT_EQ(References[1].Name.ToUtf8(), "Beta");
	EXPECT_FALSE(References[1].Enabled);
	EXPECT_TRUE(References[2].Enabled);
	EXPECT_FALSE(References[2].Optional);
	// Left unset rather than 0: a version of 0 counts as a request for a version, as the reading
	// cases show.
	EXPECT_FALSE(References[2].Version.IsSet());
	// The name alone, asked for by name, disables.
	EXPECT_FALSE(FPluginReferenceDescriptor(TEXT("Delta")).Enabled);
}

namespace
{
	// Compared with the source text of the failure message, so changing the wording in the
	// descriptor means changing it here as well.
	const char* const WithoutName = "Plugin references must have a 'Name' field";
	const char* const WithoutEnabled = "Plugin references must have an 'Enabled' field";
	const char* const DisabledWithVersion =
		"Plugin references cannot be used to disable explicit versions. Remove the 'Version' field when 'Enabled' is false.";

	// One JSON record with the expected result, message and version. Key and Source are either
	// both set or both null.
	struct FReadCase
	{
		const char* Name;
		const char* Json;
		bool bResult;
		// Null when the caller's text stays untouched.
		const char* Key;
		// The message's source text, checked along with the key so that a key paired with the
		// wrong wording is noticed.
		const char* Source;
		// The version the record ends with; -1 for unset.
		int32 Version;
	};

	// A version that can't be read at all, such as an array or null, leaves the field unset and is
	// no fault. A version that reads as a number counts even if that number is 0: with Enabled
	// false, "x" becomes 0 and the record is refused, while null leaves it accepted.
	const FReadCase ReadCases[] = {
		{"Minimal", R"({"Name": "Alpha", "Enabled": true})", true, nullptr, nullptr, -1},
		{"WithVersion", R"({"Name": "Alpha", "Enabled": true, "Version": 3})", true, nullptr, nullptr, 3},
		{"VersionAsString", R"({"Name": "Alpha", "Enabled": true, "Version": "4"})", true, nullptr, nullptr, 4},
		{"VersionAsArray", R"({"Name": "Alpha", "Enabled": true, "Version": [4]})", true, nullptr, nullptr, -1},
		// A text without leading digits reads as 0, and a boolean as 1 or 0: both ask for a version.
		{"VersionAsWord", R"({"Name": "Alpha", "Enabled": true, "Version": "latest"})", true, nullptr, nullptr, 0},
		{"VersionAsBoolean", R"({"Name": "Alpha", "Enabled": true, "Version": true})", true, nullptr, nullptr, 1},
		{"DisabledWithVersionAsWord", R"({"Name": "Alpha", "Enabled": false, "Version": "x"})", false,
			"PluginReferenceDisabledWithVersion", DisabledWithVersion, 0},
		{"VersionAsNull", R"({"Name": "Alpha", "Enabled": false, "Version": null})", true, nullptr, nullptr, -1},
		{"NameAsNumberReadsAsText", R"({"Name": 42, "Enabled": true})", true, nullptr, nullptr, -1},
		{"EnabledAsText", R"({"Name": "Alpha", "Enabled": "yes"})", true, nullptr, nullptr, -1},
		{"MissingName", R"({"Enabled": true})", false, "PluginReferenceWithoutName", WithoutName, -1},
		{"NameAsObject", R"({"Name": {}, "Enabled": true})", false, "PluginReferenceWithoutName", WithoutName, -1},
		{"MissingEnabled", R"({"Name": "Alpha"})", false, "PluginReferenceWithoutEnabled", WithoutEnabled, -1},
		{"EnabledAsArray", R"({"Name": "Alpha", "Enabled": []})", false, "PluginReferenceWithoutEnabled", WithoutEnabled, -1},
		// Both missing: the later message replaces the earlier one.
		{"MissingNameAndEnabled", R"({"Description": "kept"})", false, "PluginReferenceWithoutEnabled", WithoutEnabled, -1},
		{"DisabledWithVersion", R"({"Name": "Alpha", "Enabled": false, "Version": 3})", false, "PluginReferenceDisabledWithVersion",
			DisabledWithVersion, 3},
		// An earlier fault keeps its message over the version one.
		{"MissingEnabledWithVersion", R"({"Name": "Alpha", "Version": 3})", false, "PluginReferenceWithoutEnabled", WithoutEnabled, 3},
		{"MissingNameDisabledWithVersion", R"({"Enabled": false, "Version": 3})", false, "PluginReferenceWithoutName", WithoutName, 3},
		{"DisabledWithoutVersion", R"({"Name": "Alpha", "Enabled": false})", true, nullptr, nullptr, -1},
	};

	// Turns the enum values into their names, so a failed comparison prints "Shipping" instead of
	// a bare number.
	std::vector<std::string> ConfigurationsText(const TArray<EBuildConfiguration>& List)
	{
		std::vector<std::string> Texts;
		for (EBuildConfiguration Item : List)
		{
			Texts.push_back(FString(LexToString(Item)).ToUtf8());
		}
		return Texts;
	}

	// Same as above for target types. The names come from LexToString, so they show the standard
	// spelling whatever the JSON used.
	std::vector<std::string> TargetsText(const TArray<EBuildTargetType>& List)
	{
		std::vector<std::string> Texts;
		for (EBuildTargetType Item : List)
		{
			Texts.push_back(FString(LexToString(Item)).ToUtf8());
		}
		return Texts;
	}
}

// Runs each record through the different forms of Read. A fresh reference is used for each form,
// so nothing set by one reading can help the next.
TEST(PluginReferenceDescriptorTest, ReadChoosesTheMessageByTheRecordsRules)
{
	for (const FReadCase& Case : ReadCases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedPtr<FJsonObject> Object = ParseObject(Case.Json);
		FPluginReferenceDescriptor Reference;
		// Filled in beforehand to show that a successful read doesn't write to the caller's text,
		// not even to clear it.
		FText Failure = FText::FromString(TEXT("untouched"));
		EXPECT_EQ(Reference.Read(*Object, &Failure, Object), Case.bResult);
		if (Case.Key)
		{
			ExpectMessage(Failure, "PluginDescriptor", Case.Key, Case.Source);
		}
		else
		{
			EXPECT_EQ(Failure.ToString().ToUtf8(), "untouched");
		}
		// -1 stands for an unset version, which works because no row expects a real version of -1.
		// The check also runs for refused records, since the version is read even when the record
		// is faulty.
		EXPECT_EQ(Reference.Version.IsSet() ? Reference.Version.GetValue() : -1, Case.Version);

		// The other forms agree on the result and the message.
		FPluginReferenceDescriptor Twin;
		FText TwinFailure;
		EXPECT_EQ(Twin.Read(*Object, TwinFailure), Case.bResult);
		EXPECT_EQ(TwinFailure.GetKey().ToUtf8(), Case.Key ? Case.Key : "");
		// This form takes a shared reference, which can't be null, so the parsed object has to
		// exist before the conversion.
		FPluginReferenceDescriptor Shared;
		FText SharedFailure;
		EXPECT_EQ(Shared.Read(Object.ToSharedRef(), &SharedFailure), Case.bResult);
		EXPECT_EQ(SharedFailure.GetKey().ToUtf8(), Case.Key ? Case.Key : "");
		// A null text pointer means that the caller doesn't want the message; the result must not
		// change because of it.
		FPluginReferenceDescriptor Silent;
		EXPECT_EQ(Silent.Read(*Object, nullptr), Case.bResult);
	}
}

// The record lacks both Name and Enabled, yet the other fields must still arrive. It mixes the
// older Whitelist and Blacklist keys with the newer ones, and both must land in the same allow and
// deny lists.
TEST(PluginReferenceDescriptorTest, ReadFillsEveryFieldEvenWhenItFails)
{
	FPluginReferenceDescriptor Reference;
	FText Failure;
	// The parsed object is a temporary that lives until the end of the whole expression, long
	// enough for Read to use it.
	EXPECT_FALSE(Reference.Read(*ParseObject(R"({
		"Optional": true,
		"Description": "About it",
		"MarketplaceURL": "somewhere",
		"WhitelistPlatforms": ["LinuxServer"],
		"PlatformDenyList": ["Win64"],
		"BlacklistTargetConfigurations": ["Shipping"],
		"TargetConfigurationAllowList": ["Development", "Nope"],
		"WhitelistTargets": ["Server"],
		"TargetDenyList": ["client"],
		"SupportedTargetPlatforms": ["LinuxServer", "Win64"],
		"HasExplicitPlatforms": true
	})"), Failure));
	// Both required fields are missing, so the message about Enabled has replaced the one about
	// Name.
	EXPECT_EQ(Failure.GetKey().ToUtf8(), "PluginReferenceWithoutEnabled");
	EXPECT_TRUE(Reference.Optional);
	EXPECT_EQ(Reference.Description.ToUtf8(), "About it");
	EXPECT_EQ(Reference.MarketplaceURL.ToUtf8(), "somewhere");
	EXPECT_EQ(ToStd(Reference.PlatformAllowList), (std::vector<std::string>{"LinuxServer"}));
	EXPECT_EQ(ToStd(Reference.PlatformDenyList), (std::vector<std::string>{"Win64"}));
	// "Nope" names no configuration and is dropped without a fault, leaving the one entry that
	// could be read.
	EXPECT_EQ(ConfigurationsText(Reference.TargetConfigurationAllowList), (std::vector<std::string>{"Development"}));
	EXPECT_EQ(ConfigurationsText(Reference.TargetConfigurationDenyList), (std::vector<std::string>{"Shipping"}));
	EXPECT_EQ(TargetsText(Reference.TargetAllowList), (std::vector<std::string>{"Server"}));
	// Written as "client" in the record, so target names are recognised regardless of case.
	EXPECT_EQ(TargetsText(Reference.TargetDenyList), (std::vector<std::string>{"Client"}));
	EXPECT_EQ(ToStd(Reference.SupportedTargetPlatforms), (std::vector<std::string>{"LinuxServer", "Win64"}));
	EXPECT_TRUE(Reference.HasExplicitPlatforms);
}

// Reading adds to the caller's array and keeps what was read before the fault, so a caller that
// sees false still holds a partly filled array.
TEST(PluginReferenceDescriptorTest, ReadArrayStopsAtTheFirstBadReference)
{
	TArray<FPluginReferenceDescriptor> Plugins;
	// Already in the array before the call, to show that reading appends and doesn't start over.
	Plugins.Emplace(TEXT("Existing"), true);
	FText Failure;
	EXPECT_FALSE(FPluginReferenceDescriptor::ReadArray(*ParseObject(R"({"Plugins": [
		7,
		{"Name": "First", "Enabled": true},
		{"Enabled": true},
		{"Name": "Never", "Enabled": true}
	]})"), TEXT("Plugins"), Plugins, Failure));
	// Elements that are not objects are skipped silently; the fourth is never read.
	ASSERT_EQ(Plugins.Num(), 2);
	// The number 7 adds nothing, "First" is appended and the third element fails for want of a
	// name: one existing entry plus one new one makes two.
	EXPECT_EQ(Plugins[0].Name.ToUtf8(), "Existing");
	EXPECT_EQ(Plugins[1].Name.ToUtf8(), "First");
	ExpectMessage(Failure, "PluginDescriptor", "PluginReferenceWithoutName", WithoutName);
}

TEST(PluginReferenceDescriptorTest, ReadArraySucceedsWithoutEntries)
{
	// No field, an empty array, an object where an array is expected, and an array without
	// objects: each counts as having no references and not as a fault.
	const char* const Documents[] = {R"({})", R"({"Plugins": []})", R"({"Plugins": {"Name": "A"}})", R"({"Plugins": ["A", 1, null]})"};
	for (const char* Json : Documents)
	{
		SCOPED_TRACE(Json);
		TArray<FPluginReferenceDescriptor> Plugins;
		FText Failure = FText::FromString(TEXT("untouched"));
		// The pointer form of the failure argument; the reading test above uses the form that
		// takes the text itself.
		EXPECT_TRUE(FPluginReferenceDescriptor::ReadArray(*ParseObject(Json), TEXT("Plugins"), Plugins, &Failure));
		EXPECT_TRUE(Plugins.IsEmpty());
		EXPECT_EQ(Failure.ToString().ToUtf8(), "untouched");
	}
}

// Optional and Version are set on purpose and must not appear in the output. A written version
// would make the record unreadable, since Read refuses a disabled reference that has one.
TEST(PluginReferenceDescriptorTest, DisabledReferenceIsWrittenWithoutOptionalAndVersion)
{
	FPluginReferenceDescriptor Reference(TEXT("Alpha"), false);
	Reference.Optional = true;
	Reference.Version = 7;
	TArray<FPluginReferenceDescriptor> Plugins = {Reference};
	// Compared as complete text, so tabs, line breaks and key order count as well as the values.
	EXPECT_EQ(WriteInRootObject([&](FPrettyJsonWriter& Writer) { FPluginReferenceDescriptor::WriteArray(Writer, TEXT("Plugins"), Plugins); }),
		"{\n"
		"\t\"Plugins\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Alpha\",\n"
		"\t\t\t\"Enabled\": false\n"
		"\t\t}\n"
		"\t]\n"
		"}");

	// With no references the field is left out altogether instead of being written as an empty
	// array; the root object stays empty.
	EXPECT_EQ(WriteInRootObject([](FPrettyJsonWriter& Writer) {
		FPluginReferenceDescriptor::WriteArray(Writer, TEXT("Plugins"), TArray<FPluginReferenceDescriptor>());
	}),
		"{\n}");
}

// Every optional field is filled, so each key has to appear, and the result is then read back and
// written once more.
TEST(PluginReferenceDescriptorTest, UpdateJsonWritesKeysInTheirFixedOrder)
{
	FPluginReferenceDescriptor Reference(TEXT("Alpha"), true);
	Reference.Optional = true;
	Reference.Description = TEXT("About");
	Reference.MarketplaceURL = TEXT("url");
	Reference.PlatformAllowList = {TEXT("LinuxServer")};
	Reference.PlatformDenyList = {TEXT("Win64")};
	// The lists hold different values, so a writer that mixed up two of them would be caught by
	// the content checks.
	Reference.TargetConfigurationAllowList = {EBuildConfiguration::Test};
	Reference.TargetConfigurationDenyList = {EBuildConfiguration::Debug};
	Reference.TargetAllowList = {EBuildTargetType::Server};
	Reference.TargetDenyList = {EBuildTargetType::Program};
	Reference.SupportedTargetPlatforms = {TEXT("LinuxServer")};
	Reference.HasExplicitPlatforms = true;
	Reference.Version = 12;

	// Starting from an empty object, the keys come out in the order in which UpdateJson sets them.
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Reference.UpdateJson(*Object);
	EXPECT_EQ(KeysOf(*Object), (std::vector<std::string>{"Name", "Enabled", "Optional", "Description", "MarketplaceURL", "PlatformAllowList",
								   "PlatformDenyList", "TargetConfigurationAllowList", "TargetConfigurationDenyList", "TargetAllowList",
								   "TargetDenyList", "SupportedTargetPlatforms", "HasExplicitPlatforms", "Version"}));
	EXPECT_TRUE(Object->HasTypedField(TEXT("Version"), EJson::Number));
	EXPECT_EQ(Object->GetNumberField(TEXT("Version")), 12.0);
	EXPECT_EQ(StringsOf(*Object, TEXT("TargetDenyList")), (std::vector<std::string>{"Program"}));
	EXPECT_EQ(StringsOf(*Object, TEXT("TargetConfigurationAllowList")), (std::vector<std::string>{"Test"}));

	// It reads back as the same reference.
	FPluginReferenceDescriptor ReadBack;
	// Fatal, because comparing the output of a reference that failed to read would say nothing.
	ASSERT_TRUE(ReadBack.Read(*Object, nullptr));
	const TSharedRef<FJsonObject> Again = MakeShared<FJsonObject>();
	ReadBack.UpdateJson(*Again);
	// Comparing the two texts covers each written field at once, so a field that is written but
	// not read back shows up here.
	EXPECT_EQ(WriteObjectText(Again), WriteObjectText(Object));
}

// Updates a record that already exists. Keys the descriptor knows but has no value for are
// removed, older spellings disappear, and a key it doesn't know stays as it was.
TEST(PluginReferenceDescriptorTest, UpdateJsonInPlaceRemovesEmptyAndLegacyKeysOnly)
{
	const TSharedPtr<FJsonObject> Entry = ParseObject(R"({
		"Name": "alpha",
		"Enabled": true,
		"Optional": true,
		"Description": "old",
		"WhitelistPlatforms": ["Mac"],
		"BlacklistTargets": ["Game"],
		"Version": 2,
		"Custom": "kept"
	})");
	// Optional is false, the description is empty and no version is set here, so the record's old
	// values for them have to go.
	FPluginReferenceDescriptor Reference(TEXT("Alpha"), true);
	Reference.PlatformAllowList = {TEXT("LinuxServer")};
	Reference.UpdateJson(*Entry);
	// The new PlatformAllowList is expected ahead of Custom, although Custom was in the record
	// first.
	EXPECT_EQ(KeysOf(*Entry), (std::vector<std::string>{"Name", "Enabled", "PlatformAllowList", "Custom"}));
	EXPECT_EQ(StringField(*Entry, TEXT("Name")), "Alpha");
	// Only the reference's own value remains: "Mac" from the old WhitelistPlatforms key is not
	// merged into it.
	EXPECT_EQ(StringsOf(*Entry, TEXT("PlatformAllowList")), (std::vector<std::string>{"LinuxServer"}));
	EXPECT_EQ(StringField(*Entry, TEXT("Custom")), "kept");
}

// The references decide which entries exist and in which order; the old array only supplies
// entries to update. Alpha is found regardless of case and moves to the front, Beta is dropped
// because no reference names it, and Gamma gets a new entry.
TEST(PluginReferenceDescriptorTest, UpdateArrayMergesByReferenceName)
{
	const TSharedPtr<FJsonObject> Root = ParseObject(R"({"Plugins": [
		{"Name": "Beta", "Enabled": false, "Note": "b"},
		{"Name": "Alpha", "Enabled": false, "Note": "a"}
	]})");
	TArray<FPluginReferenceDescriptor> Plugins;
	Plugins.Emplace(TEXT("alpha"), true);
	Plugins.Emplace(TEXT("Gamma"), true);
	FPluginReferenceDescriptor::UpdateArray(*Root, TEXT("Plugins"), Plugins);

	const TSharedPtr<FJsonObject> First = EntryAt(*Root, TEXT("Plugins"), 0);
	const TSharedPtr<FJsonObject> Second = EntryAt(*Root, TEXT("Plugins"), 1);
	// Both entries are dereferenced below, so the test has to stop here if one is missing.
	ASSERT_TRUE(First && Second);
	EXPECT_FALSE(EntryAt(*Root, TEXT("Plugins"), 2));
	EXPECT_EQ(StringField(*First, TEXT("Name")), "alpha");
	EXPECT_TRUE(First->GetBoolField(TEXT("Enabled")));
	// The descriptor has no field for "Note", so finding it here proves that the old entry was
	// updated and not replaced by a new one.
	EXPECT_EQ(StringField(*First, TEXT("Note")), "a");
	// Had Beta's entry been reused by position, its "Note" would still be here.
	EXPECT_EQ(KeysOf(*Second), (std::vector<std::string>{"Name", "Enabled"}));

	// No references left removes the field itself, in line with WriteArray leaving it out.
	FPluginReferenceDescriptor::UpdateArray(*Root, TEXT("Plugins"), TArray<FPluginReferenceDescriptor>());
	EXPECT_FALSE(Root->HasField(TEXT("Plugins")));
}

// A platform has to pass several hurdles: the reference is enabled, the allow list admits the
// platform and the deny list doesn't name it. An empty allow list admits every platform unless
// explicit platforms are demanded.
TEST(PluginReferenceDescriptorTest, PlatformDecisions)
{
	struct FCase
	{
		const char* Name;
		bool bEnabled;
		bool bExplicit;
		std::vector<const TCHAR*> Allow;
		std::vector<const TCHAR*> Deny;
		const TCHAR* Platform;
		bool bExpected;
	};
	// ExplicitWithEmptyLists and ExplicitAndAllowed belong together: the flag changes what an
	// empty allow list means and takes nothing from a filled one.
	const FCase Cases[] = {
		{"NoLists", true, false, {}, {}, TEXT("AnyPlatform"), true},
		{"Disabled", false, false, {}, {}, TEXT("LinuxServer"), false},
		{"ExplicitWithEmptyLists", true, true, {}, {}, TEXT("LinuxServer"), false},
		{"Allowed", true, false, {TEXT("LinuxServer")}, {}, TEXT("linuxserver"), true},
		{"NotAllowed", true, false, {TEXT("Win64")}, {}, TEXT("LinuxServer"), false},
		{"ExplicitAndAllowed", true, true, {TEXT("LinuxServer")}, {}, TEXT("LinuxServer"), true},
		{"Denied", true, false, {}, {TEXT("LINUXSERVER")}, TEXT("LinuxServer"), false},
		{"AllowedAndDenied", true, false, {TEXT("LinuxServer")}, {TEXT("LinuxServer")}, TEXT("LinuxServer"), false},
		{"OtherDenied", true, false, {}, {TEXT("Win64")}, TEXT("LinuxServer"), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new reference per row keeps the lists of one case out of the next.
		FPluginReferenceDescriptor Reference(TEXT("P"), Case.bEnabled);
		Reference.HasExplicitPlatforms = Case.bExplicit;
		for (const TCHAR* Name : Case.Allow)
		{
			Reference.PlatformAllowList.Add(Name);
		}
		for (const TCHAR* Name : Case.Deny)
		{
			Reference.PlatformDenyList.Add(Name);
		}
		EXPECT_EQ(Reference.IsEnabledForPlatform(Case.Platform), Case.bExpected);
	}
}

// The explicit platforms flag stays on throughout, yet the target and configuration answers follow
// their own lists only.
TEST(PluginReferenceDescriptorTest, TargetAndConfigurationDecisionsIgnoreExplicitPlatforms)
{
	FPluginReferenceDescriptor Reference(TEXT("P"), true);
	Reference.HasExplicitPlatforms = true;
	// Empty allow lists admit every target and configuration.
	EXPECT_TRUE(Reference.IsEnabledForTarget(EBuildTargetType::Server));
	EXPECT_TRUE(Reference.IsEnabledForTargetConfiguration(EBuildConfiguration::Shipping));

	Reference.TargetAllowList = {EBuildTargetType::Game, EBuildTargetType::Server};
	Reference.TargetDenyList = {EBuildTargetType::Game};
	// Server is allowed and not denied. Game stands in both lists and is refused, and Client is
	// refused because a filled allow list doesn't name it.
	EXPECT_TRUE(Reference.IsEnabledForTarget(EBuildTargetType::Server));
	EXPECT_FALSE(Reference.IsEnabledForTarget(EBuildTargetType::Game));
	EXPECT_FALSE(Reference.IsEnabledForTarget(EBuildTargetType::Client));

	Reference.TargetConfigurationAllowList = {EBuildConfiguration::Development};
	EXPECT_TRUE(Reference.IsEnabledForTargetConfiguration(EBuildConfiguration::Development));
	EXPECT_FALSE(Reference.IsEnabledForTargetConfiguration(EBuildConfiguration::Test));
	// Cleared so that the deny list decides alone; otherwise Debug would be refused below for not
	// being in the allow list.
	Reference.TargetConfigurationAllowList.Reset();
	Reference.TargetConfigurationDenyList = {EBuildConfiguration::Test};
	EXPECT_FALSE(Reference.IsEnabledForTargetConfiguration(EBuildConfiguration::Test));
	EXPECT_TRUE(Reference.IsEnabledForTargetConfiguration(EBuildConfiguration::Debug));

	// A disabled reference enables nothing.
	Reference.Enabled = false;
	// Server and Debug both passed above with the same lists, so only the Enabled flag can have
	// changed the answer.
	EXPECT_FALSE(Reference.IsEnabledForTarget(EBuildTargetType::Server));
	EXPECT_FALSE(Reference.IsEnabledForTargetConfiguration(EBuildConfiguration::Debug));
}

// Asks what the plugin supports, not where the reference is enabled, so the list used here is
// SupportedTargetPlatforms and not the platform allow list.
TEST(PluginReferenceDescriptorTest, SupportedPlatformDecision)
{
	// Deliberately disabled: IsEnabledForPlatform would refuse each platform for this reference.
	FPluginReferenceDescriptor Reference(TEXT("P"), false);
	// Enabled plays no part; an empty list supports everything unless explicit.
	EXPECT_TRUE(Reference.IsSupportedTargetPlatform(TEXT("LinuxServer")));
	Reference.HasExplicitPlatforms = true;
	EXPECT_FALSE(Reference.IsSupportedTargetPlatform(TEXT("LinuxServer")));

	Reference.SupportedTargetPlatforms = {TEXT("LINUXSERVER")};
	EXPECT_TRUE(Reference.IsSupportedTargetPlatform(TEXT("linuxserver")));
	EXPECT_FALSE(Reference.IsSupportedTargetPlatform(TEXT("Win64")));
	// Once the list has entries it decides by itself, so dropping the flag must give the same two
	// answers as before.
	Reference.HasExplicitPlatforms = false;
	EXPECT_TRUE(Reference.IsSupportedTargetPlatform(TEXT("linuxserver")));
	EXPECT_FALSE(Reference.IsSupportedTargetPlatform(TEXT("Win64")));
}
