// DescriptorTool's descriptor commands run as a separate process: check reads
// descriptors with their own records, write prints a descriptor as its record
// writes it (and writing that text again changes nothing), update rewrites a
// plugin file in place.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

// Builds small descriptor files in a folder of its own for each test, runs the real tool on them
// as a child process and compares exit status, both output streams and the files left behind.
// MakeFile supplies the inputs, Run starts the tool and collects its streams through files, and
// ReadAll reads bytes back. Expected messages hold exact line and column numbers, so changing the
// spacing of an input text changes the expected output too. Exit status 0 stands for success, 1
// for a problem found and 2 for a wrong command line.
extern char** environ;

namespace
{
	// Status stays -1 when the tool could not be started or ended by a signal. An exit status lies
	// between 0 and 255, so -1 cannot be mistaken for one.
	struct FToolRun
	{
		int Status = -1;
		std::string Out;
		std::string Err;
	};

	std::string ReadAll(const std::filesystem::path& Path)
	{
		// Binary mode keeps the bytes as they are, which the byte-for-byte comparisons need. A
		// file that cannot be opened reads as an empty string.
		std::ifstream Stream(Path, std::ios::binary);
		std::ostringstream Contents;
		Contents << Stream.rdbuf();
		return Contents.str();
	}

	class DescriptorCommandsTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
			// Naming the folder after the running test keeps tests apart. Clearing it first
			// removes what an interrupted run may have left.
			Folder = std::filesystem::path(KX_TEST_BINARY_DIR) / "DescriptorCommandsTests" / Info->name();
			std::filesystem::remove_all(Folder);
			std::filesystem::create_directories(Folder);
		}

		void TearDown() override
		{
			std::error_code Error;
			// Some tests take away write permission, and files in a locked folder cannot be
			// deleted. An entry gets its permissions back before the iterator steps into it. The
			// error_code overloads keep a cleanup problem from throwing.
			for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder, Error))
			{
				std::filesystem::permissions(Entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
			}
			std::filesystem::remove_all(Folder, Error);
		}

		std::string MakeFile(const std::string& Name, const std::string& Bytes) const
		{
			const std::filesystem::path Path = Folder / Name;
			// Lets a name such as "Game/Game.kproject" bring its own folders.
			std::filesystem::create_directories(Path.parent_path());
			// The temporary stream is closed at the end of this statement, so the bytes are in the
			// file before the tool starts. An existing file is replaced, which tests use to put an
			// original text back.
			std::ofstream(Path, std::ios::binary) << Bytes;
			return Path.string();
		}

		// Runs the tool with its output streams sent to files of the test folder.
		FToolRun Run(const std::vector<std::string>& Arguments) const
		{
			// The same two files serve every run of a test. O_TRUNC below empties them, so a
			// result holds the output of its own run alone.
			const std::string OutPath = (Folder / "tool.out").string();
			const std::string ErrPath = (Folder / "tool.err").string();
			posix_spawn_file_actions_t Actions;
			posix_spawn_file_actions_init(&Actions);
			// Descriptors 1 and 2 are the child's standard output and error. Files are used
			// instead of pipes, so the child cannot block on a full pipe while the test waits for
			// it.
			posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

			// Storage has to be complete before pointers into it are taken, since adding strings
			// later could move them. The first element is the program path, as argv[0].
			std::vector<std::string> Storage = {KX_DESCRIPTOR_TOOL_PATH};
			Storage.insert(Storage.end(), Arguments.begin(), Arguments.end());
			std::vector<char*> Argv;
			for (std::string& Argument : Storage)
			{
				Argv.push_back(Argument.data());
			}
			// The argument array must end with a null pointer.
			Argv.push_back(nullptr);

			FToolRun Result;
			pid_t Child = 0;
			// posix_spawn returns the error number itself instead of setting errno, and takes the
			// program by path without searching PATH. The environment is passed on unchanged.
			const int SpawnError = posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
			posix_spawn_file_actions_destroy(&Actions);
			if (SpawnError != 0)
			{
				ADD_FAILURE() << "posix_spawn failed: " << SpawnError;
				return Result;
			}
			int WaitStatus = 0;
			// The output files are complete only once the child has ended, so the wait comes
			// before they are read.
			waitpid(Child, &WaitStatus, 0);
			EXPECT_TRUE(WIFEXITED(WaitStatus)) << "the tool did not exit normally";
			// WEXITSTATUS has a meaning only after a normal exit. A crash is recorded as a failure
			// above and gives -1 here.
			Result.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
			Result.Out = ReadAll(OutPath);
			Result.Err = ReadAll(ErrPath);
			return Result;
		}

		std::filesystem::path Folder;
	};

	// What write prints for a plugin that sets nothing but its version: the listed members appear
	// with their empty or false defaults, and no newline follows the closing brace.
	const char* const FreshPluginText =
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

	// A plugin that sets most of what a descriptor can hold, with legacy
	// members the writer replaces.
	const char* const RichPlugin = R"({
		"PluginFileVersion": 2,
		"Version": 12, "VersionName": "1.2", "FriendlyName": "Rich \u00e9", "Description": "Tab\there",
		"CategoryPath": "\"Quoted\"", "CreatedBy": "Me", "EngineVersion": "1.0.0",
		"SupportedTargetPlatforms": ["Linux", "LinuxServer"], "CanBeUsedWithKarvexHeaderTool": true,
		"Modules": [
			{"Name": "RichRuntime", "Type": "runtime", "LoadingPhase": "PreDefault", "WhitelistPlatforms": ["Linux"]},
			{"Name": "RichServer", "Type": "ServerOnly", "TargetDenyList": ["Client"]}
		],
		"LocalizationTargets": [{"Name": "Rich", "LoadingPolicy": "game"}],
		"MirelScope": "publicapi", "EnabledByDefault": false, "CanContainContent": true, "NoCode": true, "Hidden": true,
		"PreBuildSteps": {"Linux": ["echo one", "echo two"]},
		"Plugins": [{"Name": "Other", "Enabled": true, "Optional": true, "Version": 3}],
		"DisallowedPlugins": ["Forbidden"]
	})";

	// The project counterpart of RichPlugin. It gives its version as "ProjectFileVersion" 1 and
	// fills lists, objects and escaped quotes, so the round trip covers more than the plain
	// members.
	const char* const RichProject = R"({
		"ProjectFileVersion": 1, "EngineAssociation": "1.0", "Category": "Games", "Description": "A \"rich\" project",
		"Enterprise": true, "DisableEnginePluginsByDefault": true,
		"Modules": [{"Name": "Game", "Type": "Runtime"}],
		"Plugins": [{"Name": "Arena", "Enabled": false, "Description": "off"}],
		"AdditionalPluginDirectories": ["/anywhere/Plugins"],
		"TargetPlatforms": ["LinuxServer", "Linux"],
		"TolvarSampleNameHash": "305419896",
		"PostBuildSteps": {"Linux": ["make"]}
	})";
}

