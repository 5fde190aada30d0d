/*
 * Reads ini text into sections of ordered key/value pairs, layers files over one another and
 * serves the result by file name. FConfigContext::Load picks the files and hands each to
 * FConfigFile::Combine, whose parser edits the sections already there, so later files win and
 * their order matters. Startup fixes the engine file's name, loads the layers, applies
 * command-line overrides and then moves the file into the global cache. The cache and its files
 * take no lock, so callers must keep writes apart from other access.
 */
#include "Misc/ConfigCacheIni.h"

#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

#include <string_view>
#include <utility>

DEFINE_LOG_CATEGORY(LogConfig);

namespace
{
	// Never destroyed: module libraries unloaded at exit may still reach it.
	FConfigCacheIni& GetStartupConfigCache()
	{
		static FConfigCacheIni* Cache = new FConfigCacheIni();
		return *Cache;
	}

	// Trimmed, and without one pair of enclosing double quotes.
	FString CleanValue(const FString& RawValue)
	{
		FString Value = RawValue.TrimStartAndEnd();
		// The length check keeps a lone quote from counting as both ends, while a pair of quotes
		// with nothing between becomes empty. Blanks inside the quotes survive, because trimming
		// came first.
		if (Value.Len() >= 2 && Value[0] == u'"' && Value[Value.Len() - 1] == u'"')
		{
			Value = Value.Mid(1, Value.Len() - 2);
		}
		return Value;
	}

	// "[Name]" with nothing after the bracket; false for anything else.
	bool ParseSectionHeader(const FString& Line, FString& OutName)
	{
		int32 Close = INDEX_NONE;
		// FindChar gives the first closing bracket, so "[A]B]" is refused: its first one is at 2
		// and the line ends at 4.
		if (Line.IsEmpty() || Line[0] != u'[' || !Line.FindChar(u']', Close) || Close != Line.Len() - 1)
		{
			return false;
		}
		OutName = Line.Mid(1, Close - 1).TrimStartAndEnd();
		return !OutName.IsEmpty();
	}

	// One "[Section]:Key=Value" entry of a command-line override.
	bool ApplyCommandlineEntry(FConfigFile& File, const FString& Entry)
	{
		int32 Close = INDEX_NONE;
		if (Entry.IsEmpty() || Entry[0] != u'[' || !Entry.FindChar(u']', Close) || Close + 1 >= Entry.Len() || Entry[Close + 1] != u':')
		{
			return false;
		}
		// For "[Core]:Size=5" Close is 5, so the section is "Core" and the assignment starts at 7
		// as "Size=5".
		const FString Section = Entry.Mid(1, Close - 1).TrimStartAndEnd();
		const FString Assignment = Entry.RightChop(Close + 2);
		int32 Equals = INDEX_NONE;
		if (Section.IsEmpty() || !Assignment.FindChar(u'=', Equals))
		{
			return false;
		}
		const FString Key = Assignment.Left(Equals).TrimStartAndEnd();
		if (Key.IsEmpty())
		{
			return false;
		}
		// SetString replaces every value of the key, so overriding a key that held several leaves
		// just this one.
		File.SetString(*Section, *Key, CleanValue(Assignment.RightChop(Equals + 1)));
		return true;
	}
}

namespace
{
	// Empty until InitializeConfigSystem or ResetForTests assigns it. It is never freed, so it
	// stays readable during exit.
	FString& GetEngineIniName()
	{
		static FString* const Name = new FString();
		return *Name;
	}
}

// These handles are ready before any dynamic initialiser runs; the cache behind GConfig is built
// by the first Get().
constinit const FGlobalConfigCache GConfig{};
constinit const FGlobalEngineIni GEngineIni{};

FConfigCacheIni* FGlobalConfigCache::Get() const
{
	return &GetStartupConfigCache();
}

const FString& FGlobalEngineIni::Get() const
{
	return GetEngineIniName();
}

// --- FConfigValue ------------------------------------------------------------

FConfigValue::FConfigValue(const FString& InValue) : SavedValue(InValue)
{
	// Expansion happens once, with the directories FPaths reports at this moment; a later change
	// of directory does not reach existing values.
	ExpandValueInternal(SavedValue, ExpandedValue);
}

