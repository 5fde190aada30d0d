// Mounting enabled plugins: configuration layering, the override ban, content
// paths, package files, the staged package list, and pre-merging plugin
// configuration for staged builds.

#include "PluginTestHelpers.h"

#include "Async/ParallelFor.h"
#include "Interfaces/ProjectsLog.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/MessageDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::ContentPaths;
using PluginTests::FInstall;
using PluginTests::PrepareEngineConfig;

namespace
{
	// Records every package the engine is asked to mount.
	class FPakRecorder
	{
	public:
		// The delegate belongs to the process and not to a manager, so a recorder sees the mounts
		// of any manager that runs during its lifetime. It has to exist before
		// ConfigureEnabledPlugins() is called.
		FPakRecorder()
		{
			// The lambda holds this, so the recorder must stay where it is while bound. Returning
			// true reports a successful mount without opening anything, which is why the tests can
			// write package files with any text in them.
			FCoreDelegates::MountPak.BindLambda([this](const FString& Path, int32) {
				Mounted.Add(Path);
				return true;
			});
		}
		// Unbinding keeps the static delegate from calling into a destroyed recorder. It also
		// gives later tests an unbound delegate, which the tests for the missing MountPak messages
		// depend on.
		~FPakRecorder() { FCoreDelegates::MountPak.Unbind(); }
		// Paths in call order with repeats kept, so comparing the whole array checks order and
		// count as well as content.
		TArray<FString> Mounted;
	};
}

// One plugin ships four configuration files, and each takes a different route: its own file, a
// layer onto a cached file, a banned file, and a file without a counterpart in the cache.
TEST(PluginMounting, PluginConfigIsReadAndLayeredUnlessBanned)
{
	FInstall Install;
	// The returned reference is the cached engine file itself, which is read again after mounting.
	// Base marks what was there before, so an added or a lost path shows up in the final list.
	FConfigFile& Engine = PrepareEngineConfig("[Core.System]\nPaths=Base\n[Plugins]\nConfigFilesPluginsCannotOverride=Engine\n");
	// A layer needs a file already in the cache to land on, so Game is added before mounting.
	// Input is left out on purpose.
	GConfig->Add(GConfig->GetConfigFilename(TEXT("Game"))).CombineFromBuffer(FString(TEXT("[Game]\nSpeed=1\n")), TEXT("test"));
	Install.Write("Game/Plugins/Tuner/Tuner.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/Tuner/Config/Tuner.ini", "[Tuner]\nLevel=3\n");
	Install.Write("Game/Plugins/Tuner/Config/Game.ini", "[Game]\nSpeed=2\n");
	// Banned by its base name, whatever the letter case.
	Install.Write("Game/Plugins/Tuner/Config/engine.ini", "[Core.System]\n+Paths=Sneaky\n");
	// No such file in the cache: ignored.
	Install.Write("Game/Plugins/Tuner/Config/Input.ini", "[Input]\nKey=1\n");
	const auto Manager = Install.Discover();

	FScopedMessageDialogScript Dialog;
	// The "Plugin path" line is logged at Verbose, so the level is raised before mounting for the
	// capture to receive it.
	LogPluginManager.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	// The plugin's own file is read, not layered; a file the cache does not
	// hold is passed over without a word; a banned file is found first.
	const TArray<FString> Found = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Log);
	EXPECT_TRUE(Found.Contains(TEXT("Found config from plugin[Tuner] ") + GConfig->GetConfigFilename(TEXT("Game"))));
	// The lower-case name of the file on disk is kept in the log line and in the error text,
	// although the ban list spells it Engine. The line alone does not mean the file was layered.
	EXPECT_TRUE(Found.Contains(TEXT("Found config from plugin[Tuner] ") + GConfig->GetConfigFilename(TEXT("engine"))));
	EXPECT_FALSE(Log.Contains(TEXT("Found config from plugin[Tuner] ") + GConfig->GetConfigFilename(TEXT("Tuner"))));
	EXPECT_FALSE(Log.Contains(TEXT("Found config from plugin[Tuner] ") + GConfig->GetConfigFilename(TEXT("Input"))));
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Verbose)
			.Contains(TEXT("Plugin path: ") + Install.Path("Game/Plugins/Tuner/Tuner.kplugin")));

	// Nothing put a Tuner file in the cache beforehand, so finding Level there shows that mounting
	// read the plugin's own file in.
	FString Level;
	EXPECT_TRUE(GConfig->GetString(TEXT("Tuner"), TEXT("Level"), Level, GConfig->GetConfigFilename(TEXT("Tuner"))));
	EXPECT_EQ(Level.ToUtf8(), "3");
	FString Speed;
	EXPECT_TRUE(GConfig->GetString(TEXT("Game"), TEXT("Speed"), Speed, GConfig->GetConfigFilename(TEXT("Game"))));
	EXPECT_EQ(Speed.ToUtf8(), "2");
	EXPECT_FALSE(GConfig->FindConfigFile(GConfig->GetConfigFilename(TEXT("Input"))));

	// The ban is reported twice, once in a dialog and once as a logged error. Only engine.ini may
	// cause a dialog; the other three files pass without one.
	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	FilesTests::ExpectText(Dialog.GetShown()[0].Message, "PluginManager", "PluginOverrideFailureFormat",
		"Plugin 'Tuner' cannot override config file: 'engine'");
	FilesTests::ExpectText(Dialog.GetShown()[0].Title, "PluginManager", "PluginConfigFileOverride", "Plugin config file override");
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).Contains(FString(TEXT("Plugin 'Tuner' cannot override config file: 'engine'"))));
	// Not layered: no sneaky path, but the plugin's own content path.
	TArray<FString> Paths;
	ASSERT_TRUE(Engine.GetArray(TEXT("Core.System"), TEXT("Paths"), Paths));
	// The content path is appended after the existing entry. Had engine.ini been layered, its
	// +Paths line would have added Sneaky to this list.
	EXPECT_EQ(Paths, (TArray<FString>{TEXT("Base"), Install.Path("Game/Plugins/Tuner/Content")}));
	EXPECT_TRUE(Log.Contains(TEXT("Mounting Project plugin Tuner")));
}

