// Plugin discovery: finding every plugin descriptor of the engine, the
// project, its mods and the extra folders, and filing each one under its name
// with its rival versions.

#include "PluginDiscovery.h"

#include "Plugin.h"
#include "PluginDecisionLog.h"
#include "PluginEnvironment.h"

#include "Async/ParallelFor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFile.h"
#include "Interfaces/ProjectsLog.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/ScopedBootTiming.h"
#include "Misc/SlowTask.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <utility>

#define LOCTEXT_NAMESPACE "PluginManager"

namespace
{
	// A case-insensitive prefix test that an unset (empty) folder never passes,
	// so a path is not taken for a project plugin when no project is set. The
	// prefix must end at a folder boundary: the project's folder is named
	// without a final "/", and "/x/GameTools/..." is not inside "/x/Game".
	bool IsInFolder(const FString& Path, const FString& Folder)
	{
		if (Folder.IsEmpty() || !Path.StartsWith(Folder, ESearchCase::IgnoreCase))
		{
			return false;
		}
		return Folder[Folder.Len() - 1] == TEXT('/') || Path.Len() == Folder.Len() || Path[Folder.Len()] == TEXT('/');
	}

	FText PluginIsExtensionReason(const FPluginDescriptor& Descriptor)
	{
		return FText::Format(LOCTEXT("PluginIsExtension", "Plugin '{0}' is a platform extension"), FText::FromString(Descriptor.FriendlyName));
	}

	// What the worker that reads a descriptor hands the thread that files it.
	struct FLoadSlot
	{
		TSharedPtr<FPlugin> Plugin;
		FText FailReason;
		// The plugin's decision entry, should its name be new.
		FPluginDecision FirstEntry;
	};

	// The load slots of one folder's descriptors, in blocks of a few dozen:
	// each block is made by the first worker that needs it and freed by the
	// filing thread once its last slot is filed, so the heap hands the next
	// block the memory of one just freed and the slots stay on a few warm
	// pages. One array of every slot (a few hundred bytes each) would be
	// twenty megabytes of fresh pages at 50 000 plugins, each faulted in by
	// the first slot on it; a block per slot would be freed on the filing
	// thread, away from the worker whose heap it came from, once per plugin.
	class FLoadSlots
	{
	public:
		explicit FLoadSlots(int32 InNumSlots)
			: NumSlots(InNumSlots)
			, NumBlocks((InNumSlots + SlotsPerBlock - 1) / SlotsPerBlock)
			, Blocks(new std::atomic<FLoadSlot*>[static_cast<size_t>(NumBlocks)]())
		{
		}
		~FLoadSlots()
		{
			// Every block is freed with its last slot; this is for a pass cut short.
			for (int32 Block = 0; Block < NumBlocks; ++Block)
			{
				if (FLoadSlot* Slots = Blocks[Block].load(std::memory_order_acquire))
				{
					std::allocator<FLoadSlot>().deallocate(Slots, SlotsPerBlock);
				}
			}
		}
		FLoadSlots(const FLoadSlots&) = delete;
		FLoadSlots& operator=(const FLoadSlots&) = delete;

		// Makes the slot of Index (and its block, when no worker made it yet).
		FLoadSlot& Make(int32 Index)
		{
			std::atomic<FLoadSlot*>& Block = Blocks[Index / SlotsPerBlock];
			FLoadSlot* Slots = Block.load(std::memory_order_acquire);
			if (!Slots)
			{
				// Two workers may need a new block at once: one block is kept.
				FLoadSlot* const Made = std::allocator<FLoadSlot>().allocate(SlotsPerBlock);
				if (Block.compare_exchange_strong(Slots, Made, std::memory_order_acq_rel, std::memory_order_acquire))
				{
					Slots = Made;
				}
				else
				{
					std::allocator<FLoadSlot>().deallocate(Made, SlotsPerBlock);
				}
			}
			return *new (&Slots[Index % SlotsPerBlock]) FLoadSlot();
		}

