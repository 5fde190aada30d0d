/*
 * Prints the start-up report section by section and writes the JSON report and the plugin graph.
 * FReportProgress says how far start-up came, and the sections use it to leave out or shorten what
 * is not settled yet, so the same functions serve a finished run and one that stopped early.
 * Decisions come from the plugin manager's record where it has them; gaps are filled from the live
 * state of plugins and modules. Plugin lists are asked for only once discovery is marked as done,
 * since the first use of the plugin manager is what starts discovery.
 */
#include "HostReport.h"

#include "DecisionText.h"

#include "Descriptors/ModuleDescriptor.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Internationalization/TextLocalizationManager.h"
#include "HAL/FileManager.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

// POSIX leaves it to the program to declare this; RunDot passes it on so that dot inherits the
// host's environment.
extern char** environ;

namespace
{
	// Null when there is no decision for the plugin or the module is not in it; the caller then
	// falls back to DescribeModule. The result points into Decision's own array, so it is good
	// only while the record stays unchanged.
	const FModuleDecision* FindModuleDecision(const FPluginDecision* Decision, const FName& ModuleName)
	{
		if (!Decision)
		{
			return nullptr;
		}
		const FString Name = ModuleName.ToString();
		for (const FModuleDecision& Module : Decision->Modules)
		{
			if (Module.Name.Equals(Name, ESearchCase::IgnoreCase))
			{
				return &Module;
			}
		}
		return nullptr;
	}

	// A module the record says nothing about (a game module, or a plugin
	// module the manager did not record): its outcome from the module rules
	// and the module manager.
	FModuleDecision DescribeModule(const FModuleDescriptor& Module, ELoadingPhase::Type LastPhaseStarted)
	{
		FModuleDecision Decision;
		Decision.Name = Module.Name.ToString();
		Decision.HostType = Module.Type;
		Decision.LoadingPhase = Module.LoadingPhase;
		// Asked first: a module that is loaded is reported so, whatever its host type, lists or
		// phase would say.
		if (FModuleManager::Get().IsModuleLoaded(Module.Name))
		{
			Decision.Outcome = EModuleOutcome::Loaded;
		}
		else if (!Module.IsLoadedInCurrentConfiguration())
		{
			// The same module as a plain runtime module tells whether its host
			// type is what keeps it out, or its platform and target lists.
			FModuleDescriptor AsRuntime = Module;
			AsRuntime.Type = EHostType::Runtime;
			Decision.Outcome = EModuleOutcome::NotForThisTarget;
			if (AsRuntime.IsLoadedInCurrentConfiguration())
			{
				Decision.Reason = FString::Printf(TEXT("%s module, %s"), EHostType::ToString(Module.Type),
					FApp::GetBuildTargetType() == EBuildTargetType::Server ? TEXT("not for a server") : TEXT("not for this target"));
			}
			else
			{
				Decision.Reason = FString(TEXT("its platform, target or configuration lists leave it out"));
			}
		}
		else if (LastPhaseStarted != ELoadingPhase::None && Module.LoadingPhase <= LastPhaseStarted)
		{
			// Only modules whose phase has been started can have failed. If the run stopped in an
			// earlier phase, or before any phase, the module keeps the outcome a new
			// FModuleDecision starts with.
			Decision.Outcome = EModuleOutcome::Failed;
			Decision.Reason = FString(TEXT("it did not load in its phase"));
		}
		return Decision;
	}

	// Replaces a ".dot" ending and otherwise appends: "out/graph.dot" gives "out/graph.svg",
	// "graph.gv" gives "graph.gv.svg".
	FString GraphSvgPath(const FString& DotFile)
	{
		return DotFile.EndsWith(FString(TEXT(".dot"))) ? DotFile.LeftChop(4) + TEXT(".svg") : DotFile + TEXT(".svg");
	}

	// NotInstalled is kept apart from Failed because WriteGraph still counts a graph without its
	// drawing as written, but a failed dot run as an error.
	enum class EDotResult
	{
		Written,
		NotInstalled,
		Failed,
	};

