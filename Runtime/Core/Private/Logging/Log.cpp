/*
 * Routes log messages to the registered captures and then to the console, and ends the process on
 * fatal ones. Categories, captures and console settings live in one shared state behind a mutex,
 * while the fatal path uses atomics so that it needs no lock once its message is written. Captures
 * add themselves on construction and leave on destruction, storing what they receive under a mutex
 * of their own. Failed checks enter through the same fatal path.
 */
#include "Logging/Log.h"

#include "Internationalization/TextLocalizationManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

DEFINE_LOG_CATEGORY(LogCore);

// Core's categories, those of the other source files included.
KX_REGISTER_LOG_CATEGORIES(LogCore, LogConfig, LogModuleManager, LogTextLocalizationManager);

namespace
{
	struct FLogState
	{
		// Guards the categories, the captures and both console fields. It is not recursive, so
		// code that runs under it must not log or call a function that takes it again.
		std::mutex Mutex;
		std::vector<FLogCategory*> Categories;
		std::vector<FLogCapture*> Captures;
		bool bConsoleEnabled = true;
		FLog::FConsoleWriter ConsoleWriter;
		std::atomic<FLog::FFatalHandler> FatalHandler{nullptr};
		// Set by the first fatal message that reaches the handler.
		std::atomic<bool> bHandlingFatal{false};
		// Holds the id of no thread until a handler starts, so a thread arriving between the flag
		// and this store still sees a foreign id and waits.
		std::atomic<std::thread::id> FatalThread{};
	};

	FLogState& GetLogState()
	{
		// Never destroyed: categories of libraries unloaded at exit unregister after static destruction.
		static FLogState* State = new FLogState();
		return *State;
	}
}

const TCHAR* ELogVerbosity::ToString(Type Verbosity)
{
	switch (Verbosity)
	{
	case NoLogging: return TEXT("NoLogging");
	case Fatal: return TEXT("Fatal");
	case Error: return TEXT("Error");
	case Warning: return TEXT("Warning");
	case Display: return TEXT("Display");
	case Log: return TEXT("Log");
	case Verbose: return TEXT("Verbose");
	case VeryVerbose: return TEXT("VeryVerbose");
	}
	return TEXT("Unknown");
}

FLogCategoryRegistration::FLogCategoryRegistration(std::initializer_list<FLogCategory*> InCategories, int)
{
	for (FLogCategory* Category : InCategories)
	{
		Categories.Add(Category);
	}
	FLogState& State = GetLogState();
	std::lock_guard Lock(State.Mutex);
	State.Categories.insert(State.Categories.end(), Categories.begin(), Categories.end());
}

// Removes exactly the categories this registration holds, so Find can no longer hand out pointers
// to them.
FLogCategoryRegistration::~FLogCategoryRegistration()
{
	FLogState& State = GetLogState();
	std::lock_guard Lock(State.Mutex);
	std::erase_if(State.Categories, [this](const FLogCategory* Category) { return Categories.Contains(const_cast<FLogCategory*>(Category)); });
}

void FLogCategory::SetVerbosity(ELogVerbosity::Type NewVerbosity)
{
	// A request above the compile-time level is cut down to that level.
	Verbosity = NewVerbosity > CompileTimeVerbosity ? CompileTimeVerbosity : NewVerbosity;
}

// Ignores case and returns the first match, or null if there is none. The lock ends with the call,
// so the pointer is good only while the category exists.
FLogCategory* FLogCategory::Find(const FString& CategoryName)
{
	FLogState& State = GetLogState();
	std::lock_guard Lock(State.Mutex);
	for (FLogCategory* Category : State.Categories)
	{
		if (FCString::Stricmp(Category->GetName(), *CategoryName) == 0)
		{
			return Category;
		}
	}
	return nullptr;
}

// Display and Log messages carry no level name. A Warning in LogCore with the text "a\nb" becomes
// "LogCore: Warning: a b", so each message stays on one line; "\r\n" turns into two spaces.
FString FLog::FormatLine(const FLogMessage& Message)
{
	FString Line = Message.Category;
	Line += TEXT(": ");
	if (Message.Verbosity != ELogVerbosity::Display && Message.Verbosity != ELogVerbosity::Log)
	{
		Line += ELogVerbosity::ToString(Message.Verbosity);
		Line += TEXT(": ");
	}
	for (const TCHAR C : Message.Text)
	{
		Line.AppendChar(C == u'\n' || C == u'\r' ? u' ' : C);
	}
	return Line;
}

// Captures get the message even when the console is off. The mutex is held throughout, which keeps
// lines from different threads whole and in the same order for captures and console, but also
// means a console writer must not log.
void FLog::Write(const FLogCategory& Category, ELogVerbosity::Type Verbosity, const FString& Text)
{
	const FLogMessage Message{Category.GetCategoryName(), Verbosity, Text};
	FLogState& State = GetLogState();
	std::lock_guard Lock(State.Mutex);
	for (FLogCapture* Capture : State.Captures)
	{
		Capture->Receive(Message);
	}
	// Fatal messages reach the console even while a capture silences it.
	if (State.bConsoleEnabled || Verbosity == ELogVerbosity::Fatal)
	{
		const FString Line = FormatLine(Message);
		if (State.ConsoleWriter)
		{
			State.ConsoleWriter(Line);
		}
		else
		{
			std::fprintf(stderr, "%s\n", Line.ToUtf8().c_str());
		}
	}
}

