// Mounting and unmounting single plugins while the engine runs.

#include "PluginTestHelpers.h"

#include "Internationalization/TextLocalizationManager.h"
#include "Logging/Log.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/MessageDialog.h"
#include "Misc/SlowTask.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::ContentPaths;
using PluginTests::FInstall;
using Probe = FPluginManagerProbe;

namespace
{
	// Records what the engine is told about content while plugins come and go.
	struct FContentLog
	{
		TArray<FString> Added;
		TArray<FString> Removed;
		int32 ContentMounted = 0;
		int32 MountedEvents = 0;
		int32 UnmountedEvents = 0;
		int32 CreatedEvents = 0;

		explicit FContentLog(FPluginManager& Manager)
		{
			Manager.SetMountPointAddedCallback(
				IPluginManager::FMountPointCallback::CreateLambda([this](const FString& Root, const FString&) { Added.Add(Root); }));
			Manager.SetMountPointRemovedCallback(
				IPluginManager::FMountPointCallback::CreateLambda([this](const FString& Root, const FString&) { Removed.Add(Root); }));
			Manager.SetContentMountedCallback(IPluginManager::FContentMountedCallback::CreateLambda([this] { ++ContentMounted; }));
			Manager.PluginMountedEvent().AddLambda([this](IDiscoveredPlugin&) { ++MountedEvents; });
			Manager.PluginUnmountedEvent().AddLambda([this](IDiscoveredPlugin&) { ++UnmountedEvents; });
			Manager.PluginCreatedEvent().AddLambda([this](IDiscoveredPlugin&) { ++CreatedEvents; });
		}
	};

	// Not enabled by the start-up pass, so it waits for a request.
	const std::string OnDemand = "\t\"ExplicitlyLoaded\": true,\n\t\"EnabledByDefault\": false,\n\t\"CanContainContent\": true,\n"
								 "\t\"LocalizationTargets\": [ { \"Name\": \"DemandText\", \"LoadingPolicy\": \"Always\" } ]";

	// The OnDemand plugin installed and the start-up pass run, with one content
	// path ("Base") in the engine configuration; null when the pass fails.
	std::unique_ptr<FPluginManager> ConfigureWithOnDemand(const FInstall& Install)
	{
		PluginTests::PrepareEngineConfig("[Core.System]\nPaths=Base\n");
		Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, OnDemand));
		auto Manager = Install.Discover();
		return Manager->ConfigureEnabledPlugins() ? std::move(Manager) : nullptr;
	}
}

TEST(PluginRunTimeMounting, ExplicitlyLoadedPluginMountsOnRequestAndUnmountsAgain)
{
	FInstall Install;
	PluginTests::PrepareEngineConfig("[Core.System]\nPaths=Base\n");
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, OnDemand));
	Install.Write("Game/Plugins/Regular/Regular.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	FContentLog Content(*Manager);
	const FPlugin& Plugin = AsPlugin(Manager->FindPluginByName("OnDemand"));
	ASSERT_FALSE(Plugin.bEnabled);

	// Only explicitly loaded plugins mount on request.
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByName(TEXT("Regular")));
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByName(TEXT("Nobody")));

	EXPECT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("ondemand")));
	EXPECT_TRUE(Plugin.bEnabled);
	EXPECT_TRUE(Plugin.bMounted);
	EXPECT_EQ(Content.Added, (TArray<FString>{TEXT("/OnDemand/")}));
	EXPECT_EQ(Content.ContentMounted, 1);
	EXPECT_EQ(Content.MountedEvents, 1);
	EXPECT_EQ(ContentPaths(), (TArray<FString>{TEXT("Base"), Install.Path("Game/Plugins/OnDemand/Content")}));
	const FString Localization = Install.Path("Game/Plugins/OnDemand/Content/Localization/DemandText");
	EXPECT_TRUE(FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths().Contains(Localization));

	// Twice: the whole mount runs again.
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("OnDemand")));
	EXPECT_EQ(Content.Added.Num(), 2);
	EXPECT_EQ(ContentPaths().Num(), 2);

	FText Reason;
	EXPECT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("OnDemand"), &Reason));
	EXPECT_TRUE(Reason.IsEmpty());
	EXPECT_FALSE(Plugin.bEnabled);
	EXPECT_FALSE(Plugin.bMounted);
	EXPECT_EQ(Content.Removed, (TArray<FString>{TEXT("/OnDemand/")}));
	EXPECT_EQ(Content.UnmountedEvents, 1);
	EXPECT_EQ(ContentPaths(), (TArray<FString>{TEXT("Base")}));
	EXPECT_FALSE(FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths().Contains(Localization));

	// Not enabled any more: nothing to do, no reason given.
	EXPECT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("OnDemand"), &Reason));
	EXPECT_TRUE(Reason.IsEmpty());
	EXPECT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("Nobody"), nullptr));
}

