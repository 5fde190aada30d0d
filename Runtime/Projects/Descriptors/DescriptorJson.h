#pragma once

#include "Interfaces/ProjectsApi.h"

// The reading and writing rules every descriptor record shares: how a field of
// a given kind is found, how a failure message is reported, how allow and deny
// lists fall back to their legacy keys, and how lists of build targets and
// build configurations are turned into text and back.

#include "Containers/Array.h"
#include "Containers/CString.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Descriptors/DescriptorFields.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/BuildTypes.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"


namespace DescriptorJson PROJECTS_API
{
	// Descriptor files are a few kilobytes. A file this large is not one, and
	// reading it whole (its text, then a document that can take fifty times
	// its size) could exhaust memory, most of all when discovery reads one
	// per worker thread at once.
	constexpr int64 MaxDescriptorFileSize = 4 * 1024 * 1024;
	// A manifest holds the descriptors of every plugin; manifests are read
	// one after another.
	constexpr int64 MaxManifestFileSize = 32 * 1024 * 1024;

	// The most text an in-place update writes, in UTF-16 units: four times the
	// largest descriptor that is read (16 Mi units, 32 MiB). Nested members of a file are kept by an
	// update and their indentation grows with the square of their depth, so a
	// small, deeply nested file could otherwise ask for gigabytes.
	constexpr int64 MaxWrittenUnits = 4 * MaxDescriptorFileSize;

	// Reads Text as one JSON object. The text is read where it is (a string
	// reader would copy it first); on failure OutErrorText, when given, gets
	// the reader's error text and OutObject is not to be used.
	bool ReadJsonObject(const FString& Text, TSharedPtr<FJsonObject>& OutObject, FString* OutErrorText);

	// Whether Name is empty or only ASCII letters, digits and underscores: a
	// name that becomes part of a path (a module's library, a localization
	// folder) can then never leave the folder it is looked up in.
	bool IsPlainName(const FString& Name);

	// One user-visible message of a record: its namespace, key and source text.
	struct FMessage
	{
		const TCHAR* Namespace;
		const TCHAR* Key;
		const TCHAR* Text;

		FText ToText() const
		{
			return FInternationalization::ForUseOnlyByLocMacroAndGraphNodeTextLiterals_CreateText(Text, Namespace, Key);
		}
	};

	// Stores the message, its placeholders filled with Arguments, into
	// OutFailureText when the caller wants it (no text is built otherwise).
	// Returns false, so a reader can write `return Fail(...)`.
	template <typename... ArgTypes>
	bool Fail(FText* OutFailureText, const FMessage& Message, const ArgTypes&... Arguments)
	{
		if (OutFailureText)
		{
			if constexpr (sizeof...(Arguments) == 0)
			{
				*OutFailureText = Message.ToText();
			}
			else
			{
				*OutFailureText = FText::Format(Message.ToText(), Arguments...);
			}
		}
		return false;
	}

	// The text of a string value the document model made, for a reader that
	// takes it: moved out, it leaves the value empty. Null for any other
	// value (a kind derived from it may read otherwise).
	// NOTE: only for a tree that was read for this read alone and is dropped
	// after it, and whose every value is read once: the readers below take
	// texts when bTakeTexts is set, which a record sets only for such a tree.
	FString* TakeableText(const FJsonValue& Value);

	// The typed readers of FJsonObject for a member found by TFields (null
	// when absent): true with the value when it reads as that kind (with the
	// document model's conversions), false with the output untouched. With
	// bTakeTexts the text of a string value is moved, not copied.
	inline bool TryGetString(const FJsonValue* Value, FString& OutString, bool bTakeTexts = false)
	{
		if (bTakeTexts && Value)
		{
			if (FString* Text = TakeableText(*Value))
			{
				OutString = std::move(*Text);
				return true;
			}
		}
		FString Result;
		if (!Value || !Value->TryGetString(Result))
		{
			return false;
		}
		OutString = std::move(Result);
		return true;
	}
	inline bool TryGetBool(const FJsonValue* Value, bool& OutBool)
	{
		return Value && Value->TryGetBool(OutBool);
	}
	template <typename NumberType>
	bool TryGetNumber(const FJsonValue* Value, NumberType& OutNumber)
	{
		return Value && Value->TryGetNumber(OutNumber);
	}
	inline bool TryGetArray(const FJsonValue* Value, const TArray<TSharedPtr<FJsonValue>>*& OutArray)
	{
		return Value && Value->TryGetArray(OutArray);
	}
	// True when the value is an array whose every element reads as a string;
	// the output is then replaced by those strings.
	bool TryGetStringArray(const FJsonValue* Value, TArray<FString>& OutArray, bool bTakeTexts = false);
	// The member's value, or null when it is absent.
	const FJsonValue* FindField(const FJsonObject& Object, const TCHAR* Key);

