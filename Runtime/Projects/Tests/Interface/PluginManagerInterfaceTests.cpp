// The plugin manager and the plugin object as their callers write them: each
// operation called with the argument types callers have at hand (literals,
// FString, string views, FName, braced references), its result taken into the
// type it is documented to give, and each event and delegate bound.

#include "../Managers/PluginTestHelpers.h"

#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginReferenceDescriptor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "HAL/PlatformFile.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Plugin.h"
#include "PluginManager.h"
#include "PluginResolution.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace PluginManagerInterfaceChecks
{
	// Declared without a definition, because it is named only inside decltype, where nothing is
	// evaluated. It acts like std::declval but gives an lvalue, so it can stand for a caller's
	// named variable or an output argument; Lvalue<const T>() gives a const one. A call that
	// really ran would fail to link.
	template <typename T>
	T& Lvalue();

	using FPluginList = TArray<TSharedRef<IDiscoveredPlugin>>;
	using FPluginPointer = TSharedPtr<IDiscoveredPlugin>;
	using FMountPointDelegate = TDelegate<void(const FString&, const FString&)>;
	using FContentMountedDelegate = TDelegate<void()>;
	using FPluginEventType = TMulticastDelegate<void(IDiscoveredPlugin&)>;
	using FPhaseEventType = TMulticastDelegate<void(ELoadingPhase::Type, bool)>;

	// Like Lvalue, these two have no body: they supply an expression of interface type, so the
	// checks see what a caller holding just the interface sees, without creating a manager or
	// plugin.
	IPluginManager& Manager();
	IDiscoveredPlugin& Plugin();

	// The singleton.
	static_assert(std::is_same_v<decltype(IPluginManager::Get()), IPluginManager&>);
	// Besides the inheritance itself, this needs FPluginManager to be a complete type here, so a
	// forward declaration in its header would not be enough.
	static_assert(std::is_base_of_v<IPluginManager, FPluginManager>);
	// The tests own managers as FPluginManager, but an owner holding the interface pointer must
	// also reach the derived destructor, which needs this one to be virtual.
	static_assert(std::has_virtual_destructor_v<IPluginManager>);

	// Discovery and the plugin list.
	static_assert(std::is_same_v<decltype(Manager().RescanPlugins()), void>);
	// Taking the address of an FText lvalue gives the FText* a caller passes to receive the
	// reason; the next check passes nullptr for the same parameter.
	static_assert(std::is_same_v<decltype(Manager().AddToPluginsList(Lvalue<FString>(), &Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().AddToPluginsList(TEXT("A/A.kplugin"), nullptr)), bool>);
	static_assert(std::is_same_v<decltype(Manager().RemoveFromPluginsList(Lvalue<FString>(), &Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().RemoveFromPluginsList(TEXT("A/A.kplugin"), nullptr)), bool>);
	// The reason is stored "when given": it may be left out.
	static_assert(std::is_same_v<decltype(Manager().AddToPluginsList(TEXT("A/A.kplugin"))), bool>);
	static_assert(std::is_same_v<decltype(Manager().RemoveFromPluginsList(Lvalue<FString>())), bool>);
	// Default arguments are chosen by the static type of the object, not by the override that
	// runs. The one-argument call must therefore compile on FPluginManager as well as through the
	// interface, so a default dropped from either declaration stops the build.
	static_assert(std::is_same_v<decltype(Lvalue<FPluginManager>().AddToPluginsList(TEXT("A/A.kplugin"))), bool>);
	static_assert(std::is_same_v<decltype(Manager().AddExtraPluginDirectory(Lvalue<FString>(), true)), bool>);
	static_assert(std::is_same_v<decltype(Manager().AddExtraPluginDirectory(TEXT("Extra"), false)), bool>);
	// The set comes back by const reference: callers look at the manager's own set without a copy,
	// and must copy it themselves if they need it to stay unchanged.
	static_assert(std::is_same_v<decltype(Manager().GetExtraPluginDirectories()), const TSet<FString>&>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginsInDirectory(Lvalue<FString>(), Lvalue<TArray<FString>>())), void>);
	// Calling through the class name with no object compiles only for a static member. This form
	// takes the platform file explicitly, while the two-argument form above goes through a
	// manager, so both must stay reachable under one name.
	static_assert(std::is_same_v<decltype(FPluginManager::FindPluginsInDirectory(
									 Lvalue<FString>(), Lvalue<TArray<FString>>(), Lvalue<IPlatformFile>())),
		void>);
	static_assert(std::is_same_v<decltype(FPluginManager::FindPluginsInDirectory(TEXT("Plugins"), Lvalue<TArray<FString>>(),
									 FPlatformFileManager::Get().GetPlatformFile())),
		void>);
	// A shared reference goes in but a shared pointer comes out, so the return type can be null
	// and callers have to test it before use.
	static_assert(std::is_same_v<decltype(FPluginManager::PromotePluginVersion(
									 Lvalue<FPluginManager::FPluginMap>(), Lvalue<TSharedRef<FPlugin>>())),
		TSharedPtr<FPlugin>>);

	// Configuration, enabling one request, and the target comparison.
	static_assert(std::is_same_v<decltype(Manager().ConfigureEnabledPlugins()), bool>);
	static_assert(std::is_same_v<decltype(Manager().SetPluginRootDirectories(TEXT("First"), TEXT("Second"))), void>);
	static_assert(std::is_same_v<decltype(Manager().SetPluginRootDirectories(Lvalue<FString>(), Lvalue<FString>())), void>);
	// Called on the concrete class with a temporary reference descriptor, so that parameter has to
	// accept an rvalue, while the selected-plugins argument is an lvalue that the call may fill.
	static_assert(std::is_same_v<decltype(Lvalue<FPluginManager>().ConfigureEnabledPluginForCurrentTarget(
									 FPluginReferenceDescriptor(TEXT("A"), true), Lvalue<FPluginManager::FSelectedPlugins>())),
		bool>);
	// A null project has to be accepted by the signature; the next check passes the address of a
	// const project, so the parameter must be a pointer to const.
	static_assert(std::is_same_v<decltype(Manager().TargetPluginSetDiffers(nullptr, TEXT("LinuxServer"),
									 EBuildConfiguration::Development, EBuildTargetType::Server, Lvalue<FText>())),
		bool>);
	static_assert(std::is_same_v<decltype(Manager().TargetPluginSetDiffers(&Lvalue<const FProjectDescriptor>(), Lvalue<FString>(),
									 EBuildConfiguration::Shipping, EBuildTargetType::Editor, Lvalue<FText>())),
		bool>);
	// A free function that receives the plugin map and selection as arguments instead of reading
	// them from a manager. Its bool gives the outcome and the last argument carries the failure.
	// The two neighbouring FString arguments have the same type, so this check cannot notice if
	// their order is swapped.
	static_assert(std::is_same_v<decltype(ResolvePluginForTarget(Lvalue<const FPluginReferenceDescriptor>(),
									 &Lvalue<const FProjectDescriptor>(), Lvalue<FString>(), Lvalue<FString>(),
									 EBuildConfiguration::Development, EBuildTargetType::Server, false,
									 Lvalue<FPluginManager::FPluginMap>(), Lvalue<FPluginManager::FSelectedPlugins>(),
									 Lvalue<FPluginResolutionFailure>())),
		bool>);
	// The four codes are pinned to 0 through 3 and the enum to four bytes. Inserting or reordering
	// an enumerator shifts the later numbers and stops the build here.
	static_assert(static_cast<int32>(EConfigurePluginResultCode::PluginNotFound) == 0);
	static_assert(static_cast<int32>(EConfigurePluginResultCode::SealedDependency) == 1);
	static_assert(static_cast<int32>(EConfigurePluginResultCode::DisallowedDependency) == 2);
	static_assert(static_cast<int32>(EConfigurePluginResultCode::NoResult) == 3);
	static_assert(sizeof(EConfigurePluginResultCode) == 4);
	// An unparenthesised member access makes decltype give the member's declared type, not a
	// reference. The empty braces also require that a failure can be created with no arguments,
	// before any resolution has run.
	static_assert(std::is_same_v<decltype(FPluginResolutionFailure{}.Code), EConfigurePluginResultCode>);
	// A raw pointer to const owns nothing: the descriptor it points to must still be alive when
	// the failure is read.
	static_assert(std::is_same_v<decltype(FPluginResolutionFailure{}.Reference), const FPluginReferenceDescriptor*>);

	// Mounting.
	static_assert(std::is_same_v<decltype(Manager().SetMountPointAddedCallback(FMountPointDelegate())), void>);
	static_assert(std::is_same_v<decltype(Manager().SetMountPointRemovedCallback(FMountPointDelegate())), void>);
	static_assert(std::is_same_v<decltype(Manager().SetContentMountedCallback(FContentMountedDelegate())), void>);
	// The alias and the spelled-out delegate must be one and the same type, not merely
	// convertible, so callers can use either spelling. The lambda test below binds the added
	// callback through the alias and the removed callback through the full type.
	static_assert(std::is_same_v<IPluginManager::FMountPointCallback, FMountPointDelegate>);
	static_assert(std::is_same_v<IPluginManager::FContentMountedCallback, FContentMountedDelegate>);
	// The event must come back as a non-const reference. If it were returned by value, a caller's
	// AddLambda would bind to a temporary copy and the handler would never be called.
	static_assert(std::is_same_v<decltype(Manager().PluginMountedEvent()), FPluginEventType&>);
	static_assert(std::is_same_v<decltype(Manager().PluginUnmountedEvent()), FPluginEventType&>);
	static_assert(std::is_same_v<decltype(Manager().MergeStagedPluginConfig(
									 *GConfig, TEXT("Engine"), TEXT("LinuxServer"), TEXT("Staged.txt"))),
		bool>);
	// Dereferencing an FString gives its character pointer, so this covers callers who hold
	// FStrings, while the check above covers literals.
	static_assert(std::is_same_v<decltype(Manager().MergeStagedPluginConfig(
									 Lvalue<FConfigCacheIni>(), *GEngineIni, *Lvalue<FString>(), *Lvalue<FString>())),
		bool>);

	// Loading by phase.
	static_assert(std::is_same_v<decltype(Manager().LoadModulesForEnabledPlugins(ELoadingPhase::Default)), bool>);
	static_assert(std::is_same_v<decltype(Manager().GetLastFinishedLoadingPhase()), ELoadingPhase::Type>);
	static_assert(std::is_same_v<decltype(Manager().LoadingPhaseFinishedEvent()), FPhaseEventType&>);
	static_assert(std::is_same_v<decltype(Manager().CheckModuleCompatibility(Lvalue<TArray<FString>>(), Lvalue<TArray<FString>>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().SetPreloadAllPluginBinaries()), void>);
	static_assert(std::is_same_v<decltype(Manager().GetPreloadAllPluginBinaries()), bool>);

	// Queries: a name reaches FindPluginByName as a literal, a narrow text, an FString or a view.
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName(TEXT("Foo"))), FPluginPointer>);
	// Each argument form must select exactly one best overload. Adding an overload that ties for a
	// narrow literal, an FString or a view would make that call ambiguous, and the build would
	// stop on the matching line.
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName("Foo")), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName(Lvalue<FString>())), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName(Lvalue<const FString>())), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName(Lvalue<TStringView<char16_t>>())), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName(Lvalue<const char16_t*>())), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByName(Plugin().GetName())), FPluginPointer>);
	// In C++ a function declared in a derived class hides all base overloads of the same name.
	// These two checks make sure both an FString and a literal still work on FPluginManager itself
	// and not just through the interface.
	static_assert(std::is_same_v<decltype(Lvalue<FPluginManager>().FindPluginByName(Lvalue<FString>())), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Lvalue<FPluginManager>().FindPluginByName(TEXT("Foo"))), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByPath(TEXT("/Foo/Maps/Level"))), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByPath(Lvalue<FString>())), FPluginPointer>);
	static_assert(std::is_same_v<decltype(Manager().FindPluginByReference(FPluginReferenceDescriptor(TEXT("Foo"), true))), FPluginPointer>);
	// A braced argument works only where the parameter type is fixed and can be built implicitly
	// from a name and a bool. Turning the parameter into a deduced template type, or making that
	// constructor explicit, breaks this call.
	static_assert(std::is_same_v<decltype(Manager().FindPluginByReference({TEXT("Foo"), true})), FPluginPointer>);
	// The lists are returned by value and hold shared references, so a caller can keep iterating
	// its own array, with the plugins kept alive, while the manager's list changes.
	static_assert(std::is_same_v<decltype(Manager().ListEnabledPlugins()), FPluginList>);
	static_assert(std::is_same_v<decltype(Manager().ListEnabledContentPlugins()), FPluginList>);
	static_assert(std::is_same_v<decltype(Manager().ListEnabledMirelPlugins()), FPluginList>);
	static_assert(std::is_same_v<decltype(Manager().ListEnabledContentOrMirelPlugins()), FPluginList>);
	static_assert(std::is_same_v<decltype(Manager().ListAllPlugins()), FPluginList>);
	static_assert(std::is_same_v<decltype(Manager().ListPluginsWithMountedPaks()), FPluginList>);
	static_assert(std::is_same_v<decltype(Manager().PluginCreatedEvent()), FPluginEventType&>);
	static_assert(std::is_same_v<decltype(Manager().PluginDescriptorChangedEvent()), FPluginEventType&>);
	static_assert(std::is_same_v<decltype(Manager().CollectEnabledPluginLocalizationDirs(Lvalue<TArray<FString>>())), void>);
	static_assert(std::is_same_v<decltype(Manager().ListPluginDependenciesByName(
									 TEXT("Foo"), Lvalue<TArray<FPluginReferenceDescriptor>>())),
		bool>);
	static_assert(std::is_same_v<decltype(Manager().ListPluginDependenciesByFile(
									 Lvalue<FString>(), Lvalue<TArray<FPluginReferenceDescriptor>>())),
		bool>);
	static_assert(std::is_same_v<decltype(Manager().ListPluginDependenciesByReference(
									 FPluginReferenceDescriptor(TEXT("Foo"), true), Lvalue<TArray<FPluginReferenceDescriptor>>())),
		bool>);
	static_assert(std::is_same_v<decltype(Manager().OwningPluginNameForModule(FName(TEXT("Module")))), FName>);
	// Passing a literal where the previous line passes an FName needs an implicit conversion at
	// the call.
	static_assert(std::is_same_v<decltype(Manager().OwningPluginNameForModule(TEXT("Module"))), FName>);
	static_assert(std::is_same_v<decltype(Manager().FindMirelPathOwner(TEXT("/Foo/Bar"), Lvalue<FName>(), Lvalue<FString>())), bool>);

	// Run-time mounting.
	static_assert(std::is_same_v<decltype(Manager().MountCreatedPlugin(TEXT("Foo"))), void>);
	static_assert(std::is_same_v<decltype(Manager().MountExplicitlyLoadedByName(Lvalue<FString>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().MountExplicitlyLoadedByFile(TEXT("Foo/Foo.kplugin"))), bool>);
	static_assert(std::is_same_v<decltype(Manager().MountExplicitlyLoadedByReference(FPluginReferenceDescriptor(TEXT("Foo"), true))), bool>);
	static_assert(std::is_same_v<decltype(Manager().UnmountExplicitlyLoaded(TEXT("Foo"), nullptr)), bool>);
	static_assert(std::is_same_v<decltype(Manager().UnmountExplicitlyLoaded(Lvalue<FString>(), &Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().UnmountExplicitlyLoaded(TEXT("Foo"))), bool>);
	static_assert(std::is_same_v<decltype(Lvalue<FPluginManager>().UnmountExplicitlyLoaded(TEXT("Foo"))), bool>);

	// The plugin interface, read through a const plugin where it only reads.
	const IDiscoveredPlugin& ConstPlugin();
	static_assert(std::has_virtual_destructor_v<IDiscoveredPlugin>);
	// Getters returning a const reference hand out text stored with the plugin, so the reference
	// must not outlive it. Those returning FString or TArray by value, such as GetPluginDir, give
	// the caller its own copy.
	static_assert(std::is_same_v<decltype(ConstPlugin().GetName()), const FString&>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetDisplayName()), const FString&>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetDescriptorPath()), const FString&>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetPluginDir()), FString>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetPlatformExtensionDirs()), TArray<FString>>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetContentDirectory()), FString>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetAssetRootPath()), FString>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetType()), EPluginType>);
	static_assert(std::is_same_v<decltype(ConstPlugin().IsEnabled()), bool>);
	static_assert(std::is_same_v<decltype(ConstPlugin().DefaultsToEnabled(true)), bool>);
	static_assert(std::is_same_v<decltype(ConstPlugin().IsHidden()), bool>);
	static_assert(std::is_same_v<decltype(ConstPlugin().CanContainContent()), bool>);
	static_assert(std::is_same_v<decltype(ConstPlugin().CanContainMirel()), bool>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetMirelPath()), const FString&>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetOrigin()), EPluginOrigin>);
	static_assert(std::is_same_v<decltype(ConstPlugin().GetDescriptor()), const FPluginDescriptor&>);
	// Uses the non-const plugin, since rewriting changes it. The reason is passed by reference
	// here, unlike the optional pointer of the list and unmount calls, so a caller must supply
	// one.
	static_assert(std::is_same_v<decltype(Plugin().RewriteDescriptor(Lvalue<const FPluginDescriptor>(), Lvalue<FText>())), bool>);

	// The plugin object's record.
	static_assert(std::is_base_of_v<IDiscoveredPlugin, FPlugin>);
	static_assert(std::is_constructible_v<FPlugin, const FString&, const FPluginDescriptor&, EPluginType>);
	static_assert(std::is_constructible_v<FPlugin, const char16_t*, FPluginDescriptor&, EPluginType>);
	// Naming a member this way needs no object but does need access, so these checks also keep the
	// record's fields public.
	static_assert(std::is_same_v<decltype(FPlugin::Name), FString>);
	static_assert(std::is_same_v<decltype(FPlugin::DescriptorPath), FString>);
	static_assert(std::is_same_v<decltype(FPlugin::ExtensionFileNames), TArray<FString>>);
	static_assert(std::is_same_v<decltype(FPlugin::Descriptor), FPluginDescriptor>);
	static_assert(std::is_same_v<decltype(FPlugin::Type), EPluginType>);
	static_assert(std::is_same_v<decltype(Lvalue<const FPlugin>().AppendLocalizationDirectories(Lvalue<TArray<FString>>())), void>);
	// Because a reference is returned, the text has to live on after the call and cannot be a
	// local of LexToString.
	static_assert(std::is_same_v<decltype(LexToString(EPluginType::Mod)), const FString&>);

	// Fixed values for both enums. The five types and the two origins are numbered separately:
	// Project is 2 as a type but 1 as an origin, so one cannot be cast to the other.
	static_assert(sizeof(EPluginType) == 4);
	static_assert(static_cast<int32>(EPluginType::Engine) == 0);
	static_assert(static_cast<int32>(EPluginType::Enterprise) == 1);
	static_assert(static_cast<int32>(EPluginType::Project) == 2);
	static_assert(static_cast<int32>(EPluginType::External) == 3);
	static_assert(static_cast<int32>(EPluginType::Mod) == 4);
	static_assert(static_cast<int32>(EPluginOrigin::Engine) == 0);
	static_assert(static_cast<int32>(EPluginOrigin::Project) == 1);

	// The loading phases the phase calls take, numbered as the manager records them.
	static_assert(ELoadingPhase::EarliestPossible == 0 && ELoadingPhase::PostConfigInit == 1 && ELoadingPhase::PreDefault == 5);
	// These comparisons use no cast, so they rely on the phase enum converting implicitly to an
	// integer. None has the highest number here, 9, although it stands for no finished phase, so
	// code that orders phases by number has to treat it separately.
	static_assert(ELoadingPhase::Default == 6 && ELoadingPhase::PostEngineInit == 8 && ELoadingPhase::None == 9);
}

