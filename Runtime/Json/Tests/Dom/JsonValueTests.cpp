// Conversions between value kinds, plain readers, deep equality and the
// non-recursive teardown of deep trees.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include "../JsonTestHelpers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace
{
	TSharedPtr<FJsonValue> Str(const char* Text) { return MakeShared<FJsonValueString>(FString(Text)); }
	TSharedPtr<FJsonValue> Num(double Value) { return MakeShared<FJsonValueNumber>(Value); }
	// A number kept as its source text. It differs from Num in precision and from Str in how it
	// converts, as the conversion table shows.
	TSharedPtr<FJsonValue> NumStr(const char* Text) { return MakeShared<FJsonValueNumberString>(FString(Text)); }
	TSharedPtr<FJsonValue> Bool(bool bValue) { return MakeShared<FJsonValueBoolean>(bValue); }
	TSharedPtr<FJsonValue> Null() { return MakeShared<FJsonValueNull>(); }
	TSharedPtr<FJsonValue> Arr(TArray<TSharedPtr<FJsonValue>> Items = {}) { return MakeShared<FJsonValueArray>(std::move(Items)); }
	// The default argument is evaluated on every call, so each Obj() gets an object of its own.
	// Obj(nullptr) is different: it makes an object value that holds no object.
	TSharedPtr<FJsonValue> Obj(TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>()) { return MakeShared<FJsonValueObject>(Object); }

	// Folds the success flag and the output into one optional, so a test can compare a read in one
	// expression. Success is taken from the return value, so a value that really is 42, such as
	// "42abc" read as int32, is still reported as 42.
	template <typename T>
	std::optional<T> ReadNumber(const FJsonValue& Value)
	{
		// A sentinel shows whether a failed read left the output alone.
		T Out = static_cast<T>(42);
		if (Value.TryGetNumber(Out))
		{
			return Out;
		}
		EXPECT_EQ(Out, static_cast<T>(42)) << "a failed read changed its output";
		return std::nullopt;
	}

	// What each typed read gives for one value; nullopt means the read fails.
	struct FConversionCase
	{
		const char* Description;
		TSharedPtr<FJsonValue> Value;
		std::optional<std::string> String;
		std::optional<double> Double;
		std::optional<bool> Boolean;
		std::optional<int32> Int32;
		std::optional<uint32> UInt32;
		std::optional<int64> Int64;
		std::optional<uint8> UInt8;
		std::optional<float> Float;
		// These two default to false, so just the array and object rows at the end of the table
		// spell them out.
		bool bArray = false;
		bool bObject = false;
	};

	constexpr std::nullopt_t None = std::nullopt;
	constexpr int32 Int32Max = std::numeric_limits<int32>::max();
	constexpr uint32 UInt32Max = std::numeric_limits<uint32>::max();

	// Strings and numbers convert by different rules. A string gives an integer from its leading
	// digits and clamps it: "3.7" gives 3, "abc" gives 0, "-12" as uint32 gives 0 and
	// "99999999999" as uint8 gives 255. A number rounds half away from zero and fails when the
	// result does not fit: 1.5 gives 2, -2.5 gives -3, and 300 as uint8 fails. Reading a string as
	// a double needs the whole text to be a plain decimal, so "42abc" and "1e5" fail there.
	std::vector<FConversionCase> ConversionCases()
	{
		// Number strings follow the rules for numbers, but int64 is taken from the text.
		// 9007199254740993 survives exactly, while its double is the neighbour 9007199254740992.
		// Text that is no number fails for every numeric type, where the plain string "abc" gives
		// 0 for integers. For booleans, a string counts as true when it spells true or has a
		// nonzero number in front, as "42abc" does; "Off", "abc" and the empty string are false.
		return {
			// Description, value, string, double, bool, int32, uint32, int64, uint8, float
			{"null", Null(), None, None, None, None, None, None, None, None},
			{"string with leading digits", Str("42abc"), "42abc", None, true, 42, 42u, 42, 42, None},
			{"decimal string reads integers by digits, not rounding", Str("3.7"), "3.7", 3.7, true, 3, 3u, 3, 3, 3.7f},
			{"negative string", Str("-12"), "-12", -12.0, true, -12, 0u, -12, 0, -12.0f},
			{"string without digits", Str("abc"), "abc", None, false, 0, 0u, 0, 0, None},
			{"empty string", Str(""), "", None, false, 0, 0u, 0, 0, None},
			{"string true", Str("true"), "true", None, true, 0, 0u, 0, 0, None},
			{"string Off", Str("Off"), "Off", None, false, 0, 0u, 0, 0, None},
			{"string with exponent is not numeric", Str("1e5"), "1e5", None, true, 1, 1u, 1, 1, None},
			{"string beyond int32 saturates", Str("99999999999"), "99999999999", 99999999999.0, true, Int32Max, UInt32Max,
				99999999999, 255, 99999999999.0f},
			{"number 3", Num(3), "3", 3.0, true, 3, 3u, 3, 3, 3.0f},
			{"number 1.5 rounds half away from zero", Num(1.5), "1.5", 1.5, true, 2, 2u, 2, 2, 1.5f},
			{"number -2.5", Num(-2.5), "-2.5", -2.5, true, -3, None, -3, None, -2.5f},
			{"number 0.1", Num(0.1), "0.1", 0.1, true, 0, 0u, 0, 0, 0.1f},
			{"number 0", Num(0), "0", 0.0, false, 0, 0u, 0, 0, 0.0f},
			{"number 300", Num(300), "300", 300.0, true, 300, 300u, 300, None, 300.0f},
			{"number 1e300", Num(1e300), "1e+300", 1e300, true, None, None, None, None, None},
			{"number just below uint32 range end", Num(4294967295.4), "4294967295.4", 4294967295.4, true, None, UInt32Max,
				4294967295, None, 4294967295.4f},
			{"number rounding past uint32", Num(4294967295.5), "4294967295.5", 4294967295.5, true, None, None, 4294967296,
				None, 4294967295.5f},
			{"number string 12", NumStr("12"), "12", 12.0, true, 12, 12u, 12, 12, 12.0f},
			{"number string -0.5", NumStr("-0.5"), "-0.5", -0.5, true, -1, None, -1, None, -0.5f},
			{"number string 2^53+1 reads exactly as int64", NumStr("9007199254740993"), "9007199254740993",
				9007199254740992.0, true, None, None, 9007199254740993, None, 9007199254740992.0f},
			{"number string that is no number", NumStr("abc"), "abc", None, None, None, None, None, None, None},
			{"boolean true", Bool(true), "true", 1.0, true, 1, 1u, 1, 1, 1.0f},
			{"boolean false", Bool(false), "false", 0.0, false, 0, 0u, 0, 0, 0.0f},
			{"array", Arr({Num(1)}), None, None, None, None, None, None, None, None, true, false},
			{"object", Obj(), None, None, None, None, None, None, None, None, false, true},
		};
	}
}

