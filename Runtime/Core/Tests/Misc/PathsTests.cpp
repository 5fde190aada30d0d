// FPaths: well-known directories, path arithmetic and extension folders.

#include "Misc/Paths.h"

#include "../CoreTestUtils.h"
#include "HAL/PlatformProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
	using KxTest::Utf8;

	// FPaths keeps the directories that are set in process-wide state. Resetting before each test
	// gives known defaults, and resetting after it keeps one test's directories away from code
	// that runs next, even when an assertion ends the test early.
	class PathsTest : public ::testing::Test
	{
	protected:
		void SetUp() override { FPaths::ResetForTests(); }
		void TearDown() override { FPaths::ResetForTests(); }
	};

	// Returns the directory without a slash at the end, so the tests add "/" themselves when they
	// build expected paths.
	std::string Cwd()
	{
		return FPlatformProcess::GetCurrentWorkingDirectory().ToUtf8();
	}
}

TEST_F(PathsTest, DirectoriesFollowTheirRoots)
{
	// Set without a final slash, yet each directory comes back with one. Enterprise and root
	// follow from the parent of the engine directory: /opt/kx/Engine gives /opt/kx/Enterprise/ and
	// /opt/kx/.
	FPaths::SetEngineDir(FString(TEXT("/opt/kx/Engine")));
	EXPECT_EQ(Utf8(FPaths::EngineDir()), "/opt/kx/Engine/");
	EXPECT_EQ(Utf8(FPaths::EnginePluginsDir()), "/opt/kx/Engine/Plugins/");
	EXPECT_EQ(Utf8(FPaths::GameAgnosticSavedDir()), "/opt/kx/Engine/Saved/");
	EXPECT_EQ(Utf8(FPaths::EnginePlatformExtensionsDir()), "/opt/kx/Engine/Platforms/");
	EXPECT_EQ(Utf8(FPaths::EnterpriseDir()), "/opt/kx/Enterprise/");
	EXPECT_EQ(Utf8(FPaths::EnterprisePluginsDir()), "/opt/kx/Enterprise/Plugins/");
	EXPECT_EQ(Utf8(FPaths::RootDir()), "/opt/kx/");

	EXPECT_FALSE(FPaths::IsProjectFilePathSet());
	// The project directory is the folder part of this file path, and plugins, mods, saved and
	// content directories are all built from it.
	FPaths::SetProjectFilePath(FString(TEXT("/work/Game/Game.kproject")));
	EXPECT_TRUE(FPaths::IsProjectFilePathSet());
	EXPECT_EQ(Utf8(FPaths::GetProjectFilePath()), "/work/Game/Game.kproject");
	EXPECT_EQ(Utf8(FPaths::ProjectDir()), "/work/Game/");
	EXPECT_EQ(Utf8(FPaths::ProjectPluginsDir()), "/work/Game/Plugins/");
	EXPECT_EQ(Utf8(FPaths::ProjectModsDir()), "/work/Game/Mods/");
	EXPECT_EQ(Utf8(FPaths::ProjectSavedDir()), "/work/Game/Saved/");
	EXPECT_EQ(Utf8(FPaths::ProjectContentDir()), "/work/Game/Content/");

	// Backslash, plain and slash endings are all brought to the same form with one final slash, so
	// "/ent\" becomes "/ent/".
	FPaths::SetEnterpriseDir(FString(TEXT("/ent\\")));
	FPaths::SetGameAgnosticSavedDir(FString(TEXT("/var/saved")));
	FPaths::SetProjectSavedDir(FString(TEXT("/var/game-saved/")));
	EXPECT_EQ(Utf8(FPaths::EnterpriseDir()), "/ent/");
	// The plugins directory is worked out from the new enterprise directory and does not stay
	// below the old one.
	EXPECT_EQ(Utf8(FPaths::EnterprisePluginsDir()), "/ent/Plugins/");
	EXPECT_EQ(Utf8(FPaths::GameAgnosticSavedDir()), "/var/saved/");
	EXPECT_EQ(Utf8(FPaths::ProjectSavedDir()), "/var/game-saved/");

	// Clearing the project file returns the project directory to its default.
	FPaths::SetProjectFilePath(FString());
	EXPECT_FALSE(FPaths::IsProjectFilePathSet());
	EXPECT_NE(Utf8(FPaths::ProjectDir()), "/work/Game/");
}

