/*
 * Checks how a plugin descriptor travels between JSON text, its fields in memory and a file on
 * disk. Most tests bring data in through Read or Load, look at the fields or at the failure text,
 * and send it out again through Write, UpdateJson, Save or UpdatePluginFile. Expected output is
 * often compared as a whole text, so member order, tabs and spacing belong to what is fixed here.
 * The tests share a few constant texts and string helpers but no changing state: descriptors are
 * built inside the test, and tests that write files do so in their own temporary folder, so they
 * can run in any order.
 */
#include "Descriptors/PluginDescriptor.h"

#include "Dom/JsonObject.h"
#include "FilesTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FilesTests;

namespace
{
	// The exact text of a default-constructed descriptor, with tabs, bare \n line ends and no line
	// end after the closing brace. Three tests compare against it, so a new member that is written
	// even at its default value, or a changed order, has to be entered here too.
	const char* const FreshDescriptorText =
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"Version\": 0,\n"
		"\t\"VersionName\": \"\",\n"
		"\t\"FriendlyName\": \"\",\n"
		"\t\"Description\": \"\",\n"
		"\t\"Category\": \"\",\n"
		"\t\"CreatedBy\": \"\",\n"
		"\t\"CreatedByURL\": \"\",\n"
		"\t\"DocsURL\": \"\",\n"
		"\t\"MarketplaceURL\": \"\",\n"
		"\t\"SupportURL\": \"\",\n"
		"\t\"CanContainContent\": false,\n"
		"\t\"IsBetaVersion\": false,\n"
		"\t\"IsExperimentalVersion\": false,\n"
		"\t\"Installed\": false\n"
		"}";

	std::string WriteText(const FPluginDescriptor& Descriptor)
	{
		// Starts from an empty string, so the result does not depend on Write clearing old
		// content; a separate test covers that.
		FString Text;
		Descriptor.Write(Text);
		return Text.ToUtf8();
	}

	// Reads a descriptor from JSON text; the fail text is returned through OutFailReason.
	bool ReadFromText(const std::string& Json, FPluginDescriptor& Descriptor, FText& OutFailReason)
	{
		// The text is handed over as a null-terminated string, so JSON with an embedded zero byte
		// would be cut off at that byte.
		return Descriptor.Read(FString(Json.c_str()), OutFailReason);
	}

	// Keeps order and duplicates, so comparisons with the result also check the order of the
	// entries. The conversion to standard types lets gtest compare by content and print both sides
	// on a mismatch.
	std::vector<std::string> ToUtf8(const TArray<FString>& Strings)
	{
		std::vector<std::string> Result;
		for (const FString& String : Strings)
		{
			Result.push_back(String.ToUtf8());
		}
		return Result;
	}
}

TEST(PluginDescriptorFiles, FreshDescriptorWritesTheFifteenAlwaysPresentMembers)
{
	EXPECT_EQ(WriteText(FPluginDescriptor()), FreshDescriptorText);
	EXPECT_EQ(FPluginDescriptor::GetFileExtension().ToUtf8(), ".kplugin");
	// Compares addresses, not texts: two calls have to return a reference to the same object, so a
	// caller may hold on to that reference. Returning the extension by value would no longer
	// compile here.
	EXPECT_EQ(&FPluginDescriptor::GetFileExtension(), &FPluginDescriptor::GetFileExtension());
}

TEST(PluginDescriptorFiles, WriteReplacesThePreviousContentOfTheString)
{
	// Begins with unrelated text, because a Write that appended instead of replacing would pass
	// unnoticed on an empty string.
	FString Text(TEXT("left over from before"));
	FPluginDescriptor().Write(Text);
	EXPECT_EQ(Text.ToUtf8(), FreshDescriptorText);
}

TEST(PluginDescriptorFiles, FileWithOnlyAVersionReadsAsAFreshDescriptor)
{
	FPluginDescriptor Descriptor;
	// A marker that has to survive: a successful read leaves the caller's failure text alone, so
	// its content says nothing about success. The returned bool does.
	FText FailReason = FText::FromString(TEXT("untouched"));
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3})", Descriptor, FailReason));
	EXPECT_EQ(FailReason.ToString().ToUtf8(), "untouched");
	EXPECT_EQ(WriteText(Descriptor), FreshDescriptorText);
	// The written text cannot vouch for these four fields, since Write leaves their members out at
	// the default value. They are therefore checked directly.
	EXPECT_EQ(Descriptor.MirelScope, EMirelScope::User);
	EXPECT_EQ(Descriptor.EnabledByDefault, EPluginDefaultEnable::Unset);
	EXPECT_FALSE(Descriptor.bNoCode);
	EXPECT_TRUE(Descriptor.Plugins.IsEmpty());
}

