// Resolving one plugin request with its dependencies, and what a failed
// request does: the fatal line of an unattended run, or the questions of an
// interactive one.

#include "PluginTestHelpers.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/ProjectsLog.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/MessageDialog.h"
#include "PluginResolution.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using PluginTests::AsPlugin;
using PluginTests::Descriptor;
using PluginTests::FInstall;
using Probe = FPluginManagerProbe;

namespace
{
	// Builds the "Plugins" member for Descriptor from a comma-separated run of JSON objects. It
	// has no trailing comma, so a caller that adds a second member has to put ",\n" in between, as
	// UsesBanned does.
	std::string Dependencies(const std::string& References)
	{
		return "\t\"Plugins\": [ " + References + " ]";
	}

	// The names in SelectedPlugins, in map order.
	std::string SelectedNames(const FSelectedPlugins& Selected)
	{
		// The separator goes in front of a name once the text is non-empty, so A and B give "A B"
		// and an empty selection gives "". The skip tests compare with that empty text.
		std::string Text;
		for (const auto& Entry : Selected)
		{
			Text += (Text.empty() ? "" : " ") + Entry.Key.ToUtf8();
		}
		return Text;
	}

	// The baseline target, which tests copy and then change in one field. Project is kept as a
	// pointer, so the descriptor passed in has to outlive the target. Null means no project, and
	// the enterprise rule then lets plugins through, unlike a project that is not an enterprise
	// one.
	FPluginResolutionTarget ServerTarget(const FProjectDescriptor* Project = nullptr)
	{
		FPluginResolutionTarget Target;
		Target.Project = Project;
		Target.TargetName = TEXT("Gorvath");
		Target.PlatformName = TEXT("LinuxServer");
		Target.Configuration = EBuildConfiguration::Development;
		Target.TargetType = EBuildTargetType::Server;
		return Target;
	}

	// Carries the return value and both output arguments of one resolver call. Failure.Reference
	// is a pointer to a reference descriptor, not a copy, so it is only good while that descriptor
	// lives.
	struct FResolution
	{
		bool bResolved = false;
		FPluginResolutionFailure Failure;
		FSelectedPlugins Selected;
	};

	// Starts from an empty selection, so no call is cut short by what an earlier one selected. The
	// manager's own plugin map is passed as mutable, however, so a version promoted by one call is
	// still current in the next. When the request itself fails and Failure.Reference is to be
	// read, pass a named reference, because a temporary is gone after the statement.
	FResolution Resolve(FPluginManager& Manager, const FPluginReferenceDescriptor& Reference,
		const FPluginResolutionTarget& Target = ServerTarget())
	{
		FResolution Result;
		Result.bResolved = ResolvePluginForTarget(Reference, Target, Probe::MutableMap(Manager), Result.Selected, Result.Failure);
		return Result;
	}
}

