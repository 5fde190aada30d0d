#pragma once

// Bulk scans over UTF-16 text for the reader and the writer: find the first
// unit that needs attention eight units at a time where SSE2 is there (every
// x86-64 processor), one at a time elsewhere.

#include "CoreTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace JsonScan
{
	// The first quotation mark or backslash in [Begin, End), or End.
	[[gnu::always_inline]] inline const TCHAR* FindQuoteOrBackslash(const TCHAR* Begin, const TCHAR* End)
	{
		const TCHAR* Cursor = Begin;
#if defined(__SSE2__)
		const __m128i Quote = _mm_set1_epi16(u'"');
		const __m128i Backslash = _mm_set1_epi16(u'\\');
		for (; End - Cursor >= 8; Cursor += 8)
		{
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cursor));
			const __m128i Hits = _mm_or_si128(_mm_cmpeq_epi16(Units, Quote), _mm_cmpeq_epi16(Units, Backslash));
			const int Mask = _mm_movemask_epi8(Hits);
			if (Mask != 0)
			{
				return Cursor + (__builtin_ctz(static_cast<unsigned>(Mask)) >> 1);
			}
		}
#endif
		while (Cursor < End && *Cursor != u'"' && *Cursor != u'\\')
		{
			++Cursor;
		}
		return Cursor;
	}

	// The first unit in [Begin, End) that is not JSON whitespace (tab, line
	// feed, carriage return, space), or End.
	[[gnu::always_inline]] inline const TCHAR* SkipWhitespace(const TCHAR* Begin, const TCHAR* End)
	{
		const TCHAR* Cursor = Begin;
		// Most calls find no whitespace at all, or the one space after a colon.
		if (Cursor < End && *Cursor > u' ')
		{
			return Cursor;
		}
		if (End - Cursor >= 2 && *Cursor == u' ' && Cursor[1] > u' ')
		{
			return Cursor + 1;
		}
#if defined(__SSE2__)
		const __m128i Space = _mm_set1_epi16(u' ');
		const __m128i Tab = _mm_set1_epi16(u'\t');
		const __m128i LineFeed = _mm_set1_epi16(u'\n');
		const __m128i Return = _mm_set1_epi16(u'\r');
		for (; End - Cursor >= 8; Cursor += 8)
		{
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cursor));
			const __m128i Blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(Units, Space), _mm_cmpeq_epi16(Units, Tab)),
				_mm_or_si128(_mm_cmpeq_epi16(Units, LineFeed), _mm_cmpeq_epi16(Units, Return)));
			const unsigned Other = ~static_cast<unsigned>(_mm_movemask_epi8(Blank)) & 0xFFFFu;
			if (Other != 0)
			{
				return Cursor + (__builtin_ctz(Other) >> 1);
			}
		}
#endif
		while (Cursor < End && (*Cursor == u' ' || *Cursor == u'\t' || *Cursor == u'\n' || *Cursor == u'\r'))
		{
			++Cursor;
		}
		return Cursor;
	}

#if defined(__SSE2__)
	// For eight units, the lanes (two mask bits a unit, as _mm_movemask_epi8
	// gives them) of those a JSON string cannot hold as they are: a quotation
	// mark, a backslash or a unit below U+0020.
	inline unsigned EscapeLanes(__m128i Units)
	{
		// Unsigned saturating subtraction leaves zero exactly for units up to U+001F.
		const __m128i Control = _mm_cmpeq_epi16(_mm_subs_epu16(Units, _mm_set1_epi16(0x1F)), _mm_setzero_si128());
		const __m128i Hits = _mm_or_si128(
			Control, _mm_or_si128(_mm_cmpeq_epi16(Units, _mm_set1_epi16(u'"')), _mm_cmpeq_epi16(Units, _mm_set1_epi16(u'\\'))));
		return static_cast<unsigned>(_mm_movemask_epi8(Hits));
	}
#endif
}
