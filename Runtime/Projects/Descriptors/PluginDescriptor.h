#pragma once

#include "Interfaces/ProjectsApi.h"

// FPluginDescriptor: the in-memory form of a plugin descriptor file (".kplugin").
//
// A descriptor is read from a file or a JSON text, written as a new
// pretty-printed file, or stored into an existing file in place so that members
// this record does not know (and the optional members it leaves untouched)
// survive with their values and their places. Reading starts from whatever the
// record holds: a member that is absent, or not of a kind the document model
// reads as the wanted one, leaves its field as it was, so callers read into a
// newly constructed descriptor.
//
// Every operation that can fail takes an optional fail reason (a pointer that
// may be null, or a reference); on failure it is set and the result is false,
// on success it is left alone. Nothing here logs.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Descriptors/CustomBuildSteps.h"
#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/MirelScope.h"
#include "Descriptors/ModuleDescriptor.h"
#include "Descriptors/PluginReferenceDescriptor.h"
#include "Internationalization/Text.h"
// The JSON model the record is read from and stored into, with the reader
// and writer that carry it, so that a caller needs no other header.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

// Whether a plugin asks to be enabled when nothing else decides.
enum class EPluginDefaultEnable : uint8
{
	// The file does not say; the plugin manager decides.
	Unset = 0,
	Enabled = 1,
	Disabled = 2,
};

struct PROJECTS_API FPluginDescriptor
{
	// The highest file format version read, and the version always written.
	static constexpr int32 LatestPluginFileVersion = 3;

	int32 Version = 0;
	FString VersionName;
	FString FriendlyName;
	FString Description;
	// From "Category", or "CategoryPath" when that is missing; surrounding
	// quotation marks are removed.
	FString Category;
	FString CreatedBy;
	FString CreatedByURL;
	FString DocsURL;
	FString MarketplaceURL;
	FString SupportURL;
	FString EngineVersion;
	FString EditorCustomVirtualPath;
	// Platform names compare ignoring case (see SupportsTargetPlatform).
	TArray<FString> SupportedTargetPlatforms;
	TArray<FString> SupportedPrograms;
	TArray<FModuleDescriptor> Modules;
	TArray<FLocalizationTargetDescriptor> LocalizationTargets;
	FString MirelPath;
	EMirelScope::Type MirelScope = EMirelScope::User;
	bool bEnableMirelAssetReflection = false;
	EPluginDefaultEnable EnabledByDefault = EPluginDefaultEnable::Unset;
	bool bCanContainContent = false;
	bool bCanContainMirel = false;
	bool bIsBetaVersion = false;
	bool bIsExperimentalVersion = false;
	bool bInstalled = false;
	bool bRequiresBuildPlatform = false;
	bool bIsHidden = false;
	bool bIsSealed = false;
	bool bNoCode = false;
	bool bExplicitlyLoaded = false;
	bool bHasExplicitPlatforms = false;
	bool bIsPluginExtension = false;
	FCustomBuildSteps PreBuildSteps;
	FCustomBuildSteps PostBuildSteps;
	TArray<FPluginReferenceDescriptor> Plugins;
	TArray<FString> DisallowedPlugins;

	FPluginDescriptor() = default;

	// ".kplugin", with the dot.
	static const FString& GetFileExtension();

	// Reads the file and fills the record from its root object. The path is not kept.
	bool Load(const FString& FileName, FText* OutFailReason = nullptr);
	bool Load(const FString& FileName, FText& OutFailReason);

	// Parses descriptor text already in memory, then fills the record from its root object.
	bool Read(const FString& Text, FText* OutFailReason = nullptr);
	bool Read(const FString& Text, FText& OutFailReason);

	// Fills the record from a root object. After a failure the record holds
	// what was read before the failing step.
	bool Read(const FJsonObject& Object, FText* OutFailReason = nullptr);
	bool Read(const FJsonObject& Object, FText& OutFailReason);

	// Writes a new file from the record alone. A failed save leaves any
	// existing file as it was.
	bool Save(const FString& FileName, FText* OutFailReason = nullptr) const;
	bool Save(const FString& FileName, FText& OutFailReason) const;

	// The pretty JSON text of the record, replacing OutText's content.
	void Write(FString& OutText) const;
	// The record as one JSON object on the writer; the writer is finished afterwards.
	void Write(FPrettyJsonWriter& Writer) const;

	// Stores the record's values into the object: sets the members it owns,
	// removes those of empty optional fields, keeps every other member.
	void UpdateJson(FJsonObject& JsonObject) const;

	// Updates an existing file in place (members this record does not know
	// keep their values and places), or saves a new one when there is no file.
	bool UpdatePluginFile(const FString& FileName, FText* OutFailReason = nullptr) const;
	bool UpdatePluginFile(const FString& FileName, FText& OutFailReason) const;

	// Whether the plugin supports the platform (names compare ignoring case).
	// With bHasExplicitPlatforms only the listed platforms are supported;
	// otherwise an empty list supports every platform.
	bool SupportsTargetPlatform(const FString& Platform) const;

private:
	// A manifest reads its entries' descriptors from its own document.
	friend struct FPluginManifest;

	// Read from a tree object or a flat one, with the choice to take the
	// texts of a tree read for this read alone instead of copying them
	// (bTakeTexts).
	template <typename ObjectType>
	bool ReadFields(const ObjectType& Object, FText* OutFailReason, bool bTakeTexts);
};

// The same constant where code names it without the record.
inline constexpr int32 LatestPluginFileVersion = FPluginDescriptor::LatestPluginFileVersion;