TEST_F(DescriptorCommandsTest, WriteIsStableOverARoundTrip)
{
	// The made files cover rare members, and the samples cover descriptors as they are really
	// used.
	std::vector<std::string> Files = {MakeFile("Rich/Rich.kplugin", RichPlugin), MakeFile("Game/Game.kproject", RichProject)};
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(KX_TEST_SOURCE_DIR) / "Samples"))
	{
		const std::string Extension = Entry.path().extension().string();
		if (Entry.is_regular_file() && (Extension == ".kplugin" || Extension == ".kproject"))
		{
			Files.push_back(Entry.path().string());
		}
	}
	// Two files are made above, so this demands at least two samples. Without it a wrong sample
	// path would go unnoticed and the test would pass on less.
	ASSERT_GE(Files.size(), 4u);

	// Numbers the copies, so that two inputs of the same type do not share a path:
	// Copy0/Copy.kplugin, Copy1/Copy.kproject and so on.
	int32_t Index = 0;
	for (const std::string& File : Files)
	{
		SCOPED_TRACE(File);
		const FToolRun First = Run({"write", File});
		// ASSERT rather than EXPECT, because the rest of the loop has nothing to work with if the
		// first run failed.
		ASSERT_EQ(First.Status, 0) << First.Err;
		EXPECT_EQ(First.Err, "");
		// front() and back() below must not be called on an empty string.
		ASSERT_FALSE(First.Out.empty());
		EXPECT_EQ(First.Out.front(), '{');
		// The last byte is the brace itself, so write adds no newline of its own.
		EXPECT_EQ(First.Out.back(), '}');

		// The original extension is kept because the tool picks the record by it.
		const std::string Copy = MakeFile("Copy" + std::to_string(Index++) + "/Copy" + std::filesystem::path(File).extension().string(), First.Out);
		const FToolRun Second = Run({"write", Copy});
		ASSERT_EQ(Second.Status, 0) << Second.Err;
		// Compares the second output with the first, not with the input: old member names and
		// layout may change once, but after that the text has to stay the same.
		EXPECT_EQ(Second.Out, First.Out);
	}
}

