/*
 * Parses, prints and compares versions written as Major.Minor.Patch-Changelist+Branch, and holds
 * the current and compatible versions of the process. Parse cuts off the branch, then the
 * changelist, then splits the numbers, and writes its output only when all are valid. Both held
 * versions start out equal and are returned by reference, so an override also shows through
 * references taken earlier.
 */
#include "Misc/EngineVersion.h"

#include "Containers/CString.h"

namespace
{
	struct FBuildVersions
	{
		FEngineVersion Current;
		FEngineVersion CompatibleWith;
	};

	FEngineVersion GetBuildVersion()
	{
		return FEngineVersion(1, 0, 0, 0, FString(TEXT("Release-1.0")));
	}

	FBuildVersions& GetBuildVersions()
	{
		static FBuildVersions Versions{GetBuildVersion(), GetBuildVersion()};
		return Versions;
	}

	// A whole decimal number no greater than MaxValue.
	bool ParseNumber(const FString& Text, uint32 MaxValue, uint32& OutValue)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		uint64 Value = 0;
		for (const TCHAR C : Text)
		{
			if (!FChar::IsDigit(C))
			{
				return false;
			}
			Value = Value * 10 + static_cast<uint64>(C - u'0');
			// Testing after each digit keeps the uint64 from overflowing on long input. With a
			// limit of 65535, "65536" passes at 6553 and fails on the last digit.
			if (Value > MaxValue)
			{
				return false;
			}
		}
		OutValue = static_cast<uint32>(Value);
		return true;
	}
}

EVersionComparison FEngineVersionBase::GetNewest(const FEngineVersionBase& First, const FEngineVersionBase& Second, EVersionComponent* OutComponent)
{
	struct FComponent
	{
		EVersionComponent Component;
		uint32 FirstValue;
		uint32 SecondValue;
	};
	// A changelist of 0 means unknown and matches any other, so 1.2.3-0 against 1.2.3-500 gives
	// Neither.
	const bool bBothChangelistsKnown = First.Changelist != 0 && Second.Changelist != 0;
	const FComponent Components[] = {
		{EVersionComponent::Major, First.Major, Second.Major},
		{EVersionComponent::Minor, First.Minor, Second.Minor},
		{EVersionComponent::Patch, First.Patch, Second.Patch},
		{EVersionComponent::Changelist, bBothChangelistsKnown ? First.Changelist : 0, bBothChangelistsKnown ? Second.Changelist : 0},
	};
	for (const FComponent& Component : Components)
	{
		if (Component.FirstValue != Component.SecondValue)
		{
			if (OutComponent)
			{
				*OutComponent = Component.Component;
			}
			return Component.FirstValue > Component.SecondValue ? EVersionComparison::First : EVersionComparison::Second;
		}
	}
	return EVersionComparison::Neither;
}

bool FEngineVersion::Parse(const FString& Text, FEngineVersion& OutVersion)
{
	FString Numbers = Text;
	FString ParsedBranch;
	int32 Plus = INDEX_NONE;
	// The branch is cut off first, so it may itself contain "-" or "+" without disturbing the
	// numbers.
	if (Text.FindChar(u'+', Plus))
	{
		Numbers = Text.Left(Plus);
		ParsedBranch = Text.RightChop(Plus + 1);
		if (ParsedBranch.IsEmpty())
		{
			return false;
		}
	}

	uint32 ParsedChangelist = 0;
	int32 Dash = INDEX_NONE;
	if (Numbers.FindChar(u'-', Dash))
	{
		if (!ParseNumber(Numbers.RightChop(Dash + 1), 0xFFFFFFFFu, ParsedChangelist))
		{
			return false;
		}
		Numbers = Numbers.Left(Dash);
	}

	TArray<FString> Parts;
	// Passing false keeps empty parts, so "1..2" fails in ParseNumber instead of being read as
	// "1.2".
	Numbers.ParseIntoArray(Parts, TEXT("."), false);
	if (Parts.Num() < 2 || Parts.Num() > 3)
	{
		return false;
	}
	// A patch left out stays 0, so "1.2" parses as 1.2.0.
	uint32 Values[3] = {0, 0, 0};
	for (int32 Index = 0; Index < Parts.Num(); ++Index)
	{
		if (!ParseNumber(Parts[Index], 0xFFFFu, Values[Index]))
		{
			return false;
		}
	}
	OutVersion = FEngineVersion(static_cast<uint16>(Values[0]), static_cast<uint16>(Values[1]), static_cast<uint16>(Values[2]),
		ParsedChangelist, ParsedBranch);
	return true;
}

FString FEngineVersion::ToString(EVersionComponent LastComponent) const
{
	FString Result = FString::Printf(TEXT("%u"), static_cast<uint32>(Major));
	// These tests rely on the enumerators rising from Major to Branch. For the build version,
	// Patch gives "1.0.0" and Branch gives "1.0.0-0+Release-1.0".
	if (LastComponent >= EVersionComponent::Minor)
	{
		Result += FString::Printf(TEXT(".%u"), static_cast<uint32>(Minor));
	}
	if (LastComponent >= EVersionComponent::Patch)
	{
		Result += FString::Printf(TEXT(".%u"), static_cast<uint32>(Patch));
	}
	if (LastComponent >= EVersionComponent::Changelist)
	{
		Result += FString::Printf(TEXT("-%u"), Changelist);
	}
	if (LastComponent >= EVersionComponent::Branch && !Branch.IsEmpty())
	{
		Result += TEXT("+");
		Result += Branch;
	}
	return Result;
}

const FEngineVersion& FEngineVersion::Current()
{
	return GetBuildVersions().Current;
}

const FEngineVersion& FEngineVersion::CompatibleWith()
{
	return GetBuildVersions().CompatibleWith;
}

void FEngineVersion::OverrideCurrentForTests(const FEngineVersion& InCurrent, const FEngineVersion& InCompatibleWith)
{
	FBuildVersions& Versions = GetBuildVersions();
	Versions.Current = InCurrent;
	Versions.CompatibleWith = InCompatibleWith;
}

void FEngineVersion::ResetForTests()
{
	OverrideCurrentForTests(GetBuildVersion(), GetBuildVersion());
}
