// The flat document: its builder, a third consumer of the tokenizer's steps
// beside the event reader and the tree builder, and its values' typed reads.

#include "Dom/JsonFlatDocument.h"

#include "Serialization/JsonTokenizerSteps.h"

inline size_t FJsonFlatDocument::KeepUnits(FStringView Units, bool bInText, bool& bOutDecoded)
{
	// A view of the text stays valid; units the tokenizer decoded are in its
	// reused buffer and are copied out.
	if (bInText || Units.empty()) [[likely]]
	{
		bOutDecoded = false;
		return Units.empty() ? 0 : static_cast<size_t>(Units.data() - TextBegin);
	}
	bOutDecoded = true;
	const size_t Offset = Decoded.size();
	Decoded.append(Units);
	return Offset;
}

// Inlined into the read loop, called for every value but the root.
[[gnu::always_inline]] inline void FJsonFlatDocument::AddChild(const FJsonTokenizer& Tokens, EJson Parent, uint32 Value)
{
	FChild& Child = Pending.emplace_back();
	Child.Value = Value;
	Child.NameOffset = 0;
	Child.NameSize = 0;
	Child.bNameDecoded = false;
	if (Parent == EJson::Object)
	{
		const FStringView Name = Tokens.GetMemberName();
		bool bDecoded = false;
		// KeepUnits may grow Decoded, never Pending: the reference holds.
		Child.NameOffset = static_cast<uint32>(KeepUnits(Name, Tokens.IsInText(Name.data()), bDecoded));
		Child.NameSize = static_cast<uint32>(Name.size());
		Child.bNameDecoded = bDecoded;
		if (bDecoded) [[unlikely]]
		{
			// A name in the text is followed by at least its closing quotation
			// mark, a colon and its value's first unit; a decoded one gets as
			// many units after it, so every name can be read in blocks.
			Decoded.append(FJsonFlatObject::NameUnitsReadablePastEnd, u'\0');
		}
	}
}

bool FJsonFlatDocument::ReadObject(const FString& Text)
{
	Values.clear();
	Children.clear();
	Decoded.clear();
	Open.clear();
	Pending.clear();
	ErrorText.Reset();
	TextBegin = *Text;

	FJsonTokenizer Tokens;
	Tokens.SetText(TextBegin, TextBegin + Text.Len());
	bool bRootClosed = false;
	// The innermost open container's kind, None before the root.
	EJson Parent = EJson::None;
	EJsonReadEvent Event;
	while (Tokens.Next(Event))
	{
		// The tokenizer opens the root with a container and reports nothing
		// after it closes, so every value but the root has a parent here.
		const uint32 Index = static_cast<uint32>(Values.size());
		switch (Event)
		{
		case EJsonReadEvent::ObjectStart:
		case EJsonReadEvent::ArrayStart:
		{
			if (Parent != EJson::None)
			{
				AddChild(Tokens, Parent, Index);
			}
			Parent = Event == EJsonReadEvent::ObjectStart ? EJson::Object : EJson::Array;
			Values.emplace_back().Kind = Parent;
			Open.push_back(FOpenContainer{Index, Parent, Pending.size()});
			break;
		}
		case EJsonReadEvent::ObjectEnd:
		case EJsonReadEvent::ArrayEnd:
		{
			const FOpenContainer Container = Open.back();
			Open.pop_back();
			FValue& Value = Values[Container.Value];
			Value.Offset = Children.size();
			Value.Size = static_cast<uint32>(Pending.size() - Container.FirstPending);
			Children.insert(Children.end(), Pending.begin() + static_cast<std::ptrdiff_t>(Container.FirstPending), Pending.end());
			Pending.resize(Container.FirstPending);
			bRootClosed = Open.empty();
			Parent = bRootClosed ? EJson::None : Open.back().Kind;
			break;
		}
	case EJsonReadEvent::String:
		{
			AddChild(Tokens, Parent, Index);
			const FStringView Units = Tokens.GetString();
			FValue& Value = Values.emplace_back();
			Value.Kind = EJson::String;
			Value.Size = static_cast<uint32>(Units.size());
			Value.Offset = KeepUnits(Units, Tokens.IsInText(Units.data()), Value.bDecoded);
			break;
		}
		case EJsonReadEvent::Number:
		{
			AddChild(Tokens, Parent, Index);
			FValue& Value = Values.emplace_back();
			Value.Kind = EJson::Number;
			Value.Number = Tokens.GetNumber();
			break;
		}
		case EJsonReadEvent::Boolean:
		{
			AddChild(Tokens, Parent, Index);
			FValue& Value = Values.emplace_back();
			Value.Kind = EJson::Boolean;
			Value.bBool = Tokens.GetBool();
			break;
		}
		case EJsonReadEvent::Null:
			AddChild(Tokens, Parent, Index);
			Values.emplace_back().Kind = EJson::Null;
			break;
		case EJsonReadEvent::Error:
			ErrorText = Tokens.GetErrorText();
			return false;
		}
	}
	// As for the tree: a text whose root is an array is read through, and
	// fails with whatever the reader reported (nothing, when it read well).
	if (!bRootClosed || !Tokens.GetErrorText().IsEmpty() || Values.empty() || Values[0].Kind != EJson::Object)
	{
		ErrorText = Tokens.GetErrorText();
		return false;
	}
	return true;
}

