// The conversions of the document model kept out of line.

#include "Dom/JsonValueConversions.h"

#include <charconv>

// Converts doubles to text and numeric text to doubles for the document model.
void JsonConversions::NumberToString(double Value, FString& OutString)
{
	char Text[64];
	// Without a precision this writes the shortest text that reads back as the same double: 0.1
	// gives "0.1".
	const std::to_chars_result Result = std::to_chars(Text, Text + sizeof(Text), Value);
	OutString.Reset();
	for (const char* Cursor = Text; Cursor < Result.ptr; ++Cursor)
	{
		OutString.AppendChar(static_cast<TCHAR>(*Cursor));
	}
}

bool JsonConversions::StringToDouble(const FString& Text, double& OutNumber)
{
	if (!Text.IsNumeric())
	{
		return false;
	}
	OutNumber = FCString::Atod(*Text);
	return true;
}
