// The configuration cache: ini parsing and the layering rules, malformed
// input, reads and writes of values, dynamic layers, command-line overrides,
// file hierarchies, value expansion and the cache's file names.

#include "Misc/ConfigCacheIni.h"

#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include "../CoreTestUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Checks how ini text turns into sections of ordered key and value pairs, and how later layers
	// edit what earlier ones left. FConfigFile parses and layers, FConfigContext picks the files
	// to read into it, and FConfigCacheIni keeps such files by path, with GConfig as the global
	// cache. Saved values are the raw text, while GetString and GetArray return them with path
	// tokens expanded. The command line and the paths are global, so the fixture resets both after
	// each test.
	class ConfigCacheIniTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			FCommandLine::Reset();
			FPaths::ResetForTests();
		}
	};

	std::vector<std::string> Strings(const TArray<FString>& List)
	{
		std::vector<std::string> Result;
		for (const FString& Item : List)
		{
			Result.push_back(Item.ToUtf8());
		}
		return Result;
	}

	// The saved values of one key, in order.
	std::vector<std::string> SavedValues(const FConfigFile& File, const TCHAR* Section, const TCHAR* Key)
	{
		std::vector<std::string> Result;
		// A missing section gives an empty list, just like a missing key, so tests that must tell
		// them apart call FindSection.
		if (const FConfigSection* Found = File.FindSection(Section))
		{
			TArray<FConfigValue> Values;
			Found->MultiFind(FName(Key), Values);
			for (const FConfigValue& Value : Values)
			{
				// Takes the saved text, so path tokens show up here unexpanded.
				Result.push_back(Value.GetSavedValue().ToUtf8());
			}
		}
		return Result;
	}
}

TEST_F(ConfigCacheIniTest, ParsingAndLayeringRules)
{
	// Base is read first and Layer on top of it. An empty Layer still has to be accepted and must
	// change nothing.
	struct FCase
	{
		const char* Name;
		const char* Base;
		const char* Layer;
		std::vector<std::string> Expected; // of [S] Key
	};
	// A plain key replaces all its values, '+' adds unless the exact pair is there, '.' adds in
	// any case, '-' removes one match and '!' clears the key. Keys and sections ignore case but
	// values do not: from a, b, a the line -Key=a leaves b, a, and -Key=B then removes nothing. A
	// ';' starts a comment at the start of a line but is kept inside a value. A lone carriage
	// return ends a line too.
	const FCase Cases[] = {
		{"ValueTrimmedKeptAsWritten", "[S]\n  Key  =   a b=c ; kept  \n", "", {"a b=c ; kept"}},
		{"QuotesDropped", "[S]\nKey=\" padded \"\n", "", {" padded "}},
		{"EmptyValue", "[S]\nKey=\n", "", {""}},
		{"KeysIgnoreCase", "[S]\nkey=1\nKEY=2\n", "", {"2"}},
		{"SectionsIgnoreCase", "[S]\nKey=1\n", "[s]\n+Key=2\n", {"1", "2"}},
		{"PlainReplacesEveryValue", "[S]\n.Key=a\n.Key=b\n", "[S]\nKey=c\n", {"c"}},
		{"AddSkipsExactPair", "[S]\nKey=a\n", "[S]\n+Key=a\n+Key=b\n+Key=A\n", {"a", "b", "A"}},
		{"AddDuplicateWithDot", "[S]\nKey=a\n", "[S]\n.Key=a\n", {"a", "a"}},
		{"RemoveOnePair", "[S]\n.Key=a\n.Key=b\n.Key=a\n", "[S]\n-Key=a\n-Key=B\n", {"b", "a"}},
		{"ClearThenAdd", "[S]\n.Key=a\n.Key=b\n", "[S]\n!Key=ClearArray\n+Key=z\n", {"z"}},
		{"ClearWithoutEquals", "[S]\nKey=a\n", "[S]\n!Key\n", {}},
		{"PrefixWithBlanks", "[S]\nKey=a\n", "[S]\n  +  Key  =  b\n", {"a", "b"}},
		{"CommentsAndBlankLines", "; [S]\n[S]\n# Key=x\n\n   \n;Key=y\nKey=1\n", "", {"1"}},
		{"CrLfAndCrEndings", "[S]\r\n.Key=a\r\n.Key=b\r.Key=c", "", {"a", "b", "c"}},
		{"LayerOnlyTouchesItsKeys", "[S]\nKey=a\nOther=1\n", "[S]\nOther=2\n", {"a"}},
		{"LaterSectionOfSameName", "[S]\nKey=a\n[T]\nX=1\n[S]\n+Key=b\n", "", {"a", "b"}},
	};
	for (const FCase& Case : Cases)
	{
		FConfigFile File;
		ASSERT_TRUE(File.CombineFromBuffer(FString(Case.Base), TEXT("Base.ini"))) << Case.Name;
		ASSERT_TRUE(File.CombineFromBuffer(FString(Case.Layer), TEXT("Layer.ini"))) << Case.Name;
		EXPECT_EQ(SavedValues(File, TEXT("S"), TEXT("Key")), Case.Expected) << Case.Name;
	}
}

