// Document trees from reader events, and trees onto the pretty writer, both
// with explicit stacks so nesting depth is limited only by memory.

#include "Serialization/JsonSerializer.h"

#include <typeinfo>
#include <utility>

bool FJsonSerializer::ReadDocument(const TSharedRef<TJsonReader<TCHAR>>& Reader, StackState& OutState)
{
	// The containers enclosing the current one, outermost first.
	TArray<StackState> ScopeStack;
	StackState Current;
	bool bHasCurrent = false;

	EJsonReadEvent Event;
	while (Reader->ReadNextEvent(Event))
	{
		FString Name = Reader->GetMemberName();
		TSharedPtr<FJsonValue> NewValue;
		switch (Event)
		{
		case EJsonReadEvent::ObjectStart:
		case EJsonReadEvent::ArrayStart:
			if (bHasCurrent)
			{
				ScopeStack.Push(std::move(Current));
			}
			Current = StackState();
			Current.MemberName = std::move(Name);
			if (Event == EJsonReadEvent::ObjectStart)
			{
				Current.Kind = EJson::Object;
				Current.Object = MakeShared<FJsonObject>();
			}
			else
			{
				Current.Kind = EJson::Array;
			}
			bHasCurrent = true;
			break;

		case EJsonReadEvent::ObjectEnd:
		case EJsonReadEvent::ArrayEnd:
		{
			const EJson Closed = Event == EJsonReadEvent::ObjectEnd ? EJson::Object : EJson::Array;
			// The reader rejects a bracket of the other kind; should another
			// reader report one, fail rather than store an object value that
			// has no object.
			if (!bHasCurrent || Current.Kind != Closed)
			{
				return false;
			}
			// The root stays the current state once it closes.
			if (!ScopeStack.IsEmpty())
			{
				Name = std::move(Current.MemberName);
				if (Closed == EJson::Object)
				{
					NewValue = MakeShared<FJsonValueObject>(std::move(Current.Object));
				}
				else
				{
					NewValue = MakeShared<FJsonValueArray>(std::move(Current.Items));
				}
				Current = ScopeStack.Pop();
			}
			break;
		}

		case EJsonReadEvent::Boolean:
			NewValue = MakeShared<FJsonValueBoolean>(Reader->GetBoolValue());
			break;
		case EJsonReadEvent::String:
			NewValue = MakeShared<FJsonValueString>(Reader->GetStringValue());
			break;
		case EJsonReadEvent::Number:
			NewValue = MakeShared<FJsonValueNumber>(Reader->GetNumberValue());
			break;
		case EJsonReadEvent::Null:
			NewValue = MakeShared<FJsonValueNull>();
			break;
		case EJsonReadEvent::Error:
			return false;
		}

		if (NewValue && bHasCurrent)
		{
			if (Current.Kind == EJson::Object)
			{
				// As SetField: a name seen twice replaces the value in its slot.
				Current.Object->Values.Add(std::move(Name), std::move(NewValue));
			}
			else
			{
				Current.Items.Add(std::move(NewValue));
			}
		}
	}

	if (!bHasCurrent || !Reader->GetErrorText().IsEmpty())
	{
		return false;
	}
	OutState = std::move(Current);
	return true;
}

bool FJsonSerializer::ReadObject(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonObject>& OutObject)
{
	StackState Root;
	if (!ReadDocument(Reader, Root) || !Root.Object)
	{
		return false;
	}
	OutObject = std::move(Root.Object);
	return true;
}

namespace
{
	using FMemberMap = TMap<FString, TSharedPtr<FJsonValue>>;
	using FMemberIterator = decltype(std::declval<const FMemberMap&>().begin());

	const FMemberMap& EmptyMembers()
	{
		static const FMemberMap Empty;
		return Empty;
	}

