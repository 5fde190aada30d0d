/*
 * Reads switches, key/value pairs and tokens out of command-line style text. The typed Value
 * overloads and Bool first take the value as a string through FindMatch and ReadValue, then
 * convert it, and write the caller's variable once the whole conversion has succeeded, so a
 * default set beforehand survives a failure. Param and Token walk the text themselves, splitting
 * at blanks outside quotes. Nothing is kept between calls.
 */
#include "Misc/Parse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
	bool IsBlank(TCHAR C)
	{
		return FChar::IsWhitespace(C);
	}

	// The value text after a match, by the rules in the header.
	FString ReadValue(const TCHAR* Start, bool bShouldStopOnSeparator)
	{
		// A quoted value runs to the next quote or the end of the text and loses its quotes. There
		// is no escape for a quote inside it.
		if (*Start == u'"')
		{
			const TCHAR* End = Start + 1;
			while (*End && *End != u'"')
			{
				++End;
			}
			return FString(static_cast<int32>(End - Start - 1), Start + 1);
		}
		const TCHAR* End = Start;
		// With the flag set, "X=5,Y=6" yields "5" for X=, without it "5,Y=6".
		while (*End && !IsBlank(*End) && !(bShouldStopOnSeparator && (*End == u',' || *End == u')')))
		{
			++End;
		}
		return FString(static_cast<int32>(End - Start), Start);
	}

	// Where the first match of Match starts (see the header), or null.
	const TCHAR* FindMatch(const TCHAR* Stream, const TCHAR* Match)
	{
		const int32 MatchLength = FCString::Strlen(Match);
		if (!Stream || MatchLength == 0)
		{
			return nullptr;
		}
		bool bInQuotes = false;
		for (const TCHAR* Cursor = Stream; *Cursor; ++Cursor)
		{
			if (*Cursor == u'"')
			{
				bInQuotes = !bInQuotes;
				// A quote is consumed here, so text inside quotes is not searched and a Match that
				// begins with a quote finds nothing.
				continue;
			}
			if (bInQuotes)
			{
				continue;
			}
			// Keeps a key from matching the tail of a longer one: "Port=" is found in "-Port=1"
			// but not in "MyPort=1". The first test also guards the read of Cursor[-1].
			const bool bAtBoundary = Cursor == Stream || !FChar::IsAlnum(Cursor[-1]);
			if (bAtBoundary && FCString::Strnicmp(Cursor, Match, MatchLength) == 0)
			{
				return Cursor;
			}
		}
		return nullptr;
	}

	// The whole text as a decimal integer within [Min, Max].
	bool ParseInteger(const FString& Text, int64 Min, int64 Max, int64& Out)
	{
		const std::string Narrow = Text.ToUtf8();
		// strtoll would skip leading blanks, so they are refused first.
		if (Narrow.empty() || IsBlank(static_cast<TCHAR>(Narrow[0])))
		{
			return false;
		}
		// strtoll reports overflow through errno but does not clear it on success, so an old error
		// must be wiped first.
		errno = 0;
		char* End = nullptr;
		const long long Parsed = std::strtoll(Narrow.c_str(), &End, 10);
		// End must reach the end of the text, so "12abc" fails instead of giving 12.
		if (errno != 0 || End != Narrow.c_str() + Narrow.size() || Parsed < Min || Parsed > Max)
		{
			return false;
		}
		Out = Parsed;
		return true;
	}

	bool ParseReal(const FString& Text, double& Out)
	{
		const std::string Narrow = Text.ToUtf8();
		if (Narrow.empty() || IsBlank(static_cast<TCHAR>(Narrow[0])))
		{
			return false;
		}
		char* End = nullptr;
		// Besides plain decimals strtod takes exponents, hexadecimal, "inf" and "nan". errno is
		// not looked at, so "1e999" comes back as infinity.
		const double Parsed = std::strtod(Narrow.c_str(), &End);
		if (End != Narrow.c_str() + Narrow.size())
		{
			return false;
		}
		Out = Parsed;
		return true;
	}
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	const int32 ParamLength = FCString::Strlen(Param);
	if (!Stream || ParamLength == 0)
	{
		return false;
	}
	const TCHAR* Cursor = Stream;
	while (*Cursor)
	{
		while (*Cursor && IsBlank(*Cursor))
		{
			++Cursor;
		}
		const TCHAR* TokenStart = Cursor;
		bool bInQuotes = false;
		while (*Cursor && (bInQuotes || !IsBlank(*Cursor)))
		{
			if (*Cursor == u'"')
			{
				bInQuotes = !bInQuotes;
			}
			++Cursor;
		}
		const int32 TokenLength = static_cast<int32>(Cursor - TokenStart);
		// The token must be the switch and nothing more: for "log", "-log" and "/LOG" match while
		// "-log=1" and "-logfile" do not. The length test comes first, so an empty token at the
		// end is not examined.
		if (TokenLength == ParamLength + 1 && (TokenStart[0] == u'-' || TokenStart[0] == u'/') &&
			FCString::Strnicmp(TokenStart + 1, Param, ParamLength) == 0)
		{
			return true;
		}
	}
	return false;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator)
{
	const TCHAR* Found = FindMatch(Stream, Match);
	if (!Found)
	{
		return false;
	}
	// A key with nothing after it still counts as found and sets Value to an empty string.
	Value = ReadValue(Found + FCString::Strlen(Match), bShouldStopOnSeparator);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& Value)
{
	FString Text;
	int64 Parsed = 0;
	if (!FParse::Value(Stream, Match, Text) || !ParseInteger(Text, INT32_MIN, INT32_MAX, Parsed))
	{
		return false;
	}
	Value = static_cast<int32>(Parsed);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int64& Value)
{
	FString Text;
	int64 Parsed = 0;
	if (!FParse::Value(Stream, Match, Text) || !ParseInteger(Text, INT64_MIN, INT64_MAX, Parsed))
	{
		return false;
	}
	Value = Parsed;
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value)
{
	FString Text;
	int64 Parsed = 0;
	// The sign is checked apart from the range, because "-0" would parse to 0 and pass.
	if (!FParse::Value(Stream, Match, Text) || Text.StartsWith(TEXT("-")) || !ParseInteger(Text, 0, UINT32_MAX, Parsed))
	{
		return false;
	}
	Value = static_cast<uint32>(Parsed);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, double& Value)
{
	FString Text;
	double Parsed = 0.0;
	if (!FParse::Value(Stream, Match, Text) || !ParseReal(Text, Parsed))
	{
		return false;
	}
	Value = Parsed;
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, float& Value)
{
	double Parsed = 0.0;
	if (!FParse::Value(Stream, Match, Parsed))
	{
		return false;
	}
	Value = static_cast<float>(Parsed);
	return true;
}