// Replaces directory tokens and returns whether there were any. With a project directory of "/P/",
// "%GAMEDIR%Maps" matches at 0, Index moves on by 9 and the result is "/P/Maps". Matching is
// case-sensitive, and a "%" or "{" that starts no token is copied like other text.
bool FConfigValue::ExpandValueInternal(const FString& InCollapsedValue, FString& OutExpandedValue)
{
	struct FToken
	{
		std::u16string_view Text;
		bool bProject;
	};
	static constexpr FToken Tokens[] = {
		{u"%GAMEDIR%", true},
		{u"{PROJECT}", true},
		{u"%ENGINEDIR%", false},
		{u"{ENGINE}", false},
	};

	// One pass from the left, so a replacement is never scanned for tokens again.
	const std::u16string_view Source = InCollapsedValue.View();
	FString Expanded;
	bool bExpanded = false;
	size_t Index = 0;
	while (Index < Source.size())
	{
		const FToken* Match = nullptr;
		if (Source[Index] == u'%' || Source[Index] == u'{')
		{
			for (const FToken& Token : Tokens)
			{
				// substr shortens its length at the end of Source, so a token cut off there fails
				// to match instead of reading past the end.
				if (Source.substr(Index, Token.Text.size()) == Token.Text)
				{
					Match = &Token;
					break;
				}
			}
		}
		if (Match)
		{
			Expanded += Match->bProject ? FPaths::ProjectDir() : FPaths::EngineDir();
			Index += Match->Text.size();
			bExpanded = true;
		}
		else
		{
			Expanded.AppendChar(Source[Index]);
			++Index;
		}
	}
	// Assigned last because Source is a view into InCollapsedValue, which must stay unchanged
	// until the scan is over.
	OutExpandedValue = std::move(Expanded);
	return bExpanded;
}

// --- FConfigSection ----------------------------------------------------------

size_t FConfigSection::FPairKeyHash::operator()(const FPairKey& Pair) const
{
	return std::hash<std::u16string_view>()(Pair.SavedValue.View()) ^ (static_cast<size_t>(GetTypeHash(Pair.Key)) << 1);
}

// Drops one count for a pair that is about to leave Pairs. Counts maps a key and saved text to the
// number of such pairs, so after three equal Adds it takes three calls before Contains turns
// false.
void FConfigSection::Forget(const FConfigSectionPair& Pair)
{
	const auto Found = Counts.find(FPairKey{Pair.Key, Pair.Value.GetSavedValue()});
	if (Found != Counts.end() && --Found->second <= 0)
	{
		Counts.erase(Found);
	}
}

void FConfigSection::Add(FName Key, const FConfigValue& Value)
{
	Pairs.Add(FConfigSectionPair{Key, Value});
	// A missing entry starts at 0 and becomes 1. Code that changes Pairs must change Counts with
	// it, or Contains and AddUnique give wrong answers.
	++Counts[FPairKey{Key, Value.GetSavedValue()}];
}

void FConfigSection::AddUnique(FName Key, const FConfigValue& Value)
{
	if (!Contains(Key, Value.GetSavedValue()))
	{
		Add(Key, Value);
	}
}

int32 FConfigSection::Remove(FName Key)
{
	// The predicate also updates Counts, so this relies on RemoveAll testing each pair exactly
	// once.
	return Pairs.RemoveAll([this, Key](const FConfigSectionPair& Pair)
	{
		if (Pair.Key != Key)
		{
			return false;
		}
		Forget(Pair);
		return true;
	});
}

int32 FConfigSection::RemoveSingle(FName Key, const FString& SavedValue)
{
	// The hash lookup spares the linear search below when the pair is absent.
	if (!Contains(Key, SavedValue))
	{
		return 0;
	}
	const int32 Index = Pairs.IndexOfByPredicate([Key, &SavedValue](const FConfigSectionPair& Pair)
		{ return Pair.Key == Key && Pair.Value.GetSavedValue().Equals(SavedValue, ESearchCase::CaseSensitive); });
	if (Index == INDEX_NONE)
	{
		return 0;
	}
	// Forget reads the pair through a reference, so it has to run before RemoveAt destroys it.
	Forget(Pairs[Index]);
	Pairs.RemoveAt(Index);
	return 1;
}

void FConfigSection::Empty()
{
	Pairs.Empty();
	Counts.clear();
}