TEST_F(ConfigCacheIniTest, SectionsAndValuesKeepTheirOrder)
{
	FConfigFile File;
	ASSERT_TRUE(File.CombineFromBuffer(FString("[Zeta]\nB=1\nA=2\n.B=3\n[alpha]\nX=1\n[ZETA]\nC=4\n"), TEXT("Order.ini")));
	// [ZETA] reopens the first section, which keeps its first spelling and its place.
	EXPECT_EQ(Strings(File.GetSectionNames()), (std::vector<std::string>{"Zeta", "alpha"}));

	std::vector<std::string> Pairs;
	for (const FConfigSectionPair& Pair : *File.FindSection(TEXT("zeta")))
	{
		Pairs.push_back(Pair.Key.ToString().ToUtf8() + "=" + Pair.Value.GetSavedValue().ToUtf8());
	}
	// Pairs come back in the order they were added, not grouped by key: B=3 stays behind A=2, and
	// C=4 from the reopened section goes last.
	EXPECT_EQ(Pairs, (std::vector<std::string>{"B=1", "A=2", "B=3", "C=4"}));
}

TEST_F(ConfigCacheIniTest, AddUniqueFollowsEveryRemovalAndKeepsOrder)
{
	FConfigSection Section;
	const FName Paths(TEXT("Paths"));
	// Lists the whole section in order; pairs of another key get that key as a prefix.
	const auto Values = [&Section, &Paths]
	{
		std::vector<std::string> Result;
		for (const FConfigSectionPair& Pair : Section)
		{
			Result.push_back((Pair.Key == Paths ? "" : Pair.Key.ToString().ToUtf8() + ":") + Pair.Value.GetSavedValue().ToUtf8());
		}
		return Result;
	};
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("a"))));
	// Add does not look for duplicates, so this makes a second "a". Of the AddUnique calls below
	// just the last is skipped: "A" differs in case and Other is another key.
	Section.Add(Paths, FConfigValue(FString(TEXT("a"))));
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("b"))));
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("A"))));
	Section.AddUnique(FName(TEXT("Other")), FConfigValue(FString(TEXT("a"))));
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("b"))));
	EXPECT_EQ(Values(), (std::vector<std::string>{"a", "a", "b", "A", "Other:a"}));

	// One of the two "a" goes: the other still counts.
	EXPECT_EQ(Section.RemoveSingle(Paths, FString(TEXT("a"))), 1);
	EXPECT_TRUE(Section.Contains(Paths, FString(TEXT("a"))));
	// Must do nothing, as one "a" is left. Bookkeeping that forgot the value at the first removal
	// would add it again.
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("a"))));
	EXPECT_EQ(Values(), (std::vector<std::string>{"a", "b", "A", "Other:a"}));
	EXPECT_EQ(Section.RemoveSingle(Paths, FString(TEXT("a"))), 1);
	// The result is the number of pairs removed, so a value that is already gone gives 0.
	EXPECT_EQ(Section.RemoveSingle(Paths, FString(TEXT("a"))), 0);
	EXPECT_FALSE(Section.Contains(Paths, FString(TEXT("a"))));
	EXPECT_TRUE(Section.Contains(FName(TEXT("other")), FString(TEXT("a"))));

	// Removes "b" and "A" together. The "b" added next counts as new and goes behind Other:a.
	EXPECT_EQ(Section.Remove(Paths), 2);
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("b"))));
	EXPECT_EQ(Values(), (std::vector<std::string>{"Other:a", "b"}));

	// The copy must have its own record of what it holds: emptying Section leaves it alone, and
	// the last AddUnique still finds "b" there and keeps the count at 2.
	FConfigSection Copy = Section;
	Section.Empty();
	EXPECT_FALSE(Section.Contains(Paths, FString(TEXT("b"))));
	Section.AddUnique(Paths, FConfigValue(FString(TEXT("b"))));
	EXPECT_EQ(Values(), (std::vector<std::string>{"b"}));
	Copy.AddUnique(Paths, FConfigValue(FString(TEXT("b"))));
	EXPECT_EQ(Copy.Num(), 2);
}

