// The module frame as callers name it: the entry point, the module object's
// answers, the log categories, and every operation of the plugin and project
// manager interfaces with the argument and result types callers pass and take.
// Each header is included alone first, so a caller needs nothing more.

#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Interfaces/ProjectsLog.h"
#include "ProjectsModule.h"

#include "HAL/Memory.h"
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

#include <concepts>
#include <type_traits>

namespace
{
	using FPluginList = TArray<TSharedRef<IDiscoveredPlugin>>;

	// An event whose listeners take Args, reached through a manager and returned by reference.
	template <typename EventType, typename... ArgTypes>
	concept CEventOf = requires(EventType& Event, ArgTypes... Args) {
		// The listener's parameters come from the same pack as the broadcast's arguments, so a
		// mismatch in number or type fails to compile. An empty pack also works and describes an
		// event without arguments. Nothing is bound or fired here, since a requires expression is
		// not evaluated.
		Event.AddLambda([](ArgTypes...) {});
		Event.Broadcast(Args...);
	};
}

// Every plugin manager operation, with the types callers pass (the reference
// and pointer descriptors are complete through the interface's own header).
static_assert(requires(IPluginManager& Manager, const FString& Path, FText* Reason, TArray<FString>& Paths) {
	{ Manager.RescanPlugins() } -> std::same_as<void>;
	{ Manager.AddToPluginsList(Path, Reason) } -> std::same_as<bool>;
	{ Manager.RemoveFromPluginsList(Path, Reason) } -> std::same_as<bool>;
	{ Manager.LoadModulesForEnabledPlugins(ELoadingPhase::Default) } -> std::same_as<bool>;
	{ Manager.GetLastFinishedLoadingPhase() } -> std::same_as<ELoadingPhase::Type>;
	{ Manager.CollectEnabledPluginLocalizationDirs(Paths) } -> std::same_as<void>;
	{ Manager.ConfigureEnabledPlugins() } -> std::same_as<bool>;
	{ Manager.CheckModuleCompatibility(Paths, Paths) } -> std::same_as<bool>;
	{ Manager.FindPluginsInDirectory(Path, Paths) } -> std::same_as<void>;
	{ Manager.AddExtraPluginDirectory(Path, true) } -> std::same_as<bool>;
	{ Manager.GetExtraPluginDirectories() } -> std::same_as<const TSet<FString>&>;
	{ Manager.MountCreatedPlugin(Path) } -> std::same_as<void>;
	{ Manager.MountExplicitlyLoadedByName(Path) } -> std::same_as<bool>;
	{ Manager.MountExplicitlyLoadedByFile(Path) } -> std::same_as<bool>;
	{ Manager.UnmountExplicitlyLoaded(Path, Reason) } -> std::same_as<bool>;
	{ Manager.SetPluginRootDirectories(Path, Path) } -> std::same_as<void>;
	{ Manager.SetPreloadAllPluginBinaries() } -> std::same_as<void>;
	{ Manager.GetPreloadAllPluginBinaries() } -> std::same_as<bool>;
});
// A literal is an array and not a pointer, so the wide and narrow literals are checked apart from
// the view and the pointer. If two overloads fitted one of these arguments equally well, the call
// would be ambiguous and the assertion would fail.
static_assert(requires(IPluginManager& Manager, TStringView<char16_t> View, const char* Narrow, const FString& Text) {
	{ Manager.FindPluginByName(View) } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
	{ Manager.FindPluginByName(Narrow) } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
	{ Manager.FindPluginByName(TEXT("Name")) } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
	{ Manager.FindPluginByName("Name") } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
	// An FString is a view of its units.
	{ Manager.FindPluginByName(Text) } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
	{ Manager.FindPluginByPath(Text) } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
});
// The exact type match means each list is returned by value: a caller holds its own array, and its
// elements are shared references, which cannot be null.
static_assert(requires(IPluginManager& Manager) {
	{ Manager.ListEnabledPlugins() } -> std::same_as<FPluginList>;
	{ Manager.ListEnabledContentPlugins() } -> std::same_as<FPluginList>;
	{ Manager.ListEnabledMirelPlugins() } -> std::same_as<FPluginList>;
	{ Manager.ListEnabledContentOrMirelPlugins() } -> std::same_as<FPluginList>;
	{ Manager.ListAllPlugins() } -> std::same_as<FPluginList>;
	{ Manager.ListPluginsWithMountedPaks() } -> std::same_as<FPluginList>;
});
// The dependency lists go into the caller's array, and the bool tells whether the lookup worked.
// The three forms differ only in how the plugin is identified.
static_assert(requires(IPluginManager& Manager, const FPluginReferenceDescriptor& Reference, const FString& Name,
	TArray<FPluginReferenceDescriptor>& Out) {
	{ Manager.FindPluginByReference(Reference) } -> std::same_as<TSharedPtr<IDiscoveredPlugin>>;
	{ Manager.MountExplicitlyLoadedByReference(Reference) } -> std::same_as<bool>;
	{ Manager.ListPluginDependenciesByName(Name, Out) } -> std::same_as<bool>;
	{ Manager.ListPluginDependenciesByFile(Name, Out) } -> std::same_as<bool>;
	{ Manager.ListPluginDependenciesByReference(Reference, Out) } -> std::same_as<bool>;
});
// OutPath is passed as both input and output merely to have a string of the right kind. This
// checks that the types fit and says nothing about using one string for both in a real call.
static_assert(requires(IPluginManager& Manager, FName Module, FName& OutName, FString& OutPath, const FProjectDescriptor* Project,
	FText& OutReason, FConfigCacheIni& Config) {
	{ Manager.OwningPluginNameForModule(Module) } -> std::same_as<FName>;
	{ Manager.FindMirelPathOwner(OutPath, OutName, OutPath) } -> std::same_as<bool>;
	{ Manager.TargetPluginSetDiffers(Project, OutPath, EBuildConfiguration::Development, EBuildTargetType::Server, OutReason) }
		-> std::same_as<bool>;
	{ Manager.MergeStagedPluginConfig(Config, TEXT("Engine"), TEXT("LinuxServer"), TEXT("StagedPlugins.txt")) } -> std::same_as<bool>;
});
// The events and callbacks, bound the way listeners bind them.
static_assert(CEventOf<std::remove_reference_t<decltype(std::declval<IPluginManager&>().PluginCreatedEvent())>, IDiscoveredPlugin&>);
// The accessor returns a reference, which is stripped because the concept adds its own. Listeners
// receive the plugin as a mutable reference and never have to check for null.
static_assert(CEventOf<std::remove_reference_t<decltype(std::declval<IPluginManager&>().PluginMountedEvent())>, IDiscoveredPlugin&>);
static_assert(
	CEventOf<std::remove_reference_t<decltype(std::declval<IPluginManager&>().PluginDescriptorChangedEvent())>, IDiscoveredPlugin&>);