		// The slot made for Index.
		FLoadSlot& Get(int32 Index) { return Blocks[Index / SlotsPerBlock].load(std::memory_order_acquire)[Index % SlotsPerBlock]; }

		// Unmakes the slot of Index; slots are unmade in rising order, so the
		// last of a block frees it.
		void Unmake(int32 Index)
		{
			Get(Index).~FLoadSlot();
			if (Index % SlotsPerBlock == SlotsPerBlock - 1 || Index == NumSlots - 1)
			{
				std::atomic<FLoadSlot*>& Block = Blocks[Index / SlotsPerBlock];
				std::allocator<FLoadSlot>().deallocate(Block.load(std::memory_order_acquire), SlotsPerBlock);
				Block.store(nullptr, std::memory_order_release);
			}
		}

	private:
		static constexpr int32 SlotsPerBlock = 64;
		int32 NumSlots;
		int32 NumBlocks;
		std::unique_ptr<std::atomic<FLoadSlot*>[]> Blocks;
	};

	// Files Plugin just before the current version of its name (or as the only one).
	void InsertBeforeCurrentVersion(TArray<TSharedRef<FPlugin>>& Versions, const TSharedRef<FPlugin>& Plugin)
	{
		Versions.Insert(Plugin, std::max(Versions.Num(), 1) - 1);
	}
}

void FPluginDiscovery::AddCommandLinePluginFolders(const FString& CommandLine, TSet<FString>& OutFolders)
{
	// Every "-PLUGIN=<descriptor>" adds the folder of that descriptor.
	const TCHAR* const Start = *CommandLine;
	static constexpr TCHAR Token[] = u"PLUGIN=";
	constexpr int32 TokenLength = 7;
	for (const TCHAR* Cursor = Start; *Cursor;)
	{
		const bool bAtWordStart = Cursor == Start || !FChar::IsAlnum(Cursor[-1]);
		if (!bAtWordStart || FCString::Strnicmp(Cursor, Token, TokenLength) != 0)
		{
			++Cursor;
			continue;
		}
		FString Value;
		if (!FParse::Value(Cursor, Token, Value, true))
		{
			break;
		}
		OutFolders.Add(FPaths::GetPath(Value));
		Cursor += TokenLength + Value.Len();
		// A quoted value is longer in the text than its length: never step past the end.
		const TCHAR* const End = Start + CommandLine.Len();
		if (Cursor > End)
		{
			break;
		}
	}
}