TEST_F(ConfigCacheIniTest, MalformedLinesAreSkipped)
{
	FLogCapture Capture;
	FConfigFile File;
	// A bad header also closes the section before it. Lost=1 must therefore not end up in [Good],
	// and lines are dropped until the next valid header. [Good] then continues where it left off.
	const char* Text =
		"Orphan=before any section\n"
		"[Good]\n"
		"no equals sign\n"
		"=no key\n"
		"+=no key either\n"
		"-\n"
		"Key=ok\n"
		"[Broken\n"
		"Lost=1\n"
		"[]\n"
		"AlsoLost=1\n"
		"[Trailing] text\n"
		"Lost=2\n"
		"[Good]\n"
		"+Key=again\n";
	ASSERT_TRUE(File.CombineFromBuffer(FString(Text), TEXT("Malformed.ini")));
	EXPECT_EQ(Strings(File.GetSectionNames()), (std::vector<std::string>{"Good"}));
	EXPECT_EQ(SavedValues(File, TEXT("Good"), TEXT("Key")), (std::vector<std::string>{"ok", "again"}));
	EXPECT_EQ(File.FindSection(TEXT("Good"))->Num(), 2);
	// Eight lines are wrong in themselves: the orphan, four bad key lines and three bad headers.
	// The three lines dropped under those headers may or may not be reported, hence "at least".
	EXPECT_GE(Capture.GetTexts(TEXT("LogConfig"), ELogVerbosity::Warning).Num(), 8);
	EXPECT_TRUE(Capture.Contains(TEXT("Malformed.ini, line 3")));

	// Text that is not ini text at all changes nothing.
	const TCHAR Binary[] = {u'[', u'X', u']', u'\n', u'A', u'=', u'\0', u'1'};
	// The explicit length keeps the embedded zero in the string. The text is refused as a whole:
	// [X] stands before the zero and is still not added.
	EXPECT_FALSE(File.CombineFromBuffer(FString(static_cast<int32>(std::size(Binary)), Binary), TEXT("Binary.ini")));
	EXPECT_EQ(File.NumSections(), 1);
}

