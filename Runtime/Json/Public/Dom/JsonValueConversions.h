#pragma once

// The typed-read conversions of the document model (see Dom/JsonValue.h): how
// a number, a boolean or a string reads as another kind. The value classes and
// the flat document (Dom/JsonFlatDocument.h) both read through these, so a
// value gives the same result whichever form holds it.

#include "Containers/String.h"
#include "CoreTypes.h"
#include "JsonGlobals.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace JsonConversions
{
	// A number as text: the shortest text that reads back as the same double,
	// without forced fraction digits (3 gives "3", 0.1 gives "0.1").
	JSON_API void NumberToString(double Value, FString& OutString);

	// A string read as a double: only a numeric text (FString::IsNumeric)
	// reads, as FCString::Atod reads it.
	JSON_API bool StringToDouble(const FString& Text, double& OutNumber);

	// A string read as a boolean, as FString::ToBool reads it.
	inline bool StringToBool(const FString& Text) { return Text.ToBool(); }

	inline const TCHAR* BoolToString(bool bValue) { return bValue ? TEXT("true") : TEXT("false"); }
	inline double BoolToNumber(bool bValue) { return bValue ? 1.0 : 0.0; }
	inline bool NumberToBool(double Value) { return Value != 0.0; }

	// Rounds half away from zero and narrows; fails when the rounded value does
	// not fit the integer type (or the double is not finite).
	template <typename IntType>
	bool DoubleToInteger(double Value, IntType& OutNumber)
	{
		if (!std::isfinite(Value))
		{
			return false;
		}
		const double Rounded = std::round(Value);
		// Both bounds are powers of two (or zero), so they are exact doubles.
		constexpr double Lowest = static_cast<double>(std::numeric_limits<IntType>::min());
		constexpr double PastHighest = static_cast<double>(std::numeric_limits<IntType>::max() / 2 + 1) * 2.0;
		if (Rounded < Lowest || Rounded >= PastHighest)
		{
			return false;
		}
		OutNumber = static_cast<IntType>(Rounded);
		return true;
	}

	// Fails for a finite double beyond the range of float.
	inline bool DoubleToFloat(double Value, float& OutNumber)
	{
		if (std::isfinite(Value) && std::fabs(Value) > static_cast<double>(std::numeric_limits<float>::max()))
		{
			return false;
		}
		OutNumber = static_cast<float>(Value);
		return true;
	}

	// The leading decimal digits of a text after optional blanks and a sign, the
	// way FCString::Atoi64 reads them, but saturated at the bounds of IntType
	// instead of wrapping: "99999999999" read as int32 gives 2147483647. A
	// U+0000 ends the text, as it ends a C string.
	template <typename IntType>
	IntType LeadingDigitsToInteger(FStringView Text)
	{
		const TCHAR* Cursor = Text.data();
		const TCHAR* const End = Cursor + Text.size();
		while (Cursor < End && (*Cursor == u' ' || *Cursor == u'\t'))
		{
			++Cursor;
		}
		bool bNegative = false;
		if (Cursor < End && (*Cursor == u'-' || *Cursor == u'+'))
		{
			bNegative = *Cursor == u'-';
			++Cursor;
		}
		constexpr uint64 MaxMagnitude = std::numeric_limits<uint64>::max();
		uint64 Magnitude = 0;
		bool bOverflow = false;
		for (; Cursor < End && FChar::IsDigit(*Cursor); ++Cursor)
		{
			const uint64 Digit = static_cast<uint64>(*Cursor - u'0');
			if (Magnitude > (MaxMagnitude - Digit) / 10)
			{
				bOverflow = true;
			}
			else
			{
				Magnitude = Magnitude * 10 + Digit;
			}
		}
		if (bNegative)
		{
			if constexpr (std::is_unsigned_v<IntType>)
			{
				return 0;
			}
			else
			{
				const uint64 LowestMagnitude = static_cast<uint64>(std::numeric_limits<IntType>::max()) + 1;
				if (bOverflow || Magnitude >= LowestMagnitude)
				{
					return std::numeric_limits<IntType>::min();
				}
				return static_cast<IntType>(-static_cast<int64>(Magnitude));
			}
		}
		if (bOverflow || Magnitude > static_cast<uint64>(std::numeric_limits<IntType>::max()))
		{
			return std::numeric_limits<IntType>::max();
		}
		return static_cast<IntType>(Magnitude);
	}
}