TEST(JsonValueTest, EveryKindReadAsEveryType)
{
	for (const FConversionCase& Case : ConversionCases())
	{
		// Adds the row's description to each failure below, since the checks themselves do not say
		// which value was read.
		SCOPED_TRACE(Case.Description);
		const FJsonValue& Value = *Case.Value;

		FString String = TEXT("untouched");
		// ASSERT leaves the whole test at the first mismatch, so later rows are not run after it.
		ASSERT_EQ(Value.TryGetString(String), Case.String.has_value());
		EXPECT_EQ(String.ToUtf8(), Case.String.value_or("untouched"));
		// The plain readers have no way to report failure; they give an empty string, 0.0 or false
		// where the Try form fails.
		EXPECT_EQ(Value.AsString().ToUtf8(), Case.String.value_or(""));

		double Double = 42.0;
		ASSERT_EQ(Value.TryGetNumber(Double), Case.Double.has_value());
		EXPECT_EQ(Double, Case.Double.value_or(42.0));
		EXPECT_EQ(Value.AsNumber(), Case.Double.value_or(0.0));

		// The sentinel must survive a failed read; true is not a possible result there.
		bool Boolean = true;
		const bool bReadBool = Value.TryGetBool(Boolean);
		ASSERT_EQ(bReadBool, Case.Boolean.has_value());
		EXPECT_EQ(Boolean, Case.Boolean.value_or(true));
		EXPECT_EQ(Value.AsBool(), Case.Boolean.value_or(false));

		// An empty optional equals another empty one, so each line checks both whether the read
		// succeeds and what it gives. ReadNumber checks the untouched output itself.
		EXPECT_EQ(ReadNumber<int32>(Value), Case.Int32);
		EXPECT_EQ(ReadNumber<uint32>(Value), Case.UInt32);
		EXPECT_EQ(ReadNumber<int64>(Value), Case.Int64);
		EXPECT_EQ(ReadNumber<uint8>(Value), Case.UInt8);
		EXPECT_EQ(ReadNumber<float>(Value), Case.Float);

		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		EXPECT_EQ(Value.TryGetArray(Array), Case.bArray);
		// The array row holds one element. Every other kind gives an empty array instead of
		// failing.
		EXPECT_EQ(Value.AsArray().Num(), Case.bArray ? 1 : 0);
		const TSharedPtr<FJsonObject>* Object = nullptr;
		EXPECT_EQ(Value.TryGetObject(Object), Case.bObject);
		EXPECT_EQ(Value.AsObject().IsValid(), Case.bObject);
	}
}

