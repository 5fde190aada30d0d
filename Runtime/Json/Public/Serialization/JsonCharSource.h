#pragma once

// The reader's character source: a plain cursor over UTF-16 code units.
// (Defined in public so readers can hold one by value; only the reader uses it.)
//
// It offers the operations the tokenizer needs (end test, read one unit, error
// flag, tell and seek for the one step back) as inline calls, plus direct access
// to the remaining units so string tokens can take escape-free runs in one
// piece. It does not own the units.

#include "CoreTypes.h"

class FJsonCharSource
{
public:
	explicit FJsonCharSource(const TCHAR* InData, int64 InCount) : Begin(InData), Cursor(InData), End(InData + InCount) {}

	bool AtEnd() const { return Cursor >= End; }

	// Reading past the end yields U+0000 and sets the error flag.
	void Read(TCHAR& OutChar)
	{
		if (Cursor < End) [[likely]]
		{
			OutChar = *Cursor++;
		}
		else
		{
			OutChar = 0;
			bError = true;
		}
	}

	bool IsError() const { return bError; }

	// Position in code units from the start of the text.
	int64 Tell() const { return Cursor - Begin; }
	void Seek(int64 Position)
	{
		if (Position < 0 || Position > End - Begin)
		{
			bError = true;
			return;
		}
		Cursor = Begin + Position;
	}

	// The units not read yet, for bulk scans; Skip consumes Count of them.
	const TCHAR* GetCursor() const { return Cursor; }
	const TCHAR* GetEnd() const { return End; }
	void Skip(int64 Count) { Cursor += Count; }

private:
	const TCHAR* Begin;
	const TCHAR* Cursor;
	const TCHAR* End;
	bool bError = false;
};