// A plugin named Engine does not take the engine's configuration file over:
// its own-configuration step neither replaces that file (losing what the
// engine read) nor, having nothing to read, removes it.
TEST(PluginMounting, APluginNamedEngineLeavesTheEnginesConfigurationAlone)
{
	struct FCase
	{
		// Shown by SCOPED_TRACE when a check fails, to tell which of the two cases it was.
		const char* Name;
		// Text of the plugin's Engine.ini; null means that the file is not written at all, which
		// differs from an empty file.
		const char* OwnConfig;
	};
	for (const FCase& Case : {FCase{"without a configuration", nullptr}, FCase{"with a configuration", "[Core.System]\nPaths=Sneaky\n"}})
	{
		SCOPED_TRACE(Case.Name);
		FInstall Install;
		// Name=Arena occurs only in the engine's own text and not in the plugin's file, so it
		// would be gone if the plugin's file replaced the engine's.
		PrepareEngineConfig("[Core.System]\nPaths=Base\n[Engine]\nName=Arena\n");
		Install.Write("Game/Plugins/Engine/Engine.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
		if (Case.OwnConfig)
		{
			Install.Write("Game/Plugins/Engine/Config/Engine.ini", Case.OwnConfig);
		}
		const auto Manager = Install.Discover();

		FLogCapture Log;
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		// Without this check the test could pass merely because the plugin was never mounted.
		ASSERT_TRUE(AsPlugin(Manager->FindPluginByName("Engine")).bMounted);
		ASSERT_TRUE(GConfig->FindConfigFile(GEngineIni));
		FString Name;
		EXPECT_TRUE(GConfig->GetString(TEXT("Engine"), TEXT("Name"), Name, GEngineIni));
		EXPECT_EQ(Name.ToUtf8(), "Arena");
		// The plugin's content path is added to the engine's list as for any plugin.
		EXPECT_EQ(ContentPaths(), (TArray<FString>{TEXT("Base"), Install.Path("Game/Plugins/Engine/Content")}));
		// The warning is expected in both cases, so it depends on the plugin's name and not on
		// whether an Engine.ini was shipped.
		EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning)
				.Contains(FString::Printf(TEXT("Plugin 'Engine' reads no configuration of its own: %s is the engine's configuration file"),
					*GEngineIni.Get())));
	}
}