void FLog::Fatal(const FLogCategory& Category, const FString& Text)
{
	Write(Category, ELogVerbosity::Fatal, Text);
	// abort need not flush stdio buffers, so pending output is pushed out before the handler or
	// abort can end the process.
	std::fflush(stdout);
	std::fflush(stderr);
	FLogState& State = GetLogState();
	const FFatalHandler Handler = State.FatalHandler.load();
	if (Handler)
	{
		// exchange lets exactly one thread see false, so the handler is entered at most once per
		// process.
		if (!State.bHandlingFatal.exchange(true))
		{
			State.FatalThread.store(std::this_thread::get_id());
			Handler(FLogMessage{Category.GetCategoryName(), ELogVerbosity::Fatal, Text});
		}
		else if (State.FatalThread.load() != std::this_thread::get_id())
		{
			// Another thread is ending the process through the handler: wait for it.
			for (;;)
			{
				std::this_thread::sleep_for(std::chrono::seconds(1));
			}
		}
		// A fatal message from inside the handler ends the process at once.
	}
	// Reached with no handler set, after a handler returns, or when the handler's own thread logs
	// a second fatal message.
	std::abort();
}

void FLog::SetFatalHandler(FFatalHandler Handler)
{
	GetLogState().FatalHandler.store(Handler);
}

void FLog::SetConsoleWriter(FConsoleWriter Writer)
{
	FLogState& State = GetLogState();
	std::lock_guard Lock(State.Mutex);
	State.ConsoleWriter = std::move(Writer);
}

void FLog::SetConsoleEnabled(bool bEnabled)
{
	FLogState& State = GetLogState();
	std::lock_guard Lock(State.Mutex);
	State.bConsoleEnabled = bEnabled;
}

// Has its own mutex so that reading a capture does not take the global one. Write locks the global
// mutex first and this one second; taking them in the opposite order could deadlock.
struct FLogCapture::FState
{
	mutable std::mutex Mutex;
	TArray<FLogMessage> Messages;
};

FLogCapture::FLogCapture(bool bSilenceConsole) : State(new FState()), bRestoreConsole(false)
{
	FLogState& Global = GetLogState();
	std::lock_guard Lock(Global.Mutex);
	Global.Captures.push_back(this);
	if (bSilenceConsole && Global.bConsoleEnabled)
	{
		Global.bConsoleEnabled = false;
		// Only the capture that turned the console off turns it back on: a silencing capture
		// nested in another finds it already off and leaves it so when it ends.
		bRestoreConsole = true;
	}
}

FLogCapture::~FLogCapture()
{
	{
		FLogState& Global = GetLogState();
		std::lock_guard Lock(Global.Mutex);
		// Must come before State is deleted: Write calls Receive under this same lock, so once the
		// entry is gone no thread can still be using State.
		std::erase(Global.Captures, this);
		if (bRestoreConsole)
		{
			Global.bConsoleEnabled = true;
		}
	}
	delete State;
}

void FLogCapture::Receive(const FLogMessage& Message)
{
	std::lock_guard Lock(State->Mutex);
	State->Messages.Add(Message);
}

TArray<FLogMessage> FLogCapture::GetMessages() const
{
	std::lock_guard Lock(State->Mutex);
	return State->Messages;
}

// Matches one exact level, not that level and those above it, and keeps the order of arrival.
TArray<FString> FLogCapture::GetTexts(const FString& Category, ELogVerbosity::Type Verbosity) const
{
	std::lock_guard Lock(State->Mutex);
	TArray<FString> Texts;
	for (const FLogMessage& Message : State->Messages)
	{
		if (Message.Category == Category && Message.Verbosity == Verbosity)
		{
			Texts.Add(Message.Text);
		}
	}
	return Texts;
}

// Searches the message texts alone, case-sensitively; category and level names are not looked at.
bool FLogCapture::Contains(const FString& Fragment) const
{
	std::lock_guard Lock(State->Mutex);
	for (const FLogMessage& Message : State->Messages)
	{
		if (Message.Text.Contains(Fragment, ESearchCase::CaseSensitive))
		{
			return true;
		}
	}
	return false;
}

// Drops what was stored so far; the capture stays registered and goes on receiving.
void FLogCapture::Clear()
{
	std::lock_guard Lock(State->Mutex);
	State->Messages.Reset();
}

// Does not return, since FLog::Fatal ends in abort. The line reads "LogCore: Fatal: Assertion
// failed: ..." with the expression, file and line number.
void KxCheckFailed(const char* Expression, const char* File, int Line)
{
	FLog::Fatal(LogCore, FString::Printf(TEXT("Assertion failed: %hs [File:%hs] [Line: %d]"), Expression, File, Line));
}
