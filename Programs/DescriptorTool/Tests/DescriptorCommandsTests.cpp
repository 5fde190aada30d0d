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

extern char** environ;

namespace
{
	struct FToolRun
	{
		int Status = -1;
		std::string Out;
		std::string Err;
	};

	std::string ReadAll(const std::filesystem::path& Path)
	{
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
			Folder = std::filesystem::path(KX_TEST_BINARY_DIR) / "DescriptorCommandsTests" / Info->name();
			std::filesystem::remove_all(Folder);
			std::filesystem::create_directories(Folder);
		}

		void TearDown() override
		{
			std::error_code Error;
			for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder, Error))
			{
				std::filesystem::permissions(Entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
			}
			std::filesystem::remove_all(Folder, Error);
		}

		std::string MakeFile(const std::string& Name, const std::string& Bytes) const
		{
			const std::filesystem::path Path = Folder / Name;
			std::filesystem::create_directories(Path.parent_path());
			std::ofstream(Path, std::ios::binary) << Bytes;
			return Path.string();
		}

		// Runs the tool with its output streams sent to files of the test folder.
		FToolRun Run(const std::vector<std::string>& Arguments) const
		{
			const std::string OutPath = (Folder / "tool.out").string();
			const std::string ErrPath = (Folder / "tool.err").string();
			posix_spawn_file_actions_t Actions;
			posix_spawn_file_actions_init(&Actions);
			posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

			std::vector<std::string> Storage = {KX_DESCRIPTOR_TOOL_PATH};
			Storage.insert(Storage.end(), Arguments.begin(), Arguments.end());
			std::vector<char*> Argv;
			for (std::string& Argument : Storage)
			{
				Argv.push_back(Argument.data());
			}
			Argv.push_back(nullptr);

			FToolRun Result;
			pid_t Child = 0;
			const int SpawnError = posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
			posix_spawn_file_actions_destroy(&Actions);
			if (SpawnError != 0)
			{
				ADD_FAILURE() << "posix_spawn failed: " << SpawnError;
				return Result;
			}
			int WaitStatus = 0;
			waitpid(Child, &WaitStatus, 0);
			EXPECT_TRUE(WIFEXITED(WaitStatus)) << "the tool did not exit normally";
			Result.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
			Result.Out = ReadAll(OutPath);
			Result.Err = ReadAll(ErrPath);
			return Result;
		}

		std::filesystem::path Folder;
	};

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
	std::vector<std::string> Files = {MakeFile("Rich/Rich.kplugin", RichPlugin), MakeFile("Game/Game.kproject", RichProject)};
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(KX_TEST_SOURCE_DIR) / "Samples"))
	{
		const std::string Extension = Entry.path().extension().string();
		if (Entry.is_regular_file() && (Extension == ".kplugin" || Extension == ".kproject"))
		{
			Files.push_back(Entry.path().string());
		}
	}
	ASSERT_GE(Files.size(), 4u);

	int32_t Index = 0;
	for (const std::string& File : Files)
	{
		SCOPED_TRACE(File);
		const FToolRun First = Run({"write", File});
		ASSERT_EQ(First.Status, 0) << First.Err;
		EXPECT_EQ(First.Err, "");
		ASSERT_FALSE(First.Out.empty());
		EXPECT_EQ(First.Out.front(), '{');
		EXPECT_EQ(First.Out.back(), '}');

		const std::string Copy = MakeFile("Copy" + std::to_string(Index++) + "/Copy" + std::filesystem::path(File).extension().string(), First.Out);
		const FToolRun Second = Run({"write", Copy});
		ASSERT_EQ(Second.Status, 0) << Second.Err;
		EXPECT_EQ(Second.Out, First.Out);
	}
}

TEST_F(DescriptorCommandsTest, WritePrintsTheRecordsText)
{
	const FToolRun Plugin = Run({"write", MakeFile("Bare.kplugin", "{\"FileVersion\": 3, \"Unknown\": 1}")});
	EXPECT_EQ(Plugin.Status, 0);
	EXPECT_EQ(Plugin.Out, FreshPluginText);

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
	EXPECT_NE(Rich.Out.find("\t\"Category\": \"Quoted\",\n"), std::string::npos);
	EXPECT_NE(Rich.Out.find("\t\"SupportedPrograms\": [\n\t\t\"KarvexHeaderTool\"\n\t],\n"), std::string::npos);
	EXPECT_NE(Rich.Out.find("\"PlatformAllowList\": [\n"), std::string::npos);
	EXPECT_EQ(Rich.Out.find("WhitelistPlatforms"), std::string::npos);
	EXPECT_EQ(Rich.Out.find("CanBeUsedWithKarvexHeaderTool"), std::string::npos);
	EXPECT_EQ(Rich.Out.find("PluginFileVersion"), std::string::npos);
}