// The result says whether a known word was found, and OnOff carries the meaning: "X=off" returns
// true with OnOff false, "X=maybe" returns false and leaves OnOff alone.
bool FParse::Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOff)
{
	FString Text;
	if (!FParse::Value(Stream, Match, Text))
	{
		return false;
	}
	for (const TCHAR* Word : {TEXT("true"), TEXT("yes"), TEXT("on"), TEXT("1")})
	{
		if (Text.Equals(Word, ESearchCase::IgnoreCase))
		{
			OnOff = true;
			return true;
		}
	}
	for (const TCHAR* Word : {TEXT("false"), TEXT("no"), TEXT("off"), TEXT("0")})
	{
		if (Text.Equals(Word, ESearchCase::IgnoreCase))
		{
			OnOff = false;
			return true;
		}
	}
	return false;
}

// Stream moves past the token, so repeated calls walk the text. Loop on the result and not on an
// empty token, since "" in quotes returns true with nothing in OutToken.
bool FParse::Token(const TCHAR*& Stream, FString& OutToken)
{
	OutToken.Reset();
	if (!Stream)
	{
		return false;
	}
	while (*Stream && IsBlank(*Stream))
	{
		++Stream;
	}
	if (!*Stream)
	{
		return false;
	}
	bool bInQuotes = false;
	while (*Stream && (bInQuotes || !IsBlank(*Stream)))
	{
		if (*Stream == u'"')
		{
			bInQuotes = !bInQuotes;
		}
		else
		{
			// Quotes are dropped wherever they stand, and blanks between them are kept: a"b c"d
			// becomes ab cd.
			OutToken.AppendChar(*Stream);
		}
		++Stream;
	}
	return true;
}
