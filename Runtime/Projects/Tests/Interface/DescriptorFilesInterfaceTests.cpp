// The plugin descriptor, the project descriptor and the plugin manifest as
// callers name them: every member in its type, the version constants, and
// every operation with the argument and result types callers pass and take,
// each used once on a real file or text.

#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <concepts>
#include <type_traits>

namespace
{
	// A folder of its own under the test's temporary directory, removed afterwards.
	class FScratchFolder
	{
	public:
		// Makes the path absolute, clears away what an earlier run may have left, then creates the
		// folder. Deleting is told not to mind a missing folder and to take the contents too;
		// creating also makes missing parents. Tests need different names, because two objects
		// with one name would delete each other's files.
		explicit FScratchFolder(const TCHAR* Name)
			: Path(FPaths::ConvertRelativePathToFull(FString(testing::TempDir().c_str())) / Name)
		{
			IFileManager::Get().DeleteDirectory(*Path, false, true);
			IFileManager::Get().MakeDirectory(*Path, true);
		}
		// Runs as well when a failed ASSERT leaves the test early, so the files do not pile up.
		~FScratchFolder() { IFileManager::Get().DeleteDirectory(*Path, false, true); }

		// Joins the path and creates nothing, so it also serves for files that are meant to be
		// missing.
		FString File(const TCHAR* Name) const { return Path / Name; }

		// Const, so the folder removed at the end is the one that was made at the start.
		const FString Path;
	};
}

// Checked while compiling, with no object needed. is_same_v wants the exact declared type, so even
// a change to a type that converts silently, such as int32 to int64, stops the build here. A
// member that is renamed or removed stops it too.
static_assert(std::is_same_v<decltype(FPluginDescriptor::Version), int32> && std::is_same_v<decltype(FPluginDescriptor::VersionName), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::FriendlyName), FString> && std::is_same_v<decltype(FPluginDescriptor::Description), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::Category), FString> && std::is_same_v<decltype(FPluginDescriptor::CreatedBy), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::CreatedByURL), FString> && std::is_same_v<decltype(FPluginDescriptor::DocsURL), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::MarketplaceURL), FString> && std::is_same_v<decltype(FPluginDescriptor::SupportURL), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::EngineVersion), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::EditorCustomVirtualPath), FString>
	&& std::is_same_v<decltype(FPluginDescriptor::SupportedTargetPlatforms), TArray<FString>>
	&& std::is_same_v<decltype(FPluginDescriptor::SupportedPrograms), TArray<FString>>
	&& std::is_same_v<decltype(FPluginDescriptor::Modules), TArray<FModuleDescriptor>>
	&& std::is_same_v<decltype(FPluginDescriptor::LocalizationTargets), TArray<FLocalizationTargetDescriptor>>
	&& std::is_same_v<decltype(FPluginDescriptor::MirelPath), FString> && std::is_same_v<decltype(FPluginDescriptor::MirelScope), EMirelScope::Type>
	&& std::is_same_v<decltype(FPluginDescriptor::bEnableMirelAssetReflection), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::EnabledByDefault), EPluginDefaultEnable>
	&& std::is_same_v<decltype(FPluginDescriptor::bCanContainContent), bool> && std::is_same_v<decltype(FPluginDescriptor::bCanContainMirel), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::bIsBetaVersion), bool> && std::is_same_v<decltype(FPluginDescriptor::bIsExperimentalVersion), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::bInstalled), bool> && std::is_same_v<decltype(FPluginDescriptor::bRequiresBuildPlatform), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::bIsHidden), bool> && std::is_same_v<decltype(FPluginDescriptor::bIsSealed), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::bNoCode), bool> && std::is_same_v<decltype(FPluginDescriptor::bExplicitlyLoaded), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::bHasExplicitPlatforms), bool> && std::is_same_v<decltype(FPluginDescriptor::bIsPluginExtension), bool>
	&& std::is_same_v<decltype(FPluginDescriptor::PreBuildSteps), FCustomBuildSteps>
	&& std::is_same_v<decltype(FPluginDescriptor::PostBuildSteps), FCustomBuildSteps>
	&& std::is_same_v<decltype(FPluginDescriptor::Plugins), TArray<FPluginReferenceDescriptor>>
	&& std::is_same_v<decltype(FPluginDescriptor::DisallowedPlugins), TArray<FString>>);
