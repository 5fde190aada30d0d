// The text reader: every error message with its line and column, the accepted
// forms, the events it reports, and nesting depth.

#include "Serialization/JsonSerializer.h"

#include "../JsonTestHelpers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
	// One row of the error table. The reader gets Text, and the whole message, position included,
	// must equal Error, so a change to the wording or to how columns are counted shows up here.
	struct FErrorCase
	{
		// Goes only into the failure trace, so a failing row can be found without decoding its
		// text.
		const char* Description;
		// A counted string rather than a pointer, because some rows contain U+0000. A plain
		// literal would end at the first zero unit, so those rows pass their length: the 4 in the
		// row for [1] keeps the zero that follows the bracket.
		std::u16string Text;
		// Lines start at 1, and the column is the number of units consumed on the line, so it
		// names the last unit read. A line feed between tokens sets it back to 0, which is why a
		// text ending in one reports Ch: 0. A number is known to end only once the next unit is
		// read, and that unit is then given back: in [1 2] the bracket after the 2 is not counted,
		// which leaves Ch: 4.
		const char* Error;
	};

	// Neighbouring rows pin down distinctions that are easy to lose. Text that stops straight
	// after a token inside a container is "Improperly formatted", but with whitespace before the
	// end it is an invalid token. Text that stops within a number or string has its own message.
	// The hint about quotes comes with words such as nope or tru, not with the single letters a
	// and x. A comma before a closing brace is an error, while the same comma before a closing
	// bracket is accepted in AcceptedForms.
	const std::vector<FErrorCase>& ErrorCases()
	{
		// Built on the first call and kept, so the returned reference stays valid for the whole
		// run.
		static const std::vector<FErrorCase> Cases = {
			{"empty text", u"", "Null Stream Line: 1 Ch: 0"},
			{"only spaces", u"   ", "Invalid Json Token. Line: 1 Ch: 3"},
			{"byte-order mark is not the reader's business", u"\uFEFF{}", "Invalid Json Token. Line: 1 Ch: 1"},
			{"text after the root", u"{} x", "Unexpected additional input found. Line: 1 Ch: 3"},
			{"text after the root on a later line", u"{\"a\":1}\n\n x", "Unexpected additional input found. Line: 3 Ch: 1"},
			{"U+0000 after the root", std::u16string(u"[1]\0", 4), "Unexpected additional input found. Line: 1 Ch: 3"},
			{"column counts consumed characters, the number's end stepped back", u"{\n  \"a\" 1}",
				"Colon token expected, but not found. Line: 2 Ch: 7"},
			{"name without colon before the brace", u"{\"a\"}", "Colon token expected, but not found. Line: 1 Ch: 5"},
			{"comma before the closing brace", u"{\"a\":1,}", "String token expected, but not found. Line: 1 Ch: 8"},
			{"comma right after the opening brace", u"{,}", "String token expected, but not found. Line: 1 Ch: 2"},
			{"number as member name", u"{1:2}", "String token expected, but not found. Line: 1 Ch: 2"},
			{"missing comma between members", u"{\"a\":1 \"b\":2}", "Comma token expected, but not found. Line: 1 Ch: 10"},
			{"missing comma between elements", u"[1 2]", "Comma token expected, but not found. Line: 1 Ch: 4"},
			{"unquoted name a", u"{a:1}", "Invalid Json Token. Line: 1 Ch: 2"},
			{"unquoted name nope", u"{nope:1}",
				"Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 5"},
			{"literal too short", u"[tru]", "Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 4"},
			{"literal too long", u"[trueish]",
				"Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 8"},
			{"nul is not null", u"[nul]", "Invalid Json Token. Check that your member names have quotes around them! Line: 1 Ch: 4"},
			{"control character", u"[\u0001]", "Invalid Json Token. Line: 1 Ch: 2"},
			{"U+0000 where a token is expected", std::u16string(u"[\0]", 3), "Invalid Json Token. Line: 1 Ch: 2"},
			{"character that starts no token", u"[1,@]", "Invalid Json Token. Line: 1 Ch: 4"},
			{"lines count line feeds only", u"[\r\n\n  x]", "Invalid Json Token. Line: 3 Ch: 3"},
			{"a line feed inside a string is no new line", u"[\"a\nb\" x]", "Invalid Json Token. Line: 1 Ch: 8"},
			{"root is a string", u"\"abc\"", "Open Curly or Square Brace token expected, but not found. Line: 1 Ch: 5"},
			{"root is a literal", u"true ", "Open Curly or Square Brace token expected, but not found. Line: 1 Ch: 4"},
			{"closing bracket with nothing open", u"]", "Unknown state reached while parsing Json token. Line: 1 Ch: 1"},
			{"array closed by a brace", u"[}", "Mismatched closing bracket. Line: 1 Ch: 2"},
			{"array closed by a brace after a comma", u"{\"a\":[1,}}", "Mismatched closing bracket. Line: 1 Ch: 9"},
			{"object closed by a bracket", u"{]", "Mismatched closing bracket. Line: 1 Ch: 2"},
			{"member value closed by a bracket", u"[{\"a\":]]", "Mismatched closing bracket. Line: 1 Ch: 7"},
			{"open array at the end", u"[", "Improperly formatted. Line: 1 Ch: 1"},
			{"open object after a literal", u"{\"a\":true", "Improperly formatted. Line: 1 Ch: 9"},
			{"whitespace at the end inside a container", u"[1, 2 \n", "Invalid Json Token. Line: 2 Ch: 0"},
			{"leading zero", u"{\"a\":01}", "Poorly formed Json Number Token. Line: 1 Ch: 7"},
			{"leading plus", u"{\"a\":+1}", "Poorly formed Json Number Token. Line: 1 Ch: 6"},
			{"leading dot", u"{\"a\":.5}", "Poorly formed Json Number Token. Line: 1 Ch: 6"},
			{"trailing dot", u"{\"a\":1.}", "Poorly formed Json Number Token. Line: 1 Ch: 7"},
			{"lone minus", u"{\"a\":-}", "Poorly formed Json Number Token. Line: 1 Ch: 6"},
			{"exponent without digits", u"[1e]", "Poorly formed Json Number Token. Line: 1 Ch: 3"},
			{"exponent letter first", u"[e1]", "Poorly formed Json Number Token. Line: 1 Ch: 2"},
			{"two minus signs", u"[--1]", "Poorly formed Json Number Token. Line: 1 Ch: 3"},
			{"number at the end of the text", u"[1", "Number Token Abruptly Ended. Line: 1 Ch: 2"},
			{"exponent sign at the end of the text", u"[1.5e+", "Number Token Abruptly Ended. Line: 1 Ch: 6"},
			{"text ends inside a string", u"[\"abc", "String Token Abruptly Ended. Line: 1 Ch: 5"},
			{"text ends right after the opening quote", u"[\"", "String Token Abruptly Ended. Line: 1 Ch: 2"},
			{"text ends right after a backslash", u"[\"ab\\", "String Token Abruptly Ended. Line: 1 Ch: 5"},
			{"text ends after an escape", u"[\"ab\\n", "String Token Abruptly Ended. Line: 1 Ch: 6"},
			{"text ends inside a \\u escape", u"[\"\\u00", "String Token Abruptly Ended. Line: 1 Ch: 6"},
			{"bad escape", u"[\"\\x\"]", "Bad Json escaped char. Line: 1 Ch: 4"},
			{"bad hexadecimal digit", u"[\"\\u00g9\"]", "Invalid Hexadecimal digit parsed. Line: 1 Ch: 7"},
			{"comma right after the opening bracket", u"[,1]", "Unknown Error Occurred Line: 1 Ch: 2"},
			{"two commas in a row", u"[1,,2]", "Unknown Error Occurred Line: 1 Ch: 4"},
			{"comma as member value", u"{\"a\":,}", "Unknown Error Occurred Line: 1 Ch: 6"},
			{"colon as member value", u"{\"a\"::1}", "Unknown Error Occurred Line: 1 Ch: 6"},
		};
		return Cases;
	}
}

