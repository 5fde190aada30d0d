#pragma once

// FJsonFlatDocument: a read-only JSON document in a few flat tables, for a
// reader that looks at a text once and drops it (a descriptor file read into
// its record). One pass of FJsonTokenizer fills a table of values and a table
// of container children; nothing is allocated per value, and the document
// keeps its tables' room when it reads the next text.
//
// It reads every text the document tree (FJsonSerializer::ReadObject) reads,
// with the same errors, and its values read as the tree's values do: the
// typed readers below convert through Dom/JsonValueConversions.h as the value
// classes of Dom/JsonValue.h do. Unlike a tree object, an object here keeps
// every member as written, a name given twice included; a reader that wants
// the tree's view takes the last value given for a name (see FJsonFlatObject).
//
// NOTE: strings without escapes are views into the text read, which must stay
// in place, unchanged, while the document is used.

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Dom/JsonValueConversions.h"
#include "JsonGlobals.h"

#include <string>
#include <vector>

class FJsonFlatDocument;
class FJsonFlatArray;
class FJsonTokenizer;
class FJsonFlatObject;

// One value of a flat document, or no value (a member that is absent): a
// handle that is only valid while its document is, and as cheap to copy as a
// pointer.
class JSON_API FJsonFlatValue
{
public:
	FJsonFlatValue() = default;

	explicit operator bool() const { return Document != nullptr; }
	// The value's kind; None for no value.
	inline EJson GetKind() const;

	// The plain contents, for a value of that kind only.
	inline FStringView GetStringView() const;
	inline double GetNumber() const;
	inline bool GetBool() const;

	// The typed readers of FJsonValue, with the same conversions: true with the
	// value when it reads as that kind, false with the output untouched (a
	// string reads as any integer by its leading digits, a number or a
	// boolean as its text, ...).
	bool TryGetString(FString& OutString) const;
	bool TryGetNumber(double& OutNumber) const;
	bool TryGetBool(bool& OutBool) const;
	template <typename IntType>
	bool TryGetNumber(IntType& OutNumber) const;
	bool TryGetArray(FJsonFlatArray& OutArray) const;
	bool TryGetObject(FJsonFlatObject& OutObject) const;

private:
	friend class FJsonFlatDocument;
	friend class FJsonFlatArray;
	friend class FJsonFlatObject;

	FJsonFlatValue(const FJsonFlatDocument* InDocument, uint32 InIndex) : Document(InDocument), Index(InIndex) {}

	const FJsonFlatDocument* Document = nullptr;
	uint32 Index = 0;
};

// The items of an array value, in order.
class JSON_API FJsonFlatArray
{
public:
	FJsonFlatArray() = default;

	int32 Num() const { return static_cast<int32>(Count); }
	inline FJsonFlatValue operator[](int32 Item) const;

private:
	friend class FJsonFlatValue;

	const FJsonFlatDocument* Document = nullptr;
	uint32 First = 0;
	uint32 Count = 0;
};

// The members of an object value, in the order of the text, every one of them
// (a name may come more than once; the tree keeps the last value of such a
// name, in the place of its first spelling).
class JSON_API FJsonFlatObject
{
public:
	FJsonFlatObject() = default;

	// How many units past its end a member's name can be read: a reader may
	// compare names in blocks of units without a test for the end.
	static constexpr int32 NameUnitsReadablePastEnd = 3;

	int32 Num() const { return static_cast<int32>(Count); }
	inline FStringView GetName(int32 Member) const;
	inline FJsonFlatValue GetValue(int32 Member) const;

private:
	friend class FJsonFlatValue;
	friend class FJsonFlatDocument;

	const FJsonFlatDocument* Document = nullptr;
	uint32 First = 0;
	uint32 Count = 0;
};

class JSON_API FJsonFlatDocument
{
public:
	FJsonFlatDocument() = default;
	FJsonFlatDocument(const FJsonFlatDocument&) = delete;
	FJsonFlatDocument& operator=(const FJsonFlatDocument&) = delete;

	// Reads Text, which must then stay in place while the document is used,
	// as a document whose root is an object. False when the text is no JSON
	// document (GetErrorText tells why, as the tree's reader words it) or its
	// root is an array (the error text is then empty, as for the tree).
	bool ReadObject(const FString& Text);

