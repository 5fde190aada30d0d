#pragma once

// FScopedBootTiming: names a piece of start-up work for the length of a scope.
// When LogCore shows Verbose messages, the elapsed time is logged as
// "BootTiming: <name> took <ms> ms" when the scope ends. It never changes
// what the work does. While recording is on, the elapsed times are also
// summed per name, for benchmarks and tools to read.

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Misc/TrackedActivity.h"

#include <chrono>
#include <string_view>

class CORE_API FScopedBootTiming
{
public:
	explicit FScopedBootTiming(const char* InName);
	// A literal name is kept where it is, not copied: a scope opened for each
	// of many requests allocates nothing. Other texts go through FString.
	template <size_t N>
	explicit FScopedBootTiming(const TCHAR (&InLiteralName)[N]) : FScopedBootTiming(std::u16string_view(InLiteralName), FLiteralName{})
	{
	}
	explicit FScopedBootTiming(const FString& InName);
	~FScopedBootTiming();
	FScopedBootTiming(const FScopedBootTiming&) = delete;
	FScopedBootTiming& operator=(const FScopedBootTiming&) = delete;

	const FString& GetName() const;

	// Starts or stops summing the times of the scopes that end from now on.
	static void SetRecording(bool bRecord);
	// Forgets every sum.
	static void ResetTotals();
	// The summed seconds of the scopes named Name; 0 when none was recorded.
	static double GetTotalSeconds(const FString& Name);

private:
	struct FLiteralName
	{
	};
	FScopedBootTiming(std::u16string_view InLiteralName, FLiteralName);

	// The name: a literal's text, or the copy in OwnName. OwnName is made
	// from a literal only when GetName asks.
	std::u16string_view NameText;
	mutable FString OwnName;
	std::chrono::steady_clock::time_point Start;
};

#define KX_BOOT_TIMING_JOIN_INNER(A, B) A##B
#define KX_BOOT_TIMING_JOIN(A, B) KX_BOOT_TIMING_JOIN_INNER(A, B)
// Times the rest of the enclosing scope under Name.
#define SCOPED_BOOT_TIMING(Name) FScopedBootTiming KX_BOOT_TIMING_JOIN(BootTimingScope_, __LINE__)(Name)
