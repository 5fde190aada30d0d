/*
 * Checks how a project descriptor is read, written, saved, signed and edited, against exact JSON
 * and error texts. Two helpers go around the project file: one parses text and hands the object to
 * Read, the other runs Write into a string, while the tests of Load and Save use real files in a
 * temporary folder. Reading and writing are not mirror images: the directory lists do not come
 * back as written, and the written version is the latest one whatever was read. The engine and
 * project directories and the saving blocker are shared by the whole process, so tests that change
 * them put them back.
 */
#include "Descriptors/ProjectDescriptor.h"

#include "Dom/JsonObject.h"
#include "FilesTestHelpers.h"
#include "Interfaces/IProjectManager.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FilesTests;

namespace
{
	// Compared byte for byte: tabs, '\n' line ends and no line end after the brace.
	// SigningFollowsTheFileName inserts a member two characters before the end, so the text has to
	// go on ending in exactly "\n}".
	const char* const FreshProjectText =
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"EngineAssociation\": \"\",\n"
		"\t\"Category\": \"\",\n"
		"\t\"Description\": \"\"\n"
		"}";

	// Gives the JSON that Write produces for a project in ProjectDirectory, without touching the
	// project file. The directory matters because the directory lists are written relative to it.
	std::string WriteText(const FProjectDescriptor& Project, const FString& ProjectDirectory)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		Project.Write(*Writer, ProjectDirectory);
		// Write leaves the writer open for its caller, so it is finished before the text is taken.
		Writer->FinishWriter();
		return Text.ToUtf8();
	}

	// Runs Read without Load, so the caller picks ProjectDirectory freely instead of having it
	// follow from a file path. Returns what Read returns.
	bool ReadFromText(const std::string& Json, const FString& ProjectDirectory, FProjectDescriptor& Project, FText& OutFailReason)
	{
		const TSharedPtr<FJsonObject> Object = ParseObject(Json);
		EXPECT_TRUE(Object.IsValid()) << Json;
		// Text that does not parse has already been recorded as a test failure above; the check
		// here keeps the null pointer from being dereferenced.
		return Object.IsValid() && Project.Read(*Object, ProjectDirectory, OutFailReason);
	}

	// Order and duplicates are kept, and std::string compares letter case exactly, so tests can
	// pin the spelling of a name and not just its identity.
	std::vector<std::string> ToUtf8(const TArray<FName>& Names)
	{
		std::vector<std::string> Result;
		for (const FName& Name : Names)
		{
			Result.push_back(Name.ToString().ToUtf8());
		}
		return Result;
	}

	std::vector<std::string> ToUtf8(const TArray<FString>& Strings)
	{
		std::vector<std::string> Result;
		for (const FString& String : Strings)
		{
			Result.push_back(String.ToUtf8());
		}
		return Result;
	}

	// Points the engine and project directories into the test's folder.
	struct FScopedDirectories
	{
		// Temp is used only during construction. Declare this after the FTempDir, so that the
		// paths are reset before the folder they point into goes away.
		explicit FScopedDirectories(const FTempDir& Temp)
		{
			FPaths::SetEngineDir(Temp.File("Engine"));
			FPaths::SetProjectDir(Temp.File("Project"));
		}
		// The paths are global, so without the reset later tests in the same process would still
		// see this test's folders.
		~FScopedDirectories() { FPaths::ResetForTests(); }
	};
}

TEST(ProjectDescriptorFiles, FreshRecordWritesFourMembers)
{
	FTempDir Temp;
	// A default record has no paths to make relative, so any directory would give the same text.
	EXPECT_EQ(WriteText(FProjectDescriptor(), Temp.Dir()), FreshProjectText);
	EXPECT_EQ(FProjectDescriptor::GetExtension().ToUtf8(), "kproject");
	EXPECT_EQ(FProjectDescriptor().FileVersion, FProjectDescriptor::LatestProjectFileVersion);
}

