#pragma once

// A JSON document that remembers where each value and member name stands in
// the text (line, column, byte offset), so a finding about a member can point
// at it. The engine's reader builds the document the loaders use; this one is
// only for placing findings, and reads the same grammar.
//
// Lines count line feeds from 1; columns count characters (code points) from
// 1, a tab being one character. Strings are kept as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FLocatedMember;

struct FLocatedValue
{
	enum class EKind : uint8_t
	{
		Null,
		Boolean,
		Number,
		String,
		Array,
		Object,
	};

	EKind Kind = EKind::Null;
	int32_t Line = 1;
	int32_t Column = 1;
	// The value's bytes in the text: [Offset, End).
	size_t Offset = 0;
	size_t End = 0;

	bool bBoolean = false;
	double Number = 0.0;
	// The number as written, or the string's decoded text.
	std::string Text;
	std::vector<FLocatedValue> Items;
	std::vector<FLocatedMember> Members;

	bool IsIntegral() const;
};

struct FLocatedMember
{
	std::string Key;
	int32_t Line = 1;
	int32_t Column = 1;
	FLocatedValue Value;
};

struct FLocatedParseError
{
	std::string Message;
	int32_t Line = 1;
	int32_t Column = 1;
};

// Parses UTF-8 text (without a byte-order mark). False with the first fault
// in OutError. Nesting deeper than a few hundred levels is refused rather
// than risking the stack.
bool ParseLocatedJson(const std::string& Utf8, FLocatedValue& OutRoot, FLocatedParseError& OutError);

// Where byte Offset of the text stands: line and column as above.
void GetTextPosition(const std::string& Utf8, size_t Offset, int32_t& OutLine, int32_t& OutColumn);

// The JSON kind in words, for messages ("a string", "an array", ...).
const char* DescribeLocatedKind(FLocatedValue::EKind Kind);

// Whether two values hold the same JSON (member order aside, names compared
// exactly, numbers by value).
bool LocatedValuesEqual(const FLocatedValue& A, const FLocatedValue& B);