void FPluginDiscovery::ScanPluginLocations(FPluginMap& Plugins, const TSet<FString>& SearchPaths)
{
	const FProjectDescriptor* Project = Environment.GetCurrentProject();
	const FPluginFolders Folders = Environment.GetFolders();
	IFileManager& FileManager = Environment.GetFileManager();

	// Manifests list the engine's and the project's plugins with their
	// descriptors, in place of a walk of their folders.
	TArray<FString> ManifestFiles;
	if (Project)
	{
		static const FString ManifestExtension(TEXT(".kpluginmanifest"));
		FileManager.IterateDirectory(*Folders.ProjectPluginsDir, [&ManifestFiles, &FileManager](const TCHAR* FilenameOrDirectory, bool bIsDirectory)
		{
			const FString Path(FilenameOrDirectory);
			if (!bIsDirectory && Path.EndsWith(ManifestExtension, ESearchCase::IgnoreCase))
			{
				// A FIFO or a device under a manifest's name is no manifest: reading
				// one could wait or go on for ever, and a manifest that fails ends the run.
				if (!FileManager.FileExists(*Path))
				{
					KX_LOG(LogPluginManager, Warning, TEXT("Skipping %s: not a regular file"), *Path);
					return true;
				}
				ManifestFiles.Add(Path);
			}
			return true;
		});
	}

	FSlowTask SlowTask(static_cast<float>(SearchPaths.Num() + 3));
	TArray<TSharedRef<FPlugin>> ChildPlugins;

	SlowTask.EnterProgressFrame(1.0f);
	if (!ManifestFiles.IsEmpty())
	{
		for (const FString& ManifestFile : ManifestFiles)
		{
			KX_LOG(LogPluginManager, Verbose, TEXT("Reading plugin manifest: %s"), *ManifestFile);
			FPluginManifest Manifest;
			FText FailReason;
			if (!Manifest.Load(ManifestFile, FailReason))
			{
				KX_LOG(LogPluginManager, Fatal, TEXT("%s"), *FailReason.ToString());
			}
			for (FManifestEntry& Entry : Manifest.Contents)
			{
				RegisterDiscoveredPlugin(Entry.File, std::move(Entry.Descriptor), PluginTypeForPath(Entry.File, Folders, EPluginType::Project), Plugins,
					ChildPlugins, Decisions);
			}
		}
	}
	else
	{
		KX_LOG(LogPluginManager, Verbose, TEXT("No *.kpluginmanifest files found, looking for *.kplugin files instead."));
		for (const FString& Directory : FPaths::GetExtensionDirs(Folders.EngineDir, TEXT("Plugins")))
		{
			ReadPluginsInDirectory(Directory, EPluginType::Engine, Plugins, ChildPlugins);
		}
		if (Project)
		{
			const FString ProjectFolder = FPaths::GetPath(Folders.ProjectFilePath);
			for (const FString& Directory : FPaths::GetExtensionDirs(ProjectFolder, TEXT("Plugins")))
			{
				ReadPluginsInDirectory(Directory, EPluginType::Project, Plugins, ChildPlugins);
			}
		}
	}

	SlowTask.EnterProgressFrame(1.0f);
	if (Project)
	{
		ReadPluginsInDirectory(Folders.ProjectModsDir, EPluginType::Mod, Plugins, ChildPlugins);
		for (const FString& Directory : Project->AdditionalPluginDirectories)
		{
			ReadPluginsInDirectory(Directory, EPluginType::External, Plugins, ChildPlugins);
		}
		if (FPaths::DirectoryExists(Folders.EnterprisePluginsDir))
		{
			ReadPluginsInDirectory(Folders.EnterprisePluginsDir, EPluginType::Enterprise, Plugins, ChildPlugins);
		}
	}

	for (const FString& SearchPath : SearchPaths)
	{
		SlowTask.EnterProgressFrame(1.0f);
		ReadPluginsInDirectory(SearchPath, EPluginType::External, Plugins, ChildPlugins);
	}

	SlowTask.EnterProgressFrame(1.0f);
	MergePlatformExtensions(Plugins, ChildPlugins);
}

