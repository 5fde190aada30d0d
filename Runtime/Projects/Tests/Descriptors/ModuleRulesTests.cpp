/*
 * Checks the rules by which a module descriptor decides whether its module is compiled for a
 * target, wanted in the running process, loaded for a phase or reported as incompatible. Tables
 * drive most rule tests: each row becomes a fresh descriptor whose answer is compared with the
 * row. The loading tests register in-process modules under the names the descriptors use, run the
 * loader, then inspect the module manager, the failure map and the progress counters. Module
 * manager, build facts, commandlet flag and GWarn are process-wide, so they must be set up before
 * the call that reads them.
 */
#include "Descriptors/ModuleDescriptor.h"

#include "Misc/App.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/SlowTask.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// The target types in the order of the expectation strings below.
	const EBuildTargetType TargetTypes[] = {EBuildTargetType::Game, EBuildTargetType::Server, EBuildTargetType::Client,
		EBuildTargetType::Editor, EBuildTargetType::Program};

	// The cooked and developer tools flags vary together, so two strings cover a host type. A type
	// that depends on neither flag carries the same string twice, while CookedOnly goes from
	// "11111" to "00000".
	struct FHostTypeCase
	{
		EHostType::Type Type;
		// One '1' or '0' per target type (Game, Server, Client, Editor, Program):
		// with cooked data and without developer tools, then the other way round.
		const char* CookedWithoutTools;
		const char* UncookedWithTools;
	};

	// Read each string by position. ServerOnly's "11010" means compiled for Game, Server and
	// Editor but not for Client or Program; ClientOnly's "10110" swaps the Server and Client
	// answers. Max and the cast number -3 check that a value which is no usable host type is
	// compiled nowhere instead of falling into some default.
	const FHostTypeCase HostTypeCases[] = {
		{EHostType::Runtime, "11110", "11110"},
		{EHostType::RuntimeNoCommandlet, "11110", "11110"},
		{EHostType::RuntimeAndProgram, "11111", "11111"},
		{EHostType::CookedOnly, "11111", "00000"},
		{EHostType::UncookedOnly, "00000", "11111"},
		{EHostType::Developer, "00011", "00011"},
		{EHostType::DeveloperTool, "00000", "11111"},
		{EHostType::Editor, "00010", "00010"},
		{EHostType::EditorNoCommandlet, "00010", "00010"},
		{EHostType::EditorAndProgram, "00011", "00011"},
		{EHostType::Program, "00001", "00001"},
		{EHostType::ServerOnly, "11010", "11010"},
		{EHostType::ClientOnly, "10110", "10110"},
		{EHostType::ClientOnlyNoCommandlet, "10110", "10110"},
		{EHostType::Max, "00000", "00000"},
		{static_cast<EHostType::Type>(-3), "00000", "00000"},
	};

	// Asks the descriptor once per entry of TargetTypes and joins the answers, so character i of
	// the result belongs to TargetTypes[i]. Platform, configuration and target name stay fixed,
	// which leaves the host type, the target type and the two flags to decide.
	std::string CompiledRow(const FModuleDescriptor& Module, bool bCooked, bool bTools)
	{
		std::string Row;
		for (EBuildTargetType Target : TargetTypes)
		{
			// The descriptor takes the tools flag before the cooked flag, the reverse of this
			// helper's own parameters. Both are plain bools, so a mix-up would compile and
			// silently exchange the two columns of the table.
			Row += Module.IsCompiledInConfiguration(TEXT("LinuxServer"), EBuildConfiguration::Development, TEXT("Gorvath"), Target, bTools, bCooked) ? '1' : '0';
		}
		return Row;
	}

	// Expected answers for one host type in the running build. Only the commandlet flag varies,
	// because the target type and the cooked and tools facts come from the process itself.
	struct FLoadedCase
	{
		EHostType::Type Type;
		bool bLoaded;
		// Differs from bLoaded just for RuntimeNoCommandlet. ClientOnlyNoCommandlet is already
		// refused on a server, so its commandlet rule can't show here.
		bool bLoadedInCommandlet;
	};

	// This build: a dedicated server, cooked data, no editor, no developer tools.
	const FLoadedCase LoadedCases[] = {
		{EHostType::Runtime, true, true},
		{EHostType::RuntimeNoCommandlet, true, false},
		{EHostType::RuntimeAndProgram, true, true},
		{EHostType::CookedOnly, true, true},
		{EHostType::UncookedOnly, false, false},
		{EHostType::Developer, false, false},
		{EHostType::DeveloperTool, false, false},
		{EHostType::Editor, false, false},
		{EHostType::EditorNoCommandlet, false, false},
		{EHostType::EditorAndProgram, false, false},
		{EHostType::Program, false, false},
		{EHostType::ServerOnly, true, true},
		{EHostType::ClientOnly, false, false},
		{EHostType::ClientOnlyNoCommandlet, false, false},
		{EHostType::Max, false, false},
	};

	// Adds nothing to the interface: for a successful load the tests need a non-null module
	// object, not one that does something.
	class FTestModule : public IModuleInterface
	{
	};

	// Registers an in-process module that loads with the given outcome.
	void RegisterModule(const TCHAR* Name, EModuleLoadResult Outcome)
	{
		// Starts as a module that loads and is then spoiled in one respect per outcome, so each
		// failure has a single cause. Registering does not load: tests that need a loaded module
		// call LoadModule afterwards.
		FInProcessModule Module;
		// Taking the manager's own build id makes the module count as built for this process; the
		// FileIncompatible case below relies on replacing it.
		Module.BuildId = FModuleManager::GetBuildId();
		// Each call creates a new object and hands the raw pointer to the caller; nothing here
		// keeps or deletes it.
		Module.Initialize = []() -> IModuleInterface* { return new FTestModule(); };
		switch (Outcome)
		{
		case EModuleLoadResult::Success:
		case EModuleLoadResult::FileNotFound:
			break;
		case EModuleLoadResult::FileIncompatible:
			// Differs from the manager's id, which makes the module stale. The compatibility test
			// uses the same trick without loading the module.
			Module.BuildId = TEXT("another-build");
			break;
		case EModuleLoadResult::CouldNotBeLoadedByOS:
			// Stands in for a library that the operating system refuses, without needing a broken
			// file on disk.
			Module.bLoadable = false;
			break;
		case EModuleLoadResult::FailedToInitialize:
			// The module is found and its build id matches, but no object comes back, which the
			// loader has to report as a failure of its own kind.
			Module.Initialize = []() -> IModuleInterface* { return nullptr; };
			break;
		}
		FModuleManager::Get().RegisterInProcessModule(FName(Name), Module);
	}

	// Counts what the module loader tells the feedback context.
	class FCountingFeedbackContext : public FFeedbackContext
	{
	public:
		// Plain counters that are never reset, so a test that wants separate numbers for a second
		// call uses a second context.
		int32 NumStarted = 0;
		int32 NumFinished = 0;
		int32 NumFrames = 0;
		int32 NumDialogs = 0;
		// Starts at -1 so that "no task was ever started" can't be mistaken for a task with a
		// total of 0.
		float LastTotalWork = -1.0f;

	protected:
		// Keeps the total of the latest task only. A second task would overwrite it, so the value
		// is meaningful together with NumStarted being 1.
		void SlowTaskStarted(const FSlowTask& Task) override
		{
			++NumStarted;
			LastTotalWork = Task.TotalAmountOfWork;
		}
		// Counted to prove the absence of a dialog: loading modules is expected to leave this at
		// 0.
		void DialogRequested(const FSlowTask& Task, bool bShowCancelButton) override { ++NumDialogs; }
		void ProgressFrameEntered(const FSlowTask& Task) override { ++NumFrames; }
		void SlowTaskFinished(const FSlowTask& Task) override { ++NumFinished; }
	};

	// Installs a feedback context in the global GWarn for the length of a scope and puts the
	// earlier one back on exit, also when a fatal assertion returns from the test early. It does
	// not own the context, so the context must be declared before the guard and outlive it. Null
	// is accepted and means no context at all.
	class FScopedGWarn
	{
	public:
		// The member initializer saves the old pointer before the body overwrites GWarn; saving it
		// after the assignment would lose it for good.
		explicit FScopedGWarn(FFeedbackContext* Context) : Previous(GWarn) { GWarn = Context; }
		~FScopedGWarn() { GWarn = Previous; }

	private:
		FFeedbackContext* Previous;
	};

	// Turns the map into "name=number" lines in the map's own iteration order, so one comparison
	// covers names, outcomes and order. A module registered as FileIncompatible, for example,
	// shows up as "Incompatible=2".
	std::vector<std::string> FailureList(const TMap<FName, EModuleLoadResult>& Failures)
	{
		std::vector<std::string> Lines;
		for (const auto& Pair : Failures)
		{
			// The enum is written as its number, so reordering the values of EModuleLoadResult
			// would break the expected strings of the test that uses this.
			Lines.push_back(Pair.Key.ToString().ToUtf8() + "=" + std::to_string(static_cast<int>(Pair.Value)));
		}
		return Lines;
	}
}