	const TArray<TSharedPtr<FJsonValue>>& EmptyItems()
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		return Empty;
	}

	// One open container of the walk, with the position of its next child.
	struct FWriteFrame
	{
		EJson Kind;
		const TArray<TSharedPtr<FJsonValue>>* Items;
		int32 NextItem;
		FMemberIterator NextMember;
		FMemberIterator EndMember;

		FWriteFrame(const TArray<TSharedPtr<FJsonValue>>& InItems)
			: Kind(EJson::Array), Items(&InItems), NextItem(0), NextMember(EmptyMembers().begin()), EndMember(EmptyMembers().end())
		{
		}
		FWriteFrame(const FMemberMap& Members)
			: Kind(EJson::Object), Items(&EmptyItems()), NextItem(0), NextMember(Members.begin()), EndMember(Members.end())
		{
		}
	};

	class FTreeWriter
	{
	public:
		explicit FTreeWriter(FPrettyJsonWriter& InWriter) : Writer(InWriter) {}

		// Writes one value: a member when Name is set (even to an empty name,
		// which JSON allows), else an element or the document's root. A
		// container is opened and left on the frame stack for Run to finish.
		void Visit(const FString* Name, const FJsonValue* Value)
		{
			// A missing value prints as null.
			if (!Value)
			{
				Name ? Writer.WriteMemberNull(*Name) : Writer.WriteElementNull();
				return;
			}
			check(Value->Type != EJson::None);
			switch (Value->Type)
			{
			case EJson::Null:
				Name ? Writer.WriteMemberNull(*Name) : Writer.WriteElementNull();
				break;
			case EJson::String:
			{
				// The common value class hands out its text without a copy.
				if (typeid(*Value) == typeid(FJsonValueString))
				{
					const FString& Text = static_cast<const FJsonValueString*>(Value)->GetValue();
					Name ? Writer.WriteMember(*Name, Text) : Writer.WriteElement(Text);
				}
				else
				{
					const FString Text = Value->AsString();
					Name ? Writer.WriteMember(*Name, Text) : Writer.WriteElement(Text);
				}
				break;
			}
			case EJson::Number:
			{
				const double Number = Value->AsNumber();
				Name ? Writer.WriteMember(*Name, Number) : Writer.WriteElement(Number);
				break;
			}
			case EJson::Boolean:
			{
				const bool bValue = Value->AsBool();
				Name ? Writer.WriteMember(*Name, bValue) : Writer.WriteElement(bValue);
				break;
			}
			case EJson::Array:
				Name ? Writer.BeginArray(*Name) : Writer.BeginArray();
				Frames.Emplace(Value->AsArray());
				break;
			case EJson::Object:
			{
				Name ? Writer.BeginObject(*Name) : Writer.BeginObject();
				// An object value without an object prints as an empty object.
				const TSharedPtr<FJsonObject>& Object = Value->AsObject();
				Frames.Emplace(Object ? Object->Values : EmptyMembers());
				break;
			}
			default:
				KX_LOG(LogJson, Fatal, TEXT("Could not print Json Value, unrecognized type."));
			}
		}

		void VisitObject(const FJsonObject& Object)
		{
			Writer.BeginObject();
			Frames.Emplace(Object.Values);
		}

		void Run()
		{
			while (!Frames.IsEmpty())
			{
				FWriteFrame& Frame = Frames.Top();
				// Visit may grow the frame stack, so the frame is advanced first
				// and not touched afterwards.
				if (Frame.Kind == EJson::Array)
				{
					if (Frame.NextItem < Frame.Items->Num())
					{
						const FJsonValue* Item = (*Frame.Items)[Frame.NextItem++].Get();
						Visit(nullptr, Item);
					}
					else
					{
						Frames.Pop();
						Writer.EndArray();
					}
				}
				else if (Frame.NextMember != Frame.EndMember)
				{
					const auto& Member = *Frame.NextMember;
					++Frame.NextMember;
					Visit(&Member.Key, Member.Value.Get());
				}
				else
				{
					Frames.Pop();
					Writer.EndObject();
				}
			}
		}

	private:
		FPrettyJsonWriter& Writer;
		TArray<FWriteFrame> Frames;
	};
}

bool FJsonSerializer::WriteObject(const TSharedRef<FJsonObject>& Object, FPrettyJsonWriter& Writer, bool bFinish)
{
	FTreeWriter TreeWriter(Writer);
	TreeWriter.VisitObject(*Object);
	TreeWriter.Run();
	return bFinish ? Writer.FinishWriter() : true;
}

bool FJsonSerializer::WriteNamedValue(const TSharedPtr<FJsonValue>& Value, const FString& Name, FPrettyJsonWriter& Writer, bool bFinish)
{
	FTreeWriter TreeWriter(Writer);
	TreeWriter.Visit(&Name, Value.Get());
	TreeWriter.Run();
	return bFinish ? Writer.FinishWriter() : true;
}
