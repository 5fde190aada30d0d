#pragma once

// FEngineTrackedActivityScope: names what the engine is busy with on this
// thread for the length of a scope (shown in diagnostics, e.g. when start-up
// hangs). Scopes nest; it never changes what the work does.

#include "Containers/String.h"
#include "CoreTypes.h"

class CORE_API FEngineTrackedActivityScope
{
public:
	// printf-style, as FString::Printf.
	template <typename... ArgTypes>
	explicit FEngineTrackedActivityScope(const TCHAR* Format, const ArgTypes&... Args)
		: FEngineTrackedActivityScope(FString::Printf(Format, Args...), 0)
	{
	}
	explicit FEngineTrackedActivityScope(const FString& Activity) : FEngineTrackedActivityScope(Activity, 0) {}
	~FEngineTrackedActivityScope();
	FEngineTrackedActivityScope(const FEngineTrackedActivityScope&) = delete;
	FEngineTrackedActivityScope& operator=(const FEngineTrackedActivityScope&) = delete;

	// The innermost activity of the calling thread; empty outside any scope.
	static FString GetCurrentActivity();

private:
	explicit FEngineTrackedActivityScope(const FString& Activity, int);
};
