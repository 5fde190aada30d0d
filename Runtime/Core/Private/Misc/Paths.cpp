/*
 * Answers where the engine, project and related folders are, and does path arithmetic on strings.
 * The folder getters read one shared FPathState under its lock, and derive a folder from the
 * engine or project folder when the host has set none. The path functions take no lock, and most
 * rest on a few helpers: RootLength finds the root, SplitComponents cuts up the rest, and Collapse
 * resolves "." and "..". Comparisons first make both paths full, so a relative path depends on the
 * current directory at the time of the call.
 */
#include "Misc/Paths.h"

#include "HAL/PlatformFile.h"
#include "HAL/PlatformProcess.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

namespace
{
	bool IsSeparator(TCHAR C)
	{
		return C == u'/' || C == u'\\';
	}

	// Directories handed to the setters: '/' separators and a trailing '/'.
	FString AsDirectory(FString Directory)
	{
		// An empty directory stays empty and gets no '/', because an empty member is what makes
		// the getters derive the folder. Passing "" to a setter therefore undoes it.
		FPaths::NormalizeFilename(Directory);
		if (!Directory.IsEmpty() && !Directory.EndsWith(TEXT("/")))
		{
			Directory.AppendChar(u'/');
		}
		return Directory;
	}

	// The directories set by the host. An empty member means "derive it".
	struct FPathState
	{
		// Guards all the members below. Getters share it and setters hold it alone.
		std::shared_mutex Mutex;
		FString EngineDir;
		FString EnterpriseDir;
		FString ProjectDir;
		FString ProjectSavedDir;
		FString GameAgnosticSavedDir;
		FString ProjectFilePath;
	};

	FPathState& GetState()
	{
		// Never destroyed: paths are asked for by objects torn down at exit.
		static FPathState* State = new FPathState();
		return *State;
	}

	FString DefaultEngineDir()
	{
		// The engine layout keeps programs in Engine/Binaries/<Platform>/.
		return FPaths::ConvertRelativePathToFull(FPlatformProcess::BaseDir() + TEXT("../../Engine/"));
	}

	// The Locked helpers expect the caller to hold State.Mutex and take no lock of their own.
	// Calling the public EngineDir() from here would lock the same mutex twice on one thread,
	// which std::shared_mutex does not allow.
	FString EngineDirLocked(const FPathState& State)
	{
		return State.EngineDir.IsEmpty() ? DefaultEngineDir() : State.EngineDir;
	}

	FString ProjectDirLocked(const FPathState& State)
	{
		if (!State.ProjectDir.IsEmpty())
		{
			return State.ProjectDir;
		}
		// Without a project the program's own folder under the engine stands in,
		// so project-relative paths never point at the current directory.
		return EngineDirLocked(State) + TEXT("Programs/") + FPlatformProcess::ExecutableName() + TEXT("/");
	}

	// Where a path's root ends: 1 after '/', 2 after a drive ("C:"), 3 after
	// "C:/"; 0 for a relative path.
	int32 RootLength(const FString& Path)
	{
		if (Path.Len() >= 2 && FChar::IsAlpha(Path[0]) && Path[1] == u':')
		{
			// "C:x" has a root of 2, so it counts as rooted even without a separator after the
			// drive.
			return Path.Len() >= 3 && IsSeparator(Path[2]) ? 3 : 2;
		}
		return !Path.IsEmpty() && IsSeparator(Path[0]) ? 1 : 0;
	}

	// Splits at separators, dropping empty pieces.
	std::vector<FString> SplitComponents(const FString& Path, int32 Start)
	{
		// Start is the root length, so a drive such as "C:" does not become a component.
		std::vector<FString> Components;
		FString Current;
		for (int32 Index = Start; Index < Path.Len(); ++Index)
		{
			const TCHAR C = Path[Index];
			if (IsSeparator(C))
			{
				if (!Current.IsEmpty())
				{
					Components.push_back(std::move(Current));
					Current = FString();
				}
			}
			else
			{
				Current.AppendChar(C);
			}
		}
		if (!Current.IsEmpty())
		{
			Components.push_back(std::move(Current));
		}
		return Components;
	}

