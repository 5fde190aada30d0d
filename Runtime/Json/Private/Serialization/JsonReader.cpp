// Tokenizing JSON reader: turns UTF-16 text into read events, recording the
// first error with its line and column.
//
// NOTE: line and column change in ReadChar (one column per unit read), at line
// feeds, and where a unit is stepped back over; the literal reader counts its
// letters itself. Every error message quotes them, so keep it that way.

#include "Serialization/JsonReader.h"

#include "JsonMemory.h"
#include "JsonNumberText.h"
#include "JsonScan.h"

#include <utility>


namespace
{
	// Kept below the allocator's large-request size, so that making a reader
	// does not make the allocator sweep its caches.
	constexpr int32 InitialTokenRoom = 256;

	constexpr const TCHAR* ErrorNullStream = TEXT("Null Stream");
	constexpr const TCHAR* ErrorImproperlyFormatted = TEXT("Improperly formatted.");
	constexpr const TCHAR* ErrorAdditionalInput = TEXT("Unexpected additional input found.");
	constexpr const TCHAR* ErrorRootExpected = TEXT("Open Curly or Square Brace token expected, but not found.");
	constexpr const TCHAR* ErrorCommaExpected = TEXT("Comma token expected, but not found.");
	constexpr const TCHAR* ErrorStringExpected = TEXT("String token expected, but not found.");
	constexpr const TCHAR* ErrorColonExpected = TEXT("Colon token expected, but not found.");
	constexpr const TCHAR* ErrorInvalidToken = TEXT("Invalid Json Token.");
	constexpr const TCHAR* ErrorInvalidLiteral = TEXT("Invalid Json Token. Check that your member names have quotes around them!");
	constexpr const TCHAR* ErrorUnknownState = TEXT("Unknown state reached while parsing Json token.");
	constexpr const TCHAR* ErrorMismatchedBracket = TEXT("Mismatched closing bracket.");
	constexpr const TCHAR* ErrorPoorNumber = TEXT("Poorly formed Json Number Token.");
	constexpr const TCHAR* ErrorNumberEnded = TEXT("Number Token Abruptly Ended.");
	constexpr const TCHAR* ErrorStringEnded = TEXT("String Token Abruptly Ended.");
	constexpr const TCHAR* ErrorBadEscape = TEXT("Bad Json escaped char.");
	constexpr const TCHAR* ErrorBadHexDigit = TEXT("Invalid Hexadecimal digit parsed.");
	constexpr const TCHAR* ErrorStreamIO = TEXT("Stream I/O Error");
	constexpr const TCHAR* ErrorUnknown = TEXT("Unknown Error Occurred");

	// The event each token reports, by token value; None, Comma and Colon have
	// no event of their own, and MemberKey is never read.
	constexpr EJsonReadEvent TokenEvents[] = {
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
		EJsonReadEvent::Error,       // MemberKey
	};

	EJsonReadEvent EventOf(EJsonToken Token)
	{
		const int32 Index = static_cast<int32>(Token);
		return Index >= 0 && Index < static_cast<int32>(sizeof(TokenEvents) / sizeof(TokenEvents[0])) ? TokenEvents[Index]
																									  : EJsonReadEvent::Error;
	}
}

TJsonReader<TCHAR>::TJsonReader() = default;

TJsonReader<TCHAR>::~TJsonReader() = default;

const FString& TJsonReader<TCHAR>::GetMemberName() const
{
	return MemberName;
}

const FString& TJsonReader<TCHAR>::GetStringValue() const
{
	check(CurrentToken == EJsonToken::String);
	return TokenText;
}

double TJsonReader<TCHAR>::GetNumberValue() const
{
	check(CurrentToken == EJsonToken::Number);
	return TokenNumber;
}

bool TJsonReader<TCHAR>::GetBoolValue() const
{
	check((CurrentToken == EJsonToken::True) || (CurrentToken == EJsonToken::False));
	return TokenBool;
}

void TJsonReader<TCHAR>::RecordError(const TCHAR* Message)
{
	ErrorText = FString::Printf(TEXT("%s Line: %u Ch: %u"), Message, CurrentLine, CurrentColumn);
}

void TJsonReader<TCHAR>::ResetTokenText()
{
	TokenText.Reset();
	// Room for the usual token, made with the first token (a document read in
	// one pass by the serializer never needs it); TokenText keeps what it grows
	// to across tokens, so a reader touches the heap for it only a few times.
	if (TokenText.GetCapacity() < InitialTokenRoom)
	{
		TokenText.Reserve(InitialTokenRoom);
	}
}

