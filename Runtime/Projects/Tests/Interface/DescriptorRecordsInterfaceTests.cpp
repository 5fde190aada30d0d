// The descriptor enumerations and the nested descriptor records as callers
// name them: the text conversions, the records' members and constructors
// (also as braced lists), their readers with either form of the fail text,
// their writers and in-place updates, the module and reference decisions, and
// the generic array merge with its three delegates. The records' headers
// bring the JSON model, reader and writer their operations work with.

#include "Descriptors/CustomBuildSteps.h"
#include "Descriptors/DescriptorUpdate.h"
#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"
#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/MirelScope.h"
#include "Descriptors/ModuleDescriptor.h"
#include "Descriptors/PluginReferenceDescriptor.h"

#include <gtest/gtest.h>

#include <concepts>
#include <type_traits>

namespace
{
	// Drops ReadObject's result, so the returned pointer is the only sign a caller gets of whether
	// the text parsed. The module test checks it before use; other callers dereference it at once
	// and rely on their fixed text being well formed.
	TSharedPtr<FJsonObject> ParseObject(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::ReadObject(MakeShared<FJsonStringReader>(FString(Text)), Object);
		return Object;
	}
}

// The enumerations: 32-bit signed values (the Mirel scope 8 bits), numbered in table order.
static_assert(std::is_same_v<std::underlying_type_t<ELoadingPhase::Type>, int32>);
// A signed 32-bit type can hold the out-of-range values the conversion test casts in, such as 14
// here and -1 for the loading policy.
static_assert(std::is_same_v<std::underlying_type_t<EHostType::Type>, int32>);
static_assert(std::is_same_v<std::underlying_type_t<ELocalizationTargetDescriptorLoadingPolicy::Type>, int32>);
// Checks the width alone; the signedness of the 8-bit type is not pinned.
static_assert(sizeof(EMirelScope::Type) == 1);
// The values run from 0 to 9 without a gap and None comes last, so 10 is the first number with no
// phase. A phase inserted in the middle would shift the later ones and fail here.
static_assert(ELoadingPhase::EarliestPossible == 0 && ELoadingPhase::PostConfigInit == 1 && ELoadingPhase::PostSplashScreen == 2
	&& ELoadingPhase::PreEarlyLoadingScreen == 3 && ELoadingPhase::PreLoadingScreen == 4 && ELoadingPhase::PreDefault == 5
	&& ELoadingPhase::Default == 6 && ELoadingPhase::PostDefault == 7 && ELoadingPhase::PostEngineInit == 8 && ELoadingPhase::None == 9);
// Fourteen values, 0 to 13, which makes 14 the first number without a host type.
static_assert(EHostType::Runtime == 0 && EHostType::RuntimeNoCommandlet == 1 && EHostType::RuntimeAndProgram == 2
	&& EHostType::CookedOnly == 3 && EHostType::UncookedOnly == 4 && EHostType::Developer == 5 && EHostType::DeveloperTool == 6
	&& EHostType::Editor == 7 && EHostType::EditorNoCommandlet == 8 && EHostType::EditorAndProgram == 9 && EHostType::Program == 10
	&& EHostType::ServerOnly == 11 && EHostType::ClientOnly == 12 && EHostType::ClientOnlyNoCommandlet == 13);
// Never is 0, so a negative number lies below the table just as 6 lies above it.
static_assert(ELocalizationTargetDescriptorLoadingPolicy::Never == 0 && ELocalizationTargetDescriptorLoadingPolicy::Always == 1
	&& ELocalizationTargetDescriptorLoadingPolicy::Editor == 2 && ELocalizationTargetDescriptorLoadingPolicy::Game == 3
	&& ELocalizationTargetDescriptorLoadingPolicy::PropertyNames == 4 && ELocalizationTargetDescriptorLoadingPolicy::ToolTips == 5);
static_assert(EMirelScope::InternalAPI == 0 && EMirelScope::PublicAPI == 1 && EMirelScope::User == 2);
// The scope reports text it does not recognise as an unset optional, so a caller has to test the
// result before taking the value.
static_assert(std::is_same_v<decltype(EMirelScope::FromString(TEXT("User"))), TOptional<EMirelScope::Type>>);
// A raw pointer return leaves room for null as the answer for a value without a name.
static_assert(std::is_same_v<decltype(ELoadingPhase::ToString(ELoadingPhase::Default)), const TCHAR*>);