TEST(JsonValueTest, IntegerReadsOfNumbersAreRangeChecked)
{
	const double Nan = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();

	// The range is checked after rounding: 127.4 becomes 127 and fits, 127.5 becomes 128 and does
	// not. The lower end works the same way, with -128.4 accepted and -128.5 refused.
	EXPECT_EQ(ReadNumber<int8>(*Num(127.4)), std::optional<int8>(127));
	EXPECT_EQ(ReadNumber<int8>(*Num(127.5)), std::nullopt);
	EXPECT_EQ(ReadNumber<int8>(*Num(-128.4)), std::optional<int8>(-128));
	EXPECT_EQ(ReadNumber<int8>(*Num(-128.5)), std::nullopt);
	EXPECT_EQ(ReadNumber<int16>(*Num(32767)), std::optional<int16>(32767));
	EXPECT_EQ(ReadNumber<int16>(*Num(32768)), std::nullopt);
	EXPECT_EQ(ReadNumber<int16>(*Num(-32768)), std::optional<int16>(-32768));
	EXPECT_EQ(ReadNumber<uint16>(*Num(65535.49)), std::optional<uint16>(65535));
	EXPECT_EQ(ReadNumber<uint16>(*Num(65535.5)), std::nullopt);
	// -0.49 rounds to zero and is valid for an unsigned type; -0.5 rounds away from zero to -1 and
	// is not.
	EXPECT_EQ(ReadNumber<uint16>(*Num(-0.49)), std::optional<uint16>(0));
	EXPECT_EQ(ReadNumber<uint16>(*Num(-0.5)), std::nullopt);
	// This is 2^63, one past the largest int64. That maximum also becomes 2^63 when converted to
	// double, so a check written as "not greater than the maximum" would let it through and the
	// cast would overflow. The upper bound has to be exclusive.
	EXPECT_EQ(ReadNumber<int64>(*Num(9223372036854775808.0)), std::nullopt);
	// 2^63 - 1024, the largest double below the bound, must still be accepted.
	EXPECT_EQ(ReadNumber<int64>(*Num(9223372036854774784.0)), std::optional<int64>(9223372036854774784));
	// -2^63 is exact as a double and is a valid int64, so the lower bound is inclusive.
	EXPECT_EQ(ReadNumber<int64>(*Num(-9223372036854775808.0)), std::optional<int64>(std::numeric_limits<int64>::min()));
	// The same pair for uint64: 2^64 fails, and 2^64 - 2048, the next double down, passes.
	EXPECT_EQ(ReadNumber<uint64>(*Num(18446744073709551616.0)), std::nullopt);
	EXPECT_EQ(ReadNumber<uint64>(*Num(18446744073709549568.0)), std::optional<uint64>(18446744073709549568ull));

	// NaN compares false with both bounds, so a check that rejects values below or above the range
	// would miss it.
	for (const double Special : {Nan, Inf, -Inf})
	{
		EXPECT_EQ(ReadNumber<int32>(*Num(Special)), std::nullopt);
		EXPECT_EQ(ReadNumber<uint64>(*Num(Special)), std::nullopt);
	}
	// The largest finite float is about 3.4e38. A finite double beyond that fails instead of
	// turning into infinity, whereas an infinity that was there already is passed on.
	EXPECT_EQ(ReadNumber<float>(*Num(1e39)), std::nullopt);
	EXPECT_EQ(ReadNumber<float>(*Num(-1e39)), std::nullopt);
	EXPECT_EQ(ReadNumber<float>(*Num(Inf)), std::optional<float>(std::numeric_limits<float>::infinity()));
}