TEST_F(PathsTest, DefaultsAreAbsoluteDirectories)
{
	for (const FString& Directory : {FPaths::EngineDir(), FPaths::EnterpriseDir(), FPaths::ProjectDir(),
			 FPaths::ProjectSavedDir(), FPaths::GameAgnosticSavedDir()})
	{
		EXPECT_FALSE(FPaths::IsRelative(Directory)) << Utf8(Directory);
		EXPECT_TRUE(Directory.EndsWith(TEXT("/"))) << Utf8(Directory);
		// A default built from a relative start such as "./" could keep a "/./" inside, which
		// would break comparisons of paths as text.
		EXPECT_EQ(Utf8(Directory).find("/./"), std::string::npos) << Utf8(Directory);
	}
	EXPECT_TRUE(FPaths::EngineDir().EndsWith(TEXT("/Engine/")));
	EXPECT_TRUE(FPaths::GetProjectFilePath().IsEmpty());
	// Without a project, project paths never resolve against the current directory.
	EXPECT_TRUE(FPaths::ProjectDir().StartsWith(FPaths::EngineDir()));
}

TEST_F(PathsTest, Combine)
{
	// A separator is added only where neither side has one. If both have one, both stay, so "a/"
	// and "/b" give "a//b". Empty parts are skipped without leaving a separator behind.
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a"), TEXT("b"))), "a/b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a/"), TEXT("b"))), "a/b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a"), TEXT("/b"))), "a/b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a/"), TEXT("/b"))), "a//b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a"), TEXT(""), TEXT("b"))), "a/b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT(""), TEXT("b"))), "b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("/"), TEXT("b"))), "/b");
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a"), TEXT(""))), "a");
	EXPECT_EQ(Utf8(FPaths::Combine(FString(TEXT("Plugin")), TEXT("Binaries"), FString(TEXT("Linux")), TEXT("lib.so"))),
		"Plugin/Binaries/Linux/lib.so");
	// A backslash counts as a separator too, so no slash is added after it, and it is kept as it
	// is.
	EXPECT_EQ(Utf8(FPaths::Combine(TEXT("a\\"), TEXT("b"))), "a\\b");
}