	// The collapse behind CollapseRelativeDirectories and the full-path
	// conversion. With bClampAtRoot a ".." at the root of an absolute path is
	// dropped (as the file system resolves it) instead of failing.
	bool Collapse(FString& InOutPath, bool bClampAtRoot)
	{
		// Works on a copy, so a failed collapse leaves the caller's path as it was. For
		// "/a/./b/../c/" Kept goes a, then a b, then a, then a c, and the result is "/a/c/".
		FString Path = InOutPath;
		FPaths::NormalizeFilename(Path);
		const int32 Root = RootLength(Path);
		// The length test leaves out a bare root: the '/' of "/" belongs to the root and is copied
		// with it.
		const bool bTrailingSlash = Path.Len() > Root && Path.EndsWith(TEXT("/"));
		std::vector<FString> Kept;
		for (FString& Component : SplitComponents(Path, Root))
		{
			if (Component.Equals(TEXT(".")))
			{
				continue;
			}
			if (Component.Equals(TEXT("..")))
			{
				if (Kept.empty())
				{
					if (Root > 0 && bClampAtRoot)
					{
						continue;
					}
					// A ".." that climbs out of a relative path cannot be resolved without a base,
					// so "../x" fails even with bClampAtRoot.
					return false;
				}
				Kept.pop_back();
				continue;
			}
			Kept.push_back(std::move(Component));
		}
		FString Result = Path.Left(Root);
		for (size_t Index = 0; Index < Kept.size(); ++Index)
		{
			if (Index > 0)
			{
				Result.AppendChar(u'/');
			}
			Result.Append(Kept[Index]);
		}
		// A directory written with its trailing '/' keeps it.
		if (bTrailingSlash && !Kept.empty())
		{
			// Skipped when nothing is kept, or "a/../" would turn from an empty relative path into
			// "/", the root.
			Result.AppendChar(u'/');
		}
		InOutPath = std::move(Result);
		return true;
	}

	// What identifies a path's root: "/" for the file system root, the drive
	// letter (upper case) for a drive root, "" for a relative path.
	FString RootKey(const FString& Path)
	{
		const int32 Root = RootLength(Path);
		if (Root == 0)
		{
			return FString();
		}
		// Root lengths 2 and 3 both mean a drive, so "c:" and "C:/x" give the same key "C".
		return Root == 1 ? FString(TEXT("/")) : FString::Chr(FChar::ToUpper(Path[0]));
	}

