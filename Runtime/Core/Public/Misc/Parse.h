#pragma once

// FParse: reading switches and values out of a command line (or any text of
// the same shape).
//
// Tokens are separated by blanks (space, tab, line breaks). A double quote
// starts a quoted run that lasts to the next double quote; blanks inside it
// do not end a token.
//
// Param(Stream, "Name") is true when a token is exactly "-Name" or "/Name"
// (one switch character, the name compared ignoring case). "-NameX",
// "-Name=1", "--Name" and "x-Name" do not match; text inside quotes is never
// a switch.
//
// Value(Stream, "Key=", Out) finds "Key=" ignoring case, at the start of the
// stream or right after a character that is not a letter or digit (so
// "MyKey=" does not match "Key="), outside quoted runs; the first such match
// counts. The value starts right after the match:
//   - a value starting with '"' is the text up to the next '"' (the quotes
//     are dropped; with no closing quote, the rest of the stream);
//   - otherwise it runs up to the first blank, and with bShouldStopOnSeparator
//     also up to the first ',' or ')'.
// The result is true when the key was found, even if the value is empty.
// The number and bool forms are false (leaving Out unchanged) when the key is
// absent or the value is not a number (or a bool word) as a whole.

#include "Containers/String.h"
#include "CoreTypes.h"

struct CORE_API FParse
{
	static bool Param(const TCHAR* Stream, const TCHAR* Param);

	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator = true);
	// Decimal, with an optional sign.
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, float& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, double& Value);
	// "true", "yes", "on", "1" / "false", "no", "off", "0" (any case).
	static bool Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOff);

	// Reads the next token from Stream and moves Stream past it (quotes are
	// dropped from the token). False, with Stream at its end, when only blanks
	// are left.
	static bool Token(const TCHAR*& Stream, FString& OutToken);
};
