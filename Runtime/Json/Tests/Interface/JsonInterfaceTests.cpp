// The document model, the reader and the pretty writer as their callers write
// them: values made with MakeShared and MakeShareable, members set and read
// through literals, readers and writers held through shared references of
// their own class or of the class they derive from, and the serializer called
// with each of those.

// The reader, the writer and the serializer's headers bring the document model
// and the token and policy types with them.
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace
{
	// Declared without a body and used inside decltype alone, where nothing is run. It names an
	// lvalue of any type without constructing one, which parameters taken by non-const reference
	// need.
	template <typename T>
	T& Lvalue();

	using FValues = TArray<TSharedPtr<FJsonValue>>;
	using FPrettyWriter = TJsonWriter<char16_t, TPrettyJsonPrintPolicy<char16_t>>;
	using FStringWriter = TJsonStringWriter<TPrettyJsonPrintPolicy<char16_t>>;

	// The template names with their defaults name the one reader and writer.
	static_assert(std::is_same_v<TJsonReader<>, TJsonReader<char16_t>>);
	// Callers may spell the writer with or without its default arguments. If a default changed,
	// the spellings would become unrelated types and shared references to them would no longer
	// convert.
	static_assert(std::is_same_v<TJsonWriter<>, FPrettyWriter>);
	static_assert(std::is_same_v<TJsonWriter<char16_t>, FPrettyWriter>);
	static_assert(std::is_same_v<TJsonStringWriter<>, FStringWriter>);
	// The string reader and string writer can be passed wherever their base is expected, as the
	// tests below do.
	static_assert(std::is_base_of_v<TJsonReader<char16_t>, FJsonStringReader>);
	static_assert(std::is_base_of_v<FPrettyWriter, FStringWriter>);
	// Readers and writers are held through references to their base, so calls must be able to
	// reach the derived class.
	static_assert(std::is_polymorphic_v<TJsonReader<char16_t>> && std::is_polymorphic_v<FPrettyWriter>);

	// Kinds, tokens and read events, numbered as stored.
	static_assert(static_cast<int>(EJson::None) == 0 && static_cast<int>(EJson::Null) == 1 && static_cast<int>(EJson::String) == 2);
	// The numbers are pinned so that reordering or inserting an enumerator stops the build instead
	// of silently changing stored values.
	static_assert(static_cast<int>(EJson::Number) == 3 && static_cast<int>(EJson::Boolean) == 4);
	static_assert(static_cast<int>(EJson::Array) == 5 && static_cast<int>(EJson::Object) == 6);
	// Tokens and read events are also fixed at four bytes, which keeps the layout of anything that
	// stores them.
	static_assert(sizeof(EJsonToken) == 4 && sizeof(EJsonReadEvent) == 4);
	static_assert(static_cast<int32>(EJsonToken::None) == 0 && static_cast<int32>(EJsonToken::Comma) == 1);
	static_assert(static_cast<int32>(EJsonToken::ObjectOpen) == 2 && static_cast<int32>(EJsonToken::ObjectClose) == 3);
	static_assert(static_cast<int32>(EJsonToken::ArrayOpen) == 4 && static_cast<int32>(EJsonToken::ArrayClose) == 5);
	static_assert(static_cast<int32>(EJsonToken::Colon) == 6 && static_cast<int32>(EJsonToken::String) == 7);
	static_assert(static_cast<int32>(EJsonToken::Number) == 8 && static_cast<int32>(EJsonToken::True) == 9);
	static_assert(static_cast<int32>(EJsonToken::False) == 10 && static_cast<int32>(EJsonToken::Null) == 11);
	static_assert(static_cast<int32>(EJsonToken::MemberKey) == 12);
	static_assert(static_cast<int32>(EJsonReadEvent::ObjectStart) == 0 && static_cast<int32>(EJsonReadEvent::ObjectEnd) == 1);
	static_assert(static_cast<int32>(EJsonReadEvent::ArrayStart) == 2 && static_cast<int32>(EJsonReadEvent::ArrayEnd) == 3);
	static_assert(static_cast<int32>(EJsonReadEvent::Boolean) == 4 && static_cast<int32>(EJsonReadEvent::String) == 5);
	static_assert(static_cast<int32>(EJsonReadEvent::Number) == 6 && static_cast<int32>(EJsonReadEvent::Null) == 7);
	static_assert(static_cast<int32>(EJsonReadEvent::Error) == 8);

	// Value classes.
	static_assert(std::is_base_of_v<FJsonValue, FJsonValueNull> && std::is_base_of_v<FJsonValue, FJsonValueString>);
	static_assert(std::is_base_of_v<FJsonValue, FJsonValueNumber> && std::is_base_of_v<FJsonValue, FJsonValueNumberString>);
	static_assert(std::is_base_of_v<FJsonValue, FJsonValueBoolean> && std::is_base_of_v<FJsonValue, FJsonValueArray>);
	static_assert(std::is_base_of_v<FJsonValue, FJsonValueObject>);
	static_assert(std::is_same_v<decltype(FJsonValue::Type), EJson>);
	static_assert(std::is_same_v<decltype(Lvalue<const FJsonValue>().AsString()), FString>);
	static_assert(std::is_same_v<decltype(Lvalue<const FJsonValue>().AsBool()), bool>);
	static_assert(std::is_same_v<decltype(Lvalue<const FJsonValue>().AsNumber()), double>);
	// Convertibility is enough for these two: callers bind or copy the result, so returning by
	// value or by reference both serve. The text, boolean and number readers above must match
	// exactly.
	static_assert(std::is_convertible_v<decltype(Lvalue<const FJsonValue>().AsArray()), const FValues&>);
	static_assert(std::is_convertible_v<decltype(Lvalue<const FJsonValue>().AsObject()), TSharedPtr<FJsonObject>>);

	// Reader.
	static_assert(std::is_constructible_v<FJsonStringReader, const FString&>);
	static_assert(std::is_same_v<decltype(Lvalue<TJsonReader<char16_t>>().ReadNextEvent(Lvalue<EJsonReadEvent>())), bool>);
	// Names, strings and error text come back as references, so reading them from the reader makes
	// no copy.
	static_assert(std::is_same_v<decltype(Lvalue<TJsonReader<char16_t>>().GetMemberName()), const FString&>);
	static_assert(std::is_same_v<decltype(Lvalue<TJsonReader<char16_t>>().GetStringValue()), const FString&>);
	static_assert(std::is_same_v<decltype(Lvalue<TJsonReader<char16_t>>().GetNumberValue()), double>);
	static_assert(std::is_same_v<decltype(Lvalue<TJsonReader<char16_t>>().GetBoolValue()), bool>);
	static_assert(std::is_same_v<decltype(Lvalue<TJsonReader<char16_t>>().GetErrorText()), const FString&>);
	// The out parameters are passed as lvalues, as callers pass their own variables. A signature
	// that took them by const reference or by value would still compile here, so the tests below
	// check what gets written.
	static_assert(std::is_same_v<decltype(FJsonSerializer::ReadDocument(Lvalue<TSharedRef<TJsonReader<char16_t>>>(),
									 Lvalue<FJsonSerializer::StackState>())),
		bool>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::ReadObject(Lvalue<TSharedRef<TJsonReader<char16_t>>>(),
									 Lvalue<TSharedPtr<FJsonObject>>())),
		bool>);
	// A reference to the derived reader must be accepted without a cast at the call, in addition
	// to the base reference above.
	static_assert(std::is_same_v<decltype(FJsonSerializer::ReadObject(Lvalue<TSharedRef<FJsonStringReader>>(),
									 Lvalue<TSharedPtr<FJsonObject>>())),
		bool>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::StackState::Kind), EJson>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::StackState::MemberName), FString>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::StackState::Items), FValues>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::StackState::Object), TSharedPtr<FJsonObject>>);

	// Writer.
	static_assert(std::is_same_v<decltype(CreateStringWriter(&Lvalue<FString>(), 0)), TSharedRef<FStringWriter>>);
	static_assert(std::is_same_v<decltype(CreateStringWriter(&Lvalue<FString>())), TSharedRef<FStringWriter>>);
	static_assert(std::is_same_v<decltype(Lvalue<FPrettyWriter>().FinishWriter()), bool>);
	// WriteObject takes a shared reference to the string writer, a shared reference to its base,
	// or the writer itself. All three must compile, because callers hold writers in each way.
	static_assert(std::is_same_v<decltype(FJsonSerializer::WriteObject(Lvalue<TSharedRef<FJsonObject>>(), Lvalue<TSharedRef<FStringWriter>>(), true)), bool>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::WriteObject(Lvalue<TSharedRef<FJsonObject>>(), Lvalue<TSharedRef<FPrettyWriter>>(), true)), bool>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::WriteObject(Lvalue<TSharedRef<FJsonObject>>(), Lvalue<FStringWriter>(), true)), bool>);
	// The member name may be a literal here or an FString in the next check.
	static_assert(std::is_same_v<decltype(FJsonSerializer::WriteNamedValue(Lvalue<TSharedPtr<FJsonValue>>(), TEXT("Name"),
									 Lvalue<TSharedRef<FStringWriter>>(), true)),
		bool>);
	static_assert(std::is_same_v<decltype(FJsonSerializer::WriteNamedValue(Lvalue<TSharedPtr<FJsonValue>>(), Lvalue<FString>(),
									 Lvalue<TSharedRef<FPrettyWriter>>(), true)),
		bool>);
}

