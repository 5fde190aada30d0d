#pragma once

// The steps of FJsonTokenizer (Serialization/JsonTokenizer.h), defined here so
// that each of its consumers has them inlined into its own loop: the event
// reader and the document builder make no call per token.

#include "Serialization/JsonTokenizer.h"

#include "Containers/CString.h"
#include "JsonNumberText.h"
#include "JsonScan.h"

// Every step is inlined into the consumer's loop, so that the compiler sees
// the token a step read where the consumer looks at the event.
#define KX_JSON_STEP [[gnu::always_inline]] inline

namespace JsonTokenizerEvents
{
	// The event each token reports, by token value; None, Comma and Colon have
	// no event of their own.
	inline EJsonReadEvent EventOf(EJsonToken Token)
	{
		static constexpr EJsonReadEvent Events[] = {
			EJsonReadEvent::Error,       // None
			EJsonReadEvent::Error,       // Comma
			EJsonReadEvent::ObjectStart, // ObjectOpen
			EJsonReadEvent::ObjectEnd,   // ObjectClose
			EJsonReadEvent::ArrayStart,  // ArrayOpen
			EJsonReadEvent::ArrayEnd,    // ArrayClose
			EJsonReadEvent::Error,       // Colon
			EJsonReadEvent::String,      // String
			EJsonReadEvent::Number,      // Number
			EJsonReadEvent::Boolean,     // True
			EJsonReadEvent::Boolean,     // False
			EJsonReadEvent::Null,        // Null
		};
		const uint32 Index = static_cast<uint32>(Token);
		return Index < sizeof(Events) / sizeof(Events[0]) ? Events[Index] : EJsonReadEvent::Error;
	}
}

KX_JSON_STEP bool FJsonTokenizer::Next(EJsonReadEvent& OutEvent)
{
	// One test for the usual case: no error yet, units left, the root open
	// (no text at all is the end of an empty range).
	if (bFailed | (Cursor >= End) | bRootFinished) [[unlikely]]
	{
		if (bFailed)
		{
			OutEvent = EJsonReadEvent::Error;
			return false;
		}
		if (!Begin)
		{
			OutEvent = EJsonReadEvent::Error;
			Fail(TEXT("Null Stream"));
			return true;
		}
		const bool bAtEnd = Cursor >= End;
		if (bAtEnd != bRootFinished)
		{
			OutEvent = EJsonReadEvent::Error;
			Fail(bAtEnd ? TEXT("Improperly formatted.") : TEXT("Unexpected additional input found."));
			return true;
		}
		// At the end with the root closed: no further event, Out as it was.
		return false;
	}

	NameSize = 0;
	bool bStepSucceeded;
	const EJson Container = ContainerStack.Top();
	if (Container == EJson::Object) [[likely]]
	{
		bStepSucceeded = ReadObjectStep();
	}
	else if (Container == EJson::None) [[unlikely]]
	{
		bStepSucceeded = ReadRootStart();
	}
	else
	{
		bStepSucceeded = ReadArrayStep();
	}

	OutEvent = JsonTokenizerEvents::EventOf(CurrentToken);
	bRootFinished = ContainerStack.IsEmpty();
	if (!bStepSucceeded || OutEvent == EJsonReadEvent::Error) [[unlikely]]
	{
		OutEvent = EJsonReadEvent::Error;
		if (!bFailed)
		{
			Fail(TEXT("Unknown Error Occurred"));
		}
		return true;
	}
	// Once the root has closed, trailing whitespace is consumed so that the
	// next step sees the true end of the text.
	if (bRootFinished) [[unlikely]]
	{
		SkipWhitespace();
	}
	return true;
}

KX_JSON_STEP bool FJsonTokenizer::ReadRootStart()
{
	SkipWhitespace();
	CurrentToken = EJsonToken::None;
	if (!ReadToken())
	{
		return false;
	}
	if (CurrentToken != EJsonToken::ObjectOpen && CurrentToken != EJsonToken::ArrayOpen)
	{
		return Fail(TEXT("Open Curly or Square Brace token expected, but not found."));
	}
	return true;
}

