#pragma once

// The configuration cache: ini files read into memory, layered onto each
// other, and kept by file name.
//
// Ini text, one statement a line:
//   [Section]        starts a section (the name trimmed; text after ']' makes
//                    the line malformed)
//   Key=Value        sets Key to the single value Value
//   +Key=Value       adds Value unless Key already has exactly that value
//   -Key=Value       removes that one (Key, Value) pair
//   .Key=Value       adds Value even when it is there already
//   !Key=anything    removes every value of Key ("!Key" alone does the same)
//   ; or # ...       a comment line
// Blank lines are ignored. Keys are trimmed and compare ignoring case (they
// are FNames); a value is trimmed and loses one pair of enclosing double
// quotes. Malformed lines (no '=', an empty key, a key outside any section,
// a broken section header) are skipped with a warning; the keys after a
// broken header are skipped too, so they cannot land in the previous section.
//
// Values are stored as written and as expanded: "%GAMEDIR%" and "{PROJECT}"
// become FPaths::ProjectDir(), "%ENGINEDIR%" and "{ENGINE}" become
// FPaths::EngineDir() (the tokens are matched case-sensitively), at the time
// the value is made.
//
// Sections keep the order they were first seen in; the values of a key keep
// their order. Section names compare ignoring case.
//
// FConfigFile and FConfigCacheIni do no locking: callers use them from one
// thread at a time.

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "CoreTypes.h"
#include "Logging/Log.h"
#include "Names/Name.h"

#include <memory>
#include <unordered_map>

#pragma GCC visibility push(default)
DECLARE_LOG_CATEGORY_EXTERN(LogConfig, Log, All);
#pragma GCC visibility pop

// One value as written in the file and as expanded.
class CORE_API FConfigValue
{
public:
	FConfigValue() = default;
	explicit FConfigValue(const FString& InValue);

	// Expanded.
	const FString& GetValue() const { return ExpandedValue; }
	// As written.
	const FString& GetSavedValue() const { return SavedValue; }

	// Replaces the path tokens of InCollapsedValue. True when at least one was
	// replaced; OutExpandedValue is set either way.
	static bool ExpandValueInternal(const FString& InCollapsedValue, FString& OutExpandedValue);

	// Compares the saved values, case-sensitively.
	bool operator==(const FConfigValue& Other) const { return SavedValue.Equals(Other.SavedValue, ESearchCase::CaseSensitive); }
	bool operator!=(const FConfigValue& Other) const { return !(*this == Other); }

private:
	FString SavedValue;
	FString ExpandedValue;
};

struct FConfigSectionPair
{
	FName Key;
	FConfigValue Value;
};

// A section: keys with one or more values each, in insertion order.
class CORE_API FConfigSection
{
public:
	void Add(FName Key, const FConfigValue& Value);
	// Adds unless the key already has a value with the same saved text.
	void AddUnique(FName Key, const FConfigValue& Value);
	// Removes every value of Key; returns how many there were.
	int32 Remove(FName Key);
	// Removes the first value of Key whose saved text is SavedValue
	// (case-sensitively); returns 1 when one was removed, else 0.
	int32 RemoveSingle(FName Key, const FString& SavedValue);
	// The first value of Key; null when it has none.
	const FConfigValue* Find(FName Key) const;
	// Appends every value of Key, in order.
	void MultiFind(FName Key, TArray<FConfigValue>& OutValues) const;
	bool Contains(FName Key, const FString& SavedValue) const;
	bool ContainsKey(FName Key) const { return Find(Key) != nullptr; }
	// The number of (key, value) pairs.
	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }
	void Empty();

	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	// How many times each (key, saved text) pair is held, so that "add once"
	// stays cheap in long lists (a content path per plugin, for one).
	struct FPairKey
	{
		FName Key;
		FString SavedValue;
		bool operator==(const FPairKey& Other) const
		{
			return Key == Other.Key && SavedValue.Equals(Other.SavedValue, ESearchCase::CaseSensitive);
		}
	};
	struct FPairKeyHash
	{
		size_t operator()(const FPairKey& Pair) const;
	};
	void Forget(const FConfigSectionPair& Pair);

	TArray<FConfigSectionPair> Pairs;
	std::unordered_map<FPairKey, int32, FPairKeyHash> Counts;
};

