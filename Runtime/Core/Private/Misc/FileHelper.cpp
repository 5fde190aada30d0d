/*
 * Turns whole files into bytes, strings or lists of lines, and back again. Loading gets raw bytes
 * from the file manager, then BytesToString picks the encoding from the mark at the front and
 * takes unmarked bytes as UTF-8. Saving runs the other way: lines are joined into one string,
 * EncodeString makes the bytes, and SaveArrayToFile hands them to the file manager.
 */
#include "Misc/FileHelper.h"

#include "../Containers/Utf8Conversion.h"

#include <string>
#include <vector>

namespace
{
	// Bytes starts after the mark. Surrogates are not checked here, each pair of bytes simply
	// becomes one unit: big-endian 00 41 gives Low 0x41 and High 0x00, which is 'A'.
	FString DecodeUtf16(const uint8* Bytes, int64 Count, bool bBigEndian)
	{
		FString Result;
		Result.Reserve(static_cast<int32>(Count / 2));
		int64 Index = 0;
		// Testing Index + 1 keeps the second read inside the buffer. With 5 bytes the loop makes
		// two units and leaves Index at 4, which is how the odd byte is noticed below.
		for (; Index + 1 < Count; Index += 2)
		{
			const uint16 Low = bBigEndian ? Bytes[Index + 1] : Bytes[Index];
			const uint16 High = bBigEndian ? Bytes[Index] : Bytes[Index + 1];
			Result.AppendChar(static_cast<char16_t>(Low | (High << 8)));
		}
		// A dangling odd byte cannot be a character.
		if (Index < Count)
		{
			Result.AppendChar(u'\xFFFD');
		}
		return Result;
	}
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	return IFileManager::Get().LoadFile(Filename, Result);
}

FString FFileHelper::BytesToString(const uint8* Bytes, int64 Count)
{
	// Count is tested before the bytes, so an empty or one-byte file is not read past its end.
	if (Count >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE)
	{
		return DecodeUtf16(Bytes + 2, Count - 2, false);
	}
	if (Count >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF)
	{
		return DecodeUtf16(Bytes + 2, Count - 2, true);
	}
	if (Count >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF)
	{
		// The mark is skipped, or it would turn up as a character at the front of the text.
		Bytes += 3;
		Count -= 3;
	}
	return FString::FromUtf8(reinterpret_cast<const char*>(Bytes), Count);
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags, uint32 ReadFlags)
{
	TArray<uint8> Bytes;
	if (!LoadFileToArray(Bytes, Filename, ReadFlags))
	{
		Result.Empty();
		return false;
	}
	Result = BytesToString(Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringWithLimit(FString& Result, const TCHAR* Filename, int64 MaxSize)
{
	TArray<uint8> Bytes;
	if (!IFileManager::Get().LoadFile(Filename, Bytes, MaxSize))
	{
		Result.Empty();
		return false;
	}
	Result = BytesToString(Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename)
{
	// Cleared before the load, so a failed read leaves an empty list and no stale lines.
	Result.Reset();
	FString Text;
	if (!LoadFileToString(Text, Filename))
	{
		return false;
	}
	FString Line;
	const int32 Length = Text.Len();
	// Runs one step past the text, where a made-up '\n' flushes a last line that has no line end.
	for (int32 Index = 0; Index <= Length; ++Index)
	{
		const TCHAR C = Index < Length ? Text[Index] : u'\n';
		if (C == u'\n' || C == u'\r')
		{
			// Empty lines are dropped, which also makes "\r\n" count as one break: "a\r\n\r\nb"
			// gives "a" and "b".
			if (!Line.IsEmpty())
			{
				Result.Add(std::move(Line));
				Line = FString();
			}
			continue;
		}
		Line.AppendChar(C);
	}
	return true;
}

TArray<uint8> FFileHelper::EncodeString(const FString& Text, EEncodingOptions EncodingOptions)
{
	TArray<uint8>::StorageType Bytes;
	switch (EncodingOptions)
	{
	case EEncodingOptions::AutoDetect:
	case EEncodingOptions::ForceUTF8:
	case EEncodingOptions::ForceUTF8WithoutBOM:
	{
		std::string Utf8;
		if (!Utf8Conversion::AppendEncoded(Utf8, Text.GetStdString().data(), Text.GetStdString().size())
			&& EncodingOptions == EEncodingOptions::AutoDetect)
		{
			// A surrogate alone has no UTF-8 form; UTF-16 keeps every unit as it is.
			return EncodeString(Text, EEncodingOptions::ForceUnicode);
		}
		if (EncodingOptions == EEncodingOptions::ForceUTF8)
		{
			Bytes = {0xEF, 0xBB, 0xBF};
		}
		Bytes.insert(Bytes.end(), Utf8.begin(), Utf8.end());
		break;
	}
	case EEncodingOptions::ForceUnicode:
		Bytes.reserve(2 + static_cast<size_t>(Text.Len()) * 2);
		Bytes.push_back(0xFF);
		Bytes.push_back(0xFE);
		for (const TCHAR C : Text)
		{
			// Low byte first, to agree with the FF FE mark: 0x20AC is written as AC 20.
			Bytes.push_back(static_cast<uint8>(C & 0xFF));
			Bytes.push_back(static_cast<uint8>(C >> 8));
		}
		break;
	case EEncodingOptions::ForceAnsi:
		Bytes.reserve(static_cast<size_t>(Text.Len()));
		for (const TCHAR C : Text)
		{
			// Only ASCII reads back the same, since text without a mark loads as UTF-8.
			Bytes.push_back(C < 0x80 ? static_cast<uint8>(C) : static_cast<uint8>('?'));
		}
		break;
	}
	return TArray<uint8>(std::move(Bytes));
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Bytes, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	if (!FileManager || !Filename || !*Filename)
	{
		return false;
	}
	return FileManager->SaveFile(Filename, Bytes.GetData(), Bytes.Num(), WriteFlags);
}

bool FFileHelper::SaveStringToFile(const FString& Text, const TCHAR* Filename, EEncodingOptions EncodingOptions,
	IFileManager* FileManager, uint32 WriteFlags)
{
	return SaveArrayToFile(EncodeString(Text, EncodingOptions), Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions,
	IFileManager* FileManager, uint32 WriteFlags)
{
	FString Joined;
	for (const FString& Line : Lines)
	{
		// The last line gets its '\n' too. Empty lines are written, but LoadFileToStringArray will
		// not return them.
		Joined.Append(Line);
		Joined.AppendChar(u'\n');
	}
	return SaveStringToFile(Joined, Filename, EncodingOptions, FileManager, WriteFlags);
}