// Listeners still get the plugin object itself when it is unmounted, with the same signature as
// for mounting.
static_assert(CEventOf<std::remove_reference_t<decltype(std::declval<IPluginManager&>().PluginUnmountedEvent())>, IDiscoveredPlugin&>);
// This event carries no plugin, but the phase that ended and a bool.
static_assert(
	CEventOf<std::remove_reference_t<decltype(std::declval<IPluginManager&>().LoadingPhaseFinishedEvent())>, ELoadingPhase::Type, bool>);
// The reference matters: with an event returned by value, a listener would be added to a temporary
// copy and never be called.
static_assert(std::is_lvalue_reference_v<decltype(std::declval<IPluginManager&>().PluginCreatedEvent())>);
// These take one ready-made delegate each, in contrast to the events above, to which listeners are
// added.
static_assert(requires(IPluginManager& Manager) {
	Manager.SetMountPointAddedCallback(TDelegate<void(const FString&, const FString&)>::CreateLambda([](const FString&, const FString&) {}));
	Manager.SetMountPointRemovedCallback(TDelegate<void(const FString&, const FString&)>::CreateLambda([](const FString&, const FString&) {}));
	Manager.SetContentMountedCallback(TDelegate<void()>::CreateLambda([] {}));
});
// A reference return leaves callers no null case to handle.
static_assert(std::is_same_v<decltype(IPluginManager::Get()), IPluginManager&>);
// Being abstract, the interface cannot be created directly, and the virtual destructor makes
// deleting an implementation through it well defined.
static_assert(std::has_virtual_destructor_v<IPluginManager> && std::is_abstract_v<IPluginManager>);