TEST(JsonReaderTest, ErrorsNameTheFaultWithLineAndColumn)
{
	for (const FErrorCase& Case : ErrorCases())
	{
		// Adds the row's description to each failure in this pass of the loop, since the checks
		// below do not name the row themselves.
		SCOPED_TRACE(Case.Description);
		const JsonTest::FReadResult Result = JsonTest::Read(FString(Case.Text));
		EXPECT_FALSE(Result.bOk);
		// A failed read must not hand out the part of the tree built before the fault, as in the
		// rows whose first member is complete.
		EXPECT_FALSE(Result.Object.IsValid());
		EXPECT_EQ(Result.Error, Case.Error);
	}
}

TEST(JsonReaderTest, AfterAnErrorEveryReadReturnsFalse)
{
	// The comma is missed only once the 2 has been scanned as a token, so the fault replaces the
	// second number's event.
	TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(FString(TEXT("[1 2]")));
	std::vector<EJsonReadEvent> Events;
	EJsonReadEvent Event;
	// The error arrives as an event of its own: the call that meets the fault still returns true,
	// so Error is pushed, and the call after it returns false and ends the loop.
	while (Reader->ReadNextEvent(Event))
	{
		Events.push_back(Event);
	}
	EXPECT_EQ(Events, (std::vector<EJsonReadEvent>{EJsonReadEvent::ArrayStart, EJsonReadEvent::Number, EJsonReadEvent::Error}));
	// The call that returned false and ended the loop left Error in the variable.
	EXPECT_EQ(Event, EJsonReadEvent::Error);
	EXPECT_FALSE(Reader->ReadNextEvent(Event));
	// Further reads neither clear the message nor move its position: it still points at the 2.
	EXPECT_EQ(Reader->GetErrorText().ToUtf8(), "Comma token expected, but not found. Line: 1 Ch: 4");
}