TEST_F(PathsTest, SplittingFileNames)
{
	struct FCase
	{
		const TCHAR* Path;
		const char* Folder;
		const char* Clean;
		const char* Base;
		const char* BaseWithPath;
		const char* Extension;
	};
	// The last separator divides folder from name, and the last dot after it starts the extension.
	// So the dot in "a.dir/file" is no extension, "b.c.kplugin" has the base "b.c", and ".hidden"
	// is all extension with an empty base. A path that ends in a separator has no file name, and
	// the root keeps its slash as folder.
	const FCase Cases[] = {
		{TEXT("a/b/c.txt"), "a/b", "c.txt", "c", "a/b/c", "txt"},
		{TEXT("c.txt"), "", "c.txt", "c", "c", "txt"},
		{TEXT("/c.txt"), "/", "c.txt", "c", "/c", "txt"},
		{TEXT("a/b/"), "a/b", "", "", "a/b/", ""},
		{TEXT("a.dir/file"), "a.dir", "file", "file", "a.dir/file", ""},
		{TEXT("a/b.c.kplugin"), "a", "b.c.kplugin", "b.c", "a/b.c", "kplugin"},
		{TEXT("a\\b\\c.ini"), "a\\b", "c.ini", "c", "a\\b\\c", "ini"},
		{TEXT("dir/.hidden"), "dir", ".hidden", "", "dir/", "hidden"},
		{TEXT(""), "", "", "", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		const FString Path(Case.Path);
		EXPECT_EQ(Utf8(FPaths::GetPath(Path)), Case.Folder) << Utf8(Path);
		EXPECT_EQ(Utf8(FPaths::GetCleanFilename(Path)), Case.Clean) << Utf8(Path);
		EXPECT_EQ(Utf8(FPaths::GetBaseFilename(Path)), Case.Base) << Utf8(Path);
		// With false the folder stays in front and only the extension is removed, so
		// "a/b.c.kplugin" gives "a/b.c".
		EXPECT_EQ(Utf8(FPaths::GetBaseFilename(Path, false)), Case.BaseWithPath) << Utf8(Path);
		EXPECT_EQ(Utf8(FPaths::GetExtension(Path)), Case.Extension) << Utf8(Path);
	}
	// With true the dot is returned too, but only if there is an extension; "a/b" still gives an
	// empty string.
	EXPECT_EQ(Utf8(FPaths::GetExtension(FString(TEXT("a/b.txt")), true)), ".txt");
	EXPECT_EQ(Utf8(FPaths::GetExtension(FString(TEXT("a/b")), true)), "");
	// The new extension may come with or without its dot, and a name that had none gets it
	// appended.
	EXPECT_EQ(Utf8(FPaths::ChangeExtension(FString(TEXT("a/b.txt")), FString(TEXT(".ini")))), "a/b.ini");
	EXPECT_EQ(Utf8(FPaths::ChangeExtension(FString(TEXT("a/b")), FString(TEXT("ini")))), "a/b.ini");
}

TEST_F(PathsTest, Normalizing)
{
	FString File(TEXT("C:\\Game\\Plugins\\X.kplugin"));
	FPaths::NormalizeFilename(File);
	EXPECT_EQ(Utf8(File), "C:/Game/Plugins/X.kplugin");

	// Backslashes become slashes and all trailing ones are removed, two in "a/b//". The root is
	// the exception, since removing its slash would leave an empty, relative path.
	const std::pair<const TCHAR*, const char*> Directories[] = {
		{TEXT("a/b/"), "a/b"}, {TEXT("a\\b\\"), "a/b"}, {TEXT("a/b//"), "a/b"}, {TEXT("/"), "/"}, {TEXT("a"), "a"}, {TEXT(""), ""},
	};
	for (const auto& [In, Expected] : Directories)
	{
		FString Directory(In);
		FPaths::NormalizeDirectoryName(Directory);
		EXPECT_EQ(Utf8(Directory), Expected);
	}

	FString Platform(TEXT("a\\b/c"));
	FPaths::MakePlatformFilename(Platform);
	EXPECT_EQ(Utf8(Platform), "a/b/c");
}

TEST_F(PathsTest, CollapseRelativeDirectories)
{
	struct FCase
	{
		const TCHAR* In;
		bool bExpected;
		const char* Out;
	};
	// Each ".." removes the segment before it. A ".." with nothing left to remove, at the start,
	// at the root or after a drive, makes the call fail with the text unchanged. "a/../../b" shows
	// that the part already collapsed is not kept. A final slash in the input survives, and "...b"
	// is an ordinary name.
	const FCase Cases[] = {
		{TEXT("a/b/../c"), true, "a/c"},
		{TEXT("a/./b"), true, "a/b"},
		{TEXT("/a/../b/"), true, "/b/"},
		{TEXT("a/b/.."), true, "a"},
		{TEXT("a/b/../"), true, "a/"},
		{TEXT("a/.."), true, ""},
		{TEXT("/a/.."), true, "/"},
		{TEXT("./a"), true, "a"},
		{TEXT("a//b"), true, "a/b"},
		{TEXT("a\\b\\..\\c"), true, "a/c"},
		{TEXT("/x/y/z/../../w"), true, "/x/w"},
		{TEXT("C:/a/../b"), true, "C:/b"},
		{TEXT("a/...b/c"), true, "a/...b/c"},
		{TEXT("../a"), false, "../a"},
		{TEXT("a/../../b"), false, "a/../../b"},
		{TEXT("/.."), false, "/.."},
		{TEXT("C:/.."), false, "C:/.."},
	};
	for (const FCase& Case : Cases)
	{
		FString Path(Case.In);
		EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Case.bExpected) << Utf8(FString(Case.In));
		EXPECT_EQ(Utf8(Path), Case.Out) << Utf8(FString(Case.In));
	}
}

TEST_F(PathsTest, IsRelative)
{
	// A leading separator of either kind or a letter with a colon makes a path absolute, so "c:"
	// alone is enough. A digit is no drive letter, and an empty path counts as relative.
	const std::pair<const TCHAR*, bool> Cases[] = {
		{TEXT("/abs"), false}, {TEXT("\\abs"), false}, {TEXT("C:/x"), false}, {TEXT("c:"), false},
		{TEXT("rel/x"), true}, {TEXT("./x"), true}, {TEXT("../x"), true}, {TEXT(""), true}, {TEXT("1:/x"), true},
	};
	for (const auto& [Path, bExpected] : Cases)
	{
		EXPECT_EQ(FPaths::IsRelative(FString(Path)), bExpected) << Utf8(FString(Path));
	}
}