// Everything expected here comes from the constructor arguments, as no descriptor file is written.
// From D/Foo/Foo.kplugin the base file name gives Foo, the folder gives D/Foo, the content
// directory is that folder plus Content, and the asset root is the name between slashes, /Foo/.
TEST(PluginManagerInterface, APluginIsBuiltFromItsDescriptorPathDescriptorAndType)
{
	FPluginDescriptor Descriptor;
	// One target per loading policy. Only Always and Game are expected in the result, in this
	// order, so Never and Editor must be filtered out; the expectation fits a build that is not an
	// editor.
	Descriptor.LocalizationTargets = {
		{TEXT("Never"), ELocalizationTargetDescriptorLoadingPolicy::Never},
		{TEXT("Always"), ELocalizationTargetDescriptorLoadingPolicy::Always},
		{TEXT("Editor"), ELocalizationTargetDescriptorLoadingPolicy::Editor},
		{TEXT("Game"), ELocalizationTargetDescriptorLoadingPolicy::Game},
	};
	const FString Path = TEXT("D/Foo/Foo.kplugin");
	FPlugin Plugin(Path, Descriptor, EPluginType::Project);
	EXPECT_EQ(Plugin.Name, TEXT("Foo"));
	EXPECT_EQ(Plugin.GetPluginDir(), TEXT("D/Foo"));
	EXPECT_EQ(Plugin.GetContentDirectory(), TEXT("D/Foo/Content"));
	EXPECT_EQ(Plugin.GetAssetRootPath(), TEXT("/Foo/"));
	// The descriptor sets no display name, so the plugin's own name is expected in its place.
	EXPECT_EQ(Plugin.GetDisplayName(), TEXT("Foo"));
	// A new plugin starts neither enabled nor mounted, even though a Project plugin with an unset
	// default reports true from DefaultsToEnabled. The default is an answer to a query, not the
	// stored state.
	EXPECT_FALSE(Plugin.bEnabled);
	EXPECT_FALSE(Plugin.bMounted);
	EXPECT_EQ(Plugin.GetOrigin(), EPluginOrigin::Project);
	EXPECT_EQ(LexToString(Plugin.Type), TEXT("Project"));

	TArray<FString> Directories;
	Plugin.AppendLocalizationDirectories(Directories);
	// ASSERT rather than EXPECT, so the test ends here instead of indexing past the end of a
	// shorter array.
	ASSERT_EQ(Directories.Num(), 2);
	EXPECT_EQ(Directories[0], TEXT("D/Foo/Content/Localization/Always"));
	EXPECT_EQ(Directories[1], TEXT("D/Foo/Content/Localization/Game"));

	// Shared the ways discovery and callers hold plugins.
	const TSharedRef<FPlugin> Made = MakeShared<FPlugin>(Path, Descriptor, EPluginType::Engine);
	// Converting to the interface reference shares ownership of the same object and makes no
	// second plugin.
	const TSharedRef<IDiscoveredPlugin> Seen = Made;
	// MakeShareable takes over a raw pointer, and its result converts to a shared reference here
	// and to a shared pointer below. Each gets its own new object, since giving one raw pointer to
	// two owners would delete it twice.
	const TSharedRef<IDiscoveredPlugin> Wrapped = MakeShareable(new FPlugin(TEXT("E/Bar/Bar.kplugin"), Descriptor, EPluginType::Mod));
	const TSharedPtr<IDiscoveredPlugin> Pointer = MakeShareable(new FPlugin(TEXT("E/Bar/Bar.kplugin"), Descriptor, EPluginType::Mod));
	EXPECT_EQ(Seen->GetOrigin(), EPluginOrigin::Engine);
	EXPECT_EQ(Wrapped->GetName(), TEXT("Bar"));
	EXPECT_EQ(Pointer->GetType(), EPluginType::Mod);
}