TEST(PluginDescriptorFiles, FileVersionRules)
{
	struct FCase
	{
		const char* Json;
		bool bOk;
		// Key and Text are looked at only for rows with bOk false; successful rows leave them
		// empty.
		const char* Key;
		const char* Text;
	};
	const char* const Invalid = "File does not have a valid 'FileVersion' number.";
	// Accepted versions are 1 to 3 after the number is cut to its low byte. 259 is 256 + 3 and
	// passes as 3, while 260 is 256 + 4 and fails, with 4 and not 260 in the message. Zero gets
	// the same "newer version" failure, and so does "abc", which converts to 0. A value that
	// cannot be read as a number, such as an array, counts as absent: PluginFileVersion is tried
	// next, and without it the read ends with the Invalid text.
	const FCase Cases[] = {
		{R"({"FileVersion": 3})", true, "", ""},
		{R"({"FileVersion": 1})", true, "", ""},
		{R"({"PluginFileVersion": 2})", true, "", ""},
		{R"({"fileversion": 2})", true, "", ""},
		// Only the low 8 bits of the number are the version.
		{R"({"FileVersion": 259})", true, "", ""},
		{R"({"FileVersion": "3"})", true, "", ""},
		{R"({"FileVersion": [3], "PluginFileVersion": 1})", true, "", ""},
		{R"({"FileVersion": 4})", false, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (4) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": 0})", false, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (0) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": 260})", false, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (4) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": "abc"})", false, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (0) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": [3]})", false, "InvalidProjectFileVersion", Invalid},
		{R"({"FileVersion": {}})", false, "InvalidProjectFileVersion", Invalid},
		{R"({"FileVersion": null})", false, "InvalidProjectFileVersion", Invalid},
		{R"({})", false, "InvalidProjectFileVersion", Invalid},
	};
	for (const FCase& Case : Cases)
	{
		// Adds the row's JSON to a failure report; without it the shared line number would not
		// tell which row went wrong.
		SCOPED_TRACE(Case.Json);
		FPluginDescriptor Descriptor;
		FText FailReason;
		EXPECT_EQ(ReadFromText(Case.Json, Descriptor, FailReason), Case.bOk);
		if (!Case.bOk)
		{
			ExpectText(FailReason, "PluginDescriptor", Case.Key, Case.Text);
			// The source string is the pattern before its arguments are filled in, so {0} and {1}
			// must still be there. This shows that the numbers were passed as format arguments and
			// not pasted into the text. The Invalid message takes no arguments, so its pattern and
			// its final text are equal.
			EXPECT_EQ(FailReason.GetSourceString().ToUtf8(),
				std::string(Case.Key) == "InvalidProjectFileVersion"
					? Invalid
					: "File appears to be in a newer version ({0}) of the file format that we can load (max version: {1}).");
		}
	}
}

TEST(PluginDescriptorFiles, CategoryQuotesAndFallback)
{
	struct FCase
	{
		const char* Json;
		const char* Category;
	};
	// One pair of enclosing quotes is taken off, and only if both ends have one. A lone quote is
	// too short to be a pair and stays, \"Open lacks its closing quote and stays, and the doubly
	// quoted Twice keeps its inner pair. CategoryPath is used when Category is absent or cannot be
	// read as a string, as with the empty array in the last row, and its quotes are stripped in
	// the same way.
	const FCase Cases[] = {
		{R"({"FileVersion": 3, "Category": "\"Networking\""})", "Networking"},
		{R"({"FileVersion": 3, "Category": "\"\""})", ""},
		{R"({"FileVersion": 3, "Category": "\""})", "\""},
		{R"({"FileVersion": 3, "Category": "\"\"Twice\"\""})", "\"Twice\""},
		{R"({"FileVersion": 3, "Category": "\"Open"})", "\"Open"},
		{R"({"FileVersion": 3, "CategoryPath": "Legacy"})", "Legacy"},
		{R"({"FileVersion": 3, "Category": "Current", "CategoryPath": "Legacy"})", "Current"},
		// A number reads as a string, so the legacy member is not looked at.
		{R"({"FileVersion": 3, "Category": 5, "CategoryPath": "Legacy"})", "5"},
		{R"({"FileVersion": 3, "Category": [], "CategoryPath": "\"Legacy\""})", "Legacy"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FPluginDescriptor Descriptor;
		FText FailReason;
		ASSERT_TRUE(ReadFromText(Case.Json, Descriptor, FailReason));
		EXPECT_EQ(Descriptor.Category.ToUtf8(), Case.Category);
	}
}

TEST(PluginDescriptorFiles, EnabledByDefault)
{
	struct FCase
	{
		const char* Json;
		EPluginDefaultEnable Expected;
	};
	// Three outcomes, not two: a member that is absent or does not convert to a boolean leaves the
	// field Unset, and the read still succeeds. Unset must stay distinct from Disabled, because
	// the two are written differently below.
	const FCase Cases[] = {
		{R"({"FileVersion": 3, "EnabledByDefault": true})", EPluginDefaultEnable::Enabled},
		{R"({"FileVersion": 3, "EnabledByDefault": false})", EPluginDefaultEnable::Disabled},
		{R"({"FileVersion": 3})", EPluginDefaultEnable::Unset},
		{R"({"FileVersion": 3, "EnabledByDefault": null})", EPluginDefaultEnable::Unset},
		{R"({"FileVersion": 3, "EnabledByDefault": []})", EPluginDefaultEnable::Unset},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FPluginDescriptor Descriptor;
		FText FailReason;
		ASSERT_TRUE(ReadFromText(Case.Json, Descriptor, FailReason));
		EXPECT_EQ(Descriptor.EnabledByDefault, Case.Expected);
	}

	// Unset writes no member; the other two write the boolean.
	FPluginDescriptor Descriptor;
	EXPECT_EQ(WriteText(Descriptor).find("EnabledByDefault"), std::string::npos);
	Descriptor.EnabledByDefault = EPluginDefaultEnable::Disabled;
	// The search text runs on into the next member, so it also fixes the position:
	// EnabledByDefault comes directly before CanContainContent.
	EXPECT_NE(WriteText(Descriptor).find("\t\"EnabledByDefault\": false,\n\t\"CanContainContent\""), std::string::npos);
	Descriptor.EnabledByDefault = EPluginDefaultEnable::Enabled;
	EXPECT_NE(WriteText(Descriptor).find("\t\"EnabledByDefault\": true,\n"), std::string::npos);
}