// The sections of one file, possibly read from several files layered in turn.
// Section pointers stay valid while the section exists (adding other
// sections does not move them).
class CORE_API FConfigFile
{
public:
	FConfigFile() = default;
	FConfigFile(const FConfigFile& Other);
	FConfigFile& operator=(const FConfigFile& Other);
	FConfigFile(FConfigFile&&) = default;
	FConfigFile& operator=(FConfigFile&&) = default;
	~FConfigFile();

	const FConfigSection* FindSection(const FString& SectionName) const;
	FConfigSection* FindSection(const FString& SectionName);
	FConfigSection* FindOrAddSection(const FString& SectionName);
	bool RemoveSection(const FString& SectionName);
	// The section names in order, as first spelled.
	TArray<FString> GetSectionNames() const;
	int32 NumSections() const { return Sections.Num(); }

	// The first value of Key, expanded; false (OutValue untouched) when absent.
	bool GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue) const;
	// Every value of Key, expanded, in order; false (OutValues untouched) when
	// the section or the key is absent.
	bool GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutValues) const;
	// Key gets the single value Value (the section is made if needed).
	void SetString(const TCHAR* Section, const TCHAR* Key, const FString& Value);
	// Key gets exactly Values, in order; an empty list removes the key.
	void SetArray(const TCHAR* Section, const TCHAR* Key, const TArray<FString>& Values);

	// Layers ini text onto the content by the rules at the top of this file.
	// SourceName names the text in messages (it is not added to the source
	// files). False, changing nothing, only when the text is not ini text at
	// all (it holds NUL characters).
	bool CombineFromBuffer(const FString& Text, const FString& SourceName);
	// Reads a file and layers it; false when it cannot be read or is not ini
	// text. A file that was layered is added to the source files.
	bool Combine(const FString& Filename);
	// Layers a file that became available after the hierarchy was read (a
	// plugin's ini file, for one), logging when it cannot be read.
	void AddDynamicLayerToHierarchy(const FString& Filename);
	// The files layered so far, in order.
	const TArray<FString>& GetSourceFiles() const { return SourceFiles; }

	// Applies the command line's "-ini:<BaseName>:[Section]:Key=Value" options
	// (several entries may share one option, separated by ','; an entry ends
	// only at a ',' followed by '[', so values may hold commas) whose BaseName
	// is the base file name of Filename, ignoring case, as plain Key=Value
	// sets. Malformed options are skipped with a warning.
	static void OverrideFromCommandline(FConfigFile* File, const FString& Filename);

	void Empty();

private:
	struct FNamedSection
	{
		FString Name;
		FConfigSection Section;
	};

	int32 FindSectionIndex(const FString& SectionName) const;

	TArray<std::unique_ptr<FNamedSection>> Sections;
	TArray<FString> SourceFiles;
};

// The configuration files of the process, by file name (compared ignoring
// case). File references stay valid until that file is removed or replaced.
class CORE_API FConfigCacheIni
{
public:
	FConfigCacheIni();
	~FConfigCacheIni();
	FConfigCacheIni(const FConfigCacheIni&) = delete;
	FConfigCacheIni& operator=(const FConfigCacheIni&) = delete;

	// The name the cache keeps a base name's file under:
	// FPaths::ProjectSavedDir() + "Config/<platform>/" + BaseIniName + ".ini".
	// Only a key: nothing is ever written there.
	FString GetConfigFilename(const TCHAR* BaseIniName) const;