// Walks the table and builds both rows for each host type. The descriptors carry no allow or deny
// lists, so a wrong character points at the host type rule alone.
TEST(ModuleRulesTest, HostTypeDecidesWhereAModuleIsCompiled)
{
	for (const FHostTypeCase& Case : HostTypeCases)
	{
		// Adds the host type's number to a failure message; without it a failing row of ones and
		// zeros would not tell which type it belongs to.
		SCOPED_TRACE(static_cast<int>(Case.Type));
		const FModuleDescriptor Module(FName(TEXT("M")), Case.Type);
		// The left side is a std::string, so the comparison is by content and not by pointer. The
		// arguments are cooked first, then tools.
		EXPECT_EQ(CompiledRow(Module, true, false), Case.CookedWithoutTools);
		EXPECT_EQ(CompiledRow(Module, false, true), Case.UncookedWithTools);
	}
}

// Each row sets up at most a few lists on an otherwise admitted module and asks one question.
// Together the rows show that an empty allow list admits everything, that a filled one admits its
// entries only, and that a deny list refuses its entries.
TEST(ModuleRulesTest, PlatformTargetAndConfigurationListsRestrictCompilation)
{
	struct FListCase
	{
		const char* Name;
		// A plain function pointer, so the lambdas in the table must not capture anything; they
		// change only the descriptor passed to them.
		void (*Setup)(FModuleDescriptor&);
		const TCHAR* Platform;
		EBuildConfiguration Configuration;
		EBuildTargetType Target;
		bool bExpected;
	};
	// Rows with a mismatch come paired with a row that passes, so a rule that refused everything
	// would be caught too. Platform names match regardless of case: "LINUXSERVER" in the list
	// admits "linuxserver".
	const FListCase Cases[] = {
		{"NoListsAdmitAll", [](FModuleDescriptor&) {}, TEXT("Anything"), EBuildConfiguration::Debug, EBuildTargetType::Game, true},
		{"ExplicitPlatformsWithEmptyAllowListAdmitNone", [](FModuleDescriptor& M) { M.HasExplicitPlatforms = true; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"AllowListIgnoresCase", [](FModuleDescriptor& M) { M.PlatformAllowList = {TEXT("LINUXSERVER")}; }, TEXT("linuxserver"),
			EBuildConfiguration::Development, EBuildTargetType::Server, true},
		{"PlatformNotAllowed", [](FModuleDescriptor& M) { M.PlatformAllowList = {TEXT("Win64")}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"AllowedAndDeniedPlatform", [](FModuleDescriptor& M) {
			 // The same platform stands in both lists. The allow list alone would admit it, so the
			 // expected false shows that being allowed does not lift a denial.
			 M.PlatformAllowList = {TEXT("LinuxServer")};
			 M.PlatformDenyList = {TEXT("LinuxServer")};
		 },
			TEXT("LinuxServer"), EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"DeniedPlatform", [](FModuleDescriptor& M) { M.PlatformDenyList = {TEXT("linuxserver")}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"OtherPlatformDenied", [](FModuleDescriptor& M) { M.PlatformDenyList = {TEXT("Win64")}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, true},
		{"TargetNotAllowed", [](FModuleDescriptor& M) { M.TargetAllowList = {EBuildTargetType::Game}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"TargetAllowed", [](FModuleDescriptor& M) { M.TargetAllowList = {EBuildTargetType::Game, EBuildTargetType::Server}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, true},
		{"TargetDenied", [](FModuleDescriptor& M) { M.TargetDenyList = {EBuildTargetType::Server}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"ConfigurationNotAllowed", [](FModuleDescriptor& M) { M.TargetConfigurationAllowList = {EBuildConfiguration::Shipping}; },
			TEXT("LinuxServer"), EBuildConfiguration::Development, EBuildTargetType::Server, false},
		{"ConfigurationAllowed", [](FModuleDescriptor& M) { M.TargetConfigurationAllowList = {EBuildConfiguration::Shipping}; },
			TEXT("LinuxServer"), EBuildConfiguration::Shipping, EBuildTargetType::Server, true},
		{"ConfigurationDenied", [](FModuleDescriptor& M) { M.TargetConfigurationDenyList = {EBuildConfiguration::Development}; },
			TEXT("LinuxServer"), EBuildConfiguration::Development, EBuildTargetType::Server, false},
		// A list naming a program outranks the host type only for program targets.
		{"ProgramListsIgnoredForOtherTargets", [](FModuleDescriptor& M) { M.ProgramDenyList = {TEXT("Gorvath")}; }, TEXT("LinuxServer"),
			EBuildConfiguration::Development, EBuildTargetType::Server, true},
	};
	for (const FListCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Built anew for each row so that lists from one case can't leak into the next. Runtime is
		// compiled for Game and Server, the target types used above, so an expected false can only
		// come from the lists.
		FModuleDescriptor Module(FName(TEXT("M")), EHostType::Runtime);
		Case.Setup(Module);
		// The last two flags say no developer tools and cooked data, matching the first column of
		// the host type table.
		EXPECT_EQ(Module.IsCompiledInConfiguration(Case.Platform, Case.Configuration, TEXT("Gorvath"), Case.Target, false, true), Case.bExpected);
	}
}

// For a program target, a filled allow list settles the matter by name, ahead of both the deny
// list and the host type. With no allow list a denied name is refused, and otherwise the host type
// decides.
TEST(ModuleRulesTest, ProgramListsDecideForProgramTargets)
{
	struct FProgramCase
	{
		const char* Name;
		EHostType::Type Type;
		// Empty means the list is left unset on the descriptor, which is not the same as a list
		// that lacks the target's name: NotInAllowList is refused although its host type is
		// Program.
		std::vector<const TCHAR*> Allow;
		std::vector<const TCHAR*> Deny;
		// Compared without regard to case: "tool" is found under "Tool", and "TOOL" denies "Tool".
		const TCHAR* TargetName;
		bool bExpected;
	};
	// AllowedEditorModule and NoListsEditorModule form a pair: the Editor type is not compiled for
	// programs by itself, and the allow list alone turns the answer to true. OtherProgramDenied
	// shows that a deny list naming another program leaves the decision to the host type.
	const FProgramCase Cases[] = {
		// Listed in the allow list: compiled whatever the host type says.
		{"AllowedEditorModule", EHostType::Editor, {TEXT("Tool")}, {}, TEXT("tool"), true},
		{"AllowedRuntimeModule", EHostType::Runtime, {TEXT("Tool")}, {}, TEXT("Tool"), true},
		{"NotInAllowList", EHostType::Program, {TEXT("Tool")}, {}, TEXT("Other"), false},
		// The allow list decides alone: the deny list is not consulted.
		{"AllowListBeatsDenyList", EHostType::Program, {TEXT("Tool")}, {TEXT("Tool")}, TEXT("Tool"), true},
		{"DeniedProgram", EHostType::Program, {}, {TEXT("TOOL")}, TEXT("Tool"), false},
		{"DeniedRuntimeAndProgram", EHostType::RuntimeAndProgram, {}, {TEXT("Tool")}, TEXT("Tool"), false},
		{"OtherProgramDenied", EHostType::Program, {}, {TEXT("Other")}, TEXT("Tool"), true},
		{"NoListsEditorModule", EHostType::Editor, {}, {}, TEXT("Tool"), false},
	};
	for (const FProgramCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FModuleDescriptor Module(FName(TEXT("M")), Case.Type);
		// The row holds bare string pointers, so the names are added to the descriptor's list one
		// by one.
		for (const TCHAR* Name : Case.Allow)
		{
			Module.ProgramAllowList.Add(Name);
		}
		for (const TCHAR* Name : Case.Deny)
		{
			Module.ProgramDenyList.Add(Name);
		}
		EXPECT_EQ(Module.IsCompiledInConfiguration(TEXT("LinuxServer"), EBuildConfiguration::Development, Case.TargetName,
					  EBuildTargetType::Program, false, true),
			Case.bExpected);
	}

	// The earlier lists still apply before the program lists.
	FModuleDescriptor Module(FName(TEXT("M")), EHostType::Editor);
	// By itself this list would admit the Editor module for "Tool", as the AllowedEditorModule row
	// shows; the denied platform set next has to win over it.
	Module.ProgramAllowList = {TEXT("Tool")};
	Module.PlatformDenyList = {TEXT("LinuxServer")};
	EXPECT_FALSE(Module.IsCompiledInConfiguration(TEXT("LinuxServer"), EBuildConfiguration::Development, TEXT("Tool"),
		EBuildTargetType::Program, false, true));
}

// Spells out the Server and Client columns for the two one-sided host types. Each is checked on
// its own side and on the opposite one, so a rule that admitted both sides or neither would fail.
TEST(ModuleRulesTest, ServerAndClientModulesAreCompiledForTheirSideOnly)
{
	const FModuleDescriptor Server(FName(TEXT("S")), EHostType::ServerOnly);
	const FModuleDescriptor Client(FName(TEXT("C")), EHostType::ClientOnly);
	// Fixes everything but the module and the target type, so the four checks differ in nothing
	// else.
	auto Compiled = [](const FModuleDescriptor& Module, EBuildTargetType Target) {
		return Module.IsCompiledInConfiguration(TEXT("LinuxServer"), EBuildConfiguration::Development, TEXT("Gorvath"), Target, false, true);
	};
	EXPECT_TRUE(Compiled(Server, EBuildTargetType::Server));
	EXPECT_FALSE(Compiled(Server, EBuildTargetType::Client));
	EXPECT_TRUE(Compiled(Client, EBuildTargetType::Client));
	EXPECT_FALSE(Compiled(Client, EBuildTargetType::Server));
}

// Here the descriptor gathers platform, configuration, target type and flags from the process
// instead of taking them as arguments. The test changes one fact or one list at a time and sees
// whether the answer follows.
TEST(ModuleRulesTest, CurrentConfigurationIsThisServerBuild)
{
	FModuleDescriptor Module(FName(TEXT("M")), EHostType::Runtime);
	EXPECT_TRUE(Module.IsCompiledInCurrentConfiguration());

	// The running platform is LinuxServer.
	Module.PlatformAllowList = {TEXT("LinuxServer")};
	EXPECT_TRUE(Module.IsCompiledInCurrentConfiguration());
	// Names are compared whole: "Linux" is only the beginning of "LinuxServer" and does not admit
	// it.
	Module.PlatformAllowList = {TEXT("Linux")};
	EXPECT_FALSE(Module.IsCompiledInCurrentConfiguration());
	// Without this the list would go on refusing the platform and hide what the configuration
	// checks below are meant to show.
	Module.PlatformAllowList.Reset();

	// The configuration and target type come from the app's build facts.
	Module.TargetConfigurationDenyList = {EBuildConfiguration::Shipping};
	// Denying Shipping does not touch this Development build. The same descriptor is refused once
	// the app reports Shipping, so the configuration is looked up at each call and not stored in
	// the descriptor.
	EXPECT_TRUE(Module.IsCompiledInCurrentConfiguration());
	FApp::SetBuildConfiguration(EBuildConfiguration::Shipping);
	EXPECT_FALSE(Module.IsCompiledInCurrentConfiguration());
	// Put back before the next checks, which are meant to depend on the target type and not on the
	// configuration.
	FApp::SetBuildConfiguration(EBuildConfiguration::Development);

	const FModuleDescriptor Client(FName(TEXT("C")), EHostType::ClientOnly);
	EXPECT_FALSE(Client.IsCompiledInCurrentConfiguration());
	// The descriptor is const and unchanged, so the switch from false to true comes from the app's
	// target type alone.
	FApp::SetBuildTargetType(EBuildTargetType::Client);
	EXPECT_TRUE(Client.IsCompiledInCurrentConfiguration());

	// Cooked data and no developer tools.
	EXPECT_TRUE(FModuleDescriptor(FName(TEXT("K")), EHostType::CookedOnly).IsCompiledInCurrentConfiguration());
	// The target type is still Client at this point, but that doesn't matter: with cooked data and
	// no tools, CookedOnly has '1' and UncookedOnly and DeveloperTool have '0' in every target
	// column.
	EXPECT_FALSE(FModuleDescriptor(FName(TEXT("U")), EHostType::UncookedOnly).IsCompiledInCurrentConfiguration());
	EXPECT_FALSE(FModuleDescriptor(FName(TEXT("T")), EHostType::DeveloperTool).IsCompiledInCurrentConfiguration());
}

// Asks each descriptor twice, outside and inside a commandlet, and compares both answers with the
// table.
TEST(ModuleRulesTest, HostTypeDecidesWhetherAModuleIsLoadedInThisBuild)
{
	for (const FLoadedCase& Case : LoadedCases)
	{
		SCOPED_TRACE(static_cast<int>(Case.Type));
		const FModuleDescriptor Module(FName(TEXT("M")), Case.Type);
		PRIVATE_GIsRunningCommandlet = false;
		EXPECT_EQ(Module.IsLoadedInCurrentConfiguration(), Case.bLoaded);
		// The flag is switched on the same descriptor between two calls, so the answer has to be
		// worked out each time. RuntimeNoCommandlet goes from true to false here.
		PRIVATE_GIsRunningCommandlet = true;
		EXPECT_EQ(Module.IsLoadedInCurrentConfiguration(), Case.bLoadedInCommandlet);
	}
	// The flag is global; left on, it would make later tests run as a commandlet and skip the
	// NoCommandlet modules.
	PRIVATE_GIsRunningCommandlet = false;
}

// Runtime modules are otherwise loaded in this build. Explicit platforms with an empty allow list
// admit no platform, so the module isn't compiled, and the load decision has to respect that.
TEST(ModuleRulesTest, ModuleNotCompiledIsNeverLoaded)
{
	FModuleDescriptor Module(FName(TEXT("M")), EHostType::Runtime);
	Module.HasExplicitPlatforms = true;
	EXPECT_FALSE(Module.IsCompiledInCurrentConfiguration());
	EXPECT_FALSE(Module.IsLoadedInCurrentConfiguration());
}

// With a program target, the name of the running build target is looked up in the program lists,
// and the result decides about loading as well as compiling.
TEST(ModuleRulesTest, ProgramTargetLoadsByTheBuildTargetName)
{
	// Must come before the checks, since each of them reads the target type from the app.
	FApp::SetBuildTargetType(EBuildTargetType::Program);

	// Listed: loaded whatever the host type, even one this build never loads.
	FModuleDescriptor Listed(FName(TEXT("L")), EHostType::Editor);
	Listed.ProgramAllowList = {TEXT("gorvath")};
	EXPECT_TRUE(Listed.IsLoadedInCurrentConfiguration());

	// RuntimeAndProgram loads here without lists, as checked below, so the refusal comes from the
	// allow list naming only another program.
	FModuleDescriptor Other(FName(TEXT("O")), EHostType::RuntimeAndProgram);
	Other.ProgramAllowList = {TEXT("Tool")};
	EXPECT_FALSE(Other.IsLoadedInCurrentConfiguration());

	// The same host type again, now refused because the deny list holds this build's target name.
	FModuleDescriptor Denied(FName(TEXT("D")), EHostType::RuntimeAndProgram);
	Denied.ProgramDenyList = {TEXT("Gorvath")};
	EXPECT_FALSE(Denied.IsLoadedInCurrentConfiguration());

	// Without lists the host type decides: compiled for programs and loaded here.
	EXPECT_TRUE(FModuleDescriptor(FName(TEXT("R")), EHostType::RuntimeAndProgram).IsLoadedInCurrentConfiguration());
	// Runtime has '0' in the Program column of the host type table: not compiled for programs,
	// hence not loaded.
	EXPECT_FALSE(FModuleDescriptor(FName(TEXT("P")), EHostType::Runtime).IsLoadedInCurrentConfiguration());
}

// The eight descriptors cover each way through the loader: one loads, three are skipped for their
// phase, host type or being loaded already, and four fail for different reasons. Skipped modules
// must leave no entry in the map.
TEST(ModuleRulesTest, LoadModulesForPhaseLoadsOnlyWhatBelongsAndRecordsEveryFailure)
{
	RegisterModule(TEXT("Loads"), EModuleLoadResult::Success);
	RegisterModule(TEXT("LaterPhase"), EModuleLoadResult::Success);
	RegisterModule(TEXT("EditorOnly"), EModuleLoadResult::Success);
	RegisterModule(TEXT("AlreadyLoaded"), EModuleLoadResult::Success);
	RegisterModule(TEXT("Incompatible"), EModuleLoadResult::FileIncompatible);
	RegisterModule(TEXT("NotLoadable"), EModuleLoadResult::CouldNotBeLoadedByOS);
	RegisterModule(TEXT("NoObject"), EModuleLoadResult::FailedToInitialize);
	// Loaded in advance so that the phase meets a module that is already there. The fatal
	// assertion ends the test at once, because the later checks would mean nothing without it.
	ASSERT_NE(FModuleManager::Get().LoadModule(FName(TEXT("AlreadyLoaded"))), nullptr);

	// The order matters: new failures are expected in the map in the order in which their modules
	// stand here.
	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Loads")), EHostType::Runtime, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("Incompatible")), EHostType::Runtime, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("LaterPhase")), EHostType::Runtime, ELoadingPhase::PostDefault);
	Modules.Emplace(FName(TEXT("EditorOnly")), EHostType::Editor, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("AlreadyLoaded")), EHostType::Runtime, ELoadingPhase::Default);
	// Never registered, so the manager can't find it and the outcome is FileNotFound.
	Modules.Emplace(FName(TEXT("Missing")), EHostType::ServerOnly, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("NotLoadable")), EHostType::Runtime, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("NoObject")), EHostType::CookedOnly, ELoadingPhase::Default);

	// The caller's map is added to: an entry of another module stays, one of
	// the same name is replaced in place.
	TMap<FName, EModuleLoadResult> Failures;
	Failures.Add(FName(TEXT("Earlier")), EModuleLoadResult::FileNotFound);
	// Starts as FailedToInitialize, which prints as 4. Afterwards the entry must read "Missing=1"
	// and still stand second, ahead of the new failures.
	Failures.Add(FName(TEXT("Missing")), EModuleLoadResult::FailedToInitialize);

	FCountingFeedbackContext Progress;
	{
		// The inner block ends the guard right after the call, so the checks below already run
		// with the earlier context in place.
		FScopedGWarn Installed(&Progress);
		FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Default, Modules, Failures);
	}

	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("Loads"))));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("LaterPhase"))));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("EditorOnly"))));
	EXPECT_EQ(FailureList(Failures), (std::vector<std::string>{"Earlier=1", "Missing=1", "Incompatible=2", "NotLoadable=3", "NoObject=4"}));

	// One task sized by the list, one frame per module (skipped ones too), no dialog.
	EXPECT_EQ(Progress.NumStarted, 1);
	// The total equals the number of descriptors in the list, not the number that end up being
	// loaded; frame and total therefore agree at 8.
	EXPECT_FLOAT_EQ(Progress.LastTotalWork, 8.0f);
	EXPECT_EQ(Progress.NumFrames, 8);
	EXPECT_EQ(Progress.NumFinished, 1);
	EXPECT_EQ(Progress.NumDialogs, 0);
	// A task still active here would mean that the loader left it open after returning.
	EXPECT_FALSE(Progress.IsSlowTaskActive());
}

