/*
 * Writes small JSON manifests to a temporary folder, loads them and checks which entries arrive,
 * in what order and with which error text. Each JSON sample goes through one helper that writes
 * the file and then calls Load, so file opening, JSON parsing and the nested descriptor reader are
 * exercised together. Loading adds to the manifest it is given and keeps the entries read before a
 * failure, so entry counts depend on what the manifest held at the start.
 */
#include "Descriptors/PluginManifest.h"

#include "FilesTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTests;

namespace
{
	// Each call writes the same file name in Temp and loads it at once, so a test can call it
	// repeatedly with different text. Manifest is passed on uncleared: entries from an earlier
	// call are still in it.
	bool LoadManifestText(const FTempDir& Temp, const std::string& Json, FPluginManifest& Manifest, FText& OutFailReason)
	{
		WriteBytes(Temp.StdFile("Test.kpluginmanifest"), Json);
		return Manifest.Load(Temp.File("Test.kpluginmanifest"), OutFailReason);
	}
}

TEST(PluginManifestFiles, EntriesInFileOrder)
{
	FTempDir Temp;
	FPluginManifest Manifest;
	FText FailReason;
	ASSERT_TRUE(LoadManifestText(Temp,
		R"({"Contents": [
			{"File": "/p/A/A.kplugin", "Descriptor": {"FileVersion": 3, "FriendlyName": "A", "Modules": [{"Name": "AMod", "Type": "Runtime"}]}},
			{"File": "/p/B/B.kplugin", "Descriptor": {"FileVersion": 3, "FriendlyName": "B", "EnabledByDefault": true}}
		]})",
		Manifest, FailReason))
		<< FailReason.ToString().ToUtf8();
	// ASSERT ends the test on a wrong count, since the index reads below would otherwise go past
	// the end.
	ASSERT_EQ(Manifest.Contents.Num(), 2);
	EXPECT_EQ(Manifest.Contents[0].File.ToUtf8(), "/p/A/A.kplugin");
	EXPECT_EQ(Manifest.Contents[0].Descriptor.FriendlyName.ToUtf8(), "A");
	ASSERT_EQ(Manifest.Contents[0].Descriptor.Modules.Num(), 1);
	EXPECT_EQ(Manifest.Contents[1].File.ToUtf8(), "/p/B/B.kplugin");
	EXPECT_EQ(Manifest.Contents[1].Descriptor.EnabledByDefault, EPluginDefaultEnable::Enabled);
}

TEST(PluginManifestFiles, ReadAppendsToWhatIsThere)
{
	FTempDir Temp;
	FPluginManifest Manifest;
	// The entry added by hand keeps index 0, so the one from the file is expected at index 1.
	Manifest.Contents.Add(FManifestEntry{TEXT("/before.kplugin"), FPluginDescriptor()});
	FText FailReason;
	ASSERT_TRUE(LoadManifestText(Temp, R"({"Contents": [{"File": "/x.kplugin", "Descriptor": {"FileVersion": 3}}]})", Manifest, FailReason));
	ASSERT_EQ(Manifest.Contents.Num(), 2);
	EXPECT_EQ(Manifest.Contents[1].File.ToUtf8(), "/x.kplugin");

	// An empty list succeeds and adds nothing.
	ASSERT_TRUE(LoadManifestText(Temp, R"({"Contents": []})", Manifest, FailReason));
	EXPECT_EQ(Manifest.Contents.Num(), 2);
}

TEST(PluginManifestFiles, AnEntryWithoutAFileHasAnEmptyPath)
{
	FTempDir Temp;
	FPluginManifest Manifest;
	FText FailReason;
	ASSERT_TRUE(LoadManifestText(Temp, R"({"Contents": [{"Descriptor": {"FileVersion": 3}}]})", Manifest, FailReason));
	ASSERT_EQ(Manifest.Contents.Num(), 1);
	EXPECT_TRUE(Manifest.Contents[0].File.IsEmpty());
}