KX_JSON_STEP bool FJsonTokenizer::ReadArrayStep()
{
	const EJsonToken PreviousToken = CurrentToken;
	CurrentToken = EJsonToken::None;
	// After an element, the comma usually comes at once: taken here as
	// ReadToken would take it.
	if (PreviousToken != EJsonToken::ArrayOpen && Cursor < End && *Cursor == u',') [[likely]]
	{
		++Cursor;
		return ReadToken();
	}
	if (!ReadToken())
	{
		return false;
	}
	// The first element follows the bracket directly; a comma before the
	// closing bracket is passed over, since the close is taken after it too.
	if (CurrentToken == EJsonToken::ArrayClose || PreviousToken == EJsonToken::ArrayOpen)
	{
		return true;
	}
	if (CurrentToken == EJsonToken::Comma)
	{
		CurrentToken = EJsonToken::None;
		return ReadToken();
	}
	return Fail(TEXT("Comma token expected, but not found."));
}

KX_JSON_STEP bool FJsonTokenizer::ReadObjectStep()
{
	const EJsonToken PreviousToken = CurrentToken;
	CurrentToken = EJsonToken::None;
	// After a member, the comma usually comes at once and the next name after
	// whitespace: both taken here as ReadToken would take them.
	if (PreviousToken != EJsonToken::ObjectOpen && Cursor < End && *Cursor == u',') [[likely]]
	{
		++Cursor;
		SkipWhitespace();
		if (Cursor < End && *Cursor == u'"') [[likely]]
		{
			++Cursor;
			CurrentToken = EJsonToken::String;
			if (!ReadStringToken())
			{
				return false;
			}
		}
		else if (!ReadToken())
		{
			return false;
		}
	}
	else
	{
		if (!ReadToken())
		{
			return false;
		}
		if (CurrentToken == EJsonToken::ObjectClose)
		{
			return true;
		}
		if (PreviousToken != EJsonToken::ObjectOpen)
		{
			if (CurrentToken != EJsonToken::Comma)
			{
				return Fail(TEXT("Comma token expected, but not found."));
			}
			CurrentToken = EJsonToken::None;
			if (!ReadToken())
			{
				return false;
			}
		}
	}
	if (CurrentToken != EJsonToken::String)
	{
		return Fail(TEXT("String token expected, but not found."));
	}
	if (bStringUnescaped) [[unlikely]]
	{
		// The value may need the decoding buffer: the name keeps its own.
		NameUnescaped.swap(ValueUnescaped);
		StringData = NameUnescaped.data();
	}
	NameData = StringData;
	NameSize = StringSize;

	// The colon usually follows the name at once.
	if (Cursor < End && *Cursor == u':') [[likely]]
	{
		++Cursor;
	}
	else
	{
		CurrentToken = EJsonToken::None;
		if (!ReadToken())
		{
			return false;
		}
		if (CurrentToken != EJsonToken::Colon)
		{
			return Fail(TEXT("Colon token expected, but not found."));
		}
	}
	// The member's value, or the start of a container holding it.
	CurrentToken = EJsonToken::None;
	return ReadToken();
}

KX_JSON_STEP void FJsonTokenizer::SkipWhitespace()
{
	Cursor = JsonScan::SkipWhitespace(Cursor, End);
}

KX_JSON_STEP bool FJsonTokenizer::ReadToken()
{
	SkipWhitespace();
	// The text ends, or a U+0000 comes, where a token was expected.
	if (Cursor >= End) [[unlikely]]
	{
		return Fail(TEXT("Invalid Json Token."));
	}
	const TCHAR Unit = *Cursor++;
	switch (Unit)
	{
	case u'"':
		CurrentToken = EJsonToken::String;
		return ReadStringToken();
	case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
	case u'-': case u'+': case u'.': case u'e': case u'E':
		CurrentToken = EJsonToken::Number;
		return ReadNumberToken(Unit);
	case u',':
		CurrentToken = EJsonToken::Comma;
		return true;
	case u':':
		CurrentToken = EJsonToken::Colon;
		return true;
	case u'{':
		CurrentToken = EJsonToken::ObjectOpen;
		ContainerStack.Push(EJson::Object);
		return true;
	case u'[':
		CurrentToken = EJsonToken::ArrayOpen;
		ContainerStack.Push(EJson::Array);
		return true;
	case u'}':
	case u']':
	{
		const EJson Closed = Unit == u'}' ? EJson::Object : EJson::Array;
		CurrentToken = Unit == u'}' ? EJsonToken::ObjectClose : EJsonToken::ArrayClose;
		if (ContainerStack.IsEmpty())
		{
			return Fail(TEXT("Unknown state reached while parsing Json token."));
		}
		// A bracket of the other kind would end a container that is not the
		// one open.
		if (ContainerStack.Top() != Closed)
		{
			return Fail(TEXT("Mismatched closing bracket."));
		}
		ContainerStack.Pop();
		return true;
	}
	case u't': case u'f': case u'n': case u'T': case u'F': case u'N':
		return ReadLiteralToken();
	default:
		return Fail(TEXT("Invalid Json Token."));
	}
}