TEST(PluginRunTimeMounting, UnmountRefusesPluginsWithCodeOrNotExplicitlyLoaded)
{
	FInstall Install;
	Install.Write("Game/Plugins/Coded/Coded.kplugin",
		Descriptor(1, "\t\"ExplicitlyLoaded\": true,\n\t\"Modules\": [ { \"Name\": \"KxNowhere\", \"Type\": \"Runtime\" } ]"));
	Install.Write("Game/Plugins/Regular/Regular.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	FLogCapture Log;
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("Coded")));
	// The module is missing: reported, and the plugin is mounted all the same.
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("Coded")).bMounted);
	EXPECT_TRUE(Log.Contains(TEXT("Plugin 'Coded' failed to load because module 'KxNowhere' could not be found.")));

	FText Reason;
	EXPECT_FALSE(Manager->UnmountExplicitlyLoaded(TEXT("Coded"), &Reason));
	FilesTests::ExpectText(Reason, "PluginManager", "UnloadPluginContainedModules", "Plugin contains modules and may be unsafe to unload");
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("Coded")).bEnabled);

	EXPECT_FALSE(Manager->UnmountExplicitlyLoaded(TEXT("Regular"), &Reason));
	FilesTests::ExpectText(Reason, "PluginManager", "UnloadPluginNotExplicitlyLoaded", "Plugin was not explicitly loaded");
	EXPECT_FALSE(Manager->UnmountExplicitlyLoaded(TEXT("Regular"), nullptr));
}

TEST(PluginRunTimeMounting, ChoosingAVersionByFileOrReference)
{
	FInstall Install;
	const FString One = Install.Write("Game/Plugins/A/Multi/Multi.kplugin", Descriptor(1, OnDemand));
	const FString Two = Install.Write("Game/Plugins/B/Multi/Multi.kplugin", Descriptor(2, OnDemand));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	ASSERT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 2);

	// Version 1 is only discovered: it becomes current and is mounted.
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByFile(One));
	EXPECT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 1);
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("Multi")).bMounted);

	// Now version 2 cannot come while version 1 is mounted.
	FLogCapture Log;
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByFile(Two));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("Cannot mount plugin '%s' with another version (%s) already mounted."), *Two, *One)));
	FPluginReferenceDescriptor WantsTwo(TEXT("Multi"), true);
	WantsTwo.Version = 2;
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByReference(WantsTwo));
	FPluginReferenceDescriptor WantsNine(TEXT("Multi"), true);
	WantsNine.Version = 9;
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByReference(WantsNine));
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByFile(Install.Path("Game/Plugins/C/Multi/Multi.kplugin")));

	// Once version 1 is unmounted, version 2 may take its place.
	EXPECT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("Multi"), nullptr));
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByReference(WantsTwo));
	EXPECT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 2);
}

TEST(PluginRunTimeMounting, CreatedPluginIsMountedAndAnnounced)
{
	FInstall Install;
	PluginTests::PrepareEngineConfig("[Core.System]\nPaths=Base\n");
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	FContentLog Content(*Manager);
	// Mirel code only: a mount point, but no content path and no content callback.
	const FString Created = Install.Write("Game/Plugins/Fresh/Fresh.kplugin", Descriptor(1, "\t\"CanContainMirel\": true"));
	ASSERT_TRUE(Manager->AddToPluginsList(Created, nullptr));
	Manager->MountCreatedPlugin(TEXT("Fresh"));
	Manager->MountCreatedPlugin(TEXT("Nobody"));
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("Fresh")).bMounted);
	EXPECT_EQ(Content.Added, (TArray<FString>{TEXT("/Fresh/")}));
	EXPECT_EQ(Content.ContentMounted, 0);
	EXPECT_EQ(Content.CreatedEvents, 1);
	EXPECT_EQ(ContentPaths(), (TArray<FString>{TEXT("Base")}));
}

TEST(PluginRunTimeMounting, UnmountingDuringShutdownLeavesLocalizationAlone)
{
	FInstall Install;
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, OnDemand));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	ASSERT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("OnDemand")));
	const FString Localization = Install.Path("Game/Plugins/OnDemand/Content/Localization/DemandText");
	GIsRequestingExit = true;
	EXPECT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("OnDemand"), nullptr));
	GIsRequestingExit = false;
	EXPECT_TRUE(FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths().Contains(Localization));
	EXPECT_FALSE(AsPlugin(Manager->FindPluginByName("OnDemand")).bEnabled);
}