bool TJsonReader<TCHAR>::AtEnd() const
{
	return Stream->AtEnd();
}

bool TJsonReader<TCHAR>::ReadCharKeepColumn(TCHAR& OutChar)
{
	Stream->Read(OutChar);
	if (Stream->IsError()) [[unlikely]]
	{
		RecordError(ErrorStreamIO);
		return false;
	}
	return true;
}

bool TJsonReader<TCHAR>::ReadChar(TCHAR& OutChar)
{
	if (!ReadCharKeepColumn(OutChar))
	{
		return false;
	}
	++CurrentColumn;
	return true;
}

void TJsonReader<TCHAR>::StepBack()
{
	Stream->Seek(Stream->Tell() - 1);
}

bool TJsonReader<TCHAR>::ReadNextEvent(EJsonReadEvent& OutEvent)
{
	if (!ErrorText.IsEmpty())
	{
		OutEvent = EJsonReadEvent::Error;
		return false;
	}
	if (!Stream)
	{
		OutEvent = EJsonReadEvent::Error;
		RecordError(ErrorNullStream);
		return true;
	}

	const bool bAtEnd = AtEnd();
	if (bAtEnd && !bRootFinished)
	{
		OutEvent = EJsonReadEvent::Error;
		RecordError(ErrorImproperlyFormatted);
		return true;
	}
	if (!bAtEnd && bRootFinished)
	{
		OutEvent = EJsonReadEvent::Error;
		RecordError(ErrorAdditionalInput);
		return true;
	}
	if (bAtEnd && bRootFinished)
	{
		return false;
	}

	MemberName.Reset();
	bool bStepSucceeded = false;
	if (ContainerStack.IsEmpty())
	{
		bStepSucceeded = ReadRootStart();
	}
	else if (ContainerStack.Top() == EJson::Object)
	{
		bStepSucceeded = ReadObjectStep();
	}
	else
	{
		bStepSucceeded = ReadArrayStep();
	}

	OutEvent = EventOf(CurrentToken);
	bRootFinished = ContainerStack.IsEmpty();

	if (!bStepSucceeded || OutEvent == EJsonReadEvent::Error)
	{
		OutEvent = EJsonReadEvent::Error;
		if (ErrorText.IsEmpty())
		{
			RecordError(ErrorUnknown);
		}
		return true;
	}

	// Once the root has closed, trailing whitespace is consumed so that the end
	// test of the next call sees the true end of the text.
	if (ContainerStack.IsEmpty() && !AtEnd())
	{
		return SkipWhitespace();
	}
	return true;
}

bool TJsonReader<TCHAR>::ReadRootStart()
{
	if (!SkipWhitespace())
	{
		return false;
	}
	CurrentToken = EJsonToken::None;
	if (!ReadToken())
	{
		return false;
	}
	if (CurrentToken != EJsonToken::ObjectOpen && CurrentToken != EJsonToken::ArrayOpen)
	{
		RecordError(ErrorRootExpected);
		return false;
	}
	return true;
}

bool TJsonReader<TCHAR>::ReadArrayStep()
{
	const EJsonToken PreviousToken = CurrentToken;
	CurrentToken = EJsonToken::None;
	if (!ReadToken())
	{
		return false;
	}
	// The first element follows the bracket directly; a comma before the
	// closing bracket is tolerated, since the close is accepted after it too.
	if (CurrentToken == EJsonToken::ArrayClose || PreviousToken == EJsonToken::ArrayOpen)
	{
		return true;
	}
	if (CurrentToken == EJsonToken::Comma)
	{
		CurrentToken = EJsonToken::None;
		return ReadToken();
	}
	RecordError(ErrorCommaExpected);
	return false;
}

bool TJsonReader<TCHAR>::ReadObjectStep()
{
	const EJsonToken PreviousToken = CurrentToken;
	CurrentToken = EJsonToken::None;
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
			RecordError(ErrorCommaExpected);
			return false;
		}
		CurrentToken = EJsonToken::None;
		if (!ReadToken())
		{
			return false;
		}
	}
	if (CurrentToken != EJsonToken::String)
	{
		RecordError(ErrorStringExpected);
		return false;
	}
	// The name moves over; TokenText takes the old name's storage in exchange,
	// so neither string gives up the room it has grown.
	std::swap(MemberName, TokenText);

	CurrentToken = EJsonToken::None;
	if (!ReadToken())
	{
		return false;
	}
	if (CurrentToken != EJsonToken::Colon)
	{
		RecordError(ErrorColonExpected);
		return false;
	}

	// The member's value, or the start of a container holding it.
	CurrentToken = EJsonToken::None;
	return ReadToken();
}