TEST_F(DescriptorCommandsTest, WritePrintsTheRecordsText)
{
	// "Unknown" does not appear in the expected text. write prints what the record holds, unlike
	// update, which keeps members it does not know.
	const FToolRun Plugin = Run({"write", MakeFile("Bare.kplugin", "{\"FileVersion\": 3, \"Unknown\": 1}")});
	EXPECT_EQ(Plugin.Status, 0);
	EXPECT_EQ(Plugin.Out, FreshPluginText);

	// Version 2 goes in and 3 comes out, as the writer puts its own format version in the text.
	const FToolRun Project = Run({"write", MakeFile("P/Bare.kproject", "{\"FileVersion\": 2, \"AdditionalPluginDirectories\": [\"/x\"]}")});
	EXPECT_EQ(Project.Status, 0);
	// Listed plugin directories read as the remapped folder beside the project.
	EXPECT_EQ(Project.Out,
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"EngineAssociation\": \"\",\n"
		"\t\"Category\": \"\",\n"
		"\t\"Description\": \"\",\n"
		"\t\"AdditionalPluginDirectories\": [\n"
		"\t\t\"../RemappedPlugins/\"\n"
		"\t]\n"
		"}");

	const FToolRun Rich = Run({"write", MakeFile("Rich.kplugin", RichPlugin)});
	EXPECT_EQ(Rich.Status, 0);
	// "CategoryPath" held the word with quotes inside the string; it comes out as "Category" with
	// those quotes stripped.
	EXPECT_NE(Rich.Out.find("\t\"Category\": \"Quoted\",\n"), std::string::npos);
	// The old flag CanBeUsedWithKarvexHeaderTool turns into an entry of this list.
	EXPECT_NE(Rich.Out.find("\t\"SupportedPrograms\": [\n\t\t\"KarvexHeaderTool\"\n\t],\n"), std::string::npos);
	EXPECT_NE(Rich.Out.find("\"PlatformAllowList\": [\n"), std::string::npos);
	// The three old names must be gone as well, otherwise a file could hold the same setting under
	// two names.
	EXPECT_EQ(Rich.Out.find("WhitelistPlatforms"), std::string::npos);
	EXPECT_EQ(Rich.Out.find("CanBeUsedWithKarvexHeaderTool"), std::string::npos);
	EXPECT_EQ(Rich.Out.find("PluginFileVersion"), std::string::npos);
}

TEST_F(DescriptorCommandsTest, CheckUsesEachDescriptorsOwnReader)
{
	const std::string Good = MakeFile("Good.kplugin", "{\"FileVersion\": 3}");
	// The capital letters show that the extension is matched without regard to case: a plain JSON
	// read would have accepted version 4, as it does for Other.json below.
	const std::string Newer = MakeFile("Newer.KPLUGIN", "{\"FileVersion\": 4}");
	const std::string Scope = MakeFile("Scope.kplugin", "{\"FileVersion\": 3, \"MirelScope\": \"Everyone\"}");
	// The comma at column 18 promises another member, but the brace at column 19 follows, hence
	// "Ch: 19" in the expected text.
	const std::string Project = MakeFile("Broken.kproject", "{\"FileVersion\": 3,}");
	// This entry names a file but has no "Descriptor" object; the next manifest differs just by
	// having one.
	const std::string Manifest = MakeFile("List.kpluginmanifest", "{\"Contents\": [{\"File\": \"/a.kplugin\"}]}");
	const std::string GoodManifest = MakeFile("Good.kpluginmanifest", "{\"Contents\": [{\"File\": \"/a.kplugin\", \"Descriptor\": {\"FileVersion\": 1}}]}");
	// Any other file is a plain JSON document: a descriptor's version rules do not apply.
	const std::string Json = MakeFile("Other.json", "{\"FileVersion\": 4}");
	const std::string Missing = (Folder / "Missing.kproject").string();

	// All files go into one run, so this also shows that an error does not stop the files after it
	// and that results keep the order of the arguments.
	const FToolRun Result = Run({"check", Good, Newer, Scope, Project, Manifest, GoodManifest, Json, Missing});
	EXPECT_EQ(Result.Status, 1);
	EXPECT_EQ(Result.Err, "");
	EXPECT_EQ(Result.Out,
		Good + ": ok\n" +
		Newer + ": error: File appears to be in a newer version (4) of the file format that we can load (max version: 3).\n" +
		Scope + ": error: Plugin entry 'MirelScope' specified an unrecognized value 'Everyone'\n" +
		// The project reader's message leaves out the place; check adds the JSON reader's.
		Project + ": error: Failed to read file " + Project + " (String token expected, but not found. Line: 1 Ch: 19)\n" +
		Manifest + ": error: Entry 0 of the manifest ('/a.kplugin') has no 'Descriptor' object.\n" +
		GoodManifest + ": ok\n" +
		Json + ": ok\n" +
		Missing + ": error: Failed to open descriptor file " + Missing + " (No such file or directory)\n");

	// One bad file was enough for status 1 above; with good files only the status is 0.
	EXPECT_EQ(Run({"check", Good, GoodManifest}).Status, 0);
}

