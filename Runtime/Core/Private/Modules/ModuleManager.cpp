#include "Modules/ModuleManager.h"

#include "HAL/PlatformFile.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "SharedLibrary.h"

#include <algorithm>
#include <cstdlib>

DEFINE_LOG_CATEGORY(LogModuleManager);

namespace
{
	using FInitializeModuleFunction = IModuleInterface* (*)();
	using FBuildIdFunction = const char* (*)();

	constexpr const char* InitializeModuleSymbol = "InitializeModule";
	constexpr const char* BuildIdSymbol = "KxModuleBuildId";

	// Whether the library's file name, joined to a binaries folder, names a
	// file directly inside that folder: a module name holding "/" (and "..")
	// would reach a library anywhere else, whose constructors run as soon as
	// it is mapped, before any build id could be checked.
	bool StaysInFolder(const FString& LibraryFilename)
	{
		return !LibraryFilename.Contains(TEXT("/"));
	}
}

// What the manager knows of one module name. A record outlives unloading: the
// library stays mapped (libraries are never closed, so no code or vtable a
// caller still holds can disappear, and destructor order at exit cannot bite).
struct FModuleManager::FModuleRecord
{
	FString Filename;
	void* Handle = nullptr;
	// The build id the library reports, read once when it was mapped.
	bool bBuildIdRead = false;
	bool bHasBuildId = false;
	FString BuildId;
	IModuleInterface* Module = nullptr;
};

const TCHAR* LexToString(EModuleLoadResult Result)
{
	switch (Result)
	{
	case EModuleLoadResult::Success: return TEXT("Success");
	case EModuleLoadResult::FileNotFound: return TEXT("FileNotFound");
	case EModuleLoadResult::FileIncompatible: return TEXT("FileIncompatible");
	case EModuleLoadResult::CouldNotBeLoadedByOS: return TEXT("CouldNotBeLoadedByOS");
	case EModuleLoadResult::FailedToInitialize: return TEXT("FailedToInitialize");
	}
	return TEXT("Unknown");
}

FModuleManager& FModuleManager::Get()
{
	// A function-local static, so the module objects are shut down and deleted
	// when the process exits.
	static FModuleManager Manager;
	return Manager;
}

FModuleManager::FModuleManager()
{
	// Touch the services the destructor relies on so they are set up first.
	(void)FName(TEXT("None"));
}

FModuleManager::~FModuleManager()
{
	ShutdownAllModules();
}

void FModuleManager::ShutdownAllModules()
{
	std::lock_guard Lock(Mutex);
	// Reverse load order: a module goes before the modules it loaded first. A
	// module's shutdown may unload others, so the order list is re-read each time.
	while (!LoadOrder.IsEmpty())
	{
		const FName Name = LoadOrder.Pop();
		std::shared_ptr<FModuleRecord>* Record = Modules.Find(Name);
		if (Record && (*Record)->Module)
		{
			IModuleInterface* Module = (*Record)->Module;
			(*Record)->Module = nullptr;
			Module->ShutdownModule();
			delete Module;
		}
	}
}

void FModuleManager::ShutdownModulesAtExit()
{
	// Registered with atexit after each module starts, so it runs before the
	// static objects of any library mapped so far are destroyed: a module's
	// ShutdownModule may still use its own library's globals (log categories,
	// singletons). Runs once per registration; later runs find nothing left.
	Get().ShutdownAllModules();
}

const TCHAR* FModuleManager::GetBuildId()
{
	return TEXT(KX_BUILD_ID);
}

FString FModuleManager::GetModuleFilename(FName ModuleName)
{
	return TEXT("lib") + ModuleName.ToString() + TEXT(".so");
}

void FModuleManager::AddBinariesDirectory(const TCHAR* Directory, bool bIsGameDirectory)
{
	if (!Directory || !*Directory)
	{
		return;
	}
	AddBinariesDirectory(FString(Directory), bIsGameDirectory);
}

void FModuleManager::AddBinariesDirectory(FString&& Directory, bool bIsGameDirectory)
{
	if (Directory.IsEmpty())
	{
		return;
	}
	AddBinariesDirectory(FBinariesDirectory::Make(std::move(Directory), bIsGameDirectory));
}

FModuleManager::FBinariesDirectory FModuleManager::FBinariesDirectory::Make(FString Directory, bool bIsGameDirectory)
{
	FBinariesDirectory Made;
	Made.Path = std::move(Directory);
	FPaths::NormalizeDirectoryName(Made.Path);
	Made.Hash = GetTypeHash(Made.Path);
	Made.bIsGameDirectory = bIsGameDirectory;
	if (bIsGameDirectory)
	{
		Made.GameCopy = Made.Path;
	}
	return Made;
}