// Every project manager operation.
static_assert(requires(IProjectManager& Manager, const FString& Path, FText& Reason, FProjectSummary& Summary, const FName& Platform,
	TArray<FString>& Modules) {
	{ Manager.GetCurrentProject() } -> std::same_as<const FProjectDescriptor*>;
	{ Manager.LoadCurrentProject(Path) } -> std::same_as<bool>;
	{ Manager.LoadGameModulesForPhase(ELoadingPhase::Default) } -> std::same_as<bool>;
	{ Manager.FindIncompatibleGameModules(Modules) } -> std::same_as<bool>;
	{ Manager.GetAutoLoadProjectPath() } -> std::same_as<const FString&>;
	{ Manager.SignProjectFile(Path, Path, Reason) } -> std::same_as<bool>;
	{ Manager.ReadProjectStatus(Path, Summary) } -> std::same_as<bool>;
	{ Manager.ReadCurrentProjectStatus(Summary) } -> std::same_as<bool>;
	{ Manager.UpdateProjectTargetPlatform(Path, Platform, true) } -> std::same_as<void>;
	{ Manager.UpdateCurrentProjectTargetPlatform(Platform, false) } -> std::same_as<void>;
	{ Manager.ClearProjectTargetPlatforms(Path) } -> std::same_as<void>;
	{ Manager.ClearCurrentProjectTargetPlatforms() } -> std::same_as<void>;
	{ Manager.CurrentPlatformHasDefaultPluginSettings() } -> std::same_as<bool>;
	{ Manager.SetPluginEnabledInCurrentProject(Path, true, Reason) } -> std::same_as<bool>;
	{ Manager.RemovePluginReferenceFromCurrentProject(Path, Reason) } -> std::same_as<bool>;
	{ Manager.UpdateProjectPluginDirectory(Path, true) } -> std::same_as<bool>;
	{ Manager.GetProjectPluginDirectories() } -> std::same_as<const TArray<FString>&>;
	{ Manager.IsCurrentProjectModified() } -> std::same_as<bool>;
	{ Manager.SaveCurrentProject(Reason) } -> std::same_as<bool>;
	{ Manager.GetCurrentProjectEnterpriseFlag() } -> std::same_as<bool>;
	{ Manager.SetCurrentProjectEnterpriseFlag(true) } -> std::same_as<void>;
	{ Manager.GetGameModuleRecords() } -> std::same_as<TArray<FGameModuleRecord>&>;
	{ Manager.IsProjectSavingBlocked() } -> std::same_as<bool>;
	{ Manager.AddProjectSavingBlocker(FName(TEXT("Reason"))) } -> std::same_as<void>;
	{ Manager.RemoveProjectSavingBlocker(TEXT("Reason")) } -> std::same_as<void>;
});
// The same phase and bool pair as the plugin manager's phase event, so a listener of one shape can
// serve both.
static_assert(CEventOf<std::remove_reference_t<decltype(std::declval<IProjectManager&>().OnGameModulePhaseLoaded())>, ELoadingPhase::Type, bool>);
// No argument types follow the event, so listeners are told that the platforms changed but not
// how.
static_assert(CEventOf<std::remove_reference_t<decltype(std::declval<IProjectManager&>().OnCurrentProjectTargetPlatformsChanged())>>);
static_assert(std::is_same_v<decltype(IProjectManager::Get()), IProjectManager&>);
static_assert(std::is_same_v<decltype(HasDefaultPluginSettings(std::declval<const FString&>())), bool>);

// The summary's fields in their order and types.
static_assert(std::is_same_v<decltype(FProjectSummary::Name), FString> && std::is_same_v<decltype(FProjectSummary::Description), FString>
	&& std::is_same_v<decltype(FProjectSummary::Category), FString> && std::is_same_v<decltype(FProjectSummary::bSignedSample), bool>
	&& std::is_same_v<decltype(FProjectSummary::bHasCode), bool> && std::is_same_v<decltype(FProjectSummary::bNeedsUpgrade), bool>
	&& std::is_same_v<decltype(FProjectSummary::TargetPlatforms), TArray<FName>>);

// The module object answers the engine's module interface; the entry point
// returns a new one, owned by the caller.
static_assert(std::is_base_of_v<IModuleInterface, FProjectsModule>);
static_assert(std::is_same_v<decltype(InitializeModule()), FProjectsModule*>);
// This adds to the base class check above, which would also accept a private base. The conversion
// compiles only when the base is public and unambiguous.
static_assert(std::is_convertible_v<decltype(InitializeModule()), IModuleInterface*>);

