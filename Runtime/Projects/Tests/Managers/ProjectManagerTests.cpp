// The project manager: loading the current project, its game modules, project
// summaries, target-platform edits and the saving blockers.

#include "../Files/FilesTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IProjectManager.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

using FilesTests::FTempDir;
using FilesTests::ReadBytes;
using FilesTests::WriteBytes;

namespace
{
	// Drives the shared project manager through loading, game modules, summaries, target-platform
	// edits and saving, and compares its answers with the files on disk, the dialogs, the log and
	// the broadcasts. Tests write project files into a temporary folder of their own and then load
	// or edit them. The loaded descriptor and the engine's project file path are two separate
	// pieces of state: the path decides which file counts as the current one, even when nothing is
	// loaded. Several tests expect to begin without a loaded project or a saving blocker, so they
	// need the manager in its initial state.
	const char* const TwoModuleProject = R"({
	"FileVersion": 3,
	"Category": "Tests",
	"Description": "Two modules",
	"Modules": [
		{ "Name": "MissingGameModule", "Type": "Runtime", "LoadingPhase": "Default" },
		{ "Name": "NullGameModule", "Type": "Runtime", "LoadingPhase": "Default" },
		{ "Name": "LaterGameModule", "Type": "Runtime", "LoadingPhase": "PostEngineInit" }
	]
})";

	// Writes Text as Game.kproject in Temp, makes it the engine's project file and loads it.
	bool LoadGameProject(const FTempDir& Temp, const char* Text)
	{
		WriteBytes(Temp.StdFile("Game.kproject"), Text);
		// Loading does not stand in for this step: edits made by file name compare with this path
		// to decide whether listeners are told.
		FPaths::SetProjectFilePath(Temp.File("Game.kproject"));
		return IProjectManager::Get().LoadCurrentProject(Temp.File("Game.kproject"));
	}

	// Records every broadcast of the phase event.
	struct FPhaseRecorder
	{
		// Phase and success flag of each broadcast, in the order they came.
		TArray<std::pair<ELoadingPhase::Type, bool>> Calls;
		explicit FPhaseRecorder(IProjectManager& Manager)
		{
			// The lambda keeps this recorder's address, so the recorder must not be moved or
			// copied while the manager can still broadcast.
			Manager.OnGameModulePhaseLoaded().AddLambda([this](ELoadingPhase::Type Phase, bool bSuccess) { Calls.Add({Phase, bSuccess}); });
		}
	};
}

TEST(ProjectManagerTest, FailedLoadKeepsTheCurrentProjectAndShowsTheReason)
{
	FTempDir Temp;
	WriteBytes(Temp.StdFile("Good.kproject"), R"({ "FileVersion": 3, "Description": "good" })");
	// The other files here use version 3; version 9 is newer than the manager accepts, so the load
	// fails on the version alone.
	WriteBytes(Temp.StdFile("Bad.kproject"), R"({ "FileVersion": 9 })");
	IProjectManager& Manager = IProjectManager::Get();
	FScopedMessageDialogScript Dialog;

	ASSERT_TRUE(Manager.LoadCurrentProject(Temp.File("Good.kproject")));
	const FProjectDescriptor* First = Manager.GetCurrentProject();
	ASSERT_NE(First, nullptr);
	// A record added by hand, to show which load empties the list: the failed one must keep it,
	// the later successful one must drop it.
	Manager.GetGameModuleRecords().Add(FGameModuleRecord{FString(TEXT("a")), FString(TEXT("b")), 1});

	// Capturing starts after the good load, so the one error counted below can only come from the
	// failed one.
	FLogCapture Log;
	EXPECT_FALSE(Manager.LoadCurrentProject(Temp.File("Bad.kproject")));
	// The same address, not just equal content: a pointer to the current project stays usable
	// after a failed load.
	EXPECT_EQ(Manager.GetCurrentProject(), First);
	EXPECT_EQ(Manager.GetCurrentProject()->Description.ToUtf8(), "good");
	EXPECT_EQ(Manager.GetGameModuleRecords().Num(), 1);

	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	EXPECT_EQ(Dialog.GetShown()[0].Type, EAppMsgType::Ok);
	EXPECT_EQ(Dialog.GetShown()[0].Message.GetKey().ToUtf8(), "ProjectFileVersionTooLarge");
	const TArray<FString> Errors = Log.GetTexts(FString(TEXT("LogProjectManager")), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 1);
	// The user and the log get the same sentence.
	EXPECT_EQ(Errors[0].ToUtf8(), Dialog.GetShown()[0].Message.ToString().ToUtf8());

	// A successful load replaces the project and empties the module records.
	ASSERT_TRUE(Manager.LoadCurrentProject(Temp.File("Good.kproject")));
	EXPECT_TRUE(Manager.GetGameModuleRecords().IsEmpty());
}