TEST(PluginMounting, PluginWithoutOwnConfigGetsNoConfigFile)
{
	FInstall Install;
	PrepareEngineConfig();
	Install.Write("Game/Plugins/Plain/Plain.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	// A plugin with nothing to read must not leave an empty file behind in the cache, since other
	// code can take a file's presence to mean that there is configuration.
	EXPECT_FALSE(GConfig->FindConfigFile(GConfig->GetConfigFilename(TEXT("Plain"))));
	// No content: no content path.
	EXPECT_EQ(ContentPaths().Num(), 1);
}

TEST(PluginMounting, ContentPathNeedsTheEngineSectionAndMirelOnlyPluginsGetNone)
{
	FInstall Install;
	// This engine text has no [Core.System] section, so the Art plugin's content path has nowhere
	// to go.
	PrepareEngineConfig("[Other]\nKey=1\n");
	Install.Write("Game/Plugins/Art/Art.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/Code/Code.kplugin", Descriptor(1, "\t\"CanContainMirel\": true"));
	// The package lies in the folder where a content plugin's packages are picked up, so its
	// absence from the mounts comes from the descriptor and not from a wrong location.
	Install.Write("Game/Plugins/Code/Content/Paks/LinuxServer/code.pak", "pak");
	const auto Manager = Install.Discover();
	FPakRecorder Paks;
	TArray<FString> Roots;
	// The callback must be set before ConfigureEnabledPlugins(), which is when the mount points
	// are reported. It writes to Roots by reference.
	Manager->SetMountPointAddedCallback(
		IPluginManager::FMountPointCallback::CreateLambda([&Roots](const FString& Root, const FString&) { Roots.Add(Root); }));
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	// The section is not created for it.
	EXPECT_FALSE(GConfig->FindConfigFile(GEngineIni)->FindSection(TEXT("Core.System")));
	// Mirel code only: mount point yes, package search no.
	EXPECT_EQ(Roots, (TArray<FString>{TEXT("/Art/"), TEXT("/Code/")}));
	EXPECT_TRUE(Paks.Mounted.IsEmpty());
}

TEST(PluginMounting, PackageFilesOfThisPlatformAreMounted)
{
	FInstall Install;
	PrepareEngineConfig();
	// The four files below test two filters: the extension is matched ignoring case, so b.PAK
	// counts and notes.txt does not, and the platform folder must be LinuxServer, so w.pak is
	// passed over.
	Install.Write("Game/Plugins/Packed/Packed.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/Packed/Content/Paks/LinuxServer/a.pak", "a");
	Install.Write("Game/Plugins/Packed/Content/Paks/LinuxServer/b.PAK", "b");
	Install.Write("Game/Plugins/Packed/Content/Paks/LinuxServer/notes.txt", "c");
	Install.Write("Game/Plugins/Packed/Content/Paks/Win64/w.pak", "w");
	const auto Manager = Install.Discover();
	{
		FPakRecorder Paks;
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		EXPECT_EQ(Paks.Mounted, (TArray<FString>{Install.Path("Game/Plugins/Packed/Content/Paks/LinuxServer/a.pak"),
									Install.Path("Game/Plugins/Packed/Content/Paks/LinuxServer/b.PAK")}));
	}
	// The recorder is gone by now, so the answer comes from what the manager noted while mounting
	// and not from the delegate.
	EXPECT_EQ(PluginTests::Names(Manager->ListPluginsWithMountedPaks()), "Packed");
}

// No recorder is created here, so MountPak stays unbound. The pass as a whole still succeeds, and
// the package is reported in the log with its path.
TEST(PluginMounting, PackagesNeedTheEnginesMountDelegate)
{
	FInstall Install;
	PrepareEngineConfig();
	Install.Write("Game/Plugins/Packed/Packed.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/Packed/Content/Paks/LinuxServer/a.pak", "a");
	const auto Manager = Install.Discover();
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("PAK file (%s) could not be mounted because MountPak is not bound"),
		*Install.Path("Game/Plugins/Packed/Content/Paks/LinuxServer/a.pak"))));
	// A package that was found but not mounted does not count: the plugin is listed only after a
	// successful mount.
	EXPECT_TRUE(Manager->ListPluginsWithMountedPaks().IsEmpty());
}

TEST(PluginMounting, StagedPackageListMountsForPluginsOfThisPass)
{
	FInstall Install;
	FConfigFile& Engine = PrepareEngineConfig();
	// Naming the plugin here marks its configuration as already merged into the staged files,
	// which takes it out of the per-plugin mount work.
	Engine.SetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), {TEXT("Staged")});
	// Each entry has the form name, bar, package path. The second has no bar and the third names a
	// plugin that does not exist in this install, so one of the three can be mounted.
	Engine.SetArray(TEXT("Core.System"), TEXT("PluginPaks"),
		{TEXT("Staged|/paks/staged.pak"), TEXT("NoBar"), TEXT("Stranger|/paks/stranger.pak")});
	Install.Write("Game/Plugins/Staged/Staged.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	// Per-plugin mounting would pick this package up. It is here to show that a plugin from the
	// staged list does not go through that step.
	Install.Write("Game/Plugins/Staged/Content/Paks/LinuxServer/local.pak", "l");
	const auto Manager = Install.Discover();
	{
		FPakRecorder Paks;
		FLogCapture Log;
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		// The staged list's package only: the plugin is left out of the per-plugin mount work.
		EXPECT_EQ(Paks.Mounted, (TArray<FString>{TEXT("/paks/staged.pak")}));
		EXPECT_FALSE(Log.Contains(TEXT("Mounting Project plugin Staged")));
	}
	// Being left out of the mount work does not disable the plugin.
	EXPECT_TRUE(AsPlugin(Manager->FindPluginByName("Staged")).bEnabled);
	EXPECT_EQ(PluginTests::Names(Manager->ListPluginsWithMountedPaks()), "Staged");
}

