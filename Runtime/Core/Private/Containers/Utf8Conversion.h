#pragma once

// UTF-8 conversion shared by FString and the native path conversion: one
// sequence decoder, a decoding loop that copies runs of ASCII sixteen bytes at
// a time (SSE2, on every x86-64 processor) or eight at a time elsewhere, and
// the encoder. The decoding callers differ only in what a byte that starts no
// valid sequence becomes.

#include "CoreTypes.h"

#include <cstddef>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Utf8Conversion
{
	// One sequence at the read position. Length is 1 to 4 for a valid
	// sequence (with its CodePoint), 0 for none; Taken is then the lead byte
	// and the continuation bytes that followed it before the sequence broke
	// (1 to 4): a sequence complete in form but over-long, a surrogate or past
	// U+10FFFF takes all its bytes.
	struct FSequence
	{
		uint32 CodePoint = 0;
		int32 Length = 0;
		int32 Taken = 1;
	};

	inline FSequence DecodeSequence(const unsigned char* In, size_t Available)
	{
		FSequence Result;
		const unsigned char Lead = In[0];
		if (Lead < 0x80)
		{
			Result.CodePoint = Lead;
			Result.Length = 1;
			return Result;
		}
		int32 Length = 0;
		uint32 CodePoint = 0;
		uint32 Minimum = 0;
		if (Lead >= 0xC2 && Lead <= 0xDF)
		{
			Length = 2;
			CodePoint = Lead & 0x1F;
			Minimum = 0x80;
		}
		else if (Lead >= 0xE0 && Lead <= 0xEF)
		{
			Length = 3;
			CodePoint = Lead & 0x0F;
			Minimum = 0x800;
		}
		else if (Lead >= 0xF0 && Lead <= 0xF4)
		{
			Length = 4;
			CodePoint = Lead & 0x07;
			Minimum = 0x10000;
		}
		else
		{
			return Result;
		}
		while (Result.Taken < Length)
		{
			if (static_cast<size_t>(Result.Taken) >= Available || (In[Result.Taken] & 0xC0) != 0x80)
			{
				return Result;
			}
			CodePoint = (CodePoint << 6) | (In[Result.Taken] & 0x3F);
			++Result.Taken;
		}
		if (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
		{
			return Result;
		}
		Result.CodePoint = CodePoint;
		Result.Length = Length;
		return Result;
	}

	// Widens the ASCII bytes from In on into Out and returns their count,
	// stopping at the first other byte or at End. Out must have room for
	// End - In units: the wide path stores whole blocks, so the units past the
	// count are scratch the caller overwrites.
	inline size_t WidenAsciiRun(const unsigned char* In, const unsigned char* End, char16_t* Out)
	{
		const unsigned char* Cursor = In;
#if defined(__SSE2__)
		const __m128i Zero = _mm_setzero_si128();
		while (End - Cursor >= 16)
		{
			const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cursor));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_unpacklo_epi8(Bytes, Zero));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 8), _mm_unpackhi_epi8(Bytes, Zero));
			const int NonAscii = _mm_movemask_epi8(Bytes);
			if (NonAscii != 0)
			{
				return static_cast<size_t>(Cursor - In) + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(NonAscii)));
			}
			Cursor += 16;
			Out += 16;
		}
#else
		while (End - Cursor >= 8)
		{
			uint64 Word;
			std::memcpy(&Word, Cursor, sizeof(Word));
			if ((Word & 0x8080808080808080ull) != 0)
			{
				break;
			}
			for (int32 Index = 0; Index < 8; ++Index)
			{
				Out[Index] = Cursor[Index];
			}
			Cursor += 8;
			Out += 8;
		}
#endif
		while (Cursor < End && *Cursor < 0x80)
		{
			*Out++ = *Cursor++;
		}
		return static_cast<size_t>(Cursor - In);
	}

	// Decodes Count bytes into Out, which has room for Count units (no input
	// byte gives more than one unit: a four-byte sequence gives two). For a
	// byte that starts no valid sequence, OnInvalid(Bytes, Sequence, Out)
	// writes one unit for it, advancing Out, and returns how many bytes that
	// unit stands for (1 to Sequence.Taken). Returns the number of units written.
	template <typename InvalidHandler>
	size_t Decode(const unsigned char* In, size_t Count, char16_t* Out, InvalidHandler&& OnInvalid)
	{
		const unsigned char* const End = In + Count;
		char16_t* const OutBegin = Out;
		while (In < End)
		{
			const size_t Ascii = WidenAsciiRun(In, End, Out);
			In += Ascii;
			Out += Ascii;
			// Sequences usually come in runs (a word of accented or CJK text),
			// so stay here until the next ASCII byte.
			while (In < End && *In >= 0x80)
			{
				const FSequence Sequence = DecodeSequence(In, static_cast<size_t>(End - In));
				if (Sequence.Length == 0)
				{
					In += OnInvalid(In, Sequence, Out);
				}
				else if (Sequence.CodePoint >= 0x10000)
				{
					*Out++ = static_cast<char16_t>(0xD800 + ((Sequence.CodePoint - 0x10000) >> 10));
					*Out++ = static_cast<char16_t>(0xDC00 + ((Sequence.CodePoint - 0x10000) & 0x3FF));
					In += Sequence.Length;
				}
				else
				{
					*Out++ = static_cast<char16_t>(Sequence.CodePoint);
					In += Sequence.Length;
				}
			}
		}
		return static_cast<size_t>(Out - OutBegin);
	}

	// Appends the UTF-8 form of Count UTF-16 units to Out; a lone surrogate has
	// no UTF-8 form and becomes U+FFFD. Returns whether every unit had its
	// own form, that is, no surrogate was alone.
	bool AppendEncoded(std::string& Out, const char16_t* In, size_t Count);
}
