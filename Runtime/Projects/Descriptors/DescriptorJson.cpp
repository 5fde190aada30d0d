#include "Descriptors/DescriptorJson.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/ThreadLocalCache.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <typeinfo>

namespace
{
	// A reader of a text that outlives it, read in place.
	class FTextInPlaceReader : public TJsonReader<TCHAR>
	{
	public:
		explicit FTextInPlaceReader(const FString& Text) { SetText(*Text, *Text + Text.Len()); }
	};

	// The string value's own text, when the value is the document model's
	// own string (a kind derived from it may read otherwise, so it is asked).
	const FString* OwnText(const FJsonValue& Value)
	{
		return typeid(Value) == typeid(FJsonValueString) ? &static_cast<const FJsonValueString&>(Value).GetValue() : nullptr;
	}

	// True when Value is an array whose every element reads as a string (as
	// for ReadStringList); OutList is then replaced by the strings that parse,
	// in order, read where the tree keeps them.
	template <typename EnumType, typename ValueType>
	bool ParseEnumArray(ValueType Value, TArray<EnumType>& OutList)
	{
		typename DescriptorJson::TJsonSource<ValueType>::FItems Items;
		if (!DescriptorJson::TryGetItems(Value, Items))
		{
			return false;
		}
		TArray<EnumType> List;
		List.Reserve(Items.Num());
		FString Scratch;
		for (int32 Item = 0; Item < Items.Num(); ++Item)
		{
			const FString* Text = DescriptorJson::ReadTextView(Items[Item], Scratch);
			if (!Text)
			{
				return false;
			}
			EnumType Parsed;
			if (LexTryParseString(Parsed, **Text))
			{
				List.Add(Parsed);
			}
		}
		OutList = std::move(List);
		return true;
	}

	// Reads Key (then LegacyKey) as a string array and parses each string into
	// the list; see ReadTargetTypeList.
	template <typename EnumType, typename ValueType>
	bool ReadEnumList(ValueType Value, ValueType LegacyValue, TArray<EnumType>& OutList)
	{
		return ParseEnumArray(Value, OutList) || ParseEnumArray(LegacyValue, OutList);
	}

	// The thread's flat document, and whether a lease holds it.
	struct FFlatDocumentSlot
	{
		FJsonFlatDocument Document;
		bool bInUse = false;
	};

	template <typename ItemType, typename ToTextType>
	void SetListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<ItemType>& List, ToTextType ToText)
	{
		if (List.IsEmpty())
		{
			Object.RemoveField(Key);
			return;
		}
		TArray<TSharedPtr<FJsonValue>> Values;
		Values.Reserve(List.Num());
		for (const ItemType& Item : List)
		{
			Values.Add(MakeShared<FJsonValueString>(ToText(Item)));
		}
		Object.SetArrayField(Key, Values);
	}
}

bool DescriptorJson::ReadJsonObject(const FString& Text, TSharedPtr<FJsonObject>& OutObject, FString* OutErrorText)
{
	const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FTextInPlaceReader>(Text);
	if (!FJsonSerializer::ReadObject(Reader, OutObject) || !OutObject.IsValid())
	{
		if (OutErrorText)
		{
			*OutErrorText = Reader->GetErrorText();
		}
		return false;
	}
	return true;
}

bool DescriptorJson::IsPlainName(const FString& Name)
{
	for (const TCHAR C : Name)
	{
		const bool bPlain = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_';
		if (!bPlain)
		{
			return false;
		}
	}
	return true;
}

FString* DescriptorJson::TakeableText(const FJsonValue& Value)
{
	// The tree's values are not const; the reader was handed them as const
	// only because it usually reads a tree it does not own.
	return typeid(Value) == typeid(FJsonValueString) ? &const_cast<FString&>(static_cast<const FJsonValueString&>(Value).GetValue()) : nullptr;
}

bool DescriptorJson::TryGetStringArray(const FJsonValue* Value, TArray<FString>& OutArray, bool bTakeTexts)
{
	// FJsonValue::TryGetStringArray's rule, with the document model's own
	// strings copied where they are instead of through a virtual read each.
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if (!Value || !Value->TryGetArray(Items))
	{
		return false;
	}
	TArray<FString> Strings;
	Strings.Reserve(Items->Num());
	for (const TSharedPtr<FJsonValue>& Item : *Items)
	{
		if (!Item)
		{
			return false;
		}
		if (FString* Text = bTakeTexts ? TakeableText(*Item) : nullptr)
		{
			Strings.Add(std::move(*Text));
			continue;
		}
		if (const FString* Text = OwnText(*Item))
		{
			Strings.Add(*Text);
			continue;
		}
		FString Text;
		if (!Item->TryGetString(Text))
		{
			return false;
		}
		Strings.Add(std::move(Text));
	}
	OutArray = std::move(Strings);
	return true;
}

const FJsonValue* DescriptorJson::FindField(const FJsonObject& Object, const TCHAR* Key)
{
	const TSharedPtr<FJsonValue>* Field = Object.Values.Find(Key);
	return Field ? Field->Get() : nullptr;
}

bool DescriptorJson::ReadStringValue(const FJsonValue* Value, FString& OutValue, bool bTakeTexts)
{
	if (!Value || Value->Type != EJson::String)
	{
		return false;
	}
	if (FString* Text = bTakeTexts ? TakeableText(*Value) : nullptr)
	{
		OutValue = std::move(*Text);
		return true;
	}
	return Value->TryGetString(OutValue);
}