// Returns the first value of a key that has several. The pointer leads into Pairs, so adding or
// removing pairs may invalidate it.
const FConfigValue* FConfigSection::Find(FName Key) const
{
	const FConfigSectionPair* Pair = Pairs.FindByPredicate([Key](const FConfigSectionPair& Candidate) { return Candidate.Key == Key; });
	return Pair ? &Pair->Value : nullptr;
}

// Appends in file order and does not clear OutValues first, unlike FConfigFile::GetArray, which
// replaces its output.
void FConfigSection::MultiFind(FName Key, TArray<FConfigValue>& OutValues) const
{
	for (const FConfigSectionPair& Pair : Pairs)
	{
		if (Pair.Key == Key)
		{
			OutValues.Add(Pair.Value);
		}
	}
}

// Compares the text as written, before token expansion, so "%GAMEDIR%A" and the full path it
// stands for count as different values.
bool FConfigSection::Contains(FName Key, const FString& SavedValue) const
{
	return Counts.find(FPairKey{Key, SavedValue}) != Counts.end();
}

// --- FConfigFile -------------------------------------------------------------

FConfigFile::FConfigFile(const FConfigFile& Other) : SourceFiles(Other.SourceFiles)
{
	for (const std::unique_ptr<FNamedSection>& Section : Other.Sections)
	{
		// Clones the section rather than sharing it, so later edits to either file do not show in
		// the other.
		Sections.Add(std::make_unique<FNamedSection>(*Section));
	}
}

FConfigFile& FConfigFile::operator=(const FConfigFile& Other)
{
	if (this != &Other)
	{
		// The copy is complete before *this changes. The std::move below picks move assignment;
		// assigning Copy as it stands would call this operator again without end.
		FConfigFile Copy(Other);
		*this = std::move(Copy);
	}
	return *this;
}

FConfigFile::~FConfigFile() = default;

int32 FConfigFile::FindSectionIndex(const FString& SectionName) const
{
	return Sections.IndexOfByPredicate([&SectionName](const std::unique_ptr<FNamedSection>& Section) { return Section->Name == SectionName; });
}

const FConfigSection* FConfigFile::FindSection(const FString& SectionName) const
{
	const int32 Index = FindSectionIndex(SectionName);
	return Index == INDEX_NONE ? nullptr : &Sections[Index]->Section;
}

FConfigSection* FConfigFile::FindSection(const FString& SectionName)
{
	const int32 Index = FindSectionIndex(SectionName);
	return Index == INDEX_NONE ? nullptr : &Sections[Index]->Section;
}

FConfigSection* FConfigFile::FindOrAddSection(const FString& SectionName)
{
	if (FConfigSection* Existing = FindSection(SectionName))
	{
		return Existing;
	}
	// Each section has its own heap allocation, so pointers to it survive growth of Sections.
	// CombineFromBuffer and callers of FindSection hold such pointers.
	Sections.Add(std::make_unique<FNamedSection>(FNamedSection{SectionName, FConfigSection()}));
	return &Sections.Last()->Section;
}

bool FConfigFile::RemoveSection(const FString& SectionName)
{
	const int32 Index = FindSectionIndex(SectionName);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	// Destroys the section, so pointers obtained from FindSection for it dangle afterwards.
	Sections.RemoveAt(Index);
	return true;
}

TArray<FString> FConfigFile::GetSectionNames() const
{
	TArray<FString> Names;
	for (const std::unique_ptr<FNamedSection>& Section : Sections)
	{
		Names.Add(Section->Name);
	}
	return Names;
}

// On failure OutValue is left alone, so a caller can preset a default. A key stored with an empty
// value still counts as found.
bool FConfigFile::GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue) const
{
	const FConfigSection* Found = FindSection(FString(Section));
	const FConfigValue* Value = Found ? Found->Find(FName(Key)) : nullptr;
	if (!Value)
	{
		return false;
	}
	OutValue = Value->GetValue();
	return true;
}

bool FConfigFile::GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutValues) const
{
	const FConfigSection* Found = FindSection(FString(Section));
	if (!Found)
	{
		return false;
	}
	const FName KeyName(Key);
	// Collected in a local array, so OutValues stays untouched unless at least one value is found.
	TArray<FString> Values;
	for (const FConfigSectionPair& Pair : *Found)
	{
		if (Pair.Key == KeyName)
		{
			Values.Add(Pair.Value.GetValue());
		}
	}
	if (Values.IsEmpty())
	{
		return false;
	}
	OutValues = std::move(Values);
	return true;
}

