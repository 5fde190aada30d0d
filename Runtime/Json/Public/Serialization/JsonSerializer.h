#pragma once

// Builds document trees from a reader and prints trees onto a writer, both
// with explicit stacks (no recursion, so nesting depth is limited only by memory).

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"

class JSON_API FJsonSerializer
{
public:
	// One open container while a document is built.
	struct StackState
	{
		EJson Kind = EJson::None;
		FString MemberName;
		TArray<TSharedPtr<FJsonValue>> Items;
		TSharedPtr<FJsonObject> Object;
	};

	// Reads a whole document; on success Out is the root container. The tree is
	// built from the reader's tokenizer (its views, not the event getters), so
	// it holds each name and string copied once.
	static bool ReadDocument(const TSharedRef<TJsonReader<TCHAR>>& Reader, StackState& OutState);
	// True only when the document is well formed and its root is an object; only then is Out set.
	// A well-formed root array gives false with an empty error text.
	static bool ReadObject(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonObject>& OutObject);

	// Writes the object as the document (or as the next value) and, with
	// bFinish, returns the writer's FinishWriter result; true otherwise.
	static bool WriteObject(const TSharedRef<FJsonObject>& Object, FPrettyJsonWriter& Writer, bool bFinish = true);
	static bool WriteObject(const TSharedRef<FJsonObject>& Object, const TSharedRef<FPrettyJsonStringWriter>& Writer, bool bFinish = true)
	{
		return WriteObject(Object, *Writer, bFinish);
	}
	static bool WriteObject(const TSharedRef<FJsonObject>& Object, const TSharedRef<FPrettyJsonWriter>& Writer, bool bFinish = true)
	{
		return WriteObject(Object, *Writer, bFinish);
	}
	// Writes Value as the member Name of the object being written.
	static bool WriteNamedValue(const TSharedPtr<FJsonValue>& Value, const FString& Name, FPrettyJsonWriter& Writer, bool bFinish = true);
	static bool WriteNamedValue(
		const TSharedPtr<FJsonValue>& Value, const FString& Name, const TSharedRef<FPrettyJsonWriter>& Writer, bool bFinish = true)
	{
		return WriteNamedValue(Value, Name, *Writer, bFinish);
	}
};
