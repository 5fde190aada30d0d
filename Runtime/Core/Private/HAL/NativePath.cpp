#include "HAL/NativePath.h"

namespace
{
	constexpr char16_t EscapeBase = 0xDC00;

	// The length of the valid UTF-8 sequence at In (1 to 4), with its code
	// point; 0 when the bytes there are no valid sequence.
	int32 DecodeSequence(const unsigned char* In, size_t Available, uint32& OutCodePoint)
	{
		const unsigned char Lead = In[0];
		int32 Length = 0;
		uint32 CodePoint = 0;
		uint32 Minimum = 0;
		if (Lead < 0x80)
		{
			OutCodePoint = Lead;
			return 1;
		}
		if (Lead >= 0xC2 && Lead <= 0xDF)
		{
			Length = 2;
			CodePoint = Lead & 0x1F;
			Minimum = 0x80;
		}
		else if (Lead >= 0xE0 && Lead <= 0xEF)
		{
			Length = 3;
			CodePoint = Lead & 0x0F;
			Minimum = 0x800;
		}
		else if (Lead >= 0xF0 && Lead <= 0xF4)
		{
			Length = 4;
			CodePoint = Lead & 0x07;
			Minimum = 0x10000;
		}
		else
		{
			return 0;
		}
		if (static_cast<size_t>(Length) > Available)
		{
			return 0;
		}
		for (int32 Index = 1; Index < Length; ++Index)
		{
			if ((In[Index] & 0xC0) != 0x80)
			{
				return 0;
			}
			CodePoint = (CodePoint << 6) | (In[Index] & 0x3F);
		}
		if (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
		{
			return 0;
		}
		OutCodePoint = CodePoint;
		return Length;
	}
}

FString FNativePath::Decode(std::string_view Bytes)
{
	FString::StorageType Units;
	Units.reserve(Bytes.size());
	const auto* In = reinterpret_cast<const unsigned char*>(Bytes.data());
	size_t Index = 0;
	while (Index < Bytes.size())
	{
		uint32 CodePoint = 0;
		const int32 Length = DecodeSequence(In + Index, Bytes.size() - Index, CodePoint);
		if (Length == 0)
		{
			// One byte at a time, so every byte comes back as it was.
			Units.push_back(static_cast<char16_t>(EscapeBase + In[Index]));
			++Index;
			continue;
		}
		if (CodePoint >= 0x10000)
		{
			Units.push_back(static_cast<char16_t>(0xD800 + ((CodePoint - 0x10000) >> 10)));
			Units.push_back(static_cast<char16_t>(0xDC00 + ((CodePoint - 0x10000) & 0x3FF)));
		}
		else
		{
			Units.push_back(static_cast<char16_t>(CodePoint));
		}
		Index += static_cast<size_t>(Length);
	}
	return FString(std::move(Units));
}

std::string FNativePath::Encode(const FString& Path)
{
	// Runs between escaped bytes are ordinary text, in FString's UTF-8 form.
	const FString::StorageType& Units = Path.GetStdString();
	std::string Out;
	Out.reserve(Units.size());
	size_t RunStart = 0;
	const auto AppendRun = [&](size_t RunEnd) {
		if (RunEnd > RunStart)
		{
			Out += FString(std::u16string_view(Units.data() + RunStart, RunEnd - RunStart)).ToUtf8();
		}
	};
	for (size_t Index = 0; Index < Units.size(); ++Index)
	{
		const char16_t Unit = Units[Index];
		const bool bEscapedByte = Unit >= EscapeBase + 0x80 && Unit <= EscapeBase + 0xFF && (Index == 0 || Units[Index - 1] < 0xD800 || Units[Index - 1] > 0xDBFF);
		if (bEscapedByte)
		{
			AppendRun(Index);
			Out.push_back(static_cast<char>(Unit - EscapeBase));
			RunStart = Index + 1;
		}
	}
	AppendRun(Units.size());
	return Out;
}

std::string FNativePath::Encode(const TCHAR* Path)
{
	return Path ? Encode(FString(Path)) : std::string();
}
