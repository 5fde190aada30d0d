// The validation library: each kind of finding with its place (line, column,
// JSON pointer), its severity and its words; the loader's failure text kept
// as the module gives it.

#include "DescriptorValidation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	// Hands the text over as raw bytes with an explicit length, so a byte such as 0xE9, which is
	// not UTF-8 where the table uses it, reaches the validator without any conversion on the way.
	TArray<uint8> Bytes(const std::string& Text)
	{
		return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
	}

	// Runs the validator on text held in memory and returns just the findings. The pass or fail
	// result is dropped here; tests that care about it call ValidateDescriptorBytes themselves.
	// Name is the path the findings must carry in File.
	TArray<FDescriptorFinding> Validate(const std::string& Name, const std::string& Text,
		const FDescriptorValidationOptions& Options = FDescriptorValidationOptions())
	{
		TArray<FDescriptorFinding> Findings;
		ValidateDescriptorBytes(FString::FromUtf8(Name.data(), static_cast<int64>(Name.size())), Bytes(Text), Options, Findings);
		return Findings;
	}

	// Renders the findings for failure messages. The code is appended in braces because the
	// formatted line does not contain it, and the table test looks findings up by code.
	std::string Describe(const TArray<FDescriptorFinding>& Findings)
	{
		std::string Text;
		for (const FDescriptorFinding& Finding : Findings)
		{
			Text += FormatDescriptorFinding(Finding).ToUtf8() + " {" + Finding.Code.ToUtf8() + "}\n";
		}
		return Text;
	}

	// One row of the table test. Code and Pointer pick the finding out of the result, and the
	// remaining expectations are then compared with it. Rows are filled by position, so the order
	// of the fields matters, and bExactMessage comes last so that a row can leave it out.
	struct FFindingCase
	{
		const char* Title;
		const char* File;
		std::string Text;
		const char* Code;
		// JSON pointer of the finding. An empty pointer stands for the whole document, as in the
		// row whose text does not parse.
		const char* Pointer;
		int32 Line;
		// Counted from 1, with a tab as one column. In a line holding a tab and "Version":
		// "three", the key starts at column 2 and, being nine characters long with its quotes,
		// ends at 10; the colon and the space take 11 and 12, so the value starts at 13.
		int32 Column;
		EDescriptorFindingSeverity::Type Severity;
		// Part of the message, or the whole of it when bExactMessage.
		std::string Message;
		bool bExactMessage = false;
	};

	// Plugin text with the given members after "FileVersion", one a line, tab-indented.
	std::string Plugin(const std::vector<std::string>& Members)
	{
		std::string Text = "{\n\t\"FileVersion\": 3";
		for (const std::string& Member : Members)
		{
			Text += ",\n\t" + Member;
		}
		return Text + "\n}";
	}

	std::string PluginWithModule(const std::string& ModuleMembers)
	{
		return Plugin({"\"Modules\": [\n\t\t{ \"Name\": \"M\", \"Type\": \"Runtime\"" + ModuleMembers + " }\n\t]"});
	}
}