// A plugin in the staged list can still be refused during configuration. Its packages must then
// stay unmounted, even though the list names them and the delegate is bound.
TEST(PluginMounting, StagedPackageListSkipsAPluginTheUserRefused)
{
	FInstall Install;
	FConfigFile& Engine = PrepareEngineConfig();
	Engine.SetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), {TEXT("Ref")});
	Engine.SetArray(TEXT("Core.System"), TEXT("PluginPaks"), {TEXT("Ref|/paks/ref.pak")});
	// The demanded engine version does not match the running one, which raises the question that
	// the scripted dialog answers.
	Install.Write("Game/Plugins/Ref/Ref.kplugin", Descriptor(1, "\t\"EngineVersion\": \"99.0.0\",\n\t\"CanContainContent\": true"));
	FCommandLine::Set(TEXT("-EnablePlugins=Ref"));
	// The test needs the question to be put to a user, so the unattended mode is switched off
	// before the plugins are configured.
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();
	{
		FPakRecorder Paks;
		// Not loaded for another engine version.
		FScopedMessageDialogScript Dialog({EAppReturnType::No});
		FLogCapture Log;
		// A refused plugin is no failure of the pass, so the call still returns true.
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		// One question shown proves that the empty mount list follows from the answer No and not
		// from the plugin having been overlooked.
		EXPECT_EQ(Dialog.GetShown().Num(), 1);
		EXPECT_TRUE(Paks.Mounted.IsEmpty());
	}
	EXPECT_FALSE(AsPlugin(Manager->FindPluginByName("Ref")).bEnabled);
	EXPECT_TRUE(Manager->ListPluginsWithMountedPaks().IsEmpty());
}

TEST(PluginMounting, StagedPackageListWithoutTheMountDelegateWarnsOnce)
{
	FInstall Install;
	FConfigFile& Engine = PrepareEngineConfig();
	Engine.SetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), {TEXT("Staged")});
	// Two packages of one plugin, yet a single warning is expected. The message names no path,
	// unlike the one for packages found in a plugin's own folder, which is logged with the path.
	Engine.SetArray(TEXT("Core.System"), TEXT("PluginPaks"), {TEXT("Staged|/paks/a.pak"), TEXT("Staged|/paks/b.pak")});
	Install.Write("Game/Plugins/Staged/Staged.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	const TArray<FString> Warnings = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning);
	// The whole list of warnings is compared, so a second copy or an unrelated warning fails the
	// test too.
	EXPECT_EQ(Warnings, (TArray<FString>{TEXT("Plugin Pak files could not be mounted because MountPak is not bound")}));
}

TEST(PluginMounting, MergeStagedPluginConfigLayersAndRecordsThePlugins)
{
	FInstall Install;
	// A cache separate from GConfig: the merge writes to the cache it is handed, and all results
	// below are read from that one.
	FConfigCacheIni Staged;
	const FString EngineIni = Staged.GetConfigFilename(TEXT("Engine"));
	// Old stands for the record of an earlier merge. It must be gone afterwards, which shows that
	// the list is replaced and not extended.
	Staged.Add(EngineIni).CombineFromBuffer(FString(TEXT("[BinaryConfig]\nBinaryConfigPlugins=Old\n")), TEXT("test"));
	Staged.Add(Staged.GetConfigFilename(TEXT("Game"))).CombineFromBuffer(FString(TEXT("[Game]\nSpeed=1\n")), TEXT("test"));
	const FString First = Install.Write("Game/Plugins/First/First.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/First/Config/Game.ini", "[Game]\nSpeed=5\n");
	const FString Second = Install.Write("Game/Plugins/Second/Second.kplugin", Descriptor(1));
	// The list holds one descriptor path per line. Broken.kplugin is never written, and it sits
	// between two good entries to show that an unreadable plugin is skipped without ending the
	// merge.
	const FString List = Install.Write("Staged.txt", First.ToUtf8() + "\n" + Install.Path("Game/Plugins/Broken/Broken.kplugin").ToUtf8() + "\n" +
		Second.ToUtf8() + "\n");
	const auto Manager = Install.Discover();

	ASSERT_TRUE(Manager->MergeStagedPluginConfig(Staged, *EngineIni, TEXT("LinuxServer"), *List));
	TArray<FString> Recorded;
	ASSERT_TRUE(Staged.GetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), Recorded, EngineIni));
	// Second is recorded although it has neither configuration nor content: a readable descriptor
	// in the list is enough.
	EXPECT_EQ(Recorded, (TArray<FString>{TEXT("First"), TEXT("Second")}));
	FString Speed;
	EXPECT_TRUE(Staged.GetString(TEXT("Game"), TEXT("Speed"), Speed, Staged.GetConfigFilename(TEXT("Game"))));
	EXPECT_EQ(Speed.ToUtf8(), "5");
	TArray<FString> Paths;
	ASSERT_TRUE(Staged.GetArray(TEXT("Core.System"), TEXT("Paths"), Paths, EngineIni));
	// The section did not exist before the merge. Second adds no path because its descriptor
	// declares no content.
	EXPECT_EQ(Paths, (TArray<FString>{Install.Path("Game/Plugins/First/Content")}));

	// An empty list leaves no plugin recorded (an empty array is an absent
	// key); an unreadable one changes nothing.
	const FString Empty = Install.Write("Empty.txt", "");
	// This runs on the cache that already records First and Second, so the missing key afterwards
	// shows that the earlier record was cleared.
	ASSERT_TRUE(Manager->MergeStagedPluginConfig(Staged, *EngineIni, TEXT("LinuxServer"), *Empty));
	EXPECT_FALSE(Staged.GetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), Recorded, EngineIni));
	EXPECT_FALSE(Manager->MergeStagedPluginConfig(Staged, *EngineIni, TEXT("LinuxServer"), *Install.Path("Missing.txt")));
}