TEST_F(DescriptorCommandsTest, WriteAndUpdateReportFailuresOnStandardError)
{
	const std::string Missing = (Folder / "Missing.kplugin").string();
	for (const char* Command : {"write", "update"})
	{
		SCOPED_TRACE(Command);
		// Both commands give the same error text on standard error, which is why one loop can test
		// them.
		const FToolRun Result = Run({Command, Missing});
		EXPECT_EQ(Result.Status, 1);
		// update also reports a result line per file on standard output, while write leaves that
		// stream empty so that no half text reaches a reader.
		EXPECT_EQ(Result.Out, Command == std::string("update") ? Missing + ": left alone (it does not load)\n" : std::string());
		EXPECT_EQ(Result.Err, Missing + ": error: Failed to open descriptor file '" + Missing + "' (No such file or directory)\n");
	}

	const std::string Newer = MakeFile("Newer.kproject", "{\"FileVersion\": 9}");
	// A file of the right type that the loader refuses gives status 1; the wrong types further
	// down give 2.
	const FToolRun Project = Run({"write", Newer});
	EXPECT_EQ(Project.Status, 1);
	EXPECT_EQ(Project.Err, Newer + ": error: File appears to be in a newer version (9) of the file format that we can load (max version: 3).\n");

	// Files these commands do not handle are command-line errors.
	const std::string Json = MakeFile("Plain.json", "{}");
	const std::string Manifest = MakeFile("List.kpluginmanifest", "{\"Contents\": []}");
	const std::string ProjectFile = MakeFile("Game.kproject", "{\"FileVersion\": 3}");
	for (const std::vector<std::string>& Arguments : std::vector<std::vector<std::string>>{
			 {"write", Json}, {"write", Manifest}, {"update", ProjectFile}, {"update", Json}, {"write"}, {"update", Json, Json}})
	{
		// The list mixes wrong file types with a missing argument. All must end before any
		// descriptor text is printed, with the usage on standard error.
		const FToolRun Result = Run(Arguments);
		EXPECT_EQ(Result.Status, 2) << Arguments[0];
		EXPECT_EQ(Result.Out, "");
		EXPECT_NE(Result.Err.find("Usage: DescriptorTool COMMAND"), std::string::npos);
	}
}

TEST_F(DescriptorCommandsTest, UpdateRewritesThePluginFileInPlace)
{
	// The input mixes members the record does not know ("Custom", and "Note" inside a module) with
	// an old version and a missing LoadingPhase, to show what is kept, replaced and added.
	const std::string File = MakeFile("Kept.kplugin",
		"{\"Custom\": [true], \"FileVersion\": 1, \"FriendlyName\": \"Kept\", \"Modules\": [{\"Name\": \"M\", \"Type\": \"Runtime\", \"Note\": \"x\"}],"
		" \"WhitelistPlatforms\": [\"Linux\"]}");
	// Kept for the read-only case at the end, which needs a file that still has something to
	// change.
	const std::string Original = ReadAll(File);
	const FToolRun Result = Run({"update", File});
	EXPECT_EQ(Result.Status, 0) << Result.Err;
	EXPECT_EQ(Result.Out, File + ": rewritten\n");
	EXPECT_EQ(Result.Err, "");
	// Members stay in their first order with "FileVersion" raised from 1 to 3, and missing ones
	// are added after them. "WhitelistPlatforms" stays as it is here because it sits at the top
	// level; inside a module it is replaced, as a later test shows.
	EXPECT_EQ(ReadAll(File),
		"{\n"
		"\t\"Custom\": [ true ],\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"FriendlyName\": \"Kept\",\n"
		"\t\"Modules\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"M\",\n"
		"\t\t\t\"Type\": \"Runtime\",\n"
		"\t\t\t\"Note\": \"x\",\n"
		"\t\t\t\"LoadingPhase\": \"Default\"\n"
		"\t\t}\n"
		"\t],\n"
		"\t\"WhitelistPlatforms\": [\n"
		"\t\t\"Linux\"\n"
		"\t],\n"
		"\t\"Version\": 0,\n"
		"\t\"VersionName\": \"\",\n"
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
		"}");

	// Updating the updated file changes nothing.
	const std::string Updated = ReadAll(File);
	// The plan for an updated file has no changes, so the file is skipped and reported as
	// unchanged.
	const FToolRun Again = Run({"update", File});
	EXPECT_EQ(Again.Status, 0);
	EXPECT_EQ(Again.Out, File + ": unchanged\n");
	EXPECT_EQ(ReadAll(File), Updated);

	// A file that cannot be written stays as it was.
	MakeFile("Kept.kplugin", Original);
	// The original text had to be put back first: the updated file would need no write, and the
	// run would succeed in spite of the mode.
	chmod(File.c_str(), 0444);
	const std::string Before = ReadAll(File);
	const FToolRun ReadOnly = Run({"update", File});
	EXPECT_EQ(ReadOnly.Status, 1);
	// The reason in brackets comes from the tool's own look at the file, and says that the file
	// and not its folder is the obstacle.
	EXPECT_EQ(ReadOnly.Err, File + ": error: Failed to write plugin descriptor file '" + File + "'. Perhaps the file is Read-Only? (the file is read-only)\n");
	EXPECT_EQ(ReadAll(File), Before);
}

