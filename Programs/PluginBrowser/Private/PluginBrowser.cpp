// PluginBrowser: starts the Projects module the way the host does, then serves
// a page on 127.0.0.1 where a project owner sees every plugin, why it is on or
// off, and switches plugins for the project.

#include "BrowserOptions.h"
#include "BrowserServer.h"
#include "ModuleStartup.h"
#include "PageFiles.h"
#include "PluginCatalog.h"
#include "ProjectPluginEditor.h"

#include "HAL/Memory.h"
#include "Misc/CommandLine.h"

#include <cstdio>

int main(int ArgumentCount, char** Arguments)
{
	FMemory::ConfigureProcessHeap();
	FCommandLine::SetFromArgs(ArgumentCount, Arguments);
	const FBrowserOptions Options = ParseBrowserOptions();
	if (Options.bShowHelp)
	{
		std::printf("%s", GetBrowserUsage());
		return 0;
	}
	if (!Options.Error.IsEmpty())
	{
		std::fprintf(stderr, "%s\n%s", Options.Error.ToUtf8().c_str(), GetBrowserUsage());
		return 2;
	}

	FPageFiles Page;
	FString Error;
	if (!Page.Load(Options.PageDir, Error) || !StartProjectsModule(Options, Error))
	{
		std::fprintf(stderr, "%s\n", Error.ToUtf8().c_str());
		return 1;
	}

	FProjectPluginEditor Editor;
	const FPluginCatalog Catalog(Editor);
	FBrowserServer Server(Editor, Catalog, Page);
	if (!Server.Bind(Options.Port, Error))
	{
		std::fprintf(stderr, "%s\n", Error.ToUtf8().c_str());
		return 1;
	}
	std::printf("PluginBrowser: serving %s\n", Server.GetAddress().ToUtf8().c_str());
	if (Editor.HasProject())
	{
		std::printf("Project: %s\n", Editor.GetProjectFile().ToUtf8().c_str());
	}
	else
	{
		std::printf("No project (-project=PATH not given): plugins can be browsed, not switched\n");
	}
	std::fflush(stdout);
	Server.Serve();
	return 0;
}