void FConfigFile::SetString(const TCHAR* Section, const TCHAR* Key, const FString& Value)
{
	SetArray(Section, Key, TArray<FString>{Value});
}

void FConfigFile::SetArray(const TCHAR* Section, const TCHAR* Key, const TArray<FString>& Values)
{
	const FName KeyName(Key);
	// Checked before FindOrAddSection so that a refused key does not leave an empty new section
	// behind.
	if (KeyName.IsNone())
	{
		return;
	}
	FConfigSection* Target = FindOrAddSection(FString(Section));
	// Old values go first, so an empty Values array deletes the key but keeps the section,
	// creating it if needed.
	Target->Remove(KeyName);
	for (const FString& Value : Values)
	{
		Target->Add(KeyName, FConfigValue(Value));
	}
}

bool FConfigFile::CombineFromBuffer(const FString& Text, const FString& SourceName)
{
	// The whole text is checked before any line is applied, so refused input leaves the sections
	// as they were.
	for (const TCHAR C : Text)
	{
		if (C == u'\0')
		{
			KX_LOG(LogConfig, Warning, TEXT("%s is not ini text (it holds NUL characters); nothing was read from it"), *SourceName);
			return false;
		}
	}

	FConfigSection* CurrentSection = nullptr;
	int32 LineNumber = 0;
	int32 LineStart = 0;
	const int32 Length = Text.Len();
	// LineStart grows by at least 1 each round, which ends the loop. For "A", "\r\n", "B" the
	// length is 4: the first line ends at 1, the next starts at 3, and after it LineStart is 5.
	while (LineStart <= Length)
	{
		int32 LineEnd = LineStart;
		while (LineEnd < Length && Text[LineEnd] != u'\n' && Text[LineEnd] != u'\r')
		{
			++LineEnd;
		}
		++LineNumber;
		const FString Line = Text.Mid(LineStart, LineEnd - LineStart).TrimStartAndEnd();
		// "\r\n" ends one line, not two.
		LineStart = LineEnd + ((LineEnd + 1 < Length && Text[LineEnd] == u'\r' && Text[LineEnd + 1] == u'\n') ? 2 : 1);

		// Comment marks count only at the start of a line; a ";" after a value stays part of that
		// value.
		if (Line.IsEmpty() || Line[0] == u';' || Line[0] == u'#')
		{
			continue;
		}
		if (Line[0] == u'[')
		{
			FString SectionName;
			if (ParseSectionHeader(Line, SectionName))
			{
				// A section seen before is continued, not replaced, which lets a later layer edit
				// the keys of an earlier one.
				CurrentSection = FindOrAddSection(SectionName);
			}
			else
			{
				KX_LOG(LogConfig, Warning, TEXT("%s, line %d: malformed section header \"%s\"; its keys are skipped"), *SourceName, LineNumber, *Line);
				// Without this the keys below a bad header would land in the previous section.
				CurrentSection = nullptr;
			}
			continue;
		}

		int32 Equals = INDEX_NONE;
		// The first "=" splits the line, so "Key=A=B" has the key "Key" and the value "A=B".
		const bool bHasEquals = Line.FindChar(u'=', Equals);
		FString KeyText = bHasEquals ? Line.Left(Equals).TrimEnd() : Line;
		TCHAR Command = 0;
		if (!KeyText.IsEmpty() && (KeyText[0] == u'+' || KeyText[0] == u'-' || KeyText[0] == u'!' || KeyText[0] == u'.'))
		{
			Command = KeyText[0];
			KeyText = KeyText.RightChop(1).TrimStart();
		}
		// Only "!" works without "=", since it clears a key and needs no value.
		if (KeyText.IsEmpty() || (!bHasEquals && Command != u'!'))
		{
			KX_LOG(LogConfig, Warning, TEXT("%s, line %d: skipping malformed line \"%s\""), *SourceName, LineNumber, *Line);
			continue;
		}
		if (!CurrentSection)
		{
			KX_LOG(LogConfig, Warning, TEXT("%s, line %d: skipping \"%s\", which is outside any section"), *SourceName, LineNumber, *Line);
			continue;
		}

		const FName Key(KeyText);
		const FConfigValue Value(bHasEquals ? CleanValue(Line.RightChop(Equals + 1)) : FString());
		// If Paths holds A, "+Paths=A" changes nothing, ".Paths=A" gives A, A, "-Paths=A" removes
		// the first A and "!Paths" removes all values. A plain "Paths=B" leaves B alone, whatever
		// was there.
		switch (Command)
		{
		case u'+':
			CurrentSection->AddUnique(Key, Value);
			break;
		case u'-':
			CurrentSection->RemoveSingle(Key, Value.GetSavedValue());
			break;
		case u'!':
			CurrentSection->Remove(Key);
			break;
		case u'.':
			CurrentSection->Add(Key, Value);
			break;
		default:
			CurrentSection->Remove(Key);
			CurrentSection->Add(Key, Value);
			break;
		}
	}
	return true;
}