// Table-driven: a row's text is validated and one expected finding is looked up in the result.
// Further findings in the same text do not fail the row.
TEST(DescriptorValidation, EachFindingHasItsPlaceSeverityAndWords)
{
	using ESeverity = EDescriptorFindingSeverity::Type;
	const std::vector<FFindingCase> Cases = {
		{"a number written as a word", "A.kplugin", Plugin({"\"Version\": \"three\""}), "wrong-kind", "/Version", 3, 13, ESeverity::Error,
			"'Version' should be a number, not a string; the loader reads \"three\" as 0", true},
		{"digits in a string", "A.kplugin", Plugin({"\"Version\": \"3\""}), "wrong-kind", "/Version", 3, 13, ESeverity::Warning,
			"reads its digits as 3"},
		{"a list written as a string", "A.kplugin", Plugin({"\"Modules\": \"ArenaRules\""}), "wrong-kind", "/Modules", 3, 13,
			ESeverity::Error, "'Modules' should be an array of objects, not a string; the loader ignores it", true},
		{"a boolean written as a word", "A.kplugin", Plugin({"\"CanContainContent\": \"yes\""}), "wrong-kind", "/CanContainContent", 3,
			23, ESeverity::Error, "the loader reads \"yes\" as true"},
		{"a text written as a number", "A.kplugin", Plugin({"\"Description\": 3"}), "wrong-kind", "/Description", 3, 17,
			ESeverity::Warning, "the loader reads it as the text \"3\""},
		// Module entries take booleans and texts only as written; nothing is converted.
		{"a module flag written as a word", "A.kplugin", PluginWithModule(", \"HasExplicitPlatforms\": \"yes\""), "wrong-kind",
			"/Modules/0/HasExplicitPlatforms", 4, 61, ESeverity::Error,
			"'HasExplicitPlatforms' should be true or false, not a string; the loader ignores it", true},
		{"a module name that is a number", "A.kplugin", Plugin({"\"Modules\": [ { \"Name\": 5, \"Type\": \"Runtime\" } ]"}), "load-failed",
			"/Modules/0/Name", 3, 25, ESeverity::Error, "Found a 'Module' entry with a missing 'Name' field", true},
		{"a scope that is not a string", "A.kplugin", Plugin({"\"MirelScope\": 1"}), "wrong-kind", "/MirelScope", 3, 16,
			ESeverity::Error, "the loader ignores it"},
		{"a near miss of a member", "A.kplugin", Plugin({"\"Modles\": []"}), "unknown-member", "/Modles", 3, 2, ESeverity::Warning,
			"unknown member 'Modles'; did you mean 'Modules'?", true},
		{"a member of the author's own", "A.kplugin", Plugin({"\"StudioNotes\": {}"}), "unknown-member", "/StudioNotes", 3, 2,
			ESeverity::Note, "update keeps it"},
		{"a key in other letter case", "A.kplugin", Plugin({"\"friendlyname\": \"X\""}), "letter-case", "/friendlyname", 3, 2,
			ESeverity::Warning, "is read as 'FriendlyName'"},
		{"a member given twice", "A.kplugin", Plugin({"\"Version\": 1", "\"Version\": 2"}), "duplicate-member", "/Version", 3, 2,
			ESeverity::Warning, "the loader reads only the last one"},
		{"a legacy key", "A.kplugin", PluginWithModule(", \"WhitelistPlatforms\": [\"Linux\"]"), "legacy-key",
			"/Modules/0/WhitelistPlatforms", 4, 37, ESeverity::Warning,
			"'WhitelistPlatforms' is a legacy key; write 'PlatformAllowList' instead", true},
		{"a legacy key beside its current key", "A.kplugin",
			PluginWithModule(", \"PlatformAllowList\": [], \"BlacklistPlatforms\": [], \"PlatformDenyList\": []"), "legacy-key",
			"/Modules/0/BlacklistPlatforms", 4, 62, ESeverity::Warning, "is ignored because 'PlatformDenyList' is present"},
		{"the header tool flag", "A.kplugin", Plugin({"\"CanBeUsedWithKarvexHeaderTool\": true"}), "legacy-key",
			"/CanBeUsedWithKarvexHeaderTool", 3, 2, ESeverity::Warning, "list \"KarvexHeaderTool\" under 'SupportedPrograms' instead"},
		{"a target type with a typo", "A.kplugin", PluginWithModule(", \"TargetAllowList\": [\"Servr\"]"), "unknown-value",
			"/Modules/0/TargetAllowList/0", 4, 57, ESeverity::Error,
			"'Servr' is not a target type; did you mean 'Server'?; the loader skips it", true},
		{"a configuration in other letter case", "A.kplugin", PluginWithModule(", \"TargetConfigurationDenyList\": [\"shipping\"]"),
			"letter-case", "/Modules/0/TargetConfigurationDenyList/0", 4, 69, ESeverity::Warning, "is read as 'Shipping'"},
		{"a platform this build does not know", "A.kplugin", Plugin({"\"SupportedTargetPlatforms\": [\"Linx\"]"}), "unknown-value",
			"/SupportedTargetPlatforms/0", 3, 31, ESeverity::Warning, "did you mean 'Linux'?"},
		{"an element the loader skips", "A.kplugin", Plugin({"\"Plugins\": [5]"}), "wrong-kind", "/Plugins/0", 3, 14,
			ESeverity::Error, "the loader skips it"},
		{"a list element that voids the list", "A.kplugin", Plugin({"\"DisallowedPlugins\": [\"A\", null]"}), "wrong-kind",
			"/DisallowedPlugins/1", 3, 29, ESeverity::Error, "the loader ignores the whole list"},
		{"a build step that is not a command", "A.kplugin", Plugin({"\"PreBuildSteps\": { \"Linux\": [\"make\", 3] }"}), "wrong-kind",
			"/PreBuildSteps/Linux/1", 3, 39, ESeverity::Error, "the loader skips it"},
		{"a byte that is not UTF-8", "A.kplugin", Plugin({"\"Description\": \"caf\xE9\""}), "invalid-utf8", "/Description", 3, 21,
			ESeverity::Error, "byte 0xE9"},
		{"a plugin version read as its low bits", "A.kplugin", "{ \"FileVersion\": 259 }", "wrong-kind", "/FileVersion", 1, 18,
			ESeverity::Warning, "reads 259 as version 3"},
		// The loader's own failures: its text exactly, at the place of the mistake.
		{"an unrecognized loading phase", "A.kplugin", PluginWithModule(", \"LoadingPhase\": \"Defualt\""), "load-failed",
			"/Modules/0/LoadingPhase", 4, 53, ESeverity::Error,
			"Module entry 'M' specified an unrecognized module LoadingPhase 'Defualt'", true},
		{"a module without a type", "A.kplugin", Plugin({"\"Modules\": [ { \"Name\": \"M\" } ]"}), "load-failed", "/Modules/0", 3, 15,
			ESeverity::Error, "Found Module entry 'M' with a missing 'Type' field", true},
		{"a file version too new", "A.kproject", "{\n  \"FileVersion\": 4\n}", "load-failed", "/FileVersion", 2, 18,
			ESeverity::Error,
			"File appears to be in a newer version (4) of the file format that we can load (max version: 3).", true},
		{"a file version written as a word", "A.kplugin", "{\n  \"FileVersion\": \"x\"\n}", "load-failed", "/FileVersion", 2, 18,
			ESeverity::Error,
			"File appears to be in a newer version (0) of the file format that we can load (max version: 3).", true},
		{"a project file with a comma missing", "Game.kproject", "{\n\t\"FileVersion\": 3\n\t\"Category\": \"x\"\n}", "load-failed", "", 3,
			2, ESeverity::Error, "Failed to read file Game.kproject", true},
		{"a disabled reference asking for a version", "A.kproject",
			"{ \"FileVersion\": 3, \"Plugins\": [ { \"Name\": \"P\", \"Enabled\": false, \"Version\": 2 } ] }", "load-failed",
			"/Plugins/0/Version", 1, 67, ESeverity::Error,
			"Plugin references cannot be used to disable explicit versions. Remove the 'Version' field when 'Enabled' is false.", true},
		{"a manifest entry's plugin", "A.kpluginmanifest",
			"{ \"Contents\": [ { \"File\": \"/p/P.kplugin\", \"Descriptor\": { \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"M\", "
			"\"Type\": \"Runtim\" } ] } } ] }",
			"load-failed", "/Contents/0/Descriptor/Modules/0/Type", 1, 113, ESeverity::Error,
			"Module entry 'M' specified an unrecognized module Type 'Runtim'", true},
	};
	for (const FFindingCase& Case : Cases)
	{
		// The rows share the assertions below, so the title is what tells which row failed.
		SCOPED_TRACE(Case.Title);
		const TArray<FDescriptorFinding> Findings = Validate(Case.File, Case.Text);
		const FDescriptorFinding* Found = nullptr;
		for (const FDescriptorFinding& Finding : Findings)
		{
			// Both code and pointer must match, because a text can give several findings with the
			// same code or at the same place. The loop does not stop at a match, so the last one
			// would be kept.
			if (Finding.Code.ToUtf8() == Case.Code && Finding.Pointer.ToUtf8() == Case.Pointer)
			{
				Found = &Finding;
			}
		}
		// An assertion that ends the test, because the following lines dereference Found. The rows
		// after a failing one are then not run.
		ASSERT_NE(Found, nullptr) << Describe(Findings);
		EXPECT_EQ(Found->Line, Case.Line) << Describe(Findings);
		EXPECT_EQ(Found->Column, Case.Column) << Describe(Findings);
		EXPECT_EQ(Found->Severity, Case.Severity) << Describe(Findings);
		if (Case.bExactMessage)
		{
			EXPECT_EQ(Found->Message.ToUtf8(), Case.Message);
		}
		else
		{
			// For rows that give a fragment, the wording around it may change without breaking the
			// test.
			EXPECT_NE(Found->Message.ToUtf8().find(Case.Message), std::string::npos) << Describe(Findings);
		}
		EXPECT_EQ(Found->File.ToUtf8(), Case.File);
	}
}

