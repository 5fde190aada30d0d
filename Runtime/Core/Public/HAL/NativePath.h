#pragma once

// Paths as the operating system keeps them: bytes, most often UTF-8 but not
// always. A file or folder whose name is not valid UTF-8 must still be
// reachable, so the conversion both ways is reversible: each byte that is not
// part of a valid UTF-8 sequence becomes the unit U+DC00 + byte (U+DC80 to
// U+DCFF, lone low surrogates, which decoding valid UTF-8 never gives) and
// turns back into that byte on the way out. Such a name is shown with U+FFFD
// in its place wherever it is printed as UTF-8.

#include "Containers/String.h"
#include "CoreTypes.h"

#include <string>
#include <string_view>

struct CORE_API FNativePath
{
	// The name or path read from the operating system.
	static FString Decode(std::string_view Bytes);
	// The bytes to hand to the operating system. Other lone surrogates have no
	// byte form of their own and become U+FFFD, as in FString::ToUtf8.
	static std::string Encode(const FString& Path);
	static std::string Encode(const TCHAR* Path);
	static std::string Encode(std::u16string_view Path);
};