// Each row builds a fresh plugin with one default setting and one type, then asks through the
// interface, so the virtual call is what gets tested.
TEST(PluginManagerInterface, DefaultsToEnabledTakesWhetherEngineDefaultsAreAllowed)
{
	struct FCase
	{
		EPluginDefaultEnable Default;
		EPluginType Type;
		bool bEngineDefaultsAllowed;
		bool bExpected;
	};
	// Unset follows the type: Engine gives false and Project gives true. An explicit Enabled holds
	// for Engine while engine defaults are allowed, but an Enterprise plugin loses it once they
	// are not; External keeps it even then. Disabled gives false for a Mod although the flag is
	// true.
	const FCase Cases[] = {
		{EPluginDefaultEnable::Unset, EPluginType::Engine, true, false},
		{EPluginDefaultEnable::Unset, EPluginType::Project, false, true},
		{EPluginDefaultEnable::Enabled, EPluginType::Engine, true, true},
		{EPluginDefaultEnable::Enabled, EPluginType::Enterprise, false, false},
		{EPluginDefaultEnable::Enabled, EPluginType::External, false, true},
		{EPluginDefaultEnable::Disabled, EPluginType::Mod, true, false},
	};
	for (const FCase& Case : Cases)
	{
		FPluginDescriptor Descriptor;
		Descriptor.EnabledByDefault = Case.Default;
		const TSharedRef<IDiscoveredPlugin> Plugin = MakeShared<FPlugin>(TEXT("P/P.kplugin"), Descriptor, Case.Type);
		// The streamed values identify the failing row, because every row reports from this same
		// line; the default setting is shown as its number.
		EXPECT_EQ(Plugin->DefaultsToEnabled(Case.bEngineDefaultsAllowed), Case.bExpected)
			<< static_cast<int>(Case.Default) << " " << LexToString(Case.Type).ToUtf8() << " " << Case.bEngineDefaultsAllowed;
	}
}

