// GorvathServer: the engine host. It boots the Projects module the way the
// dedicated server does (load the module, load the project, discover and enable
// plugins, load plugin and game modules phase by phase) and reports what it did
// and why. The first step that fails stops start-up with one message, the
// report so far and an exit status of its own (HostExitStatus.h).

#include "HostExitStatus.h"
#include "HostOptions.h"
#include "HostProgress.h"
#include "HostReport.h"

#include "DecisionText.h"

#include "Descriptors/LoadingPhase.h"
#include "HAL/Memory.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginDecisions.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Logging/Log.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Paths.h"
#include "Misc/SlowTask.h"
#include "Modules/ModuleManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

DECLARE_LOG_CATEGORY_EXTERN(LogGorvathServer, Log, All);
DEFINE_LOG_CATEGORY(LogGorvathServer);

namespace
{
	// One start-up: what it has reached, what it measured and what it prints.
	class FHostRun
	{
	public:
		explicit FHostRun(const FHostOptions& InOptions) : Options(InOptions), Progress(stdout, isatty(STDOUT_FILENO) != 0) {}

		int32 Run();
		// On a terminal, log lines clear the progress line before they print.
		void InstallProgressLine()
		{
			// Every slow task of the engine reports here.
			GWarn = &Progress;
			if (isatty(STDOUT_FILENO))
			{
				FLog::SetConsoleWriter([this](const FString& Line) { Progress.WriteLogLine(stderr, Line); });
			}
		}
		// The fatal handler's way out: flushes the report and ends the process.
		[[noreturn]] void EndOnFatalLine(const FString& FatalText);

	private:
		// The record once the plugin manager exists; an empty one before.
		const FPluginDecisionRecord& GetRecord() const
		{
			static const FPluginDecisionRecord Empty;
			return Report.bPluginsDiscovered ? IPluginDecisions::Get().GetDecisionRecord() : Empty;
		}

		// Times one step for the JSON report.
		template <typename StepType>
		auto TimeStep(const FString& Name, StepType&& Step)
		{
			const auto Start = std::chrono::steady_clock::now();
			auto Result = Step();
			Steps.Add(FStartupStepTiming{Name, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()});
			return Result;
		}

		bool LoadPhases();
		// Prints the one failure message and the report so far, writes the
		// outputs, and gives the status to exit with.
		int32 Fail(EHostExitStatus::Type Status, const FString& FallbackMessage);
		// Writes -report and -graph and prints -why; may turn Status into OutputNotWritten.
		int32 Finish(int32 Status, const FString& Outcome);

		const FHostOptions& Options;
		FHostProgress Progress;
		FMountReport Mounts;
		FReportProgress Report;
		TArray<FStartupStepTiming> Steps;
		// Set while the configuration pass runs: a fatal line then means a plugin could not be enabled.
		bool bConfiguring = false;
	};

	FHostRun* GHostRun = nullptr;

	void HandleFatalLine(const FLogMessage& Message)
	{
		if (GHostRun)
		{
			GHostRun->EndOnFatalLine(Message.Text);
		}
	}

	FString PhaseName(ELoadingPhase::Type Phase)
	{
		return FString(ELoadingPhase::ToString(Phase));
	}
}