// Size and numbers are both fixed, so code that stores the value as a byte keeps its meaning.
// Unset is 0, the value a zeroed field has.
static_assert(sizeof(EPluginDefaultEnable) == 1 && static_cast<int>(EPluginDefaultEnable::Unset) == 0
	&& static_cast<int>(EPluginDefaultEnable::Enabled) == 1 && static_cast<int>(EPluginDefaultEnable::Disabled) == 2);
// The constant can be named alone or through the class; both spellings have to give the same
// number.
static_assert(LatestPluginFileVersion == 3 && FPluginDescriptor::LatestPluginFileVersion == 3);
// Callers copy descriptors by value, for example into manifest entries, and the type has no
// virtual functions.
static_assert(std::is_copy_constructible_v<FPluginDescriptor> && !std::is_polymorphic_v<FPluginDescriptor>);
// A reference to a string that outlives the call, with the dot included: ".kplugin". The project's
// GetExtension differs on both points, returning a copy of "kproject" without a dot.
static_assert(std::is_same_v<decltype(FPluginDescriptor::GetFileExtension()), const FString&>);
// Nothing in here runs; each line has to compile and return exactly the named type. The calls made
// through Const also show that saving, writing and updating work on a const descriptor. The
// failure reason can be passed by pointer or by reference, so both overloads have to stay.
static_assert(requires(FPluginDescriptor& Descriptor, const FPluginDescriptor& Const, const FString& Path, FText* Pointer, FText& Reference,
	const FJsonObject& Object, FJsonObject& Target, FString& Text, FPrettyJsonWriter& Writer) {
	{ Descriptor.Load(Path, Pointer) } -> std::same_as<bool>;
	{ Descriptor.Load(Path, Reference) } -> std::same_as<bool>;
	{ Descriptor.Read(Path, Pointer) } -> std::same_as<bool>;
	{ Descriptor.Read(Path, Reference) } -> std::same_as<bool>;
	{ Descriptor.Read(Object, Pointer) } -> std::same_as<bool>;
	{ Descriptor.Read(Object, Reference) } -> std::same_as<bool>;
	{ Const.Save(Path, Pointer) } -> std::same_as<bool>;
	{ Const.Save(Path, Reference) } -> std::same_as<bool>;
	{ Const.Write(Text) } -> std::same_as<void>;
	{ Const.Write(Writer) } -> std::same_as<void>;
	{ Const.UpdateJson(Target) } -> std::same_as<void>;
	{ Const.UpdatePluginFile(Path, Pointer) } -> std::same_as<bool>;
	{ Const.UpdatePluginFile(Path, Reference) } -> std::same_as<bool>;
	{ Const.SupportsTargetPlatform(Path) } -> std::same_as<bool>;
});