// The text holds two mistakes, a bad loading phase and the unknown member "Extra". The failure
// reported by the loader has to be the first finding, and the bad phase must not be reported a
// second time by the table check.
TEST(DescriptorValidation, TheLoadersFailureComesFirstAndOnlyOnce)
{
	const TArray<FDescriptorFinding> Findings =
		Validate("A.kplugin", PluginWithModule(", \"LoadingPhase\": \"Defualt\", \"Extra\": 1"));
	// Two findings are the least to expect, one for the phase and one for "Extra". The check also
	// guards the access to Findings[0].
	ASSERT_GE(Findings.Num(), 2) << Describe(Findings);
	EXPECT_EQ(Findings[0].Code.ToUtf8(), "load-failed");
	int32 AtPhase = 0;
	for (const FDescriptorFinding& Finding : Findings)
	{
		// Counts by pointer and not by code, so a second finding about the same value is caught
		// whatever its code is.
		AtPhase += Finding.Pointer.ToUtf8() == "/Modules/0/LoadingPhase" ? 1 : 0;
	}
	EXPECT_EQ(AtPhase, 1) << Describe(Findings);
}

// Pins the rule for the return value: an error fails in the default mode, a warning fails just
// when bStrict is set, and a note passes even then.
TEST(DescriptorValidation, PassingDependsOnSeverityAndStrictness)
{
	const std::string WarningOnly = Plugin({"\"Modles\": []"});
	const std::string NoteOnly = Plugin({"\"StudioNotes\": 1"});
	FDescriptorValidationOptions Strict;
	Strict.bStrict = true;
	// The same array goes into all four calls. The third expects a pass after two calls that met a
	// warning, so what earlier calls left behind must not count.
	TArray<FDescriptorFinding> Findings;
	EXPECT_TRUE(ValidateDescriptorBytes(TEXT("A.kplugin"), Bytes(WarningOnly), FDescriptorValidationOptions(), Findings));
	EXPECT_FALSE(ValidateDescriptorBytes(TEXT("A.kplugin"), Bytes(WarningOnly), Strict, Findings));
	EXPECT_TRUE(ValidateDescriptorBytes(TEXT("A.kplugin"), Bytes(NoteOnly), Strict, Findings));
	EXPECT_FALSE(ValidateDescriptorBytes(TEXT("A.kplugin"), Bytes(Plugin({"\"Version\": \"three\""})), FDescriptorValidationOptions(), Findings));
}

