#include "HAL/NativePath.h"

#include "../Containers/Utf8Conversion.h"

namespace
{
	constexpr char16_t EscapeBase = 0xDC00;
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
	// Runs between escaped bytes are ordinary text, in FString's UTF-8 form.
	const FString::StorageType& Units = Path.GetStdString();
	std::string Out;
	Out.reserve(Units.size());
	size_t RunStart = 0;
	const auto AppendRun = [&](size_t RunEnd) {
		if (RunEnd > RunStart)
		{
			Utf8Conversion::AppendEncoded(Out, Units.data() + RunStart, RunEnd - RunStart);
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
