/*
 * Measures and compares zero-terminated UTF-16 text and reads numbers from it. The length and
 * number functions take null as empty text, while the comparisons read through both pointers at
 * once and need real strings. A comparison returns the difference of the first two units that
 * differ, so callers may use its sign but not expect exactly 1 or -1.
 */
#include "Containers/CString.h"

#include <cstdlib>
#include <string>

int32 FCString::Strlen(const TCHAR* S)
{
	if (!S)
	{
		return 0;
	}
	const TCHAR* End = S;
	while (*End)
	{
		++End;
	}
	return static_cast<int32>(End - S);
}

int32 FCString::Strcmp(const TCHAR* A, const TCHAR* B)
{
	for (;; ++A, ++B)
	{
		if (*A != *B || *A == 0)
		{
			return static_cast<int32>(*A) - static_cast<int32>(*B);
		}
	}
}

int32 FCString::Stricmp(const TCHAR* A, const TCHAR* B)
{
	for (;; ++A, ++B)
	{
		const TCHAR CA = FChar::ToLower(*A);
		const TCHAR CB = FChar::ToLower(*B);
		if (CA != CB || CA == 0)
		{
			return static_cast<int32>(CA) - static_cast<int32>(CB);
		}
	}
}

int32 FCString::Strnicmp(const TCHAR* A, const TCHAR* B, int32 Count)
{
	for (; Count > 0; --Count, ++A, ++B)
	{
		const TCHAR CA = FChar::ToLower(*A);
		const TCHAR CB = FChar::ToLower(*B);
		if (CA != CB || CA == 0)
		{
			return static_cast<int32>(CA) - static_cast<int32>(CB);
		}
	}
	// The first Count units agree, or Count was zero or less.
	return 0;
}

int64 FCString::Atoi64(const TCHAR* S)
{
	if (!S)
	{
		return 0;
	}
	while (*S == u' ' || *S == u'\t')
	{
		++S;
	}
	bool bNegative = false;
	if (*S == u'-' || *S == u'+')
	{
		bNegative = *S == u'-';
		++S;
	}
	uint64 Value = 0;
	for (; FChar::IsDigit(*S); ++S)
	{
		// Unsigned, so too many digits wrap instead of overflowing a signed value.
		Value = Value * 10 + static_cast<uint64>(*S - u'0');
	}
	// Negate in unsigned arithmetic: the most negative value has no positive twin.
	return bNegative ? static_cast<int64>(0 - Value) : static_cast<int64>(Value);
}

double FCString::Atod(const TCHAR* S)
{
	if (!S)
	{
		return 0.0;
	}
	// Numbers are ASCII: narrow the leading run that can belong to one and let strtod read it.
	std::string Narrow;
	for (; *S; ++S)
	{
		const TCHAR C = *S;
		if (C > 0x7F)
		{
			break;
		}
		Narrow.push_back(static_cast<char>(C));
		// Bounds the copy when the number is followed by long ASCII text.
		if (Narrow.size() > 4096)
		{
			break;
		}
	}
	return std::strtod(Narrow.c_str(), nullptr);
}
