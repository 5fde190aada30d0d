#pragma once

#include "Interfaces/ProjectsApi.h"

// FLocalizationTargetDescriptor: one localization target of a plugin, as
// listed under "LocalizationTargets", and when its text is loaded.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Internationalization/Text.h"
// The JSON model the record is read from and stored into, with the reader
// and writer that carry it, so that a caller needs no other header.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <utility>

class FJsonFlatValue;

namespace ELocalizationTargetDescriptorLoadingPolicy PROJECTS_API
{
	// Numbered as stored; descriptor files name the values as text.
	enum Type : int32
	{
		// Never loaded.
		Never,
		// Always loaded.
		Always,
		// Loaded only in the editor.
		Editor,
		// Loaded only in games.
		Game,
		// Loaded only where the editor shows localized property names.
		PropertyNames,
		// Loaded only where the editor shows localized tool tips.
		ToolTips,
		// The count of policies: not a policy, and what FromString gives for text that names none.
		Max,
	};

	// The policy whose name is the whole text, compared ignoring case; Max when
	// none is (also for a null pointer).
	Type FromString(const TCHAR* Text);
	// The policy's name; null for Max and any value outside the enumeration.
	const TCHAR* ToString(Type Value);
}

struct PROJECTS_API FLocalizationTargetDescriptor
{
	FString Name;
	ELocalizationTargetDescriptorLoadingPolicy::Type LoadingPolicy = ELocalizationTargetDescriptorLoadingPolicy::Never;

	FLocalizationTargetDescriptor() = default;
	// A name alone never turns into a target unasked; with its policy the
	// record can be written as a braced list.
	explicit FLocalizationTargetDescriptor(FString InName)
		: FLocalizationTargetDescriptor(std::move(InName), ELocalizationTargetDescriptorLoadingPolicy::Never)
	{
	}
	FLocalizationTargetDescriptor(FString InName, ELocalizationTargetDescriptorLoadingPolicy::Type InLoadingPolicy);

	// Fills the record from one entry, stopping at the first failure. Never logs.
	bool Read(const FJsonObject& Object, FText* OutFailureText);
	bool Read(const FJsonObject& Object, FText& OutFailureText);

	// Appends the records read from the array under Name. An absent or
	// non-array key succeeds without touching the output; bad elements make the
	// result false but the good ones are still appended, and the message is that
	// of the last bad element.
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText);
	// The same for the array member already found (null when absent). With
	// bTakeTexts the records take the texts of the array's strings instead of
	// copying them, for a tree read for this read alone.
	static bool ReadArray(const FJsonValue* Array, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText,
		bool bTakeTexts = false);
	// The same for an array member of a flat document (whose texts are
	// always copied: bTakeTexts is taken so one call reads either kind).
	static bool ReadArray(FJsonFlatValue Array, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText, bool bTakeTexts = false);
	static bool ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FLocalizationTargetDescriptor>& OutTargets, FText& OutFailureText);

	// Stores "Name" and "LoadingPolicy" into Object, keeping every other key.
	void UpdateJson(FJsonObject& Object) const;
	// Writes the record as one object value.
	void Write(FPrettyJsonWriter& Writer) const;
	// Writes the records as an array under Name; nothing at all for an empty list.
	static void WriteArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FLocalizationTargetDescriptor>& Targets);
	// Merges the records into the array under Name in place; an empty list removes the key.
	static void UpdateArray(FJsonObject& Object, const TCHAR* Name, const TArray<FLocalizationTargetDescriptor>& Targets);

	// Whether this build loads the target's text: in a build without the
	// editor, for the policies Always and Game.
	bool ShouldLoadLocalizationTarget() const;

private:
	// Read from a tree object or a flat one, with the choice to take the
	// texts of a tree read for this read alone instead of copying them
	// (bTakeTexts).
	template <typename ObjectType>
	bool ReadFields(const ObjectType& Object, FText* OutFailureText, bool bTakeTexts);
	template <typename ValueType>
	static bool ReadArrayOf(ValueType Array, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText, bool bTakeTexts);
};