TEST_F(ConfigCacheIniTest, GetArrayTellsAbsentFromPresent)
{
	FConfigFile File;
	ASSERT_TRUE(File.CombineFromBuffer(FString("[S]\n.List=%GAMEDIR%a\n.List=b\nOne=1\n[Empty]\n"), TEXT("Get.ini")));

	// A missing section, an empty section and a missing key all give false and must leave this
	// content alone.
	TArray<FString> Out = {TEXT("stale")};
	EXPECT_FALSE(File.GetArray(TEXT("Missing"), TEXT("List"), Out));
	EXPECT_FALSE(File.GetArray(TEXT("Empty"), TEXT("List"), Out));
	EXPECT_FALSE(File.GetArray(TEXT("S"), TEXT("Nope"), Out));
	EXPECT_EQ(Strings(Out), (std::vector<std::string>{"stale"}));

	// Success replaces the old content instead of adding to it, and both names match in any case.
	ASSERT_TRUE(File.GetArray(TEXT("s"), TEXT("LIST"), Out));
	EXPECT_EQ(Strings(Out), (std::vector<std::string>{(FPaths::ProjectDir() + TEXT("a")).ToUtf8(), "b"}));

	FString Single = TEXT("stale");
	EXPECT_FALSE(File.GetString(TEXT("S"), TEXT("Nope"), Single));
	EXPECT_EQ(Single.ToUtf8(), "stale");
	// For a key with several values GetString gives the first, expanded in the same way as in
	// GetArray.
	EXPECT_TRUE(File.GetString(TEXT("S"), TEXT("List"), Single));
	EXPECT_EQ(Single, Out[0]);

	FConfigCacheIni Cache;
	// Hands the cache a copy, so File stays as it is.
	Cache.Add(TEXT("/a/Get.ini"), FConfigFile(File));
	EXPECT_FALSE(Cache.GetArray(TEXT("S"), TEXT("List"), Out, TEXT("/a/Other.ini")));
	// The cache ignores case in file paths as well.
	EXPECT_TRUE(Cache.GetArray(TEXT("S"), TEXT("One"), Out, TEXT("/A/get.INI")));
	EXPECT_EQ(Strings(Out), (std::vector<std::string>{"1"}));
}

TEST_F(ConfigCacheIniTest, SetArrayReplacesEveryValue)
{
	FConfigFile File;
	// The values of Key stand on both sides of Other, so replacing them must not disturb the pair
	// between them.
	ASSERT_TRUE(File.CombineFromBuffer(FString("[S]\n.Key=a\nOther=x\n.Key=b\n.Key=c\n"), TEXT("Set.ini")));
	// Finds the section and key despite the other case; a second section "s" would show up in the
	// names below.
	File.SetArray(TEXT("s"), TEXT("key"), {TEXT("d"), TEXT("e")});
	EXPECT_EQ(SavedValues(File, TEXT("S"), TEXT("Key")), (std::vector<std::string>{"d", "e"}));
	EXPECT_EQ(SavedValues(File, TEXT("S"), TEXT("Other")), (std::vector<std::string>{"x"}));
	EXPECT_EQ(Strings(File.GetSectionNames()), (std::vector<std::string>{"S"}));

	File.SetString(TEXT("S"), TEXT("Key"), TEXT("f"));
	EXPECT_EQ(SavedValues(File, TEXT("S"), TEXT("Key")), (std::vector<std::string>{"f"}));

	TArray<FString> Out;
	// An empty array removes the key, and reading it then fails as for a key that was never set.
	File.SetArray(TEXT("S"), TEXT("Key"), {});
	EXPECT_FALSE(File.GetArray(TEXT("S"), TEXT("Key"), Out));

	FConfigCacheIni Cache;
	// Neither the file nor the section exists yet in this cache; writing creates both.
	Cache.SetArray(TEXT("New"), TEXT("List"), {TEXT("1"), TEXT("2")}, TEXT("/c/Made.ini"));
	ASSERT_TRUE(Cache.GetArray(TEXT("New"), TEXT("List"), Out, TEXT("/c/Made.ini")));
	EXPECT_EQ(Strings(Out), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ConfigCacheIniTest, DynamicLayerGoesOnTopOfExistingContent)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("Base.ini"), "[Core.System]\n+Paths=../Content\n+Paths=../Old\nMode=base\n");
	// The layer edits what the base left: ../Plugin is added and ../Old taken away, so ../Content
	// and ../Plugin remain. The plain Mode line replaces the base value.
	KxTest::WriteBytes(Temp.NativeFile("Plugin/Config/Engine.ini"), "[Core.System]\n+Paths=../Plugin\n-Paths=../Old\nMode=plugin\n[New]\nKey=1\n");

	FConfigFile File;
	ASSERT_TRUE(File.Combine(Temp.File("Base.ini")));
	File.AddDynamicLayerToHierarchy(Temp.File("Plugin/Config/Engine.ini"));
	EXPECT_EQ(SavedValues(File, TEXT("Core.System"), TEXT("Paths")), (std::vector<std::string>{"../Content", "../Plugin"}));
	EXPECT_EQ(SavedValues(File, TEXT("Core.System"), TEXT("Mode")), (std::vector<std::string>{"plugin"}));
	EXPECT_EQ(SavedValues(File, TEXT("New"), TEXT("Key")), (std::vector<std::string>{"1"}));
	// Source files are listed in the order they were applied.
	EXPECT_EQ(Strings(File.GetSourceFiles()), (std::vector<std::string>{Temp.NativeFile("Base.ini"), Temp.NativeFile("Plugin/Config/Engine.ini")}));

	// A layer that cannot be read is reported and leaves everything as it was.
	FLogCapture Capture;
	File.AddDynamicLayerToHierarchy(Temp.File("Missing.ini"));
	// The unreadable file is not listed as a source either.
	EXPECT_EQ(File.GetSourceFiles().Num(), 2);
	EXPECT_EQ(SavedValues(File, TEXT("Core.System"), TEXT("Mode")), (std::vector<std::string>{"plugin"}));
	EXPECT_TRUE(Capture.Contains(TEXT("Missing.ini")));
}