FJsonFlatObject FJsonFlatDocument::GetRootObject() const
{
	FJsonFlatObject Root;
	if (!Values.empty() && Values[0].Kind == EJson::Object)
	{
		Root.Document = this;
		Root.First = static_cast<uint32>(Values[0].Offset);
		Root.Count = Values[0].Size;
	}
	return Root;
}

void FJsonFlatDocument::Reset()
{
	// Beyond this many entries a table is let go rather than kept for reuse.
	constexpr size_t MaxKept = 4096;
	Values.clear();
	Children.clear();
	Decoded.clear();
	Open.clear();
	Pending.clear();
	ErrorText.Reset();
	if (Values.capacity() > MaxKept || Children.capacity() > MaxKept || Pending.capacity() > MaxKept || Decoded.capacity() > 16 * MaxKept)
	{
		std::vector<FValue>().swap(Values);
		std::vector<FChild>().swap(Children);
		std::vector<FChild>().swap(Pending);
		std::vector<FOpenContainer>().swap(Open);
		std::u16string().swap(Decoded);
	}
}

bool FJsonFlatValue::TryGetString(FString& OutString) const
{
	switch (GetKind())
	{
	case EJson::String:
	{
		// In place, so an output read into again keeps its room.
		const FStringView Units = GetStringView();
		OutString.Reset();
		OutString.AppendChars(Units.data(), static_cast<int32>(Units.size()));
		return true;
	}
	case EJson::Number:
		JsonConversions::NumberToString(GetNumber(), OutString);
		return true;
	case EJson::Boolean:
		OutString = JsonConversions::BoolToString(GetBool());
		return true;
	case EJson::None:
	case EJson::Null:
	case EJson::Array:
	case EJson::Object:
		break;
	}
	return false;
}

bool FJsonFlatValue::TryGetNumber(double& OutNumber) const
{
	switch (GetKind())
	{
	case EJson::String:
		return JsonConversions::StringToDouble(FString(GetStringView()), OutNumber);
	case EJson::Number:
		OutNumber = GetNumber();
		return true;
	case EJson::Boolean:
		OutNumber = JsonConversions::BoolToNumber(GetBool());
		return true;
	case EJson::None:
	case EJson::Null:
	case EJson::Array:
	case EJson::Object:
		break;
	}
	return false;
}

bool FJsonFlatValue::TryGetBool(bool& OutBool) const
{
	switch (GetKind())
	{
	case EJson::String:
		OutBool = JsonConversions::StringToBool(FString(GetStringView()));
		return true;
	case EJson::Number:
		OutBool = JsonConversions::NumberToBool(GetNumber());
		return true;
	case EJson::Boolean:
		OutBool = GetBool();
		return true;
	case EJson::None:
	case EJson::Null:
	case EJson::Array:
	case EJson::Object:
		break;
	}
	return false;
}

bool FJsonFlatValue::TryGetArray(FJsonFlatArray& OutArray) const
{
	if (GetKind() != EJson::Array)
	{
		return false;
	}
	const FJsonFlatDocument::FValue& Value = Document->Values[Index];
	OutArray.Document = Document;
	OutArray.First = static_cast<uint32>(Value.Offset);
	OutArray.Count = Value.Size;
	return true;
}

bool FJsonFlatValue::TryGetObject(FJsonFlatObject& OutObject) const
{
	if (GetKind() != EJson::Object)
	{
		return false;
	}
	const FJsonFlatDocument::FValue& Value = Document->Values[Index];
	OutObject.Document = Document;
	OutObject.First = static_cast<uint32>(Value.Offset);
	OutObject.Count = Value.Size;
	return true;
}