// None of the three modules is due: one belongs to a later phase, one is loaded already and one is
// for the editor. Skipping is no failure, so the map must stay empty.
TEST(ModuleRulesTest, LoadModulesForPhaseSkipsWithoutTouchingTheMap)
{
	RegisterModule(TEXT("LaterPhase"), EModuleLoadResult::Success);
	RegisterModule(TEXT("Loaded"), EModuleLoadResult::Success);
	RegisterModule(TEXT("EditorOnly"), EModuleLoadResult::Success);
	ASSERT_NE(FModuleManager::Get().LoadModule(FName(TEXT("Loaded"))), nullptr);

	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("LaterPhase")), EHostType::Runtime, ELoadingPhase::PostEngineInit);
	Modules.Emplace(FName(TEXT("Loaded")), EHostType::Runtime, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("EditorOnly")), EHostType::Editor, ELoadingPhase::Default);

	TMap<FName, EModuleLoadResult> Failures;
	FCountingFeedbackContext Progress;
	{
		FScopedGWarn Installed(&Progress);
		FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Default, Modules, Failures);
	}
	EXPECT_TRUE(Failures.IsEmpty());
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("LaterPhase"))));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("EditorOnly"))));
	// Progress moves once per descriptor even though this call loads nothing; otherwise the task
	// would stop short of its total.
	EXPECT_EQ(Progress.NumFrames, 3);

	// An empty list opens and closes its task without frames.
	FCountingFeedbackContext Empty;
	{
		// A fresh context keeps the counts of the first call out of these numbers.
		FScopedGWarn Installed(&Empty);
		FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Default, TArray<FModuleDescriptor>(), Failures);
	}
	EXPECT_EQ(Empty.NumStarted, 1);
	EXPECT_EQ(Empty.NumFrames, 0);
	EXPECT_EQ(Empty.NumFinished, 1);
}

