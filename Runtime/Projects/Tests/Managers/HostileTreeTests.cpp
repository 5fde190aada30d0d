// Discovery over plugin folders that anyone able to write into a project, mod
// or extra folder could have prepared: files that are not regular files under
// descriptor and manifest names. Discovery must finish, name what it skipped,
// and still find every good plugin.

#include "PluginTestHelpers.h"

#include "Logging/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using PluginTests::Descriptor;
using PluginTests::FInstall;
using PluginTests::Names;

namespace
{
	bool AnyStartsWith(const TArray<FString>& Texts, const FString& Prefix)
	{
		return Texts.ContainsByPredicate([&Prefix](const FString& Text) { return Text.StartsWith(Prefix, ESearchCase::CaseSensitive); });
	}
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