TEST_F(ConfigCacheIniTest, CommandLineOverridesApplyToTheirFileOnly)
{
	// The switch and the file name match in any case, but -inix is another switch. A comma starts
	// a new override when a '[' follows, so Paths=/x ends there, while v2,with,commas stays one
	// value. The quotes around "a b" are dropped.
	FCommandLine::Set(TEXT("Map -ini:Engine:[Core.System]:Paths=/x,[Other]:Key=\"a b\" -ini:Game:[S]:K=game")
		TEXT(" -INI:engine:[S2]:K2=v2,with,commas -ini:Engine:broken -ini:Engine:[S3]Key=nocolon,[S3]:Good=1 -inix:Engine:[S]:K=no"));
	FConfigFile File;
	ASSERT_TRUE(File.CombineFromBuffer(FString("[Core.System]\n.Paths=a\n.Paths=b\nKeep=1\n"), TEXT("Engine.ini")));

	FLogCapture Capture;
	// The overrides are picked by the bare name Engine, taken from the path without folder and
	// extension.
	FConfigFile::OverrideFromCommandline(&File, TEXT("/saved/Config/LinuxServer/Engine.ini"));
	// An override acts like a plain key: both values from the file give way to /x, and Keep is
	// untouched.
	EXPECT_EQ(SavedValues(File, TEXT("Core.System"), TEXT("Paths")), (std::vector<std::string>{"/x"}));
	EXPECT_EQ(SavedValues(File, TEXT("Core.System"), TEXT("Keep")), (std::vector<std::string>{"1"}));
	EXPECT_EQ(SavedValues(File, TEXT("Other"), TEXT("Key")), (std::vector<std::string>{"a b"}));
	EXPECT_EQ(SavedValues(File, TEXT("S2"), TEXT("K2")), (std::vector<std::string>{"v2,with,commas"}));
	EXPECT_EQ(SavedValues(File, TEXT("S3"), TEXT("Good")), (std::vector<std::string>{"1"}));
	// [S] is named by the Game override and by -inix, and neither may apply here.
	EXPECT_EQ(File.FindSection(TEXT("S")), nullptr);
	// The entry without a colon after [S3] is skipped, yet Good, which follows it in the same
	// switch, was applied.
	EXPECT_EQ(SavedValues(File, TEXT("S3"), TEXT("Key")), (std::vector<std::string>{}));
	// One warning for "broken" and one for the missing colon. The Game override and -inix pass
	// without one.
	EXPECT_EQ(Capture.GetTexts(TEXT("LogConfig"), ELogVerbosity::Warning).Num(), 2);

	// A null file is accepted and must not crash.
	FConfigFile::OverrideFromCommandline(nullptr, TEXT("Engine.ini"));
}

