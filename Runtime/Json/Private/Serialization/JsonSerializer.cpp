// Document trees from reader events, and trees onto the pretty writer, both
// with explicit stacks so nesting depth is limited only by memory.

#include "Serialization/JsonSerializer.h"

#include "JsonDirectRead.h"
#include "JsonMemory.h"

#include <typeinfo>
#include <utility>

namespace
{
	// One open container while a document is built. The entries of the scope
	// stack are kept when their container closes and reused by the next one at
	// the same depth, so their buffers are allocated once per depth, and each
	// finished container is stored with exactly the room it needs.
	struct FBuildScope
	{
		EJson Kind = EJson::None;
		FString MemberName;
		TArray<TSharedPtr<FJsonValue>> Items;
		TArray<std::pair<FString, TSharedPtr<FJsonValue>>> Members;
	};

	TSharedPtr<FJsonObject> MakeObject(FBuildScope& Scope)
	{
		TSharedPtr<FJsonObject> Object = JsonMemory::MakeNode<FJsonObject>();
		Object->Values.Reserve(Scope.Members.Num());
		// In text order, as SetField would: a name seen twice replaces the
		// earlier value in its slot.
		for (std::pair<FString, TSharedPtr<FJsonValue>>& Member : Scope.Members)
		{
			Object->Values.Add(std::move(Member.first), std::move(Member.second));
		}
		Scope.Members.Reset();
		return Object;
	}

	TArray<TSharedPtr<FJsonValue>> TakeItems(FBuildScope& Scope)
	{
		TArray<TSharedPtr<FJsonValue>> Items;
		Items.Reserve(Scope.Items.Num());
		for (TSharedPtr<FJsonValue>& Item : Scope.Items)
		{
			Items.Add(std::move(Item));
		}
		Scope.Items.Reset();
		return Items;
	}
}

