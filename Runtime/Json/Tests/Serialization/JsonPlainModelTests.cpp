// The reader, the document builder and the pretty writer against plain
// models of their rules: a reader that takes one character at a time and
// counts the line and column as it goes, a builder with a stack of open
// containers, and a writer that follows the layout rule by rule. The real
// ones are built for speed (the reader scans in blocks and works out the
// position only when it fails), so generated texts and operation sequences
// check that they still give exactly what the plain models give: the same
// events, texts, trees, error messages, lines and columns, and layout.

#include "Serialization/JsonSerializer.h"

#include "../JsonTestHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
	// Tokens, numbered as EJsonToken.
	enum EToken : int
	{
		TokenNone,
		TokenComma,
		TokenObjectOpen,
		TokenObjectClose,
		TokenArrayOpen,
		TokenArrayClose,
		TokenColon,
		TokenString,
		TokenNumber,
		TokenTrue,
		TokenFalse,
		TokenNull,
		// The writer's bare member name.
		TokenMemberKey,
	};

	// What the reader's, builder's and writer's records of open containers hold for an object and
	// for an array.
	constexpr int ObjectKind = 1;
	constexpr int ArrayKind = 2;

	// A pull parser over UTF-16 text: a call of Next reads the tokens of one event, and the
	// previous Token and the innermost Stack entry decide what may come next. The first error is
	// final: the call that meets it returns true with the error event, and each later call returns
	// false. There is no way to rewind, so a second pass over a text needs a second reader.
	class FPlainReader
	{
	public:
		explicit FPlainReader(std::u16string InText) : Text(std::move(InText)) {}

		// One step; events are numbered as EJsonReadEvent.
		bool Next(int& OutEvent)
		{
			// Indexed by token, so it must stay in step with EToken: an opening brace gives 0, a
			// string 5, both booleans 4. No token, a comma and a colon give 8, the error event,
			// since none of them can be an event by itself.
			static const int Events[] = {8, 8, 0, 1, 2, 3, 8, 5, 6, 4, 4, 7};
			if (!Error.empty())
			{
				OutEvent = 8;
				return false;
			}
			if (Text.empty())
			{
				OutEvent = 8;
				Record("Null Stream");
				return true;
			}
			// The text and the root have to finish together. "[1 " runs out of text with the array
			// still open, while "[] 5" has text left after the root closed; each gets its own
			// message.
			if (AtEnd() != bRootFinished)
			{
				OutEvent = 8;
				Record(AtEnd() ? "Improperly formatted." : "Unexpected additional input found.");
				return true;
			}
			// Here the root is closed too, so this is the one end without an error. OutEvent keeps
			// whatever the caller had in it.
			if (AtEnd())
			{
				return false;
			}
			// Only an object step sets the name again, so the root and array elements report an
			// empty name rather than that of an earlier member.
			MemberName.clear();
			// The container is chosen before the step runs, because reading a bracket pushes or
			// pops Stack.
			const bool bStepped = Stack.empty() ? ReadRootStart() : Stack.back() == ObjectKind ? ReadObjectStep() : ReadArrayStep();
			OutEvent = Events[Token];
			bRootFinished = Stack.empty();
			// A step can succeed on a token that is no event. In "[," the comma comes where the
			// first element may stand, ReadArrayStep accepts it, and the table turns it into 8;
			// the text then fails with "Unknown Error Occurred Line: 1 Ch: 2".
			if (!bStepped || OutEvent == 8)
			{
				OutEvent = 8;
				if (Error.empty())
				{
					Record("Unknown Error Occurred");
				}
				return true;
			}
			// Whitespace after the root is taken now, so that the next call finds the end of the
			// text and not additional input.
			if (Stack.empty())
			{
				SkipWhitespace();
			}
			return true;
		}

		std::u16string MemberName;
		std::u16string TokenText;
		double NumberValue = 0.0;
		bool bTokenBool = false;
		std::string Error;
		// A closing bracket of the other kind: the real reader rejects it with
		// a message of its own, so such texts are not compared.
		bool bMismatchedBracket = false;

	private:
		bool AtEnd() const { return Position >= Text.size(); }
		// Column counts the characters taken on the current line, so after a read it is the
		// position of that character, starting from 1. The caller must have checked AtEnd, and
		// handles line breaks itself.
		char16_t ReadChar()
		{
			++Column;
			return Text[Position++];
		}
		// Moves the position only. Callers that took the character through ReadChar must lower
		// Column as well.
		void StepBack() { --Position; }
		// Returns false so that a failing step can record and leave in one statement. The message
		// carries the line and column reached so far, including the offending character if it was
		// read.
		bool Record(const char* Message)
		{
			char Suffix[64];
			std::snprintf(Suffix, sizeof(Suffix), " Line: %u Ch: %u", Line, Column);
			Error = std::string(Message) + Suffix;
			return false;
		}

		void SkipWhitespace()
		{
			while (!AtEnd())
			{
				const char16_t Char = ReadChar();
				if (Char == u'\n')
				{
					++Line;
					Column = 0;
				}
				else if (Char != u'\t' && Char != u'\r' && Char != u' ')
				{
					StepBack();
					--Column;
					return;
				}
			}
		}

		bool ReadRootStart()
		{
			SkipWhitespace();
			Token = TokenNone;
			if (!ReadToken())
			{
				return false;
			}
			if (Token != TokenObjectOpen && Token != TokenArrayOpen)
			{
				return Record("Open Curly or Square Brace token expected, but not found.");
			}
			return true;
		}

		bool ReadArrayStep()
		{
			// Token still holds the last token of the previous step. If that was the opening
			// bracket, this is the first element and needs no comma; after a nested container it
			// is that container's closing bracket, so a comma is needed.
			const int Previous = Token;
			Token = TokenNone;
			if (!ReadToken())
			{
				return false;
			}
			if (Token == TokenArrayClose || Previous == TokenArrayOpen)
			{
				return true;
			}
			// The token after the comma is returned unchecked. In "[1,]" it is the closing
			// bracket, which has already popped Stack, so the array ends without an error.
			if (Token == TokenComma)
			{
				Token = TokenNone;
				return ReadToken();
			}
			return Record("Comma token expected, but not found.");
		}

		bool ReadObjectStep()
		{
			const int Previous = Token;
			Token = TokenNone;
			if (!ReadToken())
			{
				return false;
			}
			if (Token == TokenObjectClose)
			{
				return true;
			}
			// Each member but the first needs a comma before its name. Unlike in an array, a
			// closing brace after the comma fails, since the token must then be a string.
			if (Previous != TokenObjectOpen)
			{
				if (Token != TokenComma)
				{
					return Record("Comma token expected, but not found.");
				}
				Token = TokenNone;
				if (!ReadToken())
				{
					return false;
				}
			}
			if (Token != TokenString)
			{
				return Record("String token expected, but not found.");
			}
			// The name is copied out because a string value read after the colon overwrites
			// TokenText.
			MemberName = TokenText;
			Token = TokenNone;
			if (!ReadToken())
			{
				return false;
			}
			if (Token != TokenColon)
			{
				return Record("Colon token expected, but not found.");
			}
			Token = TokenNone;
			// What follows the colon is returned as it comes. In {"z":} it is the closing brace,
			// so the step ends the object and no member is stored.
			return ReadToken();
		}

		bool ReadToken()
		{
			while (!AtEnd())
			{
				const char16_t Char = ReadChar();
				// A zero unit is handled like the end of the text: both leave the loop for the
				// error below it.
				if (Char == 0)
				{
					break;
				}
				if (Char == u'\n')
				{
					++Line;
					Column = 0;
					continue;
				}
				if (Char == u'\t' || Char == u'\r' || Char == u' ')
				{
					continue;
				}
				if (Char < 0x21)
				{
					return Record("Invalid Json Token.");
				}
				// More characters lead here than can start a number. '+', '.', 'e' and 'E' have no
				// transition out of state 0, so they end as a poorly formed number and not as an
				// invalid token.
				if ((Char >= u'0' && Char <= u'9') || Char == u'-' || Char == u'+' || Char == u'.' || Char == u'e' || Char == u'E')
				{
					Token = TokenNumber;
					return ReadNumber(Char);
				}
				switch (Char)
				{
				case u'"':
					Token = TokenString;
					return ReadString();
				case u',':
					Token = TokenComma;
					return true;
				case u':':
					Token = TokenColon;
					return true;
				case u'{':
				case u'[':
					Token = Char == u'{' ? TokenObjectOpen : TokenArrayOpen;
					Stack.push_back(Char == u'{' ? ObjectKind : ArrayKind);
					return true;
				case u'}':
				case u']':
					Token = Char == u'}' ? TokenObjectClose : TokenArrayClose;
					// Reached by a closing bracket at the root, where nothing is open; popping an
					// empty vector would be undefined.
					if (Stack.empty())
					{
						return Record("Unknown state reached while parsing Json token.");
					}
					// The flag is taken before the pop, while the opening bracket's kind can still
					// be seen. Once set it stays set.
					bMismatchedBracket |= Stack.back() != (Char == u'}' ? ObjectKind : ArrayKind);
					Stack.pop_back();
					return true;
				case u't':
				case u'f':
				case u'n':
				case u'T':
				case u'F':
				case u'N':
					return ReadLiteral(Char);
				default:
					return Record("Invalid Json Token.");
				}
			}
			return Record("Invalid Json Token.");
		}

		bool ReadLiteral(char16_t First)
		{
			// Setting bit 0x20 makes an ASCII letter lower case, so TRUE and fAlse match. The
			// whole run of letters is gathered before comparing, which makes "nulls" one bad word
			// and not a null followed by an 's'.
			std::string Word(1, static_cast<char>(First | 0x20));
			while (!AtEnd())
			{
				// Read without ReadChar, so that Column grows for letters only and stepping back
				// needs no correction.
				const char16_t Char = Text[Position++];
				if ((Char >= u'A' && Char <= u'Z') || (Char >= u'a' && Char <= u'z'))
				{
					++Column;
					Word += static_cast<char>(Char | 0x20);
				}
				else
				{
					StepBack();
					break;
				}
			}
			if (Word == "true" || Word == "false" || Word == "null")
			{
				Token = Word == "true" ? TokenTrue : Word == "false" ? TokenFalse : TokenNull;
				bTokenBool = Token == TokenTrue;
				return true;
			}
			return Record("Invalid Json Token. Check that your member names have quotes around them!");
		}

		bool ReadNumber(char16_t First)
		{
			// Columns: '-', '+', '0', '1'-'9', '.', 'e'/'E'; -1 is a fault.
			static const int Transitions[9][6] = {
				{1, -1, 2, 3, -1, -1},
				{-1, -1, 2, 3, -1, -1},
				{-1, -1, -1, -1, 4, 5},
				{-1, -1, 3, 3, 4, 5},
				{-1, -1, 6, 6, -1, -1},
				{7, 7, 8, 8, -1, -1},
				{-1, -1, 6, 6, -1, 5},
				{-1, -1, 8, 8, -1, -1},
				{-1, -1, 8, 8, -1, -1},
			};
			std::string Number;
			// States: 0 start, 1 after '-', 2 a leading zero, 3 whole digits, 4 after the point, 5
			// after the exponent letter, 6 fraction digits, 7 after the exponent's sign, 8
			// exponent digits. "2.5e+3" goes through 3, 4, 6, 5, 7 and 8. In "01" the second digit
			// has no way out of state 2 and is a fault.
			int State = 0;
			bool bFirst = true;
			bool bFault = false;
			for (;;)
			{
				// A number needs a character after it to show where it ends, so a text that stops
				// right behind a digit fails here, even if the digits are well formed. "[1" gives
				// "Number Token Abruptly Ended. Line: 1 Ch: 2".
				if (AtEnd())
				{
					return Record("Number Token Abruptly Ended.");
				}
				const char16_t Char = bFirst ? First : ReadChar();
				bFirst = false;
				const int Class =
					Char == u'-' ? 0 : Char == u'+' ? 1 : Char == u'0' ? 2 : (Char >= u'1' && Char <= u'9') ? 3 : Char == u'.' ? 4
					: (Char == u'e' || Char == u'E') ? 5 : -1;
				// The ending character belongs to the next token. Giving it back restores Column
				// too, and a line break is then counted by ReadToken.
				if (Class < 0)
				{
					StepBack();
					--Column;
					break;
				}
				State = Transitions[State][Class];
				if (State < 0)
				{
					bFault = true;
					break;
				}
				Number += static_cast<char>(Char);
			}
			// Only states that end in a digit are complete: "1.", "-" and "1e+" stop in 4, 1 and 7
			// and are refused.
			if (bFault || (State != 2 && State != 3 && State != 6 && State != 8))
			{
				return Record("Poorly formed Json Number Token.");
			}
			TokenText.assign(Number.begin(), Number.end());
			NumberValue = std::strtod(Number.c_str(), nullptr);
			return true;
		}

		static int HexValue(char16_t Char)
		{
			if (Char >= u'0' && Char <= u'9')
			{
				return Char - u'0';
			}
			if (Char >= u'a' && Char <= u'f')
			{
				return Char - u'a' + 10;
			}
			if (Char >= u'A' && Char <= u'F')
			{
				return Char - u'A' + 10;
			}
			return -1;
		}

		bool ReadString()
		{
			std::u16string Gathered;
			if (AtEnd())
			{
				return Record("String Token Abruptly Ended.");
			}
			for (;;)
			{
				const char16_t Char = ReadChar();
				if (Char == u'"')
				{
					break;
				}
				// Any other unit is kept as it is, control characters and line breaks included. A
				// raw line break in a string raises Column but not Line.
				if (Char != u'\\')
				{
					Gathered += Char;
				}
				else
				{
					if (AtEnd())
					{
						return Record("String Token Abruptly Ended.");
					}
					const char16_t Escape = ReadChar();
					// Pairs of escape letter and result, so only an even index is a match: 'n' is
					// found at 10 and gives the line feed at 11. A raw line feed after the
					// backslash is found at 11, an odd index, and is refused.
					const std::u16string Simple = u"\"\"\\\\//b\bf\fn\nr\rt\t";
					const size_t Found = Simple.find(Escape);
					if (Escape == u'u')
					{
						uint32 Unit = 0;
						for (int Digit = 0; Digit < 4; ++Digit)
						{
							if (AtEnd())
							{
								return Record("String Token Abruptly Ended.");
							}
							const int Value = HexValue(ReadChar());
							if (Value < 0)
							{
								return Record("Invalid Hexadecimal digit parsed.");
							}
							// Four digits make one UTF-16 unit: "00e9" adds up to 14 * 16 + 9 =
							// 233. Surrogates are stored as they come, paired or not.
							Unit = Unit * 16 + static_cast<uint32>(Value);
						}
						Gathered += static_cast<char16_t>(Unit);
					}
					else if (Found != std::u16string::npos && Found % 2 == 0)
					{
						Gathered += Simple[Found + 1];
					}
					else
					{
						return Record("Bad Json escaped char.");
					}
				}
				// Checked after each piece so that the ReadChar at the top of the loop has a
				// character to take. The closing quote leaves before this, so it may be the last
				// character.
				if (AtEnd())
				{
					return Record("String Token Abruptly Ended.");
				}
			}
			TokenText = Gathered;
			return true;
		}

		std::u16string Text;
		size_t Position = 0;
		std::vector<int> Stack;
		int Token = TokenNone;
		uint32 Line = 1;
		uint32 Column = 0;
		bool bRootFinished = false;
	};

	// Builds the tree from the plain reader's events: a stack of open
	// containers, each value stored with SetField or appended as it comes.
	bool PlainBuild(FPlainReader& Reader, TSharedPtr<FJsonObject>& OutObject)
	{
		struct FState
		{
			int Kind = 0;
			std::u16string Name;
			TArray<TSharedPtr<FJsonValue>> Items;
			TSharedPtr<FJsonObject> Object;
		};
		// Scope holds the containers around Current, not Current itself, so it is empty while the
		// root is the innermost one.
		std::vector<std::shared_ptr<FState>> Scope;
		std::shared_ptr<FState> Current;
		int Event = 0;
		while (Reader.Next(Event))
		{
			std::u16string Name = Reader.MemberName;
			TSharedPtr<FJsonValue> Value;
			if (Event == 0 || Event == 2)
			{
				if (Current)
				{
					Scope.push_back(Current);
				}
				Current = std::make_shared<FState>();
				Current->Kind = Event == 0 ? ObjectKind : ArrayKind;
				Current->Name = Name;
				if (Event == 0)
				{
					Current->Object = MakeShared<FJsonObject>();
				}
			}
			else if (Event == 1 || Event == 3)
			{
				// When the root closes, Scope is empty and Current keeps the root for the check
				// after the loop. Any other container becomes a value, under the name saved when
				// it opened, and is stored in its parent by the code below.
				if (!Scope.empty())
				{
					Name = Current->Name;
					Value = Event == 1 ? TSharedPtr<FJsonValue>(MakeShared<FJsonValueObject>(Current->Object))
									   : TSharedPtr<FJsonValue>(MakeShared<FJsonValueArray>(Current->Items));
					Current = Scope.back();
					Scope.pop_back();
				}
			}
			else if (Event == 4)
			{
				Value = MakeShared<FJsonValueBoolean>(Reader.bTokenBool);
			}
			else if (Event == 5)
			{
				Value = MakeShared<FJsonValueString>(FString(Reader.TokenText));
			}
			else if (Event == 6)
			{
				Value = MakeShared<FJsonValueNumber>(Reader.NumberValue);
			}
			else if (Event == 7)
			{
				Value = MakeShared<FJsonValueNull>();
			}
			else
			{
				return false;
			}
			if (Value && Current)
			{
				if (Current->Kind == ObjectKind)
				{
					Current->Object->SetField(FString(Name), Value);
				}
				else
				{
					Current->Items.Add(Value);
				}
			}
		}
		// An array root has no Object, so a well-formed array text still builds no tree and
		// returns false.
		if (!Current || !Reader.Error.empty() || !Current->Object)
		{
			return false;
		}
		OutObject = Current->Object;
		return true;
	}

	std::string Printable(std::u16string_view Text)
	{
		std::string Result;
		for (const char16_t Char : Text)
		{
			if (Char >= 0x20 && Char < 0x7F && Char != u'\\')
			{
				Result += static_cast<char>(Char);
			}
			else
			{
				char Escape[16];
				std::snprintf(Escape, sizeof(Escape), "\\u%04x", static_cast<unsigned>(Char));
				Result += Escape;
			}
		}
		return Result;
	}

	// Seventeen significant digits tell any two different finite doubles apart, and negative zero
	// prints as "-0", so equal logs mean equal numbers.
	std::string NumberText(double Value)
	{
		char Text[64];
		std::snprintf(Text, sizeof(Text), "%.17g", Value);
		return Text;
	}

	// Every event with its member name and value, then the error text.
	std::string PlainEvents(FPlainReader& Reader)
	{
		std::string Log;
		int Event = 0;
		while (Reader.Next(Event))
		{
			// An empty result tells the caller to skip this text. It can't be mistaken for a log,
			// since a finished log has at least the '|' before the error text.
			if (Reader.bMismatchedBracket)
			{
				return std::string();
			}
			// The format must match RealEvents character for character. "[true]" gives "2[] 4[]T
			// 3[] |", with nothing after the bar as there is no error.
			Log += std::to_string(Event) + "[" + Printable(Reader.MemberName) + "]";
			Log += Event == 5 ? "s:" + Printable(Reader.TokenText) : Event == 6 ? "n:" + NumberText(Reader.NumberValue)
				: Event == 4 ? (Reader.bTokenBool ? "T" : "F") : "";
			Log += " ";
		}
		return Log + "|" + Reader.Error;
	}

	std::string RealEvents(const std::u16string& Text)
	{
		TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(FString(Text));
		std::string Log;
		EJsonReadEvent Event;
		while (Reader->ReadNextEvent(Event))
		{
			const int Number = static_cast<int>(Event);
			Log += std::to_string(Number) + "[" + Printable(Reader->GetMemberName().View()) + "]";
			Log += Number == 5 ? "s:" + Printable(Reader->GetStringValue().View()) : Number == 6 ? "n:" + NumberText(Reader->GetNumberValue())
				: Number == 4 ? (Reader->GetBoolValue() ? "T" : "F") : "";
			Log += " ";
		}
		return Log + "|" + Reader->GetErrorText().ToUtf8();
	}

	// A small generator, the same sequence on every run.
	class FRandom
	{
	public:
		explicit FRandom(uint32 Seed) : State(Seed) {}
		// Gives a value from 0 to Bound - 1; Bound must not be zero, and above 2^24 the upper
		// values would never come. The low bits of such a generator repeat quickly, so eight are
		// dropped. With seed 1 the state becomes 1103527590, shifted 4310654, so Next(2) is 0.
		uint32 Next(uint32 Bound)
		{
			State = State * 1103515245u + 12345u;
			return ((State >> 8) & 0xFFFFFFu) % Bound;
		}

	private:
		uint32 State;
	};

	// Short random texts from JSON's punctuation, letters of the literals,
	// digits, escapes and control units, and edits of well-formed documents.
	std::u16string RandomText(FRandom& Random)
	{
		static const char16_t Alphabet[] = {u'{', u'}', u'[', u']', u',', u':', u'"', u'\\', u'1', u'0', u'-', u'.', u'e', u'+',
			u' ', u'\n', u'\t', u'\r', u'a', u't', u'r', u'u', u'n', u'l', u'T', u'N', u'f', 0, 1, u'x', u'/', u'E', u'9', 0xD800};
		static const char* const Documents[] = {
			"{\"a\": [1, 2.5e+3, \"x\\n\\u00e9\"], \"b\": {\"c\": true, \"d\": null}, \"A\": -0, \"b\": []}",
			"{\"q\":[{\"k\":[]},[[1,],{\"\":1}],\"s\"], \"x\":{\"y\":{\"z\":}}}",
			"{\n  \"a\" 1}",
			"{\"a\":TRUE,\"b\":Null,\"c\":fAlse, \"B\": 3}\n  ",
		};
		constexpr uint32 AlphabetSize = sizeof(Alphabet) / sizeof(Alphabet[0]);
		std::u16string Text;
		if (Random.Next(2) == 0)
		{
			const uint32 Length = Random.Next(20);
			for (uint32 Index = 0; Index < Length; ++Index)
			{
				Text += Alphabet[Random.Next(AlphabetSize)];
			}
			return Text;
		}
		for (const char* Char = Documents[Random.Next(4)]; *Char; ++Char)
		{
			Text += static_cast<char16_t>(*Char);
		}
		const uint32 Edits = Random.Next(4);
		// An empty text ends the edits, since Next would otherwise divide by its size of zero.
		for (uint32 Edit = 0; Edit < Edits && !Text.empty(); ++Edit)
		{
			const size_t At = Random.Next(static_cast<uint32>(Text.size()));
			const uint32 Kind = Random.Next(3);
			if (Kind == 0)
			{
				Text.erase(At, 1);
			}
			else if (Kind == 1)
			{
				Text.insert(Text.begin() + static_cast<std::ptrdiff_t>(At), Alphabet[Random.Next(AlphabetSize)]);
			}
			else
			{
				Text[At] = Alphabet[Random.Next(AlphabetSize)];
			}
		}
		if (Random.Next(4) == 0)
		{
			// Cuts the text at any length from nothing to the whole; the added one makes the full
			// length possible and keeps the bound above zero.
			Text.resize(Random.Next(static_cast<uint32>(Text.size()) + 1));
		}
		return Text;
	}
}

