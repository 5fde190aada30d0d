#include "HAL/NativePath.h"

#include "../Containers/Utf8Conversion.h"

namespace
{
	constexpr char16_t EscapeBase = 0xDC00;

	std::string EncodeUnits(const char16_t* Units, size_t NumUnits)
	{
		// Runs between escaped bytes are ordinary text, in FString's UTF-8 form.
		std::string Out;
		Out.reserve(NumUnits);
		// An escaped byte is a lone surrogate, and a path has none as a rule:
		// then the whole path is one run. Otherwise it is encoded again, run
		// by run.
		if (Utf8Conversion::AppendEncoded(Out, Units, NumUnits))
		{
			return Out;
		}
		Out.clear();
		size_t RunStart = 0;
		const auto AppendRun = [&](size_t RunEnd) {
			if (RunEnd > RunStart)
			{
				Utf8Conversion::AppendEncoded(Out, Units + RunStart, RunEnd - RunStart);
			}
		};
		for (size_t Index = 0; Index < NumUnits; ++Index)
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
		AppendRun(NumUnits);
		return Out;
	}
}

FString FNativePath::Decode(std::string_view Bytes)
{
	FString::StorageType Units;
	if (Bytes.empty())
	{
		return FString(std::move(Units));
	}
	Units.resize(Bytes.size());
	const size_t Count = Utf8Conversion::Decode(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), Units.data(),
		[](const unsigned char* Byte, const Utf8Conversion::FSequence&, char16_t*& Cursor) -> size_t {
			// One byte at a time, so every byte comes back as it was.
			*Cursor++ = static_cast<char16_t>(EscapeBase + *Byte);
			return 1;
		});
	Units.resize(Count);
	return FString(std::move(Units));
}

std::string FNativePath::Encode(const FString& Path)
{
	const FString::StorageType& Units = Path.GetStdString();
	return EncodeUnits(Units.data(), Units.size());
}

std::string FNativePath::Encode(const TCHAR* Path)
{
	// Read where it is: every file opened by name passes through here, and a
	// copy of the path would cost a heap block each time.
	return Path ? EncodeUnits(Path, std::char_traits<char16_t>::length(Path)) : std::string();
}

std::string FNativePath::Encode(std::u16string_view Path)
{
	return EncodeUnits(Path.data(), Path.size());
}
