// The one pass over an object's members that fills a record: each member a
// record's table names is found whatever the case of its name, others are
// left alone, and what the pass finds is what the object's lookup gives.

#include "Descriptors/DescriptorJson.h"
#include "Descriptors/PluginDescriptor.h"

#include "DescriptorTestUtils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>

using namespace DescriptorTest;

namespace
{
	// Names that share prefixes and lengths, enough of them that some share
	// a slot of the table and are told apart by the probe.
	constexpr DescriptorJson::TFieldTable TestFields{
		TEXT("Name"), TEXT("Type"), TEXT("Names"), TEXT("Version"), TEXT("VersionName"), TEXT("A"), TEXT("B"), TEXT("AB"), TEXT("BA"),
		TEXT("TargetConfigurationDenyList"), TEXT("WhitelistTargetConfigurations"),
	};
	static_assert(TestFields.Find(u"NAME", 4) == 0);
	static_assert(TestFields.Find(u"versionname", 11) == 4);
	static_assert(TestFields.Find(u"Nam", 3) == INDEX_NONE);
	static_assert(TestFields.Find(u"", 0) == INDEX_NONE);
}

TEST(DescriptorJsonTest, FieldsAreFoundIgnoringCaseAndOthersAreLeftAlone)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(R"({"name": "n", "TYPE": "t", "VersionNAME": "v", "ab": 1, "Other": 2, "Nam": 3, "a": null})");
	const DescriptorJson::TFields<TestFields> Fields(*Object);
	FString Text;
	ASSERT_TRUE(DescriptorJson::TryGetString(Fields[TEXT("Name")], Text));
	EXPECT_EQ(Text.ToUtf8(), "n");
	ASSERT_TRUE(DescriptorJson::TryGetString(Fields[TEXT("Type")], Text));
	EXPECT_EQ(Text.ToUtf8(), "t");
	ASSERT_TRUE(DescriptorJson::TryGetString(Fields[TEXT("VersionName")], Text));
	EXPECT_EQ(Text.ToUtf8(), "v");
	int32 Number = 0;
	EXPECT_TRUE(DescriptorJson::TryGetNumber(Fields[TEXT("AB")], Number) && Number == 1);
	EXPECT_EQ(Fields[TEXT("Names")], nullptr);
	EXPECT_EQ(Fields[TEXT("Version")], nullptr);
	EXPECT_EQ(Fields[TEXT("BA")], nullptr);
	// A null value is a value, as a lookup sees it.
	ASSERT_NE(Fields[TEXT("A")], nullptr);
	EXPECT_EQ(Fields[TEXT("A")], DescriptorJson::FindField(*Object, TEXT("A")));
	EXPECT_FALSE(DescriptorJson::TryGetString(Fields[TEXT("A")], Text));
}

// A member's name is compared in chunks of units: every unit counts, in the
// last chunk too, and case is folded wherever it differs.
TEST(DescriptorJsonTest, MemberNamesMatchWholeNamesIgnoringCase)
{
	const char* const Names[] = {"Name", "Type", "Names", "Version", "VersionName", "A", "B", "AB", "BA", "TargetConfigurationDenyList",
		"WhitelistTargetConfigurations"};
	for (int32 Field = 0; Field < static_cast<int32>(std::size(Names)); ++Field)
	{
		const std::string Name = Names[Field];
		SCOPED_TRACE(Name);
		std::string Lower = Name;
		std::string Upper = Name;
		for (size_t Index = 0; Index < Name.size(); ++Index)
		{
			Lower[Index] = static_cast<char>(std::tolower(static_cast<unsigned char>(Name[Index])));
			Upper[Index] = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[Index])));
		}
		EXPECT_EQ(TestFields.FindMember(FString(Name.c_str())), Field);
		EXPECT_EQ(TestFields.FindMember(FString(Lower.c_str())), Field);
		EXPECT_EQ(TestFields.FindMember(FString(Upper.c_str())), Field);
		EXPECT_NE(TestFields.FindMember(FString((Name + "s").c_str())), Field);
		EXPECT_NE(TestFields.FindMember(FString(Name.substr(0, Name.size() - 1).c_str())), Field);
		for (size_t Index = 0; Index < Name.size(); ++Index)
		{
			// Another letter, a terminator inside the name, or a unit past
			// ASCII that folds to a letter of the name elsewhere: no match.
			for (const char16_t Unit : {Lower[Index] == 'q' ? u'z' : u'q', u'\0', u'\u0130', u'\u212A'})
			{
				std::u16string Changed(Lower.begin(), Lower.end());
				Changed[Index] = Unit;
				EXPECT_EQ(TestFields.FindMember(FString(static_cast<int32>(Changed.size()), Changed.data())), INDEX_NONE) << Index;
			}
		}
	}
}

