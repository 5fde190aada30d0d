#pragma once

// Logging by category and level.
//
//   DECLARE_LOG_CATEGORY_EXTERN(LogThing, Log, All);   // in a header
//   DEFINE_LOG_CATEGORY(LogThing);                     // in one source file
//   KX_LOG(LogThing, Warning, TEXT("Cannot open %s"), *Path);
//
// A category is a constant: it is complete when its library is loaded, before
// any static constructor runs, and nothing of it runs at exit. A library whose
// categories hosts look up by name (FLogCategory::Find) lists them once in
// KX_REGISTER_LOG_CATEGORIES.
//
// Each message is one line. Fatal flushes every sink and ends the process
// (by abort, unless the host installed a fatal handler that ends it its own
// way). FLogCapture collects messages for tests.

#include "Containers/String.h"
#include "CoreTypes.h"

#include <functional>
#include <initializer_list>

namespace ELogVerbosity CORE_API
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose,
	};

	const TCHAR* ToString(Type Verbosity);
}

class CORE_API FLogCategory
{
public:
	// InName is a string literal: the category keeps the pointer.
	constexpr explicit FLogCategory(const TCHAR* InName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity)
		: Name(InName)
		, DefaultVerbosity(InDefaultVerbosity)
		, CompileTimeVerbosity(InCompileTimeVerbosity)
		, Verbosity(InDefaultVerbosity > InCompileTimeVerbosity ? InCompileTimeVerbosity : InDefaultVerbosity)
	{
	}
	FLogCategory(const FLogCategory&) = delete;
	FLogCategory& operator=(const FLogCategory&) = delete;