void FPluginDiscovery::ReadPluginsInDirectory(const FString& Directory, EPluginType Type, FPluginMap& Plugins,
	TArray<TSharedRef<FPlugin>>& ChildPlugins)
{
	IPlatformFile& PlatformFile = Environment.GetPlatformFile();
	if (!PlatformFile.DirectoryExists(*Directory))
	{
		return;
	}
	TArray<FString> Files;
	{
		FScopedBootTiming Timing(TEXT("PluginDiscovery.Walk"));
		FindPluginsInDirectory(Directory, Files, PlatformFile);
	}

	// Parsing is the slow part: every file is read on its own worker, which
	// also makes the plugin's record (taking the descriptor over) in its load
	// slot. Meanwhile this thread files the records in file order as they
	// become ready, and lets each slot and path go once it is filed.
	FLoadSlots Slots(Files.Num());
	// Room for every name at once, so filing never moves the map's entries
	// (grown at least twofold, so many small folders cost no more).
	if (Files.Num() > Plugins.Num())
	{
		Plugins.Reserve(Plugins.Num() + Files.Num());
	}
	if (Decisions)
	{
		Decisions->ReserveEntries(Files.Num());
	}
	FScopedBootTiming Timing(TEXT("PluginDiscovery.Load"));
	const bool bMakeEntries = Decisions != nullptr;
	ParallelFor(TEXT("ReadPluginsInDirectory.PF"), Files.Num(), 1,
		[&Files, &Slots, Type, bMakeEntries](int32 Index)
		{
			FLoadSlot& Slot = Slots.Make(Index);
			FPluginDescriptor Descriptor;
			if (Descriptor.Load(Files[Index], &Slot.FailReason))
			{
				// Only a failure's path is still needed, for its message.
				Slot.Plugin = MakeShared<FPlugin>(std::move(Files[Index]), std::move(Descriptor), Type);
				// Most names are new: their entry is made here rather than
				// on the thread that files them.
				if (bMakeEntries && !Slot.Plugin->Descriptor.bIsPluginExtension)
				{
					Slot.FirstEntry = FPluginDecisionLog::MakeFirstEntry(*Slot.Plugin, FirstVersionReason());
				}
			}
		},
		[this, &Files, &Slots, &Plugins, &ChildPlugins](int32 Index)
		{
			FLoadSlot& Slot = Slots.Get(Index);
			if (Slot.Plugin)
			{
				RegisterDiscoveredPlugin(Slot.Plugin.ToSharedRef(), Plugins, ChildPlugins, Decisions, &Slot.FirstEntry);
			}
			else
			{
				KX_LOG(LogPluginManager, Error, TEXT("Failed to load Plugin (%s); %s"), *FPaths::ConvertRelativePathToFull(Files[Index]),
					*Slot.FailReason.ToString());
			}
			// Let go here, while the workers still read, rather than all at once after them.
			Slots.Unmake(Index);
			Files[Index].Empty();
		});
}

void FPluginDiscovery::FindPluginsInDirectory(const FString& Directory, TArray<FString>& OutDescriptorPaths, IPlatformFile& PlatformFile)
{
	// One folder level at a time, the folders of a level read in parallel.
	// Each folder's scan fills its own slot, and the slots are gathered in
	// folder order, so the result is the same on every run: breadth first,
	// each level in the order its folders were listed.
	FSlowTask SlowTask(1000.0f);
	TArray<FString> Level;
	Level.Add(Directory);
	// Every folder is entered once, so links that lead back up the tree (or
	// to a folder seen elsewhere) cannot make the walk go on for ever: a
	// folder whose identity was met before is dropped with all it holds.
	TSet<FDirectoryIdentity> EnteredIds;
	bool bStartFolder = true;
	while (!Level.IsEmpty())
	{
		SlowTask.EnterProgressFrame(0.0f);
		TArray<FDirectoryScan> Scans;
		TArray<uint8> Read;
		Scans.SetNum(Level.Num());
		Read.SetNum(Level.Num());
		ParallelFor(TEXT("FindPluginsInDirectory.PF"), Level.Num(), 1, [&Level, &Scans, &Read, &PlatformFile](int32 Index)
		{
			// Nothing below a plugin's folder is searched; only the exact
			// lower-case extension counts.
			Read[Index] = PlatformFile.ScanDirectory(*Level[Index], TEXT(".kplugin"), Scans[Index]) ? 1 : 0;
		});

		TArray<FString> NextLevel;
		for (int32 Index = 0; Index < Scans.Num(); ++Index)
		{
			FDirectoryScan& Scan = Scans[Index];
			// Whatever the walk cannot look at is named, so a plugin that is
			// missing can be traced to its folder.
			for (const FDirectoryScan::FSkippedEntry& Skipped : Scan.Skipped)
			{
				KX_LOG(LogPluginManager, Warning, TEXT("Skipping %s: %s"), *Skipped.Path, *Skipped.Reason);
			}
			if (!Read[Index])
			{
				// A folder to search that is not there holds no plugins and is
				// no mistake: callers name folders that may not exist (the
				// "Plugins" folder of a staged root, for one). Folders below it
				// were listed, so one that cannot be read is worth a word.
				if (bStartFolder && !PlatformFile.DirectoryExists(*Level[Index]))
				{
					continue;
				}
				KX_LOG(LogPluginManager, Warning, TEXT("Skipping %s: %s"), *Level[Index],
					Scan.Error.IsEmpty() ? TEXT("the folder cannot be read") : *Scan.Error);
				continue;
			}
			if (!EnteredIds.Add(Scan.Identity))
			{
				continue;
			}
			if (!Scan.FoundFile.IsEmpty())
			{
				OutDescriptorPaths.Add(std::move(Scan.FoundFile));
			}
			for (FString& Subfolder : Scan.Subdirectories)
			{
				NextLevel.Add(std::move(Subfolder));
			}
		}
		Level = std::move(NextLevel);
		bStartFolder = false;
	}
}