void FModuleManager::AddBinariesDirectory(FBinariesDirectory&& Directory)
{
	if (Directory.Path.IsEmpty())
	{
		return;
	}
	// Whether List holds the folder, among those of the same hash.
	const auto Holds = [&Directory](const FHashIndex& ByHash, const TArray<FString>& List)
	{
		return ByHash.Find(Directory.Hash, [&Directory, &List](int32 Index) { return List[Index] == Directory.Path; }) != INDEX_NONE;
	};
	std::lock_guard Lock(Mutex);
	const bool bNew = !Holds(BinariesDirectoriesByHash, BinariesDirectories);
	const bool bNewGame = Directory.bIsGameDirectory && !Holds(GameBinariesDirectoriesByHash, GameBinariesDirectories);
	// The path moves into the one list that takes it; the game list takes the copy when both do.
	if (bNew)
	{
		BinariesDirectoriesByHash.Add(Directory.Hash, BinariesDirectories.Num());
	}
	if (bNewGame)
	{
		GameBinariesDirectoriesByHash.Add(Directory.Hash, GameBinariesDirectories.Num());
	}
	if (bNew && bNewGame)
	{
		BinariesDirectories.Add(std::move(Directory.Path));
		GameBinariesDirectories.Add(std::move(Directory.GameCopy));
	}
	else if (bNew)
	{
		BinariesDirectories.Add(std::move(Directory.Path));
	}
	else if (bNewGame)
	{
		GameBinariesDirectories.Add(std::move(Directory.Path));
	}
}

const TArray<FString>& FModuleManager::GetBinariesDirectories() const
{
	return BinariesDirectories;
}

void FModuleManager::RegisterInProcessModule(FName ModuleName, FInProcessModule Module)
{
	std::lock_guard Lock(Mutex);
	InProcessModules.Add(ModuleName, std::move(Module));
}

void FModuleManager::IndexLibrary(const FString& Filename, int32 DirectoryIndex) const
{
	std::vector<int32>& Directories = DirectoriesByLibrary[std::u16string(Filename.View())];
	const auto Place = std::lower_bound(Directories.begin(), Directories.end(), DirectoryIndex);
	if (Place == Directories.end() || *Place != DirectoryIndex)
	{
		Directories.insert(Place, DirectoryIndex);
	}
}

void FModuleManager::IndexNewDirectories() const
{
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	for (; NumIndexedDirectories < BinariesDirectories.Num(); ++NumIndexedDirectories)
	{
		// Only what a module's file name can be; a folder that is not there lists nothing.
		const int32 DirectoryIndex = NumIndexedDirectories;
		Files.IterateDirectory(*BinariesDirectories[DirectoryIndex], [this, DirectoryIndex](const TCHAR* Path, bool bIsDirectory)
		{
			const FString Name = FPaths::GetCleanFilename(FString(Path));
			if (!bIsDirectory && Name.StartsWith(TEXT("lib"), ESearchCase::CaseSensitive) && Name.EndsWith(TEXT(".so"), ESearchCase::CaseSensitive))
			{
				IndexLibrary(Name, DirectoryIndex);
			}
			return true;
		});
	}
}

FString FModuleManager::FindModuleFile(FName ModuleName) const
{
	// The physical file system: a test's platform file double must not change
	// which code the process runs.
	IPlatformFile& Files = IPlatformFile::GetPlatformPhysical();
	const FString Filename = GetModuleFilename(ModuleName);
	IndexNewDirectories();
	// The newest directory that listed the file and still holds it.
	if (const auto Listed = DirectoriesByLibrary.find(std::u16string(Filename.View())); Listed != DirectoriesByLibrary.end())
	{
		for (auto Index = Listed->second.rbegin(); Index != Listed->second.rend(); ++Index)
		{
			const FString Candidate = FPaths::Combine(BinariesDirectories[*Index], Filename);
			if (Files.FileExists(*Candidate))
			{
				return Candidate;
			}
		}
	}
	// No listing holds it (now): every directory is asked, newest first, and
	// one that has it since is remembered.
	for (int32 Index = BinariesDirectories.Num() - 1; Index >= 0; --Index)
	{
		const FString Candidate = FPaths::Combine(BinariesDirectories[Index], Filename);
		if (Files.FileExists(*Candidate))
		{
			IndexLibrary(Filename, Index);
			return Candidate;
		}
	}
	const FString BesideProgram = FPaths::Combine(FPlatformProcess::BaseDir(), Filename);
	return Files.FileExists(*BesideProgram) ? BesideProgram : FString();
}