	FConfigFile* FindConfigFile(const FString& Filename);
	const FConfigFile* FindConfigFile(const FString& Filename) const;
	// Stores File under Filename, replacing any file there.
	FConfigFile& Add(const FString& Filename, FConfigFile&& File = FConfigFile());
	bool Remove(const FString& Filename);
	// In the order they were added.
	TArray<FString> GetFilenames() const;
	void Empty();

	bool GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue, const FString& Filename) const;
	// False (OutValues untouched) when the file, section or key is absent.
	bool GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutValues, const FString& Filename) const;
	// Makes the file and section when needed.
	void SetArray(const TCHAR* Section, const TCHAR* Key, const TArray<FString>& Values, const FString& Filename);

	// Start-up: sets GEngineIni to the engine
	// file's name and reads the engine hierarchy into it (see FConfigContext),
	// then applies the command line's overrides for it. Calling it again reads
	// the engine file afresh.
	static void InitializeConfigSystem();
	// Empties GConfig (which stays valid) and leaves only an empty engine file
	// under a fresh GEngineIni.
	static void ResetForTests();

private:
	struct FNamedFile
	{
		FString Filename;
		std::unique_ptr<FConfigFile> File;
	};

	int32 FindFileIndex(const FString& Filename) const;

	TArray<FNamedFile> Files;
	// The same files by name, so a lookup stays cheap with a file per plugin.
	TMap<FString, FConfigFile*> FilesByName;
};

// The process's configuration cache, used as a pointer (GConfig->GetArray(...));
// never null (it starts empty). The cache is made on first use and never
// destroyed, so code in any library's start-up or shut-down may use it.
struct CORE_API FGlobalConfigCache
{
	FConfigCacheIni* Get() const;
	FConfigCacheIni* operator->() const { return Get(); }
	FConfigCacheIni& operator*() const { return *Get(); }
	operator FConfigCacheIni*() const { return Get(); }
};
extern CORE_API const FGlobalConfigCache GConfig;

// The engine file's name in GConfig (set by InitializeConfigSystem), used as
// an FString; made and kept like the cache.
struct CORE_API FGlobalEngineIni
{
	const FString& Get() const;
	operator const FString&() const { return Get(); }
	const TCHAR* operator*() const { return *Get(); }
};
extern CORE_API const FGlobalEngineIni GEngineIni;

// Reads a hierarchy of ini files into one FConfigFile, each file layered on
// the ones before it.
//
// The engine hierarchy of Name: <EngineConfigDir>/Base<Name>.ini, then (with
// bIncludeDefaultAndProject) <ProjectConfigDir>/Default<Name>.ini.
// A plugin's hierarchy (bIsForPlugin and bIsHierarchicalConfig):
// <PluginRootDir>/Config/<Name>.ini, then <E>/Config/<Name>.ini for each E of
// ExtensionBaseDirs. Without bIsHierarchicalConfig only the first file of the
// hierarchy is read. Files that are not there are passed over.
struct CORE_API FConfigContext
{
	static FConfigContext ReadIntoConfigFile(FConfigFile& DestConfigFile, const FString& PlatformName = FString());

	FString PluginRootDir;
	TArray<FString> ExtensionBaseDirs;
	bool bIsHierarchicalConfig = true;
	bool bIsForPlugin = false;
	bool bIncludeDefaultAndProject = true;
	FString PlatformName;
	FConfigFile* DestConfigFile = nullptr;

	// The files Load(BaseIniName) would read, whether they exist or not.
	TArray<FString> GetHierarchy(const TCHAR* BaseIniName) const;
	// True when at least one file of the hierarchy was read.
	bool Load(const TCHAR* BaseIniName);
	// The same with the files of the hierarchy that exist already known, in
	// hierarchy order (found beforehand, e.g. for many plugins at once on other
	// threads): reads those without asking the file system for each file again.
	bool Load(const TCHAR* BaseIniName, const TArray<FString>& ExistingFiles);
};
