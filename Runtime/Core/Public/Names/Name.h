#pragma once

// FName: an interned name. Names compare ignoring ASCII case and cost one
// integer compare; the table keeps the first spelling it was given, which is
// what ToString returns. The table is shared by all threads.

#include "Containers/String.h"
#include "CoreTypes.h"

class CORE_API FName
{
public:
	// The empty name ("none").
	FName() = default;
	// Names convert from text implicitly, as engine calls pass text where a
	// name is taken (module names, platform names, map keys).
	FName(const TCHAR* Text);
	FName(const FString& Text);
	FName(const char* Utf8Text) : FName(FString(Utf8Text)) {}

	bool IsNone() const { return Index == 0; }
	FString ToString() const;
	uint32 GetComparisonIndex() const { return Index; }

	bool operator==(const FName& Other) const { return Index == Other.Index; }
	bool operator!=(const FName& Other) const { return Index != Other.Index; }
	// Alphabetical order ignoring case, for sorting names for display.
	bool LexicalLess(const FName& Other) const { return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase) < 0; }

private:
	uint32 Index = 0;
};

inline uint32 GetTypeHash(const FName& Name) { return Name.GetComparisonIndex() * 2654435761u; }

extern CORE_API const FName NAME_None;

CORE_API void PrintTo(const FName& Name, std::ostream* Stream);