// The object keeps one member per name, ignoring case: a repeated name keeps
// the spelling of its first appearance and the value of its last, and the
// record reads that value.
TEST(DescriptorJsonTest, ARepeatedMemberReadsAsTheLastOne)
{
	FPluginDescriptor Descriptor;
	FText FailReason;
	ASSERT_TRUE(Descriptor.Read(FString(R"({"FileVersion": 3, "FriendlyName": "First", "friendlyname": "Last", "fileversion": 2,
		"Modules": [{"Name": "A", "Type": "Runtime", "TYPE": "Editor"}],
		"Plugins": [{"Name": "P", "Enabled": false, "enabled": true, "Version": 1}]})"), FailReason))
		<< FailReason.ToString().ToUtf8();
	EXPECT_EQ(Descriptor.FriendlyName.ToUtf8(), "Last");
	ASSERT_EQ(Descriptor.Modules.Num(), 1);
	EXPECT_EQ(Descriptor.Modules[0].Type, EHostType::Editor);
	ASSERT_EQ(Descriptor.Plugins.Num(), 1);
	EXPECT_TRUE(Descriptor.Plugins[0].Enabled);
	EXPECT_EQ(Descriptor.Plugins[0].Version, 1);

	// The repeated version is read too: 0 is no valid version.
	EXPECT_FALSE(Descriptor.Read(FString(R"({"FileVersion": 3, "FILEVERSION": 0})"), FailReason));
}

// Every member of a plugin descriptor, a module and a reference, each in a
// case of its own, reads as in its usual spelling.
TEST(DescriptorJsonTest, RecordsReadMembersInAnyCase)
{
	const char* const Text = R"({"fileversion": 3, "VERSION": 4, "versionName": "4.0", "FRIENDLYNAME": "F", "category": "C",
		"createdby": "Me", "SUPPORTEDTARGETPLATFORMS": ["Linux"], "canContainContent": true, "EXPLICITLYLOADED": true,
		"enabledbydefault": false, "mirelscope": "PublicAPI", "canbeusedwithkarvexheadertool": true,
		"modules": [{"NAME": "M", "type": "Editor", "LoadingPHASE": "PostDefault", "whitelistplatforms": ["Linux"]}],
		"localizationtargets": [{"NAME": "T", "loadingpolicy": "Always"}],
		"prebuildsteps": {"Linux": ["echo"]},
		"PLUGINS": [{"name": "P", "ENABLED": true, "optional": true, "blacklistTargets": ["Game"]}],
		"disallowedplugins": ["D"]})";
	FPluginDescriptor Descriptor;
	FText FailReason;
	ASSERT_TRUE(Descriptor.Read(FString(Text), FailReason)) << FailReason.ToString().ToUtf8();
	EXPECT_EQ(Descriptor.Version, 4);
	EXPECT_EQ(Descriptor.VersionName.ToUtf8(), "4.0");
	EXPECT_EQ(Descriptor.FriendlyName.ToUtf8(), "F");
	EXPECT_EQ(Descriptor.Category.ToUtf8(), "C");
	EXPECT_EQ(Descriptor.CreatedBy.ToUtf8(), "Me");
	ASSERT_EQ(Descriptor.SupportedTargetPlatforms.Num(), 1);
	EXPECT_TRUE(Descriptor.bCanContainContent);
	EXPECT_TRUE(Descriptor.bExplicitlyLoaded);
	EXPECT_EQ(Descriptor.EnabledByDefault, EPluginDefaultEnable::Disabled);
	EXPECT_EQ(Descriptor.MirelScope, EMirelScope::PublicAPI);
	EXPECT_EQ(Descriptor.SupportedPrograms.Num(), 1);
	ASSERT_EQ(Descriptor.Modules.Num(), 1);
	EXPECT_EQ(Descriptor.Modules[0].Type, EHostType::Editor);
	EXPECT_EQ(Descriptor.Modules[0].LoadingPhase, ELoadingPhase::PostDefault);
	EXPECT_EQ(Descriptor.Modules[0].PlatformAllowList.Num(), 1);
	ASSERT_EQ(Descriptor.LocalizationTargets.Num(), 1);
	EXPECT_EQ(Descriptor.LocalizationTargets[0].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Always);
	EXPECT_FALSE(Descriptor.PreBuildSteps.IsEmpty());
	ASSERT_EQ(Descriptor.Plugins.Num(), 1);
	EXPECT_TRUE(Descriptor.Plugins[0].Enabled);
	EXPECT_TRUE(Descriptor.Plugins[0].Optional);
	EXPECT_EQ(Descriptor.Plugins[0].TargetDenyList.Num(), 1);
	EXPECT_EQ(Descriptor.DisallowedPlugins.Num(), 1);
}