TEST(JsonReaderTest, EventsCarryMemberNamesOnlyInsideObjects)
{
	TSharedRef<FJsonStringReader> Reader =
		MakeShared<FJsonStringReader>(FString(TEXT("{\"a\": [\"x\", 2.5, {\"b\": null}], \"c\": false, \"d\": {}}")));
	// Pairs an event with the name reported at that moment. The defaulted comparison checks both
	// parts.
	struct FSeen
	{
		EJsonReadEvent Event;
		std::string Name;
		bool operator==(const FSeen&) const = default;
	};
	std::vector<FSeen> Seen;
	EJsonReadEvent Event;
	while (Reader->ReadNextEvent(Event))
	{
		// The name is copied out before the next read, because the reader reports a different one
		// for each event.
		Seen.push_back({Event, Reader->GetMemberName().ToUtf8()});
		// Value getters check the current token, so each is called only under its own event. The
		// text holds one string, one number and one boolean, so a fixed value can be expected in
		// each branch.
		if (Event == EJsonReadEvent::String)
		{
			EXPECT_EQ(Reader->GetStringValue().ToUtf8(), "x");
		}
		else if (Event == EJsonReadEvent::Number)
		{
			EXPECT_EQ(Reader->GetNumberValue(), 2.5);
		}
		else if (Event == EJsonReadEvent::Boolean)
		{
			EXPECT_FALSE(Reader->GetBoolValue());
		}
	}
	// A container's start carries the name it has in its parent, but its end carries none: "a"
	// appears at ArrayStart and is gone at ArrayEnd. The root and array elements have no name
	// either, even inside a named array. After the nested object closes, "c" shows that names
	// resume in the outer object.
	const std::vector<FSeen> Expected = {
		{EJsonReadEvent::ObjectStart, ""},
		{EJsonReadEvent::ArrayStart, "a"},
		{EJsonReadEvent::String, ""},
		{EJsonReadEvent::Number, ""},
		{EJsonReadEvent::ObjectStart, ""},
		{EJsonReadEvent::Null, "b"},
		{EJsonReadEvent::ObjectEnd, ""},
		{EJsonReadEvent::ArrayEnd, ""},
		{EJsonReadEvent::Boolean, "c"},
		{EJsonReadEvent::ObjectStart, "d"},
		{EJsonReadEvent::ObjectEnd, ""},
		{EJsonReadEvent::ObjectEnd, ""},
	};
	EXPECT_EQ(Seen.size(), Expected.size());
	// The size check above does not stop the test, so the loop runs to the shorter length. A
	// missing or extra event then still shows where the lists first part, without indexing past
	// either end.
	for (size_t Index = 0; Index < std::min(Seen.size(), Expected.size()); ++Index)
	{
		EXPECT_TRUE(Seen[Index] == Expected[Index]) << "event " << Index << ": " << static_cast<int>(Seen[Index].Event) << " '"
													<< Seen[Index].Name << "'";
	}
	EXPECT_TRUE(Reader->GetErrorText().IsEmpty());
}