KX_JSON_STEP bool FJsonTokenizer::ReadLiteralToken()
{
	// A letter run that is true, false or null in any case; its first letter
	// is consumed.
	const TCHAR* const Word = Cursor - 1;
	while (Cursor < End && FChar::IsAlpha(*Cursor))
	{
		++Cursor;
	}
	const int32 Length = static_cast<int32>(Cursor - Word);
	// Lower case is the usual spelling: tested at once, before the test that
	// ignores case.
	const auto IsWord = [Word, Length](const TCHAR* Literal, int32 LiteralLength)
	{
		if (Length != LiteralLength || (Word[0] | 0x20) != Literal[0])
		{
			return false;
		}
		for (int32 Index = 0; Index < LiteralLength; ++Index)
		{
			if (Word[Index] != Literal[Index])
			{
				return FCString::Strnicmp(Word, Literal, LiteralLength) == 0;
			}
		}
		return true;
	};
	if (IsWord(TEXT("true"), 4))
	{
		CurrentToken = EJsonToken::True;
		return true;
	}
	if (IsWord(TEXT("false"), 5))
	{
		CurrentToken = EJsonToken::False;
		return true;
	}
	if (IsWord(TEXT("null"), 4))
	{
		CurrentToken = EJsonToken::Null;
		return true;
	}
	return Fail(TEXT("Invalid Json Token. Check that your member names have quotes around them!"));
}

KX_JSON_STEP bool FJsonTokenizer::ReadNumberToken(TCHAR FirstUnit)
{
	// By the automaton of JsonNumberText; the first unit is consumed. A number
	// always needs one more unit after it to end it, so the end test comes
	// before every unit, the first included.
	const TCHAR* const Start = Cursor - 1;
	if (Cursor >= End) [[unlikely]]
	{
		return Fail(TEXT("Number Token Abruptly Ended."));
	}
	int32 State = JsonNumberText::NumberTransitions[0][JsonNumberText::NumberColumn(FirstUnit)];
	if (State < 0) [[unlikely]]
	{
		return Fail(TEXT("Poorly formed Json Number Token."));
	}
	// The digits of a plain integer, exact while it has at most 15 of them.
	uint64 Digits = State == 1 ? 0 : static_cast<uint64>(FirstUnit - u'0');
	for (;;)
	{
		if (Cursor >= End) [[unlikely]]
		{
			return Fail(TEXT("Number Token Abruptly Ended."));
		}
		const TCHAR Unit = *Cursor++;
		const int32 Column = JsonNumberText::NumberColumn(Unit);
		if (Column < 0)
		{
			// Not part of the number: it is left for the next token.
			--Cursor;
			break;
		}
		State = JsonNumberText::NumberTransitions[State][Column];
		if (State < 0) [[unlikely]]
		{
			// The offending unit stays consumed.
			return Fail(TEXT("Poorly formed Json Number Token."));
		}
		Digits = Digits * 10 + static_cast<uint64>(Unit - u'0');
	}
	if (!JsonNumberText::IsAccepting(State))
	{
		return Fail(TEXT("Poorly formed Json Number Token."));
	}
	const int32 Length = static_cast<int32>(Cursor - Start);
	const bool bNegative = *Start == u'-';
	// An integer (states 2 and 3) of up to 15 digits is exact as a double, and
	// Digits holds it; anything else goes through the correctly rounded
	// conversion.
	if ((State == 2 || State == 3) && Length - (bNegative ? 1 : 0) <= 15) [[likely]]
	{
		const double Magnitude = static_cast<double>(Digits);
		TokenNumber = bNegative ? -Magnitude : Magnitude;
		return true;
	}
	TokenNumber = JsonNumberText::DecimalTextToDouble(Start, Length);
	return true;
}

KX_JSON_STEP bool FJsonTokenizer::ReadStringToken()
{
	// A string, its opening quotation mark consumed: a view of the text when
	// it has no escapes (the usual case), else of its decoded units.
	const TCHAR* const Start = Cursor;
	const TCHAR* const Stop = JsonScan::FindQuoteOrBackslash(Cursor, End);
	if (Stop < End && *Stop == u'"') [[likely]]
	{
		Cursor = Stop + 1;
		StringData = Start;
		StringSize = static_cast<size_t>(Stop - Start);
		bStringUnescaped = false;
		return true;
	}
	return ReadEscapedString(Start, Stop);
}