// The phase loader applies the same commandlet rule as the single load decision. Plain is loaded
// as a control, so the test can't pass merely because nothing was loaded.
TEST(ModuleRulesTest, CommandletSkipsNoCommandletModules)
{
	RegisterModule(TEXT("Plain"), EModuleLoadResult::Success);
	RegisterModule(TEXT("NotInCommandlet"), EModuleLoadResult::Success);
	// Set before the loader runs, because the flag is read while it decides about each module.
	PRIVATE_GIsRunningCommandlet = true;

	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Plain")), EHostType::Runtime, ELoadingPhase::Default);
	Modules.Emplace(FName(TEXT("NotInCommandlet")), EHostType::RuntimeNoCommandlet, ELoadingPhase::Default);
	TMap<FName, EModuleLoadResult> Failures;
	FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Default, Modules, Failures);

	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("Plain"))));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("NotInCommandlet"))));
	// A module left out because of the commandlet rule counts as skipped, not as failed.
	EXPECT_TRUE(Failures.IsEmpty());
	PRIVATE_GIsRunningCommandlet = false;
}

// Loading must not depend on someone listening to its progress, so the module still has to load
// while GWarn is null.
TEST(ModuleRulesTest, LoadModulesForPhaseWorksWithoutAFeedbackContext)
{
	RegisterModule(TEXT("Loads"), EModuleLoadResult::Success);
	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Loads")), EHostType::Runtime, ELoadingPhase::Default);
	TMap<FName, EModuleLoadResult> Failures;
	// Declared in the test's own scope, so GWarn stays null for the call and is restored when the
	// test ends.
	FScopedGWarn NoContext(nullptr);
	FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Default, Modules, Failures);
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("Loads"))));
}