TEST(DescriptorFilesInterfaceTest, PluginDescriptorReadsWritesAndUpdatesItsFile)
{
	EXPECT_EQ(FPluginDescriptor::GetFileExtension(), FString(TEXT(".kplugin")));
	FScratchFolder Folder(TEXT("PluginDescriptorInterface"));
	const FString File = Folder.File(TEXT("Online.kplugin"));

	FPluginDescriptor Descriptor;
	Descriptor.FriendlyName = TEXT("Online");
	Descriptor.EnabledByDefault = EPluginDefaultEnable::Enabled;
	Descriptor.MirelScope = EMirelScope::PublicAPI;
	Descriptor.Modules.Add(FModuleDescriptor(TEXT("OnlineCore"), EHostType::Runtime, ELoadingPhase::Default));
	// Emplace builds the target in the array from its constructor arguments, so this also fixes
	// the order of those arguments.
	Descriptor.LocalizationTargets.Emplace(TEXT("OnlineText"), ELocalizationTargetDescriptorLoadingPolicy::Always);
	// The braces have to find the reference's constructor without naming the type, so it must not
	// become explicit.
	Descriptor.Plugins.Add({TEXT("Sockets"), true});
	Descriptor.SupportedTargetPlatforms = {TEXT("Linux")};
	FText Failure;
	ASSERT_TRUE(Descriptor.Save(File, Failure));
	// A null reason picks the pointer overload and means that the caller wants no error text.
	EXPECT_TRUE(Descriptor.Save(File, nullptr));

	FPluginDescriptor Loaded;
	ASSERT_TRUE(Loaded.Load(File, &Failure));
	EXPECT_EQ(Loaded.FriendlyName, FString(TEXT("Online")));
	EXPECT_EQ(Loaded.EnabledByDefault, EPluginDefaultEnable::Enabled);
	EXPECT_EQ(Loaded.MirelScope, EMirelScope::PublicAPI);
	ASSERT_EQ(Loaded.Modules.Num(), 1);
	EXPECT_EQ(Loaded.Modules[0].Name, FName(TEXT("OnlineCore")));
	// Stored as "Linux" and asked for as "linux": the match ignores letter case.
	EXPECT_TRUE(Loaded.SupportsTargetPlatform(TEXT("linux")));

	Loaded.bIsBetaVersion = true;
	// Runs against the file saved above, which is then read as raw text to see that the new flag
	// reached it.
	EXPECT_TRUE(Loaded.UpdatePluginFile(File, Failure));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *File));
	EXPECT_TRUE(Text.Contains(TEXT("\"IsBetaVersion\": true")));

	FPluginDescriptor FromText;
	// Reads the JSON text itself, not a file path. Version 4 is one above the newest; when
	// LatestPluginFileVersion is raised, this number has to go up with it, while the message check
	// below follows the constant.
	EXPECT_FALSE(FromText.Read(FString(TEXT("{\"FileVersion\": 4}")), &Failure));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("ProjectFileVersionTooLarge")));
	EXPECT_TRUE(Failure.ToString().Contains(FString::Printf(TEXT("(max version: %d)"), LatestPluginFileVersion)));
	// The same descriptor reads correctly after a failed attempt. The literal has to convert to
	// FString and pick the text overload, not the JSON object one.
	EXPECT_TRUE(FromText.Read(TEXT("{\"FileVersion\": 3}"), Failure));
	EXPECT_FALSE(FromText.Load(Folder.File(TEXT("Missing.kplugin")), Failure));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("FailedToLoadDescriptorFile")));

	// Starts from an empty object, so UpdateJson has to supply the version as well; without it the
	// reads below would fail. JSON numbers come back as double, hence 3.0.
	FJsonObject Object;
	Descriptor.UpdateJson(Object);
	EXPECT_EQ(Object.GetNumberField(TEXT("FileVersion")), 3.0);
	FPluginDescriptor FromObject;
	EXPECT_TRUE(FromObject.Read(Object, &Failure));
	// The second read goes through the reference overload on the same object, which the first read
	// took as const.
	EXPECT_TRUE(FromObject.Read(Object, Failure));

	FString Written;
	Descriptor.Write(Written);
	EXPECT_TRUE(Written.StartsWith(TEXT("{")));
	FString OnWriter;
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&OnWriter);
	Descriptor.Write(*Writer);
	// Compared straight after Write with no FinishWriter call, so this overload has to leave the
	// complete text behind. Both forms must also use the same indentation from the start.
	EXPECT_EQ(OnWriter, Written);
}

// Exact types again. Target platforms are FName here but FString in the plugin descriptor, so the
// two lists cannot be assigned to each other. The hash is uint32 and can hold values above the
// int32 range.
static_assert(std::is_same_v<decltype(FProjectDescriptor::FileVersion), int32>
	&& std::is_same_v<decltype(FProjectDescriptor::EngineAssociation), FString> && std::is_same_v<decltype(FProjectDescriptor::Category), FString>
	&& std::is_same_v<decltype(FProjectDescriptor::Description), FString>
	&& std::is_same_v<decltype(FProjectDescriptor::Modules), TArray<FModuleDescriptor>>
	&& std::is_same_v<decltype(FProjectDescriptor::Plugins), TArray<FPluginReferenceDescriptor>>
	&& std::is_same_v<decltype(FProjectDescriptor::TargetPlatforms), TArray<FName>>
	&& std::is_same_v<decltype(FProjectDescriptor::TolvarSampleNameHash), uint32>
	&& std::is_same_v<decltype(FProjectDescriptor::PreBuildSteps), FCustomBuildSteps>
	&& std::is_same_v<decltype(FProjectDescriptor::PostBuildSteps), FCustomBuildSteps>
	&& std::is_same_v<decltype(FProjectDescriptor::bEnterprise), bool>
	&& std::is_same_v<decltype(FProjectDescriptor::bDisableEnginePluginsByDefault), bool>
	&& std::is_same_v<decltype(FProjectDescriptor::AdditionalPluginDirectories), TArray<FString>>
	&& std::is_same_v<decltype(FProjectDescriptor::AdditionalRootDirectories), TArray<FString>>);