TEST(JsonPlainModelTest, ReaderGivesThePlainReadersEventsErrorsAndTrees)
{
	FRandom Random(1);
	int32 Trees = 0;
	for (int32 Round = 0; Round < 200000; ++Round)
	{
		const std::u16string Text = RandomText(Random);
		FPlainReader Plain(Text);
		const std::string Expected = PlainEvents(Plain);
		if (Expected.empty())
		{
			continue;
		}
		ASSERT_EQ(RealEvents(Text), Expected) << "text: " << Printable(Text);

		// The first reader is used up by the event log, so the tree is built from a new one.
		FPlainReader PlainForTree(Text);
		TSharedPtr<FJsonObject> ExpectedTree;
		const bool bExpected = PlainBuild(PlainForTree, ExpectedTree);
		const JsonTest::FReadResult Actual = JsonTest::Read(FString(Text));
		ASSERT_EQ(Actual.bOk, bExpected) << "text: " << Printable(Text);
		ASSERT_EQ(Actual.Error, PlainForTree.Error) << "text: " << Printable(Text);
		if (bExpected)
		{
			++Trees;
			// The written text shows member order and every value; the keys
			// must keep the same spelling too.
			ASSERT_EQ(JsonTest::Write(Actual.Object.ToSharedRef()).ToUtf8(), JsonTest::Write(ExpectedTree.ToSharedRef()).ToUtf8())
				<< "text: " << Printable(Text);
			auto ActualMember = Actual.Object->Values.begin();
			// The written texts were equal, so both objects have the same number of members and
			// the second iterator can advance without an end check.
			for (const auto& Member : ExpectedTree->Values)
			{
				ASSERT_TRUE(Member.Key.Equals(ActualMember->Key, ESearchCase::CaseSensitive)) << "text: " << Printable(Text);
				++ActualMember;
			}
		}
	}
	// Guards against a generator whose texts nearly all fail, which would leave the tree
	// comparison almost unused.
	EXPECT_GT(Trees, 1000);
}