// A asks for B and C, and B asks for A and D. Going level by level, the walk takes A, then B and
// C, then D, while a depth-first walk would reach D before C. B's reference back to A must not
// start a second round.
TEST(PluginEnabling, DependenciesAreWalkedBreadthFirstAndCyclesEnd)
{
	FInstall Install;
	Install.Write("Game/Plugins/A/A.kplugin", Descriptor(1, Dependencies(R"({ "Name": "B", "Enabled": true }, { "Name": "C", "Enabled": true })")));
	Install.Write("Game/Plugins/B/B.kplugin", Descriptor(1, Dependencies(R"({ "Name": "A", "Enabled": true }, { "Name": "D", "Enabled": true })")));
	Install.Write("Game/Plugins/C/C.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/D/D.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();

	const FResolution Result = Resolve(*Manager, FPluginReferenceDescriptor(TEXT("A"), true));
	EXPECT_TRUE(Result.bResolved);
	EXPECT_EQ(SelectedNames(Result.Selected), "A B C D");
	// A successful walk leaves the failure at its initial code, so the code alone tells success
	// from failure here.
	EXPECT_EQ(Result.Failure.Code, EConfigurePluginResultCode::NoResult);

	// A plugin already selected returns at once; another explicit version is reported.
	FSelectedPlugins Selected = Result.Selected;
	FPluginResolutionFailure Failure;
	// The lower-case name has to find the plugin "B", so lookup ignores case. The log line
	// expected below keeps the spelling of the request.
	FPluginReferenceDescriptor Again(TEXT("b"), true);
	// B is installed as version 1, so asking for 4 is a mismatch. For a plugin that is already
	// selected this is only logged: the call still succeeds and the selection stays at four.
	Again.Version = 4;
	FLogCapture Log;
	EXPECT_TRUE(ResolvePluginForTarget(Again, ServerTarget(), Probe::MutableMap(*Manager), Selected, Failure));
	EXPECT_TRUE(Log.Contains(TEXT("Requested explicit version (v4) of plugin 'b', but a different version (v1) was already enabled by another source.")));
	EXPECT_EQ(Selected.Num(), 4);
}

// The three references of Host take three different paths: Gone is missing but optional and is
// passed over, Off is disabled and is passed over, and Present is selected. Only then does the
// walk reach Present's own dependency Lost, which is missing and required, and fail.
TEST(PluginEnabling, MissingOptionalAndDisabledReferences)
{
	FInstall Install;
	Install.Write("Game/Plugins/Host/Host.kplugin",
		Descriptor(1, Dependencies(R"({ "Name": "Gone", "Enabled": true, "Optional": true }, { "Name": "Off", "Enabled": false }, { "Name": "Present", "Enabled": true })")));
	Install.Write("Game/Plugins/Present/Present.kplugin", Descriptor(1, Dependencies(R"({ "Name": "Lost", "Enabled": true })")));
	const auto Manager = Install.Discover();

	// The "Ignoring plugin" line is written at Verbose, so the category has to be opened up before
	// the resolver runs.
	LogPluginManager.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	const FResolution Result = Resolve(*Manager, FPluginReferenceDescriptor(TEXT("Host"), true));
	EXPECT_FALSE(Result.bResolved);
	// The failure names the missing dependency, not the plugin asked for.
	EXPECT_EQ(Result.Failure.Code, EConfigurePluginResultCode::PluginNotFound);
	// An assertion that stops the test, because the next line dereferences the pointer.
	ASSERT_NE(Result.Failure.Reference, nullptr);
	EXPECT_EQ(Result.Failure.Reference->Name.ToUtf8(), "Lost");
	// What was resolved before the failure stays selected.
	EXPECT_EQ(SelectedNames(Result.Selected), "Host Present");
	EXPECT_TRUE(Log.Contains(TEXT("Ignored optional reference to 'Gone' plugin; plugin was not found.")));
	EXPECT_TRUE(Log.Contains(TEXT("Ignoring plugin 'Off' for platform/configuration")));

	// A disabled request never fails, even for a plugin nobody has.
	EXPECT_TRUE(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("Nobody"), false)).bResolved);
	// The failure points at the first reference itself.
	const FPluginReferenceDescriptor Nobody(TEXT("Nobody"), true);
	// Nobody is a named variable so that its address is still valid when it is compared. The check
	// is on identity, not on equal names.
	const FResolution Missing = Resolve(*Manager, Nobody);
	EXPECT_FALSE(Missing.bResolved);
	EXPECT_EQ(Missing.Failure.Reference, &Nobody);
}

// Multi is installed twice under different parent folders, as versions 1 and 2, and the manager
// keeps both. A request for an explicit version makes that version the current one, unless another
// version is already enabled.
TEST(PluginEnabling, ExplicitVersionsArePromotedUnlessAnotherIsEnabled)
{
	FInstall Install;
	Install.Write("Game/Plugins/A/Multi/Multi.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/B/Multi/Multi.kplugin", Descriptor(2));
	const auto Manager = Install.Discover();
	FPluginReferenceDescriptor WantsOne(TEXT("Multi"), true);
	WantsOne.Version = 1;

	const FResolution Promoted = Resolve(*Manager, WantsOne);
	// Must stop the test on failure, since FindChecked below requires the entry to exist.
	ASSERT_TRUE(Promoted.bResolved);
	EXPECT_EQ(Promoted.Selected.FindChecked(FString(TEXT("Multi")))->Descriptor.Version, 1);
	// The promotion is written to the manager's map and not just to the selection, so a lookup by
	// name now returns version 1 as well.
	EXPECT_EQ(Manager->FindPluginByName("Multi")->GetDescriptor().Version, 1);

	// Now version 1 is current and enabled: version 2 cannot take over.
	AsPlugin(Manager->FindPluginByName("Multi")).bEnabled = true;
	// The enabled flag on version 1 is what blocks this request. Without it, version 2 would be
	// promoted the way version 1 was above.
	FPluginReferenceDescriptor WantsTwo(TEXT("Multi"), true);
	WantsTwo.Version = 2;
	FLogCapture Log;
	const FResolution Refused = Resolve(*Manager, WantsTwo);
	EXPECT_FALSE(Refused.bResolved);
	// A refused switch uses the same code as a plugin that does not exist, although version 2 is
	// installed. Only the log line, which gives both versions and both descriptor paths, tells the
	// two situations apart.
	EXPECT_EQ(Refused.Failure.Code, EConfigurePluginResultCode::PluginNotFound);
	EXPECT_TRUE(Log.Contains(FString::Printf(
		TEXT("A different version of the Multi plugin (v1 : '%s') is already enabled. Cannot switch to v2 (%s) while another version is active."),
		*Install.Path("Game/Plugins/A/Multi/Multi.kplugin"), *Install.Path("Game/Plugins/B/Multi/Multi.kplugin"))));
	// With the reference optional, the same refusal no longer fails the request.
	WantsTwo.Optional = true;
	EXPECT_TRUE(Resolve(*Manager, WantsTwo).bResolved);

	FPluginReferenceDescriptor WantsNine(TEXT("Multi"), true);
	// Only versions 1 and 2 exist, so 9 cannot be met at all. The code is not checked here; the
	// log line is what separates a missing version from a refused switch.
	WantsNine.Version = 9;
	const FResolution NotThere = Resolve(*Manager, WantsNine);
	EXPECT_FALSE(NotThere.bResolved);
	EXPECT_TRUE(Log.Contains(TEXT("Failed to find specific version (v9) of plugin 'Multi'. Other versions exist, but the explicit version requested was missing.")));
}

