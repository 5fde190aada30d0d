#pragma once

// FText: user-visible text. This build has no translation tables, so a text
// shows its source string; it keeps the namespace and key it was made with so
// callers (and tests) can tell which message it is. Formatting fills ordered
// placeholders "{0}", "{1}", ... and keeps the pattern's namespace and key.

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Names/Name.h"
#include "Templates/Optional.h"

#include <initializer_list>

class FText;
// The arguments of FText::Format in placeholder order: "{0}" is the first.
using FFormatOrderedArguments = TArray<FText>;

class CORE_API FText
{
public:
	FText() = default;

	static FText FromString(const FString& Text);
	static FText FromName(const FName& Name) { return FromString(Name.ToString()); }
	static FText AsCultureInvariant(const FString& Text) { return FromString(Text); }
	static const FText& GetEmpty();

	// Fills "{N}" with the N-th argument; placeholders without an argument stay as written.
	static FText Format(const FText& Pattern, std::initializer_list<FText> Arguments);
	static FText Format(const FText& Pattern, const FFormatOrderedArguments& Arguments);
	template <typename... ArgTypes>
	static FText Format(const FText& Pattern, const ArgTypes&... Arguments)
	{
		return Format(Pattern, {FText(Arguments)...});
	}

	const FString& ToString() const { return Display; }
	bool IsEmpty() const { return Display.IsEmpty(); }
	bool EqualTo(const FText& Other) const { return Display.Equals(Other.Display, ESearchCase::CaseSensitive); }

	// Where the text comes from: for a localizable text, its namespace, key and
	// source string (for a formatted text, those of the pattern). Empty for texts
	// made from plain strings.
	const FString& GetNamespace() const { return Namespace; }
	const FString& GetKey() const { return Key; }
	const FString& GetSourceString() const { return Source; }
	bool IsFromLocalizableSource() const { return !Key.IsEmpty(); }

private:
	friend struct FInternationalization;

	static FText FormatOrdered(const FText& Pattern, const FText* Arguments, int32 NumArguments);

	FString Display;
	FString Namespace;
	FString Key;
	FString Source;
};

struct CORE_API FInternationalization
{
	static FText ForUseOnlyByLocMacroAndGraphNodeTextLiterals_CreateText(const TCHAR* Text, const TCHAR* Namespace, const TCHAR* Key);
};

// Where a text comes from, as code that checks messages asks for it: the
// namespace and key are unset for a text made from a plain string, whose
// source is its display string.
struct FTextInspector
{
	static TOptional<FString> GetNamespace(const FText& Text)
	{
		return Text.IsFromLocalizableSource() ? TOptional<FString>(Text.GetNamespace()) : TOptional<FString>();
	}
	static TOptional<FString> GetKey(const FText& Text)
	{
		return Text.IsFromLocalizableSource() ? TOptional<FString>(Text.GetKey()) : TOptional<FString>();
	}
	static const FString* GetSourceString(const FText& Text)
	{
		return Text.IsFromLocalizableSource() ? &Text.GetSourceString() : &Text.ToString();
	}
	static const FString& GetDisplayString(const FText& Text) { return Text.ToString(); }
};

// A localizable text from a namespace, a key and a source string (narrow literals).
#define NSLOCTEXT(InNamespace, InKey, InText) \
	FInternationalization::ForUseOnlyByLocMacroAndGraphNodeTextLiterals_CreateText(TEXT(InText), TEXT(InNamespace), TEXT(InKey))
// The same in the namespace named by the file's LOCTEXT_NAMESPACE.
#define LOCTEXT(InKey, InText) NSLOCTEXT(LOCTEXT_NAMESPACE, InKey, InText)

CORE_API void PrintTo(const FText& Text, std::ostream* Stream);
