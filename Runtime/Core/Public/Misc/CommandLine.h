#pragma once

// FCommandLine: the process's command line as one UTF-16 text.
//
// The host sets it once at start-up (Set or SetFromArgs); tests may set it
// again. Get() returns a pointer that stays valid for the life of the process,
// even after a later Set, so callers may keep it.

#include "Containers/String.h"
#include "CoreTypes.h"

struct CORE_API FCommandLine
{
	// The current command line ("" before any Set).
	static const TCHAR* Get();
	// The command line as first set, before any Append.
	static const TCHAR* GetOriginal();
	static bool IsInitialized();

	// Replaces the command line. Returns true.
	static bool Set(const TCHAR* NewCommandLine);
	// Builds the command line from main()'s arguments: argv[1..] joined with
	// single spaces. An argument holding a space or tab is quoted: the part
	// after its first '=' when it has one before the blank ("PLUGIN="a b""),
	// the whole argument otherwise. Arguments are UTF-8.
	static bool SetFromArgs(int32 ArgC, const char* const* ArgV);
	// Adds text to the end of the current command line (as written: pass the
	// leading space yourself).
	static void Append(const TCHAR* AppendString);
	// Forgets the command line (tests).
	static void Reset();

	// What SetFromArgs would set.
	static FString BuildFromArgs(int32 ArgC, const char* const* ArgV);
};