// Uses the selection to see whether a rule applied, because a skipped plugin leaves it empty
// without failing the request. Most rules are tried from both sides, once where the plugin is
// dropped and once where it is let through.
TEST(PluginEnabling, PlatformProgramAndEnterpriseRulesSkipPlugins)
{
	FInstall Install;
	Install.Write("Game/Plugins/WindowsOnly/WindowsOnly.kplugin", Descriptor(1, "\t\"SupportedTargetPlatforms\": [ \"Win64\" ]"));
	// This list matters only when the target is a program. The same plugin is dropped for the
	// program Gorvath but selected for the server target further down.
	Install.Write("Game/Plugins/ForTools/ForTools.kplugin", Descriptor(1, "\t\"SupportedPrograms\": [ \"Packer\" ]"));
	// Having no program list does not mean "any program": for a program target this plugin is left
	// out.
	Install.Write("Game/Plugins/NoPrograms/NoPrograms.kplugin", Descriptor(1));
	// Written in lower case while the target is called "Gorvath", so the match with the target
	// name has to ignore case.
	Install.Write("Game/Plugins/ForGorvath/ForGorvath.kplugin", Descriptor(1, "\t\"SupportedPrograms\": [ \"gorvath\" ]"));
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();

	// Skipped plugins are not failures; they are just not selected.
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("WindowsOnly"), true)).Selected), "");
	// A changed copy of the baseline. Skipping the platform checks is the only difference, so
	// WindowsOnly is selected although LinuxServer is not in its list.
	FPluginResolutionTarget Lenient = ServerTarget();
	Lenient.bSkipPlatformSupportChecks = true;
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("WindowsOnly"), true), Lenient).Selected), "WindowsOnly");

	// Still named "Gorvath", and that name is what the program lists are compared with once the
	// type is Program.
	FPluginResolutionTarget Program = ServerTarget();
	Program.TargetType = EBuildTargetType::Program;
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("ForTools"), true), Program).Selected), "");
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("NoPrograms"), true), Program).Selected), "");
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("ForGorvath"), true), Program).Selected), "ForGorvath");
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("ForTools"), true)).Selected), "ForTools");

	// A default descriptor counts as a project that is not an enterprise one. Both descriptors are
	// named variables because the targets hold their addresses.
	FProjectDescriptor Plain;
	FProjectDescriptor Enterprise;
	Enterprise.bEnterprise = true;
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("BigCo"), true), ServerTarget(&Plain)).Selected), "");
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("BigCo"), true), ServerTarget(&Enterprise)).Selected), "BigCo");
	EXPECT_EQ(SelectedNames(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("BigCo"), true)).Selected), "BigCo");
}