// A record read from the caller's object copies its texts, so the object reads
// the same again; one read from text takes them from a tree of its own.
TEST(DescriptorJsonTest, ReadingAnObjectLeavesItsTextsInPlace)
{
	const char* const Text = R"({"FileVersion": 3, "FriendlyName": "Friendly plugin name", "Description": "A description long enough",
		"SupportedTargetPlatforms": ["LinuxServer"], "DisallowedPlugins": ["DisallowedPluginName"],
		"Modules": [{"Name": "ModuleName", "Type": "Runtime", "PlatformAllowList": ["LinuxServer"], "AdditionalDependencies": ["Dependency"]}],
		"LocalizationTargets": [{"Name": "LocalizationTarget", "LoadingPolicy": "Always"}],
		"PreBuildSteps": {"Linux": ["a command line long enough"]},
		"Plugins": [{"Name": "ReferencedPlugin", "Enabled": true, "Description": "Why it is needed", "PlatformAllowList": ["LinuxServer"]}]})";
	const TSharedPtr<FJsonObject> Object = ParseObject(Text);
	FPluginDescriptor FromText;
	FPluginDescriptor First;
	FPluginDescriptor Second;
	FText FailReason;
	ASSERT_TRUE(FromText.Read(FString(Text), FailReason)) << FailReason.ToString().ToUtf8();
	ASSERT_TRUE(First.Read(*Object, FailReason)) << FailReason.ToString().ToUtf8();
	ASSERT_TRUE(Second.Read(*Object, FailReason)) << FailReason.ToString().ToUtf8();
	for (const FPluginDescriptor* Descriptor : {&FromText, &First, &Second})
	{
		EXPECT_EQ(Descriptor->FriendlyName.ToUtf8(), "Friendly plugin name");
		EXPECT_EQ(Descriptor->Description.ToUtf8(), "A description long enough");
		ASSERT_EQ(Descriptor->SupportedTargetPlatforms.Num(), 1);
		EXPECT_EQ(Descriptor->SupportedTargetPlatforms[0].ToUtf8(), "LinuxServer");
		ASSERT_EQ(Descriptor->DisallowedPlugins.Num(), 1);
		EXPECT_EQ(Descriptor->DisallowedPlugins[0].ToUtf8(), "DisallowedPluginName");
		ASSERT_EQ(Descriptor->Modules.Num(), 1);
		ASSERT_EQ(Descriptor->Modules[0].PlatformAllowList.Num(), 1);
		EXPECT_EQ(Descriptor->Modules[0].PlatformAllowList[0].ToUtf8(), "LinuxServer");
		ASSERT_EQ(Descriptor->Modules[0].AdditionalDependencies.Num(), 1);
		EXPECT_EQ(Descriptor->Modules[0].AdditionalDependencies[0].ToUtf8(), "Dependency");
		ASSERT_EQ(Descriptor->LocalizationTargets.Num(), 1);
		EXPECT_EQ(Descriptor->LocalizationTargets[0].Name.ToUtf8(), "LocalizationTarget");
		const TArray<FString>* Commands = Descriptor->PreBuildSteps.CommandsByHostPlatform.Find(FString(TEXT("Linux")));
		ASSERT_NE(Commands, nullptr);
		ASSERT_EQ(Commands->Num(), 1);
		EXPECT_EQ((*Commands)[0].ToUtf8(), "a command line long enough");
		ASSERT_EQ(Descriptor->Plugins.Num(), 1);
		EXPECT_EQ(Descriptor->Plugins[0].Name.ToUtf8(), "ReferencedPlugin");
		EXPECT_EQ(Descriptor->Plugins[0].Description.ToUtf8(), "Why it is needed");
		ASSERT_EQ(Descriptor->Plugins[0].PlatformAllowList.Num(), 1);
		EXPECT_EQ(Descriptor->Plugins[0].PlatformAllowList[0].ToUtf8(), "LinuxServer");
	}
	EXPECT_EQ(Object->GetStringField(TEXT("FriendlyName")).ToUtf8(), "Friendly plugin name");
}