TEST(PluginDescriptorFiles, MirelScope)
{
	FText FailReason;
	FPluginDescriptor PublicScope;
	// Scope names are matched without regard to case, but the writer uses its own spelling, so
	// "publicapi" in a file becomes "PublicAPI" once it is written back.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "MirelScope": "publicapi"})", PublicScope, FailReason));
	EXPECT_EQ(PublicScope.MirelScope, EMirelScope::PublicAPI);
	EXPECT_NE(WriteText(PublicScope).find("\"MirelScope\": \"PublicAPI\""), std::string::npos);

	FPluginDescriptor NumberScope;
	// A number does not end the read the way an unknown name does. The value 0 gives User, which
	// is also the scope of a fresh descriptor.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "MirelScope": 0})", NumberScope, FailReason));
	EXPECT_EQ(NumberScope.MirelScope, EMirelScope::User);

	FPluginDescriptor BadScope;
	// FriendlyName and CanContainContent stand on either side of the bad scope to show how far the
	// read gets. Read fills the descriptor as it goes and does not roll back, so after a failure
	// the object is a mix of read and default values.
	ASSERT_FALSE(ReadFromText(R"({"FileVersion": 3, "FriendlyName": "Read first", "MirelScope": "Everyone", "CanContainContent": true})",
		BadScope, FailReason));
	ExpectText(FailReason, "PluginDescriptor", "PluginWithInvalidMirelScope",
		"Plugin entry 'MirelScope' specified an unrecognized value 'Everyone'");
	// The pattern's placeholder is {1}, not {0}: the offending value is the second format
	// argument. Renumbering it on one side only would put the wrong argument into the message.
	EXPECT_EQ(FailReason.GetSourceString().ToUtf8(), "Plugin entry 'MirelScope' specified an unrecognized value '{1}'");
	// What came before the failing member was read; what comes after was not.
	EXPECT_EQ(BadScope.FriendlyName.ToUtf8(), "Read first");
	// The JSON says true, so false here can only be the default that the read never reached.
	EXPECT_FALSE(BadScope.bCanContainContent);

	// The read fails the same way when no text is wanted.
	FPluginDescriptor Quiet;
	// The cast selects the overload that takes a pointer, where null means that the caller wants
	// no failure text.
	EXPECT_FALSE(Quiet.Read(FString(TEXT(R"({"FileVersion": 3, "MirelScope": "Everyone"})")), static_cast<FText*>(nullptr)));
}

TEST(PluginDescriptorFiles, HeaderToolFlagBecomesASupportedProgram)
{
	FPluginDescriptor Descriptor;
	FText FailReason;
	ASSERT_TRUE(ReadFromText(
		R"({"FileVersion": 3, "SupportedPrograms": ["Packager"], "CanBeUsedWithKarvexHeaderTool": true})", Descriptor, FailReason));
	// The flag is turned into an entry behind the listed programs, so one list holds both sources
	// and the order is fixed.
	EXPECT_EQ(ToUtf8(Descriptor.SupportedPrograms), (std::vector<std::string>{"Packager", "KarvexHeaderTool"}));

	const std::string Text = WriteText(Descriptor);
	// On writing, the converted entry appears in the list and the flag itself is not written.
	// Reading and rewriting such a text therefore moves it to the list form.
	EXPECT_NE(Text.find("\t\"SupportedPrograms\": [\n\t\t\"Packager\",\n\t\t\"KarvexHeaderTool\"\n\t]"), std::string::npos);
	EXPECT_EQ(Text.find("CanBeUsedWithKarvexHeaderTool"), std::string::npos);

	FPluginDescriptor FalseFlag;
	// A false flag adds no entry; the presence of the member alone is not enough.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "CanBeUsedWithKarvexHeaderTool": false})", FalseFlag, FailReason));
	EXPECT_TRUE(FalseFlag.SupportedPrograms.IsEmpty());
}

