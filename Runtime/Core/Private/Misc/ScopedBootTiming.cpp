#include "Misc/ScopedBootTiming.h"

#include "Logging/Log.h"

FScopedBootTiming::FScopedBootTiming(const char* InName) : FScopedBootTiming(FString(InName))
{
}

FScopedBootTiming::FScopedBootTiming(const TCHAR* InName) : FScopedBootTiming(FString(InName))
{
}

FScopedBootTiming::FScopedBootTiming(const FString& InName) : Name(InName), Start(std::chrono::steady_clock::now())
{
}

FScopedBootTiming::~FScopedBootTiming()
{
	if (LogCore.IsSuppressed(ELogVerbosity::Verbose))
	{
		return;
	}
	const double Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
	KX_LOG(LogCore, Verbose, TEXT("BootTiming: %s took %.3f ms"), *Name, Milliseconds);
}