TEST(JsonReaderTest, RootArrayIsReadButIsNoObject)
{
	// The text is well formed, so there is no error message, yet the read fails because the caller
	// asked for an object. Callers cannot take an empty error text as success.
	const JsonTest::FReadResult Result = JsonTest::Read(TEXT("[1, 2]"));
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Result.Error, "");
	EXPECT_FALSE(Result.Object.IsValid());

	// ReadDocument takes either kind of root. Kind tells which one was read: an array's elements
	// are in Items and Object stays unset.
	FJsonSerializer::StackState State;
	EXPECT_TRUE(FJsonSerializer::ReadDocument(MakeShared<FJsonStringReader>(FString(TEXT(" [1, \"a\"] \n"))), State));
	EXPECT_EQ(State.Kind, EJson::Array);
	// Stops the test on a wrong count, because the next check indexes the second element.
	ASSERT_EQ(State.Items.Num(), 2);
	EXPECT_EQ(State.Items[1]->AsString().ToUtf8(), "a");
	EXPECT_FALSE(State.Object.IsValid());
}

TEST(JsonReaderTest, AcceptedForms)
{
	const JsonTest::FReadResult Empty = JsonTest::Read(TEXT("{}"));
	ASSERT_TRUE(Empty.bOk);
	EXPECT_EQ(Empty.Object->Values.Num(), 0);

	for (const TCHAR* Text : {TEXT("{}  "), TEXT("\r\n\t {}\n\n\t\r "), TEXT("{\"a\":1}\n")})
	{
		EXPECT_TRUE(JsonTest::Read(Text).bOk) << FString(Text).ToUtf8();
	}

	// Forms beyond strict JSON that must keep working: a comma before a closing bracket, literals
	// in any letter case, and a member with no value before the closing brace. The numbers cover
	// an exponent, overflow, underflow and an integer too large for 64 signed bits.
	const JsonTest::FReadResult Result = JsonTest::Read(
		TEXT("{\"Trailing\": [1,], \"Upper\": TRUE, \"Mixed\": Null, \"False\": fAlSe, \"Num\": -0.5E+3,")
		TEXT(" \"Big\": 1e999, \"Tiny\": -1e-999, \"Int\": 12345678901234567890, \"Dropped\":}"));
	ASSERT_TRUE(Result.bOk) << Result.Error;
	const FJsonObject& Object = *Result.Object;
	const TArray<TSharedPtr<FJsonValue>>& Trailing = Object.GetArrayField(TEXT("Trailing"));
	// The trailing comma adds no null or empty element.
	ASSERT_EQ(Trailing.Num(), 1);
	EXPECT_EQ(Trailing[0]->AsNumber(), 1.0);
	EXPECT_TRUE(Object.HasTypedField(TEXT("Upper"), EJson::Boolean));
	EXPECT_TRUE(Object.GetBoolField(TEXT("Upper")));
	EXPECT_TRUE(Object.HasTypedField(TEXT("Mixed"), EJson::Null));
	EXPECT_TRUE(Object.HasTypedField(TEXT("False"), EJson::Boolean));
	EXPECT_FALSE(Object.GetBoolField(TEXT("False")));
	EXPECT_EQ(Object.GetNumberField(TEXT("Num")), -500.0);
	// A number too large for a double becomes infinity and is no error.
	EXPECT_EQ(Object.GetNumberField(TEXT("Big")), std::numeric_limits<double>::infinity());
	// Underflow gives zero. Negative zero compares equal to 0.0, so the sign is not checked here.
	EXPECT_EQ(Object.GetNumberField(TEXT("Tiny")), 0.0);
	// The value has more digits than a double can hold, so both sides are the nearest double and
	// not the exact integer.
	EXPECT_EQ(Object.GetNumberField(TEXT("Int")), 12345678901234567890.0);
	// A name and colon right before the brace: the brace closes the object there.
	EXPECT_FALSE(Object.HasField(TEXT("Dropped")));
	// Nine names are written and eight are stored, the one without a value being left out.
	EXPECT_EQ(Object.Values.Num(), 8);
}