	// Runs Graphviz's dot on the file; the arguments go straight to the
	// program, never through a shell.
	EDotResult RunDot(const FString& DotFile, const FString& SvgFile)
	{
		// These strings own the bytes that Arguments points to, so they must live until the spawn
		// call has returned.
		const std::string Input = DotFile.ToUtf8();
		const std::string Output = SvgFile.ToUtf8();
		char Program[] = "dot";
		char Format[] = "-Tsvg";
		char OutputFlag[] = "-o";
		// The spawn call takes pointers to non-const char, hence the local arrays and the casts;
		// it does not write through them. The list has to end with a null pointer.
		char* Arguments[] = {Program, Format, const_cast<char*>(Input.c_str()), OutputFlag, const_cast<char*>(Output.c_str()), nullptr};
		pid_t Child = 0;
		// Searches PATH for the program. The error comes back as the return value and not in
		// errno, so that value is what is compared and printed.
		const int SpawnError = posix_spawnp(&Child, Program, nullptr, nullptr, Arguments, environ);
		if (SpawnError == ENOENT)
		{
			return EDotResult::NotInstalled;
		}
		if (SpawnError != 0)
		{
			std::fprintf(stderr, "Could not run dot: %s\n", std::strerror(SpawnError));
			return EDotResult::Failed;
		}
		int Status = 0;
		// A signal can interrupt the wait before dot has ended, so EINTR means wait again;
		// returning then would report on a child still running.
		while (waitpid(Child, &Status, 0) < 0)
		{
			if (errno != EINTR)
			{
				return EDotResult::Failed;
			}
		}
		// A shell-less spawn of a missing program can also show up as exit status 127.
		if (WIFEXITED(Status) && WEXITSTATUS(Status) == 127)
		{
			return EDotResult::NotInstalled;
		}
		// A dot that was ended by a signal has no exit status and counts as Failed, like any
		// status other than 0 and 127.
		return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? EDotResult::Written : EDotResult::Failed;
	}
}

// The text is passed as an argument and not as the format, so a '%' in a path prints as it stands.
// Output may stay in stdout's buffer until the host flushes it.
void PrintLine(const FString& Line)
{
	std::printf("%s\n", Line.ToUtf8().c_str());
}

void PrintProjectSection(const FReportProgress& Progress, const FPluginDecisionRecord& Record)
{
	// Project is null both when no project was asked for and when loading it failed; ProjectFile
	// tells the two apart.
	if (!Progress.Project)
	{
		PrintLine(Progress.ProjectFile.IsEmpty() ? FString(TEXT("No project (-project=PATH not given)"))
												 : FString::Printf(TEXT("Project: %s (not loaded)"), *Progress.ProjectFile));
		return;
	}
	const FProjectDescriptor& Project = *Progress.Project;
	PrintLine(FString::Printf(TEXT("Project: %s"), *Progress.ProjectFile));
	PrintLine(FString::Printf(TEXT("  Engine association: %s"), *Project.EngineAssociation));
	PrintLine(FString::Printf(TEXT("  Category: %s"), *Project.Category));
	PrintLine(FString::Printf(TEXT("  Description: %s"), *Project.Description));
	for (const FModuleDescriptor& Module : Project.Modules)
	{
		PrintLine(FString::Printf(TEXT("  Game module: %s (%s, %s)%s"), *Module.Name.ToString(), EHostType::ToString(Module.Type),
			ELoadingPhase::ToString(Module.LoadingPhase), Module.IsLoadedInCurrentConfiguration() ? TEXT("") : TEXT(", not loaded in this build")));
	}
	for (const FPluginReferenceDescriptor& Reference : Project.Plugins)
	{
		// Until the configuration pass has run there is no result to show for a reference, so only
		// what the project file says is printed, without asking the plugin manager.
		if (!Progress.bPluginsConfigured)
		{
			PrintLine(FString::Printf(TEXT("  Plugin reference: %s: written %s"), *Reference.Name, *DescribeReferenceAsWritten(Reference)));
			continue;
		}
		// Null when the reference names a plugin that was not discovered. The line is printed all
		// the same, and IsEnabled is asked only of a plugin that exists.
		const TSharedPtr<IDiscoveredPlugin> Plugin = IPluginManager::Get().FindPluginByName(*Reference.Name);
		PrintLine(FString(TEXT("  Plugin reference: ")) +
			FormatReferenceLine(Reference, Record.Find(Reference.Name), Plugin.IsValid(), Plugin.IsValid() && Plugin->IsEnabled()));
	}
}

