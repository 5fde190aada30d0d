// The engine core services as the module's code and its callers name them:
// text, names and messages, containers, shared pointers, optionals, delegates,
// paths, files, configuration, command line, modules, build facts, dialogs,
// progress, engine delegates, versions, logging scopes, the parallel loop and
// the allocator. Each is used the way a caller writes it, with a small check of
// what it gives.

#include "Async/ParallelFor.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "HAL/FileManager.h"
#include "HAL/Memory.h"
#include "HAL/PlatformFile.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/BuildTypes.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Crc.h"
#include "Misc/EngineVersion.h"
#include "Misc/FeedbackContext.h"
#include "Misc/FileHelper.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"
#include "Misc/SlowTask.h"
#include "Misc/TrackedActivity.h"
#include "Modules/ModuleManager.h"
#include "Names/Name.h"
#include "Serialization/BufferReader.h"
#include "Serialization/MemoryWriter.h"
#include "Templates/Optional.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <concepts>
#include <thread>
#include <type_traits>

// A mismatch here fails the build rather than a test run. The tests below use static_assert in the
// same way wherever only the type of a call matters: the operand of decltype is not evaluated, so
// nothing is launched, mounted or loaded by such a line.
static_assert(std::is_same_v<TCHAR, char16_t>, "engine text is UTF-16");
// Dereferencing an FString gives a raw character pointer, which is the form the file calls below
// take as *File and *Folder.
static_assert(std::is_same_v<decltype(*std::declval<const FString&>()), const TCHAR*>);
static_assert(sizeof(EBuildTargetType) == 1 && sizeof(EBuildConfiguration) == 1);

TEST(CoreServicesInterfaceTest, TextNamesAndMessages)
{
	// Zero means equal without regard to case. The next line shows that a leading space still
	// counts, so nothing is trimmed.
	EXPECT_EQ(FGenericPlatformStricmp::Stricmp(TEXT("PostEngineInit"), TEXT("postengineinit")), 0);
	EXPECT_NE(FGenericPlatformStricmp::Stricmp(TEXT("Default"), TEXT(" Default")), 0);

	FString Text(TEXT("Plugin"));
	// The call changes Text in place. "Plugin" holds no surrogate pairs, so the six characters
	// must come out as they went in.
	StringConv::InlineCombineSurrogates(Text);
	EXPECT_EQ(Text, TEXT("plugin")) << "FString compares ignoring case";
	const TStringView<char16_t> View = Text.View();
	// The size counts char16_t units without a terminator: six for "Plugin".
	EXPECT_EQ(View.size(), 6u);

	const FName Name(TEXT("LinuxServer"));
	// A name can be built from a wide literal, an FString or a narrow literal, and all three
	// spellings give the same name. The formatted message further down still shows "LinuxServer",
	// the spelling Name was made with.
	EXPECT_EQ(Name, FName(FString(TEXT("linuxserver"))));
	EXPECT_EQ(Name, FName("LINUXSERVER"));

	// The arguments run source text, then namespace, then key; the checks of GetNamespace and
	// GetKey below depend on that order.
	const FText Pattern = FInternationalization::ForUseOnlyByLocMacroAndGraphNodeTextLiterals_CreateText(
		TEXT("Module entry '{0}' specified an unrecognized module Type '{1}'"), TEXT("ModuleDescriptor"), TEXT("ModuleWithInvalidType"));
	// {0} takes the first argument, "LinuxServer", and {1} the second, "Tool". The result keeps
	// the pattern's namespace and key, so a filled message can still be traced to its source.
	const FText Message = FText::Format(Pattern, FText::FromName(Name), FText::FromString(FString(TEXT("Tool"))));
	EXPECT_EQ(Message.ToString(), FString(TEXT("Module entry 'LinuxServer' specified an unrecognized module Type 'Tool'")));
	EXPECT_EQ(Message.GetNamespace(), FString(TEXT("ModuleDescriptor")));
	EXPECT_EQ(Message.GetKey(), FString(TEXT("ModuleWithInvalidType")));
	// Only one argument is given for a pattern with two placeholders, so the check looks no
	// further than the part that {0} fills.
	EXPECT_TRUE(FText::Format(Pattern, {FText::FromString(TEXT("A"))}).ToString().StartsWith(TEXT("Module entry 'A'")));
	// The position in the list is the placeholder number: the name added first fills {0}, the
	// second text fills {1}.
	FFormatOrderedArguments Arguments;
	Arguments.Add(FText::FromName(Name));
	Arguments.Add(FText::FromString(TEXT("Tool")));
	EXPECT_TRUE(FText::Format(Pattern, Arguments).EqualTo(Message));

	// Where a message comes from, asked the way checks of messages ask.
	EXPECT_EQ(FTextInspector::GetNamespace(Message).Get(FString()), FString(TEXT("ModuleDescriptor")));
	// The key comes back as an optional, and Get falls back to the empty string passed to it when
	// there is none.
	EXPECT_EQ(FTextInspector::GetKey(Message).Get(FString()), FString(TEXT("ModuleWithInvalidType")));
	// The source comes back as a pointer, so this has to be an ASSERT: it leaves the test before
	// the next line dereferences null.
	ASSERT_NE(FTextInspector::GetSourceString(Message), nullptr);
	// The source is the unfilled pattern, even though Message itself was formatted.
	EXPECT_EQ(*FTextInspector::GetSourceString(Message), FString(TEXT("Module entry '{0}' specified an unrecognized module Type '{1}'")));
	const FText Plain = FText::FromString(TEXT("plain"));
	// Text made from a plain string has no key, so the optional is unset; its source string and
	// its display string are both the string itself.
	EXPECT_FALSE(FTextInspector::GetKey(Plain).IsSet());
	EXPECT_EQ(*FTextInspector::GetSourceString(Plain), FString(TEXT("plain")));
	EXPECT_EQ(FTextInspector::GetDisplayString(Plain), FString(TEXT("plain")));
}