namespace
{
	const char* const MistypedPlugin =
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"Version\": \"three\",\n"
		"\t\"Modules\": \"ArenaRules\",\n"
		"\t\"CanContainContent\": true\n"
		"}";
	// Valid, with one member the loader does not know. "Custom" starts at column 46, which the
	// expected note repeats. The single-line layout also means that update has something to
	// rewrite.
	const char* const PlainPlugin = "{ \"FileVersion\": 3, \"FriendlyName\": \"Plain\", \"Custom\": 1 }";
}

TEST_F(DescriptorCommandsTest, ValidatePrintsFindingsLikeACompilerAndExitsByWhatItFound)
{
	const std::string Mistyped = MakeFile("Mistyped.kplugin", MistypedPlugin);
	// "Modles" is one letter away from a known member, which makes it a warning with a suggestion;
	// "Custom" resembles none and is just a note.
	const std::string WarningOnly = MakeFile("Near.kplugin", "{\n\t\"FileVersion\": 3,\n\t\"Modles\": []\n}");
	const std::string Clean = MakeFile("Clean.kplugin", PlainPlugin);

	// The good file comes first, so its note has to appear before the errors and must not turn the
	// result into a success.
	const FToolRun Errors = Run({"validate", Clean, Mistyped});
	EXPECT_EQ(Errors.Status, 1);
	EXPECT_EQ(Errors.Out,
		Clean + ":1:46: note: member 'Custom' is not one the loader reads; update keeps it [/Custom]\n" +
		Mistyped + ":3:13: error: 'Version' should be a number, not a string; the loader reads \"three\" as 0 [/Version]\n" +
		Mistyped + ":4:13: error: 'Modules' should be an array of objects, not a string; the loader ignores it [/Modules]\n");
	EXPECT_EQ(Errors.Err, "");

	// These four runs pin down how severity decides the status: a note passes even under --strict,
	// and a warning passes unless --strict is given.
	EXPECT_EQ(Run({"validate", Clean}).Status, 0);
	EXPECT_EQ(Run({"validate", WarningOnly}).Status, 0);
	EXPECT_EQ(Run({"validate", "--strict", WarningOnly}).Status, 1);
	EXPECT_EQ(Run({"validate", "--strict", Clean}).Status, 0);

	const FToolRun Json = Run({"validate", "--json", WarningOnly});
	EXPECT_EQ(Json.Status, 0);
	// The member is on the third line after one tab, so its column is 2. JSON output carries the
	// code and the pointer as separate fields, and ends with a newline.
	EXPECT_EQ(Json.Out, "{\"file\":\"" + WarningOnly + "\",\"line\":3,\"column\":2,\"pointer\":\"/Modles\",\"severity\":\"warning\","
		"\"code\":\"unknown-member\",\"message\":\"unknown member 'Modles'; did you mean 'Modules'?\"}\n");

	// The loader's failure text as the module gives it; the system's reason for a file that is not there.
	const std::string Missing = (Folder / "Missing.kplugin").string();
	const FToolRun Failed = Run({"validate", Missing});
	EXPECT_EQ(Failed.Status, 1);
	// A file that cannot be opened has no place to point at, so line, column and pointer are left
	// out.
	EXPECT_EQ(Failed.Out, Missing + ": error: Failed to open descriptor file '" + Missing + "' (No such file or directory)\n");

	const std::string PlainJson = MakeFile("Other.json", "{}");
	const FToolRun NotADescriptor = Run({"validate", PlainJson});
	// Unlike write and update, validate treats a wrong file type as a finding, with status 1.
	EXPECT_EQ(NotADescriptor.Status, 1);
	EXPECT_EQ(NotADescriptor.Out, PlainJson + ": error: not a descriptor file (.kplugin, .kproject or .kpluginmanifest)\n");

	for (const std::vector<std::string>& Arguments : std::vector<std::vector<std::string>>{
			 {"validate"}, {"validate", "--strict"}, {"validate", "--frobnicate", Clean},
			 {"validate", "-enginedir=" + (Folder / "NoEngine").string(), Clean}, {"validate", "-project=" + (Folder / "No.kproject").string(), Clean}})
	{
		// The cases are no argument, a flag without a file, an unknown flag, and an engine folder
		// and a project file that do not exist. The usage shown is that of validate itself and not
		// the general list of commands.
		const FToolRun Usage = Run(Arguments);
		EXPECT_EQ(Usage.Status, 2) << Arguments.back();
		EXPECT_NE(Usage.Err.find("Usage: DescriptorTool validate"), std::string::npos);
		EXPECT_EQ(Usage.Out, "");
	}
}

