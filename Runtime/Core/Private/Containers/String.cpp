/*
 * Implements a string of UTF-16 units held in Data: conversion to and from UTF-8, comparison,
 * search, slicing, replacement, wildcard matching and printf-style formatting. Positions, lengths
 * and counts are in units, not characters, so a surrogate pair counts as two. Much of the rest
 * stands on a few methods: Split and ReplaceInline search with Find, the chops go through Left and
 * Right, and FromInt goes through the formatter. Slices and case changes return new strings, while
 * ReplaceInline and PathAppend change the string itself. Out-of-range counts are clamped, and a
 * failed search gives INDEX_NONE.
 */
#include "Containers/String.h"

#include "Utf8Conversion.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace
{
	bool CharsEqual(TCHAR A, TCHAR B, ESearchCase::Type SearchCase)
	{
		// Case is folded one unit at a time, so a match never changes the number of units
		// compared.
		return SearchCase == ESearchCase::CaseSensitive ? A == B : FChar::ToLower(A) == FChar::ToLower(B);
	}

	// Writes the UTF-8 form of a code point (1 to 4 bytes) and returns its length.
	size_t EncodeCodePointUtf8(char* Out, uint32 CodePoint)
	{
		if (CodePoint < 0x80)
		{
			Out[0] = static_cast<char>(CodePoint);
			return 1;
		}
		if (CodePoint < 0x800)
		{
			Out[0] = static_cast<char>(0xC0 | (CodePoint >> 6));
			Out[1] = static_cast<char>(0x80 | (CodePoint & 0x3F));
			return 2;
		}
		if (CodePoint < 0x10000)
		{
			// For example U+20AC gives E2 82 AC: the top bits are 2, the middle six 0x02 and the
			// low six 0x2C.
			Out[0] = static_cast<char>(0xE0 | (CodePoint >> 12));
			Out[1] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
			Out[2] = static_cast<char>(0x80 | (CodePoint & 0x3F));
			return 3;
		}
		Out[0] = static_cast<char>(0xF0 | (CodePoint >> 18));
		Out[1] = static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
		Out[2] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
		Out[3] = static_cast<char>(0x80 | (CodePoint & 0x3F));
		return 4;
	}

	// snprintf into a string of the size the conversion needs, so long
	// numbers (a %f of 1e300, a large precision) are never cut.
	template <typename ValueType>
	std::string FormatC(const std::string& Format, ValueType Value)
	{
		// This call only measures. The length leaves out the terminating zero, so the buffer gets
		// one byte more for the second call and is then cut back.
		const int Needed = std::snprintf(nullptr, 0, Format.c_str(), Value);
		if (Needed <= 0)
		{
			return std::string();
		}
		std::string Out(static_cast<size_t>(Needed) + 1, '\0');
		std::snprintf(Out.data(), Out.size(), Format.c_str(), Value);
		Out.resize(static_cast<size_t>(Needed));
		return Out;
	}
}

// A null pointer is skipped, so only real text, up to its zero byte, is decoded.
FString::FString(const char* Utf8Text)
{
	if (Utf8Text)
	{
		*this = FromUtf8(Utf8Text, static_cast<int64>(std::char_traits<char>::length(Utf8Text)));
	}
}

// Decodes exactly Count bytes, so the input needs no terminating zero. A count of zero or less
// gives an empty string before Bytes is looked at.
FString FString::FromUtf8(const char* Bytes, int64 Count)
{
	FString Result;
	if (Count <= 0)
	{
		return Result;
	}
	// No byte gives more than one unit, so the text fits in Count units; the
	// decoder writes straight into the string and it is cut to size after.
	FString::StorageType& Out = Result.Data;
	Out.resize(static_cast<size_t>(Count));
	const size_t Units = Utf8Conversion::Decode(reinterpret_cast<const unsigned char*>(Bytes), static_cast<size_t>(Count), Out.data(),
		[](const unsigned char*, const Utf8Conversion::FSequence& Sequence, char16_t*& Cursor) -> size_t {
			// A broken sequence becomes one U+FFFD and reading resumes at the
			// first byte that did not fit.
			*Cursor++ = 0xFFFD;
			return static_cast<size_t>(Sequence.Taken);
		});
	Out.resize(Units);
	return Result;
}