TEST(DescriptorRecordsInterfaceTest, EnumerationsConvertToAndFromText)
{
	// The lower-case text must still find PostEngineInit, so the lookup ignores case. The star
	// hands over the string's characters as a plain pointer.
	const FString Phase(TEXT("postengineinit"));
	EXPECT_EQ(ELoadingPhase::FromString(*Phase), ELoadingPhase::PostEngineInit);
	EXPECT_EQ(ELoadingPhase::FromString(TEXT("")), 10);
	// One past None, which is 9, has no name and gives null. A caller that may hold such a value
	// must check the pointer before making a string of it.
	EXPECT_EQ(ELoadingPhase::ToString(static_cast<ELoadingPhase::Type>(10)), nullptr);
	EXPECT_EQ(FString(ELoadingPhase::ToString(ELoadingPhase::Default)), FString(TEXT("Default")));
	EXPECT_EQ(EHostType::FromString(TEXT("editor")), EHostType::Editor);
	// Editor, number 7, is a prefix of this text. Getting 8 shows that the whole text has to
	// match, not just its start.
	EXPECT_EQ(EHostType::FromString(TEXT("EditorNoCommandlet")), 8);
	EXPECT_EQ(EHostType::ToString(static_cast<EHostType::Type>(14)), nullptr);
	EXPECT_EQ(ELocalizationTargetDescriptorLoadingPolicy::FromString(TEXT("game")), ELocalizationTargetDescriptorLoadingPolicy::Game);
	// Tests the lower bound: because the type is signed, a check against the upper end alone would
	// let -1 index in front of the table.
	EXPECT_EQ(ELocalizationTargetDescriptorLoadingPolicy::ToString(static_cast<ELocalizationTargetDescriptorLoadingPolicy::Type>(-1)), nullptr);

	const TOptional<EMirelScope::Type> Scope = EMirelScope::FromString(TEXT("user"));
	// Stops the test here if the scope is unset, since GetValue below needs a set optional.
	ASSERT_TRUE(Scope.IsSet());
	EXPECT_EQ(Scope.GetValue(), EMirelScope::User);
	// A set optional also compares directly with a plain value, without GetValue.
	EXPECT_EQ(Scope, EMirelScope::User);
	// One letter more than a known name is no match, and the optional stays unset.
	EXPECT_FALSE(EMirelScope::FromString(TEXT("users")).IsSet());
	// 3 is one past User. Unlike the three conversions above, this one answers with a placeholder
	// text instead of null, so the result can go straight into a string.
	EXPECT_EQ(FString(EMirelScope::ToString(static_cast<EMirelScope::Type>(3))), FString(TEXT("<unknown>")));
}

// The module record's members, in the types callers store into them.
static_assert(std::is_same_v<decltype(FModuleDescriptor::Name), FName> && std::is_same_v<decltype(FModuleDescriptor::Type), EHostType::Type>
	&& std::is_same_v<decltype(FModuleDescriptor::LoadingPhase), ELoadingPhase::Type>
	&& std::is_same_v<decltype(FModuleDescriptor::PlatformAllowList), TArray<FString>>
	&& std::is_same_v<decltype(FModuleDescriptor::PlatformDenyList), TArray<FString>>
	&& std::is_same_v<decltype(FModuleDescriptor::TargetAllowList), TArray<EBuildTargetType>>
	&& std::is_same_v<decltype(FModuleDescriptor::TargetDenyList), TArray<EBuildTargetType>>
	&& std::is_same_v<decltype(FModuleDescriptor::TargetConfigurationAllowList), TArray<EBuildConfiguration>>
	&& std::is_same_v<decltype(FModuleDescriptor::TargetConfigurationDenyList), TArray<EBuildConfiguration>>
	&& std::is_same_v<decltype(FModuleDescriptor::ProgramAllowList), TArray<FString>>
	&& std::is_same_v<decltype(FModuleDescriptor::ProgramDenyList), TArray<FString>>
	&& std::is_same_v<decltype(FModuleDescriptor::AdditionalDependencies), TArray<FString>>
	&& std::is_same_v<decltype(FModuleDescriptor::HasExplicitPlatforms), bool>);