void FPluginDiscovery::RegisterDiscoveredPlugin(const FString& DescriptorPath, FPluginDescriptor Descriptor, EPluginType Type,
	FPluginMap& Plugins, TArray<TSharedRef<FPlugin>>& ChildPlugins, FPluginDecisionLog* Decisions)
{
	RegisterDiscoveredPlugin(MakeShared<FPlugin>(DescriptorPath, std::move(Descriptor), Type), Plugins, ChildPlugins, Decisions);
}

const FString& FPluginDiscovery::FirstVersionReason()
{
	// Said of almost every plugin: one text for all of them.
	static const FString OnlyVersion(TEXT("the only version found"));
	return OnlyVersion;
}

void FPluginDiscovery::RegisterDiscoveredPlugin(const TSharedRef<FPlugin>& Plugin, FPluginMap& Plugins, TArray<TSharedRef<FPlugin>>& ChildPlugins,
	FPluginDecisionLog* Decisions, FPluginDecision* FirstEntry)
{
	const FString& DescriptorPath = Plugin->DescriptorPath;
	if (Plugin->Descriptor.bIsPluginExtension)
	{
		ChildPlugins.Add(Plugin);
		return;
	}
	KX_LOG(LogPluginManager, Verbose, TEXT("Read plugin descriptor for %s, from %s"), *Plugin->Name,
		*FPaths::ConvertRelativePathToFull(DescriptorPath));

	// One look-up files a new name and finds an old one.
	TArray<TSharedRef<FPlugin>>* Versions = &Plugins.FindOrAdd(Plugin->Name);
	if (Versions->IsEmpty())
	{
		Versions->Add(Plugin);
		if (Decisions && FirstEntry && !FirstEntry->Versions.IsEmpty())
		{
			Decisions->VersionChosen(*Plugin, FirstVersionReason(), std::move(*FirstEntry));
		}
		else if (Decisions)
		{
			Decisions->VersionChosen(*Plugin, FirstVersionReason());
		}
		return;
	}
	// Why one copy wins over the other, for the record.
	const auto Note = [Decisions](const FPlugin& Winner, const FString& WinnerReason, const FPlugin& Loser, const FString& LoserReason)
	{
		if (Decisions)
		{
			Decisions->VersionChosen(Winner, WinnerReason);
			Decisions->VersionPassedOver(Loser, LoserReason);
		}
	};
	const TSharedRef<FPlugin> Existing = Versions->Last();

	if (Plugin->Type == EPluginType::Project && Existing->Type == EPluginType::Engine && !Existing->bEnabled)
	{
		KX_LOG(LogPluginManager, Display, TEXT("By default, prioritizing project plugin (%s) over the corresponding engine version (%s)."),
			*Plugin->DescriptorPath, *Existing->DescriptorPath);
		Versions->Add(Plugin);
		Note(*Plugin, TEXT("a project plugin comes before the engine's copy"), *Existing,
			FString::Printf(TEXT("the project's copy (%s) comes first"), *Plugin->DescriptorPath));
	}
	else if (Existing->DescriptorPath.Equals(DescriptorPath, ESearchCase::IgnoreCase))
	{
		// The same file found again.
	}
	else if (Existing->bEnabled)
	{
		KX_LOG(LogPluginManager, Display,
			TEXT("A version of the '%s' plugin has already been enabled (%s); prioritizing that over the newly discovered version (%s)."),
			*Plugin->Name, *Existing->DescriptorPath, *Plugin->DescriptorPath);
		InsertBeforeCurrentVersion(*Versions, Plugin);
		Note(*Existing, TEXT("already enabled"), *Plugin, FString::Printf(TEXT("the version at %s is already enabled"), *Existing->DescriptorPath));
	}
	else if (Plugin->Type == EPluginType::Engine && Existing->Type == EPluginType::Project)
	{
		KX_LOG(LogPluginManager, Display, TEXT("By default, prioritizing project plugin (%s) over the corresponding engine version (%s)."),
			*Existing->DescriptorPath, *Plugin->DescriptorPath);
		InsertBeforeCurrentVersion(*Versions, Plugin);
		Note(*Existing, TEXT("a project plugin comes before the engine's copy"), *Plugin,
			FString::Printf(TEXT("the project's copy (%s) comes first"), *Existing->DescriptorPath));
	}
	else if (Plugin->Descriptor.Version == Existing->Descriptor.Version)
	{
		KX_LOG(LogPluginManager, Warning, TEXT("The same version (v%d) of plugin '%s' exists at '%s' and '%s' - second location will be ignored."),
			Plugin->Descriptor.Version, *Plugin->Name, *Existing->DescriptorPath, *Plugin->DescriptorPath);
		if (Decisions)
		{
			Decisions->VersionPassedOver(*Plugin, FString::Printf(TEXT("the same version (v%d) is found first at %s; this copy is ignored"),
				Plugin->Descriptor.Version, *Existing->DescriptorPath));
		}
	}
	else
	{
		const int32 NewVersion = Plugin->Descriptor.Version;
		const int32 OldVersion = Existing->Descriptor.Version;
		KX_LOG(LogPluginManager, Display, TEXT("By default, prioritizing newer version (v%d) of '%s' plugin, over older version (v%d)."),
			std::max(NewVersion, OldVersion), *Plugin->Name, std::min(NewVersion, OldVersion));
		if (NewVersion > OldVersion)
		{
			Versions->Add(Plugin);
		}
		else
		{
			InsertBeforeCurrentVersion(*Versions, Plugin);
		}
		const FPlugin& Newer = NewVersion > OldVersion ? *Plugin : *Existing;
		const FPlugin& Older = NewVersion > OldVersion ? *Existing : *Plugin;
		Note(Newer, FString::Printf(TEXT("the newest version (v%d)"), Newer.Descriptor.Version), Older,
			FString::Printf(TEXT("a newer version (v%d) is installed at %s"), Newer.Descriptor.Version, *Newer.DescriptorPath));
	}
}

