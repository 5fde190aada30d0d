// Damaged descriptor texts: every reader answers without crashing, and
// whatever a reader accepts writes a text that reads back and writes the same
// again.

#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"

#include "FilesTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTests;

namespace
{
	// As a raw string, the backslashes before the quotes in "Category" reach the parser, so damage
	// can also break an escape sequence. The empty "Mac" list and the nested objects give edits
	// further shapes to break.
	const char* const PluginText = R"({
		"FileVersion": 3, "Version": 2, "VersionName": "2.0", "FriendlyName": "Robust", "Category": "\"Tests\"",
		"SupportedTargetPlatforms": ["Linux"], "SupportedPrograms": ["Tool"], "CanBeUsedWithKarvexHeaderTool": true,
		"Modules": [{"Name": "RobustCore", "Type": "Runtime", "LoadingPhase": "PreDefault", "PlatformAllowList": ["Linux"],
			"TargetDenyList": ["Client"], "TargetConfigurationAllowList": ["Shipping"], "HasExplicitPlatforms": true}],
		"LocalizationTargets": [{"Name": "Robust", "LoadingPolicy": "Always"}],
		"MirelPath": "M", "MirelScope": "InternalAPI", "EnableMirelAssetReflection": true, "EnabledByDefault": true,
		"CanContainContent": true, "NoCode": false, "Hidden": true, "Sealed": true, "ExplicitlyLoaded": true,
		"PreBuildSteps": {"Linux": ["a", "b"], "Mac": []}, "PostBuildSteps": {"Linux": ["c"]},
		"Plugins": [{"Name": "Dep", "Enabled": true, "Optional": true, "Version": 4, "WhitelistPlatforms": ["Linux"]},
			{"Name": "Off", "Enabled": false}],
		"DisallowedPlugins": ["Bad"]
	})";

	// "TolvarSampleNameHash" holds digits inside a string, so an edit can leave a non-digit in it.
	// The first module omits "LoadingPhase" while the second gives it.
	const char* const ProjectText = R"({
		"FileVersion": 3, "EngineAssociation": "1.0", "Category": "C", "Description": "D", "Enterprise": true,
		"DisableEnginePluginsByDefault": true,
		"Modules": [{"Name": "Game", "Type": "Runtime"}, {"Name": "GameServer", "Type": "ServerOnly", "LoadingPhase": "PostEngineInit"}],
		"Plugins": [{"Name": "A", "Enabled": true, "TargetAllowList": ["Server"]}, {"Name": "B", "Enabled": false}],
		"AdditionalPluginDirectories": ["/x"], "TargetPlatforms": ["Linux", "LinuxServer"],
		"TolvarSampleNameHash": "123456", "PreBuildSteps": {"Linux": ["x"]}
	})";

	// A small fixed-seed generator, so every run damages the texts the same way.
	struct FRandom
	{
		uint32 State;
		uint32 Next()
		{
			// Unsigned arithmetic wraps modulo 2^32, which keeps the sequence the same on every
			// platform.
			State = State * 1664525u + 1013904223u;
			// The low bits of such a generator repeat quickly (the lowest merely alternates), and
			// callers take small remainders such as % 4, so the low eight bits are dropped.
			return State >> 8;
		}
	};

	// Deletes, inserts or replaces a few bytes of the text.
	std::string Damage(const std::string& Text, FRandom& Random)
	{
		static const char Pieces[] = "{}[]\",:0123456789-.eEtrufalsn \\\t\n";
		std::string Result = Text;
		const uint32 Edits = 1 + Random.Next() % 4;
		// An earlier edit may have erased everything; stopping then avoids a remainder by zero
		// below.
		for (uint32 Edit = 0; Edit < Edits && !Result.empty(); ++Edit)
		{
			const size_t Position = Random.Next() % Result.size();
			// The - 1 leaves out the array's terminator. An inserted zero byte would cut the text
			// short where callers pass c_str().
			const char Piece = Pieces[Random.Next() % (sizeof(Pieces) - 1)];
			// Position, piece and action are drawn in this order even when the piece goes unused;
			// reordering the draws would change every text a seed produces.
			switch (Random.Next() % 3)
			{
			case 0:
				// erase stops at the end of the string: with 10 bytes, position 8 and count 5, two
				// bytes go.
				Result.erase(Position, 1 + Random.Next() % 8);
				break;
			case 1:
				Result.insert(Position, 1, Piece);
				break;
			default:
				// The piece may equal the byte it replaces, so a round can leave the text intact.
				Result[Position] = Piece;
				break;
			}
		}
		return Result;
	}

	std::string WriteProject(const FProjectDescriptor& Project, const FString& ProjectDirectory)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		Project.Write(*Writer, ProjectDirectory);
		// Text is complete only once the writer has finished, so convert it after this call.
		Writer->FinishWriter();
		return Text.ToUtf8();
	}
}