// Two kinds of dependency fail the request even though the plugin they name is installed. Both
// rules concern references between plugins, so asking directly for the sealed plugin still works.
TEST(PluginEnabling, SealedAndDisallowedDependenciesFail)
{
	FInstall Install;
	Install.Write("Game/Plugins/Sealed/Sealed.kplugin", Descriptor(1, "\t\"Sealed\": true"));
	Install.Write("Game/Plugins/Banned/Banned.kplugin", Descriptor(1));
	// Even a disabled, optional reference to a sealed plugin fails.
	Install.Write("Game/Plugins/UsesSealed/UsesSealed.kplugin",
		Descriptor(1, Dependencies(R"({ "Name": "Sealed", "Enabled": false, "Optional": true })")));
	// The plugin depends on "banned" and disallows "BANNED", while the installed plugin is
	// "Banned". The three spellings show that the rule ignores case.
	Install.Write("Game/Plugins/UsesBanned/UsesBanned.kplugin",
		Descriptor(1, Dependencies(R"({ "Name": "banned", "Enabled": true })") + ",\n\t\"DisallowedPlugins\": [ \"BANNED\" ]"));
	// A disallowed name that is not installed is no obstacle.
	Install.Write("Game/Plugins/Careful/Careful.kplugin", Descriptor(1, "\t\"DisallowedPlugins\": [ \"Ghost\" ]"));
	const auto Manager = Install.Discover();

	const FResolution Sealed = Resolve(*Manager, FPluginReferenceDescriptor(TEXT("UsesSealed"), true));
	EXPECT_FALSE(Sealed.bResolved);
	// The sealed rule has to be applied before the Enabled and Optional flags are looked at.
	// Otherwise this disabled, optional reference would just be passed over and the request would
	// succeed.
	EXPECT_EQ(Sealed.Failure.Code, EConfigurePluginResultCode::SealedDependency);
	EXPECT_EQ(Sealed.Failure.Reference->Name.ToUtf8(), "Sealed");

	const FResolution Banned = Resolve(*Manager, FPluginReferenceDescriptor(TEXT("UsesBanned"), true));
	EXPECT_FALSE(Banned.bResolved);
	EXPECT_EQ(Banned.Failure.Code, EConfigurePluginResultCode::DisallowedDependency);
	// The failure gives the name as the dependency wrote it, neither as the plugin is installed
	// nor as the disallow list spells it.
	EXPECT_EQ(Banned.Failure.Reference->Name.ToUtf8(), "banned");

	EXPECT_TRUE(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("Careful"), true)).bResolved);
	// Enabling the sealed plugin itself is fine.
	EXPECT_TRUE(Resolve(*Manager, FPluginReferenceDescriptor(TEXT("Sealed"), true)).bResolved);
}

// In an unattended run nobody can answer a question, so ConfigureOne must end the process with the
// reason instead of returning. Each request runs in a child process of its own, and the parent
// checks how it ended and what it printed.
TEST(PluginEnablingDeathTest, UnattendedRunEndsWithTheReason)
{
	// In this style the child starts the test program afresh and runs up to the death statement,
	// instead of carrying on from a fork. This is the dependable choice when the process may have
	// other threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Message is used as a regular expression that has to match somewhere in the child's error
	// output. A full stop in it therefore matches any character, and new texts with brackets or
	// other special characters need escaping.
	struct FCase
	{
		const char* Request;
		const char* Message;
	};
	// For a missing dependency the text names the missing plugin, Lost, and not Needy which was
	// asked for. The sealed and disallowed texts name the requested plugin first and then the
	// dependency.
	const FCase Cases[] = {
		{"Needy", "This project requires the 'Lost' plugin. Install it and try again, or remove it from the project's required plugin list."},
		{"UsesSealed", "This project requires the 'UsesSealed' plugin, which has an illegal dependency on the sealed plugin 'Sealed'."},
		{"UsesBanned", "This project requires the 'UsesBanned' plugin, which has a disallowed dependency on the plugin 'Banned'."},
	};
	for (const FCase& Case : Cases)
	{
		// Passes only if the statement ends the process with a failure and the message matches; a
		// normal return from ConfigureOne fails the test. The whole setup is inside the statement,
		// so the install, the manager and the unattended flag belong to the child and leave the
		// parent untouched. All plugins are installed in every case, and only the request differs.
		EXPECT_DEATH(
			{
				FInstall Install;
				Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, Dependencies(R"({ "Name": "Lost", "Enabled": true })")));
				Install.Write("Game/Plugins/Sealed/Sealed.kplugin", Descriptor(1, "\t\"Sealed\": true"));
				Install.Write("Game/Plugins/Banned/Banned.kplugin", Descriptor(1));
				Install.Write("Game/Plugins/UsesSealed/UsesSealed.kplugin", Descriptor(1, Dependencies(R"({ "Name": "Sealed", "Enabled": true })")));
				Install.Write("Game/Plugins/UsesBanned/UsesBanned.kplugin",
					Descriptor(1, Dependencies(R"({ "Name": "Banned", "Enabled": true })") + ",\n\t\"DisallowedPlugins\": [ \"Banned\" ]"));
				FApp::SetUnattended(true);
				const auto Manager = Install.Discover();
				FPluginManager::FSelectedPlugins Selected;
				Probe::ConfigureOne(*Manager, FPluginReferenceDescriptor(FString(Case.Request), true), Selected);
			},
			Case.Message);
	}
}

