// The pretty JSON writer: the one text layout descriptor files are saved in.

#include "Serialization/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
	// For each unit below 0x80: 0 when written as it is, else the letter after
	// the backslash ('u' for the \u00XX form).
	struct FEscapeTable
	{
		char Letters[128] = {};

		constexpr FEscapeTable()
		{
			for (int32 Unit = 0; Unit < 0x20; ++Unit)
			{
				Letters[Unit] = 'u';
			}
			Letters[static_cast<int32>('"')] = '"';
			Letters[static_cast<int32>('\\')] = '\\';
			Letters[0x08] = 'b';
			Letters[0x09] = 't';
			Letters[0x0A] = 'n';
			Letters[0x0C] = 'f';
			Letters[0x0D] = 'r';
		}
	};
	constexpr FEscapeTable EscapeTable;

	bool NeedsEscape(TCHAR Unit)
	{
		return Unit < 0x80 && EscapeTable.Letters[Unit] != 0;
	}
}

TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::TJsonWriter(int32 InitialIndentLevel)
	: IndentDepth(InitialIndentLevel)
{
}

TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::~TJsonWriter() = default;

bool TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::CanWriteValueWithoutIdentifier() const
{
	return Stack.IsEmpty() || Stack.Top() == EJson::Array || LastToken == EJsonToken::MemberKey;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteCommaIfNeeded()
{
	// Nothing comes before the first value of the document either: a comma
	// there would make the text unreadable.
	if (LastToken != EJsonToken::ObjectOpen && LastToken != EJsonToken::ArrayOpen && LastToken != EJsonToken::MemberKey &&
		LastToken != EJsonToken::None)
	{
		Buffer.GetStdString().push_back(u',');
	}
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteLineAndIndent()
{
	std::u16string& Out = Buffer.GetStdString();
	Out.push_back(u'\n');
	if (IndentDepth > 0)
	{
		Out.append(static_cast<size_t>(IndentDepth), u'\t');
	}
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteQuotedString(const TCHAR* Text, int32 Length)
{
	static constexpr char HexDigits[] = "0123456789abcdef";
	std::u16string& Out = Buffer.GetStdString();
	Out.push_back(u'"');
	const TCHAR* Cursor = Text;
	const TCHAR* const End = Text + Length;
	while (Cursor < End)
	{
		// Units written unchanged go out as one run.
		const TCHAR* RunEnd = Cursor;
		while (RunEnd < End && !NeedsEscape(*RunEnd))
		{
			++RunEnd;
		}
		if (RunEnd != Cursor)
		{
			Out.append(Cursor, static_cast<size_t>(RunEnd - Cursor));
			Cursor = RunEnd;
			if (Cursor == End)
			{
				break;
			}
		}
		const TCHAR Unit = *Cursor++;
		const char Letter = EscapeTable.Letters[Unit];
		Out.push_back(u'\\');
		Out.push_back(static_cast<TCHAR>(Letter));
		if (Letter == 'u')
		{
			Out.push_back(u'0');
			Out.push_back(u'0');
			Out.push_back(static_cast<TCHAR>(HexDigits[(Unit >> 4) & 0xF]));
			Out.push_back(static_cast<TCHAR>(HexDigits[Unit & 0xF]));
		}
	}
	Out.push_back(u'"');
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteIdentifier(const FString& Identifier)
{
	WriteQuotedString(*Identifier, Identifier.Len());
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMemberPrefix(const FString& Identifier)
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Object);
	WriteCommaIfNeeded();
	WriteLineAndIndent();
	WriteIdentifier(Identifier);
	Buffer.GetStdString().append(u": ");
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteScalarElementPrefix()
{
	check(CanWriteValueWithoutIdentifier());
	if (LastToken == EJsonToken::None)
	{
		return;
	}
	WriteCommaIfNeeded();
	// Numbers, booleans and nulls that follow the bracket or one another share
	// the line.
	if (LastToken == EJsonToken::ArrayOpen || LastToken == EJsonToken::Number || LastToken == EJsonToken::True ||
		LastToken == EJsonToken::False || LastToken == EJsonToken::Null)
	{
		Buffer.GetStdString().push_back(u' ');
	}
	else
	{
		WriteLineAndIndent();
	}
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteContainerElementPrefix()
{
	check(CanWriteValueWithoutIdentifier());
	switch (LastToken)
	{
	case EJsonToken::None:
		break;
	case EJsonToken::ObjectOpen:
	case EJsonToken::ArrayOpen:
	case EJsonToken::MemberKey:
		WriteLineAndIndent();
		break;
	default:
		Buffer.GetStdString().push_back(u',');
		WriteLineAndIndent();
		break;
	}
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteAscii(const char* Text, int32 Length)
{
	std::u16string& Out = Buffer.GetStdString();
	const size_t Start = Out.size();
	Out.resize(Start + static_cast<size_t>(Length));
	for (int32 Index = 0; Index < Length; ++Index)
	{
		Out[Start + static_cast<size_t>(Index)] = static_cast<TCHAR>(Text[Index]);
	}
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteDouble(double Value)
{
	// "%.17g" would give "inf" and "nan", which no JSON reader takes back. An
	// infinity (the reader gives one for a number beyond the double range) is
	// written as such a number again, so it reads back as the same infinity;
	// NaN has no number form and is written as null.
	if (std::isnan(Value))
	{
		Buffer.GetStdString().append(u"null");
		return;
	}
	if (std::isinf(Value))
	{
		Buffer.GetStdString().append(Value > 0 ? u"1e+999" : u"-1e+999");
		return;
	}
	// Same text as printf's "%.17g" in the C locale.
	char Text[64];
	const std::to_chars_result Result = std::to_chars(Text, Text + sizeof(Text), Value, std::chars_format::general, 17);
	WriteAscii(Text, static_cast<int32>(Result.ptr - Text));
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteInteger(int64 Value)
{
	char Text[32];
	const std::to_chars_result Result = std::to_chars(Text, Text + sizeof(Text), Value);
	WriteAscii(Text, static_cast<int32>(Result.ptr - Text));
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::BeginObject()
{
	WriteContainerElementPrefix();
	Buffer.GetStdString().push_back(u'{');
	++IndentDepth;
	Stack.Push(EJson::Object);
	LastToken = EJsonToken::ObjectOpen;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::BeginObject(const FString& Identifier)
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Object);
	WriteCommaIfNeeded();
	WriteLineAndIndent();
	WriteIdentifier(Identifier);
	// A named object's brace stands on the line below its name, at the name's depth.
	Buffer.GetStdString().push_back(u':');
	WriteLineAndIndent();
	Buffer.GetStdString().push_back(u'{');
	++IndentDepth;
	Stack.Push(EJson::Object);
	LastToken = EJsonToken::ObjectOpen;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::EndObject()
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Object);
	// No special case for an empty object: it spans two lines too.
	--IndentDepth;
	WriteLineAndIndent();
	Buffer.GetStdString().push_back(u'}');
	Stack.Pop();
	LastToken = EJsonToken::ObjectClose;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::BeginArray()
{
	WriteContainerElementPrefix();
	Buffer.GetStdString().push_back(u'[');
	++IndentDepth;
	Stack.Push(EJson::Array);
	LastToken = EJsonToken::ArrayOpen;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::BeginArray(const FString& Identifier)
{
	WriteMemberPrefix(Identifier);
	Buffer.GetStdString().push_back(u'[');
	++IndentDepth;
	Stack.Push(EJson::Array);
	LastToken = EJsonToken::ArrayOpen;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::EndArray()
{
	check(!Stack.IsEmpty() && Stack.Top() == EJson::Array);
	--IndentDepth;
	switch (LastToken)
	{
	case EJsonToken::ObjectClose:
	case EJsonToken::ArrayClose:
	case EJsonToken::String:
		WriteLineAndIndent();
		break;
	case EJsonToken::ArrayOpen:
		break;
	default:
		Buffer.GetStdString().push_back(u' ');
		break;
	}
	Buffer.GetStdString().push_back(u']');
	Stack.Pop();
	LastToken = EJsonToken::ArrayClose;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMember(const FString& Identifier, const FString& Value)
{
	WriteMemberPrefix(Identifier);
	WriteQuotedString(*Value, Value.Len());
	LastToken = EJsonToken::String;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMember(const FString& Identifier, const TCHAR* Value)
{
	WriteMemberPrefix(Identifier);
	WriteQuotedString(Value ? Value : u"", FCString::Strlen(Value));
	LastToken = EJsonToken::String;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMember(const FString& Identifier, bool Value)
{
	WriteMemberPrefix(Identifier);
	Buffer.GetStdString().append(Value ? u"true" : u"false");
	LastToken = Value ? EJsonToken::True : EJsonToken::False;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMember(const FString& Identifier, int32 Value)
{
	WriteMemberPrefix(Identifier);
	WriteInteger(static_cast<int64>(Value));
	LastToken = EJsonToken::Number;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMember(const FString& Identifier, double Value)
{
	WriteMemberPrefix(Identifier);
	WriteDouble(Value);
	LastToken = EJsonToken::Number;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteMemberNull(const FString& Identifier)
{
	WriteMemberPrefix(Identifier);
	Buffer.GetStdString().append(u"null");
	LastToken = EJsonToken::Null;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteElement(const FString& Value)
{
	WriteStringElement(*Value, Value.Len());
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteElement(const TCHAR* Value)
{
	WriteStringElement(Value ? Value : u"", FCString::Strlen(Value));
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteStringElement(const TCHAR* Text, int32 Length)
{
	check(CanWriteValueWithoutIdentifier());
	// Strings stand one per line.
	if (LastToken != EJsonToken::None)
	{
		WriteCommaIfNeeded();
		WriteLineAndIndent();
	}
	WriteQuotedString(Text, Length);
	LastToken = EJsonToken::String;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteElement(bool Value)
{
	WriteScalarElementPrefix();
	Buffer.GetStdString().append(Value ? u"true" : u"false");
	LastToken = Value ? EJsonToken::True : EJsonToken::False;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteElement(double Value)
{
	WriteScalarElementPrefix();
	WriteDouble(Value);
	LastToken = EJsonToken::Number;
}

void TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::WriteElementNull()
{
	WriteScalarElementPrefix();
	Buffer.GetStdString().append(u"null");
	LastToken = EJsonToken::Null;
}

bool TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::FinishWriter()
{
	return Stack.IsEmpty() &&
		(LastToken == EJsonToken::None || LastToken == EJsonToken::ObjectClose || LastToken == EJsonToken::ArrayClose);
}

TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>>::TJsonStringWriter(FString* InOutputText, int32 InitialIndentLevel)
	: FPrettyJsonWriter(InitialIndentLevel)
	, OutputText(InOutputText)
{
}

bool TJsonStringWriter<TPrettyJsonPrintPolicy<TCHAR>>::FinishWriter()
{
	// Every finish leaves the whole text written so far in the caller's string.
	if (OutputText)
	{
		OutputText->GetStdString().assign(Buffer.GetStdString());
	}
	return FPrettyJsonWriter::FinishWriter();
}

TSharedRef<FPrettyJsonStringWriter> CreateStringWriter(FString* OutputText, int32 InitialIndentLevel)
{
	return MakeShared<FPrettyJsonStringWriter>(OutputText, InitialIndentLevel);
}
