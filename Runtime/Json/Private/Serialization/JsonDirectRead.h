#pragma once

// The direct road of FJsonSerializer::ReadDocument: a fresh FJsonStringReader's
// whole text read in one pass, with no events in between.
//
// It accepts only text that the event-by-event reading accepts and builds the
// same tree from it. On anything else (every malformed text, and a few rare
// well-formed spellings such as "TRUE" or "[1,]") it gives up without having
// touched the reader, and the caller reads the text event by event from the
// start, which records the error as usual. Results and error texts are
// therefore those of the event road in every case.

#include "Serialization/JsonSerializer.h"

struct FJsonDirectRead
{
	// True with OutState set to the root container and the reader left as the
	// event road leaves it at the end of a document; false with both untouched.
	static bool TryRead(TJsonReader<TCHAR>& Reader, FJsonSerializer::StackState& OutState);
};
