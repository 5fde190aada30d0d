/*
 * Turns the stored command line into the browser's settings and holds the usage text. Paths become
 * absolute, and folders also get a closing slash, so later code can append file names directly. A
 * missing folder option falls back to a place relative to the executable. A bad port does not stop
 * the parsing: it leaves a message in Error for the caller to check.
 */
#include "BrowserOptions.h"

#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"


namespace
{
	FString AsDirectory(FString Path)
	{
		Path = FPaths::ConvertRelativePathToFull(Path);
		if (!Path.EndsWith(TEXT("/")))
		{
			Path += TEXT("/");
		}
		return Path;
	}

	// A port is written in plain decimal digits, 0 to 65535.
	bool ParsePort(const FString& Text, int32& OutPort)
	{
		// Five characters at most keep Value at or below 99999, so the sum below cannot overflow;
		// "00080" still passes as 80.
		if (Text.IsEmpty() || Text.Len() > 5)
		{
			return false;
		}
		int32 Value = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Character = Text[Index];
			if (Character < u'0' || Character > u'9')
			{
				return false;
			}
			// "8080" builds up as 8, 80, 808, 8080.
			Value = Value * 10 + (Character - u'0');
		}
		if (Value > 65535)
		{
			return false;
		}
		// Written only on success, so a refused text leaves the caller's port as it was.
		OutPort = Value;
		return true;
	}
}

FBrowserOptions ParseBrowserOptions()
{
	FBrowserOptions Options;
	const TCHAR* CommandLine = FCommandLine::Get();

	Options.bShowHelp = FParse::Param(CommandLine, TEXT("help"));
	Options.bUnattended = FParse::Param(CommandLine, TEXT("unattended"));
	Options.bLoadModules = FParse::Param(CommandLine, TEXT("loadmodules"));

	FString ProjectFile;
	if (FParse::Value(CommandLine, TEXT("-project="), ProjectFile, false) && !ProjectFile.IsEmpty())
	{
		Options.ProjectFile = FPaths::ConvertRelativePathToFull(ProjectFile);
	}

	const FString ExecutableDir = FPlatformProcess::BaseDir();
	FString EngineDir;
	if (FParse::Value(CommandLine, TEXT("-enginedir="), EngineDir, false) && !EngineDir.IsEmpty())
	{
		Options.EngineDir = AsDirectory(EngineDir);
	}
	else
	{
		// With the executable in /opt/x/Binaries this gives /opt/x/Engine/.
		Options.EngineDir = AsDirectory(ExecutableDir / TEXT("../Engine"));
	}

	FString PageDir;
	if (FParse::Value(CommandLine, TEXT("-pagedir="), PageDir, false) && !PageDir.IsEmpty())
	{
		Options.PageDir = AsDirectory(PageDir);
	}
	else
	{
		Options.PageDir = AsDirectory(ExecutableDir / TEXT("PluginBrowserPage"));
	}

	FString PortText;
	// ParsePort runs only when the option is present; otherwise Port keeps its default of 0.
	if (FParse::Value(CommandLine, TEXT("-port="), PortText) && !ParsePort(PortText, Options.Port))
	{
		Options.Error = FString::Printf(TEXT("-port= takes a number from 0 to 65535 (0: a free port), not '%s'"), *PortText);
	}
	return Options;
}

const char* GetBrowserUsage()
{
	return "Usage: PluginBrowser [-project=PATH.kproject] [-enginedir=DIR] [-port=N] [-pagedir=DIR] [-loadmodules] [-unattended]\n"
		   "                     [-EnablePlugins=A,B] [-DisablePlugins=A,B] [-EnableAllPlugins] [PLUGIN=PATH.kplugin]\n"
		   "Starts the engine's Projects module the way the server does (without loading modules unless -loadmodules),\n"
		   "then serves a page on 127.0.0.1 to see every plugin, why it is on or off, and switch it for the project.\n"
		   "-port=0 (the default) takes a free port; the address is printed once the page is served.\n";
}
