#include "HostOptions.h"

#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

#include <climits>
#include <unistd.h>

namespace
{
	FString GetExecutableDirectory()
	{
		char Buffer[PATH_MAX];
		const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
		if (Length <= 0)
		{
			return FPaths::ConvertRelativePathToFull(FString(TEXT(".")));
		}
		return FPaths::GetPath(FString::FromUtf8(Buffer, Length));
	}

	FString AsDirectory(FString Path)
	{
		Path = FPaths::ConvertRelativePathToFull(Path);
		if (!Path.EndsWith(TEXT("/")))
		{
			Path += TEXT("/");
		}
		return Path;
	}
}

FHostOptions ParseHostOptions()
{
	FHostOptions Options;
	const TCHAR* CommandLine = FCommandLine::Get();

	Options.bShowHelp = FParse::Param(CommandLine, TEXT("help"));
	Options.bUnattended = FParse::Param(CommandLine, TEXT("unattended"));

	FString ProjectFile;
	if (FParse::Value(CommandLine, TEXT("-project="), ProjectFile, false) && !ProjectFile.IsEmpty())
	{
		Options.ProjectFile = FPaths::ConvertRelativePathToFull(ProjectFile);
	}

	FString EngineDir;
	if (FParse::Value(CommandLine, TEXT("-enginedir="), EngineDir, false) && !EngineDir.IsEmpty())
	{
		Options.EngineDir = AsDirectory(EngineDir);
	}
	else
	{
		Options.EngineDir = AsDirectory(GetExecutableDirectory() / TEXT("../Engine"));
	}
	return Options;
}

const char* GetHostUsage()
{
	return "Usage: GorvathServer [-project=PATH.kproject] [-enginedir=DIR] [-unattended]\n"
		   "                     [-EnablePlugins=A,B] [-DisablePlugins=A,B] [-EnableAllPlugins] [PLUGIN=PATH.kplugin]\n"
		   "Starts the engine's Projects module the way the server does and reports what it loaded.\n";
}