bool FConfigFile::Combine(const FString& Filename)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Filename))
	{
		return false;
	}
	if (!CombineFromBuffer(Text, Filename))
	{
		return false;
	}
	// Recorded only after success, so SourceFiles lists the layers that were really applied, in
	// order.
	SourceFiles.Add(Filename);
	return true;
}

void FConfigFile::AddDynamicLayerToHierarchy(const FString& Filename)
{
	if (Combine(Filename))
	{
		KX_LOG(LogConfig, Verbose, TEXT("Layered %s"), *Filename);
	}
	else
	{
		KX_LOG(LogConfig, Warning, TEXT("Cannot layer %s: it could not be read"), *Filename);
	}
}

// Applies options such as "-ini:Engine:[Core]:Size=5" to File when the name after "-ini:" equals
// the base name of Filename, ignoring case. Options are applied from left to right, so the last
// one to set a key wins.
void FConfigFile::OverrideFromCommandline(FConfigFile* File, const FString& Filename)
{
	if (!File)
	{
		return;
	}
	const FString BaseName = FPaths::GetBaseFilename(Filename, true);
	const FString OptionStart(TEXT("-ini:"));
	// FCommandLine keeps every text it was given, so Stream stays valid even if the command line
	// is replaced during the loop.
	const TCHAR* Stream = FCommandLine::Get();
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		if (!Token.StartsWith(OptionStart, ESearchCase::IgnoreCase))
		{
			continue;
		}
		const FString Option = Token.RightChop(OptionStart.Len());
		int32 Colon = INDEX_NONE;
		if (!Option.FindChar(u':', Colon))
		{
			KX_LOG(LogConfig, Warning, TEXT("Ignoring malformed option \"%s\""), *Token);
			continue;
		}
		if (!Option.Left(Colon).Equals(BaseName, ESearchCase::IgnoreCase))
		{
			continue;
		}
		const FString Entries = Option.RightChop(Colon + 1);
		int32 EntryStart = 0;
		for (int32 Index = 0; Index <= Entries.Len(); ++Index)
		{
			// A comma ends an entry only when "[" follows, so values may contain commas:
			// "[A]:X=1,2,[B]:Y=3" splits into "[A]:X=1,2" and "[B]:Y=3". The step at Index equal
			// to Len closes the last entry.
			const bool bEntryEnds = Index == Entries.Len() || (Entries[Index] == u',' && Index + 1 < Entries.Len() && Entries[Index + 1] == u'[');
			if (!bEntryEnds)
			{
				continue;
			}
			const FString Entry = Entries.Mid(EntryStart, Index - EntryStart);
			if (ApplyCommandlineEntry(*File, Entry))
			{
				KX_LOG(LogConfig, Log, TEXT("Set %s from the command line: %s"), *BaseName, *Entry);
			}
			else
			{
				KX_LOG(LogConfig, Warning, TEXT("Ignoring malformed override \"%s\" of %s"), *Entry, *Token);
			}
			EntryStart = Index + 1;
		}
	}
}

void FConfigFile::Empty()
{
	Sections.Empty();
	SourceFiles.Empty();
}

// --- FConfigCacheIni ---------------------------------------------------------

FConfigCacheIni::FConfigCacheIni() = default;
FConfigCacheIni::~FConfigCacheIni() = default;