namespace
{
	// Records the progress the manager shows while it mounts.
	class FProgressLog final : public FFeedbackContext
	{
	public:
		void DialogRequested(const FSlowTask& Task, bool bShowCancelButton) override
		{
			Dialogs.Add(Task.GetCurrentMessage().ToString());
			bCancelOffered = bCancelOffered || bShowCancelButton;
		}
		TArray<FString> Dialogs;
		bool bCancelOffered = false;
	};
}

// A mount while the engine runs shows one progress dialog, named after the
// plugin's friendly name and without a cancel button, and closes it again.
TEST(PluginRunTimeMounting, AMountShowsProgressUnderThePluginsFriendlyName)
{
	FInstall Install;
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, OnDemand + ",\n\t\"FriendlyName\": \"Plugin On Demand\""));
	Install.Write("Game/Plugins/Plain/Plain.kplugin", Descriptor(1, "\t\"ExplicitlyLoaded\": true"));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	FProgressLog Progress;
	FFeedbackContext* const Previous = GWarn;
	GWarn = &Progress;
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("OnDemand")));
	EXPECT_FALSE(Progress.IsSlowTaskActive());
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("Plain")));
	EXPECT_FALSE(Progress.IsSlowTaskActive());
	GWarn = Previous;
	EXPECT_EQ(Progress.Dialogs, (TArray<FString>{TEXT("Mounting plugin Plugin On Demand..."), TEXT("Mounting plugin Plain...")}));
	EXPECT_FALSE(Progress.bCancelOffered);
}

// Without the mount point callbacks nothing about content is registered or
// withdrawn: no mounted or unmounted event, no "Paths" change, no content
// callback; the plugin's flags and localization still follow the mount.
TEST(PluginRunTimeMounting, WithoutMountPointCallbacksContentIsLeftAlone)
{
	FInstall Install;
	const auto Manager = ConfigureWithOnDemand(Install);
	ASSERT_TRUE(Manager);
	int32 ContentMounted = 0;
	int32 Events = 0;
	Manager->SetContentMountedCallback(IPluginManager::FContentMountedCallback::CreateLambda([&ContentMounted] { ++ContentMounted; }));
	Manager->PluginMountedEvent().AddLambda([&Events](IDiscoveredPlugin&) { ++Events; });
	Manager->PluginUnmountedEvent().AddLambda([&Events](IDiscoveredPlugin&) { ++Events; });
	const FString Localization = Install.Path("Game/Plugins/OnDemand/Content/Localization/DemandText");

	ASSERT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("OnDemand")));
	const FPlugin& Plugin = AsPlugin(Manager->FindPluginByName("OnDemand"));
	EXPECT_TRUE(Plugin.bEnabled);
	EXPECT_TRUE(Plugin.bMounted);
	EXPECT_EQ(ContentPaths(), (TArray<FString>{TEXT("Base")}));
	EXPECT_EQ(ContentMounted, 0);
	EXPECT_TRUE(FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths().Contains(Localization));

	// A "Paths" entry for the plugin stays when no removal callback is bound.
	GConfig->FindConfigFile(GEngineIni)->FindSection(TEXT("Core.System"))->Add(FName(TEXT("Paths")), FConfigValue(Plugin.GetContentDirectory()));
	EXPECT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("OnDemand"), nullptr));
	EXPECT_FALSE(Plugin.bEnabled);
	EXPECT_FALSE(Plugin.bMounted);
	EXPECT_EQ(ContentPaths(), (TArray<FString>{TEXT("Base"), Plugin.GetContentDirectory()}));
	EXPECT_FALSE(FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths().Contains(Localization));
	EXPECT_EQ(Events, 0);
}

// A plugin with code gets its binaries folder registered and its modules
// loaded for every phase, the last one included.
TEST(PluginRunTimeMounting, AMountLoadsTheModulesOfEveryPhase)
{
	FInstall Install;
	Install.Write("Game/Plugins/Coded/Coded.kplugin",
		Descriptor(1, "\t\"ExplicitlyLoaded\": true,\n\t\"Modules\": [ { \"Name\": \"KxTestGood\", \"Type\": \"Runtime\", \"LoadingPhase\": \"PostEngineInit\" } ]"));
	PluginTests::InstallLibrary(Install, "Game/Plugins/Coded", "libKxTestGood.so");
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->LoadModulesForEnabledPlugins(ELoadingPhase::PostEngineInit));
	ASSERT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));

	FScopedMessageDialogScript Dialog;
	EXPECT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("Coded")));
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("KxTestGood"))));
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	EXPECT_TRUE(FModuleManager::Get().GetBinariesDirectories().Contains(Install.Path("Game/Plugins/Coded/Binaries/Linux")));
}