TEST(JsonInterface, ObjectsAndValuesAreMadeSetAndReadThroughLiterals)
{
	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	// MakeShareable takes ownership of a pointer made with new, so that pointer must not be given
	// to a second owner or deleted by hand.
	const TSharedPtr<FJsonObject> Nested = MakeShareable(new FJsonObject());
	Root->SetStringField(TEXT("Name"), TEXT("Foo"));
	Root->SetStringField(TEXT("Digits"), FString(TEXT("42x")));
	Root->SetBoolField(TEXT("Flag"), true);
	Root->SetNumberField(TEXT("Count"), 3);
	Root->SetNumberField(TEXT("Ratio"), 0.5);
	// Five elements of different kinds, addressed by position further down: a string at 0, a
	// number at 1, a boolean at 2, null at 3 and number text at 4.
	FValues Items;
	Items.Add(MakeShared<FJsonValueString>(TEXT("a")));
	Items.Add(MakeShareable(new FJsonValueNumber(1)));
	Items.Add(MakeShared<FJsonValueBoolean>(false));
	Items.Add(MakeShared<FJsonValueNull>());
	Items.Add(MakeShared<FJsonValueNumberString>(TEXT("12")));
	Root->SetArrayField(TEXT("Items"), Items);
	Root->SetObjectField(TEXT("Nested"), Nested);
	Root->SetObjectField(TEXT("Fresh"), MakeShared<FJsonObject>());
	Root->SetField(TEXT("Value"), MakeShared<FJsonValueArray>(Items));
	// This value shares the object already held by "Nested"; two members now refer to one object.
	Root->SetField(TEXT("Object"), MakeShared<FJsonValueObject>(Root->GetObjectField(TEXT("Nested"))));
	// "Value" is set and then taken out again, so it does not count among the nine members checked
	// later. Removing the absent name changes nothing.
	Root->RemoveField(TEXT("Value"));
	Root->RemoveField(TEXT("Absent"));

	FString Text;
	bool bFlag = false;
	int32 Count = 0;
	uint32 Unsigned = 0;
	// The lower-case name finds "Name", since lookup ignores case.
	EXPECT_TRUE(Root->TryGetStringField(TEXT("name"), Text));
	EXPECT_EQ(Text, TEXT("Foo"));
	EXPECT_TRUE(Root->TryGetBoolField(TEXT("Flag"), bFlag));
	EXPECT_TRUE(bFlag);
	EXPECT_TRUE(Root->TryGetNumberField(TEXT("Count"), Count));
	EXPECT_EQ(Count, 3);
	// The digits of "42x" are read up to the letter, giving 42.
	EXPECT_TRUE(Root->TryGetNumberField(TEXT("Digits"), Unsigned));
	EXPECT_EQ(Unsigned, 42u);
	EXPECT_TRUE(Root->TryGetStringField(TEXT("Count"), Text));
	EXPECT_EQ(Text, TEXT("3"));
	EXPECT_FALSE(Root->TryGetStringField(TEXT("Value"), Text));

	const FValues* Array = nullptr;
	ASSERT_TRUE(Root->TryGetArrayField(TEXT("Items"), Array));
	EXPECT_EQ(Array->Num(), 5);
	TArray<FString> Strings;
	// The null at index 3 cannot be read as a string, so the whole array read fails, although the
	// four other elements could be.
	EXPECT_FALSE(Root->TryGetStringArrayField(TEXT("Items"), Strings));
	const TSharedPtr<FJsonObject>* Object = nullptr;
	EXPECT_TRUE(Root->TryGetObjectField(TEXT("Nested"), Object));
	EXPECT_EQ(Root->GetStringField(TEXT("Name")), TEXT("Foo"));
	EXPECT_EQ(Root->GetArrayField(TEXT("Items")).Num(), 5);
	EXPECT_TRUE(Root->GetObjectField(TEXT("Fresh")).IsValid());
	EXPECT_TRUE(Root->HasField(TEXT("Object")));

	// Each value reads as the kinds it converts to, at every integer and float width.
	const FJsonValue& Number = *(*Array)[1];
	EXPECT_EQ(Number.Type, EJson::Number);
	EXPECT_EQ(Number.AsString(), TEXT("1"));
	EXPECT_TRUE(Number.AsBool());
	// "a" is not numeric, so the plain reader falls back to zero.
	EXPECT_EQ((*Array)[0]->AsNumber(), 0.0);
	EXPECT_EQ((*Array)[2]->AsString(), TEXT("false"));
	EXPECT_TRUE((*Array)[3]->IsNull());
	// Name, Digits, Flag, Count, Ratio, Items, Nested, Fresh and Object remain.
	EXPECT_EQ(Root->Values.Num(), 9);
	FString FirstKey;
	for (const auto& Member : Root->Values)
	{
		// The empty key marks the first pass, so the check inside runs on the first member alone.
		// It must be "Name", the first one added.
		if (FirstKey.IsEmpty())
		{
			FirstKey = Member.Key;
			EXPECT_EQ(Member.Value->AsString(), TEXT("Foo"));
		}
	}
	EXPECT_EQ(FirstKey, TEXT("Name"));
	int8 I8 = 0;
	int16 I16 = 0;
	int32 I32 = 0;
	int64 I64 = 0;
	uint8 U8 = 0;
	uint16 U16 = 0;
	uint32 U32 = 0;
	uint64 U64 = 0;
	float F = 0;
	double D = 0;
	// The text "12" fits even the narrowest type, so one value can exercise all ten overloads.
	const FJsonValue& Twelve = *(*Array)[4];
	EXPECT_TRUE(Twelve.TryGetNumber(I8) && Twelve.TryGetNumber(I16) && Twelve.TryGetNumber(I32) && Twelve.TryGetNumber(I64));
	EXPECT_TRUE(Twelve.TryGetNumber(U8) && Twelve.TryGetNumber(U16) && Twelve.TryGetNumber(U32) && Twelve.TryGetNumber(U64));
	EXPECT_TRUE(Twelve.TryGetNumber(F) && Twelve.TryGetNumber(D));
	// Eight integer reads of 12 add up to 96, so a single wrong overload would show in the sum.
	EXPECT_EQ(I8 + I16 + I32 + I64 + U8 + U16 + U32 + U64, 96);
	EXPECT_EQ(F + D, 24.0);
	// Asking a string for an array or an object gives an empty result instead of failing.
	EXPECT_TRUE((*Array)[0]->AsArray().IsEmpty());
	EXPECT_FALSE((*Array)[0]->AsObject().IsValid());
}

