#pragma once

// A document tree built from the event reader's events and getters alone, the
// way a caller of ReadNextEvent would build one: the tests and the fuzzer
// hold it against what the document builder makes of the same text.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"

#include <utility>
#include <vector>

namespace JsonTest
{
	// True with the root object in OutObject when the events end in a whole
	// document whose root is an object; the reader keeps its error text.
	inline bool ReadObjectFromEvents(TJsonReader<TCHAR>& Reader, TSharedPtr<FJsonObject>& OutObject)
	{
		struct FScope
		{
			FString Name;
			TSharedPtr<FJsonObject> Object;
			TArray<TSharedPtr<FJsonValue>> Items;
		};
		std::vector<FScope> Scopes;
		bool bRootClosed = false;
		TSharedPtr<FJsonObject> Root;
		EJsonReadEvent Event;
		while (Reader.ReadNextEvent(Event))
		{
			TSharedPtr<FJsonValue> Value;
			FString Name = Reader.GetMemberName();
			switch (Event)
			{
			case EJsonReadEvent::ObjectStart:
			case EJsonReadEvent::ArrayStart:
			{
				FScope& Scope = Scopes.emplace_back();
				Scope.Name = Name;
				if (Event == EJsonReadEvent::ObjectStart)
				{
					Scope.Object = MakeShared<FJsonObject>();
				}
				continue;
			}
			case EJsonReadEvent::ObjectEnd:
			case EJsonReadEvent::ArrayEnd:
			{
				if (Scopes.empty() || (Event == EJsonReadEvent::ObjectEnd) != Scopes.back().Object.IsValid())
				{
					return false;
				}
				FScope Closed = std::move(Scopes.back());
				Scopes.pop_back();
				if (Scopes.empty())
				{
					bRootClosed = true;
					Root = Closed.Object;
					continue;
				}
				Name = std::move(Closed.Name);
				Value = Closed.Object ? TSharedPtr<FJsonValue>(MakeShared<FJsonValueObject>(Closed.Object))
									  : TSharedPtr<FJsonValue>(MakeShared<FJsonValueArray>(std::move(Closed.Items)));
				break;
			}
			case EJsonReadEvent::String:
				Value = MakeShared<FJsonValueString>(Reader.GetStringValue());
				break;
			case EJsonReadEvent::Number:
				Value = MakeShared<FJsonValueNumber>(Reader.GetNumberValue());
				break;
			case EJsonReadEvent::Boolean:
				Value = MakeShared<FJsonValueBoolean>(Reader.GetBoolValue());
				break;
			case EJsonReadEvent::Null:
				Value = MakeShared<FJsonValueNull>();
				break;
			case EJsonReadEvent::Error:
				return false;
			}
			if (!Scopes.empty())
			{
				FScope& Parent = Scopes.back();
				if (Parent.Object)
				{
					Parent.Object->SetField(Name, Value);
				}
				else
				{
					Parent.Items.Add(Value);
				}
			}
		}
		if (!bRootClosed || !Reader.GetErrorText().IsEmpty() || !Root)
		{
			return false;
		}
		OutObject = Root;
		return true;
	}
}