// The three explicit mounts refuse plugins that do not ask to be loaded on
// request, without a message; so does a reference to a version nobody has.
TEST(PluginRunTimeMounting, ExplicitMountsRefuseOtherPluginsSilently)
{
	FInstall Install;
	const FString Regular = Install.Write("Game/Plugins/Regular/Regular.kplugin", Descriptor(3, "\t\"EnabledByDefault\": false"));
	Install.Write("Game/Plugins/OnDemand/OnDemand.kplugin", Descriptor(1, OnDemand));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	FLogCapture Log;
	FScopedMessageDialogScript Dialog;
	FPluginReferenceDescriptor RegularThree(TEXT("Regular"), true);
	RegularThree.Version = 3;
	FPluginReferenceDescriptor OnDemandTwo(TEXT("OnDemand"), true);
	OnDemandTwo.Version = 2;
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByName(TEXT("Regular")));
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByFile(Regular));
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByReference(RegularThree));
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByReference(OnDemandTwo));
	EXPECT_FALSE(Manager->MountExplicitlyLoadedByReference(FPluginReferenceDescriptor(TEXT("Nobody"), true)));
	EXPECT_FALSE(AsPlugin(Manager->FindPluginByName("Regular")).bEnabled);
	EXPECT_FALSE(AsPlugin(Manager->FindPluginByName("OnDemand")).bEnabled);
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).IsEmpty());
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning).IsEmpty());
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());

	// A created plugin is mounted whatever its flag, and again when asked again.
	Manager->MountCreatedPlugin(TEXT("Regular"));
	Manager->MountCreatedPlugin(TEXT("Regular"));
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("Regular")).bMounted);
}

// The engine hears of a run-time mount and unmount in a fixed order: the
// mounted event before the mount point, the content path in place before the
// content callback; on the way out the content path goes before the mount
// point, and the unmounted event comes last. A created plugin is announced
// once it is mounted.
TEST(PluginRunTimeMounting, TheEngineHearsOfAMountInOrder)
{
	FInstall Install;
	const auto Manager = ConfigureWithOnDemand(Install);
	ASSERT_TRUE(Manager);
	const FString Content = Install.Path("Game/Plugins/OnDemand/Content");
	TArray<FString> Heard;
	const auto Note = [&Heard, &Content](const TCHAR* What)
	{ Heard.Add(FString(What) + (ContentPaths().Contains(Content) ? TEXT(" with path") : TEXT(""))); };
	Manager->PluginMountedEvent().AddLambda([&](IDiscoveredPlugin&) { Note(TEXT("mounted")); });
	Manager->SetMountPointAddedCallback(IPluginManager::FMountPointCallback::CreateLambda([&](const FString&, const FString&) { Note(TEXT("added")); }));
	Manager->SetContentMountedCallback(IPluginManager::FContentMountedCallback::CreateLambda([&] { Note(TEXT("content")); }));
	Manager->SetMountPointRemovedCallback(
		IPluginManager::FMountPointCallback::CreateLambda([&](const FString&, const FString&) { Note(TEXT("removed")); }));
	Manager->PluginUnmountedEvent().AddLambda([&](IDiscoveredPlugin&) { Note(TEXT("unmounted")); });
	Manager->PluginCreatedEvent().AddLambda(
		[&](IDiscoveredPlugin& Plugin) { Note(static_cast<FPlugin&>(Plugin).bMounted ? TEXT("created mounted") : TEXT("created")); });

	ASSERT_TRUE(Manager->MountExplicitlyLoadedByName(TEXT("OnDemand")));
	ASSERT_TRUE(Manager->UnmountExplicitlyLoaded(TEXT("OnDemand"), nullptr));
	Manager->MountCreatedPlugin(TEXT("OnDemand"));
	EXPECT_EQ(Heard, (TArray<FString>{TEXT("mounted"), TEXT("added"), TEXT("content with path"), TEXT("removed"), TEXT("unmounted"),
						 TEXT("mounted"), TEXT("added"), TEXT("content with path"), TEXT("created mounted with path")}));
}