TEST_F(DescriptorCommandsTest, CheckPointsAtValidateForWhatTheLoaderLetThrough)
{
	const std::string Mistyped = MakeFile("Mistyped.kplugin", MistypedPlugin);
	// check asks whether the loader accepts the file, and it does: it reads "three" as 0 and
	// ignores the string in "Modules". Those are the two errors the note counts.
	const FToolRun Result = Run({"check", Mistyped});
	// The loader's answer stays "ok"; the note is on standard error.
	EXPECT_EQ(Result.Status, 0);
	EXPECT_EQ(Result.Out, Mistyped + ": ok\n");
	EXPECT_EQ(Result.Err, Mistyped + ": note: the loader reads it, but validate finds 2 errors in it: DescriptorTool validate " + Mistyped + "\n");
}

TEST_F(DescriptorCommandsTest, ValidateFindsReferencesToPluginsThatAreNotThere)
{
	MakeFile("Engine/Plugins/OnlineCore/OnlineCore.kplugin", "{\"FileVersion\": 3}");
	// "OnlineCore" exists in the engine folder made above. "ArenaRulez" differs by one letter from
	// the plugin made below, so it must be reported with that name as the suggestion.
	const std::string Project = MakeFile("Game/Game.kproject",
		"{\n\t\"FileVersion\": 3,\n\t\"Plugins\": [\n\t\t{ \"Name\": \"OnlineCore\", \"Enabled\": true },\n"
		"\t\t{ \"Name\": \"ArenaRulez\", \"Enabled\": true }\n\t]\n}");
	MakeFile("Game/Plugins/ArenaRules/ArenaRules.kplugin", "{\"FileVersion\": 3}");
	const std::string EngineDir = (Folder / "Engine").string();
	// No finding for OnlineCore shows that the engine folder is searched, and the suggestion shows
	// that the project's Plugins folder is too. The bad value is in the second entry, which has
	// index 1 in the pointer.
	const FToolRun Result = Run({"validate", "-enginedir=" + EngineDir, "-project=" + Project, Project});
	EXPECT_EQ(Result.Status, 1);
	EXPECT_EQ(Result.Out, Project + ":5:13: error: plugin 'ArenaRulez' is not in the engine folder '" + EngineDir +
		"' or the project folder '" + (Folder / "Game").string() + "'; did you mean 'ArenaRules'? [/Plugins/1/Name]\n");
}

TEST_F(DescriptorCommandsTest, HelpIsThereForEveryCommand)
{
	const FToolRun Top = Run({"--help"});
	EXPECT_EQ(Top.Status, 0);
	EXPECT_NE(Top.Out.find("Usage: DescriptorTool COMMAND"), std::string::npos);
	// The short flag, the long flag and the bare command all have to lead to the same text.
	EXPECT_EQ(Run({"-h"}).Out, Top.Out);
	EXPECT_EQ(Run({"help"}).Out, Top.Out);
	// The names are listed by hand, so a new command is covered only once it is added here.
	for (const char* Command : {"check", "validate", "format", "write", "update", "new-plugin", "schema", "help"})
	{
		SCOPED_TRACE(Command);
		const FToolRun Details = Run({"help", Command});
		EXPECT_EQ(Details.Status, 0);
		// rfind with start position 0 can match only at the beginning, so this tests for a prefix.
		EXPECT_EQ(Details.Out.rfind(std::string("Usage: DescriptorTool ") + Command, 0), 0u) << Details.Out;
		// "help --help" is left out because main does not treat the flag as a shortcut there but
		// passes it to help as an argument.
		if (std::string(Command) != "help")
		{
			EXPECT_EQ(Run({Command, "--help"}).Out, Details.Out);
			// some.kplugin does not exist. The help text still comes out, because the flag is
			// answered before any file is opened.
			EXPECT_EQ(Run({Command, "some.kplugin", "-h"}).Out, Details.Out);
		}
	}
	// Asking for help on an unknown command is a wrong command line, not an empty answer.
	EXPECT_EQ(Run({"help", "frobnicate"}).Status, 2);
}

