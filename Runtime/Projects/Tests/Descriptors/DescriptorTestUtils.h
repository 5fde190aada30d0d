#pragma once

// Small helpers shared by the descriptor tests: JSON text to a document, a
// document or writer calls to text, the member names of an object, and a
// check of a failure text's namespace, key and source.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Internationalization/Text.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DescriptorTest
{
	// Parses an object; null (and a test failure) when the text is not one.
	inline TSharedPtr<FJsonObject> ParseObject(const char* Utf8Text)
	{
		TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(FString(Utf8Text));
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
		{
			ADD_FAILURE() << "not a JSON object: " << Utf8Text << " (" << Reader->GetErrorText().ToUtf8() << ")";
			return MakeShared<FJsonObject>();
		}
		return Object;
	}

	// The object under Key inside Object (e.g. one entry of an array), or null.
	inline TSharedPtr<FJsonObject> EntryAt(const FJsonObject& Object, const TCHAR* Key, int32 Index)
	{
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		if (!Object.TryGetArrayField(Key, Values) || !Values->IsValidIndex(Index))
		{
			return nullptr;
		}
		const TSharedPtr<FJsonObject>* Entry = nullptr;
		return (*Values)[Index]->TryGetObject(Entry) ? *Entry : nullptr;
	}

	inline std::string WriteObjectText(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::WriteObject(Object, CreateStringWriter(&Text));
		return Text.ToUtf8();
	}

	// Runs Body inside a root object of a pretty writer and returns the text.
	template <typename BodyType>
	std::string WriteInRootObject(BodyType Body)
	{
		FString Text;
		TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
		Writer->BeginObject();
		Body(*Writer);
		Writer->EndObject();
		EXPECT_TRUE(Writer->FinishWriter());
		return Text.ToUtf8();
	}

	// Member names in the object's order.
	inline std::vector<std::string> KeysOf(const FJsonObject& Object)
	{
		std::vector<std::string> Keys;
		for (const auto& Pair : Object.Values)
		{
			Keys.push_back(Pair.Key.ToUtf8());
		}
		return Keys;
	}

	inline std::vector<std::string> StringsOf(const FJsonObject& Object, const TCHAR* Key)
	{
		std::vector<std::string> Strings;
		TArray<FString> List;
		if (Object.TryGetStringArrayField(Key, List))
		{
			for (const FString& Item : List)
			{
				Strings.push_back(Item.ToUtf8());
			}
		}
		return Strings;
	}

	inline std::vector<std::string> ToStd(const TArray<FString>& List)
	{
		std::vector<std::string> Strings;
		for (const FString& Item : List)
		{
			Strings.push_back(Item.ToUtf8());
		}
		return Strings;
	}

	inline std::string StringField(const FJsonObject& Object, const TCHAR* Key)
	{
		FString Value;
		return Object.TryGetStringField(Key, Value) ? Value.ToUtf8() : std::string("<absent>");
	}

	// Checks all three parts of a failure text, plus its displayed form.
	inline void ExpectMessage(const FText& Text, const char* Namespace, const char* Key, const char* Source, const char* Display = nullptr)
	{
		EXPECT_EQ(Text.GetNamespace().ToUtf8(), Namespace);
		EXPECT_EQ(Text.GetKey().ToUtf8(), Key);
		EXPECT_EQ(Text.GetSourceString().ToUtf8(), Source);
		EXPECT_EQ(Text.ToString().ToUtf8(), Display ? Display : Source);
	}
}