TEST(PluginManagerInterface, QueriesTakeTheNameInEveryFormCallersHave)
{
	PluginTests::FInstall Install;
	Install.Write("Game/Plugins/Foo/Foo.kplugin", PluginTests::Descriptor(1, "\t\"CanContainContent\": true,\n\t\"MirelPath\": \"/Foo\""));
	// This manager is a separate object, not the one returned by Get. It is declared after Install
	// and so destroyed before it, and the interface reference below is valid only as long as Owned
	// holds it.
	const std::unique_ptr<FPluginManager> Owned = Install.Discover();
	IPluginManager& Manager = *Owned;

	// The lookups vary case on purpose: foo, FOO and Foo must all find the plugin. The whole name
	// has to match, so the prefix Fo finds nothing.
	const FString Name = TEXT("foo");
	const TStringView<char16_t> View = u"FOO";
	// Asserted because Found is dereferenced further down, and a null pointer there would crash
	// the test instead of failing it.
	ASSERT_TRUE(Manager.FindPluginByName(TEXT("Foo")));
	EXPECT_TRUE(Manager.FindPluginByName("foo"));
	EXPECT_TRUE(Manager.FindPluginByName(Name));
	EXPECT_TRUE(Manager.FindPluginByName(View));
	EXPECT_TRUE(Owned->FindPluginByName(Name));
	EXPECT_FALSE(Manager.FindPluginByName(TEXT("Fo")));

	const TSharedPtr<IDiscoveredPlugin> Found = Manager.FindPluginByName(TEXT("Foo"));
	// Comparing shared pointers compares object identity, so each query must return the very same
	// plugin and not an equal copy.
	EXPECT_EQ(Manager.FindPluginByName(Found->GetName()), Found);
	// The leading path segment selects the plugin: /Foo/Maps/Level leads to Foo, and no such asset
	// has been written.
	EXPECT_EQ(Manager.FindPluginByPath(TEXT("/Foo/Maps/Level")), Found);
	EXPECT_EQ(Manager.FindPluginByReference({TEXT("Foo"), true}), Found);
	EXPECT_EQ(Manager.ListAllPlugins().Num(), 1);
	// Discovery alone does not enable a plugin: it counts in the full list but is absent from the
	// enabled one.
	EXPECT_TRUE(Manager.ListEnabledPlugins().IsEmpty());

	TArray<FPluginReferenceDescriptor> Dependencies;
	// The result tells whether the plugin was found, not whether it has dependencies: Foo gives
	// true although the test declares none for it, while Missing gives false.
	EXPECT_TRUE(Manager.ListPluginDependenciesByName(TEXT("Foo"), Dependencies));
	EXPECT_TRUE(Manager.ListPluginDependenciesByFile(Found->GetDescriptorPath(), Dependencies));
	EXPECT_TRUE(Manager.ListPluginDependenciesByReference(FPluginReferenceDescriptor(TEXT("Foo"), true), Dependencies));
	EXPECT_FALSE(Manager.ListPluginDependenciesByName(TEXT("Missing"), Dependencies));

	FName Owner;
	FString Rest;
	// The path /foo/Bar is matched without regard to case against the declared /Foo. The owner is
	// reported by plugin name, and the remainder keeps its leading slash, /Bar.
	EXPECT_TRUE(Manager.FindMirelPathOwner(TEXT("/foo/Bar"), Owner, Rest));
	EXPECT_EQ(Owner, FName(TEXT("Foo")));
	EXPECT_EQ(Rest, TEXT("/Bar"));
	// A module no plugin owns comes back as its own name, so callers detect this by comparing the
	// result with the input, not by looking for an empty name.
	EXPECT_EQ(Manager.OwningPluginNameForModule(FName(TEXT("Unowned"))), FName(TEXT("Unowned")));

	FText Reason;
	// Unmounting or removing something unknown counts as success, since the wanted end state
	// already holds. Adding is stricter: an already listed descriptor succeeds, but a path with no
	// descriptor behind it fails.
	EXPECT_TRUE(Manager.UnmountExplicitlyLoaded(TEXT("Missing"), nullptr));
	EXPECT_TRUE(Manager.RemoveFromPluginsList(TEXT("Nowhere/Nowhere.kplugin"), &Reason));
	EXPECT_TRUE(Manager.RemoveFromPluginsList(TEXT("Nowhere/Nowhere.kplugin")));
	EXPECT_TRUE(Manager.AddToPluginsList(Found->GetDescriptorPath()));
	EXPECT_FALSE(Manager.AddToPluginsList(Install.Path("Missing/Missing.kplugin")));
	EXPECT_TRUE(Manager.UnmountExplicitlyLoaded(TEXT("Missing")));
	// No phase has been run on this manager, so None is expected.
	EXPECT_EQ(Manager.GetLastFinishedLoadingPhase(), ELoadingPhase::None);
	EXPECT_FALSE(Manager.GetPreloadAllPluginBinaries());
	// The setter takes no argument, so a call can only switch preloading on; the check before it
	// fixes the starting state as off.
	Manager.SetPreloadAllPluginBinaries();
	EXPECT_TRUE(Manager.GetPreloadAllPluginBinaries());
	EXPECT_TRUE(Manager.AddExtraPluginDirectory(Install.Path("Extra"), false));
	EXPECT_EQ(Manager.GetExtraPluginDirectories().Num(), 1);
}