TEST_F(DescriptorCommandsTest, UpdateRefusesToLoseWhatTheLoaderCouldNotRead)
{
	const std::string Mistyped = MakeFile("Mistyped.kplugin", MistypedPlugin);
	// A byte that is not UTF-8 would come back as U+FFFD.
	const std::string Latin = MakeFile("Latin.kplugin", "{ \"FileVersion\": 3, \"Description\": \"caf\xE9\" }");
	const std::string Plain = MakeFile("Plain.kplugin", PlainPlugin);

	// The acceptable file comes first on purpose: it would have been written already if update
	// planned and wrote file by file.
	const FToolRun Refused = Run({"update", Plain, Mistyped, Latin});
	EXPECT_EQ(Refused.Status, 1);
	// Plain has no line here, since its unknown member survives the rewrite. The bad byte of Latin
	// is the 40th: the opening quote of the value is at 36 and "caf" takes 37 to 39.
	EXPECT_EQ(Refused.Err,
		Mistyped + ":3:13: error: the rewrite would change this member: 'Version' should be a number, not a string; the loader reads \"three\" as 0 [/Version]\n" +
		Mistyped + ":4:13: error: the rewrite would drop this member: 'Modules' should be an array of objects, not a string; the loader ignores it [/Modules]\n" +
		Latin + ":1:40: error: the rewrite would replace the byte: invalid UTF-8: byte 0xE9 is not part of a character; the loader reads it as U+FFFD [/Description]\n");
	// The file that was fine gets a different reason from the two that caused the refusal.
	EXPECT_EQ(Refused.Out,
		Plain + ": left alone (nothing was written)\n" +
		Mistyped + ": left alone (the rewrite would lose members the loader cannot read; --force rewrites it anyway)\n" +
		Latin + ": left alone (the rewrite would lose members the loader cannot read; --force rewrites it anyway)\n");
	// A refusal anywhere leaves every file as it was, byte for byte.
	EXPECT_EQ(ReadAll(Plain), PlainPlugin);
	EXPECT_EQ(ReadAll(Mistyped), MistypedPlugin);
	EXPECT_EQ(ReadAll(Latin), "{ \"FileVersion\": 3, \"Description\": \"caf\xE9\" }");

	// With --force the same findings come back as warnings and the rewrite goes ahead.
	const FToolRun Forced = Run({"update", "--force", Mistyped, Plain});
	EXPECT_EQ(Forced.Status, 0) << Forced.Err;
	EXPECT_EQ(Forced.Out, Mistyped + ": rewritten\n" + Plain + ": rewritten\n");
	EXPECT_NE(Forced.Err.find(Mistyped + ":3:13: warning: the rewrite would change this member"), std::string::npos);
	// The loss is real: "three" has become the 0 the loader read, and the string in "Modules" is
	// gone.
	EXPECT_NE(ReadAll(Mistyped).find("\t\"Version\": 0,\n"), std::string::npos);
	EXPECT_EQ(ReadAll(Mistyped).find("ArenaRules"), std::string::npos);

	// A member the loader reads as written is rewritten without a word.
	const std::string Legacy = MakeFile("Legacy.kplugin",
		"{ \"FileVersion\": 3, \"Modules\": [ { \"Name\": \"M\", \"Type\": \"Runtime\", \"WhitelistPlatforms\": [\"Linux\"] } ] }");
	// Here the old member name sits inside a module, where the loader understands it. Nothing is
	// lost by renaming it, so no finding is printed and no --force is needed.
	const FToolRun Migrated = Run({"update", Legacy});
	EXPECT_EQ(Migrated.Status, 0) << Migrated.Err;
	EXPECT_EQ(Migrated.Err, "");
	EXPECT_NE(ReadAll(Legacy).find("\"PlatformAllowList\""), std::string::npos);
	EXPECT_EQ(ReadAll(Legacy).find("WhitelistPlatforms"), std::string::npos);
}