TEST(ProjectDescriptorFiles, FileVersionRules)
{
	struct FCase
	{
		const char* Json;
		bool bOk;
		// The number stays in the record even when it is refused: version 4 fails and leaves 4.
		// Where no usable number is found, the default 3 remains.
		int32 FileVersionAfter;
		const char* Key;
		const char* Text;
	};
	const char* const Invalid = "File does not have a valid 'FileVersion' number.";
	// Versions 1 to 3 are accepted; 0 and -1 fail with the same key as 4. 'ProjectFileVersion' is
	// used when 'FileVersion' is missing or cannot be turned into a number, as with [1]. The
	// string "2" and true do convert, to 2 and 1. Cut down to 8 bits, 259 would become 3 and pass,
	// which is why it is in the list.
	const FCase Cases[] = {
		{R"({"FileVersion": 3})", true, 3, "", ""},
		{R"({"ProjectFileVersion": 2})", true, 2, "", ""},
		{R"({"FileVersion": [1], "ProjectFileVersion": 1})", true, 1, "", ""},
		{R"({"FileVersion": "2"})", true, 2, "", ""},
		{R"({"FileVersion": 4})", false, 4, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (4) of the file format that we can load (max version: 3)."},
		// The whole number is compared: no narrowing.
		{R"({"FileVersion": 259})", false, 259, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (259) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": 0})", false, 0, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (0) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": -1})", false, -1, "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (-1) of the file format that we can load (max version: 3)."},
		{R"({"FileVersion": [1]})", false, 3, "InvalidProjectFileVersion", Invalid},
		{R"({"FileVersion": true})", true, 1, "", ""},
		{R"({})", false, 3, "InvalidProjectFileVersion", Invalid},
	};
	FTempDir Temp;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FProjectDescriptor Project;
		FText FailReason;
		EXPECT_EQ(ReadFromText(Case.Json, Temp.Dir(), Project, FailReason), Case.bOk);
		EXPECT_EQ(Project.FileVersion, Case.FileVersionAfter);
		// Key and Text are empty in the accepted cases and are not looked at there.
		if (!Case.bOk)
		{
			ExpectText(FailReason, "ProjectDescriptor", Case.Key, Case.Text);
		}
	}
}

TEST(ProjectDescriptorFiles, FileWithOnlyAVersionLoadsAsAFreshRecord)
{
	FTempDir Temp;
	WriteBytes(Temp.StdFile("Only.kproject"), R"({"FileVersion": 3})");
	FProjectDescriptor Project;
	// Set beforehand to show that a successful Load leaves the caller's text alone.
	FText FailReason = FText::FromString(TEXT("untouched"));
	ASSERT_TRUE(Project.Load(Temp.File("Only.kproject"), FailReason));
	EXPECT_EQ(FailReason.ToString().ToUtf8(), "untouched");
	EXPECT_EQ(WriteText(Project, Temp.Dir()), FreshProjectText);
	EXPECT_EQ(Project.TolvarSampleNameHash, 0u);
	EXPECT_FALSE(Project.bEnterprise);
	EXPECT_TRUE(Project.PreBuildSteps.IsEmpty());
}

TEST(ProjectDescriptorFiles, LoadFailuresArePlainTexts)
{
	FTempDir Temp;
	// The trailing comma makes this invalid JSON. The three files all exist, so they have to fail
	// at reading and not at opening.
	WriteBytes(Temp.StdFile("Broken.kproject"), "{\"FileVersion\": 3,}");
	WriteBytes(Temp.StdFile("Array.kproject"), "[]");
	WriteBytes(Temp.StdFile("Empty.kproject"), "");
	// The texts are std::string because they contain the temporary folder's path, known only at
	// run time.
	const struct
	{
		std::string File;
		std::string Text;
	} Cases[] = {
		{Temp.StdFile("Missing.kproject"), "Failed to open descriptor file " + Temp.StdFile("Missing.kproject")},
		// The reader's own reason is not part of the text.
		{Temp.StdFile("Broken.kproject"), "Failed to read file " + Temp.StdFile("Broken.kproject")},
		{Temp.StdFile("Array.kproject"), "Failed to read file " + Temp.StdFile("Array.kproject")},
		{Temp.StdFile("Empty.kproject"), "Failed to read file " + Temp.StdFile("Empty.kproject")},
	};
	for (const auto& Case : Cases)
	{
		FProjectDescriptor Project;
		FText FailReason;
		EXPECT_FALSE(Project.Load(FString(Case.File.c_str()), FailReason));
		// Namespace and key are empty because these texts are not localizable, unlike the version
		// errors of the same class, which carry the ProjectDescriptor namespace.
		ExpectText(FailReason, "", "", Case.Text.c_str());
		EXPECT_FALSE(FailReason.IsFromLocalizableSource());
	}
}