TEST(JsonReaderTest, StringEscapes)
{
	// Doubled backslashes reach the reader as escapes to decode. In "raw" the tab, line feed and
	// U+0001 are single escapes that the compiler resolves, so the reader meets the control
	// characters themselves and must keep them.
	const JsonTest::FReadResult Result = JsonTest::Read(
		TEXT("{\"e\": \"\\u00e9\\u00E9\", \"all\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"pair\": \"\\ud83d\\ude00\",")
		TEXT(" \"lone\": \"a\\ud800b\", \"raw\": \"tab\tand\nline\u0001\", \"\\u0041\": 1}"));
	ASSERT_TRUE(Result.bOk) << Result.Error;
	const FJsonObject& Object = *Result.Object;
	EXPECT_EQ(Object.GetStringField(TEXT("e")).View(), u"\u00e9\u00e9");
	EXPECT_EQ(Object.GetStringField(TEXT("all")).View(), u"\"\\/\b\f\n\r\t");
	// The two escapes join into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
	EXPECT_EQ(Object.GetStringField(TEXT("pair")).View(), u"\U0001F600");
	// A surrogate without its partner is kept as it is. The expected text is listed unit by unit
	// because a literal cannot spell a lone surrogate, and units are compared because UTF-8 has no
	// form for one.
	EXPECT_EQ(Object.GetStringField(TEXT("lone")).View(), (std::u16string{u'a', 0xD800, u'b'}));
	EXPECT_EQ(Object.GetStringField(TEXT("raw")).View(), u"tab\tand\nline\u0001");
	// Escapes are decoded in member names too, so the member is found under the plain letter.
	EXPECT_TRUE(Object.HasField(TEXT("A")));
}

TEST(JsonReaderTest, RepeatedNamesGoThroughSetField)
{
	// Names match without regard to case, so "A" meets the slot of "a" and three members become
	// two.
	const JsonTest::FReadResult Result = JsonTest::Read(TEXT("{\"a\": 1, \"b\": 2, \"A\": 3}"));
	ASSERT_TRUE(Result.bOk);
	ASSERT_EQ(Result.Object->Values.Num(), 2);
	// The later value replaces the earlier one in its slot.
	auto It = Result.Object->Values.begin();
	// The slot keeps its place and the first spelling of its name; only the value is replaced.
	EXPECT_EQ(It->Key.ToUtf8(), "a");
	EXPECT_EQ(It->Value->AsNumber(), 3.0);
	++It;
	EXPECT_EQ(It->Key.ToUtf8(), "b");
}

TEST(JsonReaderTest, ReaderKeepsItsOwnCopyOfTheText)
{
	// Declared outside the block so that the reader outlives the string it was made from.
	TSharedPtr<FJsonStringReader> Reader;
	{
		FString Text = TEXT("{\"Name\": \"Value\"}");
		Reader = MakeShared<FJsonStringReader>(Text);
		// Overwrites the caller's string, which is then destroyed at the brace. A reader still
		// pointing into it would not find the member below.
		Text = TEXT("garbage garbage garbage");
	}
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::ReadObject(Reader.ToSharedRef(), Object));
	EXPECT_EQ(Object->GetStringField(TEXT("Name")).ToUtf8(), "Value");
}

TEST(JsonReaderTest, LongStringsAndNumbers)
{
	// Longer than the reader's inline room, with escapes at both ends.
	const FString Long = JsonTest::Repeat(TEXT("0123456789"), 5000);
	// The string is 50000 digits between two escapes, so the long run must survive next to decoded
	// units. The number is a 1 with 400 zeros, beyond the largest double of about 1.8e308. The
	// short member "t" shows that reading goes on at the right place afterwards.
	const JsonTest::FReadResult Result = JsonTest::Read(
		FString(TEXT("{\"s\": \"\\n")) + Long + TEXT("\\t\", \"n\": 1") + JsonTest::Repeat(TEXT("0"), 400) + TEXT(", \"t\": \"x\"}"));
	ASSERT_TRUE(Result.bOk) << Result.Error;
	EXPECT_EQ(Result.Object->GetStringField(TEXT("s")).View(), u"\n" + std::u16string(Long.View()) + u"\t");
	EXPECT_EQ(Result.Object->GetNumberField(TEXT("n")), std::numeric_limits<double>::infinity());
	EXPECT_EQ(Result.Object->GetStringField(TEXT("t")).ToUtf8(), "x");
}