std::shared_ptr<FModuleManager::FModuleRecord> FModuleManager::MapLibrary(FName ModuleName, EModuleLoadResult& OutResult, FString& OutError)
{
	std::shared_ptr<FModuleRecord>* Existing = Modules.Find(ModuleName);
	if (Existing && (*Existing)->Handle)
	{
		OutResult = EModuleLoadResult::Success;
		return *Existing;
	}
	if (!StaysInFolder(GetModuleFilename(ModuleName)))
	{
		OutResult = EModuleLoadResult::FileNotFound;
		OutError = FString::Printf(TEXT("%s would lie outside every binaries directory"), *GetModuleFilename(ModuleName));
		return nullptr;
	}
	const FString Filename = FindModuleFile(ModuleName);
	if (Filename.IsEmpty())
	{
		OutResult = EModuleLoadResult::FileNotFound;
		OutError = FString::Printf(TEXT("%s was not found in any binaries directory"), *GetModuleFilename(ModuleName));
		return nullptr;
	}
	void* Handle = KxSharedLibrary::Open(Filename, OutError);
	if (!Handle)
	{
		OutResult = EModuleLoadResult::CouldNotBeLoadedByOS;
		return nullptr;
	}
	std::shared_ptr<FModuleRecord> Record = Existing ? *Existing : std::make_shared<FModuleRecord>();
	Record->Filename = Filename;
	Record->Handle = Handle;
	Record->bBuildIdRead = true;
	if (const auto BuildIdFunction = reinterpret_cast<FBuildIdFunction>(KxSharedLibrary::FindSymbol(Handle, BuildIdSymbol)))
	{
		const char* BuildId = BuildIdFunction();
		Record->bHasBuildId = BuildId != nullptr;
		Record->BuildId = FString(BuildId ? BuildId : "");
	}
	if (!Existing)
	{
		Modules.Add(ModuleName, Record);
	}
	OutResult = EModuleLoadResult::Success;
	return Record;
}

IModuleInterface* FModuleManager::LoadModuleWithFailureReason(FName ModuleName, EModuleLoadResult& OutFailureReason, ELoadModuleFlags Flags)
{
	std::lock_guard Lock(Mutex);
	FString Reason;
	IModuleInterface* Module = LoadModuleLocked(ModuleName, OutFailureReason, Reason);
	if (Module)
	{
		LoadFailures.Remove(ModuleName);
	}
	else
	{
		FLoadFailure& Failure = LoadFailures.FindOrAdd(ModuleName);
		Failure.Error = Reason;
		// The order FindModuleFile looks in: the newest folder first, then beside the program.
		Failure.SearchedDirectories.Reset();
		for (int32 Index = BinariesDirectories.Num() - 1; Index >= 0; --Index)
		{
			Failure.SearchedDirectories.Add(BinariesDirectories[Index]);
		}
		Failure.SearchedDirectories.Add(FPlatformProcess::BaseDir());
		const bool bLogFailures = (static_cast<int32>(Flags) & static_cast<int32>(ELoadModuleFlags::LogFailures)) != 0;
		const FString Message = FString::Printf(TEXT("Unable to load module '%s' (%s): %s"), *ModuleName.ToString(),
			LexToString(OutFailureReason), *Reason);
		if (bLogFailures)
		{
			KX_LOG(LogModuleManager, Warning, TEXT("%s"), *Message);
		}
		else
		{
			KX_LOG(LogModuleManager, Verbose, TEXT("%s"), *Message);
		}
	}
	return Module;
}