int32 FHostRun::Run()
{
	FPaths::SetEngineDir(Options.EngineDir);
	FPaths::SetGameAgnosticSavedDir(Options.EngineDir + TEXT("Saved/"));
	if (!Options.ProjectFile.IsEmpty())
	{
		FPaths::SetProjectFilePath(Options.ProjectFile);
	}
	// The engine's configuration: Engine/Config/BaseEngine.ini, then the project's DefaultEngine.ini.
	FConfigCacheIni::InitializeConfigSystem();
	// The host stands in for the engine's package system: it records each package it is handed.
	FCoreDelegates::MountPak.BindLambda([this](const FString& PakFile, int32) {
		Mounts.Packages.Add(PakFile);
		return true;
	});
	PrintLine(FString::Printf(TEXT("GorvathServer (build %s)"), FModuleManager::GetBuildId()));
	PrintLine(FString::Printf(TEXT("Engine directory: %s"), *FPaths::EngineDir()));

	// 1. The module manager loads the Projects library and keeps its module object.
	EModuleLoadResult LoadResult = EModuleLoadResult::Success;
	if (!FModuleManager::Get().LoadModuleWithFailureReason(FName(TEXT("Projects")), LoadResult))
	{
		return Fail(EHostExitStatus::ProjectsModuleNotLoaded,
			FString::Printf(TEXT("Could not load the Projects module: %s"), LexToString(LoadResult)));
	}

	// 2. The project manager loads the project file.
	IProjectManager& ProjectManager = IProjectManager::Get();
	Report.ProjectFile = Options.ProjectFile;
	if (!Options.ProjectFile.IsEmpty())
	{
		if (!TimeStep(FString(TEXT("Load project")), [&] { return ProjectManager.LoadCurrentProject(Options.ProjectFile); }))
		{
			// The project manager has logged and shown the reason.
			return Fail(EHostExitStatus::ProjectNotLoaded, FString::Printf(TEXT("The project %s could not be read."), *Options.ProjectFile));
		}
		Report.Project = ProjectManager.GetCurrentProject();
		// The project's own binaries sit beside it, as the build tools stage them.
		FModuleManager::Get().AddBinariesDirectory(*(FPaths::ProjectDir() + TEXT("Binaries/Linux")), true);
	}

	// 3. The first use of the plugin manager discovers every plugin.
	IPluginManager& PluginManager = *TimeStep(FString(TEXT("Discover plugins")), [] { return &IPluginManager::Get(); });
	Report.bPluginsDiscovered = true;
	PluginManager.SetMountPointAddedCallback(IPluginManager::FMountPointCallback::CreateLambda(
		[this](const FString& RootPath, const FString& ContentPath) { Mounts.MountPoints.Add(RootPath + TEXT(" -> ") + ContentPath); }));

	// 4. The configuration pass, once: a plugin that cannot be enabled stops
	// here, before any phase could ask about it again.
	bConfiguring = true;
	const bool bConfigured = TimeStep(FString(TEXT("Configure plugins")), [&] { return PluginManager.ConfigureEnabledPlugins(); });
	bConfiguring = false;
	Report.bPluginsConfigured = true;
	if (!bConfigured)
	{
		return Fail(EHostExitStatus::PluginNotEnabled, FString(TEXT("A plugin that had to be enabled could not be.")));
	}

	// 5. Each loading phase: plugin modules first, then the game's modules.
	if (!LoadPhases())
	{
		return Fail(EHostExitStatus::ModuleNotLoaded,
			FString::Printf(TEXT("Modules failed to load in phase %s."), *PhaseName(Report.LastPhaseStarted)));
	}
	Progress.Finish();

	PrintReportSoFar(Report, GetRecord(), Mounts);
	PrintLine(FString(TEXT("Start-up complete.")));
	return Finish(EHostExitStatus::Success, FString(TEXT("Start-up complete.")));
}

bool FHostRun::LoadPhases()
{
	IPluginManager& PluginManager = IPluginManager::Get();
	IProjectManager& ProjectManager = IProjectManager::Get();
	// One outer task, a frame per phase: the tasks of each phase fill their
	// frame, so the progress line moves forward across the whole start-up.
	constexpr int32 PhaseCount = ELoadingPhase::PostEngineInit - ELoadingPhase::EarliestPossible + 1;
	FSlowTask StartupTask(static_cast<float>(PhaseCount), FText(), true, &Progress);
	StartupTask.Initialize();
	Progress.Start();
	for (int32 Phase = ELoadingPhase::EarliestPossible; Phase <= ELoadingPhase::PostEngineInit; ++Phase)
	{
		const ELoadingPhase::Type LoadingPhase = static_cast<ELoadingPhase::Type>(Phase);
		Report.LastPhaseStarted = LoadingPhase;
		StartupTask.EnterProgressFrame(1.0f, FText::FromString(FString(TEXT("Loading modules: ")) + PhaseName(LoadingPhase)));
		const bool bLoaded = TimeStep(FString(TEXT("Phase ")) + PhaseName(LoadingPhase), [&] {
			return PluginManager.LoadModulesForEnabledPlugins(LoadingPhase) && ProjectManager.LoadGameModulesForPhase(LoadingPhase);
		});
		if (!bLoaded)
		{
			return false;
		}
	}
	StartupTask.EnterProgressFrame(0.0f);
	return true;
}