// The command line's configuration overrides still win over a plugin's layer.
TEST(PluginMounting, CommandLineOverridesApplyOverAPluginsLayer)
{
	FInstall Install;
	PrepareEngineConfig();
	GConfig->Add(GConfig->GetConfigFilename(TEXT("Game"))).CombineFromBuffer(FString(TEXT("[Game]\nSpeed=1\nSize=1\n")), TEXT("test"));
	Install.Write("Game/Plugins/Tuner/Tuner.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/Tuner/Config/Game.ini", "[Game]\nSpeed=2\nSize=2\n");
	// Only Speed is overridden. It goes from 1 in the cache to 2 in the plugin's layer to 9 from
	// the command line, while Size goes from 1 to 2 and stays there, proving that the layer was
	// applied.
	FCommandLine::Set(TEXT("-ini:Game:[Game]:Speed=9"));
	const auto Manager = Install.Discover();
	FLogCapture Log;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	FString Speed;
	FString Size;
	EXPECT_TRUE(GConfig->GetString(TEXT("Game"), TEXT("Speed"), Speed, GConfig->GetConfigFilename(TEXT("Game"))));
	EXPECT_TRUE(GConfig->GetString(TEXT("Game"), TEXT("Size"), Size, GConfig->GetConfigFilename(TEXT("Game"))));
	EXPECT_EQ(Speed.ToUtf8(), "9");
	EXPECT_EQ(Size.ToUtf8(), "2");
}

// A content folder already listed in the engine's content paths is not listed twice.
TEST(PluginMounting, AContentPathIsListedOnce)
{
	FInstall Install;
	// The path is spelled just as Install.Path() gives it for the plugin's content folder, so the
	// entry and the path added at mounting are the same text.
	const std::string Content = Install.Path("Game/Plugins/Art/Content").ToUtf8();
	PrepareEngineConfig(("[Core.System]\nPaths=" + Content + "\n").c_str());
	Install.Write("Game/Plugins/Art/Art.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
	EXPECT_EQ(ContentPaths(), (TArray<FString>{Install.Path("Game/Plugins/Art/Content")}));
}

// The staged package list names plugins ignoring case; a plugin with several
// packages is listed once.
TEST(PluginMounting, StagedPackageListListsAPluginOnce)
{
	FInstall Install;
	FConfigFile& Engine = PrepareEngineConfig();
	Engine.SetArray(TEXT("BinaryConfig"), TEXT("BinaryConfigPlugins"), {TEXT("Staged")});
	// The second entry becomes the name STAGED and the path /paks/b|c.pak. A split at the last bar
	// would give the name STAGED|/paks/b, which matches no plugin.
	Engine.SetArray(TEXT("Core.System"), TEXT("PluginPaks"), {TEXT("Staged|/paks/a.pak"), TEXT("STAGED|/paks/b|c.pak")});
	Install.Write("Game/Plugins/Staged/Staged.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	{
		FPakRecorder Paks;
		ASSERT_TRUE(Manager->ConfigureEnabledPlugins());
		// Split at the first bar.
		EXPECT_EQ(Paks.Mounted, (TArray<FString>{TEXT("/paks/a.pak"), TEXT("/paks/b|c.pak")}));
	}
	// Two packages under two spellings give one entry, written as the plugin itself spells its
	// name.
	EXPECT_EQ(PluginTests::Names(Manager->ListPluginsWithMountedPaks()), "Staged");
}

// Pre-merging layers every configuration file of a plugin onto the file of
// its name, the plugin's own and banned ones included, and creates the
// engine's content section.
TEST(PluginMounting, MergeStagedPluginConfigHasNoBanAndSkipsNothing)
{
	FInstall Install;
	// This ban sits in GConfig, where it would stop the layer during normal mounting. The merge
	// into Staged is expected to pass it by.
	PrepareEngineConfig("[Plugins]\nConfigFilesPluginsCannotOverride=Engine\n");
	FConfigCacheIni Staged;
	const FString EngineIni = Staged.GetConfigFilename(TEXT("Engine"));
	Staged.Add(EngineIni).CombineFromBuffer(FString(TEXT("[Other]\nKey=1\n")), TEXT("test"));
	// The cache already holds a file with the plugin's name, so the plugin's First.ini has a base
	// to be layered onto, taking Level from 1 to 4.
	Staged.Add(Staged.GetConfigFilename(TEXT("First"))).CombineFromBuffer(FString(TEXT("[First]\nLevel=1\n")), TEXT("test"));
	const FString First = Install.Write("Game/Plugins/First/First.kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	Install.Write("Game/Plugins/First/Config/First.ini", "[First]\nLevel=4\n");
	Install.Write("Game/Plugins/First/Config/Engine.ini", "[Other]\nKey=2\n");
	const FString List = Install.Write("Staged.txt", First.ToUtf8() + "\n");
	const auto Manager = Install.Discover();

	// No answers are scripted, as no dialog is expected. The script is there so that one shown by
	// mistake is counted.
	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	ASSERT_TRUE(Manager->MergeStagedPluginConfig(Staged, *EngineIni, TEXT("LinuxServer"), *List));
	FString Level;
	FString Key;
	EXPECT_TRUE(Staged.GetString(TEXT("First"), TEXT("Level"), Level, Staged.GetConfigFilename(TEXT("First"))));
	EXPECT_TRUE(Staged.GetString(TEXT("Other"), TEXT("Key"), Key, EngineIni));
	EXPECT_EQ(Level.ToUtf8(), "4");
	// The value rose from 1 to 2, so the plugin's Engine.ini was layered in spite of the ban, and
	// without a dialog or an error.
	EXPECT_EQ(Key.ToUtf8(), "2");
	EXPECT_TRUE(Dialog.GetShown().IsEmpty());
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error).IsEmpty());
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Log).Contains(TEXT("Found config from plugin[First] ") + EngineIni));
	TArray<FString> Paths;
	ASSERT_TRUE(Staged.GetArray(TEXT("Core.System"), TEXT("Paths"), Paths, EngineIni));
	EXPECT_EQ(Paths, (TArray<FString>{Install.Path("Game/Plugins/First/Content")}));
}