const FString* DescriptorJson::ReadStringView(const FJsonValue* Value, FString& Scratch)
{
	if (!Value || Value->Type != EJson::String)
	{
		return nullptr;
	}
	if (const FString* Text = OwnText(*Value))
	{
		return Text;
	}
	return Value->TryGetString(Scratch) ? &Scratch : nullptr;
}

const FString* DescriptorJson::ReadTextView(const FJsonValue* Value, FString& Scratch)
{
	if (!Value)
	{
		return nullptr;
	}
	if (const FString* Text = OwnText(*Value))
	{
		return Text;
	}
	return Value->TryGetString(Scratch) ? &Scratch : nullptr;
}

bool DescriptorJson::ReadBoolValue(const FJsonValue* Value, bool& OutValue)
{
	return Value && Value->Type == EJson::Boolean && Value->TryGetBool(OutValue);
}

bool DescriptorJson::ReadStringList(const FJsonValue* Value, const FJsonValue* LegacyValue, TArray<FString>& OutList, bool bTakeTexts)
{
	// The legacy key is a fallback only: a current key that gives a list wins
	// even when the legacy key is there too.
	// Read into a scratch list so a key that does not give a list leaves the member alone.
	TArray<FString> List;
	if (!TryGetStringArray(Value, List, bTakeTexts) && !TryGetStringArray(LegacyValue, List, bTakeTexts))
	{
		return false;
	}
	OutList = std::move(List);
	return true;
}

bool DescriptorJson::ReadTargetTypeList(const FJsonValue* Value, const FJsonValue* LegacyValue, TArray<EBuildTargetType>& OutList)
{
	return ReadEnumList(Value, LegacyValue, OutList);
}

bool DescriptorJson::ReadConfigurationList(const FJsonValue* Value, const FJsonValue* LegacyValue, TArray<EBuildConfiguration>& OutList)
{
	return ReadEnumList(Value, LegacyValue, OutList);
}

bool DescriptorJson::TryGetStringArray(FJsonFlatValue Value, TArray<FString>& OutArray, bool)
{
	FJsonFlatArray Items;
	if (!Value.TryGetArray(Items))
	{
		return false;
	}
	TArray<FString> Strings;
	Strings.Reserve(Items.Num());
	for (int32 Item = 0; Item < Items.Num(); ++Item)
	{
		FString Text;
		if (!Items[Item].TryGetString(Text))
		{
			return false;
		}
		Strings.Add(std::move(Text));
	}
	OutArray = std::move(Strings);
	return true;
}

FJsonFlatValue DescriptorJson::FindField(const FJsonFlatObject& Object, const TCHAR* Key)
{
	const FStringView KeyView(Key);
	for (int32 Member = Object.Num() - 1; Member >= 0; --Member)
	{
		const FStringView Name = Object.GetName(Member);
		if (Name.size() != KeyView.size())
		{
			continue;
		}
		size_t Unit = 0;
		while (Unit < Name.size() && FChar::ToLower(Name[Unit]) == FChar::ToLower(KeyView[Unit]))
		{
			++Unit;
		}
		if (Unit == Name.size())
		{
			return Object.GetValue(Member);
		}
	}
	return FJsonFlatValue();
}

bool DescriptorJson::ReadPresentStringList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<FString>& OutList)
{
	// As for a tree: the legacy member is a fallback, and a member that gives
	// no list leaves the list alone.
	TArray<FString> List;
	if (!TryGetStringArray(Value, List) && !TryGetStringArray(LegacyValue, List))
	{
		return false;
	}
	OutList = std::move(List);
	return true;
}

bool DescriptorJson::ReadPresentTargetTypeList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<EBuildTargetType>& OutList)
{
	return ReadEnumList(Value, LegacyValue, OutList);
}

bool DescriptorJson::ReadPresentConfigurationList(FJsonFlatValue Value, FJsonFlatValue LegacyValue, TArray<EBuildConfiguration>& OutList)
{
	return ReadEnumList(Value, LegacyValue, OutList);
}

DescriptorJson::FFlatDocumentLease::FFlatDocumentLease()
{
	FFlatDocumentSlot* Slot = TThreadLocalCache<FFlatDocumentSlot>::Get();
	if (Slot && !Slot->bInUse)
	{
		Slot->bInUse = true;
		Shared = &Slot->Document;
		bSharedInUse = &Slot->bInUse;
	}
}

DescriptorJson::FFlatDocumentLease::~FFlatDocumentLease()
{
	if (Shared)
	{
		Shared->Reset();
		*bSharedInUse = false;
	}
}

void DescriptorJson::SetStringListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<FString>& List)
{
	SetListOrRemove(Object, Key, List, [](const FString& Item) { return Item; });
}

void DescriptorJson::SetTargetTypeListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<EBuildTargetType>& List)
{
	SetListOrRemove(Object, Key, List, [](EBuildTargetType Item) { return FString(LexToString(Item)); });
}

void DescriptorJson::SetConfigurationListOrRemove(FJsonObject& Object, const TCHAR* Key, const TArray<EBuildConfiguration>& List)
{
	SetListOrRemove(Object, Key, List, [](EBuildConfiguration Item) { return FString(LexToString(Item)); });
}

void DescriptorJson::SetStringOrRemove(FJsonObject& Object, const TCHAR* Key, const FString& Value)
{
	if (Value.IsEmpty())
	{
		Object.RemoveField(Key);
	}
	else
	{
		Object.SetStringField(Key, Value);
	}
}

void DescriptorJson::SetTrueOrRemove(FJsonObject& Object, const TCHAR* Key, bool bValue)
{
	if (bValue)
	{
		Object.SetBoolField(Key, true);
	}
	else
	{
		Object.RemoveField(Key);
	}
}