namespace
{
	// The layout rules, one operation at a time.
	class FPlainWriter
	{
	public:
		std::u16string Text;
		// Kinds of the open containers, innermost last. The test reads it to choose valid
		// operations and stops when it is empty.
		std::vector<int> Stack;

		void Unnamed(int Kind)
		{
			// The root comes when Last is still TokenNone and gets neither a comma nor a new line.
			if (Last == TokenObjectOpen || Last == TokenArrayOpen || Last == TokenMemberKey)
			{
				LineAndTabs();
			}
			else if (Last != TokenNone)
			{
				Text += u',';
				LineAndTabs();
			}
			Open(Kind);
		}
		void NamedArray(const std::u16string& Name)
		{
			MemberName(Name);
			Ascii(": ");
			Open(ArrayKind);
		}
		void NamedObject(const std::u16string& Name)
		{
			MemberName(Name);
			Ascii(":");
			// The brace goes on its own line, level with the name, because Open raises Depth only
			// afterwards. A named array's bracket stays on the name's line.
			LineAndTabs();
			Open(ObjectKind);
		}
		void EndObject()
		{
			// The line break doesn't depend on Last, so an empty root object is written as a
			// brace, a line break and a brace. Depth drops before the tabs to align with the
			// opening line.
			Text += u'\n';
			--Depth;
			Text.append(static_cast<size_t>(Depth), u'\t');
			Text += u'}';
			Stack.pop_back();
			Last = TokenObjectClose;
		}
		void EndArray()
		{
			--Depth;
			// The closing bracket follows the last element: on a new line after a string or
			// container, directly after the opening bracket if empty, otherwise after a space. So
			// numbers give "[ 1, 2 ]" and an empty array "[]".
			if (Last == TokenObjectClose || Last == TokenArrayClose || Last == TokenString)
			{
				LineAndTabs();
			}
			else if (Last != TokenArrayOpen)
			{
				Text += u' ';
			}
			Text += u']';
			Stack.pop_back();
			Last = TokenArrayClose;
		}
		// Kinds: 0 string, 1 bool, 2 double, 3 null, 4 32-bit integer (members only).
		void Member(const std::u16string& Name, int Kind, const std::u16string& String, bool bValue, double Number, int32 Integer)
		{
			MemberName(Name);
			Ascii(": ");
			Scalar(Kind, String, bValue, Number, Integer);
		}
		void Element(int Kind, const std::u16string& String, bool bValue, double Number)
		{
			CommaRule();
			// Strings start a new line, and so does the first other scalar after a string or
			// container; runs of numbers, booleans and nulls share a line. Last must be read here,
			// before Scalar replaces it.
			const bool bSameLine = Kind != 0 &&
				(Last == TokenArrayOpen || Last == TokenNumber || Last == TokenTrue || Last == TokenFalse || Last == TokenNull);
			if (bSameLine)
			{
				Text += u' ';
			}
			else
			{
				LineAndTabs();
			}
			Scalar(Kind, String, bValue, Number, 0);
		}

