#pragma once

// FPluginCatalog: what the page shows about plugins, as JSON bodies: the list
// of every discovered plugin, one plugin's details, and the dependency graph
// of the enabled set. Everything comes from the running module: the plugin
// manager's plugins, its decision record (why each plugin is on or off), the
// project's plugin settings and the descriptor files themselves.

#include "Containers/String.h"
#include "Serialization/JsonWriter.h"

#include <string>

class FProjectPluginEditor;

class FPluginCatalog
{
public:
	explicit FPluginCatalog(const FProjectPluginEditor& InEditor) : Editor(InEditor) {}

	// {"columns": [names], "plugins": [[one row per plugin]], "categories": [...]}
	// with the project state (see WriteProjectState).
	std::string WritePluginList() const;
	// The details of one plugin; false when no plugin of that name was discovered.
	bool WritePluginDetails(const FString& PluginName, std::string& OutBody) const;
	// {"nodes": [{name, friendlyName, state}], "edges": [{from, to}]}: the enabled
	// plugins and, for each, the enabled plugins its references pull in.
	std::string WriteDependencyGraph() const;

	// "restartRequired", "canUndo", "undoDescription", "hasProject", "projectFile"
	// as members of the object being written.
	void WriteProjectState(FPrettyJsonWriter& Writer) const;

private:
	const FProjectPluginEditor& Editor;
};
