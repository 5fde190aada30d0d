#pragma once

#include "Interfaces/ProjectsApi.h"

// FProjectDescriptor: the in-memory form of a project descriptor file
// (extension "kproject").
//
// A project file is always written whole from the record: members this record
// does not know do not survive a save. Operations that can fail return false
// and set the fail reason; on success it is left alone. Nothing here logs.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Descriptors/CustomBuildSteps.h"
#include "Descriptors/ModuleDescriptor.h"
#include "Descriptors/PluginReferenceDescriptor.h"
#include "Internationalization/Text.h"
#include "Names/Name.h"
// The JSON model the record is read from and stored into, with the reader
// and writer that carry it, so that a caller needs no other header.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

struct PROJECTS_API FProjectDescriptor
{
	// The highest file format version read, and the version always written.
	static constexpr int32 LatestProjectFileVersion = 3;

	// The version the file was read with ("FileVersion", or "ProjectFileVersion").
	int32 FileVersion = LatestProjectFileVersion;
	FString EngineAssociation;
	FString Category;
	FString Description;
	TArray<FModuleDescriptor> Modules;
	TArray<FPluginReferenceDescriptor> Plugins;
	TArray<FName> TargetPlatforms;
	// The hash of the file's own name when the project is a signed sample; 0 when unsigned.
	uint32 TolvarSampleNameHash = 0;
	FCustomBuildSteps PreBuildSteps;
	FCustomBuildSteps PostBuildSteps;
	bool bEnterprise = false;
	bool bDisableEnginePluginsByDefault = false;
	// Extra folders searched for plugins and content roots (absolute paths).
	TArray<FString> AdditionalPluginDirectories;
	TArray<FString> AdditionalRootDirectories;

	FProjectDescriptor() = default;

	// "kproject", without the dot.
	static FString GetExtension();

	// Reads the file and fills the record from its root object, with the
	// file's folder as the project directory.
	bool Load(const FString& FileName, FText& OutFailReason);
	// Fills the record from a root object. ProjectDirectory is the folder of
	// the project file. After a failure the record holds what was read before
	// the failing step.
	bool Read(const FJsonObject& Object, const FString& ProjectDirectory, FText& OutFailReason);

	// Writes the whole file from the record. Fails without writing while the
	// project manager blocks saving; a failed save leaves any existing file as it was.
	bool Save(const FString& FileName, FText& OutFailReason);
	// The record as one JSON object; the extra directories are written relative
	// to ProjectDirectory.
	void Write(FPrettyJsonWriter& Writer, const FString& ProjectDirectory) const;

	// Marks the project as a signed sample under the file's name.
	void Sign(const FString& FilePath);
	// Whether the project is signed for the file's name (the name ignores
	// directories and ASCII letter case, so a renamed file is no longer signed).
	bool IsSigned(const FString& FilePath) const;

	// The index of the first plugin reference with that name (ignoring case), or -1.
	int32 FindPluginReferenceIndex(const FString& PluginName) const;

	// Adds the platform (once) when supported, else removes every occurrence of it.
	void UpdateSupportedTargetPlatforms(const FName& InPlatformName, bool bIsSupported);

	// True when the directory was added. Directories inside the project's or
	// the engine's plugins directory are searched anyway and are not added, nor
	// is one already listed (ignoring case).
	bool AddPluginDirectory(const FString& Dir);
	// True when an absolute directory equal to Dir (ignoring case) was removed.
	bool RemovePluginDirectory(const FString& Dir);
	// True when the absolute directory was added; directories inside the
	// engine's or the project's directory, and ones already listed, are not.
	bool AddRootDirectory(const FString& Dir);
	// True when an absolute directory equal to Dir (ignoring case) was removed.
	bool RemoveRootDirectory(const FString& Dir);

	// Dir relative to the (absolute) project directory.
	FString MakePathRelativeToProject(const FString& Dir, const FString& ProjectDirectory) const;

private:
	// Read from a tree object or a flat one alike.
	template <typename ObjectType>
	bool ReadFields(const ObjectType& Object, const FString& ProjectDirectory, FText& OutFailReason);
};

// The same constant where code names it without the record.
inline constexpr int32 LatestProjectFileVersion = FProjectDescriptor::LatestProjectFileVersion;