	private:
		void LineAndTabs()
		{
			Text += u'\n';
			Text.append(static_cast<size_t>(Depth), u'\t');
		}
		void CommaRule()
		{
			if (Last != TokenObjectOpen && Last != TokenArrayOpen && Last != TokenMemberKey)
			{
				Text += u',';
			}
		}
		void Ascii(const char* Chars)
		{
			for (; *Chars; ++Chars)
			{
				Text += static_cast<char16_t>(*Chars);
			}
		}
		void Quoted(const std::u16string& String)
		{
			Text += u'"';
			for (const char16_t Unit : String)
			{
				// Pairs of raw unit and escape letter, the reverse order of the reader's table.
				// The letter 'b' is found at an odd index and stays plain. The slash isn't listed,
				// so it is written without a backslash.
				const std::u16string Short = u"\"\"\\\\\bb\tt\nn\ff\rr";
				const size_t Found = Short.find(Unit);
				if (Found != std::u16string::npos && Found % 2 == 0)
				{
					Text += u'\\';
					Text += Short[Found + 1];
				}
				else if (Unit < 0x20)
				{
					char Escape[8];
					std::snprintf(Escape, sizeof(Escape), "\\u%04x", static_cast<unsigned>(Unit));
					Ascii(Escape);
				}
				else
				{
					Text += Unit;
				}
			}
			Text += u'"';
		}
		void MemberName(const std::u16string& Name)
		{
			CommaRule();
			LineAndTabs();
			Quoted(Name);
		}
		void Open(int Kind)
		{
			Text += Kind == ObjectKind ? u'{' : u'[';
			++Depth;
			Stack.push_back(Kind);
			Last = Kind == ObjectKind ? TokenObjectOpen : TokenArrayOpen;
		}
		void Scalar(int Kind, const std::u16string& String, bool bValue, double Number, int32 Integer)
		{
			char Digits[64];
			if (Kind == 0)
			{
				Quoted(String);
				Last = TokenString;
			}
			else if (Kind == 1)
			{
				Ascii(bValue ? "true" : "false");
				Last = bValue ? TokenTrue : TokenFalse;
			}
			else if (Kind == 2)
			{
				// Seventeen digits even where fewer would do: 0.1 comes out as
				// 0.10000000000000001.
				std::snprintf(Digits, sizeof(Digits), "%.17g", Number);
				Ascii(Digits);
				Last = TokenNumber;
			}
			else if (Kind == 3)
			{
				Ascii("null");
				Last = TokenNull;
			}
			else
			{
				std::snprintf(Digits, sizeof(Digits), "%lld", static_cast<long long>(Integer));
				Ascii(Digits);
				Last = TokenNumber;
			}
		}