TEST_F(DescriptorCommandsTest, CheckUsesEachDescriptorsOwnReader)
{
	const std::string Good = MakeFile("Good.kplugin", "{\"FileVersion\": 3}");
	const std::string Newer = MakeFile("Newer.KPLUGIN", "{\"FileVersion\": 4}");
	const std::string Scope = MakeFile("Scope.kplugin", "{\"FileVersion\": 3, \"MirelScope\": \"Everyone\"}");
	const std::string Project = MakeFile("Broken.kproject", "{\"FileVersion\": 3,}");
	const std::string Manifest = MakeFile("List.kpluginmanifest", "{\"Contents\": [{\"File\": \"/a.kplugin\"}]}");
	const std::string GoodManifest = MakeFile("Good.kpluginmanifest", "{\"Contents\": [{\"File\": \"/a.kplugin\", \"Descriptor\": {\"FileVersion\": 1}}]}");
	// Any other file is a plain JSON document: a descriptor's version rules do not apply.
	const std::string Json = MakeFile("Other.json", "{\"FileVersion\": 4}");
	const std::string Missing = (Folder / "Missing.kproject").string();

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

	EXPECT_EQ(Run({"check", Good, GoodManifest}).Status, 0);
}

TEST_F(DescriptorCommandsTest, WriteAndUpdateReportFailuresOnStandardError)
{
	const std::string Missing = (Folder / "Missing.kplugin").string();
	for (const char* Command : {"write", "update"})
	{
		SCOPED_TRACE(Command);
		const FToolRun Result = Run({Command, Missing});
		EXPECT_EQ(Result.Status, 1);
		EXPECT_EQ(Result.Out, Command == std::string("update") ? Missing + ": left alone (it does not load)\n" : std::string());
		EXPECT_EQ(Result.Err, Missing + ": error: Failed to open descriptor file '" + Missing + "' (No such file or directory)\n");
	}

	const std::string Newer = MakeFile("Newer.kproject", "{\"FileVersion\": 9}");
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
		const FToolRun Result = Run(Arguments);
		EXPECT_EQ(Result.Status, 2) << Arguments[0];
		EXPECT_EQ(Result.Out, "");
		EXPECT_NE(Result.Err.find("Usage: DescriptorTool COMMAND"), std::string::npos);
	}
}

TEST_F(DescriptorCommandsTest, UpdateRewritesThePluginFileInPlace)
{
	const std::string File = MakeFile("Kept.kplugin",
		"{\"Custom\": [true], \"FileVersion\": 1, \"FriendlyName\": \"Kept\", \"Modules\": [{\"Name\": \"M\", \"Type\": \"Runtime\", \"Note\": \"x\"}],"
		" \"WhitelistPlatforms\": [\"Linux\"]}");
	const std::string Original = ReadAll(File);
	const FToolRun Result = Run({"update", File});
	EXPECT_EQ(Result.Status, 0) << Result.Err;
	EXPECT_EQ(Result.Out, File + ": rewritten\n");
	EXPECT_EQ(Result.Err, "");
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
	const FToolRun Again = Run({"update", File});
	EXPECT_EQ(Again.Status, 0);
	EXPECT_EQ(Again.Out, File + ": unchanged\n");
	EXPECT_EQ(ReadAll(File), Updated);

	// A file that cannot be written stays as it was.
	MakeFile("Kept.kplugin", Original);
	chmod(File.c_str(), 0444);
	const std::string Before = ReadAll(File);
	const FToolRun ReadOnly = Run({"update", File});
	EXPECT_EQ(ReadOnly.Status, 1);
	EXPECT_EQ(ReadOnly.Err, File + ": error: Failed to write plugin descriptor file '" + File + "'. Perhaps the file is Read-Only? (the file is read-only)\n");
	EXPECT_EQ(ReadAll(File), Before);
}