TEST(ProjectDescriptorFiles, NestedReadersEndTheReadWithTheirText)
{
	FTempDir Temp;
	struct FCase
	{
		const char* Json;
		const char* Namespace;
		const char* Key;
	};
	// The first module has no 'Name' and the plugin reference has no 'Enabled'. The error keeps
	// the namespace of the reader that found it, so a caller can tell it from the project's own
	// errors.
	const FCase Cases[] = {
		{R"({"FileVersion": 3, "Modules": [{"Type": "Runtime"}], "Category": "after"})", "ModuleDescriptor", "ModuleWithoutAName"},
		{R"({"FileVersion": 3, "Plugins": [{"Name": "A"}]})", "PluginDescriptor", "PluginReferenceWithoutEnabled"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FProjectDescriptor Project;
		FText FailReason;
		EXPECT_FALSE(ReadFromText(Case.Json, Temp.Dir(), Project, FailReason));
		EXPECT_EQ(FailReason.GetNamespace().ToUtf8(), Case.Namespace);
		EXPECT_EQ(FailReason.GetKey().ToUtf8(), Case.Key);
	}
}

TEST(ProjectDescriptorFiles, ListedPluginDirectoriesReadAsTheRemappedFolder)
{
	FTempDir Temp;
	FScopedDirectories Directories(Temp);
	// Joined as plain text, so the ".." stays in the expected path and is not resolved.
	const std::string Remapped = FPaths::ProjectDir().ToUtf8() + "../RemappedPlugins/";

	FText FailReason;
	FProjectDescriptor Listed;
	// The three elements, the number included, give a single entry: the remapped folder stands in
	// for the whole list.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "AdditionalPluginDirectories": ["/a", "/b", 7]})", Temp.Dir(), Listed, FailReason));
	EXPECT_EQ(ToUtf8(Listed.AdditionalPluginDirectories), (std::vector<std::string>{Remapped}));

	// A list held before the read is replaced, not added to.
	FProjectDescriptor Replaced;
	Replaced.AdditionalPluginDirectories.Add(TEXT("/before"));
	// One element of any kind is enough to bring in the remapped folder; here it is a null.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "AdditionalPluginDirectories": [null]})", Temp.Dir(), Replaced, FailReason));
	EXPECT_EQ(ToUtf8(Replaced.AdditionalPluginDirectories), (std::vector<std::string>{Remapped}));

	// An empty array, an absent member and a plain string all leave the list empty. The last text
	// shows that root directories in the file are passed over.
	for (const char* Json : {R"({"FileVersion": 3, "AdditionalPluginDirectories": []})", R"({"FileVersion": 3})",
			 R"({"FileVersion": 3, "AdditionalPluginDirectories": "/a"})",
			 R"({"FileVersion": 3, "AdditionalRootDirectories": ["/roots"]})"})
	{
		FProjectDescriptor Project;
		ASSERT_TRUE(ReadFromText(Json, Temp.Dir(), Project, FailReason)) << Json;
		EXPECT_TRUE(Project.AdditionalPluginDirectories.IsEmpty()) << Json;
		EXPECT_TRUE(Project.AdditionalRootDirectories.IsEmpty()) << Json;
	}
}

TEST(ProjectDescriptorFiles, RootDirectoriesAreWrittenButNotReadBack)
{
	FTempDir Temp;
	FScopedDirectories Directories(Temp);
	const FString ProjectFile = Temp.File("Project/Roots.kproject");
	// Save fails when the folder does not exist, so the file is put in place first.
	WriteBytes(ProjectFile.ToUtf8(), "");

	FProjectDescriptor Project;
	ASSERT_TRUE(Project.AddRootDirectory(Temp.File("SharedRoot")));
	FText FailReason;
	ASSERT_TRUE(Project.Save(ProjectFile, FailReason)) << FailReason.ToString().ToUtf8();
	// SharedRoot lies beside the Project folder, so the absolute path that was added is written as
	// one step up from the project file's folder.
	EXPECT_NE(ReadBytes(ProjectFile.ToUtf8()).find("\t\"AdditionalRootDirectories\": [\n\t\t\"../SharedRoot\"\n\t]"), std::string::npos);

	FProjectDescriptor Loaded;
	ASSERT_TRUE(Loaded.Load(ProjectFile, FailReason));
	EXPECT_TRUE(Loaded.AdditionalRootDirectories.IsEmpty());
}

TEST(ProjectDescriptorFiles, TargetPlatformsAndPlatformFolders)
{
	FTempDir Temp;
	// Only two of these should add a name beyond the listed ones in each case. NotAPlatform is
	// unknown, Mac directly under Platforms is a file, and the Mac folder inside Windows is one
	// level too deep. The lower-case linuxserver folder has to come out as "LinuxServer".
	std::filesystem::create_directories(Temp.StdFile("P/Platforms/Windows"));
	std::filesystem::create_directories(Temp.StdFile("P/Platforms/NotAPlatform"));
	std::filesystem::create_directories(Temp.StdFile("P/Platforms/linuxserver"));
	std::filesystem::create_directories(Temp.StdFile("P/Platforms/Android"));
	std::filesystem::create_directories(Temp.StdFile("P/Platforms/Windows/Mac"));
	WriteBytes(Temp.StdFile("P/Platforms/Mac"), "a file, not a folder");

	struct FCase
	{
		const char* Json;
		std::vector<std::string> Expected;
	};
	// In the first case the folders give Android, LinuxServer and Windows; LinuxServer is already
	// listed, so just Android and Windows are added. In the second, null, [] and {} are skipped,
	// leaving Mac and Windows, and the folders then add Android and LinuxServer.
	const FCase Cases[] = {
		// Listed ones first, duplicates kept; then known platforms that have a folder, in folder order.
		{R"({"FileVersion": 3, "TargetPlatforms": ["Linux", "Linux", "LinuxServer"]})", {"Linux", "Linux", "LinuxServer", "Android", "Windows"}},
		{R"({"FileVersion": 3, "TargetPlatforms": ["Mac", null, [], {}, "Windows"]})", {"Mac", "Windows", "Android", "LinuxServer"}},
		// Without listed platforms the folder is not looked at.
		{R"({"FileVersion": 3, "TargetPlatforms": []})", {}},
		{R"({"FileVersion": 3})", {}},
		{R"({"FileVersion": 3, "TargetPlatforms": "Linux"})", {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		// The file has to lie in P, since Load looks for Platforms beside the project file.
		WriteBytes(Temp.StdFile("P/Game.kproject"), Case.Json);
		FProjectDescriptor Project;
		FText FailReason;
		ASSERT_TRUE(Project.Load(Temp.File("P/Game.kproject"), FailReason)) << FailReason.ToString().ToUtf8();
		EXPECT_EQ(ToUtf8(Project.TargetPlatforms), Case.Expected);
	}

	// The folders looked at are those of the directory passed to Read.
	FProjectDescriptor Elsewhere;
	FText FailReason;
	// Platforms lies under P and not directly in Temp, so nothing is added to the listed Linux.
	ASSERT_TRUE(ReadFromText(R"({"FileVersion": 3, "TargetPlatforms": ["Linux"]})", Temp.Dir(), Elsewhere, FailReason));
	EXPECT_EQ(ToUtf8(Elsewhere.TargetPlatforms), (std::vector<std::string>{"Linux"}));
}

TEST(ProjectDescriptorFiles, SigningFollowsTheFileName)
{
	FTempDir Temp;
	FScopedDirectories Directories(Temp);
	const FString ProjectFile = Temp.File("Project/Sample.kproject");
	WriteBytes(ProjectFile.ToUtf8(), "");

	FProjectDescriptor Project;
	EXPECT_FALSE(Project.IsSigned(ProjectFile));
	// An unsigned record is not signed for a path without a file name either.
	EXPECT_FALSE(Project.IsSigned(Temp.File("Project/")));
	// An unsigned record has hash 0, and the member is then left out altogether.
	EXPECT_EQ(WriteText(Project, Temp.Dir()).find("TolvarSampleNameHash"), std::string::npos);

	Project.Sign(ProjectFile);
	// The number is fixed because saved projects carry it: a change to the hash would make files
	// signed earlier count as unsigned.
	EXPECT_EQ(Project.TolvarSampleNameHash, 1247239984u);
	EXPECT_TRUE(Project.IsSigned(ProjectFile));
	// Folder and letter case do not count, so a signed project can be moved; a new name or an
	// added ".bak" ends the match.
	EXPECT_TRUE(Project.IsSigned(FString(TEXT("/elsewhere/SAMPLE.kProject"))));
	EXPECT_TRUE(Project.IsSigned(FString(TEXT("Sample.kproject"))));
	EXPECT_FALSE(Project.IsSigned(FString(TEXT("/elsewhere/Renamed.kproject"))));
	EXPECT_FALSE(Project.IsSigned(FString(TEXT("/elsewhere/Sample.kproject.bak"))));

	FText FailReason;
	ASSERT_TRUE(Project.Save(ProjectFile, FailReason));
	// size() - 2 is the place just before the closing "\n}", so the new member is expected right
	// after Description. The hash is written as a string, and the load below turns it back into a
	// number.
	EXPECT_EQ(ReadBytes(ProjectFile.ToUtf8()),
		std::string(FreshProjectText).insert(std::string(FreshProjectText).size() - 2, ",\n\t\"TolvarSampleNameHash\": \"1247239984\""));

	FProjectDescriptor Loaded;
	ASSERT_TRUE(Loaded.Load(ProjectFile, FailReason));
	EXPECT_EQ(Loaded.TolvarSampleNameHash, 1247239984u);
	EXPECT_TRUE(Loaded.IsSigned(ProjectFile));
}

TEST(ProjectDescriptorFiles, SaveWhileBlockedWritesNothing)
{
	FTempDir Temp;
	const std::string Path = Temp.StdFile("Blocked.kproject");
	// The odd spacing, the lower version and the unknown member would all change if Save rewrote
	// the file, so a comparison shows any write.
	const std::string Original = "{ \"FileVersion\": 2, \"Unknown\": true }";
	WriteBytes(Path, Original);

	FProjectDescriptor Project;
	Project.Description = TEXT("changed");
	// The blocker sits in the shared project manager and stops every Save until it is removed
	// under the same name. The checks up to the removal are EXPECT, because an ASSERT would return
	// early and leave saving blocked for later tests.
	IProjectManager::Get().AddProjectSavingBlocker(FName(TEXT("FilesTest")));
	FText FailReason;
	EXPECT_FALSE(Project.Save(FString(Path.c_str()), FailReason));
	ExpectText(FailReason, "ProjectDescriptor", "FailedToWriteOutputFileSuppressed",
		("Failed to write output file '" + Path + "'. Project file saving is suppressed.").c_str());
	EXPECT_EQ(ReadBytes(Path), Original);
	// A path with no file yet is refused as well, and no empty file is left behind.
	EXPECT_FALSE(Project.Save(Temp.File("New.kproject"), FailReason));
	EXPECT_FALSE(std::filesystem::exists(Temp.StdFile("New.kproject")));

	IProjectManager::Get().RemoveProjectSavingBlocker(FName(TEXT("FilesTest")));
	// The same record and path now succeed, so the blocker alone caused the refusals.
	EXPECT_TRUE(Project.Save(FString(Path.c_str()), FailReason));
	EXPECT_NE(ReadBytes(Path).find("\"Description\": \"changed\""), std::string::npos);
}

TEST(ProjectDescriptorFiles, FailedWriteLeavesTheOldFileByteForByte)
{
	FTempDir Temp;
	const std::string Path = Temp.StdFile("ReadOnly.kproject");
	const std::string Original = "{\n\t\"FileVersion\": 3,\n\t\"Category\": \"old\"\n}";
	WriteBytes(Path, Original);
	MakeReadOnly(Path);

	FProjectDescriptor Project;
	Project.Category = TEXT("new");
	FText FailReason;
	EXPECT_FALSE(Project.Save(FString(Path.c_str()), FailReason));
	ExpectText(FailReason, "ProjectDescriptor", "FailedToWriteOutputFile",
		("Failed to write output file '" + Path + "'. Perhaps the file is Read-Only?").c_str());
	// The old bytes must survive a failed save, so the target may not be emptied before the write
	// is known to work.
	EXPECT_EQ(ReadBytes(Path), Original);

	// A missing folder is reported under the same key as a read-only file; Save does not create
	// it.
	EXPECT_FALSE(Project.Save(Temp.File("No/Such/Folder.kproject"), FailReason));
	EXPECT_EQ(FailReason.GetKey().ToUtf8(), "FailedToWriteOutputFile");
}

TEST(ProjectDescriptorFiles, FullRecordWrite)
{
	FTempDir Temp;
	const FString ProjectDirectory = Temp.File("Game");
	FProjectDescriptor Project;
	Project.EngineAssociation = TEXT("1.0");
	Project.Category = TEXT("Games");
	// The tab and the quotes have to be escaped in the file and restored on reading.
	Project.Description = TEXT("Tab\there \"quoted\"");
	Project.bDisableEnginePluginsByDefault = true;
	Project.bEnterprise = true;
	Project.Modules.Add(FModuleDescriptor(FName(TEXT("Game")), EHostType::Runtime, ELoadingPhase::Default));
	Project.Plugins.Add(FPluginReferenceDescriptor(TEXT("Ref"), true));
	// One directory inside the project and one beside it, to give both a plain relative path and
	// one that starts with "..".
	Project.AdditionalPluginDirectories = {Temp.File("Game/Extra/Plugins"), Temp.File("Outside")};
	Project.AdditionalRootDirectories = {Temp.File("Roots")};
	Project.TargetPlatforms = {FName(TEXT("Linux")), FName(TEXT("LinuxServer"))};
	// Above 2147483647, the largest int32, so a signed conversion on the way out or back would
	// show.
	Project.TolvarSampleNameHash = 4000000000u;
	Project.PostBuildSteps.CommandsByHostPlatform.Add(FString(TEXT("Linux")), TArray<FString>{TEXT("echo a"), TEXT("echo b")});

	// Fixes the order of the members as well as their layout. PreBuildSteps is empty and therefore
	// absent, and the brace of PostBuildSteps goes on its own line while arrays open on the line
	// of their name.
	const std::string Expected =
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"EngineAssociation\": \"1.0\",\n"
		"\t\"Category\": \"Games\",\n"
		"\t\"Description\": \"Tab\\there \\\"quoted\\\"\",\n"
		"\t\"DisableEnginePluginsByDefault\": true,\n"
		"\t\"Enterprise\": true,\n"
		"\t\"Modules\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Game\",\n"
		"\t\t\t\"Type\": \"Runtime\",\n"
		"\t\t\t\"LoadingPhase\": \"Default\"\n"
		"\t\t}\n"
		"\t],\n"
		"\t\"Plugins\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Ref\",\n"
		"\t\t\t\"Enabled\": true\n"
		"\t\t}\n"
		"\t],\n"
		"\t\"AdditionalPluginDirectories\": [\n"
		"\t\t\"Extra/Plugins\",\n"
		"\t\t\"../Outside\"\n"
		"\t],\n"
		"\t\"AdditionalRootDirectories\": [\n"
		"\t\t\"../Roots\"\n"
		"\t],\n"
		"\t\"TargetPlatforms\": [\n"
		"\t\t\"Linux\",\n"
		"\t\t\"LinuxServer\"\n"
		"\t],\n"
		"\t\"TolvarSampleNameHash\": \"4000000000\",\n"
		"\t\"PostBuildSteps\":\n"
		"\t{\n"
		"\t\t\"Linux\": [\n"
		"\t\t\t\"echo a\",\n"
		"\t\t\t\"echo b\"\n"
		"\t\t]\n"
		"\t}\n"
		"}";
	EXPECT_EQ(WriteText(Project, ProjectDirectory), Expected);
	// The project directory may be given with its trailing '/'.
	EXPECT_EQ(WriteText(Project, ProjectDirectory + TEXT("/")), Expected);

	// Read back: everything but the directories comes back, and writing again is stable.
	FProjectDescriptor Loaded;
	FText FailReason;
	ASSERT_TRUE(ReadFromText(Expected, ProjectDirectory, Loaded, FailReason)) << FailReason.ToString().ToUtf8();
	EXPECT_EQ(Loaded.TolvarSampleNameHash, 4000000000u);
	EXPECT_TRUE(Loaded.bEnterprise && Loaded.bDisableEnginePluginsByDefault);
	EXPECT_EQ(Loaded.Description.ToUtf8(), "Tab\there \"quoted\"");
	EXPECT_EQ(Loaded.Modules.Num(), 1);
	EXPECT_EQ(Loaded.Plugins.Num(), 1);
	EXPECT_EQ(ToUtf8(Loaded.TargetPlatforms), (std::vector<std::string>{"Linux", "LinuxServer"}));
	// Put back by hand, because reading turns the plugin list into the remapped folder and leaves
	// the root list empty. With both restored, the second write has to match the first.
	Loaded.AdditionalPluginDirectories = Project.AdditionalPluginDirectories;
	Loaded.AdditionalRootDirectories = Project.AdditionalRootDirectories;
	EXPECT_EQ(WriteText(Loaded, ProjectDirectory), Expected);
}

TEST(ProjectDescriptorFiles, MakePathRelativeToProject)
{
	FProjectDescriptor Project;
	struct FCase
	{
		const TCHAR* Dir;
		const TCHAR* ProjectDirectory;
		const char* Expected;
	};
	// The trailing '/' makes no difference. From /work/Game to /other/Place the path climbs out of
	// Game and out of work, which gives two "..".
	const FCase Cases[] = {
		{TEXT("/work/Game/Plugins/Extra"), TEXT("/work/Game"), "Plugins/Extra"},
		{TEXT("/work/Game/Plugins/Extra"), TEXT("/work/Game/"), "Plugins/Extra"},
		{TEXT("/work/Shared"), TEXT("/work/Game"), "../Shared"},
		{TEXT("/other/Place"), TEXT("/work/Game"), "../../other/Place"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Project.MakePathRelativeToProject(Case.Dir, Case.ProjectDirectory).ToUtf8(), Case.Expected)
			<< FString(Case.Dir).ToUtf8() << " from " << FString(Case.ProjectDirectory).ToUtf8();
	}
}

TEST(ProjectDescriptorFiles, PluginDirectoryEdits)
{
	FTempDir Temp;
	FScopedDirectories Directories(Temp);
	FProjectDescriptor Project;

	// Directories searched anyway are not added.
	EXPECT_FALSE(Project.AddPluginDirectory(FPaths::ProjectPluginsDir() + TEXT("Sub")));
	EXPECT_FALSE(Project.AddPluginDirectory(FPaths::EnginePluginsDir()));
	EXPECT_TRUE(Project.AdditionalPluginDirectories.IsEmpty());

	EXPECT_TRUE(Project.AddPluginDirectory(Temp.Dir() + TEXT("/Outside")));
	// Differs from the entry just added only in letter case, so it is a duplicate and the list
	// keeps the first spelling.
	EXPECT_FALSE(Project.AddPluginDirectory(Temp.Dir() + TEXT("/OUTSIDE")));
	// A relative directory is accepted as it comes, but cannot be removed.
	EXPECT_TRUE(Project.AddPluginDirectory(TEXT("relative/Plugins")));
	EXPECT_FALSE(Project.RemovePluginDirectory(TEXT("relative/Plugins")));
	EXPECT_EQ(Project.AdditionalPluginDirectories.Num(), 2);

	// Removal ignores letter case too. The second call finds nothing left and returns false.
	EXPECT_TRUE(Project.RemovePluginDirectory(Temp.Dir() + TEXT("/outside")));
	EXPECT_FALSE(Project.RemovePluginDirectory(Temp.Dir() + TEXT("/outside")));
	EXPECT_EQ(ToUtf8(Project.AdditionalPluginDirectories), (std::vector<std::string>{"relative/Plugins"}));
}

TEST(ProjectDescriptorFiles, RootDirectoryEdits)
{
	FTempDir Temp;
	FScopedDirectories Directories(Temp);
	FProjectDescriptor Project;

	// Root directories have to be absolute, unlike plugin directories, which are also accepted
	// when relative.
	EXPECT_FALSE(Project.AddRootDirectory(TEXT("relative/Root")));
	// Folders inside the engine or the project directory are refused, because those two are roots
	// already.
	EXPECT_FALSE(Project.AddRootDirectory(FPaths::EngineDir() + TEXT("Content")));
	EXPECT_FALSE(Project.AddRootDirectory(FPaths::ProjectDir() + TEXT("Content")));
	EXPECT_TRUE(Project.AddRootDirectory(Temp.Dir() + TEXT("/Root")));
	EXPECT_FALSE(Project.AddRootDirectory(Temp.Dir() + TEXT("/root")));
	EXPECT_FALSE(Project.RemoveRootDirectory(TEXT("Root")));
	// Added as "/Root", refused a second time as "/root" and removed as "/ROOT": the three
	// spellings mean one entry.
	EXPECT_TRUE(Project.RemoveRootDirectory(Temp.Dir() + TEXT("/ROOT")));
	EXPECT_TRUE(Project.AdditionalRootDirectories.IsEmpty());
}

TEST(ProjectDescriptorFiles, TargetPlatformEditsAndPluginLookup)
{
	FProjectDescriptor Project;
	Project.UpdateSupportedTargetPlatforms(FName(TEXT("Linux")), true);
	// Matches the Linux already there, so nothing is added and the first spelling stays.
	Project.UpdateSupportedTargetPlatforms(FName(TEXT("linux")), true);
	Project.UpdateSupportedTargetPlatforms(FName(TEXT("Mac")), true);
	EXPECT_EQ(ToUtf8(Project.TargetPlatforms), (std::vector<std::string>{"Linux", "Mac"}));
	// Added directly to make a duplicate that UpdateSupportedTargetPlatforms would not create.
	// Removal has to take out both, not just the first.
	Project.TargetPlatforms.Add(FName(TEXT("Linux")));
	Project.UpdateSupportedTargetPlatforms(FName(TEXT("LINUX")), false);
	EXPECT_EQ(ToUtf8(Project.TargetPlatforms), (std::vector<std::string>{"Mac"}));

	Project.Plugins.Add(FPluginReferenceDescriptor(TEXT("Alpha"), true));
	Project.Plugins.Add(FPluginReferenceDescriptor(TEXT("Beta"), false));
	Project.Plugins.Add(FPluginReferenceDescriptor(TEXT("beta"), true));
	EXPECT_EQ(Project.FindPluginReferenceIndex(TEXT("alpha")), 0);
	// Indexes 1 and 2 both match without regard to case; the first one wins.
	EXPECT_EQ(Project.FindPluginReferenceIndex(TEXT("BETA")), 1);
	EXPECT_EQ(Project.FindPluginReferenceIndex(TEXT("Gamma")), -1);
	EXPECT_EQ(Project.FindPluginReferenceIndex(TEXT("")), -1);
}

TEST(ProjectDescriptorFiles, ReadingNeverCrashesOnMembersOfTheWrongKind)
{
	FTempDir Temp;
	FScopedDirectories Directories(Temp);
	const char* const Members[] = {"EngineAssociation", "Category", "Description", "Enterprise", "DisableEnginePluginsByDefault",
		"Modules", "Plugins", "AdditionalPluginDirectories", "AdditionalRootDirectories", "TargetPlatforms",
		"TolvarSampleNameHash", "PreBuildSteps", "PostBuildSteps"};
	// Crossed with the members above this gives 13 x 10 = 130 texts. 1e300 and "99999999999" are
	// too large for the 32-bit hash, and the mixed array puts wrong kinds inside lists.
	const char* const Values[] = {"null", "false", "-1", "1e300", "\"\"", "\"99999999999\"", "[]", "[null, 1, \"a\", {}, []]",
		"{}", "{\"Linux\": [1, \"a\"]}"};
	for (const char* Member : Members)
	{
		for (const char* Value : Values)
		{
			const std::string Json = std::string("{\"FileVersion\": 3, \"") + Member + "\": " + Value + "}";
			FProjectDescriptor Project;
			FText FailReason;
			// The result is ignored on purpose: some texts are refused, and even a record that was
			// left half read must still be writable.
			ReadFromText(Json, Temp.Dir(), Project, FailReason);
			EXPECT_FALSE(WriteText(Project, Temp.Dir()).empty()) << Json;
		}
	}
}

TEST(ProjectDescriptorFiles, WriteAlwaysStatesTheLatestVersion)
{
	FProjectDescriptor Project;
	FText FailReason;
	// Nothing here uses the disk, so "/p" need not exist.
	ASSERT_TRUE(ReadFromText(R"({"ProjectFileVersion": 2})", TEXT("/p"), Project, FailReason));
	EXPECT_EQ(Project.FileVersion, 2);
	// The record still holds 2, yet the text says 3: Write states the version of the format it
	// produces, not the one that was read.
	EXPECT_EQ(WriteText(Project, TEXT("/p")), FreshProjectText);

	// Flags are written only when set, never as false.
	Project.bDisableEnginePluginsByDefault = true;
	Project.bEnterprise = true;
	EXPECT_EQ(WriteText(Project, TEXT("/p")),
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"EngineAssociation\": \"\",\n"
		"\t\"Category\": \"\",\n"
		"\t\"Description\": \"\",\n"
		"\t\"DisableEnginePluginsByDefault\": true,\n"
		"\t\"Enterprise\": true\n"
		"}");
}
