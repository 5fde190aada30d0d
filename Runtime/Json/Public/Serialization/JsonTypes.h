#pragma once

#include "CoreTypes.h"

// Tokens of JSON text; the writer remembers the last one it wrote.
enum class EJsonToken : int32
{
	None = 0,
	Comma = 1,
	ObjectOpen = 2,
	ObjectClose = 3,
	ArrayOpen = 4,
	ArrayClose = 5,
	Colon = 6,
	String = 7,
	Number = 8,
	True = 9,
	False = 10,
	Null = 11,
	// A member name written without its value yet (writer only).
	MemberKey = 12,
};

// What one reading step reports.
enum class EJsonReadEvent : int32
{
	ObjectStart = 0,
	ObjectEnd = 1,
	ArrayStart = 2,
	ArrayEnd = 3,
	Boolean = 4,
	String = 5,
	Number = 6,
	Null = 7,
	Error = 8,
};
