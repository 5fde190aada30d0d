// The pretty JSON writer: the one text layout descriptor files are saved in.
//
// Each operation reserves the most room it can need once, then stores its
// units through a plain pointer and marks them written.

#include "Serialization/JsonWriter.h"

#include "JsonScan.h"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
	// For each unit below 0x80: 0 when written as it is, else the letter after
	// the backslash ('u' for the \u00XX form).
	struct FEscapeTable
	{
		char Letters[128] = {};

		constexpr FEscapeTable()
		{
			for (int32 Unit = 0; Unit < 0x20; ++Unit)
			{
				Letters[Unit] = 'u';
			}
			Letters[static_cast<int32>('"')] = '"';
			Letters[static_cast<int32>('\\')] = '\\';
			Letters[0x08] = 'b';
			Letters[0x09] = 't';
			Letters[0x0A] = 'n';
			Letters[0x0C] = 'f';
			Letters[0x0D] = 'r';
		}
	};
	constexpr FEscapeTable EscapeTable;

	// Longest number text: "%.17g" of a double, or a 64-bit integer.
	constexpr int64 NumberRoom = 32;

	TCHAR* PutLiteral(TCHAR* Out, const char16_t* Text, int32 Length)
	{
		for (int32 Index = 0; Index < Length; ++Index)
		{
			Out[Index] = Text[Index];
		}
		return Out + Length;
	}

	TCHAR* PutAscii(TCHAR* Out, const char* Text, const char* End)
	{
		while (Text < End)
		{
			*Out++ = static_cast<TCHAR>(*Text++);
		}
		return Out;
	}

	// Room a quoted string needs at most: every unit may become \u00XX.
	int64 QuotedRoom(int32 Length)
	{
		return static_cast<int64>(Length) * 6 + 2;
	}
}

using FWriter = TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>;

FWriter::FTextBuffer::~FTextBuffer()
{
	delete[] Data;
}

void FWriter::FTextBuffer::Grow(int64 MinMax)
{
	// Growing is the slow path, so the budget costs the common writes nothing.
	if (Budget >= 0 && MinMax - Slack > Budget)
	{
		// The text is lost anyway: drop it and let later writes reuse the room
		// from the start.
		bOverBudget = true;
		MinMax -= Num;
		Num = 0;
		if (MinMax <= Max)
		{
			return;
		}
	}
	// Doubling keeps appends amortised constant; most descriptors fit the first block.
	int64 NewMax = Max > 0 ? Max * 2 : 4096;
	while (NewMax < MinMax)
	{
		NewMax *= 2;
	}
	TCHAR* NewData = new TCHAR[static_cast<size_t>(NewMax)];
	if (Num > 0)
	{
		std::memcpy(NewData, Data, static_cast<size_t>(Num) * sizeof(TCHAR));
	}
	delete[] Data;
	Data = NewData;
	Max = NewMax;
}

FWriter::TJsonWriter(int32 InitialIndentLevel)
	: IndentDepth(InitialIndentLevel)
{
	Stack.Reserve(16);
}

FWriter::~TJsonWriter() = default;

bool FWriter::CanWriteValueWithoutIdentifier() const
{
	return Stack.IsEmpty() || Stack.Top() == EJson::Array || LastToken == EJsonToken::MemberKey;
}

bool FWriter::NeedsComma() const
{
	// Nothing comes before the first value of the document either: a comma
	// there would make the text unreadable.
	return LastToken != EJsonToken::ObjectOpen && LastToken != EJsonToken::ArrayOpen && LastToken != EJsonToken::MemberKey &&
		LastToken != EJsonToken::None;
}

// Needs 1 + IndentDepth units (and may store into the slack beyond).
TCHAR* FWriter::PutLineAndIndent(TCHAR* Out) const
{
	*Out++ = u'\n';
#if defined(__SSE2__)
	// Eight tabs a store; the buffer's slack takes the overshoot.
	const __m128i Tabs = _mm_set1_epi16(u'\t');
	for (int32 Tab = 0; Tab < IndentDepth; Tab += 8)
	{
		_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Tab), Tabs);
	}
	return Out + (IndentDepth > 0 ? IndentDepth : 0);
#else
	for (int32 Tab = 0; Tab < IndentDepth; ++Tab)
	{
		*Out++ = u'\t';
	}
	return Out;
#endif
}