TEST_F(ConfigCacheIniTest, PluginHierarchyReadsPresentFilesInOrder)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("Foo/Config/Foo.ini"), "[Foo]\n+List=root\nMode=root\n");
	KxTest::WriteBytes(Temp.NativeFile("Foo/Platforms/A/Config/Foo.ini"), "[Foo]\n+List=a\nMode=a\n");
	// Takes away a value that came from the plugin's own file, which works just if this file is
	// read after it.
	KxTest::WriteBytes(Temp.NativeFile("Foo/Platforms/C/Config/Foo.ini"), "[Foo]\n-List=root\n");

	FConfigFile File;
	FConfigContext Context = FConfigContext::ReadIntoConfigFile(File);
	Context.PluginRootDir = Temp.File("Foo");
	// Later folders are layered over earlier ones. B has no file and is passed over without
	// failing the load.
	Context.ExtensionBaseDirs = {Temp.File("Foo/Platforms/A"), Temp.File("Foo/Platforms/B"), Temp.File("Foo/Platforms/C")};
	Context.bIsForPlugin = true;
	Context.bIsHierarchicalConfig = true;
	ASSERT_TRUE(Context.Load(TEXT("Foo")));
	// root is added, then a, then C removes root. Mode stays "a" because C does not set it.
	EXPECT_EQ(SavedValues(File, TEXT("Foo"), TEXT("List")), (std::vector<std::string>{"a"}));
	EXPECT_EQ(SavedValues(File, TEXT("Foo"), TEXT("Mode")), (std::vector<std::string>{"a"}));
	EXPECT_EQ(Strings(File.GetSourceFiles()), (std::vector<std::string>{Temp.NativeFile("Foo/Config/Foo.ini"),
		Temp.NativeFile("Foo/Platforms/A/Config/Foo.ini"), Temp.NativeFile("Foo/Platforms/C/Config/Foo.ini")}));

	// Nothing of the hierarchy there: false, and nothing read.
	FConfigFile Untouched;
	FConfigContext Missing = FConfigContext::ReadIntoConfigFile(Untouched);
	Missing.PluginRootDir = Temp.File("Foo");
	Missing.ExtensionBaseDirs = {Temp.File("Foo/Platforms/A")};
	Missing.bIsForPlugin = true;
	// No folder holds a Bar.ini.
	EXPECT_FALSE(Missing.Load(TEXT("Bar")));
	EXPECT_EQ(Untouched.NumSections(), 0);

	// Without the hierarchy switch only the plugin's own file is read.
	FConfigFile Flat;
	FConfigContext FlatContext = FConfigContext::ReadIntoConfigFile(Flat);
	FlatContext.PluginRootDir = Temp.File("Foo");
	// Given on purpose: had this folder been read, Mode would be "a" and not "root".
	FlatContext.ExtensionBaseDirs = {Temp.File("Foo/Platforms/A")};
	FlatContext.bIsForPlugin = true;
	FlatContext.bIsHierarchicalConfig = false;
	ASSERT_TRUE(FlatContext.Load(TEXT("Foo")));
	EXPECT_EQ(SavedValues(Flat, TEXT("Foo"), TEXT("Mode")), (std::vector<std::string>{"root"}));
}