// Kept apart from the plugin constant even though both are 3 at present.
static_assert(LatestProjectFileVersion == 3 && FProjectDescriptor::LatestProjectFileVersion == 3);
static_assert(std::is_copy_constructible_v<FProjectDescriptor> && !std::is_polymorphic_v<FProjectDescriptor>);
// Returned by value, so callers may keep the result without thinking about its lifetime.
static_assert(std::is_same_v<decltype(FProjectDescriptor::GetExtension()), FString>);
// Compiled but not run, like the plugin check above. Reasons are taken by reference only, so a
// caller has to supply an FText. Read and Write both take the project directory, because a JSON
// object or a writer does not carry one.
static_assert(requires(FProjectDescriptor& Project, const FProjectDescriptor& Const, const FString& Path, FText& Reason, const FJsonObject& Object,
	FPrettyJsonWriter& Writer, const FName& Platform) {
	{ Project.Load(Path, Reason) } -> std::same_as<bool>;
	{ Project.Read(Object, Path, Reason) } -> std::same_as<bool>;
	{ Project.Save(Path, Reason) } -> std::same_as<bool>;
	{ Const.Write(Writer, Path) } -> std::same_as<void>;
	{ Project.Sign(Path) } -> std::same_as<void>;
	{ Const.IsSigned(Path) } -> std::same_as<bool>;
	{ Const.FindPluginReferenceIndex(Path) } -> std::same_as<int32>;
	{ Project.UpdateSupportedTargetPlatforms(Platform, true) } -> std::same_as<void>;
	{ Project.AddPluginDirectory(Path) } -> std::same_as<bool>;
	{ Project.RemovePluginDirectory(Path) } -> std::same_as<bool>;
	{ Project.AddRootDirectory(Path) } -> std::same_as<bool>;
	{ Project.RemoveRootDirectory(Path) } -> std::same_as<bool>;
	{ Const.MakePathRelativeToProject(Path, Path) } -> std::same_as<FString>;
});

TEST(DescriptorFilesInterfaceTest, ProjectDescriptorReadsWritesSignsAndEditsItsLists)
{
	EXPECT_EQ(FProjectDescriptor::GetExtension(), FString(TEXT("kproject")));
	FScratchFolder Folder(TEXT("ProjectDescriptorInterface"));
	const FString File = Folder.File(TEXT("Sample.kproject"));

	FProjectDescriptor Project;
	EXPECT_EQ(Project.FileVersion, LatestProjectFileVersion);
	Project.Category = TEXT("Samples");
	Project.Modules.Add({TEXT("SampleGame"), EHostType::Runtime, ELoadingPhase::Default});
	Project.Plugins.Add(FPluginReferenceDescriptor(TEXT("Online"), true));
	// The literal has to convert to FName by itself; the next line passes an FName outright. Both
	// name one platform, so the count stays at 1.
	Project.UpdateSupportedTargetPlatforms(TEXT("LinuxServer"), true);
	Project.UpdateSupportedTargetPlatforms(FName(TEXT("LinuxServer")), true);
	EXPECT_EQ(Project.TargetPlatforms.Num(), 1);
	EXPECT_EQ(Project.FindPluginReferenceIndex(TEXT("online")), 0);
	EXPECT_EQ(Project.FindPluginReferenceIndex(TEXT("Missing")), -1);
	// Absolute and outside the engine and project directories, which is what AddRootDirectory asks
	// for. The folder need not exist, and the removal below matches it in another letter case.
	EXPECT_TRUE(Project.AddRootDirectory(TEXT("/srv/ExtraRoot")));
	EXPECT_TRUE(Project.RemoveRootDirectory(TEXT("/srv/extraroot")));
	// The list is empty and the path is relative, so there is nothing that could be removed.
	EXPECT_FALSE(Project.RemovePluginDirectory(TEXT("Relative/Plugins")));
	// Stores a hash of the file name in the record. It has to come before Save, because the loaded
	// copy is compared with it further down.
	Project.Sign(File);
	EXPECT_TRUE(Project.IsSigned(Folder.File(TEXT("SAMPLE.kproject"))));
	// The folder is given without a trailing '/', and the result has no leading one.
	EXPECT_EQ(Project.MakePathRelativeToProject(Folder.File(TEXT("Plugins/Extra")), Folder.Path), FString(TEXT("Plugins/Extra")));

	FText Failure;
	ASSERT_TRUE(Project.Save(File, Failure)) << Failure.ToString().ToUtf8();
	FProjectDescriptor Loaded;
	ASSERT_TRUE(Loaded.Load(File, Failure));
	EXPECT_EQ(Loaded.Category, FString(TEXT("Samples")));
	// The hash is compared with the one in memory and not with a number, so this test holds for
	// any hash that survives the file.
	EXPECT_EQ(Loaded.TolvarSampleNameHash, Project.TolvarSampleNameHash);
	ASSERT_EQ(Loaded.Plugins.Num(), 1);
	EXPECT_TRUE(Loaded.Plugins[0].Enabled);

	FJsonObject Object;
	// Built in code, so the version check is reached without any parsing. The 4 is one above
	// LatestProjectFileVersion and has to rise with it.
	Object.SetNumberField(TEXT("FileVersion"), 4);
	FProjectDescriptor Newer;
	EXPECT_FALSE(Newer.Read(Object, Folder.Path, Failure));
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("ProjectFileVersionTooLarge")));
	// The refused number is kept, so a caller can still tell which version it met.
	EXPECT_EQ(Newer.FileVersion, 4);

	FString Text;
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
	FProjectDescriptor().Write(*Writer, Folder.Path);
	// Unlike the plugin test above, the writer is finished by the caller before the text is looked
	// at.
	Writer->FinishWriter();
	EXPECT_TRUE(Text.Contains(TEXT("\"EngineAssociation\": \"\"")));
}

