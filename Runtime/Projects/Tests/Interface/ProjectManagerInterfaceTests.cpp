// The project manager as its callers write it: each operation called with the
// argument types callers have at hand, its result taken into the documented
// type, the summary and game-module records filled by name, and its events bound.

#include "../Managers/PluginTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IProjectManager.h"
#include "ProjectManager.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace ProjectManagerInterfaceChecks
{
	// Declared without a body because it is named only inside decltype, which never runs its
	// operand; a call in code that does run would fail to link. It yields an lvalue, so the result
	// can bind to a non-const out-parameter such as FText&, which the rvalue from
	// std::declval<FText>() could not.
	template <typename T>
	T& Lvalue();

	// Also without a body. The two functions differ only in const: a check written with
	// ConstManager() compiles only if the method is a const member, while one written with
	// Manager() says nothing about that.
	IProjectManager& Manager();
	const IProjectManager& ConstManager();

	// Called with no object, so Get() must be static, and the exact match with a reference rules
	// out a return by value or by pointer.
	static_assert(std::is_same_v<decltype(IProjectManager::Get()), IProjectManager&>);
	static_assert(std::is_base_of_v<IProjectManager, FProjectManager>);
	// Without a virtual destructor, deleting a derived manager through an IProjectManager pointer
	// would be undefined behaviour.
	static_assert(std::has_virtual_destructor_v<IProjectManager>);

	// Loading and game modules.
	static_assert(std::is_same_v<decltype(ConstManager().GetCurrentProject()), const FProjectDescriptor*>);
	static_assert(std::is_same_v<decltype(Manager().LoadCurrentProject(TEXT("Game/Game.kproject"))), bool>);
	// The same operation with an FString variable instead of a literal; a parameter that took just
	// one of the two forms would stop this file from compiling.
	static_assert(std::is_same_v<decltype(Manager().LoadCurrentProject(Lvalue<FString>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().LoadGameModulesForPhase(ELoadingPhase::Default)), bool>);
	// The delegate has to come back by non-const reference. Were it returned by value, AddLambda
	// would bind to a temporary copy and the handler would never hear the manager's broadcast.
	static_assert(std::is_same_v<decltype(Manager().OnGameModulePhaseLoaded()), TMulticastDelegate<void(ELoadingPhase::Type, bool)>&>);
	static_assert(std::is_same_v<decltype(Manager().FindIncompatibleGameModules(Lvalue<TArray<FString>>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().GetAutoLoadProjectPath()), const FString&>);
	static_assert(std::is_same_v<decltype(Manager().SignProjectFile(TEXT("P.kproject"), TEXT("Samples"), Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().ReadProjectStatus(Lvalue<FString>(), Lvalue<FProjectSummary>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().ReadCurrentProjectStatus(Lvalue<FProjectSummary>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().UpdateProjectTargetPlatform(TEXT("P.kproject"), FName(TEXT("Linux")), true)), void>);
	// The platform is given as a bare literal here and as an FName in the line above, so the
	// parameter must convert implicitly from text.
	static_assert(std::is_same_v<decltype(Manager().UpdateProjectTargetPlatform(Lvalue<FString>(), TEXT("Linux"), false)), void>);
	static_assert(std::is_same_v<decltype(Manager().UpdateCurrentProjectTargetPlatform(FName(TEXT("Linux")), true)), void>);
	static_assert(std::is_same_v<decltype(Manager().ClearProjectTargetPlatforms(TEXT("P.kproject"))), void>);
	static_assert(std::is_same_v<decltype(Manager().ClearCurrentProjectTargetPlatforms()), void>);
	static_assert(std::is_same_v<decltype(Manager().OnCurrentProjectTargetPlatformsChanged()), TMulticastDelegate<void()>&>);
	// A reference to the array itself, not a copy or a const view: callers add their records
	// straight into it, as the second test does.
	static_assert(std::is_same_v<decltype(Manager().GetGameModuleRecords()), TArray<FGameModuleRecord>&>);

	// Plugin settings.
	static_assert(std::is_same_v<decltype(HasDefaultPluginSettings(TEXT("LinuxServer"))), bool>);
	// The const argument rules out a parameter of type FString&. This is a free function, so it
	// needs no manager.
	static_assert(std::is_same_v<decltype(HasDefaultPluginSettings(Lvalue<const FString>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().CurrentPlatformHasDefaultPluginSettings()), bool>);
	static_assert(std::is_same_v<decltype(Manager().SetPluginEnabledInCurrentProject(TEXT("Foo"), true, Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().RemovePluginReferenceFromCurrentProject(Lvalue<FString>(), Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(Manager().UpdateProjectPluginDirectory(TEXT("Extra"), true)), bool>);
	static_assert(std::is_same_v<decltype(ConstManager().GetProjectPluginDirectories()), const TArray<FString>&>);
	static_assert(std::is_same_v<decltype(ConstManager().IsCurrentProjectModified()), bool>);
	static_assert(std::is_same_v<decltype(Manager().SaveCurrentProject(Lvalue<FText>())), bool>);
	static_assert(std::is_same_v<decltype(ConstManager().GetCurrentProjectEnterpriseFlag()), bool>);
	static_assert(std::is_same_v<decltype(Manager().SetCurrentProjectEnterpriseFlag(true)), void>);
	static_assert(std::is_same_v<decltype(ConstManager().IsProjectSavingBlocked()), bool>);
	static_assert(std::is_same_v<decltype(Manager().AddProjectSavingBlocker(FName(TEXT("Cooking")))), void>);
	static_assert(std::is_same_v<decltype(Manager().AddProjectSavingBlocker(TEXT("Cooking"))), void>);
	static_assert(std::is_same_v<decltype(Manager().RemoveProjectSavingBlocker(FName(TEXT("Cooking")))), void>);
	// The call goes through the concrete FProjectManager, on a const object, so the method must be
	// a const member that fills the caller's array.
	static_assert(std::is_same_v<decltype(Lvalue<const FProjectManager>().GetDefaultEnabledPluginNames(Lvalue<TArray<FString>>(), false, true)), void>);

	// The summary's fields and their types (their order is shown by the braced list below).
	static_assert(std::is_same_v<decltype(FProjectSummary::Name), FString>);
	// Naming a non-static member without an object is allowed here because decltype does not
	// evaluate it; the result is the declared type, with no reference added.
	static_assert(std::is_same_v<decltype(FProjectSummary::Description), FString>);
	static_assert(std::is_same_v<decltype(FProjectSummary::Category), FString>);
	// Three bools stand side by side, so these type checks cannot tell one from another, and
	// swapping two of them would still compile in code that fills the summary by position.
	static_assert(std::is_same_v<decltype(FProjectSummary::bSignedSample), bool>);
	static_assert(std::is_same_v<decltype(FProjectSummary::bHasCode), bool>);
	static_assert(std::is_same_v<decltype(FProjectSummary::bNeedsUpgrade), bool>);
	static_assert(std::is_same_v<decltype(FProjectSummary::TargetPlatforms), TArray<FName>>);

	// Two strings and one 8-byte value.
	static_assert(sizeof(FGameModuleRecord{}.Value) == 8);
}

TEST(ProjectManagerInterface, RecordsAreWrittenAsBracedLists)
{
	// The constant 42 fits an 8-byte field, so the braces do not reject it as a narrowing
	// conversion.
	const FGameModuleRecord Record{TEXT("Module"), TEXT("Path"), 42};
	EXPECT_EQ(Record.First, TEXT("Module"));
	EXPECT_EQ(Record.Value, 42u);

	// Values go in by position: three strings, then true, false, true for bSignedSample, bHasCode
	// and bNeedsUpgrade, then a one-element platform list in braces of its own.
	const FProjectSummary Summary{TEXT("Game"), TEXT("A game"), TEXT("Samples"), true, false, true, {FName(TEXT("Linux"))}};
	EXPECT_EQ(Summary.Category, TEXT("Samples"));
	EXPECT_TRUE(Summary.bNeedsUpgrade);
	// ASSERT rather than EXPECT, so an empty list ends the test before element 0 is read.
	ASSERT_EQ(Summary.TargetPlatforms.Num(), 1);
	EXPECT_EQ(Summary.TargetPlatforms[0], FName(TEXT("Linux")));

	// Filled by name this time. bHasCode is never assigned, so the check below passes reliably
	// only if the type gives its flags a default of false.
	FProjectSummary Named;
	Named.Name = TEXT("Other");
	Named.TargetPlatforms.Add(TEXT("Linux"));
	EXPECT_FALSE(Named.bHasCode);
}

// The steps build on one another through the single manager object: the load comes first because
// the edits, the blocker and the save all work on the loaded project.
TEST(ProjectManagerInterface, TheCurrentProjectIsLoadedEditedAndSavedThroughTheInterface)
{
	// With false the helper sets up no project of its own, so the file written next is the one in
	// play.
	PluginTests::FInstall Install(false);
	// FileVersion 2 is what makes bNeedsUpgrade true further down, and "Old" is the category read
	// back there.
	const FString ProjectFile = Install.Write("Game/Game.kproject", "{ \"FileVersion\": 2, \"Category\": \"Old\" }");
	FPaths::SetProjectFilePath(ProjectFile);
	IProjectManager& Projects = IProjectManager::Get();
	ASSERT_TRUE(Projects.LoadCurrentProject(ProjectFile));
	ASSERT_NE(Projects.GetCurrentProject(), nullptr);

	int32 PhaseEvents = 0;
	int32 PlatformEvents = 0;
	// Adds 0 for a failed phase, so the count of 1 below means one successful broadcast; a failed
	// one would leave it unchanged.
	Projects.OnGameModulePhaseLoaded().AddLambda([&](ELoadingPhase::Type Phase, bool bSuccess) { PhaseEvents += bSuccess ? 1 : 0; });
	Projects.OnCurrentProjectTargetPlatformsChanged().AddLambda([&] { ++PlatformEvents; });
	// The project file lists no modules, yet the phase still succeeds and is still announced.
	EXPECT_TRUE(Projects.LoadGameModulesForPhase(ELoadingPhase::Default));
	EXPECT_EQ(PhaseEvents, 1);
	TArray<FString> Incompatible;
	EXPECT_TRUE(Projects.FindIncompatibleGameModules(Incompatible));

	FProjectSummary Summary;
	ASSERT_TRUE(Projects.ReadProjectStatus(ProjectFile, Summary));
	// The JSON holds no name, so "Game" can only have come from the file's path.
	EXPECT_EQ(Summary.Name, TEXT("Game"));
	EXPECT_EQ(Summary.Category, TEXT("Old"));
	EXPECT_TRUE(Summary.bNeedsUpgrade);
	EXPECT_TRUE(Projects.ReadCurrentProjectStatus(Summary));

	// Linux is added, then removed, then an already empty list is cleared twice. The total of 4
	// shows that the event follows each call rather than each real change, and that the calls
	// taking a path raise it too when the path is the current project's.
	Projects.UpdateCurrentProjectTargetPlatform(FName(TEXT("Linux")), true);
	Projects.UpdateProjectTargetPlatform(ProjectFile, TEXT("Linux"), false);
	Projects.ClearProjectTargetPlatforms(ProjectFile);
	Projects.ClearCurrentProjectTargetPlatforms();
	EXPECT_EQ(PlatformEvents, 4);

	FText Reason;
	EXPECT_TRUE(Projects.SetPluginEnabledInCurrentProject(TEXT("Foo"), true, Reason));
	EXPECT_TRUE(Projects.IsCurrentProjectModified());
	EXPECT_TRUE(Projects.RemovePluginReferenceFromCurrentProject(TEXT("Foo"), Reason));
	Projects.SetCurrentProjectEnterpriseFlag(true);
	EXPECT_TRUE(Projects.GetCurrentProjectEnterpriseFlag());
	EXPECT_TRUE(Projects.GetProjectPluginDirectories().IsEmpty());

	Projects.AddProjectSavingBlocker(FName(TEXT("Cooking")));
	// The same name a second time, now as a literal.
	Projects.AddProjectSavingBlocker(TEXT("Cooking"));
	EXPECT_TRUE(Projects.IsProjectSavingBlocked());
	EXPECT_FALSE(Projects.SaveCurrentProject(Reason));
	// One removal undoes both additions above, so blockers are kept by name and not counted: two
	// adds of "Cooking" leave one entry.
	Projects.RemoveProjectSavingBlocker(TEXT("Cooking"));
	EXPECT_FALSE(Projects.IsProjectSavingBlocked());
	// The save that was refused a moment ago now succeeds, and it is what clears the modified flag
	// checked next.
	EXPECT_TRUE(Projects.SaveCurrentProject(Reason));
	EXPECT_FALSE(Projects.IsCurrentProjectModified());

	// Added through one returned reference and counted through another, so both must name the same
	// array, which was empty until now.
	Projects.GetGameModuleRecords().Add({TEXT("Game"), TEXT("Game.so"), 1});
	EXPECT_EQ(Projects.GetGameModuleRecords().Num(), 1);
	EXPECT_FALSE(Projects.GetAutoLoadProjectPath().IsEmpty());
	EXPECT_TRUE(HasDefaultPluginSettings(TEXT("LinuxServer")));
	EXPECT_TRUE(Projects.CurrentPlatformHasDefaultPluginSettings());
}
