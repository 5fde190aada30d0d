#pragma once

#include "Interfaces/ProjectsApi.h"

// FCustomBuildSteps: command lines to run before or after a build, per host
// platform, as a plugin or project descriptor lists them under "PreBuildSteps"
// or "PostBuildSteps". This module only keeps them; it never runs them.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "CoreTypes.h"
// The JSON model the record is read from and stored into, with the reader
// and writer that carry it, so that a caller needs no other header.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

class FJsonFlatValue;

struct PROJECTS_API FCustomBuildSteps
{
	// Host platform name (compared ignoring case) to its commands, in the order
	// the platforms were first added.
	TMap<FString, TArray<FString>> CommandsByHostPlatform;

	// True when no host platform is listed (a platform with no commands counts as listed).
	bool IsEmpty() const { return CommandsByHostPlatform.IsEmpty(); }

	// Adds the platforms and commands of the object under FieldName to the map
	// (it never empties it). Non-string commands, non-array values and a key that
	// holds no object are skipped without a message.
	void Read(const FJsonObject& Object, const FString& FieldName);
	// The same for the member already found (null when absent). With
	// bTakeTexts the commands are taken from a tree read for this read alone
	// instead of copied.
	void Read(const FJsonValue* Steps, bool bTakeTexts = false);
	// The same for a member of a flat document, read as its tree would be: a
	// platform named twice (ignoring case) counts once, at its first place,
	// with the value given last. Its texts are always copied (bTakeTexts is
	// taken so one call reads either kind).
	void Read(FJsonFlatValue Steps, bool bTakeTexts = false);
	// Writes FieldName with its object as one member of the object being
	// written; nothing when the map is empty.
	void Write(FPrettyJsonWriter& Writer, const FString& FieldName) const;
	// Stores the map into the object under FieldName, updating an existing
	// object in place (platforms the map lacks keep their commands); an empty
	// map removes the key.
	void UpdateJson(FJsonObject& Object, const FString& FieldName) const;
};