// Answering yes turns a failed request into a successful one: the project's entry for Needy is
// switched off and the run goes on without it.
TEST(PluginEnabling, InteractiveRunCanSwitchTheRequestingPluginOffInTheProject)
{
	FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Needy", "Enabled": true } ] })");
	// Helper is listed before Lost, so it has already been resolved when the walk fails. That
	// gives the empty selection checked at the end its meaning: the partial result must be
	// dropped, unlike in the bare resolver, which keeps it.
	Install.Write("Game/Plugins/Needy/Needy.kplugin", Descriptor(1, Dependencies(R"({ "Name": "Helper", "Enabled": true }, { "Name": "Lost", "Enabled": true })")));
	Install.Write("Game/Plugins/Helper/Helper.kplugin", Descriptor(1));
	// Without this a failed request could end the process instead of asking. It is set before the
	// manager is used, as in the other interactive tests.
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();

	// Supplies the answer and records what was shown. It has to be in scope while ConfigureOne
	// runs.
	FScopedMessageDialogScript Dialog({EAppReturnType::Yes});
	FLogCapture Log;
	FPluginManager::FSelectedPlugins Selected;
	// True means that the run may continue, not that Needy was enabled.
	EXPECT_TRUE(Probe::ConfigureOne(*Manager, FPluginReferenceDescriptor(TEXT("Needy"), true), Selected));
	// Stops the test if no dialog was shown, since the lines below index the first one.
	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	FilesTests::ExpectText(Dialog.GetShown()[0].Message, "PluginManager", "DisablePluginMessage_MissingDependency",
		"This project requires the 'Needy' plugin, which has a missing dependency on the 'Lost' plugin.\n\nWould you like to disable it?\n\n"
		"If you do, you will no longer be able to open any assets created with it. If not, the application will close.");
	FilesTests::ExpectText(Dialog.GetShown()[0].Title, "PluginManager", "DisablePluginCaption", "Missing Plugin");
	EXPECT_TRUE(Log.Contains(TEXT("Disabled plugin 'Needy' due to missing plugin 'Lost', continuing.")));
	// Switched off in the project, and nothing of the failed walk is enabled in this run.
	const FProjectDescriptor* Project = IProjectManager::Get().GetCurrentProject();
	// The entry stays in the list with Enabled set to false; it is not removed.
	ASSERT_EQ(Project->Plugins.Num(), 1);
	EXPECT_FALSE(Project->Plugins[0].Enabled);
	EXPECT_EQ(Selected.Num(), 0);
}

// The counterpart of the accepted question: after a no, the request fails and one error is logged.
// It uses a sealed dependency, which has a caption of its own, different from the one for a
// missing plugin.
TEST(PluginEnabling, InteractiveRefusalAbortsTheRequest)
{
	FInstall Install;
	Install.Write("Game/Plugins/UsesSealed/UsesSealed.kplugin", Descriptor(1, Dependencies(R"({ "Name": "Sealed", "Enabled": true })")));
	Install.Write("Game/Plugins/Sealed/Sealed.kplugin", Descriptor(1, "\t\"Sealed\": true"));
	FApp::SetUnattended(false);
	const auto Manager = Install.Discover();

	FScopedMessageDialogScript Dialog({EAppReturnType::No});
	FLogCapture Log;
	FPluginManager::FSelectedPlugins Selected;
	EXPECT_FALSE(Probe::ConfigureOne(*Manager, FPluginReferenceDescriptor(TEXT("UsesSealed"), true), Selected));
	ASSERT_EQ(Dialog.GetShown().Num(), 1);
	FilesTests::ExpectText(Dialog.GetShown()[0].Title, "PluginManager", "DisablePluginCaption_IllegalDependency", "Illegal Dependency");
	const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
	ASSERT_EQ(Errors.Num(), 1);
	// The error names the dependency that caused the failure, not UsesSealed which was requested.
	EXPECT_EQ(Errors[0].ToUtf8(), "Unable to load plugin 'Sealed'. Aborting.");
}

// The download question is asked only for https addresses. Any other address in the table leads
// straight to the question about disabling the plugin, so the number of dialogs and the key of the
// first one show which way was taken.
TEST(PluginEnabling, OnlySecureMarketplaceAddressesAreOffered)
{
	struct FCase
	{
		const char* Url;
		int32 Dialogs;
		const char* FirstKey;
	};
	// The scheme is compared without regard to case, so "HTTPS" also gets two dialogs: the
	// download question, then the disable question. Plain http, a file address and an empty
	// address get one.
	const FCase Cases[] = {
		{"https://market.example/lost", 2, "DownloadPluginMessage"},
		{"HTTPS://market.example/lost", 2, "DownloadPluginMessage"},
		{"http://market.example/lost", 1, "DisablePluginMessage_NotFound"},
		{"file:///etc/passwd", 1, "DisablePluginMessage_NotFound"},
		{"", 1, "DisablePluginMessage_NotFound"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Url);
		// The raw string ends just after the opening quote of the address, and the text added
		// after Case.Url closes it. The address is not escaped, so a case containing a quote or
		// backslash would break the JSON.
		FInstall Install(true, std::string(R"({ "FileVersion": 3, "Plugins": [ { "Name": "Lost", "Enabled": true, "MarketplaceURL": ")") + Case.Url + "\" } ] }");
		FApp::SetUnattended(false);
		const auto Manager = Install.Discover();
		// Declines the download (when offered) and the disabling.
		FScopedMessageDialogScript Dialog({EAppReturnType::No, EAppReturnType::No});
		FPluginManager::FSelectedPlugins Selected;
		// Taken from the loaded project instead of being built here, so that it carries the
		// MarketplaceURL read from the project file.
		const FPluginReferenceDescriptor& Reference = IProjectManager::Get().GetCurrentProject()->Plugins[0];
		EXPECT_FALSE(Probe::ConfigureOne(*Manager, Reference, Selected));
		// The script holds two refusals. In a case with one dialog, the first of them already
		// answers the disable question, so the request fails there too.
		ASSERT_EQ(Dialog.GetShown().Num(), Case.Dialogs);
		EXPECT_EQ(Dialog.GetShown()[0].Message.GetKey().ToUtf8(), Case.FirstKey);
	}
}

