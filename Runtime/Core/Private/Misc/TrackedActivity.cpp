#include "Misc/TrackedActivity.h"

#include <vector>

namespace
{
	// Each thread keeps its own stack: scopes open and close on one thread.
	std::vector<FString>& GetActivityStack()
	{
		thread_local std::vector<FString> Stack;
		return Stack;
	}
}

FEngineTrackedActivityScope::FEngineTrackedActivityScope(const FString& Activity, int)
{
	GetActivityStack().push_back(Activity);
}

FEngineTrackedActivityScope::~FEngineTrackedActivityScope()
{
	std::vector<FString>& Stack = GetActivityStack();
	if (!Stack.empty())
	{
		Stack.pop_back();
	}
}

FString FEngineTrackedActivityScope::GetCurrentActivity()
{
	const std::vector<FString>& Stack = GetActivityStack();
	return Stack.empty() ? FString() : Stack.back();
}
