#pragma once

// Tokenizing JSON reader: one event per ReadNextEvent call. Errors are
// recorded once, as a message followed by " Line: L Ch: C", where L counts
// line feeds from 1 and C the characters consumed on that line. A closing
// bracket of the other kind than the open container ("[}" or "{]") is the
// error "Mismatched closing bracket.". Nesting depth is limited only by memory.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "JsonGlobals.h"
#include "Serialization/JsonCharSource.h"
#include "Serialization/JsonTypes.h"

template <typename CharType>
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
	const FString& GetErrorText() const { return ErrorText; }

protected:
	// The serializer's one-pass read of a fresh string reader's whole text.
	friend struct FJsonDirectRead;

	TJsonReader();
	void SetSource(FJsonCharSource* InStream) { Stream = InStream; }

private:
	bool ReadRootStart();
	bool ReadArrayStep();
	bool ReadObjectStep();
	bool SkipWhitespace();
	void ConsumeWhitespace();
	bool ReadToken();
	bool ReadLiteralToken(TCHAR FirstChar);
	bool ReadNumberToken(TCHAR FirstChar);
	bool ReadStringToken();
	bool ReadChar(TCHAR& OutChar);
	bool ReadCharKeepColumn(TCHAR& OutChar);
	void StepBack();
	bool AtEnd() const;
	void RecordError(const TCHAR* Message);
	void ResetTokenText();

	TArray<EJson> ContainerStack;
	EJsonToken CurrentToken = EJsonToken::None;
	FJsonCharSource* Stream = nullptr;
	FString MemberName;
	FString ErrorText;
	FString TokenText;
	double TokenNumber = 0.0;
	uint32 CurrentLine = 1;
	uint32 CurrentColumn = 0;
	bool TokenBool = false;
	bool bRootFinished = false;
};

// Reads JSON from its own copy of a text.
class JSON_API FJsonStringReader : public TJsonReader<TCHAR>
{
public:
	explicit FJsonStringReader(const FString& Text);
	~FJsonStringReader() override;
	FJsonStringReader(const FJsonStringReader&) = delete;
	FJsonStringReader& operator=(const FJsonStringReader&) = delete;

private:
	FString SourceText;
	FJsonCharSource SourceReader;
};
