/*
 * Measures a scope from construction to destruction on the steady clock, logs the milliseconds at
 * Verbose and, while recording is on, adds them to a total kept per name. The totals sit in one
 * map behind a mutex, shared by the destructor, the reset and the query. Recording is checked when
 * a scope ends, so one opened before SetRecording(true) still counts if it closes afterwards.
 */
#include "Misc/ScopedBootTiming.h"

#include "Logging/Log.h"

#include <atomic>
#include <mutex>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
	std::atomic<bool> bRecordingTotals{false};

	// Looks names up by view, so a scope that ends makes no key unless its name is new.
	struct FNameHash
	{
		using is_transparent = void;
		size_t operator()(std::u16string_view Name) const { return std::hash<std::u16string_view>()(Name); }
	};

	struct FTotals
	{
		std::mutex Mutex;
		std::unordered_map<std::u16string, double, FNameHash, std::equal_to<>> SecondsByName;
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
	const auto Found = Totals.SecondsByName.find(Name.View());
	return Found == Totals.SecondsByName.end() ? 0.0 : Found->second;
}

FScopedBootTiming::FScopedBootTiming(const char* InName) : FScopedBootTiming(FString(InName))
{
}

FScopedBootTiming::FScopedBootTiming(const FString& InName) : OwnName(InName), Start(std::chrono::steady_clock::now())
{
	// Views this object's own copy, not the caller's string, so a temporary may be passed as the
	// name.
	NameText = OwnName.View();
}

// Keeps only the view, so the text must outlive the scope.
FScopedBootTiming::FScopedBootTiming(std::u16string_view InLiteralName, FLiteralName)
	: NameText(InLiteralName)
	, Start(std::chrono::steady_clock::now())
{
}

const FString& FScopedBootTiming::GetName() const
{
	// Made once, for a literal name only.
	if (OwnName.IsEmpty() && !NameText.empty())
	{
		OwnName = FString(NameText);
	}
	return OwnName;
}

FScopedBootTiming::~FScopedBootTiming()
{
	const bool bRecord = bRecordingTotals.load(std::memory_order_relaxed);
	// When nobody wants the result, this skips the clock, the lock and the making of a name.
	if (!bRecord && LogCore.IsSuppressed(ELogVerbosity::Verbose))
	{
		return;
	}
	const double Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
	if (bRecord)
	{
		FTotals& Totals = GetTotals();
		const std::lock_guard Lock(Totals.Mutex);
		const auto Found = Totals.SecondsByName.find(NameText);
		if (Found != Totals.SecondsByName.end())
		{
			// Scopes of one name add up, nested ones included: 250 ms and 500 ms give 0.75
			// seconds.
			Found->second += Milliseconds / 1000.0;
		}
		else
		{
			Totals.SecondsByName.emplace(std::u16string(NameText), Milliseconds / 1000.0);
		}
	}
	KX_LOG(LogCore, Verbose, TEXT("BootTiming: %s took %.3f ms"), *GetName(), Milliseconds);
}
