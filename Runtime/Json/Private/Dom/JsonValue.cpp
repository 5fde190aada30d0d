// Value kinds of the document model: conversions between them, deep equality,
// and the non-recursive teardown of deep trees.

#include "Dom/JsonValue.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValueConversions.h"
#include "JsonEmptyValues.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace
{
	// A whole text that is a decimal number, as strtod reads it (no blanks, no
	// hexadecimal, no words such as inf).
	bool ParseWholeDouble(const FString& Text, double& OutNumber)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		std::string Narrow;
		Narrow.reserve(static_cast<size_t>(Text.Len()));
		for (const TCHAR C : Text)
		{
			const bool bNumberChar = FChar::IsDigit(C) || C == u'+' || C == u'-' || C == u'.' || C == u'e' || C == u'E';
			if (!bNumberChar)
			{
				return false;
			}
			Narrow.push_back(static_cast<char>(C));
		}
		char* End = nullptr;
		const double Value = std::strtod(Narrow.c_str(), &End);
		if (End != Narrow.c_str() + Narrow.size())
		{
			return false;
		}
		OutNumber = Value;
		return true;
	}

	// A text of an optional minus and decimal digits only, read exactly; false
	// for any other text or a value out of range.
	template <typename IntType>
	bool ParseWholeInteger(const FString& Text, bool& bOutIsIntegerText, IntType& OutNumber)
	{
		bOutIsIntegerText = false;
		const FStringView Data = Text.View();
		size_t Index = 0;
		const bool bNegative = !Data.empty() && Data[0] == u'-';
		Index = bNegative ? 1 : 0;
		if (Index == Data.size())
		{
			return false;
		}
		uint64 Magnitude = 0;
		bool bOverflow = false;
		for (; Index < Data.size(); ++Index)
		{
			if (!FChar::IsDigit(Data[Index]))
			{
				return false;
			}
			const uint64 Digit = static_cast<uint64>(Data[Index] - u'0');
			if (Magnitude > (std::numeric_limits<uint64>::max() - Digit) / 10)
			{
				bOverflow = true;
			}
			Magnitude = Magnitude * 10 + Digit;
		}
		bOutIsIntegerText = true;
		if (bOverflow)
		{
			return false;
		}
		if (bNegative)
		{
			if (Magnitude == 0)
			{
				OutNumber = 0;
				return true;
			}
			if constexpr (std::is_unsigned_v<IntType>)
			{
				return false;
			}
			else
			{
				if (Magnitude > static_cast<uint64>(std::numeric_limits<IntType>::max()) + 1)
				{
					return false;
				}
				OutNumber = static_cast<IntType>(0 - Magnitude);
				return true;
			}
		}
		if (Magnitude > static_cast<uint64>(std::numeric_limits<IntType>::max()))
		{
			return false;
		}
		OutNumber = static_cast<IntType>(Magnitude);
		return true;
	}

	// A missing value compares (and prints) as null.
	EJson KindOf(const FJsonValue* Value)
	{
		return Value ? Value->Type : EJson::Null;
	}
}

// Destroying a tree without a long destructor chain. The first few levels
// of containers simply let their children die inside their own destructors:
// that is the cheapest way, and it cannot go deep. Below them, a container
// that dies hands its uniquely owned container children to the work list of
// the teardown in progress on this thread instead; the outermost container
// that starts such a teardown drains the list, so each container dies with
// no containers left below it. A container still shared with someone else is
// only released; whoever drops it last runs this same teardown for it.
struct FJsonValueTeardown
{
	using FValueList = TArray<TSharedPtr<FJsonValue>>;

	// Container levels whose children die in place (a descriptor has about
	// four); each costs a few destructor frames of stack.
	static constexpr int32 MaxDirectLevels = 8;

	struct FThreadState
	{
		FValueList* Work = nullptr;
		int32 DirectLevels = 0;
	};

	static FThreadState& ThreadState()
	{
		// The default TLS model, so the library can be loaded with dlopen.
		static thread_local FThreadState State;
		return State;
	}

	static bool IsUniqueContainer(const TSharedPtr<FJsonValue>& Value)
	{
		return Value && (Value->Type == EJson::Array || Value->Type == EJson::Object) && Value.GetSharedReferenceCount() == 1;
	}

	static FValueList& ChildrenOf(FValueList& Children) { return Children; }
	static auto& ChildrenOf(FJsonObject& Object) { return Object.Values; }
	static TSharedPtr<FJsonValue>& ValueOf(TSharedPtr<FJsonValue>& Child) { return Child; }
	template <typename PairType>
	static TSharedPtr<FJsonValue>& ValueOf(PairType& Pair)
	{
		return Pair.Value;
	}

