// A recursive-descent JSON reader over UTF-8 bytes that records positions.

#include "LocatedJson.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace
{
	// Containers nest by recursion, so this bounds the call stack. The root has depth 0 and the
	// check is Depth >= MaxDepth, so 512 nested arrays or objects parse and the 513th fails.
	// Scalars are not checked.
	constexpr int32_t MaxDepth = 512;

	// A single forward cursor over the text. Each Parse method starts with the cursor on the first
	// byte of its construct and, on success, leaves it just past the last one. A failure is
	// recorded once by Fail and passed up as false without further parsing, so the first error is
	// the one reported.
	class FLocatedParser
	{
	public:
		explicit FLocatedParser(const std::string& InText) : Text(InText) {}

		// On failure OutRoot keeps whatever was parsed up to that point. OutError is written only
		// on failure.
		bool ParseDocument(FLocatedValue& OutRoot, FLocatedParseError& OutError)
		{
			SkipBlanks();
			if (!ParseValue(OutRoot, 0))
			{
				OutError = Error;
				return false;
			}
			SkipBlanks();
			if (Position < Text.size())
			{
				Fail("Unexpected text after the document.");
				OutError = Error;
				return false;
			}
			return true;
		}

	private:
		// A reference, not a copy: the string must outlive the parser.
		const std::string& Text;
		size_t Position = 0;
		int32_t Line = 1;
		int32_t Column = 1;
		FLocatedParseError Error;

		// Takes the cursor's current place as the error's place, so call it before moving on. It
		// returns false so that callers can write "return Fail(...)".
		bool Fail(const char* Message)
		{
			Error.Message = Message;
			Error.Line = Line;
			Error.Column = Column;
			return false;
		}

		bool AtEnd() const { return Position >= Text.size(); }
		// Does no bounds check; callers test AtEnd first or rely on a caller that did.
		char Peek() const { return Text[Position]; }

		// Moves over one byte; columns advance on the first byte of a character only.
		void Advance()
		{
			const unsigned char Byte = static_cast<unsigned char>(Text[Position++]);
			if (Byte == '\n')
			{
				++Line;
				Column = 1;
			}
			else if ((Byte & 0xC0) != 0x80)
			{
				++Column;
			}
		}

		void SkipBlanks()
		{
			while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
			{
				Advance();
			}
		}

		// Must run before the value is consumed. Line and Column count characters for messages,
		// while Offset counts bytes into the text.
		void Mark(FLocatedValue& Value) const
		{
			Value.Line = Line;
			Value.Column = Column;
			Value.Offset = Position;
		}

		// Picks the parser from the first byte alone, since that byte settles the kind of any JSON
		// value.
		bool ParseValue(FLocatedValue& Value, int32_t Depth)
		{
			if (AtEnd())
			{
				return Fail("Unexpected end of text.");
			}
			Mark(Value);
			const char First = Peek();
			bool bOk = false;
			if (First == '{')
			{
				bOk = ParseObject(Value, Depth);
			}
			else if (First == '[')
			{
				bOk = ParseArray(Value, Depth);
			}
			else if (First == '"')
			{
				Value.Kind = FLocatedValue::EKind::String;
				bOk = ParseString(Value.Text);
			}
			else if (First == '-' || (First >= '0' && First <= '9'))
			{
				// compare clips its range at the end of the text, so a cut-off "tru" simply does
				// not match. "truex" matches here, and the stray "x" is then rejected by whoever
				// reads on after the value.
				bOk = ParseNumber(Value);
			}
			else if (Text.compare(Position, 4, "true") == 0 || Text.compare(Position, 5, "false") == 0)
			{
				Value.Kind = FLocatedValue::EKind::Boolean;
				Value.bBoolean = First == 't';
				for (int32_t Count = Value.bBoolean ? 4 : 5; Count > 0; --Count)
				{
					Advance();
				}
				bOk = true;
			}
			else if (Text.compare(Position, 4, "null") == 0)
			{
				Value.Kind = FLocatedValue::EKind::Null;
				for (int32_t Count = 4; Count > 0; --Count)
				{
					Advance();
				}
				bOk = true;
			}
			else
			{
				return Fail("Unexpected character.");
			}
			// One past the last byte, so the source text of the value is the bytes from Offset up
			// to End: "true" at offset 5 gives End 9.
			Value.End = Position;
			return bOk;
		}

		bool ParseObject(FLocatedValue& Value, int32_t Depth)
		{
			if (Depth >= MaxDepth)
			{
				return Fail("Nesting is too deep.");
			}
			Value.Kind = FLocatedValue::EKind::Object;
			Advance();
			SkipBlanks();
			if (!AtEnd() && Peek() == '}')
			{
				Advance();
				return true;
			}
			for (;;)
			{
				SkipBlanks();
				if (AtEnd() || Peek() != '"')
				{
					return Fail("Expected a member name.");
				}
				// The member is added before its key is read and filled in place. The reference
				// stays valid because the recursion grows only the containers inside Member.Value.
				// Repeated keys are not merged; each occurrence stays as its own entry, in text
				// order.
				FLocatedMember& Member = Value.Members.emplace_back();
				Member.Line = Line;
				Member.Column = Column;
				if (!ParseString(Member.Key))
				{
					return false;
				}
				SkipBlanks();
				if (AtEnd() || Peek() != ':')
				{
					return Fail("Expected ':' after a member name.");
				}
				Advance();
				SkipBlanks();
				if (!ParseValue(Member.Value, Depth + 1))
				{
					return false;
				}
				SkipBlanks();
				if (AtEnd())
				{
					return Fail("Unexpected end of text in an object.");
				}
				if (Peek() == ',')
				{
					// The next turn insists on a member name, so a trailing comma as in {"a":1,}
					// is an error.
					Advance();
					continue;
				}
				if (Peek() == '}')
				{
					Advance();
					return true;
				}
				return Fail("Expected ',' or '}' in an object.");
			}
		}

		bool ParseArray(FLocatedValue& Value, int32_t Depth)
		{
			if (Depth >= MaxDepth)
			{
				return Fail("Nesting is too deep.");
			}
			Value.Kind = FLocatedValue::EKind::Array;
			Advance();
			SkipBlanks();
			if (!AtEnd() && Peek() == ']')
			{
				Advance();
				return true;
			}
			for (;;)
			{
				SkipBlanks();
				// After a comma a value is required, so "[1,]" fails on the "]" as an unexpected
				// character.
				if (!ParseValue(Value.Items.emplace_back(), Depth + 1))
				{
					return false;
				}
				SkipBlanks();
				if (AtEnd())
				{
					return Fail("Unexpected end of text in an array.");
				}
				if (Peek() == ',')
				{
					Advance();
					continue;
				}
				if (Peek() == ']')
				{
					Advance();
					return true;
				}
				return Fail("Expected ',' or ']' in an array.");
			}
		}

		// Writes one to four bytes by the size of the code point. For example 0xE9 takes the
		// two-byte form: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
		static void AppendUtf8(std::string& Out, uint32_t CodePoint)
		{
			if (CodePoint < 0x80)
			{
				Out += static_cast<char>(CodePoint);
			}
			else if (CodePoint < 0x800)
			{
				Out += static_cast<char>(0xC0 | (CodePoint >> 6));
				Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
			}
			else if (CodePoint < 0x10000)
			{
				Out += static_cast<char>(0xE0 | (CodePoint >> 12));
				Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
				Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
			}
			else
			{
				Out += static_cast<char>(0xF0 | (CodePoint >> 18));
				Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
				Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
				Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
			}
		}

		// Reads exactly four digits, most significant first, so the result is at most 0xFFFF. A
		// bad digit is not consumed, which puts the error on that digit.
		bool ReadHex4(uint32_t& OutUnit)
		{
			OutUnit = 0;
			for (int32_t Index = 0; Index < 4; ++Index)
			{
				if (AtEnd())
				{
					return Fail("Unexpected end of text in an escape.");
				}
				const char Digit = Peek();
				uint32_t Nibble = 0;
				if (Digit >= '0' && Digit <= '9')
				{
					Nibble = static_cast<uint32_t>(Digit - '0');
				}
				else if (Digit >= 'a' && Digit <= 'f')
				{
					Nibble = static_cast<uint32_t>(Digit - 'a' + 10);
				}
				else if (Digit >= 'A' && Digit <= 'F')
				{
					Nibble = static_cast<uint32_t>(Digit - 'A' + 10);
				}
				else
				{
					return Fail("Invalid hexadecimal digit in an escape.");
				}
				OutUnit = OutUnit * 16 + Nibble;
				Advance();
			}
			return true;
		}

		// Expects the cursor on the opening quote and appends to Out, so Out should come in empty.
		// Escapes are decoded; other bytes, including those of multi-byte characters, are copied
		// unchanged.
		bool ParseString(std::string& Out)
		{
			Advance();
			for (;;)
			{
				if (AtEnd())
				{
					return Fail("Unexpected end of text in a string.");
				}
				const char Character = Peek();
				if (Character == '"')
				{
					Advance();
					return true;
				}
				// The cast matters where char is signed: bytes from 0x80 up would be negative and
				// be taken for control characters.
				if (static_cast<unsigned char>(Character) < 0x20)
				{
					return Fail("Control character in a string.");
				}
				if (Character != '\\')
				{
					Out += Character;
					Advance();
					continue;
				}
				Advance();
				if (AtEnd())
				{
					return Fail("Unexpected end of text in an escape.");
				}
				const char Escape = Peek();
				Advance();
				switch (Escape)
				{
				case '"': Out += '"'; break;
				case '\\': Out += '\\'; break;
				case '/': Out += '/'; break;
				case 'b': Out += '\b'; break;
				case 'f': Out += '\f'; break;
				case 'n': Out += '\n'; break;
				case 'r': Out += '\r'; break;
				case 't': Out += '\t'; break;
				case 'u':
				{
					uint32_t Unit = 0;
					if (!ReadHex4(Unit))
					{
						return false;
					}
					// A high surrogate means something only together with a low one in the next
					// escape, so that escape is read ahead.
					if (Unit >= 0xD800 && Unit < 0xDC00 && Text.compare(Position, 2, "\\u") == 0)
					{
						const size_t Saved = Position;
						const int32_t SavedColumn = Column;
						Advance();
						Advance();
						uint32_t Low = 0;
						if (!ReadHex4(Low))
						{
							return false;
						}
						if (Low >= 0xDC00 && Low < 0xE000)
						{
							// Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000
							// + (0x3D << 10) + 0x200 = 0x1F600. The break skips the single-unit
							// append below.
							AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00));
							break;
						}
						Position = Saved;
						Column = SavedColumn;
					}
					// A lone surrogate has no UTF-8 form; it stands as the replacement character.
					AppendUtf8(Out, (Unit >= 0xD800 && Unit < 0xE000) ? 0xFFFD : Unit);
					break;
				}
				default:
					return Fail("Invalid escape in a string.");
				}
			}
		}

		bool ParseNumber(FLocatedValue& Value)
		{
			Value.Kind = FLocatedValue::EKind::Number;
			const size_t Start = Position;
			// Returns how many digits it consumed; zero marks a missing integer part, fraction or
			// exponent, as in "-", "1." or "1e".
			auto Digits = [this]()
			{
				size_t Count = 0;
				while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
				{
					Advance();
					++Count;
				}
				return Count;
			};
			if (Peek() == '-')
			{
				Advance();
			}
			if (Digits() == 0)
			{
				return Fail("Invalid number.");
			}
			if (!AtEnd() && Peek() == '.')
			{
				Advance();
				if (Digits() == 0)
				{
					return Fail("Invalid number.");
				}
			}
			if (!AtEnd() && (Peek() == 'e' || Peek() == 'E'))
			{
				Advance();
				if (!AtEnd() && (Peek() == '+' || Peek() == '-'))
				{
					Advance();
				}
				if (Digits() == 0)
				{
					return Fail("Invalid number.");
				}
			}
			// The spelling is kept beside the converted number, because a double cannot give back
			// how it was written.
			Value.Text = Text.substr(Start, Position - Start);
			Value.Number = std::strtod(Value.Text.c_str(), nullptr);
			return true;
		}
	};
}

