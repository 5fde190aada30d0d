#pragma once

// The plugin collections the manager's components hand each other.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FPlugin;

// Plugin name (ignoring case) to the versions found under it, oldest first;
// the last one is the current version.
using FPluginMap = TMap<FString, TArray<TSharedRef<FPlugin>>>;

// The plugins one configuration pass chose to enable, by name, in the order
// they were chosen (not owned).
using FSelectedPlugins = TMap<FString, FPlugin*>;

// Plugins with at least one package file handed to the engine, each listed
// once, in the order they were first added; a set beside the list keeps
// adding cheap with many plugins.
class FPluginsWithMountedPaks
{
public:
	void Add(const TSharedRef<FPlugin>& Plugin)
	{
		if (Listed.Add(&Plugin.Get()))
		{
			Plugins.Add(Plugin);
		}
	}
	const TArray<TSharedRef<FPlugin>>& GetPlugins() const { return Plugins; }

private:
	TArray<TSharedRef<FPlugin>> Plugins;
	TSet<const FPlugin*> Listed;
};

struct FPluginReferenceDescriptor;

// The current version of Name, or null.
TSharedPtr<FPlugin> FindCurrentVersion(const FPluginMap& Plugins, const FString& Name);
// The same without a reference of its own, for the passes that look up every
// plugin's name, often more than once (the map keeps the plugin alive).
FPlugin* FindCurrentPlugin(const FPluginMap& Plugins, const FString& Name);
// The version read from PluginFileName (compared as normalized paths), or null.
TSharedPtr<FPlugin> FindVersionByFile(const FPluginMap& Plugins, const FString& PluginFileName);
// The version a reference selects (its requested version, else the current one), or null.
TSharedPtr<FPlugin> FindVersionByReference(const FPluginMap& Plugins, const FPluginReferenceDescriptor& Reference);
