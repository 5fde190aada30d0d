#pragma once

// Fixed-width integer names and the few macros every engine file relies on.

#include <cstddef>
#include <cstdint>

#include "CoreApi.h"

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// Engine text is UTF-16.
using TCHAR = char16_t;

#define KX_TEXT_PASTE(x) u##x
// A UTF-16 string literal.
#define TEXT(x) KX_TEXT_PASTE(x)

#define INDEX_NONE (-1)

// Invariant checks. A failed check is a programming error: it writes a fatal
// log line naming the expression and ends the process.
[[noreturn]] CORE_API void KxCheckFailed(const char* Expression, const char* File, int Line);

#define check(expr)                                                                                \
	do                                                                                             \
	{                                                                                              \
		if (!(expr)) [[unlikely]]                                                                  \
		{                                                                                          \
			KxCheckFailed(#expr, __FILE__, __LINE__);                                              \
		}                                                                                          \
	} while (0)

#define checkf(expr, ...) check(expr)