TEST(CoreServicesInterfaceTest, BuildTypesConvertToAndFromText)
{
	// Wrapping the result in FString makes the comparison go by text. That comparison ignores
	// case, so these two lines do not pin the letter case.
	EXPECT_EQ(FString(LexToString(EBuildTargetType::Server)), FString(TEXT("Server")));
	EXPECT_EQ(FString(LexToString(EBuildConfiguration::Shipping)), FString(TEXT("Shipping")));
	EBuildTargetType Target = EBuildTargetType::Unknown;
	// Parsing ignores case: "client" is accepted for Client. The result is written through the
	// first argument, and the return value tells whether the text was known.
	EXPECT_TRUE(LexTryParseString(Target, TEXT("client")));
	EXPECT_EQ(Target, EBuildTargetType::Client);
	EBuildConfiguration Configuration = EBuildConfiguration::Unknown;
	// An unknown word returns false and leaves Unknown in the variable, so a caller has to look at
	// the return value to tell a failure from a parsed value.
	EXPECT_FALSE(LexTryParseString(Configuration, TEXT("Fast")));
	EXPECT_EQ(Configuration, EBuildConfiguration::Unknown);

	// The numbers themselves are fixed here, so inserting or reordering enumerators fails the test
	// even where code using the names would still build.
	EXPECT_EQ(static_cast<uint8>(EBuildTargetType::Server), 2);
	EXPECT_EQ(static_cast<uint8>(EBuildTargetType::Client), 3);
	EXPECT_EQ(static_cast<uint8>(EBuildTargetType::Editor), 4);
	EXPECT_EQ(static_cast<uint8>(EBuildTargetType::Program), 5);
	static_assert(std::is_same_v<decltype(FApp::GetBuildConfiguration()), EBuildConfiguration>);
	static_assert(std::is_same_v<decltype(FApp::GetBuildTargetType()), EBuildTargetType>);
	static_assert(std::is_same_v<decltype(FApp::IsUnattended()), bool>);
	EXPECT_EQ(FString(FGenericPlatformMisc::GetKBTPlatform()), FString(TEXT("LinuxServer")));
	// For a bare variable name decltype gives the declared type, so these two globals must be
	// exactly bool; a reference or an atomic would not build.
	static_assert(std::is_same_v<decltype(PRIVATE_GIsRunningCommandlet), bool>);
	static_assert(std::is_same_v<decltype(GIsRequestingExit), bool>);
}