	// True with the text when the field's value is a JSON string; other kinds
	// (numbers, booleans, ...) do not count. The output is untouched otherwise.
	bool ReadStringValue(const FJsonValue* Value, FString& OutValue, bool bTakeTexts = false);
	// The same text where the tree keeps it, for a field that is only looked
	// at (an enumeration's or a name's text): no copy for a string value the
	// document model made, a copy in Scratch for any other that reads as a
	// JSON string. Null when the field is absent or no JSON string.
	const FString* ReadStringView(const FJsonValue* Value, FString& Scratch);
	// The text the value reads as (TryGetString, with the document model's
	// conversions: a number or a boolean reads as its text), likewise kept
	// where it is when it can be; null when it does not read as text.
	const FString* ReadTextView(const FJsonValue* Value, FString& Scratch);
	// True with the value when the field's value is a JSON boolean; other kinds do not count.
	bool ReadBoolValue(const FJsonValue* Value, bool& OutValue);

	// Reads a list of strings from the member, or from the legacy member when
	// the first yields no string array (either may be null, for absent).
	// Returns whether either gave a list; the list is replaced then and
	// untouched otherwise.
	bool ReadStringList(const FJsonValue* Value, const FJsonValue* LegacyValue, TArray<FString>& OutList, bool bTakeTexts = false);

	// Reads a list of build targets or configurations the same way: once a key
	// gives a string array the list is emptied and each string that parses is
	// appended in order; strings that parse to nothing are skipped, and the key
	// still counts as found.
	bool ReadTargetTypeList(const FJsonValue* Value, const FJsonValue* LegacyValue, TArray<EBuildTargetType>& OutList);
	bool ReadConfigurationList(const FJsonValue* Value, const FJsonValue* LegacyValue, TArray<EBuildConfiguration>& OutList);

