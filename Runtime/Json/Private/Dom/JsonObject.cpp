// Member access of JSON objects: presence tests, typed readers and setters.

#include "Dom/JsonObject.h"

#include "JsonEmptyValues.h"
#include "JsonMemory.h"

// Reads and writes the members of a JSON object, all kept in the Values map. Get readers fall back
// to an empty, false, zero or null result when a member is missing, holds a null pointer or cannot
// convert, while TryGet readers return false. Conversion is left to the stored value. Typed
// setters wrap their argument in a new value that replaces an earlier one of that name. This
// lookup returns a null pointer for an absent name.
TSharedPtr<FJsonValue> FJsonObject::TryGetField(const FString& FieldName) const
{
	return Values.FindRef(FieldName);
}

// Compares the stored kind without converting: a member holding the number 1 is not a String here,
// though GetStringField reads it as "1". A null pointer matches no kind, not even Null.
bool FJsonObject::HasTypedField(const FString& FieldName, EJson Kind) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->Type == Kind;
}

// Stores the pointer itself, even a null one, which is why the readers check the pointer as well
// as the entry.
void FJsonObject::SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value)
{
	Values.Add(FieldName, Value);
}

FString FJsonObject::GetStringField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() ? (*Field)->AsString() : FString();
}

bool FJsonObject::GetBoolField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->AsBool();
}

double FJsonObject::GetNumberField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() ? (*Field)->AsNumber() : 0.0;
}

// Returns a reference, not a copy, so don't keep it across a change to this member.
const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() ? (*Field)->AsArray() : JsonEmptyValues::EmptyArray();
}

const TSharedPtr<FJsonObject>& FJsonObject::GetObjectField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() ? (*Field)->AsObject() : JsonEmptyValues::NullObject();
}

namespace
{
	// The member's value when present and not a null pointer.
	const FJsonValue* FindValue(const FJsonObject& Object, const FString& FieldName)
	{
		const TSharedPtr<FJsonValue>* Field = Object.Values.Find(FieldName);
		return Field ? Field->Get() : nullptr;
	}
}

bool FJsonObject::TryGetStringField(const FString& FieldName, FString& OutString) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	// Converting into a local leaves OutString untouched when the conversion fails.
	FString Result;
	if (!Value || !Value->TryGetString(Result))
	{
		return false;
	}
	OutString = std::move(Result);
	return true;
}

bool FJsonObject::TryGetBoolField(const FString& FieldName, bool& OutBool) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetBool(OutBool);
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, double& OutNumber) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetNumber(OutNumber);
}

// The overload decides how text is read: a string value accepts any text for an integer, but for a
// double only numeric text.
bool FJsonObject::TryGetNumberField(const FString& FieldName, int32& OutNumber) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetNumber(OutNumber);
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, uint32& OutNumber) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetNumber(OutNumber);
}

// A value that keeps its number as text parses plain digits exactly here: 9007199254740993
// survives, where a double would round it to 9007199254740992.
bool FJsonObject::TryGetNumberField(const FString& FieldName, int64& OutNumber) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetNumber(OutNumber);
}

bool FJsonObject::TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetArray(OutArray);
}

// All or nothing: one item without a text form fails the call and OutArray keeps its contents.
// Numbers convert, so ["a", 1] gives "a" and "1".
bool FJsonObject::TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetStringArray(OutArray);
}

bool FJsonObject::TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const
{
	const FJsonValue* Value = FindValue(*this, FieldName);
	return Value && Value->TryGetObject(OutObject);
}

void FJsonObject::SetStringField(const FString& FieldName, const FString& Value)
{
	Values.Add(FieldName, JsonMemory::MakeValue<FJsonValueString>(Value));
}

void FJsonObject::SetBoolField(const FString& FieldName, bool Value)
{
	Values.Add(FieldName, JsonMemory::MakeValue<FJsonValueBoolean>(Value));
}

void FJsonObject::SetNumberField(const FString& FieldName, double Value)
{
	Values.Add(FieldName, JsonMemory::MakeValue<FJsonValueNumber>(Value));
}

void FJsonObject::SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	Values.Add(FieldName, JsonMemory::MakeValue<FJsonValueArray>(Array));
}

void FJsonObject::SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& Object)
{
	// A missing object is stored as null, so the tree never holds an object
	// value without an object.
	if (Object)
	{
		// The object is shared, not cloned; storing an object inside itself makes a reference
		// cycle that is never freed.
		Values.Add(FieldName, JsonMemory::MakeValue<FJsonValueObject>(Object));
	}
	else
	{
		Values.Add(FieldName, JsonMemory::MakeValue<FJsonValueNull>());
	}
}