TEST(ProjectManagerTest, GameModulesWithoutAProjectSucceedAndStillBroadcast)
{
	IProjectManager& Manager = IProjectManager::Get();
	FPhaseRecorder Recorder(Manager);
	// With no project there are no modules to fail, so the phase counts as loaded, and listeners
	// waiting for it are still called.
	EXPECT_TRUE(Manager.LoadGameModulesForPhase(ELoadingPhase::Default));
	ASSERT_EQ(Recorder.Calls.Num(), 1);
	EXPECT_EQ(Recorder.Calls[0].first, ELoadingPhase::Default);
	EXPECT_TRUE(Recorder.Calls[0].second);
	TArray<FString> Incompatible;
	// True means that nothing incompatible was found, which also holds for an empty set of
	// modules.
	EXPECT_TRUE(Manager.FindIncompatibleGameModules(Incompatible));
	FProjectSummary Summary;
	EXPECT_FALSE(Manager.ReadCurrentProjectStatus(Summary));
}

TEST(ProjectManagerTest, TwoFailingGameModulesShowOneDialogForTheFirst)
{
	FTempDir Temp;
	// Two of the three modules belong to the Default phase and both fail there; the third waits
	// for PostEngineInit and must not take part.
	WriteBytes(Temp.StdFile("Game.kproject"), TwoModuleProject);
	// This module has the right build and can be loaded, but its factory returns null, so it fails
	// later and for another reason than the missing module before it.
	FModuleManager::Get().RegisterInProcessModule(FName(TEXT("NullGameModule")),
		FInProcessModule{[]() -> IModuleInterface* { return nullptr; }, FString(FModuleManager::GetBuildId()), true});
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(Manager.LoadCurrentProject(Temp.File("Game.kproject")));
	FPhaseRecorder Recorder(Manager);
	FScopedMessageDialogScript Dialog;

	EXPECT_FALSE(Manager.LoadGameModulesForPhase(ELoadingPhase::Default));
	// Both modules fail, yet there is one dialog, and it names the module listed first in the
	// project file.
	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	const FText& Message = Dialog.GetShown()[0].Message;
	EXPECT_EQ(Message.GetNamespace().ToUtf8(), "ProjectManager");
	EXPECT_EQ(Message.GetKey().ToUtf8(), "PrimaryGameModuleNotFound");
	EXPECT_EQ(Message.ToString().ToUtf8(),
		"The game module 'MissingGameModule' could not be found. Please ensure that this module exists and that it is compiled.");
	// One broadcast for the whole phase, not one for each module.
	ASSERT_EQ(Recorder.Calls.Num(), 1);
	EXPECT_FALSE(Recorder.Calls[0].second);

	// A phase with no module of its own loads nothing and fails nothing.
	EXPECT_TRUE(Manager.LoadGameModulesForPhase(ELoadingPhase::PreDefault));
	// Still the dialog from the Default phase; this phase added none.
	EXPECT_EQ(Dialog.GetShown().Num(), 1);
}