TEST(JsonValueTest, IntegerReadsOfStringsSaturate)
{
	EXPECT_EQ(ReadNumber<int8>(*Str("300")), std::optional<int8>(127));
	EXPECT_EQ(ReadNumber<int8>(*Str("-300")), std::optional<int8>(-128));
	EXPECT_EQ(ReadNumber<uint16>(*Str("70000")), std::optional<uint16>(65535));
	EXPECT_EQ(ReadNumber<int64>(*Str("9223372036854775807")), std::optional<int64>(std::numeric_limits<int64>::max()));
	// One more than the maximum. Accumulating digits without an overflow check would wrap to a
	// negative number here.
	EXPECT_EQ(ReadNumber<int64>(*Str("9223372036854775808")), std::optional<int64>(std::numeric_limits<int64>::max()));
	// The digits alone make 2^63, which no positive int64 can hold, so reading them first and
	// negating afterwards would miss the exact minimum.
	EXPECT_EQ(ReadNumber<int64>(*Str("-9223372036854775808")), std::optional<int64>(std::numeric_limits<int64>::min()));
	EXPECT_EQ(ReadNumber<int64>(*Str("-99999999999999999999999")), std::optional<int64>(std::numeric_limits<int64>::min()));
	EXPECT_EQ(ReadNumber<uint64>(*Str("18446744073709551615")), std::optional<uint64>(std::numeric_limits<uint64>::max()));
	EXPECT_EQ(ReadNumber<uint64>(*Str("18446744073709551616")), std::optional<uint64>(std::numeric_limits<uint64>::max()));
	// Leading blanks and a plus sign are skipped and reading stops at the "x".
	EXPECT_EQ(ReadNumber<int32>(*Str(" \t+7x")), std::optional<int32>(7));
	// A digit must follow the sign directly. The space ends the number before it starts, which
	// gives 0 but still counts as a successful read.
	EXPECT_EQ(ReadNumber<int32>(*Str("- 5")), std::optional<int32>(0));
	EXPECT_EQ(ReadNumber<uint32>(*Str("-0")), std::optional<uint32>(0));
}