// A missing plugin with a secure marketplace address: a yes hands the address
// to the desktop's opener and the request fails with the download line; when
// the opener fails, its error is shown and the disable question follows.
TEST(PluginEnabling, AnAcceptedDownloadOpensTheMarketplaceAndFailsTheRequest)
{
	struct FCase
	{
		int OpenerStatus;
		int32 Dialogs;
		bool bDownloading;
	};
	// With status 0 the download question is the only dialog. With status 3 there are three: the
	// download question, the opener's error and the disable question.
	for (const FCase Case : {FCase{0, 1, true}, FCase{3, 3, false}})
	{
		SCOPED_TRACE(Case.OpenerStatus);
		FInstall Install(true, R"({ "FileVersion": 3, "Plugins": [ { "Name": "Lost", "Enabled": true, "MarketplaceURL": "https://market.example/lost" } ] })");
		// The desktop's opener, as a script that answers with the case's status.
		const FString Opener = Install.Write("Bin/xdg-open", "#!/bin/sh\nexit " + std::to_string(Case.OpenerStatus) + "\n");
		// The script needs the execute permission, or it could not be started as a program.
		std::filesystem::permissions(Opener.ToUtf8(), std::filesystem::perms::owner_all);
		// Replaces the search path instead of extending it, so a real xdg-open on the machine
		// cannot be picked up and open a browser. The script still runs, because it names its
		// shell by absolute path and uses only the built-in exit.
		setenv("PATH", Install.Path("Bin").ToUtf8().c_str(), 1);
		FApp::SetUnattended(false);
		const auto Manager = Install.Discover();
		FScopedMessageDialogScript Dialog({EAppReturnType::Yes, EAppReturnType::No});
		FLogCapture Log;
		FPluginManager::FSelectedPlugins Selected;
		const FPluginReferenceDescriptor& Reference = IProjectManager::Get().GetCurrentProject()->Plugins[0];
		// False in both cases: even when the marketplace was opened, the plugin is still missing
		// from this run.
		EXPECT_FALSE(Probe::ConfigureOne(*Manager, Reference, Selected));

		ASSERT_EQ(Dialog.GetShown().Num(), Case.Dialogs);
		FilesTests::ExpectText(Dialog.GetShown()[0].Message, "PluginManager", "DownloadPluginMessage",
			"This project requires the Lost plugin.\n\nWould you like to download it from the Karvex Engine Marketplace?");
		FilesTests::ExpectText(Dialog.GetShown()[0].Title, "PluginManager", "DownloadPluginCaption", "Missing Lost Plugin");
		const TArray<FString> Displayed = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Display);
		const TArray<FString> Errors = Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Error);
		// The two lines exclude each other. A successful opener gives the download line and no
		// abort error, and a failing one gives the reverse.
		EXPECT_EQ(Displayed.Contains(TEXT("Downloading 'Lost' plugin from marketplace (https://market.example/lost).")), Case.bDownloading);
		EXPECT_EQ(Errors.Contains(TEXT("Unable to load plugin 'Lost'. Aborting.")), !Case.bDownloading);
		if (!Case.bDownloading)
		{
			// Dialogs 1 and 2 exist only when the opener failed, so they are read inside this
			// branch. The status in the message is the exit code of the script.
			EXPECT_EQ(Dialog.GetShown()[1].Type, EAppMsgType::Ok);
			EXPECT_EQ(Dialog.GetShown()[1].Message.ToString().ToUtf8(), "xdg-open could not open https://market.example/lost (status 3)");
			EXPECT_EQ(Dialog.GetShown()[2].Message.GetKey().ToUtf8(), "DisablePluginMessage_NotFound");
		}
	}
}

