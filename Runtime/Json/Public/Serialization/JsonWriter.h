#pragma once

// Pretty JSON writer: tab indentation, line feeds, arrays of scalars on one
// line, a named object's brace on its own line, no final line feed.
//
// Misuse (a member outside an object, an unbalanced end) is a programming
// error and fails a check. Doubles are written with "%.17g", so every finite
// double reads back exactly; an infinity is written 1e+999 (or -1e+999), which
// reads back as that infinity, and NaN as null. 32-bit integers are written in
// decimal.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "JsonGlobals.h"
#include "Serialization/JsonTypes.h"
#include "Serialization/PrettyJsonPrintPolicy.h"
#include "Templates/SharedPointer.h"

template <typename CharType, typename PrintPolicy>
class TJsonWriter;

template <>
class TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>
{
public:
	virtual ~TJsonWriter();

	void BeginObject();
	void BeginObject(const FString& Identifier);
	void EndObject();
	void BeginArray();
	void BeginArray(const FString& Identifier);
	void EndArray();

	void WriteMember(const FString& Identifier, const FString& Value);
	void WriteMember(const FString& Identifier, const TCHAR* Value);
	void WriteMember(const FString& Identifier, bool Value);
	void WriteMember(const FString& Identifier, int32 Value);
	void WriteMember(const FString& Identifier, double Value);
	void WriteMemberNull(const FString& Identifier);

	void WriteElement(const FString& Value);
	void WriteElement(const TCHAR* Value);
	void WriteElement(bool Value);
	void WriteElement(double Value);
	void WriteElementNull();

	// True when no container is open and the last thing written completed the
	// document (or nothing was written).
	virtual bool FinishWriter();

protected:
	explicit TJsonWriter(int32 InitialIndentLevel);

	// The text written so far (UTF-16 units).
	FString Buffer;

private:
	bool CanWriteValueWithoutIdentifier() const;
	void WriteCommaIfNeeded();
	void WriteLineAndIndent();
	void WriteQuotedString(const TCHAR* Text, int32 Length);
	// Comma, line, indentation and the quoted name of a member, then ": ".
	void WriteMemberPrefix(const FString& Identifier);
	void WriteIdentifier(const FString& Identifier);
	void WriteScalarElementPrefix();
	void WriteStringElement(const TCHAR* Text, int32 Length);
	void WriteContainerElementPrefix();
	void WriteAscii(const char* Text, int32 Length);
	void WriteDouble(double Value);
	void WriteInteger(int64 Value);

	TArray<EJson> Stack;
	EJsonToken LastToken = EJsonToken::None;
	int32 IndentDepth = 0;
};

using FPrettyJsonWriter = TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>;

template <typename PrintPolicy>
class TJsonStringWriter;

// Writes into a caller's string; every FinishWriter replaces the string's
// content with the whole text written so far.
template <>
class TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>> : public FPrettyJsonWriter
{
public:
	TJsonStringWriter(FString* InOutputText, int32 InitialIndentLevel);
	bool FinishWriter() override;

private:
	FString* OutputText;
};

using FPrettyJsonStringWriter = TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>>;

TSharedRef<FPrettyJsonStringWriter> CreateStringWriter(FString* OutputText, int32 InitialIndentLevel = 0);
