// The pretty writer's exact layout, escapes and number texts, and writing trees
// through the serializer.

#include "Serialization/JsonSerializer.h"

#include "../JsonTestHelpers.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace
{
	// Runs the operations on a fresh string writer and returns the finished text.
	std::u16string WriteWith(const std::function<void(FPrettyJsonWriter&)>& Operations, int32 IndentLevel = 0)
	{
		// The text reaches Text when FinishWriter runs, so it is read only after that call. The
		// expectation also fails operations that leave an object or array open, or that write a
		// bare root scalar, since FinishWriter returns false for those.
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, IndentLevel);
		Operations(*Writer);
		EXPECT_TRUE(Writer->FinishWriter());
		return std::u16string(Text.View());
	}

	// One row of the layout table: the calls to make and the exact text they must give.
	// Description is printed only when the row fails.
	struct FLayoutCase
	{
		const char* Description;
		std::function<void(FPrettyJsonWriter&)> Operations;
		std::u16string Text;
	};
}

// The rows together pin down how values share lines. In an array, a number, bool or null stays on
// the line after the opening bracket or after another such value, and starts a new line after a
// string, object or array. Strings, objects and nested arrays start their own line. The closing
// bracket follows the last value by the same rule, so [ 1, 2 ] closes on its line and an array of
// strings closes on the next one.
TEST(JsonWriterTest, LayoutTable)
{
	const FLayoutCase Cases[] = {
		{"fresh project descriptor",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.WriteMember(TEXT("FileVersion"), 3);
				// An empty FString and an empty literal must give the same text, a pair of quotes.
				W.WriteMember(TEXT("EngineAssociation"), FString());
				W.WriteMember(TEXT("Category"), TEXT(""));
				W.WriteMember(TEXT("Description"), FString());
				W.EndObject();
			},
			u"{\n\t\"FileVersion\": 3,\n\t\"EngineAssociation\": \"\",\n\t\"Category\": \"\",\n\t\"Description\": \"\"\n}"},
		{"empty root object spans two lines", [](FPrettyJsonWriter& W) { W.BeginObject(); W.EndObject(); }, u"{\n}"},
		{"member holding an empty object",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginObject(TEXT("Nested"));
				// An empty object still takes two lines, unlike an empty array, which is written
				// as [] on the line of its key.
				W.EndObject();
				W.EndObject();
			},
			u"{\n\t\"Nested\":\n\t{\n\t}\n}"},
		{"member objects two deep",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginObject(TEXT("A"));
				W.BeginObject(TEXT("B"));
				W.WriteMember(TEXT("C"), true);
				W.EndObject();
				W.WriteMemberNull(TEXT("D"));
				W.EndObject();
				W.EndObject();
			},
			u"{\n\t\"A\":\n\t{\n\t\t\"B\":\n\t\t{\n\t\t\t\"C\": true\n\t\t},\n\t\t\"D\": null\n\t}\n}"},
		{"array member of strings",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginArray(TEXT("Names"));
				W.WriteElement(TEXT("a"));
				W.WriteElement(FString(TEXT("b")));
				W.EndArray();
				W.EndObject();
			},
			u"{\n\t\"Names\": [\n\t\t\"a\",\n\t\t\"b\"\n\t]\n}"},
		{"empty array member",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginArray(TEXT("Names"));
				W.EndArray();
				W.WriteMember(TEXT("After"), false);
				W.EndObject();
			},
			u"{\n\t\"Names\": [],\n\t\"After\": false\n}"},
		{"array member of numbers",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginArray(TEXT("Numbers"));
				W.WriteElement(1.0);
				W.WriteElement(2.0);
				W.EndArray();
				W.EndObject();
			},
			u"{\n\t\"Numbers\": [ 1, 2 ]\n}"},
		{"array of every element kind",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginArray(TEXT("M"));
				W.WriteElement(1.0);
				W.WriteElement(TEXT("a"));
				W.WriteElement(true);
				// Inside an array, objects and arrays are begun without a name. The same calls
				// directly inside an object fail a check, as the misuse test shows.
				W.BeginObject();
				W.WriteMember(TEXT("k"), 0.5);
				W.EndObject();
				W.BeginArray();
				W.EndArray();
				// This null follows an array, so it starts a new line. The false after it follows
				// a null and stays on that line, and so does the closing bracket.
				W.WriteElementNull();
				W.WriteElement(false);
				W.EndArray();
				W.EndObject();
			},
			u"{\n\t\"M\": [ 1,\n\t\t\"a\",\n\t\ttrue,\n\t\t{\n\t\t\t\"k\": 0.5\n\t\t},\n\t\t[],\n\t\tnull, false ]\n}"},
		{"array ending with an object",
			[](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.BeginArray(TEXT("Modules"));
				W.BeginObject();
				W.WriteMember(TEXT("Name"), TEXT("Core"));
				W.EndObject();
				W.BeginObject();
				W.EndObject();
				W.EndArray();
				W.EndObject();
			},
			u"{\n\t\"Modules\": [\n\t\t{\n\t\t\t\"Name\": \"Core\"\n\t\t},\n\t\t{\n\t\t}\n\t]\n}"},
		{"root array of scalars", [](FPrettyJsonWriter& W)
			{
				W.BeginArray();
				W.WriteElement(1.0);
				W.WriteElementNull();
				W.EndArray();
			},
			u"[ 1, null ]"},
		{"nested arrays", [](FPrettyJsonWriter& W)
			{
				W.BeginArray();
				W.BeginArray();
				W.WriteElement(1.0);
				W.EndArray();
				W.BeginArray();
				W.WriteElement(TEXT("x"));
				W.EndArray();
				W.EndArray();
			},
			u"[\n\t[ 1 ],\n\t[\n\t\t\"x\"\n\t]\n]"},
		{"two root objects in a row", [](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				W.EndObject();
				// The root may hold more than one object. They are parted by a comma and a
				// newline, and FinishWriter still returns true because nothing is left open.
				W.BeginObject();
				W.EndObject();
			},
			u"{\n},\n{\n}"},
		{"escapes", [](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				// Quotes, backslashes and units below 0x20 are escaped, with the short form where
				// there is one. The slash, U+007F, U+00E9 and the lone surrogate 0xD800 go out as
				// they are.
				W.WriteMember(TEXT("Description"), TEXT("tab\t quote\" \u0001 \u00e9 / back\\slash\b\f\n\r\u001f\u007f\xD800"));
				// Member names go through the same escaping as values, otherwise this quote would
				// end the name early.
				W.WriteMember(TEXT("na\"me"), 1);
				W.EndObject();
			},
			u"{\n\t\"Description\": \"tab\\t quote\\\" \\u0001 \u00e9 / back\\\\slash\\b\\f\\n\\r\\u001f\u007f\xD800\",\n\t\"na\\\"me\": 1\n}"},
		{"32-bit integers", [](FPrettyJsonWriter& W)
			{
				W.BeginObject();
				// The lowest int32 has no positive counterpart in 32 bits, so a writer that
				// negates first and then prints the digits would overflow here.
				W.WriteMember(TEXT("Min"), std::numeric_limits<int32>::min());
				W.WriteMember(TEXT("Zero"), 0);
				W.EndObject();
			},
			u"{\n\t\"Min\": -2147483648,\n\t\"Zero\": 0\n}"},
	};
	for (const FLayoutCase& Case : Cases)
	{
		// Both sides are turned into UTF-8 so that a mismatch is printed as readable text.
		EXPECT_EQ(FString(WriteWith(Case.Operations)).ToUtf8(), FString(Case.Text).ToUtf8()) << Case.Description;
	}
}