TEST(DescriptorRobustness, DamagedPluginTexts)
{
	FRandom Random{12345u};
	int32 Accepted = 0;
	for (int32 Round = 0; Round < 3000; ++Round)
	{
		const std::string Text = Damage(PluginText, Random);
		FPluginDescriptor Descriptor;
		FText FailReason;
		if (!Descriptor.Read(FString(Text.c_str()), FailReason))
		{
			EXPECT_FALSE(FailReason.IsEmpty()) << Text;
			continue;
		}
		++Accepted;
		FString Written;
		Descriptor.Write(Written);
		// A fresh descriptor ensures that the second text depends only on what was written.
		FPluginDescriptor Again;
		ASSERT_TRUE(Again.Read(Written, FailReason)) << Text << "\n--- wrote ---\n" << Written.ToUtf8();
		FString WrittenAgain;
		Again.Write(WrittenAgain);
		// The two written texts are compared, not the damaged input, which may differ in layout or
		// hold members the reader ignores.
		ASSERT_EQ(WrittenAgain.ToUtf8(), Written.ToUtf8()) << Text;
	}
	// The damage leaves enough texts readable for the round trip to mean something.
	EXPECT_GT(Accepted, 100);
}

TEST(DescriptorRobustness, DamagedProjectTexts)
{
	FTempDir Temp;
	FRandom Random{777u};
	int32 Accepted = 0;
	for (int32 Round = 0; Round < 3000; ++Round)
	{
		const std::string Text = Damage(ProjectText, Random);
		const TSharedPtr<FJsonObject> Object = ParseObject(Text);
		// Text that isn't a JSON object never reaches the descriptor reader, so there is no reason
		// to check.
		if (!Object.IsValid())
		{
			continue;
		}
		FProjectDescriptor Project;
		FText FailReason;
		if (!Project.Read(*Object, Temp.Dir(), FailReason))
		{
			EXPECT_FALSE(FailReason.IsEmpty()) << Text;
			continue;
		}
		++Accepted;
		// Reading and writing use the same directory throughout, so it can't cause a difference
		// between the texts.
		const std::string Written = WriteProject(Project, Temp.Dir());
		const TSharedPtr<FJsonObject> WrittenObject = ParseObject(Written);
		ASSERT_TRUE(WrittenObject.IsValid()) << Written;
		FProjectDescriptor Again;
		ASSERT_TRUE(Again.Read(*WrittenObject, Temp.Dir(), FailReason)) << Text << "\n--- wrote ---\n" << Written;
		ASSERT_EQ(WriteProject(Again, Temp.Dir()), Written) << Text;
	}
	EXPECT_GT(Accepted, 100);
}

TEST(DescriptorRobustness, DamagedManifestTexts)
{
	const std::string Manifest = std::string(R"({"Contents": [{"File": "/a/A.kplugin", "Descriptor": )") + PluginText +
		R"(}, {"File": "/b/B.kplugin", "Descriptor": {"FileVersion": 3}}]})";
	const TSharedPtr<FJsonObject> Intact = ParseObject(Manifest);
	ASSERT_TRUE(Intact.IsValid());
	FPluginManifest IntactManifest;
	FText FailReason;
	// The undamaged manifest must read first, so that later refusals can be put down to the
	// damage.
	ASSERT_TRUE(IntactManifest.Read(*Intact, FailReason)) << FailReason.ToString().ToUtf8();
	EXPECT_EQ(IntactManifest.Contents.Num(), 2);

	FRandom Random{4242u};
	for (int32 Round = 0; Round < 3000; ++Round)
	{
		const std::string Text = Damage(Manifest, Random);
		const TSharedPtr<FJsonObject> Object = ParseObject(Text);
		if (!Object.IsValid())
		{
			continue;
		}
		FPluginManifest Damaged;
		FText DamagedReason;
		if (!Damaged.Read(*Object, DamagedReason))
		{
			EXPECT_FALSE(DamagedReason.IsEmpty()) << Text;
			// The source text has two entries, so a refused read may keep at most one of them.
			// Accepted manifests aren't written back here; they only have to be read without
			// crashing.
			EXPECT_LE(Damaged.Contents.Num(), 1) << Text;
		}
	}
}
