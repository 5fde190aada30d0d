// The event reader: FJsonTokenizer's steps, with copies of its texts for the getters.

#include "Serialization/JsonReader.h"

#include "JsonMemory.h"
#include "JsonTokenizerSteps.h"

#include <utility>

// Steps through JSON text one event at a time and hands out the current token's data. The string,
// number and bool getters check the token type, so call them after the matching event and before
// the next. A string reader owns the text its tokenizer points into.
TJsonReader<TCHAR>::TJsonReader() = default;

TJsonReader<TCHAR>::~TJsonReader() = default;

bool TJsonReader<TCHAR>::ReadNextEvent(EJsonReadEvent& OutEvent)
{
	return Tokenizer.Next(OutEvent);
}

// The reference is to one reused buffer, which the next call overwrites.
const FString& TJsonReader<TCHAR>::GetMemberName() const
{
	const FStringView Name = Tokenizer.GetMemberName();
	MemberNameText.Reset();
	MemberNameText.AppendChars(Name.data(), static_cast<int32>(Name.size()));
	return MemberNameText;
}

const FString& TJsonReader<TCHAR>::GetStringValue() const
{
	const EJsonToken CurrentToken = Tokenizer.GetCurrentToken();
	check(CurrentToken == EJsonToken::String);
	const FStringView Text = Tokenizer.GetString();
	StringText.Reset();
	StringText.AppendChars(Text.data(), static_cast<int32>(Text.size()));
	StringConv::InlineCombineSurrogates(StringText);
	return StringText;
}

double TJsonReader<TCHAR>::GetNumberValue() const
{
	const EJsonToken CurrentToken = Tokenizer.GetCurrentToken();
	check(CurrentToken == EJsonToken::Number);
	return Tokenizer.GetNumber();
}

bool TJsonReader<TCHAR>::GetBoolValue() const
{
	const EJsonToken CurrentToken = Tokenizer.GetCurrentToken();
	check((CurrentToken == EJsonToken::True) || (CurrentToken == EJsonToken::False));
	return Tokenizer.GetBool();
}

FJsonStringReader::FJsonStringReader(const FString& Text)
	: SourceText(JsonMemory::TakeRecycledText(Text.Len()))
{
	SourceText.AppendChars(*Text, Text.Len());
	// Taken after the append, which may move the storage.
	SetText(*SourceText, *SourceText + SourceText.Len());
}

FJsonStringReader::FJsonStringReader(FString&& Text) : SourceText(std::move(Text))
{
	SetText(*SourceText, *SourceText + SourceText.Len());
}

FJsonStringReader::~FJsonStringReader()
{
	// Storage is kept only up to 65536 units and if larger than what the thread holds: with 1000
	// held, 500 is not kept.
	JsonMemory::RecycleText(std::move(SourceText));
}
