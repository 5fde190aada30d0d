#pragma once

// Small text helpers of validation: UTF-8 to engine text, letter case,
// JSON pointers, near misses.

#include "Containers/String.h"

#include <string>
#include <vector>

namespace ValidationText
{
	FString ToFString(const std::string& Utf8);
	// ASCII letters in lower case; the loaders compare keys and names ignoring ASCII case.
	std::string FoldCase(const std::string& Text);
	// A member name as one JSON pointer step ("~" as "~0", "/" as "~1").
	std::string EscapePointer(const std::string& Key);
	// The candidate closest to Text (ignoring case) when it is a near miss: a
	// couple of letters off, and not a different word altogether; "" when none.
	std::string FindNearMiss(const std::string& Text, const std::vector<std::string>& Candidates);
	std::string Join(const std::vector<std::string>& Parts, const char* Separator);
	// Text as a JSON string literal, quotes included.
	std::string JsonString(const std::string& Utf8);
}
