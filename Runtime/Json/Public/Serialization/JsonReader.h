#pragma once

// Tokenizing JSON reader: one event per ReadNextEvent call. The grammar, and
// the error texts with their line and column, are those of FJsonTokenizer
// (Serialization/JsonTokenizer.h), which this reader hands its work to.

#include "Containers/String.h"
#include "JsonGlobals.h"
#include "Serialization/JsonTokenizer.h"
#include "Serialization/JsonTypes.h"
// Readers are made on the heap and held through a TSharedRef.
#include "Templates/SharedPointer.h"

// Text of 16-bit units is the one kind this reader takes, and the default.
template <typename CharType = TCHAR>
class TJsonReader;

template <>
class JSON_API TJsonReader<TCHAR>
{
public:
	virtual ~TJsonReader();

	// One reading step. False: no further event (the document ended, or an
	// error was recorded before the call). True: OutEvent holds an event, which
	// may be EJsonReadEvent::Error.
	bool ReadNextEvent(EJsonReadEvent& OutEvent);

	// The member name of the value or container just reported, inside an object.
	virtual const FString& GetMemberName() const;
	virtual const FString& GetStringValue() const;
	double GetNumberValue() const;
	bool GetBoolValue() const;
	const FString& GetErrorText() const { return Tokenizer.GetErrorText(); }

	// The tokenizer behind the events. The document builder reads its views
	// directly instead of the copies the getters above make.
	FJsonTokenizer& GetTokenizer() { return Tokenizer; }

protected:
	TJsonReader();

	// The text to read; it must stay in place while the reader reads.
	void SetText(const TCHAR* Begin, const TCHAR* End) { Tokenizer.SetText(Begin, End); }

private:
	FJsonTokenizer Tokenizer;
	// The getters' copies of the tokenizer's current texts.
	mutable FString MemberNameText;
	mutable FString StringText;
};

// Reads JSON from its own copy of a text (a text handed over is taken, not copied).
class JSON_API FJsonStringReader : public TJsonReader<TCHAR>
{
public:
	explicit FJsonStringReader(const FString& Text);
	explicit FJsonStringReader(FString&& Text);
	~FJsonStringReader() override;
	FJsonStringReader(const FJsonStringReader&) = delete;
	FJsonStringReader& operator=(const FJsonStringReader&) = delete;

private:
	FString SourceText;
};