// Each value kind as callers naturally spell it: a null pointer is null, an
// integer element a number, 8-bit text a string (not the bool a pointer
// would otherwise become).
TEST(JsonWriterTest, ValuesAsCallersSpellThem)
{
	const std::u16string Text = WriteWith(
		[](FPrettyJsonWriter& W)
		{
			W.BeginObject();
			W.WriteMember(TEXT("Null"), nullptr);
			// The bytes C3 A9 are U+00E9 in UTF-8. Getting the same two bytes back from ToUtf8
			// shows that 8-bit text is decoded as UTF-8 and not widened byte by byte.
			W.WriteMember(TEXT("Narrow"), "caf\xC3\xA9");
			W.BeginArray(TEXT("Items"));
			W.WriteElement(1);
			W.WriteElement(2);
			W.WriteElement(nullptr);
			W.WriteElement("x");
			W.EndArray();
			W.EndObject();
		});
	EXPECT_EQ(FString(Text).ToUtf8(), "{\n\t\"Null\": null,\n\t\"Narrow\": \"caf\xC3\xA9\",\n\t\"Items\": [ 1, 2, null,\n\t\t\"x\"\n\t]\n}");

	// The serializer takes the writer through a reference to its base too
	// (whose template arguments are the defaults).
	static_assert(std::is_same_v<TJsonWriter<>, TJsonWriter<char16_t, TPrettyJsonPrintPolicy<char16_t>>>);
	static_assert(std::is_same_v<TJsonStringWriter<>, TJsonStringWriter<TPrettyJsonPrintPolicy<char16_t>>>);
	static_assert(std::is_same_v<TJsonReader<>, TJsonReader<char16_t>>);
	FString Written;
	const TSharedRef<TJsonWriter<>> Writer = CreateStringWriter(&Written);
	TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("A"), 1);
	Writer->BeginObject();
	// The last argument is false because the root object is still open here. With the default the
	// call would return false, as in WriteNamedValueWritesOneMember.
	EXPECT_TRUE(FJsonSerializer::WriteNamedValue(MakeShared<FJsonValueObject>(Object.ToSharedPtr()), TEXT("Inner"), Writer, false));
	Writer->EndObject();
	EXPECT_TRUE(Writer->FinishWriter());
	EXPECT_EQ(Written.ToUtf8(), "{\n\t\"Inner\":\n\t{\n\t\t\"A\": 1\n\t}\n}");
	FString Whole;
	// WriteObject finishes the writer itself: Whole is complete with no call to FinishWriter.
	EXPECT_TRUE(FJsonSerializer::WriteObject(Object, TSharedRef<FPrettyJsonWriter>(CreateStringWriter(&Whole))));
	EXPECT_EQ(Whole.ToUtf8(), "{\n\t\"A\": 1\n}");
}

