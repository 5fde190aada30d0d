#pragma once

// One JSON value of the document model. Values are held through shared
// pointers; the typed readers (TryGet...) convert between strings, numbers and
// booleans the way descriptor files rely on:
//   - a string read as an integer gives its leading decimal digits (0 when none)
//     and always succeeds; read as a double it succeeds only when numeric;
//     read as a boolean it follows FString::ToBool;
//   - a number reads as a string without forced fraction digits (the shortest
//     text that reads back as the same double: 3 gives "3", 0.1 gives "0.1"),
//     and as true when non-zero;
//   - a boolean reads as 1 or 0 and as "true" or "false";
//   - null, arrays and objects read as none of these.
// Integer reads out of a string saturate at the bounds of the integer type;
// integer reads out of a double fail when the rounded value is out of range.
//
// Destroying a tree never recurses, however deep it is: array and object
// values hand their uniquely owned containers to the work list of the
// teardown running on the thread, which destroys them one at a time.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Dom/JsonValueConversions.h"
#include "JsonGlobals.h"
#include "Templates/SharedPointer.h"

class FJsonObject;
struct FJsonValueTeardown;

class JSON_API FJsonValue
{
public:
	virtual ~FJsonValue() = default;

	EJson Type = EJson::None;

	// Plain readers: the value when it reads as that kind, else an empty value
	// (empty string, 0, false, empty array, null object).
	FString AsString() const;
	double AsNumber() const;
	bool AsBool() const;
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	const TSharedPtr<FJsonObject>& AsObject() const;

	virtual bool TryGetString(FString& OutString) const { return false; }
	virtual bool TryGetNumber(double& OutNumber) const { return false; }
	virtual bool TryGetBool(bool& OutBool) const { return false; }
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { return false; }
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const { return false; }
	// An array whose every item reads as a string; OutArray is set only then.
	bool TryGetStringArray(TArray<FString>& OutArray) const;

	// Integer and float reads, through the double read with a range check
	// (rounding half away from zero); a string value reads integers by its
	// leading digits (see above).
	bool TryGetNumber(float& OutNumber) const;
	virtual bool TryGetNumber(int8& OutNumber) const;
	virtual bool TryGetNumber(int16& OutNumber) const;
	virtual bool TryGetNumber(int32& OutNumber) const;
	virtual bool TryGetNumber(int64& OutNumber) const;
	virtual bool TryGetNumber(uint8& OutNumber) const;
	virtual bool TryGetNumber(uint16& OutNumber) const;
	virtual bool TryGetNumber(uint32& OutNumber) const;
	virtual bool TryGetNumber(uint64& OutNumber) const;

	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

	// Deep equality: same kind and equal contents (object members by name, in any order).
	static bool CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs);

protected:
	FJsonValue() = default;
};

class JSON_API FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(FString InValue) : Value(std::move(InValue)) { Type = EJson::String; }
	// The Count units at Text, copied straight into the value (a string made
	// first and moved in is copied once more when it is short).
	FJsonValueString(std::in_place_t, const TCHAR* Text, int32 Count) : Value(Count, Text) { Type = EJson::String; }

	bool TryGetString(FString& OutString) const override { OutString = Value; return true; }
	bool TryGetNumber(double& OutNumber) const override;
	bool TryGetBool(bool& OutBool) const override { OutBool = JsonConversions::StringToBool(Value); return true; }
	using FJsonValue::TryGetNumber;
	bool TryGetNumber(int8& OutNumber) const override;
	bool TryGetNumber(int16& OutNumber) const override;
	bool TryGetNumber(int32& OutNumber) const override;
	bool TryGetNumber(int64& OutNumber) const override;
	bool TryGetNumber(uint8& OutNumber) const override;
	bool TryGetNumber(uint16& OutNumber) const override;
	bool TryGetNumber(uint32& OutNumber) const override;
	bool TryGetNumber(uint64& OutNumber) const override;

	const FString& GetValue() const { return Value; }

protected:
	FString Value;
};

class JSON_API FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue) : Value(InValue) { Type = EJson::Number; }

	using FJsonValue::TryGetNumber;
	bool TryGetNumber(double& OutNumber) const override { OutNumber = Value; return true; }
	bool TryGetBool(bool& OutBool) const override { OutBool = JsonConversions::NumberToBool(Value); return true; }
	bool TryGetString(FString& OutString) const override;

protected:
	double Value;
};

// A number kept as the text it was written with. It reads as a double when the
// text is a decimal number (as strtod reads it, with nothing left over); a text
// of plain decimal digits reads as a 64-bit integer exactly.
class JSON_API FJsonValueNumberString : public FJsonValue
{
public:
	explicit FJsonValueNumberString(FString InValue) : Value(std::move(InValue)) { Type = EJson::Number; }

	using FJsonValue::TryGetNumber;
	bool TryGetNumber(double& OutNumber) const override;
	bool TryGetNumber(int64& OutNumber) const override;
	bool TryGetNumber(uint64& OutNumber) const override;
	bool TryGetBool(bool& OutBool) const override;
	bool TryGetString(FString& OutString) const override { OutString = Value; return true; }

protected:
	FString Value;
};

class JSON_API FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue) : Value(InValue) { Type = EJson::Boolean; }

	using FJsonValue::TryGetNumber;
	bool TryGetNumber(double& OutNumber) const override { OutNumber = JsonConversions::BoolToNumber(Value); return true; }
	bool TryGetBool(bool& OutBool) const override { OutBool = Value; return true; }
	bool TryGetString(FString& OutString) const override { OutString = JsonConversions::BoolToString(Value); return true; }

protected:
	bool Value;
};

class JSON_API FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(TArray<TSharedPtr<FJsonValue>> InValue) : Value(std::move(InValue)) { Type = EJson::Array; }
	~FJsonValueArray() override;

	bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const override { OutArray = &Value; return true; }

protected:
	friend struct FJsonValueTeardown;
	TArray<TSharedPtr<FJsonValue>> Value;
};

class JSON_API FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue) : Value(std::move(InValue)) { Type = EJson::Object; }
	~FJsonValueObject() override;

	// An object value made without an object reads as no object.
	bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const override
	{
		if (!Value)
		{
			return false;
		}
		OutObject = &Value;
		return true;
	}

protected:
	friend struct FJsonValueTeardown;
	TSharedPtr<FJsonObject> Value;
};

class JSON_API FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() { Type = EJson::Null; }
};
