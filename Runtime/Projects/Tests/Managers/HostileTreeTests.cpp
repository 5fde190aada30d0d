// Discovery over plugin folders that anyone able to write into a project, mod
// or extra folder could have prepared: files that are not regular files under
// descriptor and manifest names. Discovery must finish, name what it skipped,
// and still find every good plugin.

#include "PluginTestHelpers.h"

#include "HAL/NativePath.h"
#include "HAL/PlatformFile.h"
#include "Logging/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;

namespace
{
	bool AnyStartsWith(const TArray<FString>& Texts, const FString& Prefix)
	{
		return Texts.ContainsByPredicate([&Prefix](const FString& Text) { return Text.StartsWith(Prefix, ESearchCase::CaseSensitive); });
	}

	// Removes what Fd's folder holds, however deep: paths past PATH_MAX
	// cannot be removed by name from the top.
	void RemoveContents(int Fd)
	{
		DIR* Handle = fdopendir(Fd);
		if (!Handle)
		{
			close(Fd);
			return;
		}
		std::vector<std::string> Names;
		while (dirent* Entry = readdir(Handle))
		{
			const std::string Name = Entry->d_name;
			if (Name != "." && Name != "..")
			{
				Names.push_back(Name);
			}
		}
		for (const std::string& Name : Names)
		{
			const int Child = openat(dirfd(Handle), Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
			if (Child >= 0)
			{
				RemoveContents(Child);
				unlinkat(dirfd(Handle), Name.c_str(), AT_REMOVEDIR);
			}
			else
			{
				unlinkat(dirfd(Handle), Name.c_str(), 0);
			}
		}
		closedir(Handle);
	}

	// A chain of folders below Root whose full path passes PATH_MAX, with a
	// descriptor at the bottom; removed again on destruction.
	class FTooDeepChain
	{
	public:
		explicit FTooDeepChain(const std::string& InRoot) : Root(InRoot)
		{
			std::filesystem::create_directories(Root);
			int Fd = open(Root.c_str(), O_RDONLY | O_DIRECTORY);
			const std::string Name(200, 'd');
			for (size_t Length = Root.size(); Length <= PATH_MAX + 200; Length += Name.size() + 1)
			{
				mkdirat(Fd, Name.c_str(), 0755);
				const int Next = openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY);
				close(Fd);
				Fd = Next;
			}
			const int File = openat(Fd, "Deep.kplugin", O_WRONLY | O_CREAT, 0644);
			const std::string Text = PluginTests::Descriptor();
			EXPECT_EQ(write(File, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
			close(File);
			close(Fd);
		}
		~FTooDeepChain() { RemoveContents(open(Root.c_str(), O_RDONLY | O_DIRECTORY)); }

	private:
		std::string Root;
	};
}

// A FIFO waits for a writer when opened for reading; a link to /dev/zero
// never ends. Each is a slot that fails with the loader's own text.
TEST(HostileTree, DescriptorsThatAreNotRegularFilesFailTheirSlotAndDiscoveryGoesOn)
{
	FInstall Install;
	Install.Write("Game/Plugins/Good/Good.kplugin", Descriptor());
	std::filesystem::create_directories(Install.Path("Game/Plugins/Fifo").ToUtf8());
	ASSERT_EQ(mkfifo(Install.Path("Game/Plugins/Fifo/Fifo.kplugin").ToUtf8().c_str(), 0644), 0);
	std::filesystem::create_directories(Install.Path("Game/Mods/Zero").ToUtf8());
	std::filesystem::create_symlink("/dev/zero", Install.Path("Game/Mods/Zero/Zero.kplugin").ToUtf8());

	FLogCapture Log;
	const auto Manager = Install.Discover();
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Good");
	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	for (const char* Relative : {"Game/Plugins/Fifo/Fifo.kplugin", "Game/Mods/Zero/Zero.kplugin"})
	{
		const FString Path = Install.Path(Relative);
		EXPECT_TRUE(AnyStartsWith(Errors, TEXT("Failed to load Plugin (") + Path + TEXT("); Failed to open descriptor file '") + Path + TEXT("'")))
			<< Relative;
	}
}

// A manifest that fails to load ends the run, so what is not a regular file
// under a manifest's name is no manifest at all: it is skipped with a warning
// and the walks run as if it were not there.
TEST(HostileTree, AManifestThatIsNotARegularFileIsSkippedWithAWarning)
{
	FInstall Install;
	Install.Write("Game/Plugins/Good/Good.kplugin", Descriptor());
	ASSERT_EQ(mkfifo(Install.Path("Game/Plugins/Pipe.kpluginmanifest").ToUtf8().c_str(), 0644), 0);
	std::filesystem::create_symlink("/dev/zero", Install.Path("Game/Plugins/Zero.kpluginmanifest").ToUtf8());

	FLogCapture Log;
	const auto Manager = Install.Discover();
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Good");
	const TArray<FString> Warnings = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning);
	EXPECT_TRUE(AnyStartsWith(Warnings, TEXT("Skipping ") + Install.Path("Game/Plugins/Pipe.kpluginmanifest") + TEXT(": not a regular file")));
	EXPECT_TRUE(AnyStartsWith(Warnings, TEXT("Skipping ") + Install.Path("Game/Plugins/Zero.kpluginmanifest") + TEXT(": not a regular file")));
}

// A folder and a file whose names are not UTF-8 are found, and the paths
// discovery keeps lead back to them.
TEST(HostileTree, NamesThatAreNotUtf8AreDiscovered)
{
	FInstall Install;
	const std::string Root = Install.Root().ToUtf8();
	FilesTests::WriteBytes(Root + "/Game/Plugins/Bad\xFF/Bad\xFF.kplugin", Descriptor(1));
	FilesTests::WriteBytes(Root + "/Game/Mods/Latin/Bad\xE9" "File.kplugin", Descriptor(2));

	const auto Manager = Install.Discover();
	const TArray<TSharedRef<IDiscoveredPlugin>> Plugins = Manager->ListAllPlugins();
	ASSERT_EQ(Plugins.Num(), 2);
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	std::vector<std::string> Paths;
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : Plugins)
	{
		EXPECT_TRUE(Files.FileExists(*Plugin->GetDescriptorPath()));
		Paths.push_back(FNativePath::Encode(Plugin->GetDescriptorPath()));
	}
	std::sort(Paths.begin(), Paths.end());
	EXPECT_EQ(Paths, (std::vector<std::string>{Root + "/Game/Mods/Latin/Bad\xE9" "File.kplugin", Root + "/Game/Plugins/Bad\xFF/Bad\xFF.kplugin"}));
}

