#pragma once

#include "Interfaces/ProjectsApi.h"

// FPluginManifest: one file (".kpluginmanifest") listing the descriptors of
// many plugins at once, each with the path its ".kplugin" file would have.
// Plugin discovery reads manifests instead of searching plugin directories
// when they exist; nothing in this module writes them.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Descriptors/PluginDescriptor.h"
#include "Internationalization/Text.h"

class FJsonObject;

struct PROJECTS_API FManifestEntry
{
	// The full path of the plugin's descriptor file, as the manifest records it.
	FString File;
	FPluginDescriptor Descriptor;
};

struct PROJECTS_API FPluginManifest
{
	// The entries in file order.
	TArray<FManifestEntry> Contents;

	// Reads the file and appends its entries to Contents (which is not emptied first).
	bool Load(const FString& FileName, FText& OutFailReason);
	// Appends the entries of the root object's "Contents" array, in order. The
	// first entry that cannot be read ends the read with false; the entries
	// before it stay appended.
	bool Read(const FJsonObject& Object, FText& OutFailReason);

private:
	// Read from a tree object or a flat one alike.
	template <typename ObjectType>
	bool ReadEntries(const ObjectType& Object, FText& OutFailReason);
};