// Uses the module through its interface alone, from creation to deletion, as a module loader
// would.
TEST(ModuleFrameInterfaceTest, EntryPointMakesAModuleThatDoesNothingAndAnswersAsTheEngineExpects)
{
	IModuleInterface* Module = InitializeModule();
	// The cast fails for a null pointer as well as for an object of another class, so one check
	// covers both before the pointer is used.
	ASSERT_NE(dynamic_cast<FProjectsModule*>(Module), nullptr);
	// An address divisible by 16 has its low four bits clear; address 0x1008, for example, would
	// leave 8 and fail.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Module) % 16, 0u);
	// The four calls return nothing to compare. The test passes here as long as they finish
	// normally, with startup before shutdown as in real use.
	Module->StartupModule();
	Module->ShutdownModule();
	Module->PreUnloadCallback();
	Module->PostLoadCallback();
	EXPECT_TRUE(Module->SupportsDynamicReloading());
	EXPECT_TRUE(Module->SupportsAutomaticShutdown());
	EXPECT_FALSE(Module->IsGameModule());
	// The virtual destructor leads to the operator delete of the object's real class, so the
	// memory goes back to the allocator it came from even through the interface pointer.
	delete Module;
}

TEST(ModuleFrameInterfaceTest, ModuleObjectMadeWithNewIsFreedAsItWasAllocated)
{
	// The class's own operator new and delete both go through FMemory, so
	// the sanitizers see matching calls whichever way the object is made.
	IModuleInterface* Module = new FProjectsModule();
	// Checks the same alignment as for the entry point, so both ways of making the object give
	// equally aligned memory.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Module) % 16, 0u);
	Module->StartupModule();
	delete Module;
}

// Reads the default verbosity, not the current one, so a level changed at run time would not
// affect the result.
TEST(ModuleFrameInterfaceTest, LogCategoriesAreNamedAndStartAtLog)
{
	EXPECT_EQ(LogPluginManager.GetDefaultVerbosity(), ELogVerbosity::Log);
	EXPECT_EQ(LogProjectManager.GetDefaultVerbosity(), ELogVerbosity::Log);
	EXPECT_EQ(LogLatentCommands.GetDefaultVerbosity(), ELogVerbosity::Log);
}

// Looks at the managers before anything has been loaded. They live as long as the process, so a
// test that loads a project or modules earlier in the same run would change these answers.
TEST(ModuleFrameInterfaceTest, ManagersAreSingletonsReachedThroughTheirInterfaces)
{
	IPluginManager& Plugins = IPluginManager::Get();
	// Comparing addresses shows that both calls reach one object and not two equal ones.
	EXPECT_EQ(&Plugins, &IPluginManager::Get());
	// None is the state before a first phase has finished. Its number is 9, the highest, so
	// comparing phases by size would wrongly rank it after PostEngineInit.
	EXPECT_EQ(Plugins.GetLastFinishedLoadingPhase(), ELoadingPhase::None);
	// A miss gives a null pointer and no error, whether the name comes as a string object, a wide
	// literal or a narrow one.
	EXPECT_FALSE(Plugins.FindPluginByName(FString(TEXT("NoSuchPlugin"))).IsValid());
	EXPECT_FALSE(Plugins.FindPluginByName(TEXT("NoSuchPlugin")).IsValid());
	EXPECT_FALSE(Plugins.FindPluginByName("NoSuchPlugin").IsValid());

	int32 Calls = 0;
	// The lambda refers to the local Calls while the event belongs to a manager that outlives this
	// test. It therefore has to be removed before the function returns, or a later mount would
	// write to a dead variable.
	const FDelegateHandle Handle = Plugins.PluginMountedEvent().AddLambda([&Calls](IDiscoveredPlugin&) { ++Calls; });
	EXPECT_TRUE(Plugins.PluginMountedEvent().Remove(Handle));
	// Adding and removing a listener does not fire the event, so the count stays at 0.
	EXPECT_EQ(Calls, 0);

	IProjectManager& Projects = IProjectManager::Get();
	EXPECT_EQ(&Projects, &IProjectManager::Get());
	// Null is the normal answer while no project is loaded, so callers must check before they
	// dereference it.
	EXPECT_EQ(Projects.GetCurrentProject(), nullptr);
	FProjectSummary Summary;
	// Without a current project there is no status to read, and the result is false.
	EXPECT_FALSE(Projects.ReadCurrentProjectStatus(Summary));
}