TEST_F(DescriptorCommandsTest, AFailedWriteLeavesEveryFileAsItWas)
{
	// The order matters: this file is written before the second one fails, which is what makes the
	// tool put it back.
	const std::string First = MakeFile("First.kplugin", PlainPlugin);
	const std::string Second = MakeFile("Locked/Second.kplugin", PlainPlugin);
	// The folder refuses the new text: the message names the folder, not the file.
	chmod((Folder / "Locked").c_str(), 0555);
	// The second file itself is still writable, yet the write is refused because of its folder.
	const FToolRun Result = Run({"update", First, Second});
	EXPECT_EQ(Result.Status, 1);
	EXPECT_EQ(Result.Err, Second + ": error: Failed to write plugin descriptor file '" + Second +
		"'. Perhaps the file is Read-Only? (the folder '" + (Folder / "Locked").string() + "' is read-only)\n");
	// Both files get the same line, although the first had been rewritten for a moment; what
	// counts is the state at the end.
	EXPECT_EQ(Result.Out, First + ": left alone (nothing was written)\n" + Second + ": left alone (nothing was written)\n");
	// The first file had been rewritten already and is put back.
	EXPECT_EQ(ReadAll(First), PlainPlugin);
	// The failed write must not leave a partial text behind either.
	EXPECT_EQ(ReadAll(Second), PlainPlugin);
	chmod((Folder / "Locked").c_str(), 0755);
}

TEST_F(DescriptorCommandsTest, NewPluginMakesAValidPluginOrSaysWhyNot)
{
	const std::string Plugins = (Folder / "Plugins").string();
	std::filesystem::create_directories(Plugins);
	// Uses a module name that differs from the plugin name, so a mix-up of the two shows in one of
	// the paths or texts checked below.
	const FToolRun Made = Run({"new-plugin", "ArenaStats", "--module", "ArenaStatsCore", "--dir", Plugins});
	EXPECT_EQ(Made.Status, 0) << Made.Err;
	const std::string Descriptor = Plugins + "/ArenaStats/ArenaStats.kplugin";
	EXPECT_NE(ReadAll(Descriptor).find("\"Name\": \"ArenaStatsCore\""), std::string::npos);
	EXPECT_NE(ReadAll(Plugins + "/ArenaStats/Source/ArenaStatsCore/ArenaStatsCore.cpp").find("IModuleInterface* InitializeModule()"),
		std::string::npos);
	EXPECT_NE(ReadAll(Plugins + "/ArenaStats/CMakeLists.txt").find("karvex_add_plugin_module(ArenaStatsCore"), std::string::npos);
	// The new descriptor has to pass the tool's own strict validation, and the empty output means
	// that not even a note is printed.
	const FToolRun Valid = Run({"validate", "--strict", Descriptor});
	EXPECT_EQ(Valid.Status, 0) << Valid.Out;
	EXPECT_EQ(Valid.Out, "");

	const std::string Locked = (Folder / "Locked").string();
	std::filesystem::create_directories(Locked);
	// Without write permission on the parent folder the command must stop before it makes
	// anything, which the exists() check below confirms.
	chmod(Locked.c_str(), 0555);
	const FToolRun ReadOnly = Run({"new-plugin", "ArenaStats", "--dir", Locked});
	EXPECT_EQ(ReadOnly.Status, 1);
	EXPECT_EQ(ReadOnly.Err, "DescriptorTool new-plugin: error: cannot make '" + Locked + "/ArenaStats' (the folder '" + Locked + "' is read-only)\n");
	EXPECT_FALSE(std::filesystem::exists(Locked + "/ArenaStats"));
	chmod(Locked.c_str(), 0755);

	const FToolRun Missing = Run({"new-plugin", "ArenaStats", "--dir", (Folder / "Nowhere").string()});
	// A folder that cannot be used is a failure of the run with status 1; the wrong names and
	// arguments below give 2.
	EXPECT_EQ(Missing.Status, 1);
	EXPECT_NE(Missing.Err.find("(No such file or directory)"), std::string::npos);

	for (const std::vector<std::string>& Arguments : std::vector<std::vector<std::string>>{
			 {"new-plugin"}, {"new-plugin", "9Lives"}, {"new-plugin", "A", "--module", "has space"}, {"new-plugin", "A", "B"}, {"new-plugin", "A", "--dir"}})
	{
		// The cases are no name, a leading digit, a space in the module name, a second name, and
		// an option without its value.
		EXPECT_EQ(Run(Arguments).Status, 2) << Arguments.back();
	}
}