TEST_F(PathsTest, ConvertRelativePathToFull)
{
	const std::string Here = Cwd();
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("/x/y/../z")))), "/x/z");
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("sub/file.txt")))), Here + "/sub/file.txt");
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("./sub/../other/")))), Here + "/other/");
	// An empty path means the current directory itself, returned with a final slash.
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("")))), Here + "/");
	// ".." at the root stays at the root, as the file system resolves it.
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("/../a")))), "/a");
	// A drive path counts as absolute here too, so the current directory is not put in front; only
	// slashes and ".." are resolved.
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("C:\\Game\\..\\Other")))), "C:/Other");

	// With two arguments the base comes first. "/base/dir" is taken as a directory even without a
	// final slash, so "../x" leads to /base/x.
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("/base/dir")), FString(TEXT("../x")))), "/base/x");
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("/base/dir/")), FString(TEXT("x")))), "/base/dir/x");
	// An absolute path ignores the base.
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("/base")), FString(TEXT("/abs/p")))), "/abs/p");
	// A relative base is itself resolved against the current directory first.
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("rel")), FString(TEXT("x")))), Here + "/rel/x");
}

TEST_F(PathsTest, ConvertRelativePathToFullUsesTheCurrentDirectory)
{
	KxTest::FScopedTempDir Temp;
	// The current directory is reported with symbolic links resolved. If the temporary folder is
	// reached through a link, its plain name would not match the result.
	const std::string Canonical = std::filesystem::canonical(Temp.Native()).string();
	const std::string Saved = Cwd();
	ASSERT_EQ(chdir(Canonical.c_str()), 0);
	const std::string Full = Utf8(FPaths::ConvertRelativePathToFull(FString(TEXT("Engine/Plugins"))));
	// The working directory belongs to the whole process, so it is put back before the result is
	// checked and before the temporary folder goes away.
	ASSERT_EQ(chdir(Saved.c_str()), 0);
	EXPECT_EQ(Full, Canonical + "/Engine/Plugins");
}

TEST_F(PathsTest, MakePathRelativeTo)
{
	struct FCase
	{
		const TCHAR* Path;
		const TCHAR* RelativeTo;
		bool bExpected;
		const char* Out;
	};
	// Whatever follows the last slash of the base is taken as a file name and dropped, so
	// "/a/d/Game.kproject" acts like "/a/d/". Both paths are collapsed, shared leading segments
	// are matched without regard to case, and each base segment left over gives one "../": from
	// "/a/b/" to "/x/y" that is "../../x/y". Different drives, or a drive against none, have no
	// relative form, so the call fails and leaves the path alone.
	const FCase Cases[] = {
		{TEXT("/a/b/c.txt"), TEXT("/a/d/"), true, "../b/c.txt"},
		{TEXT("/a/b/c.txt"), TEXT("/a/d/Game.kproject"), true, "../b/c.txt"},
		{TEXT("/a/b/c.txt"), TEXT("/a/b/"), true, "c.txt"},
		{TEXT("/a/b/"), TEXT("/a/"), true, "b/"},
		{TEXT("/a/b/c"), TEXT("/a/b/c/"), true, ""},
		{TEXT("/a/b"), TEXT("/a/b/c/d/"), true, "../../"},
		{TEXT("/x/y"), TEXT("/a/b/"), true, "../../x/y"},
		{TEXT("/A/B/file"), TEXT("/a/b/"), true, "file"},
		{TEXT("/a/./b/../c/f"), TEXT("/a/x/../"), true, "c/f"},
		{TEXT("C:/a/f"), TEXT("C:/b/"), true, "../a/f"},
		{TEXT("C:/a/f"), TEXT("D:/a/"), false, "C:/a/f"},
		{TEXT("C:/a/f"), TEXT("/a/"), false, "C:/a/f"},
		{TEXT("/a/f"), TEXT("c:/a/"), false, "/a/f"},
	};
	for (const FCase& Case : Cases)
	{
		FString Path(Case.Path);
		EXPECT_EQ(FPaths::MakePathRelativeTo(Path, Case.RelativeTo), Case.bExpected)
			<< Utf8(FString(Case.Path)) << " to " << Utf8(FString(Case.RelativeTo));
		EXPECT_EQ(Utf8(Path), Case.Out) << Utf8(FString(Case.Path)) << " to " << Utf8(FString(Case.RelativeTo));
	}

	// Relative inputs are made absolute against the current directory first.
	FString Relative(TEXT("Plugins/X/X.kplugin"));
	// The final slash is needed, because without it the last folder would be dropped as a file
	// name and the result would begin with that folder.
	const FString Base = FString((Cwd() + "/").c_str());
	ASSERT_TRUE(FPaths::MakePathRelativeTo(Relative, *Base));
	EXPECT_EQ(Utf8(Relative), "Plugins/X/X.kplugin");
}