int32 FHostRun::Fail(EHostExitStatus::Type Status, const FString& FallbackMessage)
{
	Progress.Abandon();
	TArray<FString> Message = FormatFailure(GetRecord(), FallbackMessage);
	if (Message.IsEmpty())
	{
		Message.Add(FallbackMessage);
	}
	PrintReportSoFar(Report, GetRecord(), Mounts);
	for (const FString& Line : Message)
	{
		PrintLine(Line);
	}
	const FString Outcome = FString::Printf(TEXT("Exit status %d: %hs."), static_cast<int32>(Status), DescribeHostExitStatus(Status));
	PrintLine(Outcome);
	return Finish(Status, Outcome);
}

int32 FHostRun::Finish(int32 Status, const FString& Outcome)
{
	const FPluginDecisionRecord& Record = GetRecord();
	if (!Options.WhyPlugin.IsEmpty())
	{
		PrintLine(FString::Printf(TEXT("Why %s:"), *Options.WhyPlugin));
		const TSharedPtr<IDiscoveredPlugin> Plugin =
			Report.bPluginsDiscovered ? IPluginManager::Get().FindPluginByName(*Options.WhyPlugin) : TSharedPtr<IDiscoveredPlugin>();
		if (Plugin && !Record.Find(Options.WhyPlugin))
		{
			// Discovered, but start-up stopped before the manager decided about it.
			PrintLine(FString::Printf(TEXT("%s is %s; the plugin manager recorded no decision about it."), *Plugin->GetName(),
				Plugin->IsEnabled() ? TEXT("enabled") : TEXT("disabled")));
		}
		else
		{
			for (const FString& Line : FormatWhy(Record, Options.WhyPlugin))
			{
				PrintLine(Line);
			}
		}
	}
	bool bWritten = true;
	if (!Options.ReportFile.IsEmpty())
	{
		FStartupReportSummary Summary;
		Summary.ExitStatus = Status;
		Summary.Outcome = Outcome;
		Summary.Steps = Steps;
		// The status the run ends with is the one the file reports, so a write
		// failure of the graph is not foreseen here.
		bWritten &= WriteJsonReport(Options.ReportFile, Record, Summary);
	}
	if (!Options.GraphFile.IsEmpty())
	{
		bWritten &= WriteGraph(Options.GraphFile, Record, Report);
	}
	std::fflush(stdout);
	return bWritten || Status != EHostExitStatus::Success ? Status : EHostExitStatus::OutputNotWritten;
}

void FHostRun::EndOnFatalLine(const FString& FatalText)
{
	const EHostExitStatus::Type Status = bConfiguring ? EHostExitStatus::PluginNotEnabled : EHostExitStatus::FatalError;
	if (bConfiguring)
	{
		// The pass stopped inside itself: report it as run.
		Report.bPluginsConfigured = true;
	}
	const int32 ExitStatus = Fail(Status, FatalText);
	std::fflush(stdout);
	std::fflush(stderr);
	// Straight out: the managers are in the middle of their work, so no
	// destructor may run now.
	std::_Exit(ExitStatus);
}

int main(int ArgumentCount, char** Arguments)
{
	FMemory::ConfigureProcessHeap();
	FCommandLine::SetFromArgs(ArgumentCount, Arguments);
	const FHostOptions Options = ParseHostOptions();
	if (Options.bShowHelp)
	{
		std::printf("%s", GetHostUsage());
		return EHostExitStatus::Success;
	}
	FApp::SetUnattended(Options.bUnattended);

	FHostRun HostRun(Options);
	GHostRun = &HostRun;
	FLog::SetFatalHandler(&HandleFatalLine);
	HostRun.InstallProgressLine();
	for (const FString& Unknown : Options.UnknownOptions)
	{
		KX_LOG(LogGorvathServer, Warning, TEXT("Unknown option '%s' is ignored (GorvathServer --help lists the options)"), *Unknown);
	}
	const int32 Status = HostRun.Run();
	FLog::SetFatalHandler(nullptr);
	FLog::SetConsoleWriter(nullptr);
	GWarn = &GetConsoleFeedbackContext();
	GHostRun = nullptr;
	return Status;
}
