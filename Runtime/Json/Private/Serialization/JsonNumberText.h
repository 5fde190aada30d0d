#pragma once

// The number and escape rules of JSON text, used by the tokenizer.

#include "CoreTypes.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace JsonNumberText
{
	// The number automaton: states 0 to 8, columns '-', '+', '0', '1'-'9', '.',
	// 'e'/'E'; -1 is a fault. States 2, 3, 6 and 8 accept.
	inline constexpr int8 NumberTransitions[9][6] = {
		{1, -1, 2, 3, -1, -1},
		{-1, -1, 2, 3, -1, -1},
		{-1, -1, -1, -1, 4, 5},
		{-1, -1, 3, 3, 4, 5},
		{-1, -1, 6, 6, -1, -1},
		{7, 7, 8, 8, -1, -1},
		{-1, -1, 6, 6, -1, 5},
		{-1, -1, 8, 8, -1, -1},
		{-1, -1, 8, 8, -1, -1},
	};

	inline bool IsAccepting(int32 State)
	{
		return State == 2 || State == 3 || State == 6 || State == 8;
	}

	// The automaton column of a number character, or -1 for any other unit.
	inline int32 NumberColumn(TCHAR Ch)
	{
		switch (Ch)
		{
		case u'-': return 0;
		case u'+': return 1;
		case u'0': return 2;
		case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9': return 3;
		case u'.': return 4;
		case u'e': case u'E': return 5;
		default: return -1;
		}
	}

	inline int32 HexDigitValue(TCHAR Ch)
	{
		if (Ch >= u'0' && Ch <= u'9')
		{
			return Ch - u'0';
		}
		if (Ch >= u'a' && Ch <= u'f')
		{
			return Ch - u'a' + 10;
		}
		if (Ch >= u'A' && Ch <= u'F')
		{
			return Ch - u'A' + 10;
		}
		return -1;
	}

	// The unit a one-character escape stands for ('"', '\\', '/', 'b', 'f',
	// 'n', 'r', 't'), or 0 for any other character ('u' included).
	inline TCHAR SimpleEscapeValue(TCHAR Escape)
	{
		switch (Escape)
		{
		case u'"':
		case u'\\':
		case u'/':
			return Escape;
		case u'b': return u'\b';
		case u'f': return u'\f';
		case u'n': return u'\n';
		case u'r': return u'\r';
		case u't': return u'\t';
		default: return 0;
		}
	}

	// Decimal text to double, correctly rounded like strtod. from_chars is the
	// fast path; values out of double range go through strtod, which gives the
	// infinities and zeros that the engine's text-to-double gives.
	inline double DecimalTextToDouble(const TCHAR* Source, int32 Count)
	{
		char Inline[128];
		std::string Heap;
		char* Narrow = Inline;
		if (Count >= static_cast<int32>(sizeof(Inline)))
		{
			Heap.resize(static_cast<size_t>(Count) + 1);
			Narrow = Heap.data();
		}
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Narrow[Index] = static_cast<char>(Source[Index]);
		}
		Narrow[Count] = 0;
		double Value = 0.0;
		const std::from_chars_result Result = std::from_chars(Narrow, Narrow + Count, Value);
		if (Result.ec == std::errc())
		{
			return Value;
		}
		return std::strtod(Narrow, nullptr);
	}
}