TSharedPtr<FPlugin> FPluginDiscovery::PromotePluginVersion(FPluginMap& Plugins, const TSharedRef<FPlugin>& Plugin)
{
	TArray<TSharedRef<FPlugin>>* Versions = Plugins.Find(Plugin->Name);
	if (!Versions)
	{
		return nullptr;
	}
	const int32 Index = Versions->IndexOfByPredicate([&Plugin](const TSharedRef<FPlugin>& Version) { return &Version.Get() == &Plugin.Get(); });
	if (Index == INDEX_NONE)
	{
		return nullptr;
	}
	const int32 LastIndex = Versions->Num() - 1;
	if (Index != LastIndex)
	{
		std::swap((*Versions)[Index], (*Versions)[LastIndex]);
	}
	return Versions->Last();
}

void FPluginDiscovery::MergePlatformExtensions(FPluginMap& Plugins, const TArray<TSharedRef<FPlugin>>& ChildPlugins)
{
	for (const TSharedRef<FPlugin>& Child : ChildPlugins)
	{
		// "<Parent>_<Platform>.kplugin"
		TArray<FString> Parts;
		FPaths::GetCleanFilename(Child->DescriptorPath).ParseIntoArray(Parts, TEXT("_"), true);
		const TArray<TSharedRef<FPlugin>>* Versions = Parts.Num() == 2 ? Plugins.Find(Parts[0]) : nullptr;
		if (!Versions || Versions->IsEmpty())
		{
			KX_LOG(LogPluginManager, Error,
				TEXT("Child plugin %s was not named properly. It should be in the form <ParentPlugin>_<Platform>.kplugin."),
				*Child->DescriptorPath);
			continue;
		}
		FPlugin& Parent = *Versions->Last();
		// An enabled parent survives a rescan with its extensions merged already.
		if (Parent.ExtensionFileNames.Contains(Child->DescriptorPath))
		{
			continue;
		}
		FPluginDescriptor& ParentDescriptor = Parent.Descriptor;

		for (const FModuleDescriptor& ChildModule : Child->Descriptor.Modules)
		{
			bool bFound = false;
			for (FModuleDescriptor& ParentModule : ParentDescriptor.Modules)
			{
				if (ParentModule.Name != ChildModule.Name)
				{
					continue;
				}
				bFound = true;
				if (ParentModule.HasExplicitPlatforms || !ParentModule.PlatformAllowList.IsEmpty())
				{
					ParentModule.PlatformAllowList.Append(ChildModule.PlatformAllowList);
				}
				ParentModule.PlatformDenyList.Append(ChildModule.PlatformDenyList);
			}
			if (!bFound)
			{
				ParentDescriptor.Modules.Add(ChildModule);
				KX_LOG(LogPluginManager, Log, TEXT("Adding extension module %s from %s to %s\n"), *ChildModule.Name.ToString(),
					*Child->Name, *Parent.Name);
			}
		}

		if (ParentDescriptor.bHasExplicitPlatforms || !ParentDescriptor.SupportedTargetPlatforms.IsEmpty())
		{
			for (const FString& Platform : Child->Descriptor.SupportedTargetPlatforms)
			{
				ParentDescriptor.SupportedTargetPlatforms.AddUnique(Platform);
			}
		}
		Parent.ExtensionFileNames.Add(Child->DescriptorPath);
	}
}