// Arrays built from braced records need the copy: the elements of an initializer list are const
// and cannot be moved out.
static_assert(std::is_copy_constructible_v<FModuleDescriptor> && std::is_copy_assignable_v<FModuleDescriptor>);
// These calls are compiled but never run, so they pin signatures without needing a manager or
// files. The const Module shows that the writers and decisions leave the record unchanged, and
// same_as rejects a return type that merely converts to the expected one.
static_assert(requires(const FModuleDescriptor& Module, FJsonObject& Object, FPrettyJsonWriter& Writer, const TArray<FModuleDescriptor>& Modules,
	TMap<FName, EModuleLoadResult>& Errors, TArray<FString>& Incompatible) {
	{ Module.UpdateJson(Object) } -> std::same_as<void>;
	{ Module.Write(Writer) } -> std::same_as<void>;
	{ FModuleDescriptor::WriteArray(Writer, TEXT("Modules"), Modules) } -> std::same_as<void>;
	{ FModuleDescriptor::UpdateArray(Object, TEXT("Modules"), Modules) } -> std::same_as<void>;
	{ Module.IsCompiledInConfiguration(FString(TEXT("LinuxServer")), EBuildConfiguration::Development, FString(TEXT("Gorvath")),
		EBuildTargetType::Server, false, true) } -> std::same_as<bool>;
	{ Module.IsCompiledInCurrentConfiguration() } -> std::same_as<bool>;
	{ Module.IsLoadedInCurrentConfiguration() } -> std::same_as<bool>;
	{ FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Default, Modules, Errors) } -> std::same_as<void>;
	{ FModuleDescriptor::CheckModuleCompatibility(Modules, Incompatible) } -> std::same_as<bool>;
});

