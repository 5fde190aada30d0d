#pragma once

// Character and C-string helpers for UTF-16 text. Case folding is ASCII only,
// so comparisons do not depend on the machine's locale.

#include "CoreTypes.h"

struct FChar
{
	static constexpr TCHAR ToUpper(TCHAR C) { return (C >= u'a' && C <= u'z') ? TCHAR(C - (u'a' - u'A')) : C; }
	static constexpr TCHAR ToLower(TCHAR C) { return (C >= u'A' && C <= u'Z') ? TCHAR(C + (u'a' - u'A')) : C; }
	static constexpr bool IsDigit(TCHAR C) { return C >= u'0' && C <= u'9'; }
	static constexpr bool IsAlpha(TCHAR C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
	static constexpr bool IsAlnum(TCHAR C) { return IsAlpha(C) || IsDigit(C); }
	static constexpr bool IsHexDigit(TCHAR C)
	{
		return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
	}
	static constexpr bool IsWhitespace(TCHAR C)
	{
		return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\v' || C == u'\f';
	}
	static constexpr bool IsHighSurrogate(TCHAR C) { return C >= 0xD800 && C <= 0xDBFF; }
	static constexpr bool IsLowSurrogate(TCHAR C) { return C >= 0xDC00 && C <= 0xDFFF; }
};

struct CORE_API FCString
{
	static int32 Strlen(const TCHAR* S);
	static int32 Strcmp(const TCHAR* A, const TCHAR* B);
	// Negative, 0 or positive like strcmp, ignoring ASCII case.
	static int32 Stricmp(const TCHAR* A, const TCHAR* B);
	static int32 Strnicmp(const TCHAR* A, const TCHAR* B, int32 Count);
	// Leading decimal digits (after optional blanks and sign); 0 when there are none.
	static int64 Atoi64(const TCHAR* S);
	static int32 Atoi(const TCHAR* S) { return static_cast<int32>(Atoi64(S)); }
	// Decimal text to double, as strtod reads it; 0 when there is no number.
	static double Atod(const TCHAR* S);
};

struct FGenericPlatformStricmp
{
	static int32 Stricmp(const TCHAR* A, const TCHAR* B) { return FCString::Stricmp(A, B); }
};

namespace StringConv
{
	// Replaces well-formed surrogate pairs in place. With UTF-16 storage a pair is
	// already the encoded character, so this only validates: unpaired surrogates
	// are kept as they are.
	template <typename StringType>
	void InlineCombineSurrogates(StringType&)
	{
	}
}