TEST(PluginManifestFiles, FailuresStopAtTheFirstBadEntry)
{
	struct FCase
	{
		const char* Json;
		// Entries before the bad one stay: in the first case /a is kept, /b fails on version 4 and
		// /c is not taken, giving 1.
		int32 EntriesKept;
		// Tells which reader failed: errors of the nested descriptor come through under their own
		// namespace instead of being wrapped in a PluginManifest text.
		const char* Namespace;
		const char* Key;
		const char* Text;
	};
	// Entry numbers in the texts count from 0, so the 42 in second place is "Entry 1". A missing,
	// null, array or string 'Descriptor' gives the same key.
	const FCase Cases[] = {
		{R"({"Contents": [{"File": "/a.kplugin", "Descriptor": {"FileVersion": 3}},
			{"File": "/b.kplugin", "Descriptor": {"FileVersion": 4}},
			{"File": "/c.kplugin", "Descriptor": {"FileVersion": 3}}]})",
			1, "PluginDescriptor", "ProjectFileVersionTooLarge",
			"File appears to be in a newer version (4) of the file format that we can load (max version: 3)."},
		{R"({"Contents": [{"File": "/a.kplugin", "Descriptor": {"FileVersion": 3}}, 42]})", 1, "PluginManifest",
			"ManifestEntryNotAnObject", "Entry 1 of the manifest's 'Contents' array is not an object."},
		{R"({"Contents": [null]})", 0, "PluginManifest", "ManifestEntryNotAnObject",
			"Entry 0 of the manifest's 'Contents' array is not an object."},
		{R"({"Contents": [{"File": "/a.kplugin"}]})", 0, "PluginManifest", "ManifestEntryWithoutDescriptor",
			"Entry 0 of the manifest ('/a.kplugin') has no 'Descriptor' object."},
		{R"({"Contents": [{"File": "/a.kplugin", "Descriptor": {"FileVersion": 3}}, {"File": "/b.kplugin", "Descriptor": [1]}]})", 1,
			"PluginManifest", "ManifestEntryWithoutDescriptor", "Entry 1 of the manifest ('/b.kplugin') has no 'Descriptor' object."},
		{R"({"Contents": [{"File": "/a.kplugin", "Descriptor": "text"}]})", 0, "PluginManifest", "ManifestEntryWithoutDescriptor",
			"Entry 0 of the manifest ('/a.kplugin') has no 'Descriptor' object."},
		{R"({"Contents": [{"Descriptor": null}]})", 0, "PluginManifest", "ManifestEntryWithoutDescriptor",
			"Entry 0 of the manifest ('') has no 'Descriptor' object."},
		{R"({})", 0, "PluginManifest", "ManifestWithoutContents", "The manifest has no 'Contents' array."},
		{R"({"Contents": {"File": "/a.kplugin"}})", 0, "PluginManifest", "ManifestWithoutContents",
			"The manifest has no 'Contents' array."},
		{R"({"Contents": [{"Descriptor": {"FileVersion": 3, "Plugins": [{"Name": "X", "Enabled": false, "Version": 2}]}}]})", 0,
			"PluginDescriptor", "PluginReferenceDisabledWithVersion",
			"Plugin references cannot be used to disable explicit versions. Remove the 'Version' field when 'Enabled' is false."},
	};
	FTempDir Temp;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		// A new manifest per case, because loading appends and kept entries would carry over into
		// the next count.
		FPluginManifest Manifest;
		FText FailReason;
		EXPECT_FALSE(LoadManifestText(Temp, Case.Json, Manifest, FailReason));
		EXPECT_EQ(Manifest.Contents.Num(), Case.EntriesKept);
		ExpectText(FailReason, Case.Namespace, Case.Key, Case.Text);
	}
}

TEST(PluginManifestFiles, FileFailures)
{
	FTempDir Temp;
	FPluginManifest Manifest;
	FText FailReason;

	const std::string Missing = Temp.StdFile("Missing.kpluginmanifest");
	EXPECT_FALSE(Manifest.Load(FString(Missing.c_str()), FailReason));
	ExpectText(FailReason, "PluginManifest", "FailedToLoadDescriptorFile", ("Failed to open descriptor file '" + Missing + "'").c_str());

	// A root array has no reader error of its own.
	EXPECT_FALSE(LoadManifestText(Temp, "[{\"Contents\": []}]", Manifest, FailReason));
	// The pattern's {0} takes the reader's error, which is empty here, so the text ends in a
	// space.
	ExpectText(FailReason, "PluginManifest", "FailedToReadDescriptorFile", "Failed to read file. ");
	EXPECT_EQ(FailReason.GetSourceString().ToUtf8(), "Failed to read file. {0}");

	// Only the key and the line number are compared, which leaves the reader free to word the rest
	// of its error.
	EXPECT_FALSE(LoadManifestText(Temp, "{\"Contents\": [}", Manifest, FailReason));
	EXPECT_EQ(FailReason.GetKey().ToUtf8(), "FailedToReadDescriptorFile");
	EXPECT_NE(FailReason.ToString().ToUtf8().find("Line: 1"), std::string::npos);
	// The same manifest went through all three failures, so this shows that none of them added an
	// entry.
	EXPECT_TRUE(Manifest.Contents.IsEmpty());
}