TEST(ProjectManagerTest, GameModuleFailureTextsNameTheModule)
{
	struct FCase
	{
		FInProcessModule Module;
		const char* Key;
		const char* Text;
	};
	const FString Build(FModuleManager::GetBuildId());
	// All three factories return null, so the rows also show the order of the checks. A foreign
	// build id is reported first, even though the factory would fail too; with the right build,
	// the false flag gives the load failure; only when both are in order does the null module
	// become an initialization failure.
	const FCase Cases[] = {
		{FInProcessModule{[]() -> IModuleInterface* { return nullptr; }, FString(TEXT("another-build")), true}, "PrimaryGameModuleIncompatible",
			"The game module 'CaseModule' does not appear to be up to date. This may happen after updating the engine. Please recompile this module and try again."},
		{FInProcessModule{[]() -> IModuleInterface* { return nullptr; }, Build, false}, "PrimaryGameModuleCouldntBeLoaded",
			"The game module 'CaseModule' could not be loaded. There may be an operating system error, the module may not be properly set up, or a plugin which has been included into the build has not been turned on."},
		{FInProcessModule{[]() -> IModuleInterface* { return nullptr; }, Build, true}, "PrimaryGameModuleFailedToInitialize",
			"The game module 'CaseModule' could not be successfully initialized after it was loaded."},
	};
	FTempDir Temp;
	// The module names no loading phase, yet loading the Default phase below picks it up.
	WriteBytes(Temp.StdFile("Case.kproject"), R"({ "FileVersion": 3, "Modules": [ { "Name": "CaseModule", "Type": "Runtime" } ] })");
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(Manager.LoadCurrentProject(Temp.File("Case.kproject")));
	for (const FCase& Case : Cases)
	{
		// The same name is registered again for each row, and the latest registration has to be
		// the one that counts.
		FModuleManager::Get().RegisterInProcessModule(FName(TEXT("CaseModule")), Case.Module);
		// A new script for each row, so the dialog count starts at zero again.
		FScopedMessageDialogScript Dialog;
		EXPECT_FALSE(Manager.LoadGameModulesForPhase(ELoadingPhase::Default));
		ASSERT_EQ(Dialog.GetShown().Num(), 1);
		EXPECT_EQ(Dialog.GetShown()[0].Message.GetKey().ToUtf8(), Case.Key);
		EXPECT_EQ(Dialog.GetShown()[0].Message.ToString().ToUtf8(), Case.Text);
	}
}

TEST(ProjectManagerTest, ReadProjectStatusSummarisesAnyFile)
{
	FTempDir Temp;
	// Version 2 is older than the 3 of the other file, which makes bNeedsUpgrade true; the single
	// module entry makes bHasCode true.
	WriteBytes(Temp.StdFile("Old.kproject"),
		R"({ "FileVersion": 2, "Category": "Cat", "Description": "Desc", "Modules": [ { "Name": "M", "Type": "Runtime" } ], "TargetPlatforms": [ "Linux" ] })");
	WriteBytes(Temp.StdFile("New.kproject"), R"({ "FileVersion": 3 })");
	IProjectManager& Manager = IProjectManager::Get();

	FProjectSummary Summary;
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("Old.kproject"), Summary));
	// The name is not in the file's text; it comes from the file name without its extension.
	EXPECT_EQ(Summary.Name.ToUtf8(), "Old");
	EXPECT_EQ(Summary.Category.ToUtf8(), "Cat");
	EXPECT_EQ(Summary.Description.ToUtf8(), "Desc");
	EXPECT_TRUE(Summary.bHasCode);
	EXPECT_TRUE(Summary.bNeedsUpgrade);
	EXPECT_FALSE(Summary.bSignedSample);
	ASSERT_EQ(Summary.TargetPlatforms.Num(), 1);
	EXPECT_EQ(Summary.TargetPlatforms[0], FName(TEXT("Linux")));

	// The summary from the old file is reused on purpose: its two true flags must be set back to
	// false and not merely left alone.
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("New.kproject"), Summary));
	EXPECT_FALSE(Summary.bNeedsUpgrade);
	EXPECT_FALSE(Summary.bHasCode);

	FProjectSummary Untouched;
	Untouched.Name = TEXT("kept");
	// A failed read must not write to the caller's summary, not even to clear it.
	EXPECT_FALSE(Manager.ReadProjectStatus(Temp.File("Missing.kproject"), Untouched));
	EXPECT_EQ(Untouched.Name.ToUtf8(), "kept");
}

TEST(ProjectManagerTest, SignProjectFileMarksASampleWithoutTouchingTheCurrentProject)
{
	FTempDir Temp;
	WriteBytes(Temp.StdFile("Sample.kproject"), R"({ "FileVersion": 3, "Category": "Old" })");
	IProjectManager& Manager = IProjectManager::Get();
	FText Failure;
	// Signing works on the file alone: it replaces the category "Old" with "Samples" and writes
	// the result back, with no project loaded before or after.
	ASSERT_TRUE(Manager.SignProjectFile(Temp.File("Sample.kproject"), FString(TEXT("Samples")), Failure));
	FProjectSummary Summary;
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("Sample.kproject"), Summary));
	EXPECT_TRUE(Summary.bSignedSample);
	EXPECT_EQ(Summary.Category.ToUtf8(), "Samples");
	EXPECT_EQ(Manager.GetCurrentProject(), nullptr);

	EXPECT_FALSE(Manager.SignProjectFile(Temp.File("Missing.kproject"), FString(TEXT("Samples")), Failure));
	// The successful call came first with the same text object, so the failure has to supply a
	// reason of its own.
	EXPECT_FALSE(Failure.IsEmpty());
}