	static void DropInPlace(FValueList& Items) { Items.Reset(); }
	static void DropInPlace(TSharedPtr<FJsonObject>& Object) { Object.Reset(); }
	static FValueList& ContainerOf(FValueList& Items) { return Items; }
	static FJsonObject& ContainerOf(TSharedPtr<FJsonObject>& Object) { return *Object; }

	// The children of a dying array's items, or of a dying object value's
	// uniquely owned object.
	template <typename OwnerType>
	static void Release(OwnerType& Owner)
	{
		FThreadState& State = ThreadState();
		if (State.DirectLevels < MaxDirectLevels && !State.Work)
		{
			++State.DirectLevels;
			DropInPlace(Owner);
			--State.DirectLevels;
			return;
		}
		HandOver(State, ContainerOf(Owner));
	}

	template <typename ContainerType>
	static void HandOver(FThreadState& State, ContainerType& Container)
	{
		// Scalars and shared containers die (or are released) in place; the
		// first uniquely owned container child finds or starts the work list.
		FValueList* Work = nullptr;
		FValueList OwnWork;
		for (auto& Child : ChildrenOf(Container))
		{
			TSharedPtr<FJsonValue>& Value = ValueOf(Child);
			if (IsUniqueContainer(Value))
			{
				if (!Work)
				{
					Work = State.Work;
					if (!Work)
					{
						Work = &OwnWork;
						State.Work = Work;
					}
				}
				Work->Add(std::move(Value));
			}
		}
		if (Work != &OwnWork)
		{
			return;
		}
		while (!OwnWork.IsEmpty())
		{
			// Its destructor hands its own container children to the list.
			OwnWork.Pop();
		}
		State.Work = nullptr;
	}
};

FJsonValueArray::~FJsonValueArray()
{
	FJsonValueTeardown::Release(Value);
}

FJsonValueObject::~FJsonValueObject()
{
	if (Value && Value.GetSharedReferenceCount() == 1)
	{
		FJsonValueTeardown::Release(Value);
	}
}

FString FJsonValue::AsString() const
{
	FString Result;
	if (!TryGetString(Result))
	{
		Result.Reset();
	}
	return Result;
}

double FJsonValue::AsNumber() const
{
	double Result = 0.0;
	return TryGetNumber(Result) ? Result : 0.0;
}

bool FJsonValue::AsBool() const
{
	bool Result = false;
	return TryGetBool(Result) && Result;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	const TArray<TSharedPtr<FJsonValue>>* Result = nullptr;
	return TryGetArray(Result) && Result ? *Result : JsonEmptyValues::EmptyArray();
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	const TSharedPtr<FJsonObject>* Result = nullptr;
	return TryGetObject(Result) && Result ? *Result : JsonEmptyValues::NullObject();
}

bool FJsonValue::TryGetStringArray(TArray<FString>& OutArray) const
{
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if (!TryGetArray(Items))
	{
		return false;
	}
	TArray<FString> Strings;
	Strings.Reserve(Items->Num());
	for (const TSharedPtr<FJsonValue>& Item : *Items)
	{
		FString Text;
		if (!Item || !Item->TryGetString(Text))
		{
			return false;
		}
		Strings.Add(std::move(Text));
	}
	OutArray = std::move(Strings);
	return true;
}

bool FJsonValue::TryGetNumber(float& OutNumber) const
{
	double Value = 0.0;
	if (!TryGetNumber(Value))
	{
		return false;
	}
	return JsonConversions::DoubleToFloat(Value, OutNumber);
}

#define KX_JSON_NUMBER_VIA_DOUBLE(IntType)                     \
	bool FJsonValue::TryGetNumber(IntType& OutNumber) const    \
	{                                                          \
		double Value = 0.0;                                    \
		return TryGetNumber(Value) && JsonConversions::DoubleToInteger(Value, OutNumber); \
	}

KX_JSON_NUMBER_VIA_DOUBLE(int8)
KX_JSON_NUMBER_VIA_DOUBLE(int16)
KX_JSON_NUMBER_VIA_DOUBLE(int32)
KX_JSON_NUMBER_VIA_DOUBLE(int64)
KX_JSON_NUMBER_VIA_DOUBLE(uint8)
KX_JSON_NUMBER_VIA_DOUBLE(uint16)
KX_JSON_NUMBER_VIA_DOUBLE(uint32)
KX_JSON_NUMBER_VIA_DOUBLE(uint64)
#undef KX_JSON_NUMBER_VIA_DOUBLE

bool FJsonValueString::TryGetNumber(double& OutNumber) const
{
	return JsonConversions::StringToDouble(Value, OutNumber);
}

