/*
 * Converts, folds, escapes and compares UTF-8 text. Apart from the conversion to FString the work
 * goes byte by byte, so only ASCII characters are changed or escaped and the bytes of longer
 * characters pass through as they are. The near-miss search measures edit distance on case-folded
 * copies but hands back the candidate in its own spelling.
 */
#include "ValidationText.h"

#include <algorithm>
#include <cstdio>

FString ValidationText::ToFString(const std::string& Utf8)
{
	return FString::FromUtf8(Utf8.data(), static_cast<int64>(Utf8.size()));
}

std::string ValidationText::FoldCase(const std::string& Text)
{
	std::string Folded = Text;
	for (char& Character : Folded)
	{
		if (Character >= 'A' && Character <= 'Z')
		{
			Character = static_cast<char>(Character - 'A' + 'a');
		}
	}
	return Folded;
}

std::string ValidationText::EscapePointer(const std::string& Key)
{
	// A single pass over the key keeps the '~' written for a '/' from being escaped again: "a/b~c"
	// gives "a~1b~0c".
	std::string Escaped;
	for (const char Character : Key)
	{
		if (Character == '~')
		{
			Escaped += "~0";
		}
		else if (Character == '/')
		{
			Escaped += "~1";
		}
		else
		{
			Escaped += Character;
		}
	}
	return Escaped;
}

namespace
{
	// Levenshtein distance in bytes, kept in two rows instead of a full table: after row R,
	// Previous[C] is the cost of turning the first R bytes of A into the first C bytes of B.
	// "name" to "names" costs 1.
	size_t EditDistance(const std::string& A, const std::string& B)
	{
		std::vector<size_t> Previous(B.size() + 1);
		std::vector<size_t> Current(B.size() + 1);
		for (size_t Index = 0; Index <= B.size(); ++Index)
		{
			Previous[Index] = Index;
		}
		for (size_t Row = 1; Row <= A.size(); ++Row)
		{
			Current[0] = Row;
			for (size_t Column = 1; Column <= B.size(); ++Column)
			{
				const size_t Substitution = Previous[Column - 1] + (A[Row - 1] == B[Column - 1] ? 0 : 1);
				Current[Column] = std::min({Previous[Column] + 1, Current[Column - 1] + 1, Substitution});
			}
			std::swap(Previous, Current);
		}
		return Previous[B.size()];
	}
}

std::string ValidationText::FindNearMiss(const std::string& Text, const std::vector<std::string>& Candidates)
{
	const std::string Folded = FoldCase(Text);
	std::string Best;
	// One above the largest distance allowed below. The strict comparison with it keeps the
	// earliest candidate on a tie.
	size_t BestDistance = 3;
	for (const std::string& Candidate : Candidates)
	{
		const std::string FoldedCandidate = FoldCase(Candidate);
		if (FoldedCandidate == Folded)
		{
			// The same text apart from case is a match, not a near miss.
			continue;
		}
		// The distance is at least the difference in length: far longer or shorter texts need no reckoning.
		const size_t Longer = std::max(Folded.size(), FoldedCandidate.size());
		const size_t Shorter = std::min(Folded.size(), FoldedCandidate.size());
		if (Longer - Shorter > 2)
		{
			continue;
		}
		const size_t Distance = EditDistance(Folded, FoldedCandidate);
		// Short words need a closer match, or every three-letter word is a near miss of another.
		const size_t Allowed = std::min<size_t>(2, std::max<size_t>(1, FoldedCandidate.size() / 4));
		// Allowed is 1 for candidates up to 7 bytes and 2 from 8 on: 6 / 4 gives 1, while 12 / 4
		// gives 3 and is cut to 2.
		if (Distance <= Allowed && Distance < BestDistance)
		{
			Best = Candidate;
			BestDistance = Distance;
		}
	}
	return Best;
}

std::string ValidationText::Join(const std::vector<std::string>& Parts, const char* Separator)
{
	std::string Joined;
	for (size_t Index = 0; Index < Parts.size(); ++Index)
	{
		if (Index > 0)
		{
			Joined += Separator;
		}
		Joined += Parts[Index];
	}
	return Joined;
}

std::string ValidationText::JsonString(const std::string& Utf8)
{
	std::string Literal = "\"";
	for (const char Character : Utf8)
	{
		// Where char is signed, bytes from 0x80 up are negative and would pass for control
		// characters without this cast.
		const unsigned char Byte = static_cast<unsigned char>(Character);
		if (Character == '"' || Character == '\\')
		{
			Literal += '\\';
			Literal += Character;
		}
		else if (Byte < 0x20)
		{
			char Escape[8];
			std::snprintf(Escape, sizeof(Escape), "\\u%04x", Byte);
			Literal += Escape;
		}
		else
		{
			Literal += Character;
		}
	}
	return Literal + "\"";
}
