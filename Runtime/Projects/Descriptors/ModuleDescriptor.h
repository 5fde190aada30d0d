#pragma once

#include "Interfaces/ProjectsApi.h"

// FModuleDescriptor: one code module of a plugin or a project, as listed under
// "Modules" in its descriptor file, with the rules that decide whether the
// module is built and loaded.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"
#include "Internationalization/Text.h"
#include "Misc/BuildTypes.h"
#include "Modules/ModuleManager.h"
#include "Names/Name.h"
// The JSON model the record is read from and stored into, with the reader
// and writer that carry it, so that a caller needs no other header.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

class FJsonFlatValue;

struct PROJECTS_API FModuleDescriptor
{
	FName Name;
	EHostType::Type Type = EHostType::Runtime;
	ELoadingPhase::Type LoadingPhase = ELoadingPhase::Default;
	// Platforms the module is limited to, and excluded from (names compare ignoring case).
	TArray<FString> PlatformAllowList;
	TArray<FString> PlatformDenyList;
	TArray<EBuildTargetType> TargetAllowList;
	TArray<EBuildTargetType> TargetDenyList;
	TArray<EBuildConfiguration> TargetConfigurationAllowList;
	TArray<EBuildConfiguration> TargetConfigurationDenyList;
	// Program targets the module is limited to, and excluded from (by target name).
	TArray<FString> ProgramAllowList;
	TArray<FString> ProgramDenyList;
	// Extra module names it depends on; kept and written back, not used here.
	TArray<FString> AdditionalDependencies;
	// When true, an empty platform allow list admits no platform.
	bool HasExplicitPlatforms = false;

	FModuleDescriptor() = default;
	// A name alone never turns into a module record unasked; with its host
	// type the record can be written as a braced list.
	explicit FModuleDescriptor(FName InName) : FModuleDescriptor(InName, EHostType::Runtime) {}
	FModuleDescriptor(FName InName, EHostType::Type InType, ELoadingPhase::Type InLoadingPhase = ELoadingPhase::Default);

	// Fills the record from one "Modules" entry, stopping at the first failure
	// (members read before it keep their new values). Never logs.
	bool Read(const FJsonObject& Object, FText* OutFailureText);
	bool Read(const FJsonObject& Object, FText& OutFailureText);

	// Appends the records read from the array under Name. An absent or
	// non-array key succeeds without touching the output; bad elements make the
	// result false but the good ones are still appended, and the message is that
	// of the last bad element.
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText);
	// The same for the array member already found (null when absent). With
	// bTakeTexts the records take the texts of the array's strings instead of
	// copying them, for a tree read for this read alone.
	static bool ReadArray(const FJsonValue* Array, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText, bool bTakeTexts = false);
	// The same for an array member of a flat document (whose texts are
	// always copied: bTakeTexts is taken so one call reads either kind).
	static bool ReadArray(FJsonFlatValue Array, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText, bool bTakeTexts = false);
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FModuleDescriptor>& OutModules, FText& OutFailureText);

	// Stores the record into Object: sets the keys it owns, removes those of
	// empty members and the legacy keys, keeps every other key.
	void UpdateJson(FJsonObject& Object) const;
	// Writes the record as one object value.
	void Write(FPrettyJsonWriter& Writer) const;
	// Writes the records as an array under Name; nothing at all for an empty list.
	static void WriteArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FModuleDescriptor>& Modules);
	// Merges the records into the array under Name in place; an empty list removes the key.
	static void UpdateArray(FJsonObject& Object, const TCHAR* Name, const TArray<FModuleDescriptor>& Modules);

	// Whether the module is built for the platform, configuration and target.
	bool IsCompiledInConfiguration(const FString& Platform, EBuildConfiguration Configuration, const FString& TargetName,
		EBuildTargetType TargetType, bool bBuildDeveloperTools, bool bBuildRequiresCookedData) const;
	// Whether the module is built for the running process.
	bool IsCompiledInCurrentConfiguration() const;
	// Whether the module is loaded in the running process.
	bool IsLoadedInCurrentConfiguration() const;

	// Loads each module of the list that belongs to Phase, is not loaded yet and
	// is loaded in this process, reporting one progress frame per module.
	// Failures are added to ModuleLoadErrors (never emptied here).
	static void LoadModulesForPhase(ELoadingPhase::Type Phase, const TArray<FModuleDescriptor>& Modules,
		TMap<FName, EModuleLoadResult>& ModuleLoadErrors);
	// False when a module built for this process is not up to date; the names of
	// such modules are appended to OutIncompatibleFiles.
	static bool CheckModuleCompatibility(const TArray<FModuleDescriptor>& Modules, TArray<FString>& OutIncompatibleFiles);

private:
	// Read from a tree object or a flat one, with the choice to take the
	// texts of a tree read for this read alone instead of copying them
	// (bTakeTexts).
	template <typename ObjectType>
	bool ReadFields(const ObjectType& Object, FText* OutFailureText, bool bTakeTexts);
	template <typename ValueType>
	static bool ReadArrayOf(ValueType Array, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText, bool bTakeTexts);
};