		int Last = TokenNone;
		int32 Depth = 0;
	};
}

TEST(JsonPlainModelTest, WriterLaysOutTextAsThePlainWriter)
{
	// The sizes of these two arrays, 16 and 12, are repeated as bounds in the Next calls below and
	// must change with them.
	static const char16_t Alphabet[] = {u'a', u'Z', u'"', u'\\', u'/', 1, 8, 9, 10, 12, 13, 0x1F, 0x7F, 0xE9, 0xD800, u' '};
	static const double Numbers[] = {0.0, 1.0, -1.0, 0.1, 1.5, 1e21, 1e-7, 123456789012345678.0, -0.0, 3.25, 5e-324, 1.7976931348623157e308};
	FRandom Random(7);
	const auto RandomString = [&Random]
	{
		std::u16string String;
		const uint32 Length = Random.Next(12);
		for (uint32 Index = 0; Index < Length; ++Index)
		{
			String += Alphabet[Random.Next(16)];
		}
		return String;
	};
	for (int32 Round = 0; Round < 20000; ++Round)
	{
		FPlainWriter Plain;
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		const int Root = Random.Next(2) == 0 ? ObjectKind : ArrayKind;
		Plain.Unnamed(Root);
		Root == ObjectKind ? Writer->BeginObject() : Writer->BeginArray();
		int32 OperationsLeft = static_cast<int32>(Random.Next(30));
		while (!Plain.Stack.empty())
		{
			// Once the budget is spent each pass closes one container, so the loop ends with
			// everything closed. Until then about one pass in six closes early, which also yields
			// empty containers.
			const bool bClose = OperationsLeft-- <= 0 || Random.Next(6) == 0;
			// Taken before the close, because the plain writer pops its stack and the real writer
			// must still get the matching call.
			const bool bInObject = Plain.Stack.back() == ObjectKind;
			if (bClose)
			{
				bInObject ? Plain.EndObject() : Plain.EndArray();
				bInObject ? Writer->EndObject() : Writer->EndArray();
				continue;
			}
			const uint32 Pick = Random.Next(8);
			const std::u16string String = RandomString();
			const bool bValue = Random.Next(2) == 0;
			const double Number = Numbers[Random.Next(12)];
			// Spans -8388608 to 8388607, using the generator's full 24 bits.
			const int32 Integer = static_cast<int32>(Random.Next(1u << 24)) - (1 << 23);
			if (bInObject)
			{
				const std::u16string Name = RandomString();
				const FString NameText(Name);
				if (Pick == 0)
				{
					Plain.NamedArray(Name);
					Writer->BeginArray(NameText);
				}
				else if (Pick == 1)
				{
					Plain.NamedObject(Name);
					Writer->BeginObject(NameText);
				}
				else
				{
					// Pick is 2 to 7 here, which gives kinds 2, 3, 4, 0, 1 and 2, so all five
					// member kinds occur.
					const int Kind = static_cast<int>(Pick % 5);
					Plain.Member(Name, Kind, String, bValue, Number, Integer);
					Kind == 0	? Writer->WriteMember(NameText, FString(String))
					: Kind == 1 ? Writer->WriteMember(NameText, bValue)
					: Kind == 2 ? Writer->WriteMember(NameText, Number)
					: Kind == 3 ? Writer->WriteMemberNull(NameText)
								: Writer->WriteMember(NameText, Integer);
				}
			}
			else if (Pick == 0)
			{
				Plain.Unnamed(ArrayKind);
				Writer->BeginArray();
			}
			else if (Pick == 1)
			{
				Plain.Unnamed(ObjectKind);
				Writer->BeginObject();
			}
			else
			{
				// Elements have no integer kind. Picks 2 to 7 give 2, 3, 0, 1, 2 and 3, covering
				// the other four.
				const int Kind = static_cast<int>(Pick % 4);
				Plain.Element(Kind, String, bValue, Number);
				Kind == 0	? Writer->WriteElement(FString(String))
				: Kind == 1 ? Writer->WriteElement(bValue)
				: Kind == 2 ? Writer->WriteElement(Number)
							: Writer->WriteElementNull();
			}
		}
		// The texts are compared only after the real writer has been finished.
		ASSERT_TRUE(Writer->FinishWriter());
		ASSERT_EQ(Printable(Text.View()), Printable(Plain.Text)) << "round " << Round;
	}
}