#define KX_JSON_STRING_TO_INTEGER(IntType)                           \
	bool FJsonValueString::TryGetNumber(IntType& OutNumber) const    \
	{                                                                \
		OutNumber = JsonConversions::LeadingDigitsToInteger<IntType>(Value.View()); \
		return true;                                                 \
	}

KX_JSON_STRING_TO_INTEGER(int8)
KX_JSON_STRING_TO_INTEGER(int16)
KX_JSON_STRING_TO_INTEGER(int32)
KX_JSON_STRING_TO_INTEGER(int64)
KX_JSON_STRING_TO_INTEGER(uint8)
KX_JSON_STRING_TO_INTEGER(uint16)
KX_JSON_STRING_TO_INTEGER(uint32)
KX_JSON_STRING_TO_INTEGER(uint64)
#undef KX_JSON_STRING_TO_INTEGER

bool FJsonValueNumber::TryGetString(FString& OutString) const
{
	JsonConversions::NumberToString(Value, OutString);
	return true;
}

bool FJsonValueNumberString::TryGetNumber(double& OutNumber) const
{
	return ParseWholeDouble(Value, OutNumber);
}

bool FJsonValueNumberString::TryGetNumber(int64& OutNumber) const
{
	bool bIsIntegerText = false;
	int64 Exact = 0;
	if (ParseWholeInteger(Value, bIsIntegerText, Exact))
	{
		OutNumber = Exact;
		return true;
	}
	return !bIsIntegerText && FJsonValue::TryGetNumber(OutNumber);
}

bool FJsonValueNumberString::TryGetNumber(uint64& OutNumber) const
{
	bool bIsIntegerText = false;
	uint64 Exact = 0;
	if (ParseWholeInteger(Value, bIsIntegerText, Exact))
	{
		OutNumber = Exact;
		return true;
	}
	return !bIsIntegerText && FJsonValue::TryGetNumber(OutNumber);
}

bool FJsonValueNumberString::TryGetBool(bool& OutBool) const
{
	double Number = 0.0;
	if (!ParseWholeDouble(Value, Number))
	{
		return false;
	}
	OutBool = Number != 0.0;
	return true;
}

bool FJsonValue::CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs)
{
	// Pairs still to compare; a work list instead of recursion keeps deep trees
	// off the call stack.
	TArray<std::pair<const FJsonValue*, const FJsonValue*>> Pending;
	Pending.Emplace(&Lhs, &Rhs);
	while (!Pending.IsEmpty())
	{
		const auto [Left, Right] = Pending.Pop();
		if (Left == Right)
		{
			continue;
		}
		const EJson Kind = KindOf(Left);
		if (Kind != KindOf(Right))
		{
			return false;
		}
		switch (Kind)
		{
		case EJson::None:
		case EJson::Null:
			break;
		case EJson::String:
			if (!Left->AsString().Equals(Right->AsString(), ESearchCase::CaseSensitive))
			{
				return false;
			}
			break;
		case EJson::Number:
			if (Left->AsNumber() != Right->AsNumber())
			{
				return false;
			}
			break;
		case EJson::Boolean:
			if (Left->AsBool() != Right->AsBool())
			{
				return false;
			}
			break;
		case EJson::Array:
		{
			const TArray<TSharedPtr<FJsonValue>>& LeftItems = Left->AsArray();
			const TArray<TSharedPtr<FJsonValue>>& RightItems = Right->AsArray();
			if (LeftItems.Num() != RightItems.Num())
			{
				return false;
			}
			for (int32 Index = LeftItems.Num() - 1; Index >= 0; --Index)
			{
				Pending.Emplace(LeftItems[Index].Get(), RightItems[Index].Get());
			}
			break;
		}
		case EJson::Object:
		{
			// An object value without an object counts as an empty object.
			const TSharedPtr<FJsonObject>& LeftObject = Left->AsObject();
			const TSharedPtr<FJsonObject>& RightObject = Right->AsObject();
			const int32 LeftCount = LeftObject ? LeftObject->Values.Num() : 0;
			const int32 RightCount = RightObject ? RightObject->Values.Num() : 0;
			if (LeftCount != RightCount)
			{
				return false;
			}
			if (LeftCount == 0 || LeftObject == RightObject)
			{
				break;
			}
			for (const auto& Pair : LeftObject->Values)
			{
				const TSharedPtr<FJsonValue>* Match = RightObject->Values.Find(Pair.Key);
				if (!Match)
				{
					return false;
				}
				Pending.Emplace(Pair.Value.Get(), Match->Get());
			}
			break;
		}
		default:
			return false;
		}
	}
	return true;
}