TCHAR* FWriter::PutQuotedString(TCHAR* Out, const TCHAR* Text, int32 Length, bool bPadded)
{
	static constexpr char HexDigits[] = "0123456789abcdef";
	*Out++ = u'"';
#if defined(__SSE2__)
	// A short FString (most member names, many values) is tested and copied as
	// one block of eight units, which Core promises can be read from any
	// string's storage (FString::bReadableInBlocks). The units past Length go
	// out too, into the buffer's slack, and are then written over.
	static_assert(FString::ReadBlockUnits == 8);
	if (FString::bReadableInBlocks && bPadded && Length < 8)
	{
		const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text));
		const unsigned Lanes = (1u << (Length * 2)) - 1;
		if ((JsonScan::EscapeLanes(Units) & Lanes) == 0)
		{
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Units);
			Out += Length;
			*Out++ = u'"';
			return Out;
		}
	}
#endif
	const TCHAR* Cursor = Text;
	const TCHAR* const End = Text + Length;
	// Input from here on was copied with no escape in between, so it sits at a
	// fixed distance before the output.
	const TCHAR* CopiedFrom = Text;
	for (;;)
	{
#if defined(__SSE2__)
		// Copy eight units at a time while none needs an escape. A block that
		// holds one is stored too and then overwritten from that unit on: the
		// room reserved for escapes keeps the store in bounds.
		while (End - Cursor >= 8)
		{
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cursor));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Units);
			const unsigned Mask = JsonScan::EscapeLanes(Units);
			if (Mask != 0)
			{
				const int32 Clean = __builtin_ctz(Mask) >> 1;
				Cursor += Clean;
				Out += Clean;
				break;
			}
			Cursor += 8;
			Out += 8;
		}
		// A short tail: test the last eight units of the text as one block,
		// overlapping units already copied. When the overlap was copied
		// without an escape in it, storing the block again rewrites those
		// units unchanged.
		if (Cursor < End && End - Cursor < 8 && End - CopiedFrom >= 8)
		{
			const int32 Tail = static_cast<int32>(End - Cursor);
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(End - 8));
			const unsigned TailLanes = 0xFFFFu << ((8 - Tail) * 2);
			if ((JsonScan::EscapeLanes(Units) & TailLanes) == 0)
			{
				_mm_storeu_si128(reinterpret_cast<__m128i*>(Out - (8 - Tail)), Units);
				Out += Tail;
				Cursor = End;
				break;
			}
		}
#endif
		while (Cursor < End && *Cursor >= 0x20 && *Cursor != u'"' && *Cursor != u'\\')
		{
			*Out++ = *Cursor++;
		}
		if (Cursor == End)
		{
			break;
		}
		const TCHAR Unit = *Cursor++;
		const char Letter = EscapeTable.Letters[Unit];
		*Out++ = u'\\';
		*Out++ = static_cast<TCHAR>(Letter);
		if (Letter == 'u')
		{
			*Out++ = u'0';
			*Out++ = u'0';
			*Out++ = static_cast<TCHAR>(HexDigits[(Unit >> 4) & 0xF]);
			*Out++ = static_cast<TCHAR>(HexDigits[Unit & 0xF]);
		}
		CopiedFrom = Cursor;
	}
	*Out++ = u'"';
	return Out;
}

int64 FWriter::MemberNameRoom(const FString& Identifier) const
{
	return 1 + 1 + static_cast<int64>(IndentDepth) + QuotedRoom(Identifier.Len()) + 2;
}

TCHAR* FWriter::PutMemberName(TCHAR* Out, const FString& Identifier, bool bSpace) const
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Object);
	if (NeedsComma())
	{
		*Out++ = u',';
	}
	Out = PutQuotedString(PutLineAndIndent(Out), *Identifier, Identifier.Len(), true);
	*Out++ = u':';
	if (bSpace)
	{
		*Out++ = u' ';
	}
	return Out;
}

// Needs 2 + IndentDepth units.
TCHAR* FWriter::PutScalarElementPrefix(TCHAR* Out) const
{
	check(CanWriteValueWithoutIdentifier());
	if (LastToken == EJsonToken::None)
	{
		return Out;
	}
	if (NeedsComma())
	{
		*Out++ = u',';
	}
	// Numbers, booleans and nulls that follow the bracket or one another share
	// the line.
	if (LastToken == EJsonToken::ArrayOpen || LastToken == EJsonToken::Number || LastToken == EJsonToken::True ||
		LastToken == EJsonToken::False || LastToken == EJsonToken::Null)
	{
		*Out++ = u' ';
		return Out;
	}
	return PutLineAndIndent(Out);
}

void FWriter::WriteContainerElementPrefix()
{
	check(CanWriteObjectWithoutIdentifier());
	if (LastToken == EJsonToken::None)
	{
		return;
	}
	TCHAR* Out = Buffer.Reserve(2 + static_cast<int64>(IndentDepth));
	if (LastToken != EJsonToken::ObjectOpen && LastToken != EJsonToken::ArrayOpen && LastToken != EJsonToken::MemberKey)
	{
		*Out++ = u',';
	}
	Buffer.Commit(PutLineAndIndent(Out));
}