TEST(JsonWriterTest, InitialIndentLevelShiftsEveryLine)
{
	const std::u16string Text = WriteWith(
		[](FPrettyJsonWriter& W)
		{
			W.BeginObject();
			W.WriteMember(TEXT("A"), 1);
			W.EndObject();
		},
		1);
	// The opening brace gets no tabs, as the level applies from the second line on. With level 1
	// the member is at 1 + 1 = 2 tabs and the closing brace at 1.
	EXPECT_EQ(FString(Text).ToUtf8(), "{\n\t\t\"A\": 1\n\t}");
}

TEST(JsonWriterTest, RootScalarHasNothingBeforeIt)
{
	FString Text;
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	Writer->WriteElement(TEXT("alone"));
	// The result is left unchecked because a root scalar does not count as a complete document.
	// The text is delivered all the same.
	Writer->FinishWriter();
	EXPECT_EQ(Text.ToUtf8(), "\"alone\"");
}

TEST(JsonWriterTest, DoublesAreWrittenLikePrintfWithSeventeenDigits)
{
	// The values sit at the edges of the format: negative zero, the smallest subnormal and normal
	// doubles, the largest double, and both sides of the switch to an exponent. 1e16 has 17 digits
	// and is written out in full, while 100000000000000000.0 becomes 1e+17.
	const double Values[] = {0.1, 3.0, 1.5, -0.0, 1e21, 1e300, 5e-324, 2.2250738585072014e-308, 123456789.0,
		1.7976931348623157e308, -2.0 / 3.0, 1e-7, 100000000000000000.0, 99999999999999984.0, 1e16, -42.0, 4503599627370497.0,
		-9007199254740993.0};
	for (const double Value : Values)
	{
		char Expected[64];
		// Seventeen significant digits are enough to tell any two doubles apart, so the text reads
		// back as the same value. The longest such text has 24 characters, for example
		// -2.2250738585072014e-308, so the buffer has room to spare.
		std::snprintf(Expected, sizeof(Expected), "%.17g", Value);
		const std::u16string Text = WriteWith(
			[Value](FPrettyJsonWriter& W)
			{
				W.BeginArray();
				W.WriteElement(Value);
				W.EndArray();
			});
		EXPECT_EQ(FString(Text).ToUtf8(), std::string("[ ") + Expected + " ]");
	}

	// Values without a "%.17g" form JSON can read: infinities come back as
	// infinities, NaN as null.
	FJsonObject Special;
	Special.SetNumberField(TEXT("Up"), std::numeric_limits<double>::infinity());
	Special.SetNumberField(TEXT("Down"), -std::numeric_limits<double>::infinity());
	Special.SetNumberField(TEXT("NaN"), std::numeric_limits<double>::quiet_NaN());
	const FString SpecialText = JsonTest::Write(MakeShared<FJsonObject>(Special));
	// JSON has no word for infinity, but 1e+999 is a well-formed number. It lies beyond the
	// largest double, about 1.8e308, so reading it gives infinity again.
	EXPECT_EQ(SpecialText.ToUtf8(), "{\n\t\"Up\": 1e+999,\n\t\"Down\": -1e+999,\n\t\"NaN\": null\n}");
	const JsonTest::FReadResult Back = JsonTest::Read(SpecialText);
	ASSERT_TRUE(Back.bOk) << Back.Error;
	EXPECT_EQ(Back.Object->GetNumberField(TEXT("Up")), std::numeric_limits<double>::infinity());
	EXPECT_EQ(Back.Object->GetNumberField(TEXT("Down")), -std::numeric_limits<double>::infinity());

	FJsonObject Object;
	Object.SetNumberField(TEXT("Value"), 0.1);
	EXPECT_EQ(JsonTest::Write(MakeShared<FJsonObject>(Object)).ToUtf8(), "{\n\t\"Value\": 0.10000000000000001\n}");
}