// Consumes whitespace up to the next other unit (or the end), counting it as
// SkipWhitespace's read-and-step-back would. Works on the units directly:
// whitespace is most of a descriptor's indentation.
void TJsonReader<TCHAR>::ConsumeWhitespace()
{
	const TCHAR* const Start = Stream->GetCursor();
	const TCHAR* const End = Stream->GetEnd();
	const TCHAR* Cursor = Start;
	// The column is worked out once at the end: it counts the units since the
	// last line feed, or since the start when there was none.
	const TCHAR* LineStart = nullptr;
	uint32 Lines = 0;
	for (; Cursor < End; ++Cursor)
	{
		const TCHAR Ch = *Cursor;
		if (Ch > u' ')
		{
			break;
		}
		if (Ch == u'\n')
		{
			++Lines;
			LineStart = Cursor + 1;
		}
		else if (Ch != u'\t' && Ch != u'\r' && Ch != u' ')
		{
			break;
		}
	}
	Stream->Skip(Cursor - Start);
	if (LineStart)
	{
		CurrentLine += Lines;
		CurrentColumn = static_cast<uint32>(Cursor - LineStart);
	}
	else
	{
		CurrentColumn += static_cast<uint32>(Cursor - Start);
	}
}

bool TJsonReader<TCHAR>::SkipWhitespace()
{
	ConsumeWhitespace();
	return true;
}

bool TJsonReader<TCHAR>::ReadToken()
{
	for (;;)
	{
		// Whitespace (line feeds counted as lines) comes before the token.
		ConsumeWhitespace();
		if (AtEnd())
		{
			break;
		}
		TCHAR Ch;
		if (!ReadChar(Ch))
		{
			return false;
		}
		if (Ch == 0)
		{
			break;
		}
		switch (Ch)
		{
		case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
		case u'-': case u'+': case u'.': case u'e': case u'E':
			if (!ReadNumberToken(Ch))
			{
				return false;
			}
			CurrentToken = EJsonToken::Number;
			return true;
		case u'"':
			if (!ReadStringToken())
			{
				return false;
			}
			CurrentToken = EJsonToken::String;
			return true;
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
			const EJson Closed = Ch == u'}' ? EJson::Object : EJson::Array;
			CurrentToken = Ch == u'}' ? EJsonToken::ObjectClose : EJsonToken::ArrayClose;
			if (ContainerStack.IsEmpty())
			{
				RecordError(ErrorUnknownState);
				return false;
			}
			// A bracket of the other kind would hand the builder an end event
			// for a container it does not have open.
			if (ContainerStack.Top() != Closed)
			{
				RecordError(ErrorMismatchedBracket);
				return false;
			}
			ContainerStack.Pop();
			return true;
		}
		case u't': case u'f': case u'n': case u'T': case u'F': case u'N':
			return ReadLiteralToken(Ch);
		default:
			RecordError(ErrorInvalidToken);
			return false;
		}
	}
	// The text ended (or a U+0000 came) where a token was expected.
	RecordError(ErrorInvalidToken);
	return false;
}

bool TJsonReader<TCHAR>::ReadLiteralToken(TCHAR FirstChar)
{
	// Only the first letters matter for the comparison; the rest of a long word
	// is counted, not kept.
	TCHAR Word[6] = {FirstChar};
	int32 Length = 1;
	while (!AtEnd())
	{
		TCHAR Ch;
		if (!ReadCharKeepColumn(Ch))
		{
			return false;
		}
		if (!FChar::IsAlpha(Ch))
		{
			StepBack();
			break;
		}
		++CurrentColumn;
		if (Length < 6)
		{
			Word[Length] = Ch;
		}
		++Length;
	}

	auto Matches = [&Word, Length](const TCHAR* Literal, int32 LiteralLength)
	{
		return Length == LiteralLength && FCString::Strnicmp(Word, Literal, LiteralLength) == 0;
	};
	if (Matches(TEXT("false"), 5))
	{
		TokenBool = false;
		CurrentToken = EJsonToken::False;
		return true;
	}
	if (Matches(TEXT("true"), 4))
	{
		TokenBool = true;
		CurrentToken = EJsonToken::True;
		return true;
	}
	if (Matches(TEXT("null"), 4))
	{
		CurrentToken = EJsonToken::Null;
		return true;
	}
	RecordError(ErrorInvalidLiteral);
	return false;
}