// Follows one record type through construction, the build decisions, a failing and a successful
// read, an in-place update and the writer. Later steps reuse Modules, Constructed and Failure from
// earlier ones, so their order matters.
TEST(DescriptorRecordsInterfaceTest, ModuleRecordIsBuiltReadWrittenAndDecided)
{
	const FModuleDescriptor Constructed(FName(TEXT("Game")), EHostType::Runtime, ELoadingPhase::PostEngineInit);
	EXPECT_EQ(Constructed.LoadingPhase, ELoadingPhase::PostEngineInit);
	EXPECT_TRUE(Constructed.PlatformAllowList.IsEmpty());
	EXPECT_FALSE(Constructed.HasExplicitPlatforms);
	const FModuleDescriptor Braced{TEXT("Tool"), EHostType::Editor, ELoadingPhase::Default};
	// The inner brace list compiles only while the three-argument constructor is not explicit. The
	// order becomes Server, Tool, Client once the next line has run, and the checks below index
	// into it.
	TArray<FModuleDescriptor> Modules{{TEXT("Server"), EHostType::ServerOnly, ELoadingPhase::Default}, Braced};
	Modules.Emplace(FName(TEXT("Client")), EHostType::ClientOnly, ELoadingPhase::PreDefault);
	EXPECT_TRUE(Modules[0].IsCompiledInConfiguration(TEXT("LinuxServer"), EBuildConfiguration::Development, TEXT("Gorvath"), EBuildTargetType::Server,
		false, true));
	// Only the target type differs from the call above, Client instead of Server, so it alone
	// turns the answer for a ServerOnly module to false.
	EXPECT_FALSE(Modules[0].IsCompiledInConfiguration(TEXT("LinuxServer"), EBuildConfiguration::Development, TEXT("Gorvath"),
		EBuildTargetType::Client, false, true));
	// No configuration is passed, so the answers come from the build this test runs in: it takes
	// server-only modules and refuses editor ones. A test binary built for another target may
	// answer differently.
	EXPECT_TRUE(Modules[0].IsLoadedInCurrentConfiguration());
	EXPECT_FALSE(Braced.IsLoadedInCurrentConfiguration());

	// The phase is left out here, which needs a default for the third constructor argument.
	FModuleDescriptor Named(TEXT("Named"), EHostType::Runtime);
	Named.PlatformAllowList.Add(TEXT("Linux"));
	Named.TargetDenyList.Add(EBuildTargetType::Client);
	Named.HasExplicitPlatforms = true;
	// The deny list names Client and the call asks for Server, so it does not apply. Windows is
	// missing from the allow list, which holds just Linux, and that rejects the module.
	EXPECT_FALSE(Named.IsCompiledInConfiguration(TEXT("Windows"), EBuildConfiguration::Shipping, TEXT("Gorvath"), EBuildTargetType::Server,
		false, true));

	// A module of another phase is skipped and leaves the caller's map alone.
	TMap<FName, EModuleLoadResult> Errors;
	// The three modules use Default, Default and PreDefault, so none matches the requested phase
	// and no load is tried.
	FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::EarliestPossible, Modules, Errors);
	EXPECT_TRUE(Errors.IsEmpty());
	TArray<FString> Incompatible;
	// With no modules there is nothing to be incompatible, so the answer is true.
	EXPECT_TRUE(FModuleDescriptor::CheckModuleCompatibility(TArray<FModuleDescriptor>(), Incompatible));

	// Three cases in one array: an element that is not an object, a complete record, and a record
	// without its type.
	const TSharedPtr<FJsonObject> Root =
		ParseObject(TEXT("{\"Modules\": [\"x\", {\"Name\": \"Good\", \"Type\": \"runtime\"}, {\"Name\": \"NoType\"}]}"));
	ASSERT_TRUE(Root.IsValid());
	TArray<FModuleDescriptor> Read;
	FText Failure;
	EXPECT_FALSE(FModuleDescriptor::ReadArray(*Root, TEXT("Modules"), Read, &Failure));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("ModuleWithoutAType")));
	// The string element is skipped without an error, Good is stored, and NoType then fails the
	// read. A false result therefore does not mean an empty array: records read before the failure
	// stay in it.
	ASSERT_EQ(Read.Num(), 1);
	EXPECT_EQ(Read[0].Name, FName(TEXT("Good")));
	EXPECT_FALSE(FModuleDescriptor::ReadArray(*Root, TEXT("Modules"), Read, Failure));
	// The fail text is optional; passing null still reports the failure through the return value.
	EXPECT_FALSE(FModuleDescriptor::ReadArray(*Root, TEXT("Modules"), Read, nullptr));

	FModuleDescriptor Entry;
	// Gives the platform list under its older key, which the reader accepts as the allow list.
	const TSharedPtr<FJsonObject> EntryObject = ParseObject(TEXT("{\"Name\": \"M\", \"Type\": \"Program\", \"WhitelistPlatforms\": [\"Linux\"]}"));
	EXPECT_TRUE(Entry.Read(*EntryObject, nullptr));
	EXPECT_TRUE(Entry.Read(*EntryObject, Failure));
	EXPECT_EQ(Entry.Type, EHostType::Program);
	// The entry was read twice into the same record, so a single Linux shows that a second read
	// does not append to the list of the first.
	EXPECT_EQ(Entry.PlatformAllowList, (TArray<FString>{TEXT("Linux")}));
	// Changes the parsed object in place: the list moves to the PlatformAllowList key and the
	// older key goes away, so the same list is not left under two names.
	Entry.UpdateJson(*EntryObject);
	EXPECT_TRUE(EntryObject->HasField(TEXT("PlatformAllowList")));
	EXPECT_FALSE(EntryObject->HasField(TEXT("WhitelistPlatforms")));

	FString Text;
	// The writer is given the address of Text, so Text is declared first and outlives it.
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	// WriteArray emits a named field, which is valid only inside an open object. The object must
	// be closed again before FinishWriter, and Text is read after that.
	Writer->BeginObject();
	FModuleDescriptor::WriteArray(*Writer, TEXT("Modules"), TArray<FModuleDescriptor>{Constructed});
	Writer->EndObject();
	EXPECT_TRUE(Writer->FinishWriter());
	// The phase is written as its name, not as the number 8. The expected text includes the space
	// the pretty writer puts after the colon.
	EXPECT_TRUE(Text.Contains(TEXT("\"LoadingPhase\": \"PostEngineInit\"")));

	// Owner starts without a Modules field, so the update has to create it; three records with
	// different names give three entries.
	FJsonObject Owner;
	FModuleDescriptor::UpdateArray(Owner, TEXT("Modules"), Modules);
	EXPECT_EQ(Owner.GetArrayField(TEXT("Modules")).Num(), 3);
}

// The target's name is an FString, while the module record holds an FName.
static_assert(std::is_same_v<decltype(FLocalizationTargetDescriptor::Name), FString>
	&& std::is_same_v<decltype(FLocalizationTargetDescriptor::LoadingPolicy), ELocalizationTargetDescriptorLoadingPolicy::Type>);