TEST(JsonWriterTest, FinishWriterTellsWhetherTheDocumentIsComplete)
{
	FString Text = TEXT("untouched");
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	// With nothing written the document counts as complete, and the target's old text is replaced
	// by an empty one.
	EXPECT_TRUE(Writer->FinishWriter());
	EXPECT_EQ(Text.ToUtf8(), "");

	Writer->BeginObject();
	Writer->WriteMember(TEXT("A"), true);
	// Overwriting the target between calls shows that FinishWriter stores the whole text so far,
	// not just what was added since the last call. It does so even when it returns false for an
	// open object.
	Text = TEXT("untouched");
	EXPECT_FALSE(Writer->FinishWriter());
	EXPECT_EQ(Text.ToUtf8(), "{\n\t\"A\": true");

	// Finishing does not end the writer: the object left open can still be closed, and a repeated
	// FinishWriter gives the same text without adding to it.
	Writer->EndObject();
	EXPECT_TRUE(Writer->FinishWriter());
	EXPECT_EQ(Text.ToUtf8(), "{\n\t\"A\": true\n}");
	EXPECT_TRUE(Writer->FinishWriter());
	EXPECT_EQ(Text.ToUtf8(), "{\n\t\"A\": true\n}");

	FString Other;
	const TSharedRef<FPrettyJsonStringWriter> Scalar = CreateStringWriter(&Other);
	Scalar->WriteElement(1.0);
	// A scalar at the root is written but is not taken for a complete document, so the result is
	// false although nothing is open.
	EXPECT_FALSE(Scalar->FinishWriter());
}

TEST(JsonWriterTest, SerializerWritesTreesInMemberOrder)
{
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetNumberField(TEXT("FileVersion"), 3);
	Root->SetStringField(TEXT("Removed"), TEXT("x"));
	// A number kept as a string is written without quotes, so it shares the line with the number
	// before it.
	Root->SetArrayField(TEXT("Numbers"), {MakeShared<FJsonValueNumber>(1.0), MakeShared<FJsonValueNumberString>(FString(TEXT("2")))});
	TSharedRef<FJsonObject> Module = MakeShared<FJsonObject>();
	Module->SetStringField(TEXT("Name"), TEXT("Core"));
	Module->SetBoolField(TEXT("Enabled"), true);
	// A null pointer in the array is written as null and is not skipped, so the elements after it
	// would keep their positions.
	Root->SetArrayField(TEXT("Modules"), {MakeShared<FJsonValueObject>(Module.ToSharedPtr()), nullptr});
	Root->SetObjectField(TEXT("Empty"), MakeShared<FJsonObject>());
	Root->SetField(TEXT(""), MakeShared<FJsonValueNull>());
	Root->RemoveField(TEXT("Removed"));
	// Takes the freed slot, so it is printed second.
	Root->SetStringField(TEXT("Second"), TEXT("s"));

	EXPECT_EQ(JsonTest::Write(Root).ToUtf8(),
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"Second\": \"s\",\n"
		"\t\"Numbers\": [ 1, 2 ],\n"
		"\t\"Modules\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Core\",\n"
		"\t\t\t\"Enabled\": true\n"
		"\t\t},\n"
		"\t\tnull ],\n"
		"\t\"Empty\":\n"
		"\t{\n"
		"\t},\n"
		"\t\"\": null\n"
		"}");
}