// A plugin's own configuration is read as a hierarchy: its Config folder,
// then the Config folder of each platform extension merged into it.
TEST(PluginMounting, PluginConfigIncludesItsPlatformExtensions)
{
	FInstall Install;
	PrepareEngineConfig();
	// The plugins here live under the engine and are switched on by EnabledByDefault in their
	// descriptors, a flag the project plugins in the other tests do without.
	Install.Write("Engine/Plugins/Net/Net.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	// Port appears again in the extension's file and Host does not. Ending with 2 and a shows that
	// the extension is layered over the base and does not replace it.
	Install.Write("Engine/Plugins/Net/Config/Net.ini", "[Net]\nPort=1\nHost=a\n");
	Install.Write("Engine/Platforms/Linux/Plugins/Net/Net_Linux.kplugin", Descriptor(1, "\t\"bIsPluginExtension\": true"));
	Install.Write("Engine/Platforms/Linux/Plugins/Net/Config/Net.ini", "[Net]\nPort=2\n");
	// Only the extension has configuration: the plugin still gets its file.
	Install.Write("Engine/Plugins/Bare/Bare.kplugin", Descriptor(1, "\t\"EnabledByDefault\": true"));
	Install.Write("Engine/Platforms/Linux/Plugins/Bare/Bare_Linux.kplugin", Descriptor(1, "\t\"bIsPluginExtension\": true"));
	// The extension's file carries the base plugin's name, Bare.ini and not Bare_Linux.ini, as it
	// belongs to the merged plugin's configuration.
	Install.Write("Engine/Platforms/Linux/Plugins/Bare/Config/Bare.ini", "[Bare]\nOn=1\n");
	const auto Manager = Install.Discover();
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	const FString NetIni = GConfig->GetConfigFilename(TEXT("Net"));
	FString Port;
	FString Host;
	EXPECT_TRUE(GConfig->GetString(TEXT("Net"), TEXT("Port"), Port, NetIni));
	EXPECT_TRUE(GConfig->GetString(TEXT("Net"), TEXT("Host"), Host, NetIni));
	EXPECT_EQ(Port.ToUtf8(), "2");
	EXPECT_EQ(Host.ToUtf8(), "a");
	FString On;
	EXPECT_TRUE(GConfig->GetString(TEXT("Bare"), TEXT("On"), On, GConfig->GetConfigFilename(TEXT("Bare"))));
	EXPECT_EQ(On.ToUtf8(), "1");
}

// What a plugin's Config and package folders hold when the plugins are
// mounted decides what is read and mounted, whatever was there at discovery; a
// Config folder that is missing, or holds no file of the plugin's own name,
// gives no file of its own.
TEST(PluginMounting, TheConfigAndPackageFoldersAreLookedAtWhenMounting)
{
	struct FCase
	{
		// Also the name of the plugin, its folder and its descriptor, and the text its Game layer
		// adds to Order, so that every result can be traced back to its case.
		const char* Name;
		// Under the plugin's folder, written after discovery.
		std::vector<std::pair<std::string, std::string>> Files;
		// Whether the cache should hold a file with the plugin's name after mounting.
		bool bOwnConfig;
		bool bLayersOntoGame;
		bool bMountsAPackage;
	};
	const FCase Cases[] = {
		{"NoFolder", {}, false, false, false},
		{"NoIniFile", {{"Config/readme.txt", "x"}}, false, false, false},
		{"OthersOnly", {{"Config/Game.ini", "[Game]\n+Order=OthersOnly\n"}}, false, true, false},
		{"OwnOnly", {{"Config/OwnOnly.ini", "[OwnOnly]\nOn=1\n"}}, true, false, false},
		{"OwnAndOthers", {{"Config/OwnAndOthers.ini", "[OwnAndOthers]\nOn=1\n"}, {"Config/Game.ini", "[Game]\n+Order=OwnAndOthers\n"}}, true, true,
			false},
		{"OwnIsAFolder", {{"Config/OwnIsAFolder.ini/Inner.ini", "[OwnIsAFolder]\nOn=1\n"}, {"Config/Game.ini", "[Game]\n+Order=OwnIsAFolder\n"}},
			false, true, false},
		// Names are compared exactly on this file system, so this is not its file;
		// it is not layered either, having the plugin's name.
		{"OwnInOtherCase", {{"Config/owninothercase.ini", "[OwnInOtherCase]\nOn=1\n"}}, false, false, false},
		{"ConfigIsAFile", {{"Config", "[ConfigIsAFile]\nOn=1\n"}}, false, false, false},
		{"Packed", {{"Content/Paks/LinuxServer/Packed.pak", "pak"}}, false, false, true},
		{"PakFolderIsAFile", {{"Content/Paks/LinuxServer", "pak"}}, false, false, false},
	};
	// All cases share one install and one mount pass, so a plugin with an odd folder must not
	// disturb the others either.
	FInstall Install;
	PrepareEngineConfig();
	const FString GameIni = GConfig->GetConfigFilename(TEXT("Game"));
	// An empty Game file is enough for the layers to land on. Each uses +Order, so one plugin's
	// entry adds to the others' and does not overwrite them.
	GConfig->Add(GameIni);
	const FLogCapture Log;
	// Only the descriptors are written before discovery. The manager therefore cannot have learnt
	// anything then about the Config and package folders.
	for (const FCase& Case : Cases)
	{
		Install.Write(std::string("Game/Plugins/") + Case.Name + "/" + Case.Name + ".kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
	}
	const auto Manager = Install.Discover();
	// The files appear between discovery and mounting. Results remembered from discovery would
	// make the cases that expect configuration or a package fail.
	for (const FCase& Case : Cases)
	{
		for (const auto& [Relative, Text] : Case.Files)
		{
			Install.Write(std::string("Game/Plugins/") + Case.Name + "/" + Relative, Text);
		}
	}
	FPakRecorder Paks;
	ASSERT_TRUE(Manager->ConfigureEnabledPlugins());

	TArray<FString> Order;
	GConfig->GetArray(TEXT("Game"), TEXT("Order"), Order, GameIni);
	TArray<FString> Packed;
	for (const FString& Pak : Paks.Mounted)
	{
		// Drops folder and extension, so .../LinuxServer/Packed.pak becomes Packed and can be
		// compared with the case name.
		Packed.Add(FPaths::GetBaseFilename(Pak, true));
	}
	for (const FCase& Case : Cases)
	{
		const FString Name(Case.Name);
		EXPECT_EQ(GConfig->FindConfigFile(GConfig->GetConfigFilename(*Name)) != nullptr, Case.bOwnConfig) << Case.Name;
		EXPECT_EQ(Order.Contains(Name), Case.bLayersOntoGame) << Case.Name;
		EXPECT_EQ(Packed.Contains(Name), Case.bMountsAPackage) << Case.Name;
	}
}

// With the look-ups spread over threads, plugins are still mounted one after
// another in the mount list's order: their log lines, their layers onto a
// file they share and their package mounts come as they do on one thread.
TEST(PluginMounting, PluginsMountInOrderOnAnyNumberOfThreads)
{
	// What one run leaves to compare: each list keeps the order in which its events happened, so
	// equal values mean equal order too.
	struct FMounted
	{
		TArray<FString> Plugins;
		// The plugins named by "Found config from plugin[...]" lines.
		TArray<FString> FoundConfig;
		TArray<FString> GameOrder;
		TArray<FString> Paks;
		std::string WithMountedPaks;
	};
	// Many batches of look-ups, and more plugins than are looked up ahead of
	// the mount work at once; every seventh layers onto the shared file and
	// every fifth has a package.
	constexpr int32 NumPlugins = 1100;
	const auto IsLayered = [](int32 Index) { return Index % 7 == 0; };
	const auto IsPacked = [](int32 Index) { return Index % 5 == 0; };
	// The files are written once and both runs read them, so a difference between the runs can
	// only come from the mounting.
	FInstall Install;
	for (int32 Index = 0; Index < NumPlugins; ++Index)
	{
		const std::string Name = "Plugin" + std::to_string(Index);
		const std::string Dir = "Game/Plugins/" + Name + "/";
		Install.Write(Dir + Name + ".kplugin", Descriptor(1, "\t\"CanContainContent\": true"));
		if (IsLayered(Index))
		{
			Install.Write(Dir + "Config/Game.ini", "[Game]\n+Order=" + Name + "\n");
		}
		if (IsPacked(Index))
		{
			Install.Write(Dir + "Content/Paks/LinuxServer/" + Name + ".pak", "pak");
		}
	}
	// Each call sets up the engine configuration, the Game file, the log capture, the manager and
	// the recorder anew, so that the second run does not build on results of the first.
	const auto Mount = [&Install](int32 Threads)
	{
		// Set before discovery, so the limit holds for the whole run and not only for the
		// mounting.
		ParallelForSettings::SetMaxThreads(Threads);
		PrepareEngineConfig();
		const FString GameIni = GConfig->GetConfigFilename(TEXT("Game"));
		GConfig->Add(GameIni);
		FLogCapture Log;
		const auto Manager = Install.Discover();
		FMounted Mounted;
		FPakRecorder Paks;
		// EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
		// compile in a lambda that returns one.
		EXPECT_TRUE(Manager->ConfigureEnabledPlugins());
		for (const FString& Line : Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Log))
		{
			const FString Prefix(TEXT("Mounting Project plugin "));
			const FString FoundPrefix(TEXT("Found config from plugin["));
			if (Line.StartsWith(Prefix, ESearchCase::CaseSensitive))
			{
				Mounted.Plugins.Add(Line.RightChop(Prefix.Len()));
			}
			else if (Line.StartsWith(FoundPrefix, ESearchCase::CaseSensitive))
			{
				FString Name;
				// Turns a rest such as "Plugin7] <path>" into Plugin7; the part after the bracket
				// is not needed, hence the null.
				Line.RightChop(FoundPrefix.Len()).Split(TEXT("]"), &Name, nullptr);
				Mounted.FoundConfig.Add(Name);
			}
		}
		Mounted.WithMountedPaks = PluginTests::Names(Manager->ListPluginsWithMountedPaks());
		GConfig->GetArray(TEXT("Game"), TEXT("Order"), Mounted.GameOrder, GameIni);
		for (const FString& Pak : Paks.Mounted)
		{
			Mounted.Paks.Add(FPaths::GetBaseFilename(Pak, true));
		}
		return Mounted;
	};
	const FMounted OnOne = Mount(1);
	const FMounted OnMany = Mount(8);
	// The limit is a global setting and would carry over to later tests. It is reset before the
	// first ASSERT, which could leave the function early.
	ParallelForSettings::SetMaxThreads(0);

	ASSERT_EQ(OnOne.Plugins.Num(), NumPlugins);
	TArray<FString> Layered;
	TArray<FString> Packed;
	std::string PackedNames;
	// The expected lists are built from the mount order actually seen, not by counting up, so the
	// test does not assume that Plugin2 comes before Plugin10.
	for (const FString& Name : OnOne.Plugins)
	{
		// Cuts off the six letters of "Plugin": Plugin35 gives 35, which is divisible by 7 and by
		// 5 and so lands in both lists.
		const int32 Index = FCString::Atoi(*Name.RightChop(6));
		if (IsLayered(Index))
		{
			Layered.Add(Name);
		}
		if (IsPacked(Index))
		{
			Packed.Add(Name);
			// Joins the names with single spaces, as in "Plugin0 Plugin5", to match the text form
			// that Names() returns.
			PackedNames += (PackedNames.empty() ? "" : " ") + Name.ToUtf8();
		}
	}
	// The single-threaded run is first checked against the expected lists. Comparing the two runs
	// alone would also pass if both were wrong in the same way.
	EXPECT_EQ(OnOne.FoundConfig, Layered);
	EXPECT_EQ(OnOne.GameOrder, Layered);
	EXPECT_EQ(OnOne.Paks, Packed);
	EXPECT_EQ(OnOne.WithMountedPaks, PackedNames);
	EXPECT_EQ(OnMany.Plugins, OnOne.Plugins);
	EXPECT_EQ(OnMany.FoundConfig, OnOne.FoundConfig);
	EXPECT_EQ(OnMany.GameOrder, OnOne.GameOrder);
	EXPECT_EQ(OnMany.Paks, OnOne.Paks);
	EXPECT_EQ(OnMany.WithMountedPaks, OnOne.WithMountedPaks);
}