// Each rule that leaves a plugin out of this target says so in one verbose
// line; a skipped plugin is no failure and is not selected.
TEST(PluginEnabling, EachSkipRuleSaysWhyAtVerbose)
{
	FInstall Install;
	// Plain has no restrictions in its descriptor, so whatever drops it must come from the
	// reference.
	Install.Write("Game/Plugins/Plain/Plain.kplugin", Descriptor(1));
	Install.Write("Game/Plugins/WindowsOnly/WindowsOnly.kplugin", Descriptor(1, "\t\"SupportedTargetPlatforms\": [ \"Win64\" ]"));
	Install.Write("Game/Plugins/ForTools/ForTools.kplugin", Descriptor(1, "\t\"SupportedPrograms\": [ \"Packer\" ]"));
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	// Named and declared outside the table because the target in the last case keeps its address
	// until the loop is done.
	FProjectDescriptor NotEnterprise;

	// Rule only labels a failing case. Line is the complete text expected, not a fragment.
	struct FCase
	{
		const char* Rule;
		FPluginReferenceDescriptor Reference;
		FPluginResolutionTarget Target;
		const char16_t* Line;
	};
	const auto Reference = [](const char16_t* Name, bool bEnabled = true) { return FPluginReferenceDescriptor(FString(Name), bEnabled); };
	FPluginReferenceDescriptor PlatformDenied = Reference(u"Plain");
	// This entry and the two deny lists below each match one value set by ServerTarget:
	// LinuxServer, Development and Server. Changing that baseline would stop these cases from
	// being skipped.
	PlatformDenied.PlatformDenyList.Add(TEXT("LinuxServer"));
	FPluginReferenceDescriptor ConfigurationDenied = Reference(u"Plain");
	ConfigurationDenied.TargetConfigurationDenyList.Add(EBuildConfiguration::Development);
	FPluginReferenceDescriptor TargetDenied = Reference(u"Plain");
	TargetDenied.TargetDenyList.Add(EBuildTargetType::Server);
	FPluginReferenceDescriptor Unsupported = Reference(u"Plain");
	// An allow list, the opposite of the deny lists above: the plugin is dropped because
	// LinuxServer is not in it.
	Unsupported.SupportedTargetPlatforms.Add(TEXT("Win64"));
	FPluginResolutionTarget Program = ServerTarget();
	Program.TargetType = EBuildTargetType::Program;
	// The first four cases expect the same line, so the log does not say whether the switch or a
	// deny list was the cause. The platform cases differ by the words "in plugin descriptor",
	// which tell a limit in the plugin from one in the reference.
	const FCase Cases[] = {
		{"switched off", Reference(u"Plain", false), ServerTarget(), u"Ignoring plugin 'Plain' for platform/configuration"},
		{"platform denied", PlatformDenied, ServerTarget(), u"Ignoring plugin 'Plain' for platform/configuration"},
		{"configuration denied", ConfigurationDenied, ServerTarget(), u"Ignoring plugin 'Plain' for platform/configuration"},
		{"target denied", TargetDenied, ServerTarget(), u"Ignoring plugin 'Plain' for platform/configuration"},
		{"reference lists other platforms", Unsupported, ServerTarget(), u"Ignoring plugin 'Plain' due to unsupported platform"},
		{"descriptor lists other platforms", Reference(u"WindowsOnly"), ServerTarget(),
			u"Ignoring plugin 'WindowsOnly' due to unsupported platform in plugin descriptor"},
		{"not for this program", Reference(u"ForTools"), Program, u"Ignoring plugin 'ForTools' due to absence from the supported programs list"},
		{"enterprise plugin, plain project", Reference(u"BigCo"), ServerTarget(&NotEnterprise),
			u"Ignoring plugin 'BigCo' due to not being an Enterpise project"},
	};
	LogPluginManager.SetVerbosity(ELogVerbosity::Verbose);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Rule);
		// A new capture for each case, so the comparison below covers this request alone and would
		// also fail on an extra verbose line.
		FLogCapture Log;
		const FResolution Result = Resolve(*Manager, Case.Reference, Case.Target);
		EXPECT_TRUE(Result.bResolved);
		EXPECT_TRUE(Result.Selected.IsEmpty());
		EXPECT_EQ(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Verbose), (TArray<FString>{FString(Case.Line)}));
	}
	// Without the platform checks the two platform rules let the plugin through.
	FPluginResolutionTarget Lenient = ServerTarget();
	Lenient.bSkipPlatformSupportChecks = true;
	EXPECT_EQ(SelectedNames(Resolve(*Manager, Unsupported, Lenient).Selected), "Plain");
	// A deny list is not a platform support check, so it still holds when those checks are
	// skipped. Only the lists of supported platforms are lifted.
	EXPECT_EQ(SelectedNames(Resolve(*Manager, PlatformDenied, Lenient).Selected), "");
}

