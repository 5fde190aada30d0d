#pragma once

// A JSON object: named members in slots.
//
// Member names match ignoring case. Setting an existing member replaces its
// value in its slot; removing a member frees its slot; the next member added
// takes the most recently freed slot, else a new slot at the end. Iteration
// and printing follow slot order.

#include "Containers/Map.h"
#include "Dom/JsonValue.h"

class JSON_API FJsonObject
{
public:
	TMap<FString, TSharedPtr<FJsonValue>> Values;

	// The member's value, or null when absent.
	TSharedPtr<FJsonValue> TryGetField(const FString& FieldName) const;
	bool HasField(const FString& FieldName) const { return Values.Contains(FieldName); }
	// Whether the member exists and is of that kind.
	bool HasTypedField(const FString& FieldName, EJson Kind) const;

	void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value);
	void RemoveField(const FString& FieldName) { Values.Remove(FieldName); }

	// Plain getters, read without a presence test: an absent member, or one of
	// another kind, gives an empty string, false, 0, an empty array or a null object.
	FString GetStringField(const FString& FieldName) const;
	bool GetBoolField(const FString& FieldName) const;
	double GetNumberField(const FString& FieldName) const;
	const TArray<TSharedPtr<FJsonValue>>& GetArrayField(const FString& FieldName) const;
	const TSharedPtr<FJsonObject>& GetObjectField(const FString& FieldName) const;

	// Typed readers: true with the value when the member exists and reads as
	// that kind (see FJsonValue for the conversions); false otherwise, with the
	// output untouched.
	bool TryGetStringField(const FString& FieldName, FString& OutString) const;
	bool TryGetBoolField(const FString& FieldName, bool& OutBool) const;
	bool TryGetNumberField(const FString& FieldName, double& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int64& OutNumber) const;
	bool TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
	// True when the member is an array whose every element reads as a string;
	// the output is then replaced by those strings.
	bool TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const;
	bool TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const;

	void SetStringField(const FString& FieldName, const FString& Value);
	void SetBoolField(const FString& FieldName, bool Value);
	void SetNumberField(const FString& FieldName, double Value);
	void SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);
	// A null object is stored as a null value.
	void SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& Object);
};