bool TJsonReader<TCHAR>::ReadNumberToken(TCHAR FirstChar)
{
	ResetTokenText();
	int32 State = 0;
	bool bFault = false;
	TCHAR Ch = FirstChar;
	for (bool bFirst = true;; bFirst = false)
	{
		// A number always needs one more unit after it to end it.
		if (AtEnd())
		{
			RecordError(ErrorNumberEnded);
			return false;
		}
		if (!bFirst && !ReadChar(Ch))
		{
			return false;
		}
		const int32 Column = JsonNumberText::NumberColumn(Ch);
		if (Column < 0)
		{
			StepBack();
			--CurrentColumn;
			break;
		}
		State = JsonNumberText::NumberTransitions[State][Column];
		if (State < 0)
		{
			// The offending unit stays consumed.
			bFault = true;
			break;
		}
		TokenText.AppendChar(Ch);
	}

	if (bFault || !JsonNumberText::IsAccepting(State))
	{
		RecordError(ErrorPoorNumber);
		return false;
	}
	TokenNumber = JsonNumberText::DecimalTextToDouble(*TokenText, TokenText.Len());
	return true;
}

bool TJsonReader<TCHAR>::ReadStringToken()
{
	if (AtEnd())
	{
		RecordError(ErrorStringEnded);
		return false;
	}
	// The text is gathered in TokenText, whose storage is kept across tokens.
	ResetTokenText();
	FString& Text = TokenText;
	for (;;)
	{
		// Units other than the quotation mark and the backslash stand for
		// themselves (control characters and line breaks included, and a line
		// break does not count as a new line here): take them as one run.
		const TCHAR* const RunStart = Stream->GetCursor();
		const TCHAR* const RunEnd = JsonScan::FindQuoteOrBackslash(RunStart, Stream->GetEnd());
		if (RunEnd != RunStart)
		{
			const int64 RunLength = RunEnd - RunStart;
			Text.AppendChars(RunStart, static_cast<int32>(RunLength));
			Stream->Skip(RunLength);
			CurrentColumn += static_cast<uint32>(RunLength);
			if (AtEnd())
			{
				RecordError(ErrorStringEnded);
				return false;
			}
		}

		TCHAR Ch;
		if (!ReadChar(Ch))
		{
			return false;
		}
		if (Ch == u'"')
		{
			break;
		}

		// Ch is a backslash.
		if (AtEnd())
		{
			RecordError(ErrorStringEnded);
			return false;
		}
		TCHAR Escape;
		if (!ReadChar(Escape))
		{
			return false;
		}
		if (const TCHAR Simple = JsonNumberText::SimpleEscapeValue(Escape))
		{
			Text.AppendChar(Simple);
		}
		else if (Escape == u'u')
		{
			// Four hexadecimal digits give one code unit, kept as it is: a pair
			// of escapes forms a surrogate pair, and a lone surrogate stays.
			uint32 Unit = 0;
			for (int32 DigitIndex = 0; DigitIndex < 4; ++DigitIndex)
			{
				if (AtEnd())
				{
					RecordError(ErrorStringEnded);
					return false;
				}
				TCHAR Digit;
				if (!ReadChar(Digit))
				{
					return false;
				}
				const int32 DigitValue = JsonNumberText::HexDigitValue(Digit);
				if (DigitValue < 0)
				{
					RecordError(ErrorBadHexDigit);
					return false;
				}
				Unit = Unit * 16 + static_cast<uint32>(DigitValue);
			}
			Text.AppendChar(static_cast<TCHAR>(Unit));
		}
		else
		{
			RecordError(ErrorBadEscape);
			return false;
		}
		if (AtEnd())
		{
			RecordError(ErrorStringEnded);
			return false;
		}
	}
	StringConv::InlineCombineSurrogates(TokenText);
	return true;
}

FJsonStringReader::FJsonStringReader(const FString& Text)
	: SourceText(JsonMemory::TakeRecycledText(Text.Len()))
	, SourceReader(nullptr, 0)
{
	SourceText.Append(Text);
	if (!SourceText.IsEmpty())
	{
		SourceReader = FJsonCharSource(*SourceText, SourceText.Len());
		SetSource(&SourceReader);
	}
}

FJsonStringReader::~FJsonStringReader()
{
	JsonMemory::RecycleText(std::move(SourceText));
}
