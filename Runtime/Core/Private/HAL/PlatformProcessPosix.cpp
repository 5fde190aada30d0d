/*
 * Tells where the running program lives and which folder it works in, and opens URLs through the
 * desktop. The executable path is read once and cached, and the base folder and program name are
 * both cut from it at the last slash. Launching a URL starts a child process and blocks the caller
 * until it ends.
 */
#include "HAL/PlatformProcess.h"

#include "HAL/NativePath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
	FString ReadExecutablePath()
	{
		std::vector<char> Buffer(PATH_MAX);
		while (true)
		{
			const ssize_t Length = readlink("/proc/self/exe", Buffer.data(), Buffer.size());
			if (Length < 0)
			{
				// ExecutablePath caches this empty result too; BaseDir then answers "./" and
				// ExecutableName an empty string.
				return FString();
			}
			// readlink adds no terminator and does not report a cut, so only a length below the
			// buffer size proves the path whole: 4096 bytes in a 4096-byte buffer means another
			// try with 8192.
			if (static_cast<size_t>(Length) < Buffer.size())
			{
				// A folder name that is not UTF-8 stays reachable: the path
				// encodes back to the same bytes.
				return FNativePath::Decode(std::string_view(Buffer.data(), static_cast<size_t>(Length)));
			}
			// The path filled the buffer and may have been cut: try a larger one.
			Buffer.resize(Buffer.size() * 2);
		}
	}
}

const FString& FUnixPlatformProcess::ExecutablePath()
{
	static const FString Path = ReadExecutablePath();
	return Path;
}

const FString& FUnixPlatformProcess::BaseDir()
{
	static const FString Dir = [] {
		const FString& Exe = ExecutablePath();
		int32 Slash = INDEX_NONE;
		if (!Exe.FindLastChar(u'/', Slash))
		{
			return FString(TEXT("./"));
		}
		// Keeps the trailing slash: "/opt/kx/app" has its last slash at 7, so Left(8) gives
		// "/opt/kx/".
		return Exe.Left(Slash + 1);
	}();
	return Dir;
}

FString FUnixPlatformProcess::ExecutableName()
{
	const FString& Exe = ExecutablePath();
	int32 Slash = INDEX_NONE;
	return Exe.FindLastChar(u'/', Slash) ? Exe.Mid(Slash + 1) : Exe;
}

FString FUnixPlatformProcess::GetCurrentWorkingDirectory()
{
	std::vector<char> Buffer(PATH_MAX);
	while (getcwd(Buffer.data(), Buffer.size()) == nullptr)
	{
		// ERANGE means the buffer was too small; any other error would repeat with a larger one,
		// so it ends the loop.
		if (errno != ERANGE)
		{
			return FString(TEXT("."));
		}
		Buffer.resize(Buffer.size() * 2);
	}
	return FString(Buffer.data());
}

bool FUnixPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* OutError)
{
	if (OutError)
	{
		OutError->Empty();
	}
	if (!URL || !*URL)
	{
		if (OutError)
		{
			*OutError = TEXT("No URL given");
		}
		return false;
	}
	std::string Program = "xdg-open";
	std::string Url = FString(URL).ToUtf8();
	std::string Extra = Parms ? FString(Parms).ToUtf8() : std::string();
	// No shell is involved: each entry reaches the program as one argument, so Parms is not split
	// at spaces. The strings must outlive the spawn call, as Argv only points into them.
	std::vector<char*> Argv = {Program.data(), Url.data()};
	if (!Extra.empty())
	{
		Argv.push_back(Extra.data());
	}
	Argv.push_back(nullptr);

	pid_t Child = 0;
	const int Error = posix_spawnp(&Child, Program.c_str(), nullptr, nullptr, Argv.data(), environ);
	// posix_spawnp returns the error number itself, so errno is not consulted.
	if (Error != 0)
	{
		if (OutError)
		{
			*OutError = FString::Printf(TEXT("Cannot start xdg-open: %hs"), std::strerror(Error));
		}
		return false;
	}
	// xdg-open hands the URL to the desktop's handler and returns, so waiting
	// for it costs little and tells whether the hand-over worked.
	int Status = 0;
	while (waitpid(Child, &Status, 0) < 0)
	{
		if (errno != EINTR)
		{
			// The child did start but its exit status cannot be had, so this counts as success.
			return true;
		}
	}
	if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
	{
		if (OutError)
		{
			*OutError = FString::Printf(TEXT("xdg-open could not open %s (status %d)"), URL, WIFEXITED(Status) ? WEXITSTATUS(Status) : -1);
		}
		return false;
	}
	return true;
}