static_assert(std::is_same_v<decltype(FCustomBuildSteps::CommandsByHostPlatform), TMap<FString, TArray<FString>>>);

// Shares one JSON object between the target and build step updates, which shows that each writes
// its own fields beside those already there.
TEST(DescriptorRecordsInterfaceTest, LocalizationTargetsAndBuildStepsAreReadWrittenAndUpdated)
{
	const FLocalizationTargetDescriptor Constructed(FString(TEXT("Game")), ELocalizationTargetDescriptorLoadingPolicy::Game);
	// The call takes no argument, so the answer can depend only on the record and the running
	// program. Here Game loads, while ToolTips below does not.
	EXPECT_TRUE(Constructed.ShouldLoadLocalizationTarget());
	const TArray<FLocalizationTargetDescriptor> Targets{{TEXT("Always"), ELocalizationTargetDescriptorLoadingPolicy::Always},
		{TEXT("Tips"), ELocalizationTargetDescriptorLoadingPolicy::ToolTips}};
	EXPECT_TRUE(Targets[0].ShouldLoadLocalizationTarget());
	EXPECT_FALSE(Targets[1].ShouldLoadLocalizationTarget());

	// The faulty entry sits in the middle, so the count below tells whether reading goes on after
	// it.
	const TSharedPtr<FJsonObject> Root =
		ParseObject(TEXT("{\"LocalizationTargets\": [{\"Name\": \"A\"}, {\"LoadingPolicy\": \"Game\"}, {\"Name\": \"B\", \"LoadingPolicy\": \"game\"}]}"));
	TArray<FLocalizationTargetDescriptor> Read;
	FText Failure;
	EXPECT_FALSE(FLocalizationTargetDescriptor::ReadArray(*Root, TEXT("LocalizationTargets"), Read, &Failure));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("TargetWithoutAName")));
	// A and B are both kept although the nameless entry between them failed. This reader carries
	// on after a bad entry and reports false at the end, unlike the plugin reference reader tested
	// below.
	ASSERT_EQ(Read.Num(), 2);
	// A left out its policy, which is no error and gives Never.
	EXPECT_EQ(Read[0].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Never);
	EXPECT_EQ(Read[1].LoadingPolicy, ELocalizationTargetDescriptorLoadingPolicy::Game);
	EXPECT_FALSE(FLocalizationTargetDescriptor::ReadArray(*Root, TEXT("LocalizationTargets"), Read, Failure));
	FLocalizationTargetDescriptor Entry(FString(), ELocalizationTargetDescriptorLoadingPolicy::Never);
	// A policy that is present but matches no name is an error, whereas the missing policy two
	// lines further down is accepted.
	EXPECT_FALSE(Entry.Read(*ParseObject(TEXT("{\"Name\": \"C\", \"LoadingPolicy\": \"Later\"}")), &Failure));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("TargetWithInvalidLoadingPolicy")));
	EXPECT_TRUE(Entry.Read(*ParseObject(TEXT("{\"Name\": \"C\"}")), Failure));

	FJsonObject Object;
	Constructed.UpdateJson(Object);
	EXPECT_EQ(Object.GetStringField(TEXT("LoadingPolicy")), FString(TEXT("Game")));
	// Goes into the object that already holds the single target's own fields; the build steps are
	// added to it next.
	FLocalizationTargetDescriptor::UpdateArray(Object, TEXT("LocalizationTargets"), Targets);
	EXPECT_EQ(Object.GetArrayField(TEXT("LocalizationTargets")).Num(), 2);

	FCustomBuildSteps Steps;
	EXPECT_TRUE(Steps.IsEmpty());
	Steps.CommandsByHostPlatform.Add(TEXT("Linux"), TArray<FString>{TEXT("make")});
	// The caller chooses the field name, so the same record type can serve PreBuildSteps here and
	// PostBuildSteps further down. The read below must use the same name to find the commands.
	Steps.UpdateJson(Object, TEXT("PreBuildSteps"));
	FCustomBuildSteps ReadSteps;
	ReadSteps.Read(Object, TEXT("PreBuildSteps"));
	// Stored under Linux and found under linux, because string keys in the map compare without
	// case. The assertion also guards the dereference on the next line.
	ASSERT_NE(ReadSteps.CommandsByHostPlatform.Find(TEXT("linux")), nullptr);
	EXPECT_EQ(*ReadSteps.CommandsByHostPlatform.Find(TEXT("linux")), (TArray<FString>{TEXT("make")}));

	FString Text;
	// Passes the second argument that the other tests leave out, so both ways of calling are
	// covered.
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
	Writer->BeginObject();
	Steps.Write(*Writer, TEXT("PostBuildSteps"));
	FLocalizationTargetDescriptor::WriteArray(*Writer, TEXT("LocalizationTargets"), Targets);
	Writer->EndObject();
	Writer->FinishWriter();
	EXPECT_TRUE(Text.Contains(TEXT("\"PostBuildSteps\"")));
	EXPECT_TRUE(Text.Contains(TEXT("\"LocalizationTargets\"")));
}

