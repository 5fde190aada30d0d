// Descriptor files that are not what their names say: FIFOs, endless devices,
// files far too large to be descriptors. Every loader answers at once with
// its "cannot open" text. Also repeated updates of a file, which must settle.

#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"

#include "FilesTestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace FilesTests;

namespace
{
	// Each of the three loaders on one path: whether it loaded, and its text.
	struct FLoadResults
	{
		bool bPlugin;
		FText PluginText;
		bool bProject;
		FText ProjectText;
		bool bManifest;
		FText ManifestText;
	};

	FLoadResults LoadWithEveryLoader(const FString& Path)
	{
		FLoadResults Results;
		FPluginDescriptor Plugin;
		Results.bPlugin = Plugin.Load(Path, Results.PluginText);
		FProjectDescriptor Project;
		Results.bProject = Project.Load(Path, Results.ProjectText);
		FPluginManifest Manifest;
		Results.bManifest = Manifest.Load(Path, Results.ManifestText);
		return Results;
	}
}

TEST(HostileFiles, LoadersRefuseFifosDevicesAndOversizedFilesAtOnce)
{
	FTempDir Temp;
	ASSERT_EQ(mkfifo(Temp.StdFile("Fifo.kplugin").c_str(), 0644), 0);
	std::filesystem::create_symlink("/dev/zero", Temp.StdFile("Zero.kplugin"));
	// Sparse: past any descriptor's size limit without using the disk.
	WriteBytes(Temp.StdFile("Huge.kplugin"), "{\"FileVersion\": 3}");
	std::filesystem::resize_file(Temp.StdFile("Huge.kplugin"), 16 * 1024 * 1024 + 1);
	// At the limit for descriptors, a manifest is still read.
	WriteBytes(Temp.StdFile("Manifest.kpluginmanifest"), "{\"Contents\": []}");
	std::filesystem::resize_file(Temp.StdFile("Manifest.kpluginmanifest"), 16 * 1024 * 1024 + 1);

	for (const char* Name : {"Fifo.kplugin", "Zero.kplugin", "Huge.kplugin"})
	{
		SCOPED_TRACE(Name);
		const FString Path = Temp.File(Name);
		const FLoadResults Results = LoadWithEveryLoader(Path);
		EXPECT_FALSE(Results.bPlugin);
		ExpectText(Results.PluginText, "PluginDescriptor", "FailedToLoadDescriptorFile",
			("Failed to open descriptor file '" + Path.ToUtf8() + "'").c_str());
		EXPECT_FALSE(Results.bProject);
		EXPECT_EQ(Results.ProjectText.ToString().ToUtf8(), "Failed to open descriptor file " + Path.ToUtf8());
		if (std::string(Name) != "Huge.kplugin")
		{
			EXPECT_FALSE(Results.bManifest);
			ExpectText(Results.ManifestText, "PluginManifest", "FailedToLoadDescriptorFile",
				("Failed to open descriptor file '" + Path.ToUtf8() + "'").c_str());
		}
	}

	// The zero bytes padding the text make it unreadable JSON, but it was read.
	FPluginManifest Manifest;
	FText ManifestText;
	EXPECT_FALSE(Manifest.Load(Temp.File("Manifest.kpluginmanifest"), ManifestText));
	EXPECT_EQ(ManifestText.GetKey().ToUtf8(), "FailedToReadDescriptorFile");
}

// The header-tool flag stays in the file and its entry is saved under
// "SupportedPrograms": every later read must not add the entry once more.
TEST(HostileFiles, RepeatedUpdatesKeepOneHeaderToolEntry)
{
	FTempDir Temp;
	const std::string Path = Temp.StdFile("Tool.kplugin");
	WriteBytes(Path, R"({"FileVersion": 3, "SupportedPrograms": ["Packager"], "CanBeUsedWithKarvexHeaderTool": true})");

	std::string FirstUpdate;
	for (int32 Round = 0; Round < 3; ++Round)
	{
		FPluginDescriptor Descriptor;
		FText FailReason;
		ASSERT_TRUE(Descriptor.Load(Temp.File("Tool.kplugin"), FailReason));
		ASSERT_EQ(Descriptor.SupportedPrograms.Num(), 2) << Round;
		EXPECT_EQ(Descriptor.SupportedPrograms[1].ToUtf8(), "KarvexHeaderTool");
		ASSERT_TRUE(Descriptor.UpdatePluginFile(Temp.File("Tool.kplugin"), FailReason));
		if (Round == 0)
		{
			FirstUpdate = ReadBytes(Path);
		}
		EXPECT_EQ(ReadBytes(Path), FirstUpdate) << Round;
	}
	EXPECT_NE(FirstUpdate.find("\"CanBeUsedWithKarvexHeaderTool\": true"), std::string::npos);
}