// Judges the value, not the spelling: 2.0 and 1e3 are integral. The finite check excludes a number
// such as 1e999, which strtod turns into infinity.
bool FLocatedValue::IsIntegral() const
{
	return Kind == EKind::Number && std::isfinite(Number) && std::floor(Number) == Number;
}

bool ParseLocatedJson(const std::string& Utf8, FLocatedValue& OutRoot, FLocatedParseError& OutError)
{
	// The parser appends to members, items and text, so a reused root would otherwise keep its old
	// content.
	OutRoot = FLocatedValue();
	FLocatedParser Parser(Utf8);
	return Parser.ParseDocument(OutRoot, OutError);
}

void GetTextPosition(const std::string& Utf8, size_t Offset, int32_t& OutLine, int32_t& OutColumn)
{
	OutLine = 1;
	OutColumn = 1;
	for (size_t Index = 0; Index < Offset && Index < Utf8.size(); ++Index)
	{
		const unsigned char Byte = static_cast<unsigned char>(Utf8[Index]);
		if (Byte == '\n')
		{
			++OutLine;
			OutColumn = 1;
		}
		else if ((Byte & 0xC0) != 0x80)
		{
			++OutColumn;
		}
	}
}

const char* DescribeLocatedKind(FLocatedValue::EKind Kind)
{
	switch (Kind)
	{
	case FLocatedValue::EKind::Null: return "null";
	case FLocatedValue::EKind::Boolean: return "a boolean";
	case FLocatedValue::EKind::Number: return "a number";
	case FLocatedValue::EKind::String: return "a string";
	case FLocatedValue::EKind::Array: return "an array";
	case FLocatedValue::EKind::Object: return "an object";
	}
	return "a value";
}