TEST(CoreServicesInterfaceTest, ContainersPointersOptionalsAndDelegates)
{
	TArray<FString> Names{TEXT("Alpha"), TEXT("Beta")};
	// Array search, map lookup and set lookup all use FString's case-blind equality. For the map
	// and the set, the key's hash must therefore ignore case too, or "ALPHA" would miss the entry
	// added as "Alpha".
	EXPECT_TRUE(Names.Contains(TEXT("alpha")));
	TMap<FString, int32> Versions;
	Versions.Add(TEXT("Alpha"), 1);
	// Find returns a pointer that is null for a missing key, hence the ASSERT before the next line
	// reads through it.
	ASSERT_NE(Versions.Find(TEXT("ALPHA")), nullptr);
	EXPECT_EQ(*Versions.Find(FString(TEXT("alpha"))), 1);
	TSet<FString> Directories;
	Directories.Add(TEXT("/Plugins/"));
	EXPECT_TRUE(Directories.Contains(TEXT("/plugins/")));

	const TSharedRef<FString> Shared = MakeShared<FString>(TEXT("Shared"));
	TSharedPtr<FString> Pointer = Shared;
	EXPECT_TRUE(Pointer.IsValid());
	// Comparing addresses rather than text proves that the pointer and the reference share one
	// object instead of holding equal copies.
	EXPECT_EQ(&*Pointer.ToSharedRef(), &*Shared);
	// MakeShareable takes over the raw object, so nothing here deletes it by hand.
	const TSharedPtr<FString> Owned = MakeShareable(new FString(TEXT("Owned")));
	EXPECT_EQ(*Owned, TEXT("Owned"));

	TOptional<int32> Version;
	EXPECT_FALSE(Version.IsSet());
	Version = 4;
	EXPECT_EQ(Version.GetValue(), 4);
	*Version += 1;
	// The optional went from unset to 4, and the increment through operator* changed the stored
	// value in place, giving 5. It compares directly with a plain value.
	EXPECT_EQ(Version, 5);

	const TDelegate<bool(const FString&, int32)> Mount =
		TDelegate<bool(const FString&, int32)>::CreateLambda([](const FString& Path, int32 Order) { return !Path.IsEmpty() && Order > 0; });
	// The bound lambda's result is passed back through Execute: "A.pak" is not empty and 4 is
	// above 0, so it is true.
	EXPECT_TRUE(Mount.Execute(TEXT("A.pak"), 4));
	TMulticastDelegate<void(TArray<FString>&)> Gather;
	// The handle identifies this one binding and has to be kept, since Remove needs it.
	const FDelegateHandle Handle = Gather.AddLambda([](TArray<FString>& Paths) { Paths.Add(TEXT("Loc")); });
	TArray<FString> Paths;
	// The array goes by reference, so each listener can append to the caller's list; one listener
	// adds one entry.
	Gather.Broadcast(Paths);
	EXPECT_EQ(Paths.Num(), 1);
	EXPECT_TRUE(Gather.Remove(Handle));
}