TCHAR* FWriter::PutDouble(TCHAR* Out, double Value)
{
	// "%.17g" would give "inf" and "nan", which no JSON reader takes back. An
	// infinity (the reader gives one for a number beyond the double range) is
	// written as such a number again, so it reads back as the same infinity;
	// NaN has no number form and is written as null.
	if (std::isnan(Value))
	{
		return PutLiteral(Out, u"null", 4);
	}
	if (std::isinf(Value))
	{
		return Value > 0 ? PutLiteral(Out, u"1e+999", 6) : PutLiteral(Out, u"-1e+999", 7);
	}
	// Integral values (the usual case in descriptors) print as integers under
	// "%.17g" whenever they have at most 17 digits; skip the general formatter.
	if (Value == std::trunc(Value) && std::fabs(Value) < 1e17 && !(Value == 0 && std::signbit(Value)))
	{
		return PutInteger(Out, static_cast<int64>(Value));
	}
	// Same text as printf's "%.17g" in the C locale.
	char Text[NumberRoom];
	const std::to_chars_result Result = std::to_chars(Text, Text + sizeof(Text), Value, std::chars_format::general, 17);
	return PutAscii(Out, Text, Result.ptr);
}

TCHAR* FWriter::PutInteger(TCHAR* Out, int64 Value)
{
	char Text[NumberRoom];
	const std::to_chars_result Result = std::to_chars(Text, Text + sizeof(Text), Value);
	return PutAscii(Out, Text, Result.ptr);
}

void FWriter::OpenContainer(EJson Kind, TCHAR Bracket)
{
	TCHAR* Out = Buffer.Reserve(1);
	*Out++ = Bracket;
	Buffer.Commit(Out);
	++IndentDepth;
	Stack.Push(Kind);
	LastToken = Kind == EJson::Object ? EJsonToken::ObjectOpen : EJsonToken::ArrayOpen;
}

void FWriter::BeginObject()
{
	WriteContainerElementPrefix();
	OpenContainer(EJson::Object, u'{');
}

void FWriter::BeginObject(const FString& Identifier)
{
	// A named object's brace stands on the line below its name, at the name's depth.
	TCHAR* Out = Buffer.Reserve(MemberNameRoom(Identifier) + 1 + IndentDepth);
	Buffer.Commit(PutLineAndIndent(PutMemberName(Out, Identifier, false)));
	OpenContainer(EJson::Object, u'{');
}

void FWriter::EndObject()
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Object);
	// No special case for an empty object: it spans two lines too.
	--IndentDepth;
	TCHAR* Out = PutLineAndIndent(Buffer.Reserve(2 + static_cast<int64>(IndentDepth)));
	*Out++ = u'}';
	Buffer.Commit(Out);
	Stack.Pop();
	LastToken = EJsonToken::ObjectClose;
}

void FWriter::BeginArray()
{
	WriteContainerElementPrefix();
	OpenContainer(EJson::Array, u'[');
}

void FWriter::BeginArray(const FString& Identifier)
{
	Buffer.Commit(PutMemberName(Buffer.Reserve(MemberNameRoom(Identifier)), Identifier, true));
	OpenContainer(EJson::Array, u'[');
}

void FWriter::EndArray()
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Array);
	--IndentDepth;
	TCHAR* Out = Buffer.Reserve(2 + static_cast<int64>(IndentDepth));
	switch (LastToken)
	{
	case EJsonToken::ObjectClose:
	case EJsonToken::ArrayClose:
	case EJsonToken::String:
		Out = PutLineAndIndent(Out);
		break;
	case EJsonToken::ArrayOpen:
		break;
	case EJsonToken::None:
	case EJsonToken::Comma:
	case EJsonToken::ObjectOpen:
	case EJsonToken::Colon:
	case EJsonToken::Number:
	case EJsonToken::True:
	case EJsonToken::False:
	case EJsonToken::Null:
	case EJsonToken::MemberKey:
		*Out++ = u' ';
		break;
	}
	*Out++ = u']';
	Buffer.Commit(Out);
	Stack.Pop();
	LastToken = EJsonToken::ArrayClose;
}

void FWriter::WriteMemberString(const FString& Identifier, const TCHAR* Text, int32 Length, bool bPadded)
{
	TCHAR* Out = Buffer.Reserve(MemberNameRoom(Identifier) + QuotedRoom(Length));
	Buffer.Commit(PutQuotedString(PutMemberName(Out, Identifier, true), Text, Length, bPadded));
	LastToken = EJsonToken::String;
}

void FWriter::WriteMember(const FString& Identifier, const FString& Value)
{
	WriteMemberString(Identifier, *Value, Value.Len(), true);
}

void FWriter::WriteMember(const FString& Identifier, const TCHAR* Value)
{
	WriteMemberString(Identifier, Value ? Value : u"", FCString::Strlen(Value), false);
}