TEST(JsonValueTest, NumbersReadAsTheShortestTextThatReadsBack)
{
	const struct
	{
		double Value;
		const char* Text;
	} Cases[] = {
		{3, "3"}, {1.5, "1.5"}, {0.1, "0.1"}, {-0.0, "-0"}, {1e21, "1e+21"}, {123456789012.0, "123456789012"},
		{2.0 / 3.0, "0.6666666666666666"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
	};
	// The text must be short and lose nothing: 2.0 / 3.0 needs sixteen digits, while 0.1 needs
	// one. Large values switch to an exponent with a plus sign, so 1e21 is "1e+21", but
	// 123456789012 stays in plain digits.
	for (const auto& Case : Cases)
	{
		const FString Text = Num(Case.Value)->AsString();
		EXPECT_EQ(Text.ToUtf8(), Case.Text);
		// Equality treats -0.0 and 0.0 as the same, so the sign of negative zero is covered by the
		// text check above.
		EXPECT_EQ(FCString::Atod(*Text), Case.Value) << Case.Text;
	}
}

TEST(JsonValueTest, CompareEqualTable)
{
	// Ab and Ba hold equal members added in opposite order, so a comparison that walked both by
	// slot would call them different.
	TSharedPtr<FJsonObject> Ab = MakeShared<FJsonObject>();
	Ab->SetNumberField(TEXT("a"), 1);
	Ab->SetStringField(TEXT("b"), TEXT("x"));
	TSharedPtr<FJsonObject> Ba = MakeShared<FJsonObject>();
	Ba->SetStringField(TEXT("b"), TEXT("x"));
	Ba->SetNumberField(TEXT("a"), 1);
	// The names differ from Ab in case alone; OtherValue below differs in the case of a string
	// value. The first must compare equal, the second not.
	TSharedPtr<FJsonObject> UpperA = MakeShared<FJsonObject>();
	UpperA->SetNumberField(TEXT("A"), 1);
	UpperA->SetStringField(TEXT("B"), TEXT("x"));
	TSharedPtr<FJsonObject> OtherValue = MakeShared<FJsonObject>();
	OtherValue->SetNumberField(TEXT("a"), 1);
	OtherValue->SetStringField(TEXT("b"), TEXT("X"));
	// It has as many members as Ab, so counting is not enough: the name "b" has to be looked up
	// and found absent.
	TSharedPtr<FJsonObject> OtherName = MakeShared<FJsonObject>();
	OtherName->SetNumberField(TEXT("a"), 1);
	OtherName->SetStringField(TEXT("c"), TEXT("x"));

	// Some rows pin down edge rules. 1.0000000000000002 is the next double after 1, so numbers are
	// compared without tolerance. A null pointer inside an array equals a JSON null, and an object
	// value holding no object equals one holding an empty object.
	const struct
	{
		const char* Description;
		TSharedPtr<FJsonValue> Lhs;
		TSharedPtr<FJsonValue> Rhs;
		bool bEqual;
	} Cases[] = {
		{"members in another order", Obj(Ab), Obj(Ba), true},
		{"member names differing in case", Obj(Ab), Obj(UpperA), true},
		{"string values differing in case", Obj(Ab), Obj(OtherValue), false},
		{"another member name", Obj(Ab), Obj(OtherName), false},
		{"number and number text", Num(1), NumStr("1"), true},
		{"number and string", Num(1), Str("1"), false},
		{"boolean and number", Bool(true), Num(1), false},
		{"different numbers", Num(1), Num(1.0000000000000002), false},
		{"null and null", Null(), Null(), true},
		{"arrays of another length", Arr({Num(1)}), Arr({Num(1), Num(2)}), false},
		{"arrays in another order", Arr({Num(1), Num(2)}), Arr({Num(2), Num(1)}), false},
		{"missing element and null", Arr({nullptr}), Arr({Null()}), true},
		{"nested difference", Arr({Arr({Arr({Str("a")})})}), Arr({Arr({Arr({Str("b")})})}), false},
		{"nested equality", Arr({Arr({Obj(Ab)})}), Arr({Arr({Obj(Ba)})}), true},
		{"object without object and empty object", Obj(nullptr), Obj(), true},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FJsonValue::CompareEqual(*Case.Lhs, *Case.Rhs), Case.bEqual) << Case.Description;
		// Equality has to be symmetric, which matters where the two sides are of different classes
		// or where one side has a null pointer.
		EXPECT_EQ(FJsonValue::CompareEqual(*Case.Rhs, *Case.Lhs), Case.bEqual) << Case.Description << " (swapped)";
	}
}

namespace
{
	// Code that used one stack frame per level would need about 10 MB at 100 bytes a frame for
	// this depth.
	constexpr int32 DeepNesting = 100000;

	// Builds from the inside out with a loop, so construction needs no deep stack either. Depth 3
	// gives [[[], 1], 2]: the inner chain is element 0 and the level number follows it. The number
	// gives every array but the innermost a second child to compare and release.
	TSharedPtr<FJsonValue> MakeArrayChain(int32 Depth)
	{
		TSharedPtr<FJsonValue> Value = Arr();
		for (int32 Level = 1; Level < Depth; ++Level)
		{
			Value = Arr({Value, Num(Level)});
		}
		return Value;
	}

	// Each level is an object whose "next" holds the level inside it; at even levels that object
	// is also wrapped in an array of one. Teardown therefore has to pass from objects to arrays
	// and back, not just through one kind.
	TSharedPtr<FJsonValue> MakeObjectChain(int32 Depth)
	{
		TSharedPtr<FJsonValue> Value = Obj();
		for (int32 Level = 1; Level < Depth; ++Level)
		{
			TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
			Object->SetField(TEXT("next"), Value);
			Object->SetStringField(TEXT("name"), TEXT("level"));
			Value = Level % 2 ? Obj(Object) : Arr({Obj(Object)});
		}
		return Value;
	}