// Call only after discovery. The list comes from the plugin manager and not from the record, so a
// plugin without a decision still gets its line.
void PrintPluginSection(const FPluginDecisionRecord& Record)
{
	const TArray<TSharedRef<IDiscoveredPlugin>> AllPlugins = IPluginManager::Get().ListAllPlugins();
	PrintLine(FString::Printf(TEXT("Plugins discovered: %d"), AllPlugins.Num()));
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : AllPlugins)
	{
		PrintLine(FString(TEXT("  ")) + FormatPluginLine(Plugin->GetName(), Plugin->IsEnabled(), Record.Find(Plugin->GetName())));
	}
	for (const FIneffectiveRequest& Request : Record.IneffectiveRequests)
	{
		PrintLine(FString(TEXT("Warning: ")) + FormatIneffectiveRequest(Request));
	}
}

// Mount points and packages are those the host collected through its callbacks. Content paths,
// localization folders and configuration files are read from the engine as they stand at the
// moment of printing.
void PrintMountSection(const FMountReport& Mounts)
{
	for (const FString& MountPoint : Mounts.MountPoints)
	{
		PrintLine(FString::Printf(TEXT("  Content mount point: %s"), *MountPoint));
	}
	for (const FString& Package : Mounts.Packages)
	{
		PrintLine(FString::Printf(TEXT("  Package mounted: %s"), *Package));
	}
	TArray<FString> ContentPaths;
	GConfig->GetArray(TEXT("Core.System"), TEXT("Paths"), ContentPaths, GEngineIni);
	for (const FString& Path : ContentPaths)
	{
		PrintLine(FString::Printf(TEXT("  Content path: %s"), *Path));
	}
	for (const FString& Folder : FTextLocalizationManager::Get().GetMountedLocalizationTargetPaths())
	{
		PrintLine(FString::Printf(TEXT("  Localization folder: %s"), *Folder));
	}
	for (const FString& File : GConfig->GetFilenames())
	{
		PrintLine(FString::Printf(TEXT("  Configuration: %s"), *FPaths::GetBaseFilename(File, true)));
	}
}

void PrintModuleSection(const FReportProgress& Progress, const FPluginDecisionRecord& Record)
{
	TArray<FString> Lines;
	TArray<FName> Seen;
	auto AddModule = [&](const FModuleDescriptor& Module, const FPluginDecision* Owner) {
		// Each module name is printed once. Plugins are gone through before the project, so a name
		// found in both is reported with the plugin's decision.
		if (Seen.Contains(Module.Name))
		{
			return;
		}
		Seen.Add(Module.Name);
		const FModuleDecision* Recorded = FindModuleDecision(Owner, Module.Name);
		Lines.Add(FString(TEXT("  ")) + FormatModuleLine(Recorded ? *Recorded : DescribeModule(Module, Progress.LastPhaseStarted)));
	};
	// The set of enabled plugins is settled by the configuration pass; before it only the game's
	// modules are listed.
	if (Progress.bPluginsConfigured)
	{
		for (const TSharedRef<IDiscoveredPlugin>& Plugin : IPluginManager::Get().ListEnabledPlugins())
		{
			const FPluginDecision* Decision = Record.Find(Plugin->GetName());
			for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules)
			{
				AddModule(Module, Decision);
			}
		}
	}
	if (Progress.Project)
	{
		for (const FModuleDescriptor& Module : Progress.Project->Modules)
		{
			// Game modules have no owning plugin decision, so the null sends them to
			// DescribeModule.
			AddModule(Module, nullptr);
		}
	}
	// The lines are gathered before anything is printed so that the heading is left out when there
	// are none.
	if (Lines.IsEmpty())
	{
		return;
	}
	PrintLine(FString(TEXT("Modules:")));
	for (const FString& Line : Lines)
	{
		PrintLine(Line);
	}
}

// Usable at any stage of start-up, also from Fail. The plugin section has no check of its own and
// is guarded here; the project and module sections check the progress flags themselves.
void PrintReportSoFar(const FReportProgress& Progress, const FPluginDecisionRecord& Record, const FMountReport& Mounts)
{
	PrintProjectSection(Progress, Record);
	if (Progress.bPluginsDiscovered)
	{
		PrintPluginSection(Record);
	}
	PrintMountSection(Mounts);
	PrintModuleSection(Progress, Record);
}