void FWriter::WriteMember(const FString& Identifier, bool Value)
{
	TCHAR* Out = PutMemberName(Buffer.Reserve(MemberNameRoom(Identifier) + 5), Identifier, true);
	Buffer.Commit(Value ? PutLiteral(Out, u"true", 4) : PutLiteral(Out, u"false", 5));
	LastToken = Value ? EJsonToken::True : EJsonToken::False;
}

void FWriter::WriteMember(const FString& Identifier, int32 Value)
{
	TCHAR* Out = PutMemberName(Buffer.Reserve(MemberNameRoom(Identifier) + NumberRoom), Identifier, true);
	Buffer.Commit(PutInteger(Out, static_cast<int64>(Value)));
	LastToken = EJsonToken::Number;
}

void FWriter::WriteMember(const FString& Identifier, double Value)
{
	TCHAR* Out = PutMemberName(Buffer.Reserve(MemberNameRoom(Identifier) + NumberRoom), Identifier, true);
	Buffer.Commit(PutDouble(Out, Value));
	LastToken = EJsonToken::Number;
}

void FWriter::WriteMember(const FString& Identifier, const char* Value)
{
	WriteMember(Identifier, FString(Value ? Value : ""));
}

void FWriter::WriteMemberNull(const FString& Identifier)
{
	TCHAR* Out = PutMemberName(Buffer.Reserve(MemberNameRoom(Identifier) + 4), Identifier, true);
	Buffer.Commit(PutLiteral(Out, u"null", 4));
	LastToken = EJsonToken::Null;
}

void FWriter::WriteElement(const FString& Value)
{
	WriteStringElement(*Value, Value.Len(), true);
}

void FWriter::WriteElement(const TCHAR* Value)
{
	WriteStringElement(Value ? Value : u"", FCString::Strlen(Value), false);
}

void FWriter::WriteElement(const char* Value)
{
	WriteElement(FString(Value ? Value : ""));
}

void FWriter::WriteStringElement(const TCHAR* Text, int32 Length, bool bPadded)
{
	check(CanWriteValueWithoutIdentifier());
	TCHAR* Out = Buffer.Reserve(2 + static_cast<int64>(IndentDepth) + QuotedRoom(Length));
	// Strings stand one per line.
	if (LastToken != EJsonToken::None)
	{
		if (NeedsComma())
		{
			*Out++ = u',';
		}
		Out = PutLineAndIndent(Out);
	}
	Buffer.Commit(PutQuotedString(Out, Text, Length, bPadded));
	LastToken = EJsonToken::String;
}

void FWriter::WriteElement(bool Value)
{
	TCHAR* Out = PutScalarElementPrefix(Buffer.Reserve(2 + static_cast<int64>(IndentDepth) + 5));
	Buffer.Commit(Value ? PutLiteral(Out, u"true", 4) : PutLiteral(Out, u"false", 5));
	LastToken = Value ? EJsonToken::True : EJsonToken::False;
}

void FWriter::WriteElement(double Value)
{
	TCHAR* Out = PutScalarElementPrefix(Buffer.Reserve(2 + static_cast<int64>(IndentDepth) + NumberRoom));
	Buffer.Commit(PutDouble(Out, Value));
	LastToken = EJsonToken::Number;
}

void FWriter::WriteElementNull()
{
	TCHAR* Out = PutScalarElementPrefix(Buffer.Reserve(2 + static_cast<int64>(IndentDepth) + 4));
	Buffer.Commit(PutLiteral(Out, u"null", 4));
	LastToken = EJsonToken::Null;
}

bool FWriter::FinishWriter()
{
	return !Buffer.bOverBudget && Stack.IsEmpty() &&
		(LastToken == EJsonToken::None || LastToken == EJsonToken::ObjectClose || LastToken == EJsonToken::ArrayClose);
}

TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>>::TJsonStringWriter(FString* InOutputText, int32 InitialIndentLevel)
	: FPrettyJsonWriter(InitialIndentLevel)
	, OutputText(InOutputText)
{
}

bool TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>>::FinishWriter()
{
	// Every finish leaves the whole text written so far in the caller's string.
	if (OutputText)
	{
		// Over budget, what the buffer holds is no part of the document.
		const int64 Units = Buffer.bOverBudget ? 0 : Buffer.Num;
		OutputText->Reset();
		OutputText->AppendChars(Buffer.Data ? Buffer.Data : u"", static_cast<int32>(Units));
	}
	return FPrettyJsonWriter::FinishWriter();
}

TSharedRef<FPrettyJsonStringWriter> CreateStringWriter(FString* OutputText, int32 InitialIndentLevel)
{
	return MakeShared<FPrettyJsonStringWriter>(OutputText, InitialIndentLevel);
}
