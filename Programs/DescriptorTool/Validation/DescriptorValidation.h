#pragma once

// Validation of descriptor files (".kplugin", ".kproject", ".kpluginmanifest")
// for their authors: the loader's own reading first, then the mistakes the
// loader lets through silently (members of the wrong kind, unknown members,
// legacy keys, invalid UTF-8, references to plugins that are not there),
// each reported with its place in the file.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

namespace EDescriptorFindingSeverity
{
	enum Type : uint8
	{
		Error,
		Warning,
		Note,
	};

	// "error", "warning" or "note".
	const TCHAR* ToString(Type Severity);
}

struct FDescriptorFinding
{
	FString File;
	// 1-based; 0 when the finding has no place in the text (a file that cannot be opened).
	int32 Line = 0;
	// 1-based, in characters.
	int32 Column = 0;
	// JSON pointer of the member the finding is about ("/Modules/2/LoadingPhase"); "" for the whole document.
	FString Pointer;
	EDescriptorFindingSeverity::Type Severity = EDescriptorFindingSeverity::Error;
	FString Message;
	// A stable name of the kind of finding, for tools that group or filter:
	// "open-failed", "load-failed", "invalid-utf8", "wrong-kind", "unknown-member",
	// "unknown-value", "legacy-key", "letter-case", "duplicate-member",
	// "missing-plugin", "syntax".
	FString Code;
	// The loader does not read the member as written (it ignores, drops or
	// converts it), so rewriting the file from the loaded record changes it.
	bool bLoaderMisreads = false;
};

struct FDescriptorValidationOptions
{
	// Engine folder (holding "Plugins/") whose plugins references may name; empty: none.
	FString EngineDir;
	// Project file whose folder's "Plugins/" references may name; empty: none.
	// Plugin references are checked only when one of the two is given.
	FString ProjectFile;
	// Warnings count as failures.
	bool bStrict = false;
};

namespace EDescriptorFileKind
{
	enum Type : uint8
	{
		None,
		Plugin,
		Project,
		Manifest,
	};

	// By the file name's extension, ignoring case.
	Type FromPath(const FString& Path);
}

// Validates one file and appends its findings in text order (the loader's
// failure, when there is one, first). True when no finding is an error, nor a
// warning with Options.bStrict. Reading a project file sets the process's
// project folder for the length of the read (the project reader uses it), so
// calls for project files must not run on two threads at once.
bool ValidateDescriptorFile(const FString& Path, const FDescriptorValidationOptions& Options, TArray<FDescriptorFinding>& OutFindings);

// The same for a file's bytes already in memory; Path names the file in the
// findings and its extension decides the format.
bool ValidateDescriptorBytes(const FString& Path, const TArray<uint8>& Bytes, const FDescriptorValidationOptions& Options,
	TArray<FDescriptorFinding>& OutFindings);

// Whether the findings pass: no error, and no warning when strict.
bool DescriptorFindingsPass(const TArray<FDescriptorFinding>& Findings, bool bStrict);

// "FILE:LINE:COL: warning: MESSAGE [POINTER]" (the place and the pointer left
// out when the finding has none), without a line feed.
FString FormatDescriptorFinding(const FDescriptorFinding& Finding);
// One JSON object on one line: file, line, column, pointer, severity, code, message.
FString FormatDescriptorFindingJson(const FDescriptorFinding& Finding);

// Why a file cannot be read or written, in the operating system's words, for
// messages: "No such file or directory", "Is a directory", "Permission denied",
// or "the folder '<dir>' is read-only" when the folder refuses a new file.
FString DescribeFileError(const FString& Path, int32 ErrorNumber, bool bWriting);

// Reads a whole file; false with the reason (DescribeFileError) when it cannot.
bool LoadDescriptorBytes(const FString& Path, TArray<uint8>& OutBytes, FString& OutReason);