TEST(JsonWriterTest, WriteNamedValueWritesOneMember)
{
	FString Text;
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	Writer->BeginObject();
	TSharedRef<FJsonObject> Steps = MakeShared<FJsonObject>();
	Steps->SetArrayField(TEXT("Linux"), {MakeShared<FJsonValueString>(FString(TEXT("make")))});
	// The member is written, as the expected text below shows, yet the default call returns false
	// because the root object is still open. Passing false as the last argument makes the result
	// tell only about the value.
	EXPECT_FALSE(FJsonSerializer::WriteNamedValue(MakeShared<FJsonValueObject>(Steps.ToSharedPtr()), TEXT("PreBuildSteps"), *Writer));
	EXPECT_TRUE(FJsonSerializer::WriteNamedValue(MakeShared<FJsonValueNumber>(2.0), TEXT("Count"), *Writer, false));
	Writer->EndObject();
	EXPECT_TRUE(Writer->FinishWriter());
	EXPECT_EQ(Text.ToUtf8(), "{\n\t\"PreBuildSteps\":\n\t{\n\t\t\"Linux\": [\n\t\t\t\"make\"\n\t\t]\n\t},\n\t\"Count\": 2\n}");
}

namespace
{
	// Carries any kind, even one that no value class has, so the tests can reach the serializer's
	// handling of kinds it cannot print.
	class FStrangeValue : public FJsonValue
	{
	public:
		explicit FStrangeValue(EJson InType) { Type = InType; }
	};
}

TEST(JsonWriterDeathTest, UnknownKindIsFatal)
{
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	// 42 stands for no kind of value. EJson::None is a named kind that still cannot be printed,
	// and it stops with a message of its own.
	Root->SetField(TEXT("Odd"), MakeShared<FStrangeValue>(static_cast<EJson>(42)));
	EXPECT_DEATH(JsonTest::Write(Root), "Could not print Json Value, unrecognized type.");

	TSharedRef<FJsonObject> NoKind = MakeShared<FJsonObject>();
	NoKind->SetField(TEXT("None"), MakeShared<FStrangeValue>(EJson::None));
	EXPECT_DEATH(JsonTest::Write(NoKind), "EJson::None");
}

// Each line breaks one rule of call order and expects the text of the check that stops it: a
// member or an end with nothing open, a nameless value, object or array inside an object, and an
// end that does not match what was begun. Each statement dies in a child process, so the test
// itself goes on.
TEST(JsonWriterDeathTest, MisuseFailsAChecks)
{
	EXPECT_DEATH(WriteWith([](FPrettyJsonWriter& W) { W.WriteMember(TEXT("A"), true); }), "Stack");
	EXPECT_DEATH(WriteWith([](FPrettyJsonWriter& W) { W.BeginObject(); W.WriteElement(1.0); }), "CanWriteValueWithoutIdentifier");
	EXPECT_DEATH(WriteWith([](FPrettyJsonWriter& W) { W.BeginObject(); W.BeginObject(); }), "CanWriteObjectWithoutIdentifier");
	EXPECT_DEATH(WriteWith([](FPrettyJsonWriter& W) { W.BeginObject(); W.BeginArray(); }), "CanWriteObjectWithoutIdentifier");
	EXPECT_DEATH(WriteWith([](FPrettyJsonWriter& W) { W.BeginObject(); W.EndArray(); }), "EJson::Array");
	EXPECT_DEATH(WriteWith([](FPrettyJsonWriter& W) { W.EndObject(); }), "Stack");
}

namespace
{
	// The escaping rules spelled out one unit at a time.
	std::u16string ReferenceQuoted(const std::u16string& Text)
	{
		std::u16string Out = u"\"";
		for (const char16_t Unit : Text)
		{
			switch (Unit)
			{
			case u'"': Out += u"\\\""; break;
			case u'\\': Out += u"\\\\"; break;
			case 0x08: Out += u"\\b"; break;
			case 0x09: Out += u"\\t"; break;
			case 0x0A: Out += u"\\n"; break;
			case 0x0C: Out += u"\\f"; break;
			case 0x0D: Out += u"\\r"; break;
			default:
				if (Unit < 0x20)
				{
					static const char16_t Hex[] = u"0123456789abcdef";
					Out += u"\\u00";
					Out += Hex[Unit >> 4];
					Out += Hex[Unit & 0xF];
				}
				else
				{
					Out += Unit;
				}
			}
		}
		return Out + u"\"";
	}
}

