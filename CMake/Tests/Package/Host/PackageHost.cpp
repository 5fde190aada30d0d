// The smallest host: it points the engine at a folder, lets the plugin
// manager discover and enable what is there, loads the enabled plugins'
// modules phase by phase and says what it found.
//
// Usage: PackageHost <engine folder> <plugin name> <module name>

#include "Interfaces/IDiscoveredPlugin.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <cstdio>

int main(int ArgumentCount, char** Arguments)
{
	if (ArgumentCount != 4)
	{
		std::fprintf(stderr, "Usage: PackageHost <engine folder> <plugin name> <module name>\n");
		return 2;
	}
	FCommandLine::SetFromArgs(1, Arguments);
	FApp::SetUnattended(true);
	FPaths::SetEngineDir(FString(Arguments[1]) + TEXT("/"));
	FConfigCacheIni::InitializeConfigSystem();

	IPluginManager& PluginManager = IPluginManager::Get();
	const TSharedPtr<IDiscoveredPlugin> Plugin = PluginManager.FindPluginByName(Arguments[2]);
	if (!Plugin)
	{
		std::fprintf(stderr, "Plugin %s was not discovered\n", Arguments[2]);
		return 1;
	}
	std::printf("Plugin discovered: %s\n", Plugin->GetDescriptorPath().ToUtf8().c_str());

	for (int32 Phase = ELoadingPhase::EarliestPossible; Phase <= ELoadingPhase::PostEngineInit; ++Phase)
	{
		if (!PluginManager.LoadModulesForEnabledPlugins(static_cast<ELoadingPhase::Type>(Phase)))
		{
			std::fprintf(stderr, "Plugin modules failed to load in phase %d\n", Phase);
			return 1;
		}
	}
	if (!Plugin->IsEnabled() || !FModuleManager::Get().IsModuleLoaded(FName(Arguments[3])))
	{
		std::fprintf(stderr, "Plugin %s is %s, module %s is not loaded\n", Arguments[2],
			Plugin->IsEnabled() ? "enabled" : "not enabled", Arguments[3]);
		return 1;
	}
	std::printf("Module loaded: %s\n", Arguments[3]);
	return 0;
}
