#pragma once

// FJsonTokenizer: the grammar of JSON text as this module reads it. It walks a
// text of UTF-16 units one reading step at a time, each step giving one event
// (the start or end of a container, a value, or an error), and keeps the line
// and column the first fault is reported at.
//
// Its two consumers are the event reader (TJsonReader, which hands out one
// event per call and copies texts for its getters) and the document builder
// (FJsonSerializer::ReadDocument, which builds values straight from the views
// below). Both therefore read every text alike and report the same errors.
// The steps are defined in the library (JsonTokenizerSteps.h), inlined into
// each consumer; other code reads through TJsonReader.
//
// Rules of the text, as the reader has always taken it:
//   - whitespace is tab, line feed, carriage return and space; a line feed
//     outside a string starts a new line;
//   - literals are letter runs compared ignoring case ("TRUE" reads as true);
//   - a number must be followed by at least one more unit;
//   - in an array a comma before the closing bracket is passed over; in an
//     object it is an error;
//   - strings keep every unit but the escapes as it is, control units and line
//     breaks included; a \u escape gives its unit unchanged (a lone surrogate
//     stays);
//   - an error is one message followed by " Line: L Ch: C", where L counts line
//     feeds outside strings from 1 and C the units consumed since the last of
//     them; the first error ends the reading.
//
// The line and column are worked out only when an error is recorded, from the
// units read up to the fault (see Fail); the steps themselves count nothing.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "JsonGlobals.h"
#include "Serialization/JsonTypes.h"

#include <string>

class JSON_API FJsonTokenizer
{
public:
	// Without a text every step reports "Null Stream".
	FJsonTokenizer() = default;

	// Reads the units [InBegin, InEnd), which must stay in place while it reads;
	// an empty range is no text at all.
	void SetText(const TCHAR* InBegin, const TCHAR* InEnd)
	{
		Begin = InBegin != InEnd ? InBegin : nullptr;
		Cursor = Begin;
		End = Begin ? InEnd : nullptr;
	}

	// One reading step. False: no further event (the document ended, or an
	// error was recorded before the call). True: OutEvent holds an event, which
	// may be EJsonReadEvent::Error.
	inline bool Next(EJsonReadEvent& OutEvent);

	// The member name of the value or container just reported inside an
	// object (empty otherwise), and the text of the string just reported. Both
	// are views into the text or into the tokenizer, valid until the next step.
	FStringView GetMemberName() const { return FStringView(NameData, NameSize); }
	FStringView GetString() const { return FStringView(StringData, StringSize); }
	double GetNumber() const { return TokenNumber; }
	bool GetBool() const { return CurrentToken == EJsonToken::True; }
	EJsonToken GetCurrentToken() const { return CurrentToken; }
	const FString& GetErrorText() const { return ErrorText; }
	// The length of the whole text, in units.
	size_t GetTextUnits() const { return static_cast<size_t>(End - Begin); }
	// Whether a view points into the text itself (and so stays valid while
	// the text does), rather than into the tokenizer's decoded units.
	bool IsInText(const TCHAR* Data) const { return Data >= Begin && Data < End; }

private:
	// The open containers, innermost last: the usual few in place, deeper
	// ones in a list, so a reader makes no heap block for them.
	class FContainerStack
	{
	public:
		bool IsEmpty() const { return TopKind == EJson::None; }
		// The innermost container's kind, None when none is open.
		EJson Top() const { return TopKind; }
		void Push(EJson Kind)
		{
			if (Depth < NumInPlace) [[likely]]
			{
				InPlace[Depth] = Kind;
			}
			else
			{
				Deeper.Add(Kind);
			}
			++Depth;
			TopKind = Kind;
		}
		void Pop()
		{
			if (Depth > NumInPlace) [[unlikely]]
			{
				Deeper.Pop();
			}
			--Depth;
			TopKind = Depth == 0 ? EJson::None : Depth <= NumInPlace ? InPlace[Depth - 1] : Deeper.Last();
		}

	private:
		static constexpr int32 NumInPlace = 32;
		EJson TopKind = EJson::None;
		int32 Depth = 0;
		EJson InPlace[NumInPlace];
		TArray<EJson> Deeper;
	};

	// Always false, so a step can end with `return Fail(...)`.
	[[gnu::cold]] bool Fail(const TCHAR* Message);
	inline bool ReadRootStart();
	inline bool ReadArrayStep();
	inline bool ReadObjectStep();
	inline void SkipWhitespace();
	inline bool ReadToken();
	inline bool ReadLiteralToken();
	inline bool ReadNumberToken(TCHAR FirstUnit);
	inline bool ReadStringToken();
	[[gnu::noinline]] bool ReadEscapedString(const TCHAR* Start, const TCHAR* Stop);

	const TCHAR* Begin = nullptr;
	const TCHAR* Cursor = nullptr;
	const TCHAR* End = nullptr;
	EJsonToken CurrentToken = EJsonToken::None;
	bool bRootFinished = false;
	bool bFailed = false;
	// Whether the last string was decoded into ValueUnescaped.
	bool bStringUnescaped = false;
	FContainerStack ContainerStack;
	double TokenNumber = 0.0;
	// The views, kept as plain pointer and length.
	const TCHAR* NameData = nullptr;
	size_t NameSize = 0;
	const TCHAR* StringData = nullptr;
	size_t StringSize = 0;
	// Decoded strings that had escapes: the last value's, and the member
	// name's, which must outlive the value read after it.
	std::u16string ValueUnescaped;
	std::u16string NameUnescaped;
	FString ErrorText;
};