// Only builds a name, which serves as the key in this cache. The engine layers are read from the
// paths that GetHierarchy returns, not from here.
FString FConfigCacheIni::GetConfigFilename(const TCHAR* BaseIniName) const
{
	FString Filename = FPaths::ProjectSavedDir();
	Filename += TEXT("Config/");
	Filename += FPlatformMisc::GetKBTPlatform();
	Filename += TEXT("/");
	Filename += BaseIniName;
	Filename += TEXT(".ini");
	return Filename;
}

// FilesByName points at objects that Files owns, so the position is found by comparing addresses
// rather than names.
int32 FConfigCacheIni::FindFileIndex(const FString& Filename) const
{
	FConfigFile* const* Found = FilesByName.Find(Filename);
	if (!Found)
	{
		return INDEX_NONE;
	}
	// From the newest: a file is mostly removed soon after it was added.
	for (int32 Index = Files.Num() - 1; Index >= 0; --Index)
	{
		if (Files[Index].File.get() == *Found)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

FConfigFile* FConfigCacheIni::FindConfigFile(const FString& Filename)
{
	FConfigFile* const* Found = FilesByName.Find(Filename);
	return Found ? *Found : nullptr;
}

const FConfigFile* FConfigCacheIni::FindConfigFile(const FString& Filename) const
{
	FConfigFile* const* Found = FilesByName.Find(Filename);
	return Found ? *Found : nullptr;
}

FConfigFile& FConfigCacheIni::Add(const FString& Filename, FConfigFile&& File)
{
	// A replaced file keeps its object, so pointers to it stay valid and see the new content.
	if (FConfigFile* Existing = FindConfigFile(Filename))
	{
		// Guards against moving a cached file onto itself, which could lose its content.
		if (Existing != &File)
		{
			*Existing = std::move(File);
		}
		return *Existing;
	}
	// The file lives on the heap, so its address stays the same when Files grows and the raw
	// pointer stored in FilesByName remains valid.
	Files.Add(FNamedFile{Filename, std::make_unique<FConfigFile>(std::move(File))});
	FilesByName.Add(Filename, Files.Last().File.get());
	return *Files.Last().File;
}

bool FConfigCacheIni::Remove(const FString& Filename)
{
	const int32 Index = FindFileIndex(Filename);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	// The name goes first, so the map never points at a destroyed file. Pointers that callers hold
	// to this file dangle from here on.
	FilesByName.Remove(Filename);
	Files.RemoveAt(Index);
	return true;
}

TArray<FString> FConfigCacheIni::GetFilenames() const
{
	TArray<FString> Names;
	for (const FNamedFile& Entry : Files)
	{
		Names.Add(Entry.Filename);
	}
	return Names;
}

void FConfigCacheIni::Empty()
{
	FilesByName.Empty();
	Files.Empty();
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue, const FString& Filename) const
{
	const FConfigFile* File = FindConfigFile(Filename);
	return File && File->GetString(Section, Key, OutValue);
}

bool FConfigCacheIni::GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutValues, const FString& Filename) const
{
	const FConfigFile* File = FindConfigFile(Filename);
	return File && File->GetArray(Section, Key, OutValues);
}

void FConfigCacheIni::SetArray(const TCHAR* Section, const TCHAR* Key, const TArray<FString>& Values, const FString& Filename)
{
	FConfigFile* File = FindConfigFile(Filename);
	if (!File)
	{
		// Setting a value in an unknown file creates it in memory; nothing is written to disk.
		File = &Add(Filename);
	}
	File->SetArray(Section, Key, Values);
}

void FConfigCacheIni::InitializeConfigSystem()
{
	// Must come first: the override step derives "Engine" from this name, and Add uses it as the
	// key.
	GetEngineIniName() = GConfig->GetConfigFilename(TEXT("Engine"));
	FConfigFile EngineFile;
	FConfigContext Context = FConfigContext::ReadIntoConfigFile(EngineFile);
	// Finding no layer is not fatal; an empty file is still cached and can still take command-line
	// overrides.
	if (!Context.Load(TEXT("Engine")))
	{
		KX_LOG(LogConfig, Log, TEXT("No engine configuration found under %s or %s"), *FPaths::EngineConfigDir(), *FPaths::ProjectConfigDir());
	}
	// Runs after the layers so that the command line wins over them, which requires FCommandLine
	// to be set before this function is called.
	FConfigFile::OverrideFromCommandline(&EngineFile, GEngineIni);
	GConfig->Add(GEngineIni, std::move(EngineFile));
}

// Leaves one empty engine file, without reading the disk or the command line. All pointers to
// previously cached files become invalid.
void FConfigCacheIni::ResetForTests()
{
	GConfig->Empty();
	GetEngineIniName() = GConfig->GetConfigFilename(TEXT("Engine"));
	GConfig->Add(GEngineIni);
}

// --- FConfigContext ----------------------------------------------------------

FConfigContext FConfigContext::ReadIntoConfigFile(FConfigFile& DestConfigFile, const FString& PlatformName)
{
	FConfigContext Context;
	// Only the address is kept, so DestConfigFile must outlive the context.
	Context.DestConfigFile = &DestConfigFile;
	Context.PlatformName = PlatformName;
	return Context;
}

// Lists candidate files from lowest to highest priority without checking that they exist. For
// "Engine" outside a plugin that is BaseEngine.ini in the engine's directory, then
// DefaultEngine.ini in the project's. A plugin uses Engine.ini in its own Config directory, then
// in those of its extensions.
TArray<FString> FConfigContext::GetHierarchy(const TCHAR* BaseIniName) const
{
	const FString FileName = FString(BaseIniName) + TEXT(".ini");
	TArray<FString> Hierarchy;
	if (bIsForPlugin)
	{
		Hierarchy.Add(FPaths::Combine(PluginRootDir, TEXT("Config"), FileName));
		if (bIsHierarchicalConfig)
		{
			for (const FString& ExtensionDir : ExtensionBaseDirs)
			{
				Hierarchy.Add(FPaths::Combine(ExtensionDir, TEXT("Config"), FileName));
			}
		}
		return Hierarchy;
	}
	Hierarchy.Add(FPaths::EngineConfigDir() + TEXT("Base") + FileName);
	if (bIsHierarchicalConfig && bIncludeDefaultAndProject)
	{
		Hierarchy.Add(FPaths::ProjectConfigDir() + TEXT("Default") + FileName);
	}
	return Hierarchy;
}

namespace
{
	// Whether Context may read BaseIniName's hierarchy at all (it has a file to read into and a name).
	bool CanLoad(const FConfigContext& Context, const TCHAR* BaseIniName)
	{
		if (!Context.DestConfigFile)
		{
			KX_LOG(LogConfig, Warning, TEXT("Cannot read the %s configuration: no file to read it into"), BaseIniName ? BaseIniName : TEXT(""));
			return false;
		}
		// A null or empty name is refused without a warning; an empty one would otherwise lead to
		// "Base.ini".
		return BaseIniName && *BaseIniName;
	}

	// Layers one existing file of a hierarchy onto Dest; false when it could not be read.
	bool ReadLayer(FConfigFile& Dest, const FString& Filename)
	{
		if (!Dest.Combine(Filename))
		{
			KX_LOG(LogConfig, Warning, TEXT("Cannot read %s"), *Filename);
			return false;
		}
		KX_LOG(LogConfig, Verbose, TEXT("Read %s"), *Filename);
		return true;
	}
}

bool FConfigContext::Load(const TCHAR* BaseIniName)
{
	if (!CanLoad(*this, BaseIniName))
	{
		return false;
	}
	bool bReadAny = false;
	for (const FString& Filename : GetHierarchy(BaseIniName))
	{
		// A missing layer is normal and passes silently, while one that exists but cannot be read
		// gives a warning. Either way the remaining layers still load.
		if (FPaths::FileExists(Filename) && ReadLayer(*DestConfigFile, Filename))
		{
			bReadAny = true;
		}
	}
	return bReadAny;
}

// Reads the given files in their order, the last having priority. BaseIniName must be non-empty
// but does not select files, and existence is not checked first, so a missing file logs a warning.
bool FConfigContext::Load(const TCHAR* BaseIniName, const TArray<FString>& ExistingFiles)
{
	if (!CanLoad(*this, BaseIniName))
	{
		return false;
	}
	bool bReadAny = false;
	for (const FString& Filename : ExistingFiles)
	{
		if (ReadLayer(*DestConfigFile, Filename))
		{
			bReadAny = true;
		}
	}
	return bReadAny;
}