TEST(CoreServicesInterfaceTest, PathsAndFiles)
{
	static_assert(std::is_same_v<decltype(FPaths::EngineDir()), FString>);
	// The trailing slash is part of what these functions promise: callers can append a name
	// without adding a separator.
	for (const FString& Directory : {FPaths::EngineDir(), FPaths::EnterpriseDir(), FPaths::ProjectDir(), FPaths::EnginePluginsDir(),
			 FPaths::EnterprisePluginsDir(), FPaths::ProjectPluginsDir(), FPaths::ProjectModsDir(), FPaths::ProjectSavedDir(),
			 FPaths::GameAgnosticSavedDir()})
	{
		EXPECT_TRUE(Directory.EndsWith(TEXT("/"))) << Directory.ToUtf8();
	}
	const TArray<FString> ExtensionDirs = FPaths::GetExtensionDirs(FPaths::EngineDir(), FString(TEXT("Plugins")));
	ASSERT_FALSE(ExtensionDirs.IsEmpty());
	// Combine accepts strings and literals mixed and puts one "/" between the parts.
	EXPECT_EQ(FPaths::Combine(FString(TEXT("a")), TEXT("b"), FString(TEXT("c.kplugin"))), FString(TEXT("a/b/c.kplugin")));
	EXPECT_EQ(FPaths::GetPath(TEXT("a/b/c.kplugin")), FString(TEXT("a/b")));
	EXPECT_EQ(FPaths::GetCleanFilename(TEXT("a/b/c.kplugin")), FString(TEXT("c.kplugin")));
	EXPECT_EQ(FPaths::GetBaseFilename(TEXT("a/b/c.kplugin")), FString(TEXT("c")));
	FString PathPart;
	FString FilenamePart;
	FString ExtensionPart;
	// The outputs come in the order folder, name, extension. The folder has no trailing slash and
	// the extension no dot, so "a/b/c.kplugin" splits into "a/b", "c" and "kplugin".
	FPaths::Split(TEXT("a/b/c.kplugin"), PathPart, FilenamePart, ExtensionPart);
	EXPECT_EQ(PathPart, FString(TEXT("a/b")));
	EXPECT_EQ(FilenamePart, FString(TEXT("c")));
	EXPECT_EQ(ExtensionPart, FString(TEXT("kplugin")));
	FString Windows(TEXT("a\\b"));
	FPaths::NormalizeFilename(Windows);
	EXPECT_EQ(Windows, FString(TEXT("a/b")));
	FString Relative(TEXT("/x/y/z"));
	// The first argument is both input and output, and the return value reports success. Taking
	// "/x/" off "/x/y/z" leaves "y/z" with no leading slash.
	EXPECT_TRUE(FPaths::MakePathRelativeTo(Relative, TEXT("/x/")));
	EXPECT_EQ(Relative, FString(TEXT("y/z")));

	// The file checks from here on depend on each other: the folder must exist before the save,
	// and the save must succeed before the load and the count mean anything. That is why these
	// setup steps are ASSERTs.
	const FString Folder = FPaths::ConvertRelativePathToFull(FString(testing::TempDir().c_str())) / TEXT("CoreServicesInterface");
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Folder, true));
	const FString File = Folder / TEXT("Text.txt");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("{}")), *File, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), 0));
	FString Loaded;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Loaded, *File, FFileHelper::EHashOptions::None, 0));
	EXPECT_EQ(Loaded, TEXT("{}"));
	// A missing file is reported through the return value, with no exception to catch.
	EXPECT_FALSE(FFileHelper::LoadFileToString(Loaded, *(Folder / TEXT("Missing.txt"))));
	EXPECT_TRUE(IFileManager::Get().FileExists(*File));
	EXPECT_TRUE(FPlatformFileManager::Get().GetPlatformFile().DirectoryExists(*Folder));
	int32 Visited = 0;
	// The callback adds 1 for a file and 0 for a folder. Text.txt is the one file written, so the
	// count is 1.
	IFileManager::Get().IterateDirectory(*Folder, [&Visited](const TCHAR*, bool bIsDirectory) {
		Visited += bIsDirectory ? 0 : 1;
		return true;
	});
	EXPECT_EQ(Visited, 1);
	// The folder name is the same on each run, so it is removed once the count is done.
	IFileManager::Get().DeleteDirectory(*Folder, false, true);

	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	int32 Value = 7;
	Writer.Serialize(&Value, sizeof(Value));
	// The reader is given a pointer into Bytes, so it is made only after the write, which may move
	// the array's storage. Both directions use the same Serialize call: the writer copies from the
	// address, the reader copies into it.
	FBufferReader Reader(Bytes.GetData(), Bytes.Num(), false);
	int32 ReadBack = 0;
	Reader.Serialize(&ReadBack, sizeof(ReadBack));
	EXPECT_EQ(ReadBack, 7);
}