	// The root object of the last successful read.
	FJsonFlatObject GetRootObject() const;
	// The reader's error text for the last failed read, else empty.
	const FString& GetErrorText() const { return ErrorText; }

	// Drops the contents, and the room of a document much larger than a
	// descriptor, so a document kept for reuse does not hold on to it.
	void Reset();

private:
	friend class FJsonFlatValue;
	friend class FJsonFlatArray;
	friend class FJsonFlatObject;

	// A value: its kind and, by kind, its number or boolean, its string
	// (units at Offset, in the text or in Decoded, Size of them), or its
	// container's children (Size of them, at Offset in Children).
	struct FValue
	{
		EJson Kind = EJson::None;
		bool bDecoded = false;
		bool bBool = false;
		uint32 Size = 0;
		union
		{
			double Number;
			size_t Offset;
		};

		FValue() : Number(0.0) {}
	};

	// A child of a container: the value's index, and for a member of an
	// object its name, kept like a string's units.
	struct FChild
	{
		// A text is at most 2^31 units long (an FString's length is an
		// int32), so its offsets and sizes fit in 31 bits.
		uint32 NameOffset;
		uint32 NameSize : 31;
		uint32 bNameDecoded : 1;
		uint32 Value;
	};

	FStringView UnitsAt(size_t Offset, uint32 Size, bool bDecoded) const
	{
		return FStringView((bDecoded ? Decoded.data() : TextBegin) + Offset, Size);
	}

	// An open container while the text is read: its value, and where its
	// children start in Pending.
	struct FOpenContainer
	{
		uint32 Value;
		EJson Kind;
		size_t FirstPending;
	};

	inline void AddChild(const FJsonTokenizer& Tokens, EJson Parent, uint32 Value);
	inline size_t KeepUnits(FStringView Units, bool bInText, bool& bOutDecoded);

	const TCHAR* TextBegin = nullptr;
	std::vector<FValue> Values;
	std::vector<FChild> Children;
	// The units of the strings and names that had escapes, decoded.
	std::u16string Decoded;
	FString ErrorText;
	// The working lists of a read: the open containers, outermost first, and
	// the children of every open container, the innermost one's last. A
	// container's children move to Children when it closes, so each
	// container's children are one range there.
	std::vector<FOpenContainer> Open;
	std::vector<FChild> Pending;
};

inline EJson FJsonFlatValue::GetKind() const
{
	return Document ? Document->Values[Index].Kind : EJson::None;
}

inline FStringView FJsonFlatValue::GetStringView() const
{
	const FJsonFlatDocument::FValue& Value = Document->Values[Index];
	return Document->UnitsAt(Value.Offset, Value.Size, Value.bDecoded);
}

inline double FJsonFlatValue::GetNumber() const
{
	return Document->Values[Index].Number;
}

inline bool FJsonFlatValue::GetBool() const
{
	return Document->Values[Index].bBool;
}

template <typename IntType>
bool FJsonFlatValue::TryGetNumber(IntType& OutNumber) const
{
	static_assert(std::is_integral_v<IntType>, "integer reads; doubles read through the overload");
	// As FJsonValueString reads integers: by the leading digits, always.
	if (GetKind() == EJson::String)
	{
		OutNumber = JsonConversions::LeadingDigitsToInteger<IntType>(GetStringView());
		return true;
	}
	double Number = 0.0;
	return TryGetNumber(Number) && JsonConversions::DoubleToInteger(Number, OutNumber);
}

inline FJsonFlatValue FJsonFlatArray::operator[](int32 Item) const
{
	return FJsonFlatValue(Document, Document->Children[First + static_cast<uint32>(Item)].Value);
}

inline FStringView FJsonFlatObject::GetName(int32 Member) const
{
	const FJsonFlatDocument::FChild& Child = Document->Children[First + static_cast<uint32>(Member)];
	return Document->UnitsAt(Child.NameOffset, Child.NameSize, Child.bNameDecoded);
}

inline FJsonFlatValue FJsonFlatObject::GetValue(int32 Member) const
{
	return FJsonFlatValue(Document, Document->Children[First + static_cast<uint32>(Member)].Value);
}