TEST(ProjectManagerTest, TargetPlatformEditOfTheCurrentFileSavesAndBroadcasts)
{
	FTempDir Temp;
	WriteBytes(Temp.StdFile("Game.kproject"), R"({ "FileVersion": 3, "TargetPlatforms": [ "Linux" ] })");
	// No project is loaded in this test. Setting the path is enough for the file to count as the
	// current one.
	FPaths::SetProjectFilePath(Temp.File("Game.kproject"));
	IProjectManager& Manager = IProjectManager::Get();
	int32 Broadcasts = 0;
	Manager.OnCurrentProjectTargetPlatformsChanged().AddLambda([&Broadcasts]() { ++Broadcasts; });

	// Already listed: the file is still rewritten (now in the writer's layout) and listeners hear of it,
	// also when the path is given relative to the current folder.
	FString Relative = Temp.File("Game.kproject");
	// The relative form differs as text from the project file path, so the edit must resolve it
	// before comparing, or the broadcast would be lost.
	ASSERT_TRUE(FPaths::MakePathRelativeTo(Relative, *(FPaths::ConvertRelativePathToFull(FString(TEXT("."))) + TEXT("/"))));
	Manager.UpdateProjectTargetPlatform(Relative, FName(TEXT("Linux")), true);
	EXPECT_EQ(Broadcasts, 1);
	// The input had none of the three empty strings, and its platform list was already right. The
	// exact bytes therefore prove that the file was written again in full.
	EXPECT_EQ(ReadBytes(Temp.StdFile("Game.kproject")),
		"{\n\t\"FileVersion\": 3,\n\t\"EngineAssociation\": \"\",\n\t\"Category\": \"\",\n\t\"Description\": \"\",\n\t\"TargetPlatforms\": [\n\t\t\"Linux\"\n\t]\n}");

	// Clearing goes through the same path check, so the count rises from 1 to 2.
	Manager.ClearProjectTargetPlatforms(Temp.File("Game.kproject"));
	EXPECT_EQ(Broadcasts, 2);
	FProjectSummary Summary;
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("Game.kproject"), Summary));
	EXPECT_TRUE(Summary.TargetPlatforms.IsEmpty());

	// Another file: saved, but nobody is told.
	WriteBytes(Temp.StdFile("Other.kproject"), R"({ "FileVersion": 3 })");
	// This path is not the engine's project file, so the platform is saved but the count stays at
	// 2.
	Manager.UpdateProjectTargetPlatform(Temp.File("Other.kproject"), FName(TEXT("Linux")), true);
	EXPECT_EQ(Broadcasts, 2);
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("Other.kproject"), Summary));
	EXPECT_EQ(Summary.TargetPlatforms.Num(), 1);

	// An unreadable file changes nothing and tells nobody.
	Manager.UpdateProjectTargetPlatform(Temp.File("Missing.kproject"), FName(TEXT("Linux")), true);
	EXPECT_EQ(Broadcasts, 2);
}

TEST(ProjectManagerTest, CurrentProjectTargetPlatformEditsChangeMemoryAndFile)
{
	FTempDir Temp;
	WriteBytes(Temp.StdFile("Game.kproject"), R"({ "FileVersion": 3 })");
	FPaths::SetProjectFilePath(Temp.File("Game.kproject"));
	IProjectManager& Manager = IProjectManager::Get();
	int32 Broadcasts = 0;
	Manager.OnCurrentProjectTargetPlatformsChanged().AddLambda([&Broadcasts]() { ++Broadcasts; });

	// Without a project nothing happens.
	Manager.UpdateCurrentProjectTargetPlatform(FName(TEXT("Linux")), true);
	// There is a project file path by now but no loaded project, and this kind of edit needs the
	// latter.
	EXPECT_EQ(Broadcasts, 0);

	ASSERT_TRUE(Manager.LoadCurrentProject(Temp.File("Game.kproject")));
	Manager.UpdateCurrentProjectTargetPlatform(FName(TEXT("Linux")), true);
	EXPECT_EQ(Broadcasts, 1);
	// Unlike an edit by file name, this one changes the loaded descriptor and then saves it, so
	// memory and file both list one platform.
	ASSERT_EQ(Manager.GetCurrentProject()->TargetPlatforms.Num(), 1);
	FProjectSummary Summary;
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("Game.kproject"), Summary));
	EXPECT_EQ(Summary.TargetPlatforms.Num(), 1);
	// The save has gone through, so no unsaved change is left over.
	EXPECT_FALSE(Manager.IsCurrentProjectModified());

	Manager.ClearCurrentProjectTargetPlatforms();
	EXPECT_EQ(Broadcasts, 2);
	EXPECT_TRUE(Manager.GetCurrentProject()->TargetPlatforms.IsEmpty());
}