// Version is optional, which keeps a reference that asks for no version apart from one that asks
// for version 0.
static_assert(std::is_same_v<decltype(FPluginReferenceDescriptor::Name), FString>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::Enabled), bool> && std::is_same_v<decltype(FPluginReferenceDescriptor::Optional), bool>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::Description), FString>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::MarketplaceURL), FString>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::PlatformAllowList), TArray<FString>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::PlatformDenyList), TArray<FString>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::TargetConfigurationAllowList), TArray<EBuildConfiguration>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::TargetConfigurationDenyList), TArray<EBuildConfiguration>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::TargetAllowList), TArray<EBuildTargetType>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::TargetDenyList), TArray<EBuildTargetType>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::SupportedTargetPlatforms), TArray<FString>>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::HasExplicitPlatforms), bool>
	&& std::is_same_v<decltype(FPluginReferenceDescriptor::Version), TOptional<int32>>);

TEST(DescriptorRecordsInterfaceTest, PluginReferenceIsBuiltReadWrittenAndDecided)
{
	const FPluginReferenceDescriptor Constructed(FString(TEXT("Online")), true);
	EXPECT_FALSE(Constructed.Optional);
	EXPECT_FALSE(Constructed.Version.IsSet());
	const FPluginReferenceDescriptor Braced{TEXT("Disabled"), false};
	// The final order is A, Disabled, B. The names differ, so the array update below yields three
	// entries.
	TArray<FPluginReferenceDescriptor> References{{TEXT("A"), true}, Braced};
	References.Emplace(TEXT("B"), true);

	FPluginReferenceDescriptor Named(TEXT("Named"), true);
	Named.Version = 3;
	Named.SupportedTargetPlatforms.Add(TEXT("LINUX"));
	Named.TargetConfigurationDenyList.Add(EBuildConfiguration::Shipping);
	Named.HasExplicitPlatforms = true;
	// Stored as LINUX and asked for as linux: the platform comparison ignores case.
	EXPECT_TRUE(Named.IsSupportedTargetPlatform(TEXT("linux")));
	EXPECT_FALSE(Named.IsEnabledForTargetConfiguration(EBuildConfiguration::Shipping));
	// Neither target list has an entry, so no target is excluded.
	EXPECT_TRUE(Named.IsEnabledForTarget(EBuildTargetType::Server));
	// With HasExplicitPlatforms set, an empty PlatformAllowList allows no platform. The LINUX
	// entry belongs to SupportedTargetPlatforms and does not make up for it.
	EXPECT_FALSE(Named.IsEnabledForPlatform(FString(TEXT("Linux"))));
	// This reference is disabled as a whole, so the platform does not matter.
	EXPECT_FALSE(Braced.IsEnabledForPlatform(TEXT("Linux")));

	const TSharedPtr<FJsonObject> Entry = ParseObject(TEXT("{\"Name\": \"X\", \"Enabled\": false, \"Version\": 3}"));
	FPluginReferenceDescriptor Read;
	FText Failure;
	// The same contradictory entry, disabled yet asking for version 3, goes through each form of
	// the reader in turn, and every form has to refuse it.
	EXPECT_FALSE(Read.Read(*Entry, &Failure, Entry));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("PluginReferenceDisabledWithVersion")));
	EXPECT_FALSE(Read.Read(*Entry, Failure));
	EXPECT_FALSE(Read.Read(*Entry, nullptr));
	EXPECT_FALSE(Read.Read(Entry.ToSharedRef(), &Failure));
	// The version was stored although the reads failed, so a record is partly filled after a
	// failure and should not be used as a result.
	EXPECT_EQ(Read.Version, 3);

	const TSharedPtr<FJsonObject> Root =
		ParseObject(TEXT("{\"Plugins\": [1, {\"Name\": \"A\", \"Enabled\": true}, {\"Enabled\": true}, {\"Name\": \"B\", \"Enabled\": true}]}"));
	TArray<FPluginReferenceDescriptor> ReadList;
	EXPECT_FALSE(FPluginReferenceDescriptor::ReadArray(*Root, TEXT("Plugins"), ReadList, &Failure));
	// The number is skipped and A is stored; the nameless entry then ends the read, and B is never
	// reached. A caller gets the references before the fault, not those after it.
	EXPECT_EQ(ReadList.Num(), 1);
	EXPECT_FALSE(FPluginReferenceDescriptor::ReadArray(*Root, TEXT("Plugins"), ReadList, Failure));

	FJsonObject Object;
	Named.UpdateJson(Object);
	EXPECT_TRUE(Object.GetBoolField(TEXT("Enabled")));
	FPluginReferenceDescriptor::UpdateArray(Object, TEXT("Plugins"), References);
	EXPECT_EQ(Object.GetArrayField(TEXT("Plugins")).Num(), 3);
	FString Text;
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	Writer->BeginObject();
	FPluginReferenceDescriptor::WriteArray(*Writer, TEXT("Plugins"), References);
	Writer->EndObject();
	Writer->FinishWriter();
	// Disabled is the name of the second reference. Finding it shows that references which are
	// switched off are written too.
	EXPECT_TRUE(Text.Contains(TEXT("\"Disabled\"")));
}