TEST(PluginDescriptorFiles, NestedReadersEndTheReadWithTheirText)
{
	struct FCase
	{
		const char* Json;
		const char* Namespace;
		const char* Key;
	};
	// In each row one array element lacks something its own reader requires: a module without
	// Type, a localization target without Name, a plugin reference without Name. The failure
	// reaches the caller with the nested reader's namespace and key, not wrapped in a general
	// descriptor error. Plugin references share the "PluginDescriptor" namespace, so there the key
	// tells the cause.
	const FCase Cases[] = {
		{R"({"FileVersion": 3, "Modules": [{"Name": "Core"}]})", "ModuleDescriptor", "ModuleWithoutAType"},
		{R"({"FileVersion": 3, "LocalizationTargets": [{"LoadingPolicy": "Game"}]})", "LocalizationDescriptor", "TargetWithoutAName"},
		{R"({"FileVersion": 3, "Plugins": [{"Enabled": true}]})", "PluginDescriptor", "PluginReferenceWithoutName"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FPluginDescriptor Descriptor;
		FText FailReason;
		EXPECT_FALSE(ReadFromText(Case.Json, Descriptor, FailReason));
		EXPECT_EQ(FailReason.GetNamespace().ToUtf8(), Case.Namespace);
		EXPECT_EQ(FailReason.GetKey().ToUtf8(), Case.Key);
	}
}

TEST(PluginDescriptorFiles, LoadFailures)
{
	FTempDir Temp;
	// Three ways to fail after the file has been opened: no content at all, valid JSON whose root
	// is not an object, and a syntax error.
	WriteBytes(Temp.StdFile("Empty.kplugin"), "");
	WriteBytes(Temp.StdFile("Array.kplugin"), "[1, 2]");
	WriteBytes(Temp.StdFile("Broken.kplugin"), "{\n\t\"FileVersion\": 3,\n}");

	struct FCase
	{
		std::string File;
		const char* Key;
		// Owns its text, unlike Key, because the expected message for the missing file is put
		// together at run time from the temporary path.
		std::string Text;
	};
	const std::string Missing = Temp.StdFile("Missing.kplugin");
	const FCase Cases[] = {
		{Missing, "FailedToLoadDescriptorFile", "Failed to open descriptor file '" + Missing + "'"},
		{Temp.StdFile("Empty.kplugin"), "FailedToReadDescriptorFile", "Failed to read file. Null Stream Line: 1 Ch: 0"},
		{Temp.StdFile("Array.kplugin"), "FailedToReadDescriptorFile", "Failed to read file. "},
		{Temp.StdFile("Broken.kplugin"), "FailedToReadDescriptorFile", "Failed to read file. String token expected, but not found. Line: 3 Ch: 1"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		FPluginDescriptor Descriptor;
		FText FailReason;
		EXPECT_FALSE(Descriptor.Load(FString(Case.File.c_str()), FailReason));
		ExpectText(FailReason, "PluginDescriptor", Case.Key, Case.Text.c_str());
		// The same load without a failure text must fail as well, so the result does not depend on
		// whether a reason was asked for.
		EXPECT_FALSE(Descriptor.Load(FString(Case.File.c_str()), static_cast<FText*>(nullptr)));
	}
}

TEST(PluginDescriptorFiles, LoadKeepsThePathAsPassedInTheFailureText)
{
	FPluginDescriptor Descriptor;
	FText FailReason;
	// The doubled slash and the ".." would vanish if the path were normalized before being put
	// into the message. The user gets to see the path exactly as the caller gave it.
	EXPECT_FALSE(Descriptor.Load(FString(TEXT("no/such//dir/../X.kplugin")), FailReason));
	EXPECT_EQ(FailReason.ToString().ToUtf8(), "Failed to open descriptor file 'no/such//dir/../X.kplugin'");
	EXPECT_EQ(FailReason.GetSourceString().ToUtf8(), "Failed to open descriptor file '{0}'");
}

TEST(PluginDescriptorFiles, SupportsTargetPlatform)
{
	struct FCase
	{
		std::vector<const TCHAR*> Platforms;
		bool bExplicit;
		const TCHAR* Asked;
		bool bExpected;
	};
	// Names are compared whole and without regard to case: "MAC" matches Mac, but LinuxServer does
	// not match Linux. An empty list means any platform, even an empty name, unless bExplicit is
	// set; then it means none. With a filled list the flag makes no difference in these rows. An
	// empty name is matched like any other if the list contains it.
	const FCase Cases[] = {
		{{TEXT("Linux")}, false, TEXT("linux"), true},
		{{TEXT("Linux")}, false, TEXT("Windows"), false},
		{{}, false, TEXT("Anything"), true},
		{{}, false, TEXT(""), true},
		{{}, true, TEXT("Linux"), false},
		{{}, true, TEXT(""), false},
		{{TEXT("Linux"), TEXT("Mac")}, true, TEXT("MAC"), true},
		{{TEXT("Linux")}, true, TEXT("LinuxServer"), false},
		{{TEXT("")}, true, TEXT(""), true},
	};
	for (const FCase& Case : Cases)
	{
		FPluginDescriptor Descriptor;
		for (const TCHAR* Platform : Case.Platforms)
		{
			Descriptor.SupportedTargetPlatforms.Add(Platform);
		}
		Descriptor.bHasExplicitPlatforms = Case.bExplicit;
		// The message carries the platform asked for and the flag, as this loop sets no trace that
		// would identify the row.
		EXPECT_EQ(Descriptor.SupportsTargetPlatform(Case.Asked), Case.bExpected)
			<< FString(Case.Asked).ToUtf8() << " explicit=" << Case.bExplicit;
	}
}

TEST(PluginDescriptorFiles, EveryFieldSurvivesAWriteAndReadBack)
{
	FPluginDescriptor Original;
	// The values differ from those of a fresh descriptor on purpose: a member lost on the way
	// would come back as its default and show up as a difference. A field added to the descriptor
	// needs such a value here to be covered.
	Original.Version = 7;
	Original.VersionName = TEXT("1.7");
	Original.FriendlyName = TEXT("Full \"Plugin\"");
	// Line break, tab, a non-ASCII letter and a slash have to pass through JSON escaping and the
	// UTF-8 conversion unchanged; the quotes in the name above serve the same purpose.
	Original.Description = TEXT("Line one\nline two\ttabbed \u00e9/");
	// Has no enclosing quotes, because Read would strip them and the copy would no longer equal
	// the original.
	Original.Category = TEXT("Net");
	Original.CreatedBy = TEXT("Studio");
	Original.CreatedByURL = TEXT("https://example.invalid/by");
	Original.DocsURL = TEXT("https://example.invalid/docs");
	Original.MarketplaceURL = TEXT("com.example.market");
	Original.SupportURL = TEXT("https://example.invalid/support");
	Original.EngineVersion = TEXT("1.0.0");
	Original.EditorCustomVirtualPath = TEXT("Custom/Path");
	Original.SupportedTargetPlatforms = {TEXT("Linux"), TEXT("LinuxServer")};
	Original.SupportedPrograms = {TEXT("Packager")};
	Original.Modules.Add(FModuleDescriptor(FName(TEXT("FullRuntime")), EHostType::ServerOnly, ELoadingPhase::PostEngineInit));
	Original.LocalizationTargets.Add(FLocalizationTargetDescriptor(TEXT("FullText"), ELocalizationTargetDescriptorLoadingPolicy::Game));
	Original.MirelPath = TEXT("Scripts");
	Original.MirelScope = EMirelScope::InternalAPI;
	Original.bEnableMirelAssetReflection = true;
	Original.EnabledByDefault = EPluginDefaultEnable::Disabled;
	Original.bCanContainContent = true;
	Original.bCanContainMirel = true;
	Original.bIsBetaVersion = true;
	Original.bIsExperimentalVersion = true;
	Original.bInstalled = true;
	Original.bRequiresBuildPlatform = true;
	Original.bIsHidden = true;
	Original.bIsSealed = true;
	Original.bNoCode = true;
	Original.bExplicitlyLoaded = true;
	Original.bHasExplicitPlatforms = true;
	Original.bIsPluginExtension = true;
	Original.PreBuildSteps.CommandsByHostPlatform.Add(FString(TEXT("Linux")), TArray<FString>{TEXT("echo pre")});
	Original.PostBuildSteps.CommandsByHostPlatform.Add(FString(TEXT("Linux")), TArray<FString>{TEXT("echo post"), TEXT("true")});
	Original.Plugins.Add(FPluginReferenceDescriptor(TEXT("Dependency"), true));
	Original.DisallowedPlugins = {TEXT("Forbidden")};

	const std::string Text = WriteText(Original);
	FPluginDescriptor Copy;
	FText FailReason;
	// Stops the test on failure and prints the reader's reason, since the checks below would only
	// report default values.
	ASSERT_TRUE(ReadFromText(Text, Copy, FailReason)) << FailReason.ToString().ToUtf8();

	EXPECT_EQ(Copy.Version, 7);
	EXPECT_EQ(Copy.FriendlyName.ToUtf8(), Original.FriendlyName.ToUtf8());
	EXPECT_EQ(Copy.Description.ToUtf8(), Original.Description.ToUtf8());
	EXPECT_EQ(Copy.EngineVersion.ToUtf8(), "1.0.0");
	EXPECT_EQ(Copy.EditorCustomVirtualPath.ToUtf8(), "Custom/Path");
	EXPECT_EQ(ToUtf8(Copy.SupportedTargetPlatforms), (std::vector<std::string>{"Linux", "LinuxServer"}));
	// Has to be an ASSERT: with an empty array the test must end here, before the next line
	// indexes element 0. The same holds for the other counts, and for the null check before the
	// result of Find is dereferenced.
	ASSERT_EQ(Copy.Modules.Num(), 1);
	EXPECT_EQ(Copy.Modules[0].Type, EHostType::ServerOnly);
	EXPECT_EQ(Copy.Modules[0].LoadingPhase, ELoadingPhase::PostEngineInit);
	ASSERT_EQ(Copy.LocalizationTargets.Num(), 1);
	EXPECT_EQ(Copy.LocalizationTargets[0].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Game);
	EXPECT_EQ(Copy.MirelScope, EMirelScope::InternalAPI);
	EXPECT_TRUE(Copy.bEnableMirelAssetReflection);
	EXPECT_EQ(Copy.EnabledByDefault, EPluginDefaultEnable::Disabled);
	EXPECT_TRUE(Copy.bCanContainMirel && Copy.bIsBetaVersion && Copy.bIsExperimentalVersion && Copy.bInstalled);
	EXPECT_TRUE(Copy.bRequiresBuildPlatform && Copy.bIsHidden && Copy.bIsSealed && Copy.bNoCode);
	EXPECT_TRUE(Copy.bExplicitlyLoaded && Copy.bHasExplicitPlatforms && Copy.bIsPluginExtension);
	ASSERT_NE(Copy.PostBuildSteps.CommandsByHostPlatform.Find(FString(TEXT("Linux"))), nullptr);
	EXPECT_EQ(Copy.PostBuildSteps.CommandsByHostPlatform.Find(FString(TEXT("Linux")))->Num(), 2);
	ASSERT_EQ(Copy.Plugins.Num(), 1);
	EXPECT_EQ(Copy.Plugins[0].Name.ToUtf8(), "Dependency");
	EXPECT_EQ(ToUtf8(Copy.DisallowedPlugins), (std::vector<std::string>{"Forbidden"}));

	// Writing what was read gives the same text again.
	EXPECT_EQ(WriteText(Copy), Text);
}

TEST(PluginDescriptorFiles, UpdateJsonMemberOrderOfANewFile)
{
	FPluginDescriptor Descriptor;
	Descriptor.EngineVersion = TEXT("1.0");
	Descriptor.MirelPath = TEXT("M");
	Descriptor.bNoCode = true;
	Descriptor.SupportedTargetPlatforms = {TEXT("Linux")};
	Descriptor.bIsPluginExtension = true;
	Descriptor.Modules.Add(FModuleDescriptor(FName(TEXT("Mod")), EHostType::Runtime, ELoadingPhase::Default));
	Descriptor.bIsSealed = true;
	Descriptor.DisallowedPlugins = {TEXT("Other")};

	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Descriptor.UpdateJson(*Object);
	std::vector<std::string> Keys;
	// Walking Values yields the keys in the order they were added, which is what makes the member
	// order of a new file testable.
	for (const auto& Pair : Object->Values)
	{
		Keys.push_back(Pair.Key.ToUtf8());
	}
	// The fifteen members of a fresh descriptor plus the eight set above make 23 keys. Optional
	// ones sit among the fixed ones, not behind them: NoCode stands between CanContainContent and
	// IsBetaVersion. The key bIsPluginExtension keeps its prefix, unlike NoCode or Sealed.
	EXPECT_EQ(Keys, (std::vector<std::string>{"FileVersion", "Version", "VersionName", "FriendlyName", "Description", "Category",
						"CreatedBy", "CreatedByURL", "DocsURL", "MarketplaceURL", "SupportURL", "EngineVersion", "MirelPath",
						"CanContainContent", "NoCode", "IsBetaVersion", "IsExperimentalVersion", "Installed",
						"SupportedTargetPlatforms", "bIsPluginExtension", "Modules", "Sealed", "DisallowedPlugins"}));
}

TEST(PluginDescriptorFiles, UpdatePluginFileKeepsWhatItDoesNotOwnInPlace)
{
	FTempDir Temp;
	const std::string Path = Temp.StdFile("Kept.kplugin");
	// Mixes what the update has to treat differently: members unknown to the descriptor at the top
	// level and inside a module, legacy names, an outdated version, and flags that are switched
	// off below.
	WriteBytes(Path,
		"{\n"
		"\t\"Custom\": {\"Nested\": [1, 2]},\n"
		"\t\"FileVersion\": 2,\n"
		"\t\"PluginFileVersion\": 2,\n"
		"\t\"FriendlyName\": \"Old name\",\n"
		"\t\"NoCode\": true,\n"
		"\t\"Hidden\": true,\n"
		"\t\"CategoryPath\": \"Legacy\",\n"
		"\t\"Modules\": [\n"
		"\t\t{ \"Name\": \"Gone\", \"Type\": \"Runtime\" },\n"
		"\t\t{ \"Name\": \"Kept\", \"Type\": \"Runtime\", \"Extra\": \"stays\" }\n"
		"\t],\n"
		"\t\"Trailing\": \"last\"\n"
		"}");

	FPluginDescriptor Descriptor;
	FText FailReason;
	ASSERT_TRUE(Descriptor.Load(FString(Path.c_str()), FailReason)) << FailReason.ToString().ToUtf8();
	EXPECT_TRUE(Descriptor.bNoCode);
	Descriptor.FriendlyName = TEXT("New name");
	Descriptor.bNoCode = false;
	Descriptor.bIsHidden = false;
	// Moves Kept from index 1 to index 0. Its Extra member can survive only if the update finds
	// the old JSON object by module name; matching by index would pick the object of Gone.
	Descriptor.Modules.RemoveAt(0);
	ASSERT_TRUE(Descriptor.UpdatePluginFile(FString(Path.c_str()), FailReason));

	// Members keep their places, but the layout is written anew, as Custom shows. FileVersion
	// rises from 2 to 3 while PluginFileVersion stays at 2, and Hidden is removed because it is
	// now false. Load took the category from CategoryPath, so a Category member with that value is
	// added next to the legacy one, which remains.
	EXPECT_EQ(ReadBytes(Path),
		"{\n"
		"\t\"Custom\":\n"
		"\t{\n"
		"\t\t\"Nested\": [ 1, 2 ]\n"
		"\t},\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"PluginFileVersion\": 2,\n"
		"\t\"FriendlyName\": \"New name\",\n"
		// A stale NoCode stays: the update only ever sets it to true.
		"\t\"NoCode\": true,\n"
		"\t\"CategoryPath\": \"Legacy\",\n"
		"\t\"Modules\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Kept\",\n"
		"\t\t\t\"Type\": \"Runtime\",\n"
		"\t\t\t\"Extra\": \"stays\",\n"
		"\t\t\t\"LoadingPhase\": \"Default\"\n"
		"\t\t}\n"
		"\t],\n"
		"\t\"Trailing\": \"last\",\n"
		// Members the file lacked follow the existing ones, in the order they are stored.
		"\t\"Version\": 0,\n"
		"\t\"VersionName\": \"\",\n"
		"\t\"Description\": \"\",\n"
		"\t\"Category\": \"Legacy\",\n"
		"\t\"CreatedBy\": \"\",\n"
		"\t\"CreatedByURL\": \"\",\n"
		"\t\"DocsURL\": \"\",\n"
		"\t\"MarketplaceURL\": \"\",\n"
		"\t\"SupportURL\": \"\",\n"
		"\t\"CanContainContent\": false,\n"
		"\t\"IsBetaVersion\": false,\n"
		"\t\"IsExperimentalVersion\": false,\n"
		"\t\"Installed\": false\n"
		"}");
}

TEST(PluginDescriptorFiles, UpdatePluginFileOnAMissingFileSaves)
{
	FTempDir Temp;
	FPluginDescriptor Descriptor;
	Descriptor.FriendlyName = TEXT("New");
	FText FailReason;
	// With no file there are no foreign members to preserve, so the update succeeds and gives the
	// same bytes as Save, and not a failure to open.
	ASSERT_TRUE(Descriptor.UpdatePluginFile(Temp.File("New.kplugin"), FailReason));
	ASSERT_TRUE(Descriptor.Save(Temp.File("Saved.kplugin"), FailReason));
	EXPECT_EQ(ReadBytes(Temp.StdFile("New.kplugin")), ReadBytes(Temp.StdFile("Saved.kplugin")));
	FString Text;
	Descriptor.Write(Text);
	// The file holds exactly the UTF-8 form of what Write returns: no byte order mark and no extra
	// line end.
	EXPECT_EQ(ReadBytes(Temp.StdFile("New.kplugin")), Text.ToUtf8());
}

TEST(PluginDescriptorFiles, UpdatePluginFileLeavesAFileItCannotReadAsItWas)
{
	FTempDir Temp;
	const std::string Path = Temp.StdFile("Broken.kplugin");
	// Ends right after a colon, so parsing fails after valid members have been seen.
	const std::string Broken = "{ \"FileVersion\": 3, \"Custom\": ";
	WriteBytes(Path, Broken);
	FPluginDescriptor Descriptor;
	FText FailReason;
	EXPECT_FALSE(Descriptor.UpdatePluginFile(FString(Path.c_str()), FailReason));
	EXPECT_EQ(FailReason.GetKey().ToUtf8(), "FailedToReadDescriptorFile");
	// Unlike a missing file, an unreadable one must not be replaced by a fresh save, because that
	// would discard Custom and whatever else the user had in it.
	EXPECT_EQ(ReadBytes(Path), Broken);
}

TEST(PluginDescriptorFiles, FailedSavesLeaveTheOldFileByteForByte)
{
	FTempDir Temp;
	const std::string Original = "{\n\t\"FileVersion\": 3,\n\t\"Keep\": \"me\"\n}";
	const std::string ReadOnlyPath = Temp.StdFile("ReadOnly.kplugin");
	WriteBytes(ReadOnlyPath, Original);
	MakeReadOnly(ReadOnlyPath);

	FPluginDescriptor Descriptor;
	Descriptor.FriendlyName = TEXT("Changed");
	// The first pass uses Save, the second UpdatePluginFile, which gets through reading the file
	// and fails at writing. Both have to report the same key and text and leave the content as it
	// was.
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		FText FailReason;
		const bool bSaved = Pass == 0 ? Descriptor.Save(FString(ReadOnlyPath.c_str()), FailReason)
									  : Descriptor.UpdatePluginFile(FString(ReadOnlyPath.c_str()), FailReason);
		EXPECT_FALSE(bSaved);
		ExpectText(FailReason, "PluginDescriptor", "FailedToWriteDescriptorFile",
			("Failed to write plugin descriptor file '" + ReadOnlyPath + "'. Perhaps the file is Read-Only?").c_str());
		EXPECT_EQ(ReadBytes(ReadOnlyPath), Original);
	}

	// A folder that does not exist cannot take the file.
	FText FailReason;
	// Save does not create missing parent folders; it fails with the same key as for a read-only
	// target.
	EXPECT_FALSE(Descriptor.Save(Temp.File("Missing/Folder/X.kplugin"), FailReason));
	EXPECT_EQ(FailReason.GetKey().ToUtf8(), "FailedToWriteDescriptorFile");
	EXPECT_FALSE(Descriptor.Save(Temp.File("Missing/Folder/X.kplugin"), static_cast<FText*>(nullptr)));

	// Only the file stays in the folder: no temporary file is left behind.
	int32 EntryCount = 0;
	for (const auto& Entry : std::filesystem::directory_iterator(Temp.Dir().ToUtf8()))
	{
		(void)Entry;
		++EntryCount;
	}
	// The count would also rise if a failed save had created the folder Missing, since folders are
	// entries too.
	EXPECT_EQ(EntryCount, 1);
}

TEST(PluginDescriptorFiles, ReadingNeverCrashesOnMembersOfTheWrongKind)
{
	// Member names the reader knows, legacy ones included. A new member should be added so that it
	// meets all the odd values as well: 38 names times 11 values give 418 reads.
	const char* const Members[] = {"Version", "VersionName", "FriendlyName", "Description", "Category", "CategoryPath", "CreatedBy",
		"CreatedByURL", "DocsURL", "MarketplaceURL", "SupportURL", "EngineVersion", "EditorCustomVirtualPath",
		"SupportedTargetPlatforms", "SupportedPrograms", "bIsPluginExtension", "Modules", "LocalizationTargets", "MirelPath",
		"MirelScope", "EnableMirelAssetReflection", "EnabledByDefault", "CanContainContent", "CanContainMirel", "NoCode",
		"IsBetaVersion", "IsExperimentalVersion", "Installed", "RequiresBuildPlatform", "Hidden", "Sealed", "ExplicitlyLoaded",
		"HasExplicitPlatforms", "CanBeUsedWithKarvexHeaderTool", "PreBuildSteps", "PostBuildSteps", "Plugins",
		"DisallowedPlugins"};
	// Raw JSON fragments, which is why the strings bring their own quotes. They cover the JSON
	// kinds, a number far outside the integer range, and arrays with mixed or nested content.
	const char* const Values[] = {"null", "true", "-1", "1e308", "\"\"", "\"text\"", "[]", "[null, 1, \"a\", {}]", "{}",
		"{\"a\": [1]}", "[[[]]]"};
	for (const char* Member : Members)
	{
		for (const char* Value : Values)
		{
			const std::string Json = std::string("{\"FileVersion\": 3, \"") + Member + "\": " + Value + "}";
			FPluginDescriptor Descriptor;
			FText FailReason;
			// The result is ignored on purpose, because some pairs are refused, such as an unknown
			// scope name. What matters is that even a descriptor left half filled by a failed read
			// can still be written.
			Descriptor.Read(FString(Json.c_str()), FailReason);
			FString Text;
			Descriptor.Write(Text);
			EXPECT_FALSE(Text.IsEmpty()) << Json;
		}
	}
}

TEST(PluginDescriptorFiles, UpdateJsonSetsRemovesOrLeavesEachMember)
{
	// Every member a file can hold, none at its fresh value, and one foreign member.
	const TSharedPtr<FJsonObject> Object = ParseObject(R"({
		"Custom": "foreign", "FileVersion": 2, "PluginFileVersion": 2, "Version": 7, "VersionName": "7.0",
		"FriendlyName": "F", "Description": "D", "Category": "C", "CategoryPath": "Legacy", "CreatedBy": "B",
		"CreatedByURL": "U", "DocsURL": "U", "MarketplaceURL": "U", "SupportURL": "U", "EngineVersion": "1.0",
		"EditorCustomVirtualPath": "P", "MirelPath": "M", "MirelScope": "PublicAPI", "EnableMirelAssetReflection": true,
		"EnabledByDefault": true, "CanContainContent": true, "CanContainMirel": true, "NoCode": true,
		"IsBetaVersion": true, "IsExperimentalVersion": true, "Installed": true,
		"SupportedTargetPlatforms": ["Linux"], "SupportedPrograms": ["Tool"], "CanBeUsedWithKarvexHeaderTool": true,
		"bIsPluginExtension": true, "Modules": [{"Name": "Mod", "Type": "Runtime"}],
		"LocalizationTargets": [{"Name": "Loc"}], "RequiresBuildPlatform": true, "Hidden": true, "Sealed": true,
		"ExplicitlyLoaded": true, "HasExplicitPlatforms": true, "PreBuildSteps": {"Linux": ["a"]},
		"PostBuildSteps": {"Linux": ["b"]}, "Plugins": [{"Name": "Other", "Enabled": true}], "DisallowedPlugins": ["Bad"]
	})");
	ASSERT_TRUE(Object.IsValid());

	// Applies default values to an object in which everything is set, so each member shows whether
	// the update overwrites it, removes it or leaves it alone.
	FPluginDescriptor().UpdateJson(*Object);

	// Empty lists, Unset and false flags remove their members; the members the
	// update only sets when they differ from the fresh value stay as they were,
	// and so do the legacy members, which are never written or removed.
	std::vector<std::string> Keys;
	for (const auto& Pair : Object->Values)
	{
		Keys.push_back(Pair.Key.ToUtf8());
	}
	// EngineVersion, EditorCustomVirtualPath and the two build step members disappear as well,
	// whereas MirelPath stays although its field is at its default too. A new member has to be
	// assigned to one of these groups, and its place in this list follows from that.
	EXPECT_EQ(Keys, (std::vector<std::string>{"Custom", "FileVersion", "PluginFileVersion", "Version", "VersionName",
						"FriendlyName", "Description", "Category", "CategoryPath", "CreatedBy", "CreatedByURL", "DocsURL",
						"MarketplaceURL", "SupportURL", "MirelPath", "MirelScope", "EnableMirelAssetReflection",
						"CanContainContent", "CanContainMirel", "NoCode", "IsBetaVersion", "IsExperimentalVersion",
						"Installed", "CanBeUsedWithKarvexHeaderTool"}));

	// The key list cannot tell a rewritten member from an untouched one, so the values decide:
	// FileVersion went from 2 to 3 and Version from 7 to 0, while PluginFileVersion kept its 2.
	int32 Number = 0;
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("FileVersion"), Number) && Number == 3);
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("PluginFileVersion"), Number) && Number == 2);
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("Version"), Number) && Number == 0);
	FString Text;
	EXPECT_TRUE(Object->TryGetStringField(TEXT("FriendlyName"), Text) && Text.IsEmpty());
	EXPECT_TRUE(Object->TryGetStringField(TEXT("CategoryPath"), Text) && Text.ToUtf8() == "Legacy");
	EXPECT_TRUE(Object->TryGetStringField(TEXT("MirelPath"), Text) && Text.ToUtf8() == "M");
	EXPECT_TRUE(Object->TryGetStringField(TEXT("MirelScope"), Text) && Text.ToUtf8() == "PublicAPI");
	bool bFlag = false;
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("EnableMirelAssetReflection"), bFlag) && bFlag);
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("CanContainMirel"), bFlag) && bFlag);
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("CanBeUsedWithKarvexHeaderTool"), bFlag) && bFlag);
	for (const TCHAR* AlwaysWritten : {TEXT("CanContainContent"), TEXT("IsBetaVersion"), TEXT("IsExperimentalVersion"), TEXT("Installed")})
	{
		// Reset to true before each lookup, so that a false afterwards must have come from the
		// object and not from the previous round.
		bFlag = true;
		EXPECT_TRUE(Object->TryGetBoolField(AlwaysWritten, bFlag) && !bFlag) << FString(AlwaysWritten).ToUtf8();
	}
}