TEST(ProjectManagerTest, SavingBlockersAreNamedAndSingle)
{
	FTempDir Temp;
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(LoadGameProject(Temp, R"({ "FileVersion": 3 })"));
	// The compact text as written by hand. The project writer lays a file out differently, so any
	// later save shows up as a change of bytes.
	const std::string Before = ReadBytes(Temp.StdFile("Game.kproject"));

	Manager.AddProjectSavingBlocker(FName(TEXT("Cook")));
	// Names compare without regard to case, so this is the same blocker as "Cook". After the three
	// calls two blockers are held, Cook and Build.
	Manager.AddProjectSavingBlocker(FName(TEXT("cook")));
	Manager.AddProjectSavingBlocker(FName(TEXT("Build")));
	EXPECT_TRUE(Manager.IsProjectSavingBlocked());

	FText Failure;
	EXPECT_FALSE(Manager.SaveCurrentProject(Failure));
	EXPECT_EQ(Failure.GetKey().ToUtf8(), "FailedToWriteOutputFileSuppressed");
	// A blocked save must fail before it touches the file.
	EXPECT_EQ(ReadBytes(Temp.StdFile("Game.kproject")), Before);

	// Removing Cook leaves Build, so saving stays blocked; removing Build empties the set. If
	// additions were counted, Cook would still be held once at that point.
	Manager.RemoveProjectSavingBlocker(FName(TEXT("Cook")));
	EXPECT_TRUE(Manager.IsProjectSavingBlocked()) << "another name still blocks";
	Manager.RemoveProjectSavingBlocker(FName(TEXT("Build")));
	EXPECT_FALSE(Manager.IsProjectSavingBlocked()) << "one removal undoes a name added twice";
	EXPECT_TRUE(Manager.SaveCurrentProject(Failure));
	// Nothing in the project was edited, so the difference is only the writer's layout, and that
	// is enough to show that the save took place.
	EXPECT_NE(ReadBytes(Temp.StdFile("Game.kproject")), Before);
}

TEST(ProjectManagerTest, SaveWithoutAProjectFailsWithAReason)
{
	FText Failure;
	EXPECT_FALSE(IProjectManager::Get().SaveCurrentProject(Failure));
	EXPECT_EQ(Failure.GetNamespace().ToUtf8(), "ProjectManager");
	// The missing project has its own key, so a caller can tell it from a blocked save.
	EXPECT_EQ(Failure.GetKey().ToUtf8(), "NoProjectLoaded");
	EXPECT_EQ(Failure.ToString().ToUtf8(), "No project is currently loaded");
}

TEST(ProjectManagerTest, AutoLoadPathIsFixedAtFirstUse)
{
	// This has to come before the first request for the path, since that request settles the
	// answer for good. An earlier request in the same process would make the test fail.
	FPaths::SetGameAgnosticSavedDir(FString(TEXT("/tmp/first/Saved/")));
	IProjectManager& Manager = IProjectManager::Get();
	const FString First = Manager.GetAutoLoadProjectPath();
	EXPECT_EQ(First.ToUtf8(), "/tmp/first/Saved/AutoLoadProject.txt");
	FPaths::SetGameAgnosticSavedDir(FString(TEXT("/tmp/second/Saved/")));
	// The folder has changed to second, but the path still points into first.
	EXPECT_EQ(Manager.GetAutoLoadProjectPath().ToUtf8(), First.ToUtf8());
}

