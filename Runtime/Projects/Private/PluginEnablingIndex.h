#pragma once

// FPluginEnablingIndex: the configuration pass's numbering of the filed
// names, made once before the pass's walks. Each filed name gets a number,
// and each current version's references (and the project's) are resolved, in
// parallel, to the versions filed under their names, with what the walk
// checks of them; the walks then keep what they know per name (visited,
// selected, decided) in arrays by number, and look no name up. The names
// themselves are kept in a table of their own, packed together, so a name
// is found by reading a few compact arrays instead of the map's slots and
// the records they lead to, which lie all over memory with many plugins.
// The map must keep its names while the index is in use (the pass adds and
// removes none).

#include "PluginMap.h"

#include "Containers/HashIndex.h"

#include <vector>

struct FPluginReferenceDescriptor;

class FPluginEnablingIndex
{
public:
	// A reference resolved: the versions filed under its name (null: none),
	// the name's number (INDEX_NONE: none filed, or no versions), and, as the
	// index found them, the name's current version and the checks of the
	// referencing descriptor against it.
	struct FFiledReference
	{
		TArray<TSharedRef<FPlugin>>* Versions = nullptr;
		FPlugin* Current = nullptr;
		int32 Name = INDEX_NONE;
		bool bSealed = false;
		bool bDisallowed = false;
	};

	// Numbers every filed name and resolves the references of each name's current version.
	void Build(FPluginMap& Plugins);
	// Resolves the project's references, in their order, for GetProjectReference.
	void ResolveProjectReferences(FPluginMap& Plugins, const TArray<FPluginReferenceDescriptor>& References);

	bool IsBuilt() const { return Stamp != 0; }
	// The references of Plugin's descriptor in its order, when the index
	// resolved them and no version was made current since; else null.
	const FFiledReference* FindReferences(const FPlugin& Plugin) const;
	// The project reference at Index as resolved by ResolveProjectReferences.
	const FFiledReference& GetProjectReference(int32 Index) const { return ProjectReferences[static_cast<size_t>(Index)]; }
	int32 NumProjectReferences() const { return static_cast<int32>(ProjectReferences.size()); }
	// The number of the name Versions are filed under, or INDEX_NONE.
	int32 NameOf(const TArray<TSharedRef<FPlugin>>* Versions) const;
	// The number of Plugin's name, or INDEX_NONE when the index does not know it.
	int32 NameOf(const FPlugin& Plugin) const;
	// Name resolved (for requests the index did not see): through the
	// index's own table of names once it is built, else through the map.
	FFiledReference Resolve(FPluginMap& Plugins, const FString& Name) const;

	// A walk made an explicit version current: the checks kept against the
	// former current versions no longer hold.
	void NoteVersionPromoted() { bVersionPromoted = true; }
	// Whether the current versions and the checks kept with resolved references still hold.
	bool AreCurrentVersionsKnown() const { return !bVersionPromoted; }

	// Per name, for the walks and the pass.
	std::vector<uint32> WalkMarks;
	std::vector<FPlugin*> SelectedByName;
	std::vector<uint8> Decided;

private:
	// The number of the filed name equal to Name (ignoring case), or INDEX_NONE.
	int32 FindName(const FString& Name) const;
	// Resolve for a name the table gave Number (INDEX_NONE: not filed).
	FFiledReference ResolveNumber(int32 Number) const;

	uint32 Stamp = 0;
	bool bVersionPromoted = false;
	// Every resolved reference of every indexed plugin, each plugin's in a row.
	std::vector<FFiledReference> References;
	std::vector<FFiledReference> ProjectReferences;
	// By number, what finding a name gives, side by side: the versions filed
	// under the name (the map's own array), its current version when the
	// index was built (null: none), whether that version is sealed, and where
	// the name's text is in NameText.
	struct FNameEntry
	{
		TArray<TSharedRef<FPlugin>>* Versions = nullptr;
		FPlugin* Current = nullptr;
		uint32 TextStart = 0;
		uint32 TextLength = 0;
		bool bSealed = false;
	};
	std::vector<FNameEntry> Names;
	// The filed names' text, one after another.
	std::vector<TCHAR> NameText;
	// The names' numbers by their hashes.
	FHashIndex NumbersByHash;
};