// A dependency that an earlier request selected is not walked again, so
// the version its new reference asks for is not checked.
TEST(PluginEnabling, DependenciesSelectedByAnEarlierRequestAreNotWalkedAgain)
{
	FInstall Install;
	Install.Write("Game/Plugins/Base/Base.kplugin", Descriptor(1));
	// Base is installed as version 1, so version 7 cannot be met. Whether that matters depends on
	// whether the reference is walked at all.
	Install.Write("Game/Plugins/User/User.kplugin", Descriptor(1, Dependencies(R"({ "Name": "Base", "Enabled": true, "Version": 7 })")));
	const auto Manager = Install.Discover();

	// Shared by the next two calls on purpose, since the Base entry left by the first is what the
	// second must notice. The Resolve helper would start from an empty selection.
	FSelectedPlugins Selected;
	FPluginResolutionFailure Failure;
	ASSERT_TRUE(ResolvePluginForTarget(FPluginReferenceDescriptor(TEXT("Base"), true), ServerTarget(), Probe::MutableMap(*Manager), Selected, Failure));
	FLogCapture Log;
	EXPECT_TRUE(ResolvePluginForTarget(FPluginReferenceDescriptor(TEXT("User"), true), ServerTarget(), Probe::MutableMap(*Manager), Selected, Failure));
	EXPECT_EQ(SelectedNames(Selected), "Base User");
	// Not even a warning is written. This differs from a direct request for a selected plugin,
	// where another explicit version is reported.
	EXPECT_TRUE(Log.GetTexts(TEXT("LogPluginManager"), ELogVerbosity::Warning).IsEmpty());
	// Walked on its own, the same reference asks for a version nobody has.
	FResolution Alone = Resolve(*Manager, FPluginReferenceDescriptor(TEXT("User"), true));
	// This request began with an empty selection, so Base was walked through User's reference and
	// version 7 was looked for and not found.
	EXPECT_FALSE(Alone.bResolved);
	EXPECT_EQ(Alone.Failure.Code, EConfigurePluginResultCode::PluginNotFound);
	EXPECT_EQ(Alone.Failure.Reference->Name.ToUtf8(), "Base");
}

// The target spelled out argument by argument resolves as the bundled one.
TEST(PluginEnabling, TheTargetCanBeSpelledOutArgumentByArgument)
{
	FInstall Install;
	Install.Write("Game/Plugins/ForTools/ForTools.kplugin", Descriptor(1, "\t\"SupportedPrograms\": [ \"Packer\" ]"));
	Install.Write("Game/Plugins/WindowsOnly/WindowsOnly.kplugin", Descriptor(1, "\t\"SupportedTargetPlatforms\": [ \"Win64\" ]"));
	Install.Write("Enterprise/Plugins/BigCo/BigCo.kplugin", Descriptor(1));
	const auto Manager = Install.Discover();
	FProjectDescriptor Plain;
	// Hides the helper of the same name and calls the overload that takes the target in pieces. It
	// expects success even where nothing is selected, because a skip is not a failure; the
	// returned names show the outcome.
	const auto Resolve = [&Manager](const char16_t* Name, const FProjectDescriptor* Project, const char16_t* Target, EBuildTargetType Type, bool bSkip)
	{
		FSelectedPlugins Selected;
		FPluginResolutionFailure Failure;
		EXPECT_TRUE(ResolvePluginForTarget(FPluginReferenceDescriptor(FString(Name), true), Project, FString(Target), TEXT("LinuxServer"),
			EBuildConfiguration::Development, Type, bSkip, Probe::MutableMap(*Manager), Selected, Failure));
		return SelectedNames(Selected);
	};
	EXPECT_EQ(Resolve(u"ForTools", nullptr, u"Gorvath", EBuildTargetType::Program, false), "");
	// The same plugin as in the line above, but now the target name matches "Packer" in its list,
	// ignoring case. This shows that the name argument reaches the program rule.
	EXPECT_EQ(Resolve(u"ForTools", nullptr, u"packer", EBuildTargetType::Program, false), "ForTools");
	EXPECT_EQ(Resolve(u"WindowsOnly", nullptr, u"Gorvath", EBuildTargetType::Server, false), "");
	EXPECT_EQ(Resolve(u"WindowsOnly", nullptr, u"Gorvath", EBuildTargetType::Server, true), "WindowsOnly");
	EXPECT_EQ(Resolve(u"BigCo", &Plain, u"Gorvath", EBuildTargetType::Server, false), "");
	// Without a project the enterprise rule does not apply, so BigCo is selected here but not for
	// Plain.
	EXPECT_EQ(Resolve(u"BigCo", nullptr, u"Gorvath", EBuildTargetType::Server, false), "BigCo");
}