namespace
{
	// Supplies the text by which the merge pairs a record with an existing entry.
	FString GetModuleName(const FModuleDescriptor& Module) { return Module.Name.ToString(); }

	// OutName is meaningful only when the result is true; false means the entry offers no name to
	// match.
	bool GetEntryName(const FJsonObject& Entry, FString& OutName) { return Entry.TryGetStringField(TEXT("Name"), OutName); }

	// Updates the entry it is given instead of building a new one, which is what lets fields
	// unknown to the record survive.
	void StoreModule(const FModuleDescriptor& Module, FJsonObject& Entry) { Module.UpdateJson(Entry); }
}

TEST(DescriptorRecordsInterfaceTest, ArrayMergeTakesThreeStaticDelegates)
{
	const TSharedPtr<FJsonObject> Root =
		ParseObject(TEXT("{\"Modules\": [{\"Name\": \"alpha\", \"Notes\": 1}, {\"Name\": \"beta\"}, {\"Name\": \"gamma\"}]}"));
	const TArray<FModuleDescriptor> Modules{{TEXT("gamma"), EHostType::Runtime, ELoadingPhase::Default},
		{TEXT("alpha"), EHostType::Runtime, ELoadingPhase::Default}};
	// Gamma and alpha are matched by name to the third and first entries. Beta has no record and
	// is removed, so three entries become two.
	UpdateDescriptorArray(*Root, FString(TEXT("Modules")), Modules, TDelegate<FString(const FModuleDescriptor&)>::CreateStatic(&GetModuleName),
		TDelegate<bool(const FJsonObject&, FString&)>::CreateStatic(&GetEntryName),
		TDelegate<void(const FModuleDescriptor&, FJsonObject&)>::CreateStatic(&StoreModule));
	// A reference into Root's own array, taken once the merge is done and valid while Root keeps
	// that array.
	const TArray<TSharedPtr<FJsonValue>>& Entries = Root->GetArrayField(TEXT("Modules"));
	ASSERT_EQ(Entries.Num(), 2);
	// Alpha still comes first although the records list gamma first: matched entries keep their
	// order from the file.
	EXPECT_EQ(Entries[0]->AsObject()->GetStringField(TEXT("Name")), FString(TEXT("alpha")));
	// Notes is not part of a module record; it survives because the old entry was updated, not
	// replaced.
	EXPECT_TRUE(Entries[0]->AsObject()->HasField(TEXT("Notes")));
	EXPECT_EQ(Entries[1]->AsObject()->GetStringField(TEXT("Name")), FString(TEXT("gamma")));
	FString EntryName;
	EXPECT_TRUE(GetDescriptorEntryName(*Entries[1]->AsObject(), EntryName));
	EXPECT_EQ(EntryName, FString(TEXT("gamma")));
}