// Adds the UTF-8 form of Count units after what Out already holds. The result is false when a lone
// surrogate had to be replaced; the text is still complete, with U+FFFD in that place.
bool Utf8Conversion::AppendEncoded(std::string& Out, const char16_t* In, size_t Count)
{
	bool bEveryUnitEncoded = true;
	// Sized for ASCII, one byte a unit; the first other unit makes room for
	// what is left (see EnsureRoom).
	size_t Written = Out.size();
	Out.resize(Written + Count);
	// Keeps room for every unit left (Count - Index) plus two bytes, what a
	// unit below U+0800 or one of a pair adds beyond its own byte; the room
	// left never falls below the units left, so whole ASCII blocks fit.
	const auto EnsureRoom = [&Out, &Written, Count](size_t Index) {
		// Three units of U+20AC show the growth: the size starts at 3, becomes 5 before the first,
		// 7 before the second and 10 before the third, and the final resize cuts it to the 9 bytes
		// written.
		const size_t Needed = Written + (Count - Index) + 2;
		if (Out.size() < Needed)
		{
			// Growing by at least half keeps long non-ASCII text from reallocating at each unit.
			Out.resize(Needed > Out.size() + Out.size() / 2 ? Needed : Out.size() + Out.size() / 2);
		}
	};
	size_t Index = 0;
	while (Index < Count)
	{
#if defined(__SSE2__)
		// Sixteen units a step while they are all ASCII, packed to bytes.
		const __m128i NotAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
		while (Count - Index >= 16)
		{
			const __m128i Low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + Index));
			const __m128i High = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + Index + 8));
			// A unit at 0x80 or above has one of the masked bits set. Joining both halves with OR
			// lets one comparison test all sixteen units.
			const __m128i Wide = _mm_and_si128(_mm_or_si128(Low, High), NotAscii);
			if (_mm_movemask_epi8(_mm_cmpeq_epi16(Wide, _mm_setzero_si128())) != 0xFFFF)
			{
				break;
			}
			// The pack saturates to a byte, but every unit here is below 0x80, so each value is
			// kept exactly.
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Out.data() + Written), _mm_packus_epi16(Low, High));
			Index += 16;
			Written += 16;
		}
#endif
		// Then one unit at a time until the next block starts.
		const size_t BlockEnd = Count - Index >= 16 ? Index + 16 : Count;
		// A surrogate pair that begins on the last unit of the block takes Index one past
		// BlockEnd. That is harmless, since the pair is only taken when its second unit lies below
		// Count.
		while (Index < BlockEnd)
		{
			const uint32 Unit = In[Index];
			if (Unit < 0x80)
			{
				Out[Written++] = static_cast<char>(Unit);
				++Index;
				continue;
			}
			// Must run before Index moves on: a pair then still counts as two units left, and with
			// the two spare bytes that makes the four it needs.
			EnsureRoom(Index);
			uint32 CodePoint = Unit;
			if (FChar::IsHighSurrogate(static_cast<TCHAR>(Unit)) && Index + 1 < Count && FChar::IsLowSurrogate(In[Index + 1]))
			{
				// D83D DE00, for example, gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Index steps
				// over the first half here and over the second at the end of the loop.
				CodePoint = 0x10000 + ((Unit - 0xD800) << 10) + (In[Index + 1] - 0xDC00u);
				++Index;
			}
			else if (Unit >= 0xD800 && Unit <= 0xDFFF)
			{
				// A lone surrogate has no UTF-8 form.
				CodePoint = 0xFFFD;
				bEveryUnitEncoded = false;
			}
			Written += EncodeCodePointUtf8(Out.data() + Written, CodePoint);
			++Index;
		}
	}
	// Drops the spare room, so that Out ends at the last byte written.
	Out.resize(Written);
	return bEveryUnitEncoded;
}

