// The parts of FJsonTokenizer kept out of line, so the inlined steps stay
// small: recording an error, and strings with escapes (rare in descriptors).

#include "JsonTokenizerSteps.h"

bool FJsonTokenizer::Fail(const TCHAR* Message)
{
	// The line and column of the cursor. Line feeds outside strings start
	// lines; every one of them was passed over as whitespace, and a string
	// begins at each quotation mark outside strings and ends at its next one
	// that no backslash escapes. So going over the units read so far with
	// just that rule finds the lines as the steps saw them.
	uint32 Line = 1;
	const TCHAR* LineStart = Begin;
	bool bInString = false;
	for (const TCHAR* Unit = Begin; Unit < Cursor; ++Unit)
	{
		if (bInString)
		{
			if (*Unit == u'\\')
			{
				++Unit;
			}
			else if (*Unit == u'"')
			{
				bInString = false;
			}
		}
		else if (*Unit == u'"')
		{
			bInString = true;
		}
		else if (*Unit == u'\n')
		{
			++Line;
			LineStart = Unit + 1;
		}
	}
	const uint32 Column = static_cast<uint32>(Cursor - LineStart);
	ErrorText = FString::Printf(TEXT("%s Line: %u Ch: %u"), Message, Line, Column);
	bFailed = true;
	return false;
}

bool FJsonTokenizer::ReadEscapedString(const TCHAR* Start, const TCHAR* Stop)
{
	// Stop is the first backslash of the string, or the end of the text.
	Cursor = Stop;
	if (Stop >= End)
	{
		return Fail(TEXT("String Token Abruptly Ended."));
	}
	ValueUnescaped.assign(Start, Stop);
	for (;;)
	{
		// Cursor is at a backslash.
		if (++Cursor >= End)
		{
			return Fail(TEXT("String Token Abruptly Ended."));
		}
		const TCHAR Escape = *Cursor++;
		if (const TCHAR Simple = JsonNumberText::SimpleEscapeValue(Escape))
		{
			ValueUnescaped.push_back(Simple);
		}
		else if (Escape == u'u')
		{
			// Four hexadecimal digits give one code unit, kept as it is: a pair
			// of escapes forms a surrogate pair, and a lone surrogate stays.
			uint32 Value = 0;
			for (int32 DigitIndex = 0; DigitIndex < 4; ++DigitIndex)
			{
				if (Cursor >= End)
				{
					return Fail(TEXT("String Token Abruptly Ended."));
				}
				const int32 Digit = JsonNumberText::HexDigitValue(*Cursor++);
				if (Digit < 0)
				{
					return Fail(TEXT("Invalid Hexadecimal digit parsed."));
				}
				Value = Value * 16 + static_cast<uint32>(Digit);
			}
			ValueUnescaped.push_back(static_cast<TCHAR>(Value));
		}
		else
		{
			return Fail(TEXT("Bad Json escaped char."));
		}
		if (Cursor >= End)
		{
			return Fail(TEXT("String Token Abruptly Ended."));
		}
		const TCHAR* const RunEnd = JsonScan::FindQuoteOrBackslash(Cursor, End);
		ValueUnescaped.append(Cursor, RunEnd);
		Cursor = RunEnd;
		if (RunEnd >= End)
		{
			return Fail(TEXT("String Token Abruptly Ended."));
		}
		if (*RunEnd == u'"')
		{
			++Cursor;
			StringData = ValueUnescaped.data();
			StringSize = ValueUnescaped.size();
			bStringUnescaped = true;
			return true;
		}
	}
}
