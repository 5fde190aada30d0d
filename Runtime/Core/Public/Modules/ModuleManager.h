#pragma once

// FModuleManager: finds, loads and keeps engine modules.
//
// A module named M is the shared library "libM.so", looked for in the
// registered binaries directories (most recently added first) and then beside
// the running program. Each directory's libraries are listed once, when it is
// first searched, so a load asks the file system only about the directories
// that hold its file; one that none of the listings holds (added since, or
// never there) is looked for in every directory again, as the first time. It exports the unmangled entry point "InitializeModule",
// returning its module object, and the build id it was compiled against
// (KX_IMPLEMENT_MODULE_BUILD_ID). Modules can also be registered in-process,
// which lets the host and tests produce every load result on demand.
//
// Load results, in the order they are checked for a library: no such file
// (FileNotFound); the loader refuses it (CouldNotBeLoadedByOS); no build id or
// another build's (FileIncompatible); no entry point (CouldNotBeLoadedByOS);
// the entry point returns null (FailedToInitialize). On success the object is
// kept and StartupModule is called once.
//
// All operations are thread-safe (one recursive lock; a module may load other
// modules from StartupModule). Libraries are mapped with RTLD_NOW|RTLD_LOCAL
// and never unmapped. At process exit the module objects are shut down and
// deleted, newest first, before the static objects of any module library are
// destroyed.

#include "Containers/Array.h"
#include "Containers/HashIndex.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Logging/Log.h"
#include "Modules/ModuleInterface.h"
#include "Names/Name.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#pragma GCC visibility push(default)
DECLARE_LOG_CATEGORY_EXTERN(LogModuleManager, Log, All);
#pragma GCC visibility pop

enum class EModuleLoadResult : int32
{
	Success = 0,
	FileNotFound = 1,
	FileIncompatible = 2,
	CouldNotBeLoadedByOS = 3,
	FailedToInitialize = 4,
};

CORE_API const TCHAR* LexToString(EModuleLoadResult Result);

enum class ELoadModuleFlags : int32
{
	None = 0,
	LogFailures = 1,
};

// Describes a module that lives in the running process instead of a library.
struct FInProcessModule
{
	// Makes the module object; returning null reports FailedToInitialize.
	std::function<IModuleInterface*()> Initialize;
	// The build id the module claims; another id than the running build's
	// reports FileIncompatible. Defaults to the build the registering code was
	// compiled against.
	FString BuildId = FString(TEXT(KX_BUILD_ID));
	// False makes loading report CouldNotBeLoadedByOS.
	bool bLoadable = true;
};

class CORE_API FModuleManager
{
public:
	static FModuleManager& Get();

	// Loads the module (or returns the one already loaded) and reports why it
	// could not be; null on failure.
	IModuleInterface* LoadModuleWithFailureReason(FName ModuleName, EModuleLoadResult& OutFailureReason,
		ELoadModuleFlags Flags = ELoadModuleFlags::None);
	IModuleInterface* LoadModule(FName ModuleName);
	// Maps the module's library without initialising it; true when it was mapped.
	bool LoadModuleBinaryOnly(FName ModuleName);
	bool IsModuleLoaded(FName ModuleName) const;
	// Whether the module's library (or in-process registration) was built against
	// the running build id. A module that cannot be found is not up to date.
	bool IsModuleUpToDate(FName ModuleName) const;
	// Shuts the module down and releases its object; the library stays mapped.
	bool UnloadModule(FName ModuleName);

	// Why the last load of a module failed: the loader's text (for a library
	// the operating system refused, the system's own error) and the folders
	// searched for its library, in search order.
	struct FLoadFailure
	{
		FString Error;
		TArray<FString> SearchedDirectories;
	};
	// False when the module's last load did not fail (or it was never loaded).
	bool GetLastLoadFailure(FName ModuleName, FLoadFailure& OutFailure) const;

	// Adds a folder to search (once; game folders are remembered as such too).
	void AddBinariesDirectory(const TCHAR* Directory, bool bIsGameDirectory);
	// The same for a folder given as a string of its own, which is kept
	// instead of a copy.
	void AddBinariesDirectory(FString&& Directory, bool bIsGameDirectory);
	// A folder made ready for AddBinariesDirectory on any thread: normalized,
	// hashed as the manager compares folders (ignoring case), and, for a game
	// folder, with the second copy the manager keeps; adding it then reads
	// none of its text unless another folder has the same hash.
	struct FBinariesDirectory
	{
		FString Path;
		FString GameCopy;
		uint32 Hash = 0;
		bool bIsGameDirectory = false;

		static FBinariesDirectory Make(FString Directory, bool bIsGameDirectory);
	};
	void AddBinariesDirectory(FBinariesDirectory&& Directory);
	// Every added folder, oldest first.
	const TArray<FString>& GetBinariesDirectories() const;

	void RegisterInProcessModule(FName ModuleName, FInProcessModule Module);

	// The build id of the running engine.
	static const TCHAR* GetBuildId();
	// The file name a module's library has: "libM.so".
	static FString GetModuleFilename(FName ModuleName);

	FModuleManager();
	~FModuleManager();

private:
	struct FModuleRecord;
	FString FindModuleFile(FName ModuleName) const;
	// Lists the directories added since the last search into the library index.
	void IndexNewDirectories() const;
	void IndexLibrary(const FString& Filename, int32 DirectoryIndex) const;
	// Finds and maps the module's library (once); null when that fails.
	std::shared_ptr<FModuleRecord> MapLibrary(FName ModuleName, EModuleLoadResult& OutResult, FString& OutError);
	IModuleInterface* LoadModuleLocked(FName ModuleName, EModuleLoadResult& OutResult, FString& OutReason);
	// Shuts down and deletes every loaded module, newest first.
	void ShutdownAllModules();
	static void ShutdownModulesAtExit();

	mutable std::recursive_mutex Mutex;
	TMap<FName, std::shared_ptr<FModuleRecord>> Modules;
	TMap<FName, FInProcessModule> InProcessModules;
	TArray<FString> BinariesDirectories;
	TArray<FString> GameBinariesDirectories;
	// The folders' indices in the two lists by the folders' hashes, so adding
	// one stays cheap with many plugins.
	FHashIndex BinariesDirectoriesByHash;
	FHashIndex GameBinariesDirectoriesByHash;
	// Library file name (as the file system spells it) to the indices of the
	// binaries directories that held it when listed, oldest first; the
	// directories before NumIndexedDirectories are listed.
	mutable std::unordered_map<std::u16string, std::vector<int32>> DirectoriesByLibrary;
	mutable int32 NumIndexedDirectories = 0;
	// Names of the initialised modules, oldest first.
	TArray<FName> LoadOrder;
	TMap<FName, FLoadFailure> LoadFailures;
};

// Put once in every module library: records the build id it was compiled against.
#define KX_IMPLEMENT_MODULE_BUILD_ID() \
	extern "C" __attribute__((visibility("default"))) const char* KxModuleBuildId() { return KX_BUILD_ID; }