TEST_F(ConfigCacheIniTest, EngineHierarchyAndStartUp)
{
	KxTest::FScopedTempDir Temp;
	FPaths::SetEngineDir(Temp.File("Engine"));
	FPaths::SetProjectDir(Temp.File("Project"));
	KxTest::WriteBytes(Temp.NativeFile("Engine/Config/BaseEngine.ini"), "[Plugins]\n+List=engine\nMode=base\n");
	// A decoy: the engine layer is BaseEngine.ini, and this text must not show up in any result.
	KxTest::WriteBytes(Temp.NativeFile("Engine/Config/Engine.ini"), "[Plugins]\nMode=not part of the hierarchy\n");
	KxTest::WriteBytes(Temp.NativeFile("Project/Config/DefaultEngine.ini"), "[Plugins]\n+List=project\nMode=default\n");

	FConfigFile BaseOnly;
	FConfigContext Context = FConfigContext::ReadIntoConfigFile(BaseOnly);
	// Stops after the engine's base file, so the project's Mode=default is not seen.
	Context.bIncludeDefaultAndProject = false;
	ASSERT_TRUE(Context.Load(TEXT("Engine")));
	EXPECT_EQ(SavedValues(BaseOnly, TEXT("Plugins"), TEXT("Mode")), (std::vector<std::string>{"base"}));

	// Set before start-up, because the overrides are applied while the files are loaded.
	FCommandLine::Set(TEXT("-ini:Engine:[Plugins]:Extra=cmd"));
	FConfigCacheIni::InitializeConfigSystem();
	ASSERT_NE(GConfig, nullptr);
	// GEngineIni is the path under which the cache keeps the engine settings, so it serves as the
	// file argument below.
	EXPECT_EQ(GEngineIni, GConfig->GetConfigFilename(TEXT("Engine")));
	TArray<FString> List;
	ASSERT_TRUE(GConfig->GetArray(TEXT("Plugins"), TEXT("List"), List, GEngineIni));
	EXPECT_EQ(Strings(List), (std::vector<std::string>{"engine", "project"}));
	FString Value;
	EXPECT_TRUE(GConfig->GetString(TEXT("Plugins"), TEXT("Mode"), Value, GEngineIni));
	EXPECT_EQ(Value.ToUtf8(), "default");
	EXPECT_TRUE(GConfig->GetString(TEXT("Plugins"), TEXT("Extra"), Value, GEngineIni));
	EXPECT_EQ(Value.ToUtf8(), "cmd");

	// A second start-up reads the files afresh, into the same file object.
	const FConfigFile* Before = GConfig->FindConfigFile(GEngineIni);
	KxTest::WriteBytes(Temp.NativeFile("Project/Config/DefaultEngine.ini"), "[Plugins]\nMode=changed\n");
	FConfigCacheIni::InitializeConfigSystem();
	// The same address means that pointers taken before the second start-up still work.
	EXPECT_EQ(GConfig->FindConfigFile(GEngineIni), Before);
	ASSERT_TRUE(GConfig->GetArray(TEXT("Plugins"), TEXT("List"), List, GEngineIni));
	// "project" has gone with the rewritten file, so the new content replaced the old instead of
	// being layered over it.
	EXPECT_EQ(Strings(List), (std::vector<std::string>{"engine"}));
	EXPECT_EQ(GConfig->GetFilenames().Num(), 1);

	FConfigCacheIni::ResetForTests();
	// The reset empties the file but keeps its entry, so it can still be found, with no sections.
	ASSERT_NE(GConfig->FindConfigFile(GEngineIni), nullptr);
	EXPECT_EQ(GConfig->FindConfigFile(GEngineIni)->NumSections(), 0);
	EXPECT_EQ(GConfig->GetFilenames().Num(), 1);
}