// Compares content only; positions are ignored. Array order counts, object member order does not.
bool LocatedValuesEqual(const FLocatedValue& A, const FLocatedValue& B)
{
	if (A.Kind != B.Kind)
	{
		return false;
	}
	switch (A.Kind)
	{
	case FLocatedValue::EKind::Null: return true;
	case FLocatedValue::EKind::Boolean: return A.bBoolean == B.bBoolean;
	// Compares the converted values, so 1 and 1.0 are equal although their texts differ.
	case FLocatedValue::EKind::Number: return A.Number == B.Number;
	case FLocatedValue::EKind::String: return A.Text == B.Text;
	case FLocatedValue::EKind::Array:
		if (A.Items.size() != B.Items.size())
		{
			return false;
		}
		for (size_t Index = 0; Index < A.Items.size(); ++Index)
		{
			if (!LocatedValuesEqual(A.Items[Index], B.Items[Index]))
			{
				return false;
			}
		}
		return true;
	case FLocatedValue::EKind::Object:
		// The loop below looks up only A's members, so an extra member in B shows only in this
		// count.
		if (A.Members.size() != B.Members.size())
		{
			return false;
		}
	{
		// Indexes B by key so that member order does not matter and B is not rescanned for each
		// member of A. The pointers refer into B, which outlives the map.
		std::unordered_map<std::string, const FLocatedValue*> Others;
		for (const FLocatedMember& Other : B.Members)
		{
			Others.emplace(Other.Key, &Other.Value);
		}
		for (const FLocatedMember& Member : A.Members)
		{
			const auto Found = Others.find(Member.Key);
			if (Found == Others.end() || !LocatedValuesEqual(Member.Value, *Found->second))
			{
				return false;
			}
		}
		return true;
	}
	}
	return false;
}
