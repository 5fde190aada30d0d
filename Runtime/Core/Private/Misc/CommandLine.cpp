#include "Misc/CommandLine.h"

#include <deque>
#include <mutex>

namespace
{
	// Every text ever set is kept, so a pointer from Get() never dangles when a
	// later Set replaces the command line. Command lines are set a handful of
	// times per process, so the history stays small.
	struct FCommandLineState
	{
		std::mutex Mutex;
		std::deque<FString> History{FString()};
		const FString* Current = &History.back();
		const FString* Original = &History.back();
		bool bInitialized = false;

		const FString* Store(FString Text)
		{
			History.push_back(std::move(Text));
			return &History.back();
		}
	};

	FCommandLineState& GetState()
	{
		static FCommandLineState* State = new FCommandLineState();
		return *State;
	}

	bool HasBlank(const FString& Text)
	{
		for (const TCHAR C : Text)
		{
			if (C == u' ' || C == u'\t')
			{
				return true;
			}
		}
		return false;
	}
}

const TCHAR* FCommandLine::Get()
{
	FCommandLineState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	return **State.Current;
}

const TCHAR* FCommandLine::GetOriginal()
{
	FCommandLineState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	return **State.Original;
}

bool FCommandLine::IsInitialized()
{
	FCommandLineState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	return State.bInitialized;
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
	FCommandLineState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	State.Current = State.Store(FString(NewCommandLine));
	State.Original = State.Current;
	State.bInitialized = true;
	return true;
}

void FCommandLine::Append(const TCHAR* AppendString)
{
	FCommandLineState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	State.Current = State.Store(*State.Current + AppendString);
}

void FCommandLine::Reset()
{
	FCommandLineState& State = GetState();
	std::lock_guard Lock(State.Mutex);
	State.Current = State.Store(FString());
	State.Original = State.Current;
	State.bInitialized = false;
}

FString FCommandLine::BuildFromArgs(int32 ArgC, const char* const* ArgV)
{
	FString Result;
	for (int32 Index = 1; Index < ArgC; ++Index)
	{
		if (!ArgV[Index])
		{
			continue;
		}
		const FString Argument(ArgV[Index]);
		if (!Result.IsEmpty())
		{
			Result.AppendChar(u' ');
		}
		if (Argument.IsEmpty())
		{
			// Keeps an empty argument visible as one.
			Result.Append(TEXT("\"\""));
			continue;
		}
		if (!HasBlank(Argument))
		{
			Result.Append(Argument);
			continue;
		}
		// Quote only the value of "Key=value with blanks", so the key stays
		// findable by FParse::Value and the value is read whole.
		int32 Equals = INDEX_NONE;
		int32 FirstBlank = 0;
		while (FirstBlank < Argument.Len() && Argument[FirstBlank] != u' ' && Argument[FirstBlank] != u'\t')
		{
			++FirstBlank;
		}
		if (Argument.FindChar(u'=', Equals) && Equals < FirstBlank)
		{
			Result.Append(Argument.Left(Equals + 1));
			Result.AppendChar(u'"');
			Result.Append(Argument.Mid(Equals + 1));
			Result.AppendChar(u'"');
		}
		else
		{
			Result.AppendChar(u'"');
			Result.Append(Argument);
			Result.AppendChar(u'"');
		}
	}
	return Result;
}

bool FCommandLine::SetFromArgs(int32 ArgC, const char* const* ArgV)
{
	return Set(*BuildFromArgs(ArgC, ArgV));
}