// The current project's summary is read under the project file path the
// engine was given; its stale modules are appended to the caller's list; a
// failing game module is shown, not logged.
TEST(ProjectManagerTest, CurrentProjectSummaryCompatibilityAndSilentLog)
{
	FTempDir Temp;
	WriteBytes(Temp.StdFile("Loaded.kproject"),
		R"({ "FileVersion": 3, "Description": "loaded", "Modules": [ { "Name": "MissingGameModule", "Type": "Runtime" } ] })");
	// Current.kproject is never written. The path and the loaded file differ on purpose, to show
	// which part of the summary comes from which.
	FPaths::SetProjectFilePath(Temp.File("Current.kproject"));
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(Manager.LoadCurrentProject(Temp.File("Loaded.kproject")));

	FProjectSummary Summary;
	ASSERT_TRUE(Manager.ReadCurrentProjectStatus(Summary));
	// The name comes from the project file path, the description from the descriptor in memory.
	EXPECT_EQ(Summary.Name.ToUtf8(), "Current");
	EXPECT_EQ(Summary.Description.ToUtf8(), "loaded");
	EXPECT_TRUE(Summary.bHasCode);
	EXPECT_FALSE(Summary.bNeedsUpgrade);

	// One entry is there beforehand, so the check below can tell appending from replacing.
	TArray<FString> Incompatible{TEXT("kept")};
	EXPECT_FALSE(Manager.FindIncompatibleGameModules(Incompatible));
	// A module that cannot be found counts as incompatible, and it is added after the entry
	// already present.
	EXPECT_EQ(Incompatible, (TArray<FString>{TEXT("kept"), TEXT("MissingGameModule")}));

	FScopedMessageDialogScript Dialog;
	FLogCapture Log;
	EXPECT_FALSE(Manager.LoadGameModulesForPhase(ELoadingPhase::Default));
	EXPECT_EQ(Dialog.GetShown().Num(), 1);
	EXPECT_TRUE(Dialog.GetShown()[0].Title.IsEmpty());
	// The levels are asked for one by one, so that a failure reported at a lower level than Error
	// would be noticed too.
	for (ELogVerbosity::Type Level : {ELogVerbosity::Error, ELogVerbosity::Warning, ELogVerbosity::Display, ELogVerbosity::Log})
	{
		EXPECT_TRUE(Log.GetTexts(FString(TEXT("LogProjectManager")), Level).IsEmpty());
	}
}

// Removing a platform from a file removes every entry that names it; editing
// the current project's file leaves the project in memory as it was.
TEST(ProjectManagerTest, RemovingATargetPlatformFromAFile)
{
	FTempDir Temp;
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(LoadGameProject(Temp, R"({ "FileVersion": 3, "TargetPlatforms": [ "Linux", "Win64", "linux" ] })"));
	int32 Broadcasts = 0;
	Manager.OnCurrentProjectTargetPlatformsChanged().AddLambda([&Broadcasts]() { ++Broadcasts; });

	// The name matches "Linux" and "linux" alike, as case does not matter. Of the three entries
	// two go and Win64 remains.
	Manager.UpdateProjectTargetPlatform(Temp.File("Game.kproject"), FName(TEXT("LINUX")), false);
	EXPECT_EQ(Broadcasts, 1);
	FProjectSummary Summary;
	ASSERT_TRUE(Manager.ReadProjectStatus(Temp.File("Game.kproject"), Summary));
	EXPECT_EQ(Summary.TargetPlatforms, (TArray<FName>{FName(TEXT("Win64"))}));
	// The edit read and wrote the file only; the loaded project keeps its three entries until it
	// is loaded again.
	EXPECT_EQ(Manager.GetCurrentProject()->TargetPlatforms.Num(), 3);
}

// A target-platform edit whose save is blocked still changes the project in
// memory and still tells the listeners; the file keeps its old text.
TEST(ProjectManagerTest, ABlockedSaveStillAnnouncesThePlatformChange)
{
	FTempDir Temp;
	IProjectManager& Manager = IProjectManager::Get();
	ASSERT_TRUE(LoadGameProject(Temp, R"({ "FileVersion": 3 })"));
	int32 Broadcasts = 0;
	Manager.OnCurrentProjectTargetPlatformsChanged().AddLambda([&Broadcasts]() { ++Broadcasts; });
	// The blocker is added after the load, so the file on disk still has the text given above when
	// the edits begin.
	Manager.AddProjectSavingBlocker(FName(TEXT("Cook")));

	Manager.UpdateCurrentProjectTargetPlatform(FName(TEXT("Linux")), true);
	// This edit works on the file and not on the loaded project. Its save is blocked as well, so
	// Win64 ends up neither in memory nor on disk, but listeners hear of it.
	Manager.UpdateProjectTargetPlatform(Temp.File("Game.kproject"), FName(TEXT("Win64")), true);
	EXPECT_EQ(Broadcasts, 2);
	// Only the first edit reached the loaded project, although both were announced.
	EXPECT_EQ(Manager.GetCurrentProject()->TargetPlatforms, (TArray<FName>{FName(TEXT("Linux"))}));
	EXPECT_EQ(ReadBytes(Temp.StdFile("Game.kproject")), R"({ "FileVersion": 3 })");
}