// Builds a small engine and project tree on disk, because whether a reference is missing depends
// on the plugins found in the folders named by the options.
TEST(DescriptorValidation, ReferencesNameThePluginsOfTheGivenFolders)
{
	const std::filesystem::path Root = std::filesystem::path(KX_TEST_BINARY_DIR) / "DescriptorValidationTests" / "References";
	// Clears what an earlier run may have left, since a failed ASSERT returns before the clean-up
	// at the end.
	std::filesystem::remove_all(Root);
	std::filesystem::create_directories(Root / "Engine/Plugins/Online/OnlineCore");
	std::filesystem::create_directories(Root / "Game/Plugins/ArenaRules");
	// The stream is a temporary that is closed at the end of the statement, so the file is
	// complete before the validator looks for it.
	std::ofstream(Root / "Engine/Plugins/Online/OnlineCore/OnlineCore.kplugin") << "{\"FileVersion\": 3}";
	std::ofstream(Root / "Game/Plugins/ArenaRules/ArenaRules.kplugin") << "{\"FileVersion\": 3}";
	std::ofstream(Root / "Game/Game.kproject") << "{\"FileVersion\": 3}";

	const std::string Project =
		"{\n\t\"FileVersion\": 3,\n\t\"Plugins\": [\n"
		"\t\t{ \"Name\": \"onlinecore\", \"Enabled\": true },\n"
		"\t\t{ \"Name\": \"ArenaRules\", \"Enabled\": true },\n"
		"\t\t{ \"Name\": \"OnlineCor\", \"Enabled\": true },\n"
		"\t\t{ \"Name\": \"Spectator\", \"Enabled\": true, \"Optional\": true },\n"
		"\t\t{ \"Name\": \"Gone\", \"Enabled\": false }\n"
		"\t]\n}";

	// Without folders nothing is known about what is installed.
	for (const FDescriptorFinding& Finding : Validate("Other.kproject", Project))
	{
		EXPECT_NE(Finding.Code.ToUtf8(), "missing-plugin");
	}

	FDescriptorValidationOptions Options;
	Options.EngineDir = FString::FromUtf8((Root / "Engine").string().c_str(), static_cast<int64>((Root / "Engine").string().size()));
	const std::string GameFile = (Root / "Game/Game.kproject").string();
	// The project file that gives the plugin folders is not the descriptor being validated, which
	// is passed as Other.kproject. This shows that the folders come from the options.
	Options.ProjectFile = FString::FromUtf8(GameFile.data(), static_cast<int64>(GameFile.size()));
	const TArray<FDescriptorFinding> Findings = Validate("Other.kproject", Project, Options);
	// Points into Findings, which is const and lives until the end of the test, so the pointers
	// stay valid.
	std::vector<const FDescriptorFinding*> Missing;
	for (const FDescriptorFinding& Finding : Findings)
	{
		if (Finding.Code.ToUtf8() == "missing-plugin")
		{
			Missing.push_back(&Finding);
		}
	}
	// Exactly the misspelt and the optional reference are missing. "onlinecore" must match
	// OnlineCore despite its case, and the disabled "Gone" must not be reported.
	ASSERT_EQ(Missing.size(), 2u) << Describe(Findings);
	EXPECT_EQ(Missing[0]->Pointer.ToUtf8(), "/Plugins/2/Name");
	EXPECT_EQ(Missing[0]->Line, 6);
	EXPECT_EQ(Missing[0]->Column, 13);
	EXPECT_EQ(Missing[0]->Severity, EDescriptorFindingSeverity::Error);
	EXPECT_NE(Missing[0]->Message.ToUtf8().find("did you mean 'OnlineCore'?"), std::string::npos);
	EXPECT_EQ(Missing[1]->Pointer.ToUtf8(), "/Plugins/3/Name");
	// "Optional": true lowers the severity from error to warning.
	EXPECT_EQ(Missing[1]->Severity, EDescriptorFindingSeverity::Warning);
	std::filesystem::remove_all(Root);
}