IModuleInterface* FModuleManager::LoadModuleLocked(FName ModuleName, EModuleLoadResult& OutResult, FString& OutReason)
{
	if (std::shared_ptr<FModuleRecord>* Existing = Modules.Find(ModuleName); Existing && (*Existing)->Module)
	{
		OutResult = EModuleLoadResult::Success;
		return (*Existing)->Module;
	}

	std::shared_ptr<FModuleRecord> Record;
	IModuleInterface* Module = nullptr;
	if (const FInProcessModule* InProcess = InProcessModules.Find(ModuleName))
	{
		if (!InProcess->bLoadable)
		{
			OutResult = EModuleLoadResult::CouldNotBeLoadedByOS;
			OutReason = TEXT("the in-process module is marked as not loadable");
			return nullptr;
		}
		if (!InProcess->BuildId.Equals(GetBuildId()))
		{
			OutResult = EModuleLoadResult::FileIncompatible;
			OutReason = FString::Printf(TEXT("built for %s, running %s"), *InProcess->BuildId, GetBuildId());
			return nullptr;
		}
		if (!InProcess->Initialize)
		{
			OutResult = EModuleLoadResult::CouldNotBeLoadedByOS;
			OutReason = TEXT("the in-process module has no entry point");
			return nullptr;
		}
		// The entry point may load other modules; copy it so a registration made
		// meanwhile cannot pull it away.
		const std::function<IModuleInterface*()> Initialize = InProcess->Initialize;
		Module = Initialize();
		std::shared_ptr<FModuleRecord>* Existing = Modules.Find(ModuleName);
		Record = Existing ? *Existing : Modules.Add(ModuleName, std::make_shared<FModuleRecord>());
	}
	else
	{
		Record = MapLibrary(ModuleName, OutResult, OutReason);
		if (!Record)
		{
			return nullptr;
		}
		if (!Record->bHasBuildId)
		{
			OutResult = EModuleLoadResult::FileIncompatible;
			OutReason = FString::Printf(TEXT("%s does not record the build it was made for"), *Record->Filename);
			return nullptr;
		}
		if (!Record->BuildId.Equals(GetBuildId()))
		{
			OutResult = EModuleLoadResult::FileIncompatible;
			OutReason = FString::Printf(TEXT("%s was built for %s, running %s"), *Record->Filename, *Record->BuildId, GetBuildId());
			return nullptr;
		}
		const auto Initialize = reinterpret_cast<FInitializeModuleFunction>(KxSharedLibrary::FindSymbol(Record->Handle, InitializeModuleSymbol));
		if (!Initialize)
		{
			OutResult = EModuleLoadResult::CouldNotBeLoadedByOS;
			OutReason = FString::Printf(TEXT("%s has no InitializeModule entry point"), *Record->Filename);
			return nullptr;
		}
		Module = Initialize();
	}

	if (Record->Module)
	{
		// The entry point loaded this very module again; keep the first object.
		delete Module;
		OutResult = EModuleLoadResult::Success;
		return Record->Module;
	}
	if (!Module)
	{
		OutResult = EModuleLoadResult::FailedToInitialize;
		OutReason = TEXT("the entry point returned no module object");
		return nullptr;
	}
	// Recorded before StartupModule, so a module that asks for itself while
	// starting gets its own object instead of a second one.
	Record->Module = Module;
	LoadOrder.Add(ModuleName);
	Module->StartupModule();
	std::atexit(&FModuleManager::ShutdownModulesAtExit);
	OutResult = EModuleLoadResult::Success;
	return Module;
}

bool FModuleManager::GetLastLoadFailure(FName ModuleName, FLoadFailure& OutFailure) const
{
	std::lock_guard Lock(Mutex);
	const FLoadFailure* Failure = LoadFailures.Find(ModuleName);
	if (!Failure)
	{
		return false;
	}
	OutFailure = *Failure;
	return true;
}

IModuleInterface* FModuleManager::LoadModule(FName ModuleName)
{
	EModuleLoadResult Reason = EModuleLoadResult::Success;
	return LoadModuleWithFailureReason(ModuleName, Reason, ELoadModuleFlags::LogFailures);
}

bool FModuleManager::LoadModuleBinaryOnly(FName ModuleName)
{
	std::lock_guard Lock(Mutex);
	if (const FInProcessModule* InProcess = InProcessModules.Find(ModuleName))
	{
		return InProcess->bLoadable;
	}
	EModuleLoadResult Result = EModuleLoadResult::Success;
	FString Reason;
	if (!MapLibrary(ModuleName, Result, Reason))
	{
		KX_LOG(LogModuleManager, Verbose, TEXT("Unable to map module '%s' (%s): %s"), *ModuleName.ToString(), LexToString(Result), *Reason);
		return false;
	}
	return true;
}

bool FModuleManager::IsModuleLoaded(FName ModuleName) const
{
	std::lock_guard Lock(Mutex);
	const std::shared_ptr<FModuleRecord>* Record = Modules.Find(ModuleName);
	return Record && (*Record)->Module;
}

bool FModuleManager::IsModuleUpToDate(FName ModuleName) const
{
	std::lock_guard Lock(Mutex);
	if (const FInProcessModule* InProcess = InProcessModules.Find(ModuleName))
	{
		return InProcess->BuildId.Equals(GetBuildId());
	}
	// Mapping the library is how its build id is read; the manager is
	// logically unchanged by it, hence the const_cast.
	EModuleLoadResult Result = EModuleLoadResult::Success;
	FString Reason;
	const std::shared_ptr<FModuleRecord> Record = const_cast<FModuleManager*>(this)->MapLibrary(ModuleName, Result, Reason);
	return Record && Record->bHasBuildId && Record->BuildId.Equals(GetBuildId());
}

bool FModuleManager::UnloadModule(FName ModuleName)
{
	std::lock_guard Lock(Mutex);
	std::shared_ptr<FModuleRecord>* Record = Modules.Find(ModuleName);
	if (!Record || !(*Record)->Module)
	{
		return false;
	}
	IModuleInterface* Module = (*Record)->Module;
	(*Record)->Module = nullptr;
	LoadOrder.RemoveSingle(ModuleName);
	Module->ShutdownModule();
	delete Module;
	return true;
}