// The check returns false when at least one module meant for this process is stale or can't be
// found, and appends the names of those modules to the caller's array. Modules for other targets
// don't count, however stale they are.
TEST(ModuleRulesTest, CheckModuleCompatibilityListsStaleModulesBuiltForThisProcess)
{
	RegisterModule(TEXT("Fresh"), EModuleLoadResult::Success);
	RegisterModule(TEXT("Stale"), EModuleLoadResult::FileIncompatible);
	RegisterModule(TEXT("StaleEditor"), EModuleLoadResult::FileIncompatible);

	TArray<FString> Incompatible;
	Incompatible.Add(TEXT("Earlier"));
	// An empty list has nothing stale in it, so the result is true and the name put in beforehand
	// stays the only one.
	EXPECT_TRUE(FModuleDescriptor::CheckModuleCompatibility(TArray<FModuleDescriptor>(), Incompatible));
	EXPECT_EQ(Incompatible.Num(), 1);

	TArray<FModuleDescriptor> Modules;
	Modules.Emplace(FName(TEXT("Fresh")), EHostType::Runtime);
	Modules.Emplace(FName(TEXT("Stale")), EHostType::Runtime);
	// Not built for a server: not checked.
	Modules.Emplace(FName(TEXT("StaleEditor")), EHostType::Editor);
	// Nowhere to be found: not up to date.
	Modules.Emplace(FName(TEXT("Nowhere")), EHostType::ServerOnly);
	// Of the four modules, Fresh passes and StaleEditor is left out, so Stale and Nowhere are
	// appended behind "Earlier" in list order.
	EXPECT_FALSE(FModuleDescriptor::CheckModuleCompatibility(Modules, Incompatible));
	std::vector<std::string> Names;
	for (const FString& Name : Incompatible)
	{
		Names.push_back(Name.ToUtf8());
	}
	EXPECT_EQ(Names, (std::vector<std::string>{"Earlier", "Stale", "Nowhere"}));

	// A separate array, since the first one already holds names and could not show that a
	// successful check adds none.
	TArray<FString> None;
	TArray<FModuleDescriptor> FreshOnly;
	FreshOnly.Emplace(FName(TEXT("Fresh")), EHostType::Runtime);
	EXPECT_TRUE(FModuleDescriptor::CheckModuleCompatibility(FreshOnly, None));
	EXPECT_TRUE(None.IsEmpty());
}