TEST_F(PathsTest, SamePathAndUnderDirectory)
{
	// Case, "." segments and a final slash make no difference.
	EXPECT_TRUE(FPaths::IsSamePath(FString(TEXT("/a/b/")), FString(TEXT("/A/./B"))));
	EXPECT_FALSE(FPaths::IsSamePath(FString(TEXT("/a/b")), FString(TEXT("/a/c"))));
	EXPECT_TRUE(FPaths::IsUnderDirectory(FString(TEXT("/a/b/c.txt")), FString(TEXT("/a/b/"))));
	// A directory counts as being under itself.
	EXPECT_TRUE(FPaths::IsUnderDirectory(FString(TEXT("/a/b")), FString(TEXT("/a/b"))));
	// The match must end at a segment boundary, since "/a/b" is also a plain text prefix of
	// "/a/bc".
	EXPECT_FALSE(FPaths::IsUnderDirectory(FString(TEXT("/a/bc")), FString(TEXT("/a/b"))));
	EXPECT_TRUE(FPaths::IsUnderDirectory(FString(TEXT("/a/b")), FString(TEXT("/"))));
}

TEST_F(PathsTest, GetExtensionDirsListsExistingPlatformFoldersOfTheChain)
{
	KxTest::FScopedTempDir Temp;
	namespace fs = std::filesystem;
	fs::create_directories(Temp.NativeFile("Platforms/Linux/Plugins"));
	fs::create_directories(Temp.NativeFile("Platforms/Unix/Plugins"));
	fs::create_directories(Temp.NativeFile("Platforms/LinuxServer/Content")); // platform folder without Plugins
	fs::create_directories(Temp.NativeFile("Platforms/Windows/Plugins"));     // not in this build's chain
	KxTest::WriteBytes(Temp.NativeFile("Platforms/linux/Plugins/x"), "");       // wrong case: not the platform

	const std::string Base = Temp.Native();
	// LinuxServer is left out at this point because its folder has no Plugins inside; a platform
	// folder alone is not enough.
	const TArray<FString> Dirs = FPaths::GetExtensionDirs(Temp.Dir(), FString(TEXT("Plugins")));
	std::vector<std::string> Actual;
	for (const FString& Dir : Dirs)
	{
		Actual.push_back(Utf8(Dir));
	}
	// The first entry is there even though Base/Plugins does not exist.
	EXPECT_EQ(Actual, (std::vector<std::string>{Base + "/Plugins", Base + "/Platforms/Linux/Plugins", Base + "/Platforms/Unix/Plugins"}));

	fs::create_directories(Temp.NativeFile("Platforms/LinuxServer/Plugins"));
	// The base now ends in a slash, which must not show up as a double slash in the results.
	const TArray<FString> WithServer = FPaths::GetExtensionDirs(Temp.Dir() + TEXT("/"), FString(TEXT("Plugins")));
	ASSERT_EQ(WithServer.Num(), 4);
	// LinuxServer comes straight after the base and before Linux and Unix, so the chain runs from
	// the most specific platform to the most general.
	EXPECT_EQ(Utf8(WithServer[1]), Base + "/Platforms/LinuxServer/Plugins");

	// The number of names is the length of the chain and does not depend on which folders exist.
	EXPECT_EQ(FPaths::GetPlatformExtensionNames().Num(), 3);
}

TEST_F(PathsTest, FileAndDirectoryExistence)
{
	KxTest::FScopedTempDir Temp;
	KxTest::WriteBytes(Temp.NativeFile("f.txt"), "x");
	// Each query also checks the kind of entry, so a file is not reported as a directory, nor a
	// directory as a file.
	EXPECT_TRUE(FPaths::FileExists(Temp.File("f.txt")));
	EXPECT_FALSE(FPaths::DirectoryExists(Temp.File("f.txt")));
	EXPECT_TRUE(FPaths::DirectoryExists(Temp.Dir()));
	EXPECT_FALSE(FPaths::FileExists(Temp.Dir()));
	EXPECT_FALSE(FPaths::FileExists(Temp.File("missing")));
	// An empty path is not taken as the current directory here, unlike in
	// ConvertRelativePathToFull.
	EXPECT_FALSE(FPaths::DirectoryExists(FString()));
}