bool FJsonSerializer::ReadDocument(const TSharedRef<TJsonReader<TCHAR>>& Reader, StackState& OutState)
{
	// A fresh string reader's text is first read in one pass; that gives up on
	// anything unusual, and then the events below read it from the start.
	if (FJsonDirectRead::TryRead(*Reader, OutState))
	{
		return true;
	}

	TArray<FBuildScope> Scopes;
	// Scopes[0, Depth) are open, innermost last.
	int32 Depth = 0;
	bool bRootClosed = false;
	StackState Root;

	EJsonReadEvent Event;
	while (Reader->ReadNextEvent(Event))
	{
		TSharedPtr<FJsonValue> NewValue;
		FString ClosedName;
		bool bHasClosedName = false;
		switch (Event)
		{
		case EJsonReadEvent::ObjectStart:
		case EJsonReadEvent::ArrayStart:
		{
			if (Depth == Scopes.Num())
			{
				Scopes.AddDefaulted();
			}
			FBuildScope& Scope = Scopes[Depth++];
			Scope.Kind = Event == EJsonReadEvent::ObjectStart ? EJson::Object : EJson::Array;
			Scope.MemberName = Reader->GetMemberName();
			break;
		}

		case EJsonReadEvent::ObjectEnd:
		case EJsonReadEvent::ArrayEnd:
		{
			const EJson Closed = Event == EJsonReadEvent::ObjectEnd ? EJson::Object : EJson::Array;
			// The reader rejects a bracket of the other kind; should another
			// reader report one, fail rather than store an object value that
			// has no object.
			if (Depth == 0 || Scopes[Depth - 1].Kind != Closed)
			{
				return false;
			}
			FBuildScope& Scope = Scopes[Depth - 1];
			if (Depth == 1)
			{
				// The root stays the result once it closes.
				Root.Kind = Closed;
				Root.MemberName = Scope.MemberName;
				if (Closed == EJson::Object)
				{
					Root.Object = MakeObject(Scope);
				}
				else
				{
					Root.Items = TakeItems(Scope);
				}
				bRootClosed = true;
			}
			else
			{
				ClosedName = std::move(Scope.MemberName);
				bHasClosedName = true;
				if (Closed == EJson::Object)
				{
					NewValue = JsonMemory::MakeValue<FJsonValueObject>(MakeObject(Scope));
				}
				else
				{
					NewValue = JsonMemory::MakeValue<FJsonValueArray>(TakeItems(Scope));
				}
			}
			--Depth;
			break;
		}

		case EJsonReadEvent::Boolean:
			NewValue = JsonMemory::MakeValue<FJsonValueBoolean>(Reader->GetBoolValue());
			break;
		case EJsonReadEvent::String:
			NewValue = JsonMemory::MakeValue<FJsonValueString>(Reader->GetStringValue());
			break;
		case EJsonReadEvent::Number:
			NewValue = JsonMemory::MakeValue<FJsonValueNumber>(Reader->GetNumberValue());
			break;
		case EJsonReadEvent::Null:
			NewValue = JsonMemory::MakeValue<FJsonValueNull>();
			break;
		case EJsonReadEvent::Error:
			return false;
		}

		if (NewValue && Depth > 0)
		{
			FBuildScope& Parent = Scopes[Depth - 1];
			if (Parent.Kind == EJson::Object)
			{
				Parent.Members.Emplace(bHasClosedName ? std::move(ClosedName) : FString(Reader->GetMemberName()), std::move(NewValue));
			}
			else
			{
				Parent.Items.Add(std::move(NewValue));
			}
		}
	}

	if (!bRootClosed || !Reader->GetErrorText().IsEmpty())
	{
		return false;
	}
	OutState = std::move(Root);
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

		explicit FWriteFrame(const TArray<TSharedPtr<FJsonValue>>& InItems)
			: Kind(EJson::Array), Items(&InItems), NextItem(0), NextMember(EmptyMembers().begin()), EndMember(EmptyMembers().end())
		{
			// The children are separate blocks, likely not in the cache when a
			// whole tree is written: ask for all of them now, so they arrive
			// while the first ones are written.
			for (const TSharedPtr<FJsonValue>& Item : InItems)
			{
				__builtin_prefetch(Item.Get());
			}
		}
		explicit FWriteFrame(const FMemberMap& Members)
			: Kind(EJson::Object), Items(&EmptyItems()), NextItem(0), NextMember(Members.begin()), EndMember(Members.end())
		{
			for (const auto& Member : Members)
			{
				__builtin_prefetch(Member.Value.Get());
				__builtin_prefetch(*Member.Key);
			}
		}
	};

	class FTreeWriter
	{
	public:
		explicit FTreeWriter(FPrettyJsonWriter& InWriter) : Writer(InWriter) { Frames.Reserve(16); }

		// Writes one value: a member when Name is set (even to an empty name,
		// which JSON allows), else an element or the document's root. A
		// container is opened and left on the frame stack for Run to finish;
		// the result tells whether that happened.
		bool Visit(const FString* Name, const FJsonValue* Value)
		{
			// A missing value prints as null.
			if (!Value)
			{
				Name ? Writer.WriteMemberNull(*Name) : Writer.WriteElementNull();
				return false;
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
				return true;
			case EJson::Object:
			{
				Name ? Writer.BeginObject(*Name) : Writer.BeginObject();
				// An object value without an object prints as an empty object.
				const TSharedPtr<FJsonObject>& Object = Value->AsObject();
				Frames.Emplace(Object ? Object->Values : EmptyMembers());
				return true;
			}
			case EJson::None:
			default:
				KX_LOG(LogJson, Fatal, TEXT("Could not print Json Value, unrecognized type."));
			}
			return false;
		}

		// Asks for what the next value needs while the current one is written:
		// the text of a string, the children of an array, the object of an
		// object value. Its node was asked for when its container was opened.
		static void PrefetchContents(const FJsonValue* Value)
		{
			if (!Value)
			{
				return;
			}
			switch (Value->Type)
			{
			case EJson::String:
				if (typeid(*Value) == typeid(FJsonValueString))
				{
					__builtin_prefetch(*static_cast<const FJsonValueString*>(Value)->GetValue());
				}
				break;
			case EJson::Array:
				__builtin_prefetch(Value->AsArray().GetData());
				break;
			case EJson::Object:
				if (const FJsonObject* Object = Value->AsObject().Get())
				{
					__builtin_prefetch(Object);
				}
				break;
			case EJson::None:
			case EJson::Null:
			case EJson::Number:
			case EJson::Boolean:
				break;
			}
		}

		void VisitObject(const FJsonObject& Object)
		{
			Writer.BeginObject();
			Frames.Emplace(Object.Values);
		}

		void Run()
		{
			// A writer over budget has dropped the text: the rest of the tree
			// would only cost time (quadratic in the depth for nested values).
			while (!Frames.IsEmpty() && !Writer.IsOverBudget())
			{
				// Writes the top container's children until one of them opens
				// a container of its own. Visit may then have grown the frame
				// stack, so the frame is advanced before each child and not
				// touched after a child opened.
				FWriteFrame& Frame = Frames.Top();
				bool bOpened = false;
				if (Frame.Kind == EJson::Array)
				{
					const TArray<TSharedPtr<FJsonValue>>& Items = *Frame.Items;
					const int32 Count = Items.Num();
					int32 Next = Frame.NextItem;
					while (!bOpened && Next < Count)
					{
						const FJsonValue* Item = Items[Next++].Get();
						Frame.NextItem = Next;
						if (Next < Count)
						{
							PrefetchContents(Items[Next].Get());
						}
						bOpened = Visit(nullptr, Item);
					}
					if (!bOpened)
					{
						Frames.Pop();
						Writer.EndArray();
					}
				}
				else
				{
					FMemberIterator Next = Frame.NextMember;
					const FMemberIterator End = Frame.EndMember;
					while (!bOpened && Next != End)
					{
						const auto& Member = *Next;
						++Next;
						Frame.NextMember = Next;
						if (Next != End)
						{
							PrefetchContents(Next->Value.Get());
						}
						bOpened = Visit(&Member.Key, Member.Value.Get());
					}
					if (!bOpened)
					{
						Frames.Pop();
						Writer.EndObject();
					}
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