// Every entry the walk skips gets a warning with the reason: a descriptor
// or folder link that leads nowhere, a folder past PATH_MAX, and (where the
// tests do not run as the super-user, who reads every folder) a folder that
// may not be read.
TEST(HostileTree, TheWalkWarnsOfEveryEntryItSkips)
{
	FInstall Install;
	Install.Write("Game/Plugins/Good/Good.kplugin", Descriptor());
	std::filesystem::create_directories(Install.Path("Game/Plugins/Links").ToUtf8());
	std::filesystem::create_symlink(Install.Path("nowhere").ToUtf8(), Install.Path("Game/Plugins/Links/Gone.kplugin").ToUtf8());
	std::filesystem::create_symlink(Install.Path("nowhere").ToUtf8(), Install.Path("Game/Plugins/Links/GoneFolder").ToUtf8());
	const FTooDeepChain Deep(Install.Path("Game/Plugins/Deep").ToUtf8());
	const bool bCanLock = geteuid() != 0;
	if (bCanLock)
	{
		Install.Write("Game/Plugins/Locked/Inside/Inside.kplugin", Descriptor());
		chmod(Install.Path("Game/Plugins/Locked").ToUtf8().c_str(), 0);
	}

	FLogCapture Log;
	const auto Manager = Install.Discover();
	if (bCanLock)
	{
		chmod(Install.Path("Game/Plugins/Locked").ToUtf8().c_str(), 0755);
	}
	EXPECT_EQ(Names(Manager->ListAllPlugins()), "Good");
	const TArray<FString> Warnings = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning);
	EXPECT_TRUE(AnyStartsWith(Warnings, TEXT("Skipping ") + Install.Path("Game/Plugins/Links/Gone.kplugin") + TEXT(": dangling link")));
	EXPECT_TRUE(AnyStartsWith(Warnings, TEXT("Skipping ") + Install.Path("Game/Plugins/Links/GoneFolder") + TEXT(": dangling link")));
	EXPECT_TRUE(Warnings.ContainsByPredicate([&Install](const FString& Text) {
		return Text.StartsWith(TEXT("Skipping ") + Install.Path("Game/Plugins/Deep/"), ESearchCase::CaseSensitive)
			&& Text.EndsWith(TEXT(": the folder cannot be read (File name too long)"), ESearchCase::CaseSensitive);
	}));
	if (bCanLock)
	{
		EXPECT_TRUE(AnyStartsWith(Warnings, TEXT("Skipping ") + Install.Path("Game/Plugins/Locked") + TEXT(": the folder cannot be read (Permission denied)")));
	}
}
