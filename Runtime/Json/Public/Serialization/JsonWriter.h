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

#include <cstddef>

// 16-bit units in the pretty layout: the one writer there is, and the default.
template <typename CharType = TCHAR, typename PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter;

template <>
class JSON_API TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>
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
	// 8-bit text (UTF-8), which would otherwise convert to bool.
	void WriteMember(const FString& Identifier, const char* Value);
	void WriteMember(const FString& Identifier, bool Value);
	void WriteMember(const FString& Identifier, int32 Value);
	void WriteMember(const FString& Identifier, double Value);
	void WriteMemberNull(const FString& Identifier);
	void WriteMember(const FString& Identifier, std::nullptr_t) { WriteMemberNull(Identifier); }

	void WriteElement(const FString& Value);
	void WriteElement(const TCHAR* Value);
	void WriteElement(const char* Value);
	void WriteElement(bool Value);
	void WriteElement(double Value);
	// An integer element is the number it names (and would otherwise be
	// ambiguous between bool and double).
	void WriteElement(int32 Value) { WriteElement(static_cast<double>(Value)); }
	void WriteElementNull();
	void WriteElement(std::nullptr_t) { WriteElementNull(); }

	// True when no container is open and the last thing written completed the
	// document (or nothing was written), and the text stayed within budget.
	virtual bool FinishWriter();

	// Limits the text to about MaxUnits UTF-16 units (unlimited by default).
	// The indentation makes the text of deeply nested values grow with the
	// square of the depth, so a small document can ask for gigabytes. Once an
	// operation would pass the budget the writer is over budget: the text is
	// dropped (memory stays bounded whatever is written afterwards),
	// FinishWriter reports false, and the serializer stops walking its tree.
	void SetBudget(int64 MaxUnits) { Buffer.Budget = MaxUnits; }
	bool IsOverBudget() const { return Buffer.bOverBudget; }

protected:
	explicit TJsonWriter(int32 InitialIndentLevel);

	// The text written so far, in UTF-16 units. Writes reserve room once per
	// operation and then store through a plain pointer.
	struct FTextBuffer
	{
		TCHAR* Data = nullptr;
		int64 Num = 0;
		int64 Max = 0;
		// Negative for no budget.
		int64 Budget = -1;
		bool bOverBudget = false;

		FTextBuffer() = default;
		~FTextBuffer();
		FTextBuffer(const FTextBuffer&) = delete;
		FTextBuffer& operator=(const FTextBuffer&) = delete;

		// Units a Put helper may store past what it keeps, so that it can
		// store whole blocks of eight.
		static constexpr int64 Slack = 16;

		// Room for Extra more units (and Slack beyond); returns where the next
		// unit goes.
		TCHAR* Reserve(int64 Extra)
		{
			if (Num + Extra + Slack > Max) [[unlikely]]
			{
				Grow(Num + Extra + Slack);
			}
			return Data + Num;
		}
		// Marks everything up to End as written.
		void Commit(const TCHAR* End) { Num = End - Data; }

	private:
		void Grow(int64 MinMax);
	};
	FTextBuffer Buffer;

private:
	// The Put helpers store at Out, in room reserved by the caller, and
	// return the position after what they stored.
	bool CanWriteValueWithoutIdentifier() const;
	// The same test for an unnamed container.
	bool CanWriteObjectWithoutIdentifier() const { return CanWriteValueWithoutIdentifier(); }
	bool NeedsComma() const;
	TCHAR* PutLineAndIndent(TCHAR* Out) const;
	// Comma, line, indentation, the quoted name and the separator (":" or ": ").
	TCHAR* PutMemberName(TCHAR* Out, const FString& Identifier, bool bSpace) const;
	TCHAR* PutScalarElementPrefix(TCHAR* Out) const;
	// Room the member name prefix needs at most.
	int64 MemberNameRoom(const FString& Identifier) const;
	// With bPadded, Text is the storage of an FString, which Core lets be read
	// in whole blocks past Length (FString::bReadableInBlocks).
	static TCHAR* PutQuotedString(TCHAR* Out, const TCHAR* Text, int32 Length, bool bPadded = false);
	static TCHAR* PutDouble(TCHAR* Out, double Value);
	static TCHAR* PutInteger(TCHAR* Out, int64 Value);
	void WriteStringElement(const TCHAR* Text, int32 Length, bool bPadded);
	void WriteMemberString(const FString& Identifier, const TCHAR* Text, int32 Length, bool bPadded);
	void WriteContainerElementPrefix();
	void OpenContainer(EJson Kind, TCHAR Bracket);

	TArray<EJson> Stack;
	EJsonToken LastToken = EJsonToken::None;
	int32 IndentDepth = 0;
};

using FPrettyJsonWriter = TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>;

template <typename PrintPolicy = TPrettyJsonPrintPolicy<TCHAR>>
class TJsonStringWriter;

// Writes into a caller's string; every FinishWriter replaces the string's
// content with the whole text written so far.
template <>
class JSON_API TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>> : public FPrettyJsonWriter
{
public:
	TJsonStringWriter(FString* InOutputText, int32 InitialIndentLevel);
	bool FinishWriter() override;

private:
	FString* OutputText;
};

using FPrettyJsonStringWriter = TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>>;

JSON_API TSharedRef<FPrettyJsonStringWriter> CreateStringWriter(FString* OutputText, int32 InitialIndentLevel = 0);