	// Position of the last separator, or INDEX_NONE.
	int32 LastSeparator(const FString& Path)
	{
		for (int32 Index = Path.Len() - 1; Index >= 0; --Index)
		{
			if (IsSeparator(Path[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
}

FString FPaths::RootDir()
{
	// The ".." is resolved in the conversion: "/opt/Engine/" gives "/opt/".
	return ConvertRelativePathToFull(EngineDir() + TEXT("../"));
}

FString FPaths::EngineDir()
{
	FPathState& State = GetState();
	std::shared_lock Lock(State.Mutex);
	// The returned copy is made before Lock is released, so a setter on another thread cannot
	// change the string while it is read.
	return EngineDirLocked(State);
}

FString FPaths::EnterpriseDir()
{
	FPathState& State = GetState();
	FString Engine;
	{
		// The lock covers just the reads; the string work below uses the copy in Engine.
		std::shared_lock Lock(State.Mutex);
		if (!State.EnterpriseDir.IsEmpty())
		{
			return State.EnterpriseDir;
		}
		Engine = EngineDirLocked(State);
	}
	// The enterprise folder sits beside the engine folder.
	FString Enterprise = Engine + TEXT("../Enterprise/");
	// Fails when the engine folder is relative and too short to step out of, such as "./". The
	// path is then returned with its ".." in place.
	if (!CollapseRelativeDirectories(Enterprise))
	{
		return Engine + TEXT("../Enterprise/");
	}
	return Enterprise;
}

FString FPaths::ProjectDir()
{
	FPathState& State = GetState();
	std::shared_lock Lock(State.Mutex);
	return ProjectDirLocked(State);
}

FString FPaths::EnginePluginsDir()
{
	return EngineDir() + TEXT("Plugins/");
}

FString FPaths::EnterprisePluginsDir()
{
	return EnterpriseDir() + TEXT("Plugins/");
}

FString FPaths::ProjectPluginsDir()
{
	return ProjectDir() + TEXT("Plugins/");
}

FString FPaths::ProjectModsDir()
{
	return ProjectDir() + TEXT("Mods/");
}

FString FPaths::ProjectSavedDir()
{
	FPathState& State = GetState();
	std::shared_lock Lock(State.Mutex);
	// Derived on each call, so a later change of project moves the saved folder too, unless one
	// was set outright.
	return State.ProjectSavedDir.IsEmpty() ? ProjectDirLocked(State) + TEXT("Saved/") : State.ProjectSavedDir;
}

FString FPaths::GameAgnosticSavedDir()
{
	FPathState& State = GetState();
	std::shared_lock Lock(State.Mutex);
	return State.GameAgnosticSavedDir.IsEmpty() ? EngineDirLocked(State) + TEXT("Saved/") : State.GameAgnosticSavedDir;
}

FString FPaths::EngineConfigDir()
{
	return EngineDir() + TEXT("Config/");
}

FString FPaths::EngineContentDir()
{
	return EngineDir() + TEXT("Content/");
}

FString FPaths::EnginePlatformExtensionsDir()
{
	return EngineDir() + TEXT("Platforms/");
}

FString FPaths::ProjectConfigDir()
{
	return ProjectDir() + TEXT("Config/");
}

FString FPaths::ProjectContentDir()
{
	return ProjectDir() + TEXT("Content/");
}

FString FPaths::ProjectPlatformExtensionsDir()
{
	return ProjectDir() + TEXT("Platforms/");
}

FString FPaths::GetProjectFilePath()
{
	FPathState& State = GetState();
	std::shared_lock Lock(State.Mutex);
	return State.ProjectFilePath;
}

bool FPaths::IsProjectFilePathSet()
{
	FPathState& State = GetState();
	std::shared_lock Lock(State.Mutex);
	return !State.ProjectFilePath.IsEmpty();
}

void FPaths::SetEngineDir(const FString& Directory)
{
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	State.EngineDir = AsDirectory(Directory);
}

void FPaths::SetEnterpriseDir(const FString& Directory)
{
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	State.EnterpriseDir = AsDirectory(Directory);
}

void FPaths::SetProjectDir(const FString& Directory)
{
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	State.ProjectDir = AsDirectory(Directory);
}

void FPaths::SetProjectSavedDir(const FString& Directory)
{
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	State.ProjectSavedDir = AsDirectory(Directory);
}

void FPaths::SetGameAgnosticSavedDir(const FString& Directory)
{
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	State.GameAgnosticSavedDir = AsDirectory(Directory);
}

// Also replaces the project folder, so a SetProjectDir meant to differ from the file's folder has
// to come after this call. An empty path clears both.
void FPaths::SetProjectFilePath(const FString& ProjectFilePath)
{
	FString File = ProjectFilePath;
	NormalizeFilename(File);
	FString Directory;
	if (!File.IsEmpty())
	{
		Directory = GetPath(File);
		// A bare file name lives in the current directory.
		Directory = Directory.IsEmpty() ? FString(TEXT("./")) : AsDirectory(Directory);
	}
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	// File and folder change under one lock, so no reader finds the lock free with one new and the
	// other old.
	State.ProjectFilePath = File;
	State.ProjectDir = Directory;
}

// Empties every member, which sends the getters back to their derived folders.
void FPaths::ResetForTests()
{
	FPathState& State = GetState();
	std::unique_lock Lock(State.Mutex);
	State.EngineDir.Empty();
	State.EnterpriseDir.Empty();
	State.ProjectDir.Empty();
	State.ProjectSavedDir.Empty();
	State.GameAgnosticSavedDir.Empty();
	State.ProjectFilePath.Empty();
}

const TArray<FString>& FPaths::GetPlatformExtensionNames()
{
	// This is a Linux dedicated-server build: its own platform, then the
	// platforms it derives from.
	static const TArray<FString> Names = {FString(TEXT("LinuxServer")), FString(TEXT("Linux")), FString(TEXT("Unix"))};
	return Names;
}

TArray<FString> FPaths::GetExtensionDirs(const FString& BaseDir, const FString& SubDir)
{
	TArray<FString> Result;
	// The base folder comes first and is listed whether or not it exists; platform folders follow
	// in the order of the names, if they exist. For "/p" and "Config" the second candidate is
	// "/p/Platforms/Linux/Config".
	Result.Add(Combine(BaseDir, SubDir));
	for (const FString& Platform : GetPlatformExtensionNames())
	{
		FString Candidate = Combine(BaseDir, TEXT("Platforms"), Platform, SubDir);
		if (DirectoryExists(Candidate))
		{
			Result.Add(std::move(Candidate));
		}
	}
	return Result;
}

FString FPaths::CombineViews(const std::u16string_view* Paths, int32 Count)
{
	// Sized once: the pieces and a separator between each two.
	size_t Length = static_cast<size_t>(Count);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Length += Paths[Index].size();
	}
	FString Result;
	Result.Reserve(static_cast<int32>(Length));
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const std::u16string_view Piece = Paths[Index];
		if (Piece.empty())
		{
			// Skipping empty pieces avoids a stray separator: "a", "" and "b" give "a/b".
			continue;
		}
		// A '/' is added when neither side has one. Existing separators are not merged, so "a/"
		// and "/b" give "a//b", and a later piece with a leading '/' does not restart the path.
		if (!Result.IsEmpty() && !IsSeparator(Result[Result.Len() - 1]) && !IsSeparator(Piece.front()))
		{
			Result.AppendChar(u'/');
		}
		Result.AppendChars(Piece.data(), static_cast<int32>(Piece.size()));
	}
	return Result;
}

// Cuts at the last separator, so "/a/b/" gives "/a/b" and not "/a". A name without a separator
// gives an empty string.
FString FPaths::GetPath(const FString& InPath)
{
	const int32 Slash = LastSeparator(InPath);
	if (Slash == INDEX_NONE)
	{
		return FString();
	}
	// The folder of "/file" is the root, which has no shorter spelling.
	return Slash == 0 ? InPath.Left(1) : InPath.Left(Slash);
}

FString FPaths::GetCleanFilename(const FString& InPath)
{
	const int32 Slash = LastSeparator(InPath);
	// A path that ends in a separator has an empty file name.
	return Slash == INDEX_NONE ? InPath : InPath.Mid(Slash + 1);
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	FString Result = bRemovePath ? GetCleanFilename(InPath) : InPath;
	// Only a dot inside the file name counts, not one in a folder name.
	const int32 Slash = LastSeparator(Result);
	int32 Dot = INDEX_NONE;
	// Just the last extension goes: "b.tar.gz" becomes "b.tar". With the path kept, "/a.b/file" is
	// unchanged because its dot lies before the last slash.
	if (Result.FindLastChar(u'.', Dot) && Dot > Slash)
	{
		Result = Result.Left(Dot);
	}
	return Result;
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	// The folders are cut off first, so a dot in a folder name is not taken for an extension.
	const FString Filename = GetCleanFilename(InPath);
	int32 Dot = INDEX_NONE;
	if (!Filename.FindLastChar(u'.', Dot))
	{
		return FString();
	}
	return Filename.Mid(bIncludeDot ? Dot : Dot + 1);
}

FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	FString Result = GetBaseFilename(InPath, false);
	// An empty new extension removes the old one. "md" and ".md" both turn "a.txt" into "a.md".
	if (!InNewExtension.IsEmpty())
	{
		if (InNewExtension[0] != u'.')
		{
			Result.AppendChar(u'.');
		}
		Result.Append(InNewExtension);
	}
	return Result;
}

void FPaths::NormalizeFilename(FString& InPath)
{
	// Most paths hold no backslash: they are looked at, not rebuilt.
	if (InPath.View().find(u'\\') != std::u16string_view::npos)
	{
		InPath.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
	}
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	NormalizeFilename(InPath);
	// Stops at one character, so "/" stays the root and does not become an empty path.
	while (InPath.Len() > 1 && InPath.EndsWith(TEXT("/")))
	{
		InPath = InPath.LeftChop(1);
	}
}

bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	return Collapse(InPath, false);
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	return ConvertRelativePathToFull(FPlatformProcess::GetCurrentWorkingDirectory(), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString Full;
	if (IsRelative(InPath))
	{
		FString Base = BasePath;
		if (IsRelative(Base))
		{
			// A relative base is itself taken from the current directory.
			Base = Combine(FPlatformProcess::GetCurrentWorkingDirectory(), Base);
		}
		Full = Combine(Base, InPath);
		// An empty path means the base folder itself, so the result gets the '/' that marks a
		// directory.
		if (InPath.IsEmpty() && !Full.EndsWith(TEXT("/")))
		{
			Full.AppendChar(u'/');
		}
	}
	else
	{
		Full = InPath;
	}
	NormalizeFilename(Full);
	// The result can be ignored: on a rooted path the clamp drops a ".." too many. "/w/p" with
	// "../../../x" removes p and w, drops the third "..", and gives "/x".
	Collapse(Full, true);
	return Full;
}

// Both paths are made full first. For "/a/b/c.txt" relative to "/a/d/e.txt" the source folder is
// "/a/d", one part is shared, and the result is "../b/c.txt".
bool FPaths::MakePathRelativeTo(FString& InOutPath, const TCHAR* InRelativeTo)
{
	const FString Target = ConvertRelativePathToFull(InOutPath);
	FString Source = ConvertRelativePathToFull(FString(InRelativeTo));
	// A file names its folder; a directory (trailing '/') names itself.
	if (!Source.EndsWith(TEXT("/")))
	{
		Source = GetPath(Source);
	}

	const int32 TargetRoot = RootLength(Target);
	const int32 SourceRoot = RootLength(Source);
	// No chain of ".." leads from one drive to another, so this fails and leaves InOutPath
	// untouched.
	if (RootKey(Target) != RootKey(Source))
	{
		return false;
	}

	const std::vector<FString> TargetParts = SplitComponents(Target, TargetRoot);
	const std::vector<FString> SourceParts = SplitComponents(Source, SourceRoot);
	size_t Common = 0;
	// Compares whole components, so "/a/bc" and "/a/b" share just "a".
	while (Common < TargetParts.size() && Common < SourceParts.size() && TargetParts[Common] == SourceParts[Common])
	{
		++Common;
	}

	FString Result;
	for (size_t Index = Common; Index < SourceParts.size(); ++Index)
	{
		// One step up for each source folder that the target does not share.
		Result += TEXT("../");
	}
	for (size_t Index = Common; Index < TargetParts.size(); ++Index)
	{
		Result.Append(TargetParts[Index]);
		if (Index + 1 < TargetParts.size())
		{
			Result.AppendChar(u'/');
		}
	}
	// A directory stays recognisable as one.
	if (Target.EndsWith(TEXT("/")) && Common < TargetParts.size())
	{
		// When the source lies in or at the target no parts are left: the result is empty or
		// already ends in "../", and a further '/' would turn the empty one into the root.
		Result.AppendChar(u'/');
	}
	InOutPath = Result;
	return true;
}

void FPaths::MakeStandardFilename(FString& InOutPath)
{
	// The conversion would turn an empty path into the current directory, so it is left empty.
	if (InOutPath.IsEmpty())
	{
		return;
	}
	InOutPath = ConvertRelativePathToFull(InOutPath);
}

void FPaths::MakePlatformFilename(FString& InOutPath)
{
	NormalizeFilename(InOutPath);
}

bool FPaths::IsRelative(const FString& InPath)
{
	return RootLength(InPath) == 0;
}

bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	FString A = ConvertRelativePathToFull(PathA);
	FString B = ConvertRelativePathToFull(PathB);
	// Trailing slashes are removed from both, so "/a/b/" and "/a/b" count as the same path.
	NormalizeDirectoryName(A);
	NormalizeDirectoryName(B);
	return A == B;
}

// Compares the text of the full paths, without asking the file system. A directory counts as being
// under itself.
bool FPaths::IsUnderDirectory(const FString& InPath, const FString& InDirectory)
{
	FString Path = ConvertRelativePathToFull(InPath);
	FString Directory = ConvertRelativePathToFull(InDirectory);
	NormalizeDirectoryName(Path);
	NormalizeDirectoryName(Directory);
	if (!Path.StartsWith(Directory))
	{
		return false;
	}
	// "/a/bc" is not under "/a/b".
	return Path.Len() == Directory.Len() || Directory.EndsWith(TEXT("/")) || Path[Directory.Len()] == u'/';
}

bool FPaths::FileExists(const FString& InPath)
{
	// The path goes to the platform layer as given, without being normalized or made full here.
	return FPlatformFileManager::Get().GetPlatformFile().FileExists(*InPath);
}

bool FPaths::DirectoryExists(const FString& InPath)
{
	return FPlatformFileManager::Get().GetPlatformFile().DirectoryExists(*InPath);
}