// Lists the edges as the descriptors write them, those that disable a plugin included, with the
// flags copied so that the graph can tell them apart. Needs discovery to have run, because it goes
// through all plugins and not just the enabled ones.
TArray<FDecisionGraphReference> GatherGraphReferences(const FProjectDescriptor* Project)
{
	TArray<FDecisionGraphReference> References;
	auto Add = [&References](const FString& From, const FPluginReferenceDescriptor& Reference, bool bFromProject) {
		// Edge refers into the array and is filled at once, since the next addition may move the
		// elements.
		FDecisionGraphReference& Edge = References.AddDefaulted_GetRef();
		Edge.From = From;
		Edge.To = Reference.Name;
		Edge.bFromProject = bFromProject;
		Edge.bEnabled = Reference.Enabled;
		Edge.bOptional = Reference.Optional;
	};
	if (Project)
	{
		for (const FPluginReferenceDescriptor& Reference : Project->Plugins)
		{
			// The project has no plugin name: an empty From together with bFromProject marks its
			// edges.
			Add(FString(), Reference, true);
		}
	}
	for (const TSharedRef<IDiscoveredPlugin>& Plugin : IPluginManager::Get().ListAllPlugins())
	{
		for (const FPluginReferenceDescriptor& Reference : Plugin->GetDescriptor().Plugins)
		{
			Add(Plugin->GetName(), Reference, false);
		}
	}
	return References;
}

namespace
{
	bool SaveUtf8(const FString& Text, const FString& File)
	{
		// The result is not looked at here; if the folder cannot be made, the save below fails and
		// reports it.
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
		return FFileHelper::SaveStringToFile(Text, *File, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
	}
}

bool WriteJsonReport(const FString& File, const FPluginDecisionRecord& Record, const FStartupReportSummary& Summary)
{
	if (!SaveUtf8(WriteStartupReportJson(Record, Summary), File))
	{
		std::fprintf(stderr, "Could not write the report %s\n", File.ToUtf8().c_str());
		return false;
	}
	PrintLine(FString::Printf(TEXT("Report written: %s"), *File));
	return true;
}

// The .dot file and its drawing are separate steps. False means that either the file could not be
// saved or dot ran and failed, and in the second case the .dot file stays on disk. A system
// without dot still gives true.
bool WriteGraph(const FString& File, const FPluginDecisionRecord& Record, const FReportProgress& Progress)
{
	// Without discovery there are no edges, and the plugin manager is not touched.
	const TArray<FDecisionGraphReference> References =
		Progress.bPluginsDiscovered ? GatherGraphReferences(Progress.Project) : TArray<FDecisionGraphReference>();
	const FString ProjectName = Progress.ProjectFile.IsEmpty() ? FString() : FPaths::GetBaseFilename(Progress.ProjectFile, true);
	// The graph draws as missing whatever the record does not know; a plugin
	// that was discovered but has no decision yet (start-up stopped first) is
	// drawn with the state it has.
	FPluginDecisionRecord Drawn = Record;
	if (Progress.bPluginsDiscovered)
	{
		for (const TSharedRef<IDiscoveredPlugin>& Plugin : IPluginManager::Get().ListAllPlugins())
		{
			if (!Drawn.Find(Plugin->GetName()))
			{
				// Added to the copy only; the manager's record stays as it was. This happens, for
				// example, when the configuration pass stops before it reaches every plugin.
				FPluginDecision& Decision = Drawn.Plugins.AddDefaulted_GetRef();
				Decision.Name = Plugin->GetName();
				Decision.State = Plugin->IsEnabled() ? EPluginDecisionState::Enabled : EPluginDecisionState::NotRequested;
			}
		}
	}
	if (!SaveUtf8(WriteDecisionGraphDot(Drawn, References, ProjectName), File))
	{
		std::fprintf(stderr, "Could not write the graph %s\n", File.ToUtf8().c_str());
		return false;
	}
	PrintLine(FString::Printf(TEXT("Graph written: %s"), *File));
	const FString SvgFile = GraphSvgPath(File);
	switch (RunDot(File, SvgFile))
	{
	case EDotResult::Written: PrintLine(FString::Printf(TEXT("Graph drawn: %s"), *SvgFile)); return true;
	case EDotResult::NotInstalled: PrintLine(FString(TEXT("Graph not drawn: Graphviz's dot is not installed"))); return true;
	case EDotResult::Failed: break;
	}
	// Reached only from Failed, as the other two results have returned.
	std::fprintf(stderr, "dot could not draw %s\n", SvgFile.ToUtf8().c_str());
	return false;
}