// Two ways an open can fail: a path that does not exist, and a directory whose name has a
// descriptor extension. The expected reasons are the Linux texts for these errors.
TEST(DescriptorValidation, FilesThatCannotBeReadGiveTheSystemsReason)
{
	const std::filesystem::path Root = std::filesystem::path(KX_TEST_BINARY_DIR) / "DescriptorValidationTests" / "Unreadable";
	std::filesystem::remove_all(Root);
	std::filesystem::create_directories(Root / "Folder.kplugin");
	const std::string Missing = (Root / "Missing.kplugin").string();
	const std::string Folder = (Root / "Folder.kplugin").string();
	for (const auto& [Path, Reason] : std::vector<std::pair<std::string, std::string>>{
			 {Missing, "(No such file or directory)"}, {Folder, "(Is a directory)"}})
	{
		TArray<FDescriptorFinding> Findings;
		EXPECT_FALSE(ValidateDescriptorFile(FString::FromUtf8(Path.data(), static_cast<int64>(Path.size())), FDescriptorValidationOptions(), Findings));
		ASSERT_EQ(Findings.Num(), 1);
		EXPECT_EQ(Findings[0].Line, 0);
		EXPECT_EQ(Findings[0].Message.ToUtf8(), "Failed to open descriptor file '" + Path + "' " + Reason);
		EXPECT_EQ(FormatDescriptorFinding(Findings[0]).ToUtf8(), Path + ": error: Failed to open descriptor file '" + Path + "' " + Reason);
	}
	std::filesystem::remove_all(Root);
}

// Works on a hand-made finding, so the two output forms are checked without the validator. The
// plain form leaves out the code; the JSON form carries it along with the other fields.
TEST(DescriptorValidation, FindingsPrintAsCompilerLinesOrJsonLines)
{
	FDescriptorFinding Finding;
	Finding.File = TEXT("P/A.kplugin");
	Finding.Line = 4;
	Finding.Column = 9;
	Finding.Pointer = TEXT("/Modules/2/LoadingPhase");
	Finding.Severity = EDescriptorFindingSeverity::Warning;
	Finding.Code = TEXT("unknown-value");
	// Holds both kinds of quote: the double quotes have to be escaped in the JSON form, and the
	// single quotes have to stay as they are.
	Finding.Message = TEXT("'Defualt' is \"odd\"");
	EXPECT_EQ(FormatDescriptorFinding(Finding).ToUtf8(), "P/A.kplugin:4:9: warning: 'Defualt' is \"odd\" [/Modules/2/LoadingPhase]");
	EXPECT_EQ(FormatDescriptorFindingJson(Finding).ToUtf8(),
		"{\"file\":\"P/A.kplugin\",\"line\":4,\"column\":9,\"pointer\":\"/Modules/2/LoadingPhase\",\"severity\":\"warning\","
		"\"code\":\"unknown-value\",\"message\":\"'Defualt' is \\\"odd\\\"\"}");
}