// The encoder's result is not passed on: a caller who must know about lone surrogates has to call
// AppendEncoded itself.
std::string FString::ToUtf8() const
{
	std::string Out;
	Utf8Conversion::AppendEncoded(Out, Data.data(), Data.size());
	return Out;
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	// Folding works unit by unit and cannot change a length, so different sizes settle the answer
	// in both modes. It also keeps the memcmp below within both buffers.
	if (Data.size() != Other.Data.size())
	{
		return false;
	}
	// Names looked up in maps mostly match as spelled: the units are compared
	// as they are first, case is folded only where they differ.
	if (std::memcmp(Data.data(), Other.Data.data(), Data.size() * sizeof(TCHAR)) == 0)
	{
		return true;
	}
	if (SearchCase == ESearchCase::CaseSensitive)
	{
		return false;
	}
	for (size_t Index = 0; Index < Data.size(); ++Index)
	{
		if (FChar::ToLower(Data[Index]) != FChar::ToLower(Other.Data[Index]))
		{
			return false;
		}
	}
	return true;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
	return SearchCase == ESearchCase::CaseSensitive ? FCString::Strcmp(**this, *Other) : FCString::Stricmp(**this, *Other);
}

// Returns the position of the first match in the chosen direction. An empty or null SubString is
// never found, unlike in StartsWith and EndsWith, where an empty text matches.
int32 FString::Find(const TCHAR* SubString, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	const int32 SubLen = FCString::Strlen(SubString);
	const int32 MyLen = Len();
	if (SubLen == 0)
	{
		return INDEX_NONE;
	}
	// Does no bounds check of its own: both loops below only pass positions where SubLen units
	// still fit.
	auto MatchesAt = [&](int32 Position) {
		for (int32 Offset = 0; Offset < SubLen; ++Offset)
		{
			if (!CharsEqual(Data[static_cast<size_t>(Position + Offset)], SubString[Offset], SearchCase))
			{
				return false;
			}
		}
		return true;
	};
	if (SearchDir == ESearchDir::FromStart)
	{
		const int32 First = StartPosition == INDEX_NONE ? 0 : (StartPosition < 0 ? 0 : StartPosition);
		// When SubString is longer than the text, the condition fails at once and nothing is read.
		for (int32 Position = First; Position + SubLen <= MyLen; ++Position)
		{
			if (MatchesAt(Position))
			{
				return Position;
			}
		}
	}
	else
	{
		// From the end: StartPosition is where the search starts looking backwards.
		int32 Last = MyLen - SubLen;
		// A match must end at or before StartPosition. In "a/b/c", searching backwards for "/"
		// from 3 sets Last to 2, so the slash at 3 is passed over and the one at 1 is found.
		if (StartPosition != INDEX_NONE && StartPosition - SubLen < Last)
		{
			Last = StartPosition - SubLen;
		}
		// Last is negative when SubString does not fit, and the loop is then skipped.
		for (int32 Position = Last; Position >= 0; --Position)
		{
			if (MatchesAt(Position))
			{
				return Position;
			}
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(TCHAR C, int32& OutIndex) const
{
	const size_t Position = Data.find(C);
	// OutIndex is written on failure too, so a caller's earlier value does not survive.
	OutIndex = Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR C, int32& OutIndex) const
{
	const size_t Position = Data.rfind(C);
	OutIndex = Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type SearchCase) const
{
	if (Prefix.Len() > Len())
	{
		return false;
	}
	for (int32 Index = 0; Index < Prefix.Len(); ++Index)
	{
		if (!CharsEqual(Data[static_cast<size_t>(Index)], Prefix.Data[static_cast<size_t>(Index)], SearchCase))
		{
			return false;
		}
	}
	return true;
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type SearchCase) const
{
	if (Suffix.Len() > Len())
	{
		return false;
	}
	// Not negative, because a longer suffix was refused above.
	const int32 Offset = Len() - Suffix.Len();
	for (int32 Index = 0; Index < Suffix.Len(); ++Index)
	{
		if (!CharsEqual(Data[static_cast<size_t>(Offset + Index)], Suffix.Data[static_cast<size_t>(Index)], SearchCase))
		{
			return false;
		}
	}
	return true;
}

// A negative Count gives an empty string and one past the end gives the whole text.
FString FString::Left(int32 Count) const
{
	Count = Count < 0 ? 0 : (Count > Len() ? Len() : Count);
	return FString(Data.substr(0, static_cast<size_t>(Count)));
}

// Drops Count units from the end: "Name.txt" with 4 becomes Left(4), "Name". A negative Count
// drops nothing.
FString FString::LeftChop(int32 Count) const
{
	return Left(Len() - (Count < 0 ? 0 : Count));
}

FString FString::Right(int32 Count) const
{
	Count = Count < 0 ? 0 : (Count > Len() ? Len() : Count);
	return FString(Data.substr(static_cast<size_t>(Len() - Count)));
}

// Drops Count units from the front by keeping the rest on the right; dropping more than there are
// gives an empty string.
FString FString::RightChop(int32 Count) const
{
	return Right(Len() - (Count < 0 ? 0 : Count));
}

FString FString::Mid(int32 Start, int32 Count) const
{
	if (Start < 0)
	{
		// The part before the text uses up some of Count: on "abcdef", Start -2 and Count 5 become
		// Start 0 and Count 3, which gives "abc".
		Count = Count + Start < 0 ? 0 : Count + Start;
		Start = 0;
	}
	if (Start >= Len() || Count <= 0)
	{
		return FString();
	}
	const int32 Available = Len() - Start;
	// Compares Count with what is available instead of adding it to Start, so a very large Count
	// cannot overflow.
	return FString(Data.substr(static_cast<size_t>(Start), static_cast<size_t>(Count < Available ? Count : Available)));
}

FString FString::ToUpper() const
{
	FString Result = *this;
	for (TCHAR& C : Result.Data)
	{
		C = FChar::ToUpper(C);
	}
	return Result;
}

FString FString::ToLower() const
{
	FString Result = *this;
	for (TCHAR& C : Result.Data)
	{
		C = FChar::ToLower(C);
	}
	return Result;
}

FString FString::TrimStart() const
{
	size_t First = 0;
	while (First < Data.size() && FChar::IsWhitespace(Data[First]))
	{
		++First;
	}
	// For text that is all whitespace First equals the size, which substr accepts and answers with
	// an empty string.
	return FString(Data.substr(First));
}

FString FString::TrimEnd() const
{
	size_t End = Data.size();
	while (End > 0 && FChar::IsWhitespace(Data[End - 1]))
	{
		--End;
	}
	return FString(Data.substr(0, End));
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

// Fills OutArray with the pieces between delimiters and returns their number, dropping what the
// array held. "a,,b" split at "," gives three pieces, or two with bCullEmpty. The delimiter is
// matched with exact case.
int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty) const
{
	OutArray.Reset();
	const std::u16string_view Delim(Delimiter ? Delimiter : u"");
	// With no delimiter, null or empty, the whole text is the one piece. Searching for an empty
	// text would match at each position without moving on.
	if (Delim.empty())
	{
		if (!bCullEmpty || !IsEmpty())
		{
			OutArray.Add(*this);
		}
		return OutArray.Num();
	}
	size_t Start = 0;
	while (true)
	{
		const size_t Found = Data.find(Delim.data(), Start, Delim.size());
		const size_t End = Found == std::u16string::npos ? Data.size() : Found;
		if (!bCullEmpty || End > Start)
		{
			OutArray.Add(FString(Data.substr(Start, End - Start)));
		}
		// Tested after the piece is added, so the text behind the last delimiter is kept; "a,"
		// ends with an empty piece unless those are culled.
		if (Found == std::u16string::npos)
		{
			break;
		}
		Start = Found + Delim.size();
	}
	return OutArray.Num();
}

// Cuts at one match of InS, which goes into neither part. "key=a=b" at "=" gives "key" and "a=b"
// from the start, or "key=a" and "b" from the end. Either output may be null, and without a match
// neither is written.
bool FString::Split(const FString& InS, FString* OutLeft, FString* OutRight, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	const int32 Position = Find(*InS, SearchCase, SearchDir);
	if (Position == INDEX_NONE)
	{
		return false;
	}
	if (OutLeft)
	{
		*OutLeft = Left(Position);
	}
	if (OutRight)
	{
		*OutRight = Mid(Position + InS.Len());
	}
	return true;
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
	FString Result = *this;
	Result.ReplaceInline(From, To, SearchCase);
	return Result;
}

// Builds the new text aside and moves it in only when something matched, so a string without a
// match keeps its contents. Returns the number of replacements.
int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase)
{
	const int32 FromLen = FCString::Strlen(From);
	if (FromLen == 0 || IsEmpty())
	{
		return 0;
	}
	FString Result;
	Result.Reserve(Len());
	int32 Count = 0;
	int32 Position = 0;
	while (true)
	{
		const int32 Found = Find(From, SearchCase, ESearchDir::FromStart, Position);
		if (Found == INDEX_NONE)
		{
			break;
		}
		Result.AppendChars(&Data[static_cast<size_t>(Position)], Found - Position);
		Result.Append(To);
		// The search resumes behind the match in the old text, so inserted text is not searched
		// again: replacing "a" by "aa" in "aba" ends with "aabaa" and a count of 2.
		Position = Found + FromLen;
		++Count;
	}
	if (Count > 0)
	{
		Result.AppendChars(Data.data() + Position, Len() - Position);
		*this = std::move(Result);
	}
	return Count;
}

// Puts one "/" between the parts unless the string is empty or already ends in a slash of either
// kind. The separator is added even when Text is null or Count is zero.
void FString::PathAppend(const TCHAR* Text, int32 Count)
{
	if (!Data.empty() && Data.back() != u'/' && Data.back() != u'\\')
	{
		Data.push_back(u'/');
	}
	if (Text && Count > 0)
	{
		Data.append(Text, static_cast<size_t>(Count));
	}
}

bool FString::ToBool() const
{
	if (Equals(TEXT("true"), ESearchCase::IgnoreCase) || Equals(TEXT("yes"), ESearchCase::IgnoreCase) ||
		Equals(TEXT("on"), ESearchCase::IgnoreCase))
	{
		return true;
	}
	if (Equals(TEXT("false"), ESearchCase::IgnoreCase) || Equals(TEXT("no"), ESearchCase::IgnoreCase) ||
		Equals(TEXT("off"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	// Text that is none of these words is read as a number, and any value but zero is true.
	return FCString::Atoi(**this) != 0;
}

// Matches the whole text against a pattern in which '*' stands for any run of units, even an empty
// one, and '?' for exactly one.
bool FString::MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase) const
{
	// Iterative matcher with one backtrack point per '*': linear in practice and
	// never recursive, whatever the pattern.
	size_t Text = 0;
	size_t Pattern = 0;
	size_t StarPattern = std::u16string::npos;
	size_t StarText = 0;
	const FString::StorageType& P = Wildcard.Data;
	while (Text < Data.size())
	{
		if (Pattern < P.size() && P[Pattern] == u'*')
		{
			// Only the latest '*' is remembered. Whatever an earlier one could take in addition,
			// the later one can take as well, so going back further is not needed.
			StarPattern = Pattern++;
			StarText = Text;
		}
		else if (Pattern < P.size() && (P[Pattern] == u'?' || CharsEqual(P[Pattern], Data[Text], SearchCase)))
		{
			++Pattern;
			++Text;
		}
		else if (StarPattern != std::u16string::npos)
		{
			// Lets the '*' take one unit more and tries the rest of the pattern again. With "*ab"
			// on "aab", the first try fails at the second unit, StarText becomes 1, and the retry
			// matches "ab".
			Pattern = StarPattern + 1;
			Text = ++StarText;
		}
		else
		{
			return false;
		}
	}
	// The text is used up, so what remains of the pattern may only be stars, each matching
	// nothing.
	while (Pattern < P.size() && P[Pattern] == u'*')
	{
		++Pattern;
	}
	return Pattern == P.size();
}

// Accepts an optional sign, digits and at most one dot. "-.5" and "5." pass, while "+", "." and
// "1e5" do not.
bool FString::IsNumeric() const
{
	if (IsEmpty())
	{
		return false;
	}
	size_t Index = 0;
	if (Data[0] == u'-' || Data[0] == u'+')
	{
		Index = 1;
	}
	bool bSeenDot = false;
	bool bSeenDigit = false;
	for (; Index < Data.size(); ++Index)
	{
		const TCHAR C = Data[Index];
		if (C == u'.')
		{
			if (bSeenDot)
			{
				return false;
			}
			bSeenDot = true;
		}
		else if (FChar::IsDigit(C))
		{
			bSeenDigit = true;
		}
		else
		{
			return false;
		}
	}
	return bSeenDigit;
}

FString FString::FromInt(int64 Value)
{
	return Printf(TEXT("%lld"), static_cast<long long>(Value));
}

// Formats from a list of arguments that carry their own kind. Each conversion is rebuilt as a
// narrow format for snprintf, with a length modifier chosen here to suit the value's type; text
// and single characters are placed directly, so they stay UTF-16. A null Format gives an empty
// string.
FString FString::FormatImpl(const TCHAR* Format, const FFormatArgument* Arguments, int32 Count)
{
	FString Result;
	if (!Format)
	{
		return Result;
	}
	int32 NextArgument = 0;
	const TCHAR* Cursor = Format;
	while (*Cursor)
	{
		if (*Cursor != u'%')
		{
			const TCHAR* RunStart = Cursor;
			while (*Cursor && *Cursor != u'%')
			{
				++Cursor;
			}
			Result.AppendChars(RunStart, static_cast<int32>(Cursor - RunStart));
			continue;
		}
		++Cursor;
		if (*Cursor == u'%')
		{
			Result.AppendChar(u'%');
			++Cursor;
			continue;
		}
		// Gather the conversion spec: flags, width, precision, length, conversion.
		std::string Spec = "%";
		while (*Cursor && (*Cursor == u'-' || *Cursor == u'+' || *Cursor == u' ' || *Cursor == u'#' || *Cursor == u'0'))
		{
			Spec.push_back(static_cast<char>(*Cursor++));
		}
		while (*Cursor && (FChar::IsDigit(*Cursor) || *Cursor == u'.'))
		{
			Spec.push_back(static_cast<char>(*Cursor++));
		}
		bool bNarrowString = false;
		while (*Cursor && (*Cursor == u'l' || *Cursor == u'h' || *Cursor == u'z' || *Cursor == u'j' || *Cursor == u'L'))
		{
			// Length modifiers are read but not put into Spec, since the argument's kind and size
			// already tell its width.
			bNarrowString = bNarrowString || *Cursor == u'h';
			++Cursor;
		}
		const TCHAR Conversion = *Cursor;
		// The format ended inside a conversion, so the unfinished part is left out.
		if (!Conversion)
		{
			break;
		}
		++Cursor;
		// More conversions than arguments: the extra ones print nothing, and the text between them
		// is still copied.
		if (NextArgument >= Count)
		{
			continue;
		}
		const FFormatArgument& Argument = Arguments[NextArgument++];
		std::string Formatted;
		switch (Conversion)
		{
		case u'd':
		case u'i':
		{
			const long long Value = Argument.Kind == FFormatArgument::EKind::Signed
				? static_cast<long long>(Argument.SignedValue)
				: static_cast<long long>(Argument.UnsignedValue);
			// The value was widened to long long, so "%05d" must become "%05lld" to match it.
			Formatted = FormatC((Spec + "lld").c_str(), Value);
			break;
		}
		case u'u':
		case u'x':
		case u'X':
		case u'o':
		{
			unsigned long long Value = Argument.UnsignedValue;
			// A four-byte -1 is masked to 0xFFFFFFFF and "%x" prints ffffffff, not sixteen digits.
			// Eight-byte values skip the mask, as a shift by 64 bits would be undefined.
			if (Argument.Kind == FFormatArgument::EKind::Signed && Argument.Bytes < 8)
			{
				// Reinterpret a negative narrow value at its own width, as C does.
				Value &= (1ull << (Argument.Bytes * 8)) - 1;
			}
			const char Suffix[] = {'l', 'l', static_cast<char>(Conversion), 0};
			Formatted = FormatC((Spec + Suffix).c_str(), Value);
			break;
		}
		case u'f':
		case u'F':
		case u'e':
		case u'E':
		case u'g':
		case u'G':
		{
			// Integers are converted to double by value, so passing one to "%f" prints that
			// number.
			const double Value = Argument.Kind == FFormatArgument::EKind::Double ? Argument.DoubleValue
				: Argument.Kind == FFormatArgument::EKind::Signed             ? static_cast<double>(Argument.SignedValue)
																			  : static_cast<double>(Argument.UnsignedValue);
			const char Suffix[] = {static_cast<char>(Conversion), 0};
			Formatted = FormatC((Spec + Suffix).c_str(), Value);
			break;
		}
		case u'c':
			Result.AppendChar(static_cast<TCHAR>(Argument.UnsignedValue));
			break;
		case u'p':
			Formatted = FormatC("%p", Argument.PointerValue);
			break;
		case u's':
		{
			FString Text;
			if (Argument.Kind == FFormatArgument::EKind::WideString && !bNarrowString)
			{
				Text = FString(Argument.WideValue ? Argument.WideValue : u"(null)");
			}
			else if (Argument.Kind == FFormatArgument::EKind::NarrowString)
			{
				Text = FString(Argument.NarrowValue ? Argument.NarrowValue : "(null)");
			}
			else if (Argument.Kind == FFormatArgument::EKind::WideString)
			{
				Text = FString(Argument.WideValue ? Argument.WideValue : u"(null)");
			}
			// Width pads on the left (or the right with '-'); a precision cuts the
			// text to that many characters, as in C.
			const bool bLeftAlign = Spec.find('-') != std::string::npos;
			// Reads width and precision back out of Spec. "%-8.3s" gives 8 and 3, so "abcdef"
			// prints as "abc" and five spaces. A precision of -1 means none was given, while a
			// bare dot means 0 and leaves no text.
			int Width = 0;
			int Precision = -1;
			for (const char C : Spec)
			{
				if (C == '.')
				{
					Precision = 0;
				}
				else if (C >= '0' && C <= '9')
				{
					int& Field = Precision >= 0 ? Precision : Width;
					Field = Field * 10 + (C - '0');
				}
			}
			if (Precision >= 0 && Text.Len() > Precision)
			{
				Text = Text.Left(Precision);
			}
			const int32 Padding = Width > Text.Len() ? Width - Text.Len() : 0;
			if (!bLeftAlign)
			{
				for (int32 Pad = 0; Pad < Padding; ++Pad)
				{
					Result.AppendChar(u' ');
				}
			}
			Result.Append(Text);
			if (bLeftAlign)
			{
				for (int32 Pad = 0; Pad < Padding; ++Pad)
				{
					Result.AppendChar(u' ');
				}
			}
			break;
		}
		default:
			// An unknown conversion prints nothing but has used up its argument.
			break;
		}
		for (const char C : Formatted)
		{
			// Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
			// different unit.
			Result.AppendChar(static_cast<TCHAR>(static_cast<unsigned char>(C)));
		}
	}
	return Result;
}

uint32 HashIgnoreCase(const TCHAR* Text, int32 Count)
{
	// Any units: the ones past Count may not be readable.
	return StringHash::HashIgnoreCase<false>(Text, Count);
}


// GoogleTest finds a function of this name and shape through the argument's namespace and uses it
// to show values in failed assertions.
void PrintTo(const FString& Text, std::ostream* Stream)
{
	*Stream << '"' << Text.ToUtf8() << '"';
}