TEST(CoreServicesInterfaceTest, ConfigurationAndCommandLine)
{
	TArray<FString> Values;
	EXPECT_FALSE(GConfig->GetArray(TEXT("Plugins"), TEXT("NoSuchKeyAnywhere"), Values, GEngineIni));
	FConfigFile File;
	// The context points at the caller's own File, as the next line checks, so File has to outlive
	// it.
	FConfigContext Context = FConfigContext::ReadIntoConfigFile(File);
	EXPECT_EQ(Context.DestConfigFile, &File);

	static_assert(std::is_same_v<decltype(FCommandLine::Get()), const TCHAR*>);
	EXPECT_TRUE(FParse::Param(TEXT("Game -EnableAllPlugins"), TEXT("EnableAllPlugins")));
	FString Plugins;
	// The key includes its "=", and false as the last argument keeps the comma from ending the
	// value, so all of "A,B" is returned.
	EXPECT_TRUE(FParse::Value(TEXT("-EnablePlugins=A,B"), TEXT("EnablePlugins="), Plugins, false));
	EXPECT_EQ(Plugins, FString(TEXT("A,B")));
}

TEST(CoreServicesInterfaceTest, ModulesAndTheirLoadResults)
{
	EXPECT_EQ(static_cast<int32>(EModuleLoadResult::Success), 0);
	EXPECT_EQ(static_cast<int32>(EModuleLoadResult::FileNotFound), 1);
	EXPECT_EQ(static_cast<int32>(EModuleLoadResult::FileIncompatible), 2);
	EXPECT_EQ(static_cast<int32>(EModuleLoadResult::CouldNotBeLoadedByOS), 3);
	EXPECT_EQ(static_cast<int32>(EModuleLoadResult::FailedToInitialize), 4);
	// Starting from Success means that the FileNotFound checked below can only have been written
	// by the call.
	EModuleLoadResult Result = EModuleLoadResult::Success;
	EXPECT_EQ(FModuleManager::Get().LoadModuleWithFailureReason(FName(TEXT("NoSuchModuleAnywhere")), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FileNotFound);
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("NoSuchModuleAnywhere")));
	// The calls only have to compile, and the first two must return exactly bool. None of them
	// runs, so the process-wide module manager gains no directory or module.
	static_assert(requires(FModuleManager& Manager, FName Name) {
		{ Manager.LoadModuleBinaryOnly(Name) } -> std::same_as<bool>;
		{ Manager.IsModuleUpToDate(Name) } -> std::same_as<bool>;
		Manager.AddBinariesDirectory(TEXT("/Binaries/Linux"), false);
	});
}

