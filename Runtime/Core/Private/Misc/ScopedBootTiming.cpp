#include "Misc/ScopedBootTiming.h"

#include "Logging/Log.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
	std::atomic<bool> bRecordingTotals{false};

	struct FTotals
	{
		std::mutex Mutex;
		std::unordered_map<std::u16string, double> SecondsByName;
	};

	// Never destroyed: scopes may end during exit.
	FTotals& GetTotals()
	{
		static FTotals* Totals = new FTotals();
		return *Totals;
	}
}

void FScopedBootTiming::SetRecording(bool bRecord)
{
	bRecordingTotals.store(bRecord, std::memory_order_relaxed);
}

void FScopedBootTiming::ResetTotals()
{
	FTotals& Totals = GetTotals();
	const std::lock_guard Lock(Totals.Mutex);
	Totals.SecondsByName.clear();
}

double FScopedBootTiming::GetTotalSeconds(const FString& Name)
{
	FTotals& Totals = GetTotals();
	const std::lock_guard Lock(Totals.Mutex);
	const auto Found = Totals.SecondsByName.find(std::u16string(Name.View()));
	return Found == Totals.SecondsByName.end() ? 0.0 : Found->second;
}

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
	const bool bRecord = bRecordingTotals.load(std::memory_order_relaxed);
	if (!bRecord && LogCore.IsSuppressed(ELogVerbosity::Verbose))
	{
		return;
	}
	const double Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
	if (bRecord)
	{
		FTotals& Totals = GetTotals();
		const std::lock_guard Lock(Totals.Mutex);
		Totals.SecondsByName[std::u16string(Name.View())] += Milliseconds / 1000.0;
	}
	KX_LOG(LogCore, Verbose, TEXT("BootTiming: %s took %.3f ms"), *Name, Milliseconds);
}