TEST(JsonInterface, ReadersAreHeldAsTheirOwnClassOrAsTheReaderTheyDeriveFrom)
{
	const FString Text = TEXT("{\n\t\"a\": [1, true, null, \"s\"],\n\t\"b\": {}\n}");
	// The string reader is created as its own class but stored as its base, so the serializer sees
	// nothing but the base interface.
	const TSharedRef<TJsonReader<>> Reader = MakeShared<FJsonStringReader>(Text);
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::ReadObject(Reader, Object));
	EXPECT_EQ(Object->GetArrayField(TEXT("a")).Num(), 4);

	const TSharedRef<TJsonReader<char16_t>> Wrapped = MakeShareable(new FJsonStringReader(TEXT("[]")));
	// ReadDocument accepts any root and reports what it found in State, so "[]" works here.
	// ReadObject is the form for callers that need an object.
	FJsonSerializer::StackState State;
	ASSERT_TRUE(FJsonSerializer::ReadDocument(Wrapped, State));
	EXPECT_EQ(State.Kind, EJson::Array);

	const TSharedRef<FJsonStringReader> Own = MakeShared<FJsonStringReader>(TEXT("{ \"a\" 1 }"));
	EXPECT_FALSE(FJsonSerializer::ReadObject(Own, Object));
	// The position counts from one and points at the token that was found instead of the colon: in
	// { "a" 1 } the digit is the seventh character.
	EXPECT_EQ(Own->GetErrorText(), TEXT("Colon token expected, but not found. Line: 1 Ch: 7"));

	// Event by event.
	FJsonStringReader Events(TEXT("{\"n\": 2.5, \"t\": true, \"s\": \"x\"}"));
	// Starting from Error means the first check can pass only if the reader really wrote the
	// event.
	EJsonReadEvent Event = EJsonReadEvent::Error;
	ASSERT_TRUE(Events.ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::ObjectStart);
	ASSERT_TRUE(Events.ReadNextEvent(Event));
	// A member name brings no event of its own. It arrives with its value, so GetMemberName is
	// read after the value's event.
	EXPECT_EQ(Event, EJsonReadEvent::Number);
	EXPECT_EQ(Events.GetMemberName(), TEXT("n"));
	EXPECT_EQ(Events.GetNumberValue(), 2.5);
	ASSERT_TRUE(Events.ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::Boolean);
	EXPECT_TRUE(Events.GetBoolValue());
	ASSERT_TRUE(Events.ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::String);
	EXPECT_EQ(Events.GetStringValue(), TEXT("x"));
	ASSERT_TRUE(Events.ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::ObjectEnd);
	// False means either the end or an error. The error text tells them apart: it is empty after a
	// complete document.
	EXPECT_FALSE(Events.ReadNextEvent(Event));
	EXPECT_TRUE(Events.GetErrorText().IsEmpty());
}