TEST_F(ConfigCacheIniTest, ValuesExpandPathTokens)
{
	// Both folders are given without a trailing slash; the expansion supplies it, so
	// %GAMEDIR%Content becomes /games/Proj/Content.
	FPaths::SetProjectDir(TEXT("/games/Proj"));
	FPaths::SetEngineDir(TEXT("/eng"));
	struct FCase
	{
		const char* Saved;
		const char* Expanded;
		bool bExpanded;
	};
	// Each folder has two spellings, and one value may hold several tokens. Tokens must match in
	// case and be complete, so %gamedir% and an unclosed %GAMEDIR stay as they are. The flag tells
	// whether anything was replaced.
	const FCase Cases[] = {
		{"%GAMEDIR%Content", "/games/Proj/Content", true},
		{"{PROJECT}Saved", "/games/Proj/Saved", true},
		{"%ENGINEDIR%Binaries", "/eng/Binaries", true},
		{"{ENGINE}", "/eng/", true},
		{"a{ENGINE}b%GAMEDIR%c", "a/eng/b/games/Proj/c", true},
		{"%gamedir%{Engine}", "%gamedir%{Engine}", false},
		{"%GAMEDIR", "%GAMEDIR", false},
		{"", "", false},
	};
	for (const FCase& Case : Cases)
	{
		// Unlike the lookups, the expansion writes its output even when it returns false: the text
		// comes through unchanged.
		FString Out = TEXT("stale");
		EXPECT_EQ(FConfigValue::ExpandValueInternal(FString(Case.Saved), Out), Case.bExpanded) << Case.Saved;
		EXPECT_EQ(Out.ToUtf8(), Case.Expanded) << Case.Saved;
		// A value keeps the text as written beside the expanded form, so reading it does not lose
		// the tokens.
		const FConfigValue Value{FString(Case.Saved)};
		EXPECT_EQ(Value.GetSavedValue().ToUtf8(), Case.Saved);
		EXPECT_EQ(Value.GetValue().ToUtf8(), Case.Expanded);
	}
	EXPECT_TRUE(FConfigValue(FString("Same")) == FConfigValue(FString("Same")));
	// Values compare with case, in line with the rule that +Key=A is added next to Key=a.
	EXPECT_FALSE(FConfigValue(FString("Same")) == FConfigValue(FString("same")));
}

TEST_F(ConfigCacheIniTest, CacheNamesAndKeepsFiles)
{
	FPaths::SetProjectSavedDir(TEXT("/proj/Saved"));
	FConfigCacheIni Cache;
	EXPECT_EQ(Cache.GetConfigFilename(TEXT("Engine")).ToUtf8(), "/proj/Saved/Config/LinuxServer/Engine.ini");

	// This reference is held across the many additions below, and its address is compared
	// afterwards.
	FConfigFile& Game = Cache.Add(TEXT("/c/Game.ini"));
	Game.SetString(TEXT("S"), TEXT("K"), TEXT("1"));
	Cache.Add(TEXT("/c/Engine.ini"));
	// Adding more files does not move the ones there.
	for (int32 Index = 0; Index < 50; ++Index)
	{
		Cache.Add(FString::Printf(TEXT("/c/Other%d.ini"), Index));
	}
	EXPECT_EQ(Cache.FindConfigFile(TEXT("/C/GAME.INI")), &Game);
	// File names are listed in the order they were added.
	EXPECT_EQ(Cache.GetFilenames()[0].ToUtf8(), "/c/Game.ini");
	EXPECT_EQ(Cache.GetFilenames()[1].ToUtf8(), "/c/Engine.ini");

	// Replacing a file keeps its object with the new content.
	FConfigFile Replacement;
	Replacement.SetString(TEXT("S"), TEXT("K"), TEXT("2"));
	// Adding under a known path moves the new content into the existing object and returns that
	// same object.
	EXPECT_EQ(&Cache.Add(TEXT("/c/Game.ini"), std::move(Replacement)), &Game);
	FString Value;
	EXPECT_TRUE(Cache.GetString(TEXT("S"), TEXT("K"), Value, TEXT("/c/Game.ini")));
	EXPECT_EQ(Value.ToUtf8(), "2");

	EXPECT_TRUE(Cache.Remove(TEXT("/c/game.ini")));
	// The second call finds nothing and says so. The cache no longer hands out the object, and
	// nothing below uses Game.
	EXPECT_FALSE(Cache.Remove(TEXT("/c/game.ini")));
	EXPECT_EQ(Cache.FindConfigFile(TEXT("/c/Game.ini")), nullptr);
	EXPECT_FALSE(Cache.GetString(TEXT("S"), TEXT("K"), Value, TEXT("/c/Game.ini")));

	// Section pointers stay valid as sections are added.
	FConfigFile File;
	// Kept while fifty more sections are added, to show that growth does not move the first one.
	FConfigSection* First = File.FindOrAddSection(TEXT("First"));
	for (int32 Index = 0; Index < 50; ++Index)
	{
		File.FindOrAddSection(FString::Printf(TEXT("S%d"), Index));
	}
	EXPECT_EQ(File.FindSection(TEXT("first")), First);
}