// A plain array that callers may add to directly, as the test below does; the manifest keeps no
// second list that would have to follow.
static_assert(std::is_same_v<decltype(FPluginManifest::Contents), TArray<FManifestEntry>>);
static_assert(std::is_same_v<decltype(FManifestEntry::File), FString> && std::is_same_v<decltype(FManifestEntry::Descriptor), FPluginDescriptor>);
// Load takes a path and Read takes an object that is already parsed. Both report success as a bool
// and put the reason into an FText that the caller supplies.
static_assert(requires(FPluginManifest& Manifest, const FString& Path, FText& Reason, const FJsonObject& Object) {
	{ Manifest.Load(Path, Reason) } -> std::same_as<bool>;
	{ Manifest.Read(Object, Reason) } -> std::same_as<bool>;
});

TEST(DescriptorFilesInterfaceTest, PluginManifestReadsItsEntriesInOrder)
{
	FScratchFolder Folder(TEXT("PluginManifestInterface"));
	const FString File = Folder.File(TEXT("Project.kpluginmanifest"));
	// The adjacent literals join into one line of JSON. The first entry is valid; the second has
	// version 4 and no name, so it is the one that has to fail.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("{\"Contents\": ["
															"{\"File\": \"/P/A/A.kplugin\", \"Descriptor\": {\"FileVersion\": 3, \"FriendlyName\": \"A\"}},"
															"{\"File\": \"/P/B/B.kplugin\", \"Descriptor\": {\"FileVersion\": 4}}]}")),
		*File));
	FPluginManifest Manifest;
	FText Failure;
	EXPECT_FALSE(Manifest.Load(File, Failure));
	// The key comes from the nested plugin descriptor and reaches the caller unchanged through the
	// manifest.
	EXPECT_EQ(Failure.GetKey(), FString(TEXT("ProjectFileVersionTooLarge")));
	// The entry before the bad one is kept although Load returned false. ASSERT guards the index
	// reads below.
	ASSERT_EQ(Manifest.Contents.Num(), 1);
	EXPECT_EQ(Manifest.Contents[0].File, FString(TEXT("/P/A/A.kplugin")));
	EXPECT_EQ(Manifest.Contents[0].Descriptor.FriendlyName, FString(TEXT("A")));

	// Brace initialisation fixes the order of the members: File first, then Descriptor. Swapping
	// them or putting a member in front would stop this from compiling.
	const FManifestEntry Braced{TEXT("/P/C/C.kplugin"), FPluginDescriptor()};
	Manifest.Contents.Add(Braced);
	FJsonObject Empty;
	// An empty array is valid, whereas an object with no 'Contents' at all would be refused.
	Empty.SetArrayField(TEXT("Contents"), {});
	EXPECT_TRUE(Manifest.Read(Empty, Failure));
	// One entry from the failed load plus the one added by hand: Read neither clears the list nor
	// adds to it.
	EXPECT_EQ(Manifest.Contents.Num(), 2);
	EXPECT_FALSE(Manifest.Load(Folder.File(TEXT("Missing.kpluginmanifest")), Failure));
	// A file that cannot be opened is the manifest's own error, so the namespace is PluginManifest
	// and not that of the nested descriptor.
	EXPECT_EQ(Failure.GetNamespace(), FString(TEXT("PluginManifest")));
}