	// The readers above for a member of a flat document, with the same
	// results. A flat document's texts are views of the file's text, so they
	// are always copied: bTakeTexts is taken only so that a record's reader
	// reads either kind of object with one text. Most members a record asks
	// for are absent from a file, so each reader turns an absent one away
	// here, inline, before any call.
	inline bool TryGetString(FJsonFlatValue Value, FString& OutString, bool /*bTakeTexts*/ = false)
	{
		return Value && Value.TryGetString(OutString);
	}
	inline bool TryGetBool(FJsonFlatValue Value, bool& OutBool)
	{
		return Value && Value.TryGetBool(OutBool);
	}
	template <typename NumberType>
	bool TryGetNumber(FJsonFlatValue Value, NumberType& OutNumber)
	{
		return Value && Value.TryGetNumber(OutNumber);
	}
	inline bool TryGetArray(FJsonFlatValue Value, FJsonFlatArray& OutArray)
	{
		return Value && Value.TryGetArray(OutArray);
	}
	bool TryGetStringArray(FJsonFlatValue Value, TArray<FString>& OutArray, bool bTakeTexts = false);
	inline bool ReadStringValue(FJsonFlatValue Value, FString& OutValue, bool /*bTakeTexts*/ = false)
	{
		return Value.GetKind() == EJson::String && Value.TryGetString(OutValue);
	}
	// A flat document keeps no FString of its texts: the text is always
	// copied into Scratch, and the result is Scratch or null.
	inline const FString* ReadStringView(FJsonFlatValue Value, FString& Scratch)
	{
		return Value.GetKind() == EJson::String && Value.TryGetString(Scratch) ? &Scratch : nullptr;
	}
	inline const FString* ReadTextView(FJsonFlatValue Value, FString& Scratch)
	{
		return Value && Value.TryGetString(Scratch) ? &Scratch : nullptr;
	}
	inline bool ReadBoolValue(FJsonFlatValue Value, bool& OutValue)
	{
		return Value.GetKind() == EJson::Boolean && Value.TryGetBool(OutValue);
	}
	// The lists read from a member and its legacy member, in the library.
	bool ReadPresentStringList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<FString>& OutList);
	bool ReadPresentTargetTypeList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<EBuildTargetType>& OutList);
	bool ReadPresentConfigurationList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<EBuildConfiguration>& OutList);
	inline bool ReadStringList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<FString>& OutList, bool /*bTakeTexts*/ = false)
	{
		return (Value || LegacyValue) && ReadPresentStringList(Value, LegacyValue, OutList);
	}
	inline bool ReadTargetTypeList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<EBuildTargetType>& OutList)
	{
		return (Value || LegacyValue) && ReadPresentTargetTypeList(Value, LegacyValue, OutList);
	}
	inline bool ReadConfigurationList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<EBuildConfiguration>& OutList)
	{
		return (Value || LegacyValue) && ReadPresentConfigurationList(Value, LegacyValue, OutList);
	}

	// The member's value, found as FJsonObject finds it: by name ignoring
	// case, the last one given when the name comes more than once; none when
	// it is absent.
	FJsonFlatValue FindField(const FJsonFlatObject& Object, const TCHAR* Key);

	// The kind of a member's value; None when it is absent.
	inline EJson KindOf(const FJsonValue* Value)
	{
		return Value ? Value->Type : EJson::None;
	}
	inline EJson KindOf(FJsonFlatValue Value)
	{
		return Value.GetKind();
	}

	// The items of an array member of a tree, read as a flat array's are: by
	// count and position, each a value or null.
	class FTreeItems
	{
	public:
		int32 Num() const { return Items ? Items->Num() : 0; }
		const FJsonValue* operator[](int32 Item) const { return (*Items)[Item].Get(); }

	private:
		friend bool TryGetItems(const FJsonValue* Value, FTreeItems& OutItems);
		const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	};

	// True with the items when the value is an array.
	inline bool TryGetItems(const FJsonValue* Value, FTreeItems& OutItems)
	{
		return TryGetArray(Value, OutItems.Items) && OutItems.Items != nullptr;
	}
	inline bool TryGetItems(FJsonFlatValue Value, FJsonFlatArray& OutItems)
	{
		return Value.TryGetArray(OutItems);
	}

	// True with the object when the value is an object value that holds one.
	inline bool TryGetObject(const FJsonValue* Value, const FJsonObject*& OutObject)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (!Value || !Value->TryGetObject(Object) || Object == nullptr || !Object->IsValid())
		{
			return false;
		}
		OutObject = Object->Get();
		return true;
	}
	inline bool TryGetObject(FJsonFlatValue Value, FJsonFlatObject& OutObject)
	{
		return Value.TryGetObject(OutObject);
	}

	// The types a reader written once for both kinds of value works with: an
	// array's items, and an object as TryGetObject gives it and as the
	// record's fields are read from it.
	template <typename ValueType>
	struct TJsonSource;
	template <>
	struct TJsonSource<const FJsonValue*>
	{
		using FItems = FTreeItems;
		using FObjectHandle = const FJsonObject*;
		static const FJsonObject& ObjectOf(const FJsonObject* Object) { return *Object; }
	};
	template <>
	struct TJsonSource<FJsonFlatValue>
	{
		using FItems = FJsonFlatArray;
		using FObjectHandle = FJsonFlatObject;
		static const FJsonFlatObject& ObjectOf(const FJsonFlatObject& Object) { return Object; }
	};

	// The calling thread's flat document while the lease lasts, so a read
	// reuses the room of the one before (a read inside another one on the
	// same thread gets a document of its own).
	class FFlatDocumentLease
	{
	public:
		FFlatDocumentLease();
		~FFlatDocumentLease();
		FFlatDocumentLease(const FFlatDocumentLease&) = delete;
		FFlatDocumentLease& operator=(const FFlatDocumentLease&) = delete;

		FJsonFlatDocument& Get() { return Shared ? *Shared : Own; }

	private:
		FJsonFlatDocument* Shared = nullptr;
		bool* bSharedInUse = nullptr;
		FJsonFlatDocument Own;
	};

	// Writes the list under Key as an array of JSON strings, or removes Key when
	// the list is empty.
	void SetStringListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<FString>& List);
	void SetTargetTypeListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<EBuildTargetType>& List);
	void SetConfigurationListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<EBuildConfiguration>& List);

	// Writes Value under Key, or removes Key when Value is empty.
	void SetStringOrRemove(FJsonObject& Object, const TCHAR* Key, const FString& Value);
	// Writes true under Key when bValue is set, or removes Key.
	void SetTrueOrRemove(FJsonObject& Object, const TCHAR* Key, bool bValue);

	// Whether the null-terminated Text is Name ignoring ASCII case, as
	// FGenericPlatformStricmp::Stricmp compares: the compare stops at the
	// first unit that differs, so a text shorter than Name ends it at its
	// terminator. Inline, as the readers compare every enumeration text
	// against several names.
	inline bool EqualsNameIgnoreCase(const TCHAR* Text, const TCHAR* Name)
	{
		for (;; ++Text, ++Name)
		{
			const TCHAR A = FChar::ToLower(*Text);
			if (A != FChar::ToLower(*Name))
			{
				return false;
			}
			if (A == 0)
			{
				return true;
			}
		}
	}

	// An enumeration's names, value 0 first, with their lengths, worked out
	// where the code is compiled.
	template <int32 NumNames>
	struct TEnumNames
	{
		const TCHAR* Names[NumNames];
		int32 Lengths[NumNames] = {};
		int32 MaxLength = 0;

		template <typename... NameTypes>
		consteval explicit TEnumNames(NameTypes... InNames) : Names{InNames...}
		{
			for (int32 Index = 0; Index < NumNames; ++Index)
			{
				while (Names[Index][Lengths[Index]] != 0)
				{
					++Lengths[Index];
				}
				MaxLength = Lengths[Index] > MaxLength ? Lengths[Index] : MaxLength;
			}
		}
	};
	template <typename... NameTypes>
	TEnumNames(NameTypes...) -> TEnumNames<static_cast<int32>(sizeof...(NameTypes))>;

	// The value of the enumeration whose name is the whole text, compared
	// ignoring case; the count of names (the enumeration's Max) when none
	// matches or Text is null. The text's length is found first (a text longer
	// than every name matches none), so only the names of that length are
	// compared.
	template <typename EnumType, int32 NumNames>
	EnumType ParseEnumName(const TCHAR* Text, const TEnumNames<NumNames>& Table)
	{
		if (Text == nullptr)
		{
			return static_cast<EnumType>(NumNames);
		}
		int32 Length = 0;
		while (Text[Length] != 0)
		{
			if (++Length > Table.MaxLength)
			{
				return static_cast<EnumType>(NumNames);
			}
		}
		for (int32 Index = 0; Index < NumNames; ++Index)
		{
			if (Table.Lengths[Index] == Length && EqualsNameIgnoreCase(Text, Table.Names[Index]))
			{
				return static_cast<EnumType>(Index);
			}
		}
		return static_cast<EnumType>(NumNames);
	}

	// The name of the value in the enumeration's table of names; null out of
	// range, negative values included.
	template <typename EnumType, int32 NumNames>
	const TCHAR* EnumName(EnumType Value, const TEnumNames<NumNames>& Table)
	{
		return static_cast<uint32>(Value) < static_cast<uint32>(NumNames) ? Table.Names[static_cast<uint32>(Value)] : nullptr;
	}

	// The text an enumeration value is written with: its name, or "" when it
	// has none (which a later read rejects).
	inline FString EnumText(const TCHAR* Name)
	{
		return Name ? FString(Name) : FString();
	}

	// Writes one record as an object value: a new object filled by the record's
	// UpdateJson. Finishing after each record keeps a string writer's output current.
	template <typename RecordType>
	void WriteRecord(const RecordType& Record, FPrettyJsonWriter& Writer)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Record.UpdateJson(*Object);
		FJsonSerializer::WriteObject(Object, Writer, true);
	}

	// Writes the records as an array under Name; an empty list writes nothing at all.
	template <typename RecordType>
	void WriteRecordArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<RecordType>& Records)
	{
		if (Records.IsEmpty())
		{
			return;
		}
		Writer.BeginArray(Name);
		for (const RecordType& Record : Records)
		{
			Record.Write(Writer);
		}
		Writer.EndArray();
	}
}