TEST(CoreServicesInterfaceTest, DialogsProgressAndEngineDelegates)
{
	// Comparing with plain integers fixes the values and also requires the enumerators to convert
	// without a cast.
	EXPECT_EQ(EAppMsgType::Ok, 0);
	EXPECT_EQ(EAppMsgType::YesNo, 1);
	EXPECT_EQ(EAppReturnType::Yes, 1);
	{
		// The script supplies the answer that Open returns, so no one has to click. The braces end
		// it before the rest of the test.
		FScopedMessageDialogScript Script({EAppReturnType::Yes});
		EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Disable it?"))), EAppReturnType::Yes);
	}
	{
		FSlowTask Task(2.0f, FText(), true, GWarn);
		Task.Initialize();
		Task.EnterProgressFrame(1.0f, FText());
		EXPECT_EQ(Task.GetNumFramesEntered(), 1);
	}
	// GWarn may be null. The form above takes the pointer as it is, but this one dereferences it,
	// so the check has to come first.
	if (GWarn != nullptr)
	{
		// The engine's form: the feedback context by reference.
		FSlowTask Task(1.0f, FText(), true, *GWarn);
		Task.Initialize();
		Task.EnterProgressFrame();
		EXPECT_EQ(Task.GetContext(), GWarn);
	}
	static_assert(std::is_same_v<decltype(FUnixPlatformProcess::LaunchURL(TEXT("url"), nullptr, nullptr)), bool>);

	static_assert(std::is_same_v<decltype(FCoreDelegates::MountPak.Execute(std::declval<const FString&>(), 0)), bool>);
	TArray<FString> Paths;
	// This delegate is shared by the whole process, so the binding is removed again below. The
	// check asks only whether "L" is present, since other listeners may add paths of their own.
	const FDelegateHandle Handle = FCoreDelegates::GatherAdditionalLocResPathsCallback.AddLambda([](TArray<FString>& Out) { Out.Add(TEXT("L")); });
	FCoreDelegates::GatherAdditionalLocResPathsCallback.Broadcast(Paths);
	EXPECT_TRUE(Paths.Contains(TEXT("L")));
	FCoreDelegates::GatherAdditionalLocResPathsCallback.Remove(Handle);
	FCoreDelegates::Dorn_OnModPluginLoaded.Broadcast();
	// The list is returned by value, so a caller holds its own copy rather than a reference into
	// the manager.
	static_assert(std::is_same_v<decltype(FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths()), TArray<FString>>);
}

TEST(CoreServicesInterfaceTest, VersionsHashesScopesParallelLoopAndMemory)
{
	static_assert(std::is_same_v<decltype(FEngineVersion::Current()), const FEngineVersion&>);
	// Init comes before the table is read. Entry 0 of a CRC table is 0 for any polynomial, so it
	// cannot tell a filled table from a zeroed one; the nonzero entry 1 does.
	FCrc::Init();
	EXPECT_EQ(FCrc::CRCTable_DEPRECATED[0], 0u);
	EXPECT_NE(FCrc::CRCTable_DEPRECATED[1], 0u);

	{
		// These scopes have no result to check. The block shows that wide, narrow and formatted
		// descriptions are accepted and that the scopes can nest, closing in reverse order.
		FScopedBootTiming Timing(TEXT("DiscoverAllPlugins"));
		FScopedBootTiming Narrow("new FProjectManager");
		FEngineTrackedActivityScope Activity(TEXT("Loading %s"), TEXT("Plugins"));
	}
	KX_LOG(LogCore, Verbose, TEXT("%s"), TEXT("a verbose line"));

	TArray<int32> Order;
	const std::thread::id Caller = std::this_thread::get_id();
	bool bOnCaller = true;
	// The body changes Order and bOnCaller with no lock. That works only because ForceSingleThread
	// runs every index on the calling thread, one after another; without the flag this would be a
	// data race.
	ParallelFor(TEXT("InOrder"), 5, 1, [&](int32 Index) {
		Order.Add(Index);
		bOnCaller = bOnCaller && std::this_thread::get_id() == Caller;
	}, EParallelForFlags::ForceSingleThread);
	EXPECT_EQ(static_cast<uint32>(EParallelForFlags::ForceSingleThread), 1u);
	// The extra parentheses keep the commas in the braces from splitting the macro's arguments.
	EXPECT_EQ(Order, (TArray<int32>{0, 1, 2, 3, 4}));
	EXPECT_TRUE(bOnCaller);

	// A request for zero bytes still gives a real block: not null, on a 16-byte boundary, and to
	// be freed like any other.
	void* Block = FMemory::Malloc(0);
	ASSERT_NE(Block, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % 16, 0u);
	FMemory::Free(Block);
}