TEST(DescriptorValidation, TheSampleDescriptorsAreCleanEvenWhenStrict)
{
	const std::filesystem::path Samples = std::filesystem::path(KX_TEST_SOURCE_DIR) / "Samples";
	FDescriptorValidationOptions Options;
	// With strictness on, a warning in a sample fails the test too, while notes still pass.
	Options.bStrict = true;
	const std::string EngineDir = (Samples / "Engine").string();
	const std::string ProjectFile = (Samples / "SampleGame/SampleGame.kproject").string();
	Options.EngineDir = FString::FromUtf8(EngineDir.data(), static_cast<int64>(EngineDir.size()));
	// With both paths set, the plugin references in the samples are checked against the sample
	// folders as well.
	Options.ProjectFile = FString::FromUtf8(ProjectFile.data(), static_cast<int64>(ProjectFile.size()));
	int32 Count = 0;
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Samples))
	{
		const std::string Path = Entry.path().string();
		const FString File = FString::FromUtf8(Path.data(), static_cast<int64>(Path.size()));
		// The recursive walk also yields directories and files of other kinds; they are passed
		// over and not counted.
		if (EDescriptorFileKind::FromPath(File) == EDescriptorFileKind::None)
		{
			continue;
		}
		++Count;
		TArray<FDescriptorFinding> Findings;
		EXPECT_TRUE(ValidateDescriptorFile(File, Options, Findings)) << Describe(Findings);
	}
	// Without a minimum the test would pass with nothing checked if the samples were moved or
	// renamed.
	EXPECT_GE(Count, 5);
}

// Stronger than a check for no errors: in default mode a warning or note would still pass, so the
// codes are compared as well, and anything but a legacy key fails.
TEST(DescriptorValidation, TheFixturesThatUseEveryMemberHaveNoErrors)
{
	// Legacy keys are warnings; anything else would be a member the tables get wrong.
	const std::filesystem::path Fixtures = std::filesystem::path(KX_TEST_SOURCE_DIR) / "Programs/DescriptorTool/Tests/Fixtures";
	int32 Count = 0;
	// Takes the folder's direct entries without sorting them by kind, so whatever is put there is
	// validated.
	for (const auto& Entry : std::filesystem::directory_iterator(Fixtures))
	{
		const std::string Path = Entry.path().string();
		TArray<FDescriptorFinding> Findings;
		EXPECT_TRUE(ValidateDescriptorFile(FString::FromUtf8(Path.data(), static_cast<int64>(Path.size())), FDescriptorValidationOptions(), Findings))
			<< Describe(Findings);
		for (const FDescriptorFinding& Finding : Findings)
		{
			EXPECT_EQ(Finding.Code.ToUtf8(), "legacy-key") << Describe(Findings);
		}
		++Count;
	}
	EXPECT_GE(Count, 4);
}

TEST(DescriptorValidation, ATextTooDeepToPlaceIsSaidSoAndTheLoadersAnswerStands)
{
	// Deeper than the placing reader goes, inside a member the loader keeps without reading.
	const std::string Deep = "{\n\t\"FileVersion\": 3,\n\t\"StudioNotes\": " + std::string(600, '[') + std::string(600, ']') + "\n}";
	const TArray<FDescriptorFinding> Findings = Validate("Deep.kplugin", Deep);
	// One finding and no more: even the note that "StudioNotes" normally gets is absent when the
	// text cannot be placed.
	ASSERT_EQ(Findings.Num(), 1) << Describe(Findings);
	EXPECT_EQ(Findings[0].Code.ToUtf8(), "syntax");
	EXPECT_EQ(Findings[0].Severity, EDescriptorFindingSeverity::Warning);
	EXPECT_EQ(Findings[0].Line, 3);
	// Column 17 is the first bracket, so 17 + 511 is the 512th, the one at which the reader gives
	// up.
	EXPECT_EQ(Findings[0].Column, 17 + 511);
	EXPECT_NE(Findings[0].Message.ToUtf8().find("Nesting is too deep"), std::string::npos);
}
