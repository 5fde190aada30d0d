#pragma once

// Process facts of the running program: where it lives, its current directory,
// and the platform's binaries folder name.

#include "Containers/String.h"
#include "CoreTypes.h"

struct CORE_API FUnixPlatformProcess
{
	// The folder of the running executable, ending with '/'.
	static const FString& BaseDir();
	// The running executable's absolute path.
	static const FString& ExecutablePath();
	// The executable's file name without folder.
	static FString ExecutableName();
	// The process's current directory, without a trailing '/'.
	static FString GetCurrentWorkingDirectory();
	// Hands the URL to the desktop's opener ("xdg-open"), without waiting for
	// it. On failure OutError (when given) receives the reason; it is emptied on
	// success. Parms, when given, is passed as a second argument.
	static bool LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* OutError);
};

struct FLinuxPlatformProcess : public FUnixPlatformProcess
{
	// The sub-folder of a "Binaries" folder that holds this platform's libraries.
	static const TCHAR* GetBinariesSubdirectory() { return TEXT("Linux"); }
};

using FPlatformProcess = FLinuxPlatformProcess;