// The handlers capture the counters and arrays below by reference, so the events they count have
// to fire while this test body is running.
TEST(PluginManagerInterface, EventsAndCallbacksBindAsLambdas)
{
	PluginTests::FInstall Install;
	PluginTests::PrepareEngineConfig();
	// ExplicitlyLoaded holds Late back until it is mounted by name. The mount count of exactly 1
	// later on shows that running a loading phase did not mount it first.
	Install.Write("Game/Plugins/Late/Late.kplugin",
		PluginTests::Descriptor(1, "\t\"CanContainContent\": true,\n\t\"ExplicitlyLoaded\": true"));
	const std::unique_ptr<FPluginManager> Owned = Install.Discover();
	IPluginManager& Manager = *Owned;

	TArray<FString> MountPoints;
	int32 ContentMounts = 0;
	int32 Mounted = 0;
	int32 Unmounted = 0;
	TArray<ELoadingPhase::Type> Phases;
	Manager.SetMountPointAddedCallback(IPluginManager::FMountPointCallback::CreateLambda(
		[&](const FString& RootPath, const FString& ContentPath) { MountPoints.Add(RootPath); }));
	// Removes by root path, so the manager must report the same text on unmount as on mount,
	// /Late/; otherwise the list would not end up empty.
	Manager.SetMountPointRemovedCallback(
		TDelegate<void(const FString&, const FString&)>::CreateLambda([&](const FString& RootPath, const FString&) { MountPoints.Remove(RootPath); }));
	Manager.SetContentMountedCallback(TDelegate<void()>::CreateLambda([&] { ++ContentMounts; }));
	// This handle is kept so the handler can be removed at the end. The other handlers discard
	// theirs and stay bound for as long as the event exists.
	const FDelegateHandle MountHandle = Manager.PluginMountedEvent().AddLambda([&](IDiscoveredPlugin& Plugin) { ++Mounted; });
	Manager.PluginUnmountedEvent().AddLambda([&](IDiscoveredPlugin&) { ++Unmounted; });
	// Empty handlers: these two lines test that a lambda of this shape binds, and nothing below
	// expects them to run.
	Manager.PluginCreatedEvent().AddLambda([](IDiscoveredPlugin&) {});
	Manager.PluginDescriptorChangedEvent().AddLambda([](IDiscoveredPlugin&) {});
	Manager.LoadingPhaseFinishedEvent().AddLambda([&](ELoadingPhase::Type Phase, bool bSuccess) { Phases.Add(Phase); });

	// The handler must be bound before this call to see the phase. The call succeeds with no
	// module to load, and the event still fires once.
	EXPECT_TRUE(Manager.LoadModulesForEnabledPlugins(ELoadingPhase::PostConfigInit));
	EXPECT_EQ(Phases.Num(), 1);
	EXPECT_TRUE(Manager.MountExplicitlyLoadedByName(TEXT("Late")));
	EXPECT_EQ(Mounted, 1);
	// Mounting one plugin with content calls the content callback once, alongside one mount event
	// and one added mount point.
	EXPECT_EQ(ContentMounts, 1);
	ASSERT_EQ(MountPoints.Num(), 1);
	EXPECT_EQ(MountPoints[0], TEXT("/Late/"));

	FText Reason;
	EXPECT_TRUE(Manager.UnmountExplicitlyLoaded(TEXT("Late"), &Reason));
	EXPECT_EQ(Unmounted, 1);
	EXPECT_TRUE(MountPoints.IsEmpty());
	// True means the handle was still bound, so unmounting the plugin must not drop the event's
	// handlers.
	EXPECT_TRUE(Manager.PluginMountedEvent().Remove(MountHandle));

	TArray<FString> Incompatible;
	TArray<FString> IncompatibleEngine;
	// True with nothing incompatible to report, as the test declares no modules.
	EXPECT_TRUE(Manager.CheckModuleCompatibility(Incompatible, IncompatibleEngine));
	TArray<FString> LocalizationDirs;
	Manager.CollectEnabledPluginLocalizationDirs(LocalizationDirs);
	// Late declares no localization targets and has been unmounted again, so nothing is collected.
	EXPECT_TRUE(LocalizationDirs.IsEmpty());
	FText Differs;
	// False means no difference was found. With a null project the comparison still has to give an
	// answer instead of requiring a project file.
	EXPECT_FALSE(Manager.TargetPluginSetDiffers(nullptr, TEXT("LinuxServer"), EBuildConfiguration::Development, EBuildTargetType::Server, Differs));
}