void FPluginDiscovery::Rescan(FPluginMap& Plugins, const TSet<FString>& SearchPaths, TSet<FString>& OutUnconfigured)
{
	// Enabled plugins stay, as the same objects, with only their current
	// version; everything else is found again.
	TArray<FString> Dropped;
	for (auto& Entry : Plugins)
	{
		if (Entry.Value.IsEmpty())
		{
			Dropped.Add(Entry.Key);
			continue;
		}
		const TSharedRef<FPlugin> Current = Entry.Value.Last();
		if (!Current->bEnabled || (Current->Descriptor.bExplicitlyLoaded && !Current->bMounted))
		{
			Dropped.Add(Entry.Key);
		}
		else
		{
			Entry.Value.Reset();
			Entry.Value.Add(Current);
		}
	}
	for (const FString& Name : Dropped)
	{
		Plugins.Remove(Name);
		// Found again, it is named below; gone from disk, the next pass must
		// not ask for it (every unconfigured name is requested by "EnableAllPlugins").
		OutUnconfigured.Remove(Name);
	}
	if (Decisions)
	{
		Decisions->ForgetVersionsNotIn(Plugins);
	}

	ScanPluginLocations(Plugins, SearchPaths);
	for (const auto& Entry : Plugins)
	{
		if (!Entry.Value.IsEmpty() && !Entry.Value.Last()->bEnabled)
		{
			OutUnconfigured.Add(Entry.Key);
		}
	}
}