TEST(PluginDescriptorFiles, UpdateJsonWritesTheScopeOnlyWhenItIsNotUser)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(R"({"MirelScope": "User"})");
	ASSERT_TRUE(Object.IsValid());
	FPluginDescriptor Descriptor;
	Descriptor.MirelScope = EMirelScope::InternalAPI;
	// The object already holds "User", so the new scope has to replace an existing value, not just
	// add a member.
	Descriptor.UpdateJson(*Object);
	FString Scope;
	EXPECT_TRUE(Object->TryGetStringField(TEXT("MirelScope"), Scope) && Scope.ToUtf8() == "InternalAPI");

	// A value outside the names is written with the enumeration's text for it.
	Descriptor.MirelScope = static_cast<EMirelScope::Type>(3);
	// Runs on the same object again; "InternalAPI" from the first update must not remain.
	Descriptor.UpdateJson(*Object);
	EXPECT_TRUE(Object->TryGetStringField(TEXT("MirelScope"), Scope) && Scope.ToUtf8() == "<unknown>");
}

TEST(PluginDescriptorFiles, MembersTakeTheDocumentModelsConversions)
{
	FPluginDescriptor Descriptor;
	FText FailReason;
	// None of these mismatched kinds ends the read; values are converted where possible. The same
	// rule for digits turns the text "abc" into 0, which is refused only where it is given as
	// FileVersion.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "Version": "12th", "VersionName": 1.5, "FriendlyName": true,
		"CanContainContent": "yes", "Installed": 1, "IsBetaVersion": "on", "Hidden": "off", "Sealed": 0,
		"EnabledByDefault": "false", "SupportedTargetPlatforms": ["Linux", 5]})", Descriptor, FailReason))
		<< FailReason.ToString().ToUtf8();
	// A string gives its leading digits as an integer; numbers and booleans read as text.
	EXPECT_EQ(Descriptor.Version, 12);
	EXPECT_EQ(Descriptor.VersionName.ToUtf8(), "1.5");
	EXPECT_EQ(Descriptor.FriendlyName.ToUtf8(), "true");
	// Texts read as booleans by their words, numbers by whether they are zero.
	EXPECT_TRUE(Descriptor.bCanContainContent);
	EXPECT_TRUE(Descriptor.bInstalled);
	EXPECT_TRUE(Descriptor.bIsBetaVersion);
	EXPECT_FALSE(Descriptor.bIsHidden);
	EXPECT_FALSE(Descriptor.bIsSealed);
	// The text "false" converts to a boolean and therefore counts as an explicit Disabled, unlike
	// null or an array, which leave the field Unset.
	EXPECT_EQ(Descriptor.EnabledByDefault, EPluginDefaultEnable::Disabled);
	// The number in the list is kept as the text "5"; it is neither dropped nor does it end the
	// read.
	EXPECT_EQ(ToUtf8(Descriptor.SupportedTargetPlatforms), (std::vector<std::string>{"Linux", "5"}));
}