	FString GetCategoryName() const { return FString(Name); }
	const TCHAR* GetName() const { return Name; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	ELogVerbosity::Type GetDefaultVerbosity() const { return DefaultVerbosity; }
	ELogVerbosity::Type GetCompileTimeVerbosity() const { return CompileTimeVerbosity; }
	// Levels above the compile-time maximum stay off.
	void SetVerbosity(ELogVerbosity::Type NewVerbosity);
	bool IsSuppressed(ELogVerbosity::Type Level) const { return Level > Verbosity; }

	// Finds a registered category of a loaded library by name (ignoring case);
	// null when none has that name.
	static FLogCategory* Find(const FString& CategoryName);

private:
	const TCHAR* Name;
	ELogVerbosity::Type DefaultVerbosity;
	ELogVerbosity::Type CompileTimeVerbosity;
	ELogVerbosity::Type Verbosity;
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                         \
	struct FLogCategory##CategoryName : public FLogCategory                                                       \
	{                                                                                                             \
		constexpr FLogCategory##CategoryName()                                                                    \
			: FLogCategory(TEXT(#CategoryName), ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity) \
		{                                                                                                         \
		}                                                                                                         \
	};                                                                                                            \
	extern FLogCategory##CategoryName CategoryName

#define DEFINE_LOG_CATEGORY(CategoryName) constinit FLogCategory##CategoryName CategoryName

// Makes a library's categories known to FLogCategory::Find from the moment the
// library is loaded until it is unloaded. Made by KX_REGISTER_LOG_CATEGORIES,
// once per library: this is the one static constructor (and destructor) a
// library that registers its categories has.
class CORE_API FLogCategoryRegistration
{
public:
	template <typename... CategoryTypes>
	explicit FLogCategoryRegistration(CategoryTypes&... InCategories) : FLogCategoryRegistration({&InCategories...}, 0)
	{
	}
	~FLogCategoryRegistration();
	FLogCategoryRegistration(const FLogCategoryRegistration&) = delete;
	FLogCategoryRegistration& operator=(const FLogCategoryRegistration&) = delete;

private:
	FLogCategoryRegistration(std::initializer_list<FLogCategory*> InCategories, int);

	TArray<FLogCategory*> Categories;
};

#if defined(__clang__)
#define KX_LOG_REGISTRATION_BEGIN _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wglobal-constructors\"")
#define KX_LOG_REGISTRATION_END _Pragma("clang diagnostic pop")
#else
#define KX_LOG_REGISTRATION_BEGIN
#define KX_LOG_REGISTRATION_END
#endif

// In one source file of the library: KX_REGISTER_LOG_CATEGORIES(LogThing, LogOther);
#define KX_REGISTER_LOG_CATEGORIES(...)                                                                          \
	KX_LOG_REGISTRATION_BEGIN                                                                                     \
	namespace                                                                                                     \
	{                                                                                                             \
		const FLogCategoryRegistration KxLogCategoryRegistration(__VA_ARGS__);                                    \
	}                                                                                                             \
	KX_LOG_REGISTRATION_END                                                                                       \
	static_assert(true, "KX_REGISTER_LOG_CATEGORIES ends with a semicolon")

struct FLogMessage
{
	FString Category;
	ELogVerbosity::Type Verbosity;
	FString Text;
};

struct CORE_API FLog
{
	// Writes one message to every sink (no filtering; KX_LOG filters by level).
	static void Write(const FLogCategory& Category, ELogVerbosity::Type Verbosity, const FString& Text);
	// Writes the message, flushes and ends the process.
	[[noreturn]] static void Fatal(const FLogCategory& Category, const FString& Text);
	// The console line for a message: "Category: Level: text" ("Category: text"
	// for Display and Log), line breaks inside the text shown as spaces.
	static FString FormatLine(const FLogMessage& Message);
	// Turns the console sink (standard error) on or off; on by default.
	static void SetConsoleEnabled(bool bEnabled);

	// Runs after a fatal message was written and flushed, in place of abort():
	// a host ends the process itself (with an exit status of its choice, after
	// saving what it must). The handler must not return; if it does, or if a
	// fatal message comes while the handler runs, the process aborts. Null
	// restores the default.
	using FFatalHandler = void (*)(const FLogMessage& Message);
	static void SetFatalHandler(FFatalHandler Handler);

	// Takes each console line in place of the write to standard error (a host
	// that keeps a progress line on the terminal clears it first). Empty
	// restores the default. Called with the log's lock held: it must not log.
	using FConsoleWriter = std::function<void(const FString& Line)>;
	static void SetConsoleWriter(FConsoleWriter Writer);
};

// Collects every message written while it exists (on any thread).
class CORE_API FLogCapture
{
public:
	explicit FLogCapture(bool bSilenceConsole = true);
	~FLogCapture();
	FLogCapture(const FLogCapture&) = delete;
	FLogCapture& operator=(const FLogCapture&) = delete;

	TArray<FLogMessage> GetMessages() const;
	// Messages of one category at one level.
	TArray<FString> GetTexts(const FString& Category, ELogVerbosity::Type Verbosity) const;
	// Whether any message's text contains Fragment (case-sensitive).
	bool Contains(const FString& Fragment) const;
	void Clear();

	// Internal: called by FLog for each message.
	void Receive(const FLogMessage& Message);

private:
	struct FState;
	FState* State;
	bool bRestoreConsole;
};

#define KX_LOG(CategoryName, VerbosityName, Format, ...)                                                     \
	do                                                                                                       \
	{                                                                                                        \
		if constexpr (ELogVerbosity::VerbosityName == ELogVerbosity::Fatal)                                 \
		{                                                                                                    \
			FLog::Fatal(CategoryName, FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));                   \
		}                                                                                                    \
		else if (!(CategoryName).IsSuppressed(ELogVerbosity::VerbosityName))                                 \
		{                                                                                                    \
			FLog::Write(CategoryName, ELogVerbosity::VerbosityName, FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__)); \
		}                                                                                                    \
	} while (0)

// The engine's own catch-all category.
#pragma GCC visibility push(default)
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All);
#pragma GCC visibility pop
