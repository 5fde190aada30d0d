// A plugin or project descriptor or a manifest read from text goes through a flat document;
// read from an object it goes through the tree. Both must give the same
// record, the same result and the same fail reason for every text, the
// record's state after a failure included.

#include "Descriptors/DescriptorJson.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Dom/JsonObject.h"
#include "Misc/Paths.h"
#include "Serialization/JsonWriter.h"

#include "../Files/FilesTestHelpers.h"

#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
	// One read of a text, by one path: the result, the fail reason's parts,
	// and the record's whole state.
	struct FReadOutcome
	{
		// Result of the read that was given somewhere to put a fail reason.
		bool bRead = false;
		// Result of a second read, into a fresh record and with a null reason. Only the plugin
		// descriptor paths set it; manifest and project outcomes leave it false on both sides, so
		// it compares equal there.
		bool bReadWithoutReason = false;
		// Namespace, Key and Source identify the message itself, while Reason is the finished
		// text. When the tree path fails to parse a descriptor or manifest they are filled from
		// literals, not from an FText.
		std::string Namespace;
		std::string Key;
		std::string Source;
		std::string Reason;
		// Text form of the record after the read, failed reads included, so that a difference in
		// partly read fields shows up as a plain string difference.
		std::string Record;
	};

	// The record as a new file of it holds it, and what that file leaves out:
	// a reference's Optional and Version, which are written only for a
	// reference that enables its plugin.
	std::string RecordState(const FPluginDescriptor& Descriptor)
	{
		FString Text;
		Descriptor.Write(Text);
		std::string State = Text.ToUtf8();
		// References are listed in the order the record holds them, so two records with the same
		// references in another order count as different.
		for (const FPluginReferenceDescriptor& Reference : Descriptor.Plugins)
		{
			// A reference named A that is disabled and has version 3 adds the line "reference A
			// disabled version 3". An unset version adds nothing, which keeps it distinct from a
			// version of 0, and GetValue is reached only when the version is set.
			State += "\nreference " + Reference.Name.ToUtf8() + (Reference.Enabled ? " enabled" : " disabled")
				+ (Reference.Optional ? " optional" : "") + (Reference.Version.IsSet() ? " version " + std::to_string(Reference.Version.GetValue()) : "");
		}
		return State;
	}

	// Splits a reason into the parts that are compared one by one. Comparing only the displayed
	// text would miss two reasons that read the same but have different keys. It is also called
	// after successful reads, where both paths must leave the reason in the same state.
	void KeepReason(FReadOutcome& Outcome, const FText& Reason)
	{
		Outcome.Namespace = Reason.GetNamespace().ToUtf8();
		Outcome.Key = Reason.GetKey().ToUtf8();
		Outcome.Source = Reason.GetSourceString().ToUtf8();
		Outcome.Reason = Reason.ToString().ToUtf8();
	}

	// The text parsed into a tree, whose root object is then read: how a
	// descriptor was read from text before the flat document.
	FReadOutcome ReadThroughTree(const FString& Text)
	{
		FReadOutcome Outcome;
		TSharedPtr<FJsonObject> Object;
		FString ErrorText;
		// Declared outside the branches because RecordState needs a record even when parsing
		// fails. In that case it describes a descriptor that no read has touched, and the text
		// path must leave its own record looking the same.
		FPluginDescriptor Descriptor;
		// Parsing is a separate step here, so a text that does not parse never reaches
		// Descriptor.Read, and no reason comes back from it.
		if (!DescriptorJson::ReadJsonObject(Text, Object, &ErrorText))
		{
			// The reason the text path is expected to give for a parse error, spelled out by hand.
			// Source keeps the {0} placeholder while Reason has the parser's error in its place.
			// Rewording the message or renaming its key in the descriptor code means changing
			// these literals too. Both result flags stay false.
			Outcome.Namespace = "PluginDescriptor";
			Outcome.Key = "FailedToReadDescriptorFile";
			Outcome.Source = "Failed to read file. {0}";
			Outcome.Reason = "Failed to read file. " + ErrorText.ToUtf8();
		}
		else
		{
			FText Reason;
			// The result and the reason come from this read, and Descriptor is the record whose
			// state is kept.
			Outcome.bRead = Descriptor.Read(*Object, &Reason);
			KeepReason(Outcome, Reason);
			// A second, untouched record reads the same object, so nothing left by the first read
			// can influence the result. Only the result is kept; the state of Again is not
			// compared.
			FPluginDescriptor Again;
			Outcome.bReadWithoutReason = Again.Read(*Object, nullptr);
		}
		// Taken on success and on failure alike, since how far a failing read got is part of what
		// must match.
		Outcome.Record = RecordState(Descriptor);
		return Outcome;
	}

	// The counterpart of ReadThroughTree: parsing and reading happen inside one Read call, so
	// parse errors and field errors both arrive through the same Reason and need no separate
	// branch.
	FReadOutcome ReadThroughText(const FString& Text)
	{
		FReadOutcome Outcome;
		FPluginDescriptor Descriptor;
		FText Reason;
		Outcome.bRead = Descriptor.Read(Text, &Reason);
		KeepReason(Outcome, Reason);
		// The text is parsed again from the start here, so the null reason is also tried on texts
		// that fail to parse, not just on those whose fields fail.
		FPluginDescriptor Again;
		Outcome.bReadWithoutReason = Again.Read(Text, nullptr);
		Outcome.Record = RecordState(Descriptor);
		return Outcome;
	}

	// One row of a table of inputs, shared by the plugin, manifest and project suites.
	struct FReadPathCase
	{
		// Becomes the last part of the test's name, so within one table it must be unique and use
		// only letters, digits and underscores, as the test library requires.
		const char* Name;
		// Null means that TextOf builds the text. Only the plugin descriptor tests go through
		// TextOf; the manifest and project tests use this pointer directly, so their tables must
		// give a text in each row.
		const char* Text;
	};

	const FReadPathCase ReadPathCases[] = {
		{"EveryField", R"({
			"FileVersion": 3, "Version": 7, "VersionName": "1.2", "FriendlyName": "Friendly", "Description": "Desc",
			"Category": "Cat", "CreatedBy": "By", "CreatedByURL": "u1", "DocsURL": "u2", "MarketplaceURL": "u3", "SupportURL": "u4",
			"EngineVersion": "5.1", "EditorCustomVirtualPath": "V/P", "SupportedTargetPlatforms": ["Win64", "Linux"],
			"SupportedPrograms": ["Tool"], "bIsPluginExtension": true, "MirelPath": "M", "MirelScope": "PublicAPI",
			"EnableMirelAssetReflection": true, "EnabledByDefault": false, "CanContainContent": true, "CanContainMirel": true,
			"NoCode": true, "IsBetaVersion": true, "IsExperimentalVersion": true, "Installed": true, "RequiresBuildPlatform": true,
			"Hidden": true, "Sealed": true, "ExplicitlyLoaded": true, "HasExplicitPlatforms": true, "CanBeUsedWithKarvexHeaderTool": true,
			"Modules": [
				{"Name": "ModA", "Type": "Runtime", "LoadingPhase": "PostEngineInit", "PlatformAllowList": ["Win64"],
				 "PlatformDenyList": ["Mac"], "HasExplicitPlatforms": true, "TargetAllowList": ["Game", "Editor"], "TargetDenyList": ["Server"],
				 "TargetConfigurationAllowList": ["Development"], "TargetConfigurationDenyList": ["Shipping"],
				 "ProgramAllowList": ["P1"], "ProgramDenyList": ["P2"], "AdditionalDependencies": ["Core"]},
				{"Name": "ModB", "Type": "Editor"}
			],
			"LocalizationTargets": [{"Name": "Loc", "LoadingPolicy": "Always"}, {"Name": "Loc2"}],
			"PreBuildSteps": {"Win64": ["a", "b"], "Linux": ["c"]},
			"PostBuildSteps": {"Mac": []},
			"Plugins": [{"Name": "Other", "Enabled": true, "Optional": true, "Version": 4, "Description": "d", "MarketplaceURL": "m",
				"PlatformAllowList": ["Win64"], "PlatformDenyList": ["Mac"], "TargetConfigurationAllowList": ["Debug"],
				"TargetConfigurationDenyList": ["Test"], "TargetAllowList": ["Client"], "TargetDenyList": ["Program"],
				"SupportedTargetPlatforms": ["Linux"], "HasExplicitPlatforms": true}],
			"DisallowedPlugins": ["Bad"]
		})"},
		{"OlderFileVersionKey", R"({"PluginFileVersion": 2, "FriendlyName": "x"})"},
		{"FileVersionAsText", R"({"FileVersion": "3"})"},
		{"FileVersionAsTextWithLetters", R"({"FileVersion": "2abc"})"},
		{"FileVersionAsBoolean", R"({"FileVersion": true})"},
		{"FileVersionRoundedTooLarge", R"({"FileVersion": 3.6})"},
		{"FileVersionLowByteCounts", R"({"FileVersion": 259})"},
		{"FileVersionOutOfRange", R"({"FileVersion": 1e20, "PluginFileVersion": 1})"},
		{"FileVersionNull", R"({"FileVersion": null})"},
		{"FileVersionArray", R"({"FileVersion": [3]})"},
		{"FileVersionMissing", R"({"Version": 3})"},
		{"FileVersionZero", R"({"FileVersion": "  -0"})"},
		{"FileVersionSaturated", R"({"FileVersion": "99999999999999999999"})"},
		{"VersionOfEveryKind", R"({"FileVersion": 3, "Version": "12x", "VersionName": 1.5, "FriendlyName": true, "Description": null,
			"CreatedBy": [], "CreatedByURL": {}, "DocsURL": 1e300, "MarketplaceURL": -0.0, "SupportURL": 0.1})"},
		{"VersionTooLargeKeepsField", R"({"FileVersion": 3, "Version": 1e12})"},
		{"VersionAsBoolean", R"({"FileVersion": 3, "Version": false})"},
		{"QuotedCategory", R"({"FileVersion": 3, "Category": "\"Quoted\""})"},
		{"CategoryPathWhenCategoryIsNoText", R"({"FileVersion": 3, "Category": ["x"], "CategoryPath": "Path"})"},
		{"CategoryPathIgnoredWhenCategoryReads", R"({"FileVersion": 3, "Category": 5, "CategoryPath": "Path"})"},
		{"StringListsWithOtherKinds", R"({"FileVersion": 3, "SupportedTargetPlatforms": ["Win64", 3, true, 1.25],
			"SupportedPrograms": ["a", null], "DisallowedPlugins": "notalist"})"},
		{"BooleansOfEveryKind", R"({"FileVersion": 3, "CanContainContent": "true", "IsBetaVersion": "yes", "IsExperimentalVersion": "1",
			"Installed": "0", "Hidden": 2, "Sealed": 0, "NoCode": null, "ExplicitlyLoaded": [], "bIsPluginExtension": "TRUE",
			"EnabledByDefault": "false", "HasExplicitPlatforms": "on", "CanBeUsedWithKarvexHeaderTool": "True"})"},
		{"NamesInOtherCases", R"({"fileversion": 3, "FRIENDLYNAME": "Upper", "friendlyName": "Mixed", "modules": [{"name": "M", "TYPE": "Runtime"}]})"},
		{"MemberGivenTwiceLaterWins", R"({"FileVersion": 3, "FriendlyName": "first", "Modules": [{"Name": "A", "Type": "Runtime"}],
			"friendlyname": "second", "MODULES": [{"Name": "B", "Type": "Editor"}], "FileVersion": 2})"},
		{"MemberGivenTwiceLaterIsNoText", R"({"FileVersion": 3, "FriendlyName": "first", "FriendlyName": null})"},
		{"FailingMemberGivenTwice", R"({"FileVersion": 9, "FileVersion": 3, "MirelScope": "Bad", "mirelscope": "User"})"},
		{"ModuleWithoutName", R"({"FileVersion": 3, "FriendlyName": "kept", "Modules": [{"Type": "Runtime"}]})"},
		{"ModuleNameNotText", R"({"FileVersion": 3, "Modules": [{"Name": 5, "Type": "Runtime"}]})"},
		{"ModuleNameNotPlain", R"({"FileVersion": 3, "Modules": [{"Name": "../Evil", "Type": "Runtime"}]})"},
		{"ModuleNameNonAscii", R"({"FileVersion": 3, "Modules": [{"Name": "Modülé", "Type": "Runtime"}]})"},
		{"ModuleNameEscaped", R"({"FileVersion": 3, "Modules": [{"N\u0061me": "Mod\u0041", "Type": "R\u0075ntime"}]})"},
		{"ModuleWithoutType", R"({"FileVersion": 3, "Modules": [{"Name": "M"}]})"},
		{"ModuleTypeNotText", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": 1}]})"},
		{"ModuleTypeUnknown", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Sideways"}]})"},
		{"ModuleTypeInOtherCase", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "editor", "LoadingPhase": "postengineinit"}]})"},
		{"ModuleTypeWithZeroUnit", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Editor\u0000x"}]})"},
		{"ModulePhaseUnknown", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Runtime", "LoadingPhase": "Later"}]})"},
		{"ModulePhaseNotText", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Runtime", "LoadingPhase": 3}]})"},
		{"ModuleLegacyLists", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Runtime", "WhitelistPlatforms": ["Win64"],
			"BlacklistPlatforms": ["Mac"], "WhitelistTargets": ["Game"], "BlacklistTargets": ["Server"],
			"WhitelistTargetConfigurations": ["Debug"], "BlacklistTargetConfigurations": ["Shipping"],
			"WhitelistPrograms": ["P"], "BlacklistPrograms": ["Q"]}]})"},
		{"ModuleCurrentListWinsOverLegacy", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Runtime",
			"PlatformAllowList": ["A"], "WhitelistPlatforms": ["B"], "PlatformDenyList": [1, null], "BlacklistPlatforms": ["C"],
			"TargetAllowList": "Game", "WhitelistTargets": ["Editor"]}]})"},
		{"ModuleEnumListsWithUnknownsAndOtherKinds", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Runtime",
			"TargetAllowList": ["Game", "Nope", 3, true], "TargetConfigurationAllowList": ["debug", "DEVELOPMENT", ""],
			"TargetConfigurationDenyList": ["Shipping", null], "BlacklistTargetConfigurations": ["Test"]}]})"},
		{"ModuleExplicitPlatformsAsText", R"({"FileVersion": 3, "Modules": [{"Name": "M", "Type": "Runtime", "HasExplicitPlatforms": "true"}]})"},
		{"ModulesWithBadEntriesAmongGoodOnes", R"({"FileVersion": 3, "Modules": [{"Name": "A", "Type": "Runtime"}, 3,
			{"Name": "B"}, {"Name": "C", "Type": "Editor"}, null, [], {"Name": "D", "Type": "Bad"}], "FriendlyName": "after"})"},
		{"ModulesEndingWithNoObject", R"({"FileVersion": 3, "Modules": [{"Name": "A", "Type": "Runtime"}, "B"]})"},
		{"ModulesNotAnArray", R"({"FileVersion": 3, "Modules": {"Name": "A", "Type": "Runtime"}})"},
		{"ModuleMemberGivenTwice", R"({"FileVersion": 3, "Modules": [{"Name": "A", "Type": "Bad", "type": "Runtime", "NAME": "B"}]})"},
		{"LocalizationTargetWithoutName", R"({"FileVersion": 3, "LocalizationTargets": [{"LoadingPolicy": "Always"}]})"},
		{"LocalizationTargetNameNotText", R"({"FileVersion": 3, "LocalizationTargets": [{"Name": true}]})"},
		{"LocalizationTargetNameNotPlain", R"({"FileVersion": 3, "LocalizationTargets": [{"Name": "a/b"}]})"},
		{"LocalizationTargetPolicyUnknown", R"({"FileVersion": 3, "LocalizationTargets": [{"Name": "L", "LoadingPolicy": "Sometimes"}]})"},
		{"LocalizationTargetPolicyNotText", R"({"FileVersion": 3, "LocalizationTargets": [{"Name": "L", "LoadingPolicy": 1}]})"},
		{"LocalizationTargetsMixed", R"({"FileVersion": 3, "LocalizationTargets": [{"Name": "A", "LoadingPolicy": "game"}, "x",
			{"Name": "B", "LoadingPolicy": "ToolTips"}, {"Name": "", "loadingpolicy": "Editor"}]})"},
		{"PluginReferenceEveryKind", R"({"FileVersion": 3, "Plugins": [{"Name": 12, "Enabled": "true"}, {"Name": true, "Enabled": 0},
			{"Name": "V", "Enabled": true, "Version": "7x", "Optional": "yes"}, "skipped", {"Name": "W", "Enabled": 1, "Version": 2.5}]})"},
		{"PluginReferenceWithoutName", R"({"FileVersion": 3, "Plugins": [{"Enabled": true}, {"Name": "Later", "Enabled": true}]})"},
		{"PluginReferenceWithoutEnabled", R"({"FileVersion": 3, "Plugins": [{"Name": "A"}]})"},
		{"PluginReferenceWithoutAnything", R"({"FileVersion": 3, "Plugins": [{}]})"},
		{"PluginReferenceDisabledWithVersion", R"({"FileVersion": 3, "Plugins": [{"Name": "A", "Enabled": false, "Version": 3}]})"},
		{"PluginReferenceWithoutEnabledWithVersion", R"({"FileVersion": 3, "Plugins": [{"Name": "A", "Version": 3}]})"},
		{"PluginReferenceVersionOutOfRange", R"({"FileVersion": 3, "Plugins": [{"Name": "A", "Enabled": true, "Version": 1e10}]})"},
		{"PluginReferenceListsAndDuplicates", R"({"FileVersion": 3, "Plugins": [{"Name": "A", "name": "B", "Enabled": false,
			"ENABLED": true, "WhitelistPlatforms": ["W"], "BlacklistTargets": ["Game"], "BlacklistTargetConfigurations": ["Debug"],
			"SupportedTargetPlatforms": [1, 2]}]})"},
		{"MirelScopeUnknown", R"({"FileVersion": 3, "FriendlyName": "kept", "MirelScope": "Everyone", "Installed": true})"},
		{"MirelScopeNotText", R"({"FileVersion": 3, "MirelScope": 2})"},
		{"MirelScopeEscaped", R"({"FileVersion": 3, "MirelScope": "Engine\u0000"})"},
		{"BuildStepsWithPlatformsTwice", R"({"FileVersion": 3, "PreBuildSteps": {"Win64": ["a"], "Linux": ["b"], "win64": ["c", 3, "d"],
			"WIN64": "none", "Mac": [null, "e"]}, "PostBuildSteps": {"Linux": [], "linux": ["f"]}})"},
		{"BuildStepsOfOtherKinds", R"({"FileVersion": 3, "PreBuildSteps": ["a"], "PostBuildSteps": {"A": {"x": ["y"]}, "": ["z"]}})"},
		{"BuildStepsGivenTwice", R"({"FileVersion": 3, "PreBuildSteps": {"A": ["1"]}, "prebuildsteps": {"B": ["2"]}})"},
		{"Escapes", R"({"FileVersion": 3, "FriendlyName": "A\u00e9\n\t\"q\"\\\/", "Description": "\ud83d\ude00 \ud800 lone",
			"Fr\u0069endlyName": "escaped name wins", "SupportedPrograms": ["\u0041", "b\rc"]})"},
		{"NonAscii", R"({"FileVersion": 3, "Description": "日本語のテキスト", "FriendlyName": "Ünïcödé", "Category": "\"ÄÖ\"",
			"Plugins": [{"Name": "名前", "Enabled": true}], "LocalizationTargets": [{"Name": "Ärger"}]})"},
		{"UnknownMembersAndNesting", R"({"FileVersion": 3, "Extra": {"Modules": [{"Name": "Hidden"}], "a": [[[{"b": null}]]]},
			"Modules": [{"Name": "M", "Type": "Runtime", "Extra": {"Type": "Bad"}}]})"},
		{"DeepUnknownMember", nullptr},
		{"ParseErrorTrailingComma", R"({"FileVersion": 3,})"},
		{"ParseErrorMissingColon", R"({"FileVersion" 3})"},
		{"ParseErrorOnThirdLine", "{\n\"FileVersion\": 3,\n\"Modules\": [{\"Name\": \"M\" \"Type\": 1}]\n}"},
		{"ParseErrorInsideString", "{\"FileVersion\": 3, \"FriendlyName\": \"bad \\q escape\"}"},
		{"ParseErrorBadNumber", R"({"FileVersion": 3.e})"},
		{"ParseErrorUnclosed", R"({"FileVersion": 3, "Modules": [)"},
		{"ParseErrorExtraInput", R"({"FileVersion": 3} {"FileVersion": 2})"},
		{"ParseErrorBadLiteral", R"({"FileVersion": 3, "Installed": yes})"},
		{"ParseErrorMismatchedBracket", R"({"FileVersion": 3, "Modules": [}})"},
		{"RootIsAnArray", R"([{"FileVersion": 3}])"},
		{"RootIsAnArrayWithAnError", R"([{"FileVersion": 3}]])"},
		{"EmptyText", ""},
		{"OnlyWhitespace", "  \n\t "},
	};

	// The test library finds this by argument-dependent lookup, so it has to stay in the namespace
	// of FReadPathCase. Without it a parameter would be printed as the raw bytes of two pointers,
	// which says nothing about the case.
	void PrintTo(const FReadPathCase& Case, std::ostream* Stream)
	{
		*Stream << Case.Name;
	}

	// A member nested far deeper than any call stack would allow a recursive
	// reader to go.
	FString TextOf(const FReadPathCase& Case)
	{
		if (Case.Text)
		{
			return FString(Case.Text);
		}
		// With 100000 levels the nested part has 50000 object openings of five characters, 50000
		// array openings of one and 100000 closing brackets, about 400000 characters in all.
		constexpr int32 Depth = 100000;
		FString Text(TEXT("{\"FileVersion\": 3, \"Deep\": "));
		for (int32 Level = 0; Level < Depth; ++Level)
		{
			// Even levels open an object with a member "a" and odd levels open an array, so both
			// kinds of nesting are covered. The first three levels give {"a":[{"a": and so on.
			Text += Level % 2 ? TEXT("[") : TEXT("{\"a\":");
		}
		Text += TEXT("1");
		// Closes in reverse order with the same parity test, so each bracket meets its partner: a
		// depth of 2 opens {"a":[ and closes ]}. Level has to be signed, because the loop ends
		// when it drops below zero.
		for (int32 Level = Depth - 1; Level >= 0; --Level)
		{
			Text += Level % 2 ? TEXT("]") : TEXT("}");
		}
		// A known field placed after the deep member shows whether a reader picks up again at the
		// right place once it has passed the nesting.
		Text += TEXT(", \"FriendlyName\": \"after\"}");
		return Text;
	}

	// Carries the table row and no state of its own. Its parameterised tests run under the suite
	// name Cases/DescriptorReadPaths, so the plain tests further down that use the bare name
	// DescriptorReadPaths form a separate suite and do not derive from this class.
	class DescriptorReadPaths : public testing::TestWithParam<FReadPathCase>
	{
	};

	TEST_P(DescriptorReadPaths, TextAndTreeReadAlike)
	{
		// Built once and handed to both paths, so a difference can only come from the reading.
		const FString Text = TextOf(GetParam());
		const FReadOutcome Tree = ReadThroughTree(Text);
		const FReadOutcome Flat = ReadThroughText(Text);
		// These checks do not stop at the first mismatch, so one run shows which parts of the
		// outcome differ.
		EXPECT_EQ(Tree.bRead, Flat.bRead);
		EXPECT_EQ(Tree.bReadWithoutReason, Flat.bReadWithoutReason);
		// Asking for no reason must not change the result. Together with the two checks above this
		// holds for the text path too: if both results match across the paths and the tree's two
		// agree, the text path's two agree as well.
		EXPECT_EQ(Tree.bRead, Tree.bReadWithoutReason);
		EXPECT_EQ(Tree.Namespace, Flat.Namespace);
		EXPECT_EQ(Tree.Key, Flat.Key);
		EXPECT_EQ(Tree.Source, Flat.Source);
		EXPECT_EQ(Tree.Reason, Flat.Reason);
		// Compared even when both reads failed, so that a field set by one path before it gave up,
		// but not by the other, is caught.
		EXPECT_EQ(Tree.Record, Flat.Record);
	}

	// The lambda replaces the default numbering with the row's name, giving names such as
	// Cases/DescriptorReadPaths.TextAndTreeReadAlike/EveryField, which can be used in a test
	// filter.
	INSTANTIATE_TEST_SUITE_P(Cases, DescriptorReadPaths, testing::ValuesIn(ReadPathCases),
		[](const testing::TestParamInfo<FReadPathCase>& Info) { return std::string(Info.param.Name); });

	// The table above reaches every outcome: reads that succeed, and each kind
	// of failure a descriptor read reports.
	TEST(DescriptorReadPaths, CasesCoverEveryOutcome)
	{
		std::set<std::string> Keys;
		int32 NumRead = 0;
		for (const FReadPathCase& Case : ReadPathCases)
		{
			// Only the text path is run, because TextAndTreeReadAlike already holds the tree path
			// to the same keys for the same rows.
			const FReadOutcome Flat = ReadThroughText(TextOf(Case));
			NumRead += Flat.bRead ? 1 : 0;
			// Successful reads add the key of a reason that was not filled in. That does no harm,
			// since the checks below only ask whether certain keys are present.
			Keys.insert(Flat.Key);
		}
		// Keeps the table from drifting into failures only, where complete records would hardly be
		// compared.
		EXPECT_GT(NumRead, 20);
		// The check goes one way: a key in this list that no row produces fails the test, but a
		// key produced and not listed goes unnoticed. A new kind of failure therefore needs both a
		// row in the table and its key here.
		for (const char* Key : {"FailedToReadDescriptorFile", "InvalidProjectFileVersion", "ProjectFileVersionTooLarge",
				 "PluginWithInvalidMirelScope", "ModuleWithoutAName", "ModuleWithoutAType", "ModuleWithInvalidType",
				 "ModuleWithInvalidLoadingPhase", "ModuleWithInvalidName", "ModuleWithInvalidModulesArray", "TargetWithoutAName",
				 "TargetWithInvalidLoadingPolicy", "TargetWithInvalidName", "TargetWithInvalidTargetsArray", "PluginReferenceWithoutName", "PluginReferenceWithoutEnabled",
				 "PluginReferenceDisabledWithVersion"})
		{
			EXPECT_TRUE(Keys.count(Key)) << Key;
		}
	}

	// Texts a hand-written table does not think of: every prefix of Base,
	// and Base with a few characters replaced, inserted or deleted (from a
	// fixed seed, so a failure can be replayed). Most are broken JSON, so
	// two reads must also agree on the reader's error text, its line and its
	// column; the others land on odd kinds of value.
	std::vector<std::string> EditedTexts(const std::string& Base, int32 NumRounds)
	{
		// The result holds the prefixes first and the edited texts after them, Base.size() + 1 +
		// NumRounds in all.
		std::vector<std::string> Texts;
		// Both ends are included: length 0 gives the empty text and the full length gives Base
		// unedited, so a Base of 10 characters yields 11 texts.
		for (size_t Length = 0; Length <= Base.size(); ++Length)
		{
			// The cut is made by bytes. The Bases in use are plain ASCII, with other characters
			// written as escapes, so no character is split in two.
			Texts.push_back(Base.substr(0, Length));
		}
		// The brackets, digits, signs and escape characters of JSON, plus the letters needed to
		// spell true, false and null. Drawing from these keeps edits close to valid JSON, so more
		// of them get past the first few characters of a reader.
		const char Alphabet[] = "\"{}[],: 0123456789eE+-.\\/ntrfalsu";
		// The standard fixes this generator's output for a given seed, and taking remainders
		// directly avoids the distribution classes, whose results differ between libraries. The
		// texts also depend on the order of the draws, so adding or moving one changes the texts
		// that follow.
		std::mt19937 Random(20261221);
		for (int32 Round = 0; Round < NumRounds; ++Round)
		{
			std::string Text = Base;
			// The number of edits is drawn once, in the loop's initialiser, and lies between 1 and
			// 3: a draw of 5 gives 1 + 5 % 3 = 3.
			for (uint32 Edit = 0, NumEdits = 1 + Random() % 3; Edit < NumEdits; ++Edit)
			{
				// The size is read afresh for each edit because the one before may have changed
				// it. It must not be zero here, so Base needs at least three characters: two
				// deletions then still leave one for the third edit. The position is always that
				// of an existing character, so nothing is appended after the last one.
				const size_t At = Random() % Text.size();
				// Subtracting one leaves out the literal's terminating zero. If that were drawn,
				// the callers, which pass the text on through c_str(), would see it cut short at
				// that point.
				const char Unit = Alphabet[Random() % (sizeof(Alphabet) - 1)];
				// Unit has been drawn by now even if the edit turns out to be a deletion, so each
				// edit uses exactly three draws whichever case is taken.
				switch (Random() % 3)
				{
				case 0: Text[At] = Unit; break;
				// Inserts in front of the character at At, so position 0 puts the new character
				// before the opening brace.
				case 1: Text.insert(At, 1, Unit); break;
				default: Text.erase(At, 1); break;
				}
			}
			Texts.push_back(std::move(Text));
		}
		return Texts;
	}

	// One yes or no for the bulk tests, which handle thousands of texts and report differences
	// themselves. Source is not among the parts compared here; the table tests compare it. For
	// manifests bReadWithoutReason is false on both sides and has no effect.
	bool ReadAlike(const FReadOutcome& Tree, const FReadOutcome& Flat)
	{
		return Tree.bRead == Flat.bRead && Tree.bReadWithoutReason == Flat.bReadWithoutReason && Tree.Namespace == Flat.Namespace
			&& Tree.Key == Flat.Key && Tree.Reason == Flat.Reason && Tree.Record == Flat.Record;
	}

	TEST(DescriptorReadPaths, EditedTextsReadAlike)
	{
		// Values of every kind where each field is read, names given twice
		// in other letter cases, and members this record does not know.
		const std::string Base = R"({"FileVersion": "3", "Version": 7, "VersionName": 1.5, "FriendlyName": "Fr\u00e9",
			"Description": "De\"sc", "Category": "\"Cat\"", "CategoryPath": "Path", "CreatedBy": true, "EngineVersion": null,
			"SupportedTargetPlatforms": ["Win64", null, 3, true], "supportedtargetplatforms": ["Linux"], "SupportedPrograms": ["Tool"],
			"bIsPluginExtension": "true", "MirelScope": "PublicAPI", "EnabledByDefault": 0, "CanContainContent": "yes", "NoCode": 1,
			"Modules": [{"Name": "ModA", "Type": "Runtime", "LoadingPhase": "PostEngineInit", "PlatformAllowList": ["Win64", 2],
				"WhitelistPlatforms": ["Mac"], "HasExplicitPlatforms": true, "TargetAllowList": ["Game", "Nope"], "WhitelistTargets": ["Server"],
				"TargetConfigurationDenyList": [null], "BlacklistTargetConfigurations": ["Shipping"], "AdditionalDependencies": ["Core"]},
				{"Name": "ModB", "type": "editor", "TYPE": "Program"}, {"Name": "ModC", "Type": "ServerOnly", "Extra": {"Type": 1}}],
			"LocalizationTargets": [{"Name": "Loc", "LoadingPolicy": "always"}, {"Name": "Loc2", "LoadingPolicy": 3}],
			"PreBuildSteps": {"Win64": ["a", 1, "b"], "win64": ["c"], "Linux": true}, "PostBuildSteps": ["x"],
			"Plugins": [{"Name": "Other", "Enabled": true, "Optional": "true", "Version": "4x", "Description": 2},
				"skipped", {"Name": 5, "Enabled": "false", "WhitelistPlatforms": ["Linux"]}],
			"DisallowedPlugins": ["X", "Y"], "Unknown": {"Modules": [{"Name": "Hidden"}]}, "Num": -1.5e3})";
		// 4000 edited texts come on top of the prefixes, and each is read twice by either path, so
		// the length of Base and this number together set how long the test runs.
		const std::vector<std::string> Texts = EditedTexts(Base, 4000);

		int32 NumDiffering = 0;
		// Counts texts that the flat path read successfully. Without a lower bound on it the test
		// could pass on broken texts alone, comparing little more than parse errors.
		int32 NumRead = 0;
		for (const std::string& Text : Texts)
		{
			// Going through c_str() relies on the texts holding no zero character, which the
			// alphabet of EditedTexts ensures.
			const FReadOutcome Tree = ReadThroughTree(FString(Text.c_str()));
			const FReadOutcome Flat = ReadThroughText(FString(Text.c_str()));
			NumRead += Flat.bRead ? 1 : 0;
			// The first few texts that differ are shown; more would only repeat them.
			if (!ReadAlike(Tree, Flat) && ++NumDiffering <= 3)
			{
				// The counter is raised before it is compared with 3, so later differences are
				// still counted for the check after the loop but not printed. A difference only in
				// a flag, the namespace or the key shows the same reason and record on both sides
				// here.
				ADD_FAILURE() << "text: " << Text << "\ntree: " << Tree.Reason << "\n" << Tree.Record << "\nflat: " << Flat.Reason << "\n"
							  << Flat.Record;
			}
		}
		EXPECT_EQ(NumDiffering, 0);
		// Edits inside strings and of spacing leave texts that still read.
		EXPECT_GT(NumRead, 100);
	}

	// A manifest loaded from its file, against its text's tree read.
	FReadOutcome LoadManifest(const FilesTests::FTempDir& Temp, const char* Text)
	{
		// The file name is the same on each call, so a caller may pass one directory for many
		// texts. The write has to come before Load, which would otherwise see the text of an
		// earlier call.
		FilesTests::WriteBytes(Temp.StdFile("Test.kpluginmanifest"), Text);
		FReadOutcome Outcome;
		FPluginManifest Manifest;
		FText Reason;
		// Load takes the reason by object and not by pointer, so there is no read without a reason
		// to try, and bReadWithoutReason keeps its default.
		Outcome.bRead = Manifest.Load(Temp.File("Test.kpluginmanifest"), Reason);
		KeepReason(Outcome, Reason);
		// Runs after a failed load too. In the EntryDescriptorFails case the second of three
		// entries is broken, and both paths must leave the same entries behind, in the same order
		// and equally far read.
		for (const FManifestEntry& Entry : Manifest.Contents)
		{
			Outcome.Record += "\nentry " + Entry.File.ToUtf8() + "\n" + RecordState(Entry.Descriptor);
		}
		return Outcome;
	}

	FReadOutcome ReadManifestThroughTree(const char* Text)
	{
		FReadOutcome Outcome;
		TSharedPtr<FJsonObject> Object;
		FString ErrorText;
		FPluginManifest Manifest;
		// As in ReadThroughTree, a text that does not parse leaves the record unread, and the
		// expected reason is put together here.
		if (!DescriptorJson::ReadJsonObject(FString(Text), Object, &ErrorText))
		{
			// The key and the message match those of a plugin descriptor; only the namespace
			// differs, so the comparison of Namespace is what tells a manifest's parse failure
			// from a descriptor's.
			Outcome.Namespace = "PluginManifest";
			Outcome.Key = "FailedToReadDescriptorFile";
			Outcome.Source = "Failed to read file. {0}";
			Outcome.Reason = "Failed to read file. " + ErrorText.ToUtf8();
		}
		else
		{
			FText Reason;
			Outcome.bRead = Manifest.Read(*Object, Reason);
			KeepReason(Outcome, Reason);
		}
		// Must build the same lines as the loop in LoadManifest. A change to the format in one
		// place only would make each manifest with entries appear to differ.
		for (const FManifestEntry& Entry : Manifest.Contents)
		{
			Outcome.Record += "\nentry " + Entry.File.ToUtf8() + "\n" + RecordState(Entry.Descriptor);
		}
		return Outcome;
	}

	// Used by FileAndTreeReadAlike of the manifest suite, which passes each text to both readers
	// as it stands.
	const FReadPathCase ManifestCases[] = {
		{"TwoEntries", R"({"Contents": [{"File": "/p/A.kplugin", "Descriptor": {"FileVersion": 3, "FriendlyName": "A",
			"Modules": [{"Name": "M", "Type": "Runtime"}]}}, {"File": "/p/B.kplugin", "Descriptor": {"FileVersion": 3}}]})"},
		{"EmptyContents", R"({"Contents": []})"},
		{"NoContents", R"({"Other": []})"},
		{"ContentsNotAnArray", R"({"Contents": {"File": "x"}})"},
		{"ContentsGivenTwice", R"({"Contents": [1], "contents": [{"File": "/b", "Descriptor": {"FileVersion": 3}}]})"},
		{"EntryNotAnObject", R"({"Contents": [{"File": "/a", "Descriptor": {"FileVersion": 3}}, "x"]})"},
		{"EntryWithoutDescriptor", R"({"Contents": [{"File": "/a"}]})"},
		{"EntryDescriptorNotAnObject", R"({"Contents": [{"File": 12.5, "Descriptor": [1]}]})"},
		{"EntryFileOfOtherKinds", R"({"Contents": [{"File": true, "Descriptor": {"FileVersion": 3}}, {"File": null, "Descriptor": {"FileVersion": 3}},
			{"File": [], "Descriptor": {"FileVersion": 3}}, {"Descriptor": {"FileVersion": 3}}]})"},
		{"EntryMembersGivenTwice", R"({"Contents": [{"File": "/a", "FILE": "/b", "Descriptor": {"FileVersion": 9},
			"descriptor": {"FileVersion": 3, "FriendlyName": "second"}}]})"},
		{"EntryDescriptorFails", R"({"Contents": [{"File": "/a", "Descriptor": {"FileVersion": 3}},
			{"File": "/b", "Descriptor": {"FileVersion": 3, "Modules": [{"Name": "M"}], "FriendlyName": "partly read"}},
			{"File": "/c", "Descriptor": {"FileVersion": 3}}]})"},
		{"EntryDescriptorWithoutVersion", R"({"Contents": [{"File": "/a", "Descriptor": {}}]})"},
		{"ParseError", R"({"Contents": [{"File": "/a", "Descriptor": {"FileVersion": 3,}}]})"},
		{"RootIsAnArray", R"([{"Contents": []}])"},
		{"EmptyText", ""},
	};

	class ManifestReadPaths : public testing::TestWithParam<FReadPathCase>
	{
	};

	TEST_P(ManifestReadPaths, FileAndTreeReadAlike)
	{
		// Each case gets a directory of its own, so cases cannot see one another's file.
		FilesTests::FTempDir Temp;
		const FReadOutcome Tree = ReadManifestThroughTree(GetParam().Text);
		const FReadOutcome Flat = LoadManifest(Temp, GetParam().Text);
		// bReadWithoutReason is not compared, as neither manifest reader sets it.
		EXPECT_EQ(Tree.bRead, Flat.bRead);
		EXPECT_EQ(Tree.Namespace, Flat.Namespace);
		EXPECT_EQ(Tree.Key, Flat.Key);
		EXPECT_EQ(Tree.Source, Flat.Source);
		EXPECT_EQ(Tree.Reason, Flat.Reason);
		EXPECT_EQ(Tree.Record, Flat.Record);
	}

	INSTANTIATE_TEST_SUITE_P(Cases, ManifestReadPaths, testing::ValuesIn(ManifestCases),
		[](const testing::TestParamInfo<FReadPathCase>& Info) { return std::string(Info.param.Name); });

	// Edited manifests, loaded from their files, read as their trees do.
	TEST(ManifestReadPaths, EditedTextsReadAlike)
	{
		// Mixes the current and the older version key, a version given as text, and a File that is
		// first a number and then, in another letter case, a path, so that edits fall on these
		// special cases as well as on plain entries.
		const std::string Base = R"({"Contents": [{"File": "/p/A.kplugin", "Descriptor": {"FileVersion": 3, "FriendlyName": "A",
			"Modules": [{"Name": "M", "Type": "Runtime"}], "Plugins": [{"Name": "B", "Enabled": true}]}},
			{"File": 7, "FILE": "/p/B.kplugin", "Descriptor": {"PluginFileVersion": "2", "Category": "\"C\""}},
			{"File": "/p/C.kplugin", "Descriptor": {"FileVersion": 3, "LocalizationTargets": [{"Name": "L"}]}}], "Other": null})";
		// One directory serves all the texts, with its single file written anew for each, which
		// spares creating a directory hundreds of times.
		FilesTests::FTempDir Temp;
		int32 NumDiffering = 0;
		int32 NumRead = 0;
		// The vector returned by EditedTexts lives until the loop ends, so the references to its
		// elements stay valid.
		for (const std::string& Text : EditedTexts(Base, 500))
		{
			const FReadOutcome Tree = ReadManifestThroughTree(Text.c_str());
			const FReadOutcome Flat = LoadManifest(Temp, Text.c_str());
			NumRead += Flat.bRead ? 1 : 0;
			// The second half runs only for a text that differs, so the counter is left alone when
			// the two paths agree.
			if (!ReadAlike(Tree, Flat) && ++NumDiffering <= 3)
			{
				ADD_FAILURE() << "text: " << Text << "\ntree: " << Tree.Reason << "\n" << Tree.Record << "\nflat: " << Flat.Reason << "\n"
							  << Flat.Record;
			}
		}
		EXPECT_EQ(NumDiffering, 0);
		EXPECT_GT(NumRead, 50);
	}

	// A project's whole state: its written text and what that leaves out.
	std::string ProjectState(const FProjectDescriptor& Project, const FString& ProjectDirectory)
	{
		FString Text;
		// The writer puts its output into Text through the pointer, so Text has to outlive it.
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		Project.Write(*Writer, ProjectDirectory);
		// The writer is finished before Text is read, so the state is built from the complete
		// output.
		Writer->FinishWriter();
		// The version and the hash are added as the plain numbers the record holds, so a
		// difference in them shows even if the written text is the same.
		std::string State = Text.ToUtf8() + "\nversion " + std::to_string(Project.FileVersion) + " hash " + std::to_string(Project.TolvarSampleNameHash);
		// Directories are listed as stored, next to the form that Write produced for the given
		// project directory, so two records that are written alike but hold different paths still
		// differ.
		for (const FString& Directory : Project.AdditionalPluginDirectories)
		{
			State += "\ndirectory " + Directory.ToUtf8();
		}
		for (const FName& Platform : Project.TargetPlatforms)
		{
			State += "\nplatform " + Platform.ToString().ToUtf8();
		}
		return State;
	}

	// Besides the project's own fields these rows include modules, references and build steps, so
	// a failure in a nested record is also followed up to the project's result and reason.
	const FReadPathCase ProjectCases[] = {
		{"EveryField", R"({"FileVersion": 3, "EngineAssociation": "5.1", "Category": "C", "Description": "D", "Enterprise": true,
			"DisableEnginePluginsByDefault": true, "Modules": [{"Name": "M", "Type": "Runtime"}], "Plugins": [{"Name": "P", "Enabled": true}],
			"AdditionalPluginDirectories": ["Extra"], "TargetPlatforms": ["Win64", 3, true, null], "TolvarSampleNameHash": "123",
			"PreBuildSteps": {"Linux": ["a"], "linux": ["b"]}, "PostBuildSteps": {"Mac": ["c"]}})"},
		{"OlderFileVersionKey", R"({"ProjectFileVersion": "2", "Category": 5})"},
		{"FileVersionTooLarge", R"({"FileVersion": 4})"},
		{"FileVersionMissing", R"({"Category": "x"})"},
		{"MembersGivenTwice", R"({"FileVersion": 3, "category": "a", "CATEGORY": "b", "TargetPlatforms": [], "targetplatforms": ["Linux"]})"},
		{"EmptyDirectoriesAndPlatforms", R"({"FileVersion": 3, "AdditionalPluginDirectories": [], "TargetPlatforms": "Win64"})"},
		{"HashOfOtherKinds", R"({"FileVersion": 3, "TolvarSampleNameHash": 4294967296})"},
		{"BadModule", R"({"FileVersion": 3, "Description": "kept", "Modules": [{"Name": "M", "Type": "Nope"}]})"},
		{"BadReference", R"({"FileVersion": 3, "Plugins": [{"Name": "P"}], "Modules": [{"Name": "M", "Type": "Runtime"}]})"},
		{"ParseError", R"({"FileVersion": 3 "Category": "x"})"},
		{"RootIsAnArray", R"([])"},
		{"EmptyText", ""},
	};

	class ProjectReadPaths : public testing::TestWithParam<FReadPathCase>
	{
	};

	TEST_P(ProjectReadPaths, FileAndTreeReadAlike)
	{
		FilesTests::FTempDir Temp;
		const FString FileName = Temp.File("Test.kproject");
		// Load is given only the file name, while the tree read needs the directory as an
		// argument. Taking it from the same file name, and writing both states against it, keeps
		// the directory from being a source of differences.
		const FString ProjectDirectory = FPaths::GetPath(FileName);
		FilesTests::WriteBytes(Temp.StdFile("Test.kproject"), GetParam().Text);

		FReadOutcome Flat;
		// Each path fills a project of its own, so fields left by one read cannot hide something
		// the other missed.
		FProjectDescriptor FlatProject;
		FText FlatReason;
		Flat.bRead = FlatProject.Load(FileName, FlatReason);
		KeepReason(Flat, FlatReason);
		Flat.Record = ProjectState(FlatProject, ProjectDirectory);

		FReadOutcome Tree;
		FProjectDescriptor TreeProject;
		FText TreeReason;
		TSharedPtr<FJsonObject> Object;
		// No error text is asked for, because the reason expected for a project that does not
		// parse names the file and not the parser's error.
		if (DescriptorJson::ReadJsonObject(FString(GetParam().Text), Object, nullptr))
		{
			Tree.bRead = TreeProject.Read(*Object, ProjectDirectory, TreeReason);
		}
		else
		{
			// Built from a plain string with the path in it, unlike the keyed message with a
			// placeholder used for plugins and manifests. Load must give the same wording and the
			// same path for the parts of the reason to match.
			TreeReason = FText::FromString(TEXT("Failed to read file ") + FileName);
		}
		// Done after the branches join, so the reason from Read and the one made by hand are split
		// up in the same way as the file path's reason.
		KeepReason(Tree, TreeReason);
		// After a parse failure this describes a project that was never read, so the check on
		// Record then requires a failed Load to leave its project in that same state.
		Tree.Record = ProjectState(TreeProject, ProjectDirectory);

		EXPECT_EQ(Tree.bRead, Flat.bRead);
		EXPECT_EQ(Tree.Namespace, Flat.Namespace);
		EXPECT_EQ(Tree.Key, Flat.Key);
		EXPECT_EQ(Tree.Source, Flat.Source);
		EXPECT_EQ(Tree.Reason, Flat.Reason);
		EXPECT_EQ(Tree.Record, Flat.Record);
	}

	INSTANTIATE_TEST_SUITE_P(Cases, ProjectReadPaths, testing::ValuesIn(ProjectCases),
		[](const testing::TestParamInfo<FReadPathCase>& Info) { return std::string(Info.param.Name); });
}