bool FPluginDiscovery::AddToPluginsList(FPluginMap& Plugins, const FString& PluginFilename, FText* OutFailReason)
{
	if (FindVersionByFile(Plugins, PluginFilename))
	{
		return true;
	}

	FPluginDescriptor Descriptor;
	FText Reason;
	bool bLoaded = Descriptor.Load(PluginFilename, &Reason);
	if (bLoaded && Descriptor.bIsPluginExtension)
	{
		Reason = PluginIsExtensionReason(Descriptor);
		bLoaded = false;
	}
	if (!bLoaded)
	{
		const FText Failure = FText::Format(LOCTEXT("AddToPluginsListFailed", "Failed to load plugin '{0}'\n{1}"),
			FText::FromString(PluginFilename), Reason);
		KX_LOG(LogPluginManager, Error, TEXT("%s"), *Failure.ToString());
		if (OutFailReason)
		{
			*OutFailReason = Failure;
		}
		return false;
	}

	const EPluginType Type = PluginTypeForPath(PluginFilename, Environment.GetFolders(), EPluginType::External);

	// Filed on its own first, so the rules for rival versions see none.
	FPluginMap Scratch;
	TArray<TSharedRef<FPlugin>> NoChildren;
	RegisterDiscoveredPlugin(PluginFilename, std::move(Descriptor), Type, Scratch, NoChildren);
	const FString Name = FPaths::GetBaseFilename(PluginFilename, true);
	const TArray<TSharedRef<FPlugin>>* Registered = Scratch.Find(Name);
	if (!Registered || Registered->IsEmpty())
	{
		return true;
	}
	TArray<TSharedRef<FPlugin>>& Versions = Plugins.FindOrAdd(Name);
	InsertBeforeCurrentVersion(Versions, Registered->Last());
	if (Decisions && Versions.Num() > 1)
	{
		Decisions->VersionPassedOver(*Registered->Last(), TEXT("added to the list behind the current version"));
	}
	return true;
}

bool FPluginDiscovery::RemoveFromPluginsList(FPluginMap& Plugins, TSet<FString>& OutUnconfigured, const FString& PluginFilename,
	FText* OutFailReason)
{
	const TSharedPtr<FPlugin> Plugin = FindVersionByFile(Plugins, PluginFilename);
	if (!Plugin)
	{
		return true;
	}

	FText Reason;
	bool bRefused = true;
	if (Plugin->bEnabled)
	{
		Reason = FText::Format(LOCTEXT("PluginIsEnabled", "Plugin '{0}' is enabled"), FText::FromString(PluginFilename));
	}
	else if (Plugin->Descriptor.bIsPluginExtension)
	{
		Reason = PluginIsExtensionReason(Plugin->Descriptor);
	}
	else
	{
		bRefused = false;
	}
	if (bRefused)
	{
		if (OutFailReason)
		{
			*OutFailReason = FText::Format(LOCTEXT("RemoveFromPluginsListFailed", "Failed to remove plugin '{0}'\n{1}"),
				FText::FromString(PluginFilename), Reason);
		}
		return false;
	}

	const FString Name = Plugin->Name;
	TArray<TSharedRef<FPlugin>>& Versions = Plugins.FindChecked(Name);
	Versions.RemoveAll([&Plugin](const TSharedRef<FPlugin>& Version) { return &Version.Get() == Plugin.Get(); });
	if (Versions.IsEmpty())
	{
		Plugins.Remove(Name);
		// Otherwise the next pass would still ask for it (every unconfigured
		// name is requested by "EnableAllPlugins").
		OutUnconfigured.Remove(Name);
	}
	return true;
}

EPluginType FPluginDiscovery::PluginTypeForPath(const FString& Path, const FPluginFolders& Folders, EPluginType Otherwise)
{
	if (IsInFolder(Path, Folders.EngineDir) || IsInFolder(Path, Folders.EnginePlatformExtensionsDir))
	{
		return EPluginType::Engine;
	}
	if (IsInFolder(Path, Folders.EnterpriseDir))
	{
		return EPluginType::Enterprise;
	}
	if (IsInFolder(Path, Folders.ProjectModsDir))
	{
		return EPluginType::Mod;
	}
	if (Folders.bProjectFilePathSet && IsInFolder(Path, FPaths::GetPath(Folders.ProjectFilePath)))
	{
		return EPluginType::Project;
	}
	return Otherwise;
}

#undef LOCTEXT_NAMESPACE
