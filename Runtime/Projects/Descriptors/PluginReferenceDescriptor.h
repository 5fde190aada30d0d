#pragma once

#include "Interfaces/ProjectsApi.h"

// FPluginReferenceDescriptor: one entry of a "Plugins" list, by which a
// project or a plugin asks for another plugin to be enabled or disabled, for
// some platforms, targets and configurations, and optionally at a version.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/BuildTypes.h"
// The JSON model the record is read from and stored into, with the reader
// and writer that carry it, so that a caller needs no other header.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Templates/Optional.h"
#include "Templates/SharedPointer.h"

class FJsonFlatValue;

struct PROJECTS_API FPluginReferenceDescriptor
{
	// The referenced plugin.
	FString Name;
	// Whether the reference enables the plugin (false: disables it).
	bool Enabled = false;
	// Whether a missing plugin is tolerated.
	bool Optional = false;
	FString Description;
	// Where the plugin can be obtained.
	FString MarketplaceURL;
	// Platforms the reference is limited to, and does not apply to (names compare ignoring case).
	TArray<FString> PlatformAllowList;
	TArray<FString> PlatformDenyList;
	TArray<EBuildConfiguration> TargetConfigurationAllowList;
	TArray<EBuildConfiguration> TargetConfigurationDenyList;
	TArray<EBuildTargetType> TargetAllowList;
	TArray<EBuildTargetType> TargetDenyList;
	// Platforms listed as supported; see IsSupportedTargetPlatform.
	TArray<FString> SupportedTargetPlatforms;
	// When true the platform lists are exhaustive: an empty list admits nothing.
	bool HasExplicitPlatforms = false;
	// The plugin version asked for; unset when any version will do.
	TOptional<int32> Version;

	FPluginReferenceDescriptor() = default;
	// A name alone never turns into a reference unasked; with its enabled
	// flag the record can be written as a braced list.
	explicit FPluginReferenceDescriptor(const FString& InName) : FPluginReferenceDescriptor(InName, false) {}
	FPluginReferenceDescriptor(const FString& InName, bool bInEnabled);

	// Fills the record from one entry. Every field is read even after a
	// failure, so the record holds what the entry gives; the message is chosen
	// as the record's rules say. ObjectPtr (the same object, shared) plays no
	// part in the result. Never logs.
	bool Read(const FJsonObject& Object, FText* OutFailureText, const TSharedPtr<FJsonObject>& ObjectPtr = nullptr);
	bool Read(const FJsonObject& Object, FText& OutFailureText, const TSharedPtr<FJsonObject>& ObjectPtr = nullptr);
	bool Read(const TSharedRef<FJsonObject>& Object, FText* OutFailureText);
	bool Read(const TSharedRef<FJsonObject>& Object, FText& OutFailureText);

	// Appends the references read from the array under Name; elements that are
	// not objects are skipped. Stops at the first reference that fails to read
	// (references appended before it stay). An absent, non-array or empty key
	// succeeds without touching the output.
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText);
	// The same for the array member already found (null when absent). With
	// bTakeTexts the records take the texts of the array's strings instead of
	// copying them, for a tree read for this read alone.
	static bool ReadArray(const FJsonValue* Array, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText,
		bool bTakeTexts = false);
	// The same for an array member of a flat document (whose texts are
	// always copied: bTakeTexts is taken so one call reads either kind).
	static bool ReadArray(FJsonFlatValue Array, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText, bool bTakeTexts = false);
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FPluginReferenceDescriptor>& OutPlugins, FText& OutFailureText);

	// Stores the reference into Object: sets the keys it owns, removes those of
	// empty members and the legacy keys, keeps every other key.
	void UpdateJson(FJsonObject& Object) const;
	// Writes the reference as one object value.
	void Write(FPrettyJsonWriter& Writer) const;
	// Writes the references as an array under Name; nothing at all for an empty list.
	static void WriteArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FPluginReferenceDescriptor>& Plugins);
	// Merges the references into the array under Name in place; an empty list removes the key.
	static void UpdateArray(FJsonObject& Object, const TCHAR* Name, const TArray<FPluginReferenceDescriptor>& Plugins);

	// Whether the reference enables its plugin on the platform.
	bool IsEnabledForPlatform(const FString& Platform) const;
	// Whether the reference enables its plugin in the configuration.
	bool IsEnabledForTargetConfiguration(EBuildConfiguration Configuration) const;
	// Whether the reference enables its plugin for the target type.
	bool IsEnabledForTarget(EBuildTargetType TargetType) const;
	// Whether the platform is among those the reference supports (Enabled plays no part).
	bool IsSupportedTargetPlatform(const FString& Platform) const;

private:
	// Read from a tree object or a flat one, with the choice to take the
	// texts of a tree read for this read alone instead of copying them
	// (bTakeTexts).
	template <typename ObjectType>
	bool ReadFields(const ObjectType& Object, FText* OutFailureText, bool bTakeTexts);
	template <typename ValueType>
	static bool ReadArrayOf(ValueType Array, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText, bool bTakeTexts);
};