	// Counts nodes along one path, following element 0 of an array or "next" of an object, until
	// an empty array or a value without a successor. It uses a loop because the chains are too
	// deep to walk by recursion.
	int32 ChainDepth(const FJsonValue* Value)
	{
		int32 Depth = 0;
		while (Value)
		{
			++Depth;
			if (Value->Type == EJson::Array)
			{
				Value = Value->AsArray().IsEmpty() ? nullptr : Value->AsArray()[0].Get();
			}
			else if (Value->Type == EJson::Object && Value->AsObject()->HasField(TEXT("next")))
			{
				// The raw pointer outlives the shared pointer it came from because the tree still
				// owns the value. The tree must not change during the walk.
				Value = Value->AsObject()->TryGetField(TEXT("next")).Get();
			}
			else
			{
				Value = nullptr;
			}
		}
		return Depth;
	}
}

TEST(JsonValueTest, DeepTreesCompareAndDestroyWithoutRecursion)
{
	JsonTest::RunOnSmallStack([]
	{
		TSharedPtr<FJsonValue> Arrays = MakeArrayChain(DeepNesting);
		TSharedPtr<FJsonValue> SameArrays = MakeArrayChain(DeepNesting);
		EXPECT_TRUE(FJsonValue::CompareEqual(*Arrays, *SameArrays));
		// One level shorter means the outermost numbers already differ, 99998 against 99999, so
		// the chains are unequal.
		TSharedPtr<FJsonValue> Shorter = MakeArrayChain(DeepNesting - 1);
		EXPECT_FALSE(FJsonValue::CompareEqual(*Arrays, *Shorter));
		// Each reset drops the last owner, so the whole chain is destroyed at this point, inside
		// the function that runs on the small stack.
		Arrays.Reset();
		SameArrays.Reset();
		Shorter.Reset();

		TSharedPtr<FJsonValue> Objects = MakeObjectChain(DeepNesting);
		// There are 100000 object values, and an extra array at each even level from 2 to 99998,
		// which is 49999. Together that makes 149999 nodes.
		EXPECT_EQ(ChainDepth(Objects.Get()), DeepNesting + DeepNesting / 2 - 1);
		Objects.Reset();

		// Here the teardown starts from an FJsonObject instead of a value, so the object's own
		// destruction must avoid recursion too.
		TSharedPtr<FJsonObject> Root = MakeShared<FJsonObject>();
		Root->SetField(TEXT("a"), MakeArrayChain(DeepNesting));
		Root.Reset();
	});
}

TEST(JsonValueTest, TeardownLeavesSharedSubtreesWhole)
{
	JsonTest::RunOnSmallStack([]
	{
		TSharedPtr<FJsonValue> Top = MakeArrayChain(DeepNesting);
		// Keep a node half-way down alive through a second owner.
		const FJsonValue* Cursor = Top.Get();
		// After 50000 steps Cursor stands on a node with 50000 nodes left, counting itself. Middle
		// is its first child, so its chain has 49999.
		for (int32 Level = 0; Level < DeepNesting / 2; ++Level)
		{
			Cursor = Cursor->AsArray()[0].Get();
		}
		const TSharedPtr<FJsonValue> Middle = Cursor->AsArray()[0];
		// Measured before the reset, so the second count can show that nothing below Middle was
		// taken apart. Cursor must not be used once Top is gone, because it owns nothing.
		const int32 MiddleDepth = ChainDepth(Middle.Get());
		Top.Reset();
		EXPECT_EQ(ChainDepth(Middle.Get()), MiddleDepth);
		EXPECT_EQ(MiddleDepth, DeepNesting - DeepNesting / 2 - 1);

		// A shared object below an object value stays whole too.
		TSharedPtr<FJsonObject> Shared = MakeShared<FJsonObject>();
		Shared->SetField(TEXT("next"), MakeObjectChain(1000));
		// Two values and the local pointer own the same object. A teardown that empties children
		// to avoid recursion may do so just for objects it owns alone; otherwise it would strip
		// "next" from Shared.
		TSharedPtr<FJsonValue> Holder = Arr({Obj(Shared), Obj(Shared)});
		Holder.Reset();
		EXPECT_EQ(ChainDepth(Shared->TryGetField(TEXT("next")).Get()), 1000 + 1000 / 2 - 1);
	});
}