TEST(JsonReaderTest, DeepNestingReadsWithoutRecursion)
{
	JsonTest::RunOnSmallStack([]
	{
		// One nested call per level would mean 100000 frames. The trees are also destroyed inside
		// this lambda, so tearing them down must not recurse per level either.
		constexpr int32 Depth = 100000;
		const FString Text = FString(TEXT("{\"a\": ")) + JsonTest::Repeat(TEXT("["), Depth) + JsonTest::Repeat(TEXT("]"), Depth) + TEXT("}");
		JsonTest::FReadResult Result = JsonTest::Read(Text);
		ASSERT_TRUE(Result.bOk) << Result.Error;
		int32 Levels = 0;
		const FJsonValue* Value = Result.Object->TryGetField(TEXT("a")).Get();
		// Walks down by loop for the same reason. The innermost array is empty but still counted
		// before the walk ends, so [[]] gives 2 and Levels equals Depth. Result owns the tree, so
		// raw pointers are enough.
		while (Value && Value->Type == EJson::Array)
		{
			++Levels;
			Value = Value->AsArray().IsEmpty() ? nullptr : Value->AsArray()[0].Get();
		}
		EXPECT_EQ(Levels, Depth);

		// The same depth of objects, and a deep failure that drops it all.
		const FString Objects = JsonTest::Repeat(TEXT("{\"k\":"), Depth) + TEXT("1") + JsonTest::Repeat(TEXT("}"), Depth);
		EXPECT_TRUE(JsonTest::Read(Objects).bOk);
		const JsonTest::FReadResult Broken = JsonTest::Read(JsonTest::Repeat(TEXT("{\"k\":["), Depth) + TEXT("1,,"));
		// Each repeat is 6 units, and the second comma is the third unit after them: 6 * 100000 +
		// 3 = 600003.
		EXPECT_EQ(Broken.Error, "Unknown Error Occurred Line: 1 Ch: " + std::to_string(6 * Depth + 3));
	});
}

TEST(JsonReaderTest, TheEndOfTheDocumentLeavesTheEventAndAFailedReadLeavesTheObject)
{
	// After the root closes (trailing whitespace included) the next read
	// reports no event and leaves the caller's variable as it was.
	TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(FString(TEXT("{} \n\t")));
	// Null serves as a marker, as this text has no null value that could produce it.
	EJsonReadEvent Event = EJsonReadEvent::Null;
	ASSERT_TRUE(Reader->ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::ObjectStart);
	ASSERT_TRUE(Reader->ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::ObjectEnd);
	// Set back to the marker, or an untouched variable could not be told from a second ObjectEnd.
	Event = EJsonReadEvent::Null;
	EXPECT_FALSE(Reader->ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::Null);
	EXPECT_TRUE(Reader->GetErrorText().IsEmpty());

	// ReadObject sets its output only when it succeeds with an object root.
	const TSharedPtr<FJsonObject> Before = MakeShared<FJsonObject>();
	// Three ways to fail: a sound document with the wrong root, a syntax error inside an object,
	// and no text at all.
	for (const TCHAR* Text : {TEXT("[1]"), TEXT("{\"a\" 1}"), TEXT("")})
	{
		TSharedPtr<FJsonObject> Object = Before;
		EXPECT_FALSE(FJsonSerializer::ReadObject(MakeShared<FJsonStringReader>(FString(Text)), Object)) << FString(Text).ToUtf8();
		// Compares the pointers, so replacing the object with another empty one would fail too.
		EXPECT_EQ(Object.Get(), Before.Get()) << FString(Text).ToUtf8();
	}
}

// Each value getter belongs right after its own event; elsewhere it fails its check.
TEST(JsonReaderDeathTest, ValueGettersNeedTheirToken)
{
	// Stops on the array's start, an event that none of the three getters accepts. Returning the
	// shared reference keeps the reader alive until the getter has run.
	const auto AfterFirstEvent = []
	{
		TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(FString(TEXT("[1]")));
		EJsonReadEvent Event;
		Reader->ReadNextEvent(Event);
		return Reader;
	};
	EXPECT_DEATH(AfterFirstEvent()->GetStringValue(), "CurrentToken == EJsonToken::String");
	EXPECT_DEATH(AfterFirstEvent()->GetNumberValue(), "CurrentToken == EJsonToken::Number");
	// The pattern only has to occur somewhere in the output, so it may be just a part of the
	// failed condition.
	EXPECT_DEATH(AfterFirstEvent()->GetBoolValue(), "CurrentToken == EJsonToken::True");
}