TEST(JsonWriterTest, EscapesAtEveryPositionOfStringsOfEveryLength)
{
	// Strings up to 40 units, mostly plain with units to escape scattered in,
	// so every run length and every escape position around the writer's
	// eight-unit blocks comes up.
	const char16_t Alphabet[] = {u'a', u'b', u'\u00e9', 0xD800, u'/', u'"', u'\\', u'\n', 0x01, 0x1F, u' '};
	// A fixed seed makes each run produce the same strings, so the length and round printed on
	// failure are enough to find the case again.
	uint32 Seed = 12345;
	for (int32 Length = 0; Length <= 40; ++Length)
	{
		for (int32 Round = 0; Round < 40; ++Round)
		{
			std::u16string Text;
			for (int32 Index = 0; Index < Length; ++Index)
			{
				Seed = Seed * 1103515245u + 12345u;
				// The upper bits are used because the low bits of such a generator repeat after
				// short periods. The unsigned product above wraps by definition.
				const uint32 Pick = (Seed >> 16) % 40;
				// A pick below 11 takes that entry, and the rest fall on the first three plain
				// units: 8 gives 0x01, and 38 gives 38 % 3 = 2, U+00E9. Entries 5 to 9 need
				// escaping, so about 5 in 40 units do, one per block of eight on average.
				Text += Alphabet[Pick < 5 ? Pick : (Pick < 11 ? Pick : Pick % 3)];
			}
			const std::u16string Written = WriteWith(
				[&Text](FPrettyJsonWriter& W)
				{
					W.BeginArray();
					W.WriteElement(FString(Text));
					W.EndArray();
				});
			// The UTF-16 texts are compared directly, so a lone surrogate has to match unit for
			// unit. UTF-8 is used only for the message.
			ASSERT_TRUE(Written == u"[\n\t" + ReferenceQuoted(Text) + u"\n]")
				<< "length " << Length << ", round " << Round << ": " << FString(Written).ToUtf8();
		}
	}
}

namespace
{
	// {"Deep": [[[ ... ]]]} with Depth arrays.
	TSharedRef<FJsonObject> DeeplyNested(int32 Depth)
	{
		// Built from the innermost array outwards, in a loop, so building needs no recursion. This
		// empty array is already one level, so the loop starts at 1 and a Depth of 1 gives
		// {"Deep": []}.
		TSharedPtr<FJsonValue> Value = MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>());
		for (int32 Level = 1; Level < Depth; ++Level)
		{
			Value = MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>({Value}));
		}
		TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
		Root->SetField(TEXT("Deep"), Value);
		return Root;
	}
}

// Indentation makes deep nesting quadratic: 30 000 levels would be 450
// million tabs. Past its budget the writer stops, drops the text and says
// so, and the serializer does not walk the rest of the tree.
TEST(JsonWriterTest, BudgetStopsTheTextOfDeepNesting)
{
	FString Text(TEXT("previous"));
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	Writer->SetBudget(1 << 20);
	EXPECT_FALSE(FJsonSerializer::WriteObject(DeeplyNested(30000), Writer));
	EXPECT_TRUE(Writer->IsOverBudget());
	// The target is emptied too, so a caller finds neither its previous text nor a part of the new
	// one.
	EXPECT_TRUE(Text.IsEmpty());
	EXPECT_FALSE(Writer->FinishWriter());

	// Within budget the text is the same as without one.
	const TSharedRef<FJsonObject> Shallow = DeeplyNested(40);
	const FString Unlimited = JsonTest::Write(Shallow);
	FString Budgeted;
	const TSharedRef<FPrettyJsonStringWriter> Limited = CreateStringWriter(&Budgeted);
	Limited->SetBudget(Unlimited.Len() * 8);
	EXPECT_TRUE(FJsonSerializer::WriteObject(Shallow, Limited));
	EXPECT_FALSE(Limited->IsOverBudget());
	EXPECT_TRUE(Budgeted.Equals(Unlimited, ESearchCase::CaseSensitive));

	// Writes after the budget was passed keep memory bounded and change nothing.
	FString Manual;
	const TSharedRef<FPrettyJsonStringWriter> Small = CreateStringWriter(&Manual);
	// Each member line takes about 40 units, so the text outgrows this budget by the second member
	// at the latest and nearly all of the loop runs past it.
	Small->SetBudget(64);
	Small->BeginObject();
	for (int32 Index = 0; Index < 100000; ++Index)
	{
		Small->WriteMember(TEXT("Member"), TEXT("some text that takes room"));
	}
	Small->EndObject();
	EXPECT_TRUE(Small->IsOverBudget());
	// The object was closed properly, so false here comes from the budget alone.
	EXPECT_FALSE(Small->FinishWriter());
	EXPECT_TRUE(Manual.IsEmpty());
}