TEST(JsonInterface, WritersAreDrivenDirectlyAndThroughTheSerializer)
{
	// The braces end the writer's life before the text is compared, so nothing can still be
	// writing to Direct.
	FString Direct;
	{
		const TSharedRef<TJsonStringWriter<TPrettyJsonPrintPolicy<char16_t>>> Writer = CreateStringWriter(&Direct, 0);
		Writer->BeginObject();
		// Literals, FString, bool, int, double and nullptr each need an overload that is picked
		// without a cast. A literal sent to the bool overload by mistake would print true instead
		// of "x".
		Writer->WriteMember(TEXT("s"), TEXT("x"));
		Writer->WriteMember(TEXT("f"), FString(TEXT("y")));
		Writer->WriteMember(TEXT("b"), true);
		Writer->WriteMember(TEXT("i"), 3);
		Writer->WriteMember(TEXT("d"), 0.5);
		Writer->WriteMember(TEXT("n"), nullptr);
		Writer->BeginArray(TEXT("a"));
		// A whole double is written without a decimal point, so 1.0 and the integer 2 look alike
		// in the result.
		Writer->WriteElement(1.0);
		Writer->WriteElement(2);
		Writer->WriteElement(false);
		Writer->WriteElement(nullptr);
		Writer->EndArray();
		Writer->BeginArray(TEXT("t"));
		Writer->WriteElement(TEXT("p"));
		Writer->WriteElement(FString(TEXT("q")));
		Writer->EndArray();
		Writer->BeginObject(TEXT("o"));
		Writer->EndObject();
		// The outer object is still open, so finishing is refused. The refusal does no harm: the
		// writer goes on, and the same call succeeds once the object is closed.
		EXPECT_FALSE(Writer->FinishWriter());
		Writer->EndObject();
		EXPECT_TRUE(Writer->FinishWriter());
	}
	// The layout depends on the elements. Numbers, booleans and nulls stay on one line, as in [ 1,
	// 2, false, null ], while strings take a line each. A named object opens its brace on a new
	// line, even when it is empty.
	EXPECT_EQ(Direct, FString(TEXT("{\n\t\"s\": \"x\",\n\t\"f\": \"y\",\n\t\"b\": true,\n\t\"i\": 3,\n\t\"d\": 0.5,\n\t\"n\": null,\n"
									"\t\"a\": [ 1, 2, false, null ],\n\t\"t\": [\n\t\t\"p\",\n\t\t\"q\"\n\t],\n\t\"o\":\n\t{\n\t}\n}")));

	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("Name"), TEXT("Foo"));
	const FString Expected = TEXT("{\n\t\"Name\": \"Foo\"\n}");

	FString ThroughOwnClass;
	// The result is complete when WriteObject returns, with no separate FinishWriter call by the
	// caller.
	EXPECT_TRUE(FJsonSerializer::WriteObject(Object, CreateStringWriter(&ThroughOwnClass, 0), true));
	EXPECT_EQ(ThroughOwnClass, Expected);

	FString ThroughBase;
	// The writer is converted to its base at once, and both optional arguments are left out. The
	// text must be the same as with them spelled out.
	const TSharedRef<TJsonWriter<>> Base = CreateStringWriter(&ThroughBase);
	EXPECT_TRUE(FJsonSerializer::WriteObject(Object, Base));
	EXPECT_EQ(ThroughBase, Expected);

	FString FromPointer;
	const TSharedPtr<FJsonObject> Pointer = Object;
	const TSharedRef<TJsonWriter<char16_t, TPrettyJsonPrintPolicy<char16_t>>> Pretty = CreateStringWriter(&FromPointer, 0);
	// ToSharedRef requires a pointer that is not null; Pointer was just copied from a valid
	// reference.
	EXPECT_TRUE(FJsonSerializer::WriteObject(Pointer.ToSharedRef(), Pretty, true));
	EXPECT_EQ(FromPointer, Expected);

	FString Named;
	const TSharedRef<FStringWriter> Writer = CreateStringWriter(&Named, 0);
	Writer->BeginObject();
	// With false as the last argument the document is left open, so the caller ends the object and
	// finishes the writer. The literal "Name" becomes the member's name inside the object begun
	// above.
	EXPECT_TRUE(FJsonSerializer::WriteNamedValue(MakeShared<FJsonValueString>(TEXT("Foo")), TEXT("Name"), Writer, false));
	Writer->EndObject();
	EXPECT_TRUE(Writer->FinishWriter());
	EXPECT_EQ(Named, Expected);
}
