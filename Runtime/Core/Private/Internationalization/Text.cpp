/*
 * Builds display texts and fills numbered placeholders in them. A text made from a literal also
 * carries its source, namespace and key, while one made from a plain string has just its display
 * string. Both Format overloads reduce their arguments to a pointer and a count for one shared
 * scanner.
 */
#include "Internationalization/Text.h"

#include <ostream>

FText FText::FromString(const FString& Text)
{
	FText Result;
	Result.Display = Text;
	return Result;
}

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

FText FText::Format(const FText& Pattern, std::initializer_list<FText> Arguments)
{
	return FormatOrdered(Pattern, Arguments.begin(), static_cast<int32>(Arguments.size()));
}

FText FText::Format(const FText& Pattern, const FFormatOrderedArguments& Arguments)
{
	return FormatOrdered(Pattern, Arguments.GetData(), Arguments.Num());
}

// Makes one pass over the pattern's display string: "{0} of {1}" with "3" and "10" gives "3 of
// 10". Inserted text is not scanned again, so braces inside an argument stay as they are.
FText FText::FormatOrdered(const FText& Pattern, const FText* Arguments, int32 NumArguments)
{
	const FString& Source = Pattern.Display;
	FString Filled;
	Filled.Reserve(Source.Len());
	const int32 Length = Source.Len();
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const TCHAR C = Source[Index];
		if (C == u'{')
		{
			// "{digits}" names an argument; anything else is copied as it stands.
			int32 End = Index + 1;
			int64 ArgumentIndex = 0;
			// Takes at most nine digits; with a tenth, End rests on a digit instead of the brace
			// and the whole run is copied literally.
			while (End < Length && FChar::IsDigit(Source[End]) && End - Index <= 9)
			{
				ArgumentIndex = ArgumentIndex * 10 + (Source[End] - u'0');
				++End;
			}
			// "{}", an unclosed "{1" and "{2}" with two arguments all fail here and are copied
			// unchanged.
			if (End > Index + 1 && End < Length && Source[End] == u'}' && ArgumentIndex < NumArguments)
			{
				Filled.Append(Arguments[ArgumentIndex].Display);
				// The loop's own increment then steps past the closing brace.
				Index = End;
				continue;
			}
		}
		Filled.AppendChar(C);
	}
	// Copying the pattern keeps its other fields, so the result still has the pattern's namespace
	// and key.
	FText Result = Pattern;
	Result.Display = std::move(Filled);
	return Result;
}

FText FInternationalization::ForUseOnlyByLocMacroAndGraphNodeTextLiterals_CreateText(const TCHAR* Text, const TCHAR* Namespace, const TCHAR* Key)
{
	FText Result;
	Result.Display = Text;
	Result.Source = Text;
	Result.Namespace = Namespace;
	Result.Key = Key;
	return Result;
}

void PrintTo(const FText& Text, std::ostream* Stream)
{
	*Stream << "FText(" << Text.GetNamespace().ToUtf8() << '/' << Text.GetKey().ToUtf8() << ": \"" << Text.ToString().ToUtf8() << "\")";
}
