#pragma once

// FPaths: the engine's well-known directories and pure path arithmetic.
//
// Directories returned by the getters always end with '/'. The host (and tests)
// set the roots with the static setters; everything else is derived from them
// unless set explicitly:
//   EngineDir()            default: <program folder>/../../Engine/
//   EnterpriseDir()        default: EngineDir()/../Enterprise/
//   ProjectDir()           the folder of the project file once one is set, else
//                          EngineDir()/Programs/<program name>/
//   GameAgnosticSavedDir() default: EngineDir()/Saved/
//   ProjectSavedDir()      default: ProjectDir()/Saved/
// The getters are safe to call from any thread; setters are meant for start-up.
//
// Separators: '/' is the separator; '\' is accepted on input and turned into
// '/' by the normalising operations. Comparisons of paths ignore case (FString ==).

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

#include <string_view>

class CORE_API FPaths
{
public:
	// --- Well-known directories --------------------------------------------------

	static FString RootDir();
	static FString EngineDir();
	static FString EnterpriseDir();
	static FString ProjectDir();
	static FString EnginePluginsDir();     // EngineDir() + "Plugins/"
	static FString EnterprisePluginsDir(); // EnterpriseDir() + "Plugins/"
	static FString ProjectPluginsDir();    // ProjectDir() + "Plugins/"
	static FString ProjectModsDir();       // ProjectDir() + "Mods/"
	static FString ProjectSavedDir();
	static FString GameAgnosticSavedDir();
	static FString EngineSavedDir() { return GameAgnosticSavedDir(); }
	static FString EngineConfigDir();      // EngineDir() + "Config/"
	static FString EngineContentDir();     // EngineDir() + "Content/"
	static FString EnginePlatformExtensionsDir(); // EngineDir() + "Platforms/"
	static FString ProjectConfigDir();     // ProjectDir() + "Config/"
	static FString ProjectContentDir();    // ProjectDir() + "Content/"
	static FString ProjectPlatformExtensionsDir(); // ProjectDir() + "Platforms/"

	// The project file as it was set (separators normalised); empty when none.
	static FString GetProjectFilePath();
	static bool IsProjectFilePathSet();

	// Setters take a directory with or without a trailing '/'. An empty text
	// returns that directory to its default.
	static void SetEngineDir(const FString& Directory);
	static void SetEnterpriseDir(const FString& Directory);
	static void SetProjectDir(const FString& Directory);
	static void SetProjectSavedDir(const FString& Directory);
	static void SetGameAgnosticSavedDir(const FString& Directory);
	// Also makes the project directory the file's folder. An empty path clears
	// the project file and returns the project directory to its default.
	static void SetProjectFilePath(const FString& ProjectFilePath);
	// Forgets every setter call.
	static void ResetForTests();

	// The folders a subsystem searches for one kind of content: BaseDir/SubDir,
	// then BaseDir/Platforms/<P>/SubDir for each platform P of this build's
	// chain ("LinuxServer", "Linux", "Unix") whose folder exists on disk. The
	// first entry is returned whether it exists or not.
	static TArray<FString> GetExtensionDirs(const FString& BaseDir, const FString& SubDir);
	// The platform chain used by GetExtensionDirs, most specific first.
	static const TArray<FString>& GetPlatformExtensionNames();

	// --- Path arithmetic (no file system access unless stated) -----------------

	// Joins the pieces with exactly one '/' between neighbours; empty pieces are
	// skipped, and a piece starting with '/' gets no extra separator.
	template <typename... PathTypes>
	static FString Combine(const PathTypes&... Paths)
	{
		const std::u16string_view Views[] = {ToView(Paths)...};
		return CombineViews(Views, static_cast<int32>(sizeof...(Paths)));
	}
	static FString CombineViews(const std::u16string_view* Paths, int32 Count);

	// The folder part of a path, without a trailing '/': "a/b/c.txt" -> "a/b",
	// "c.txt" -> "", "/c.txt" -> "/".
	static FString GetPath(const FString& InPath);
	// The part after the last separator: "a/b/c.txt" -> "c.txt".
	static FString GetCleanFilename(const FString& InPath);
	// The file name without its extension; with bRemovePath false the folder
	// part is kept: ("a/b/c.txt", false) -> "a/b/c".
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);
	// The extension of the file name (text after its last '.'): "a/b.c.txt" ->
	// "txt" (".txt" with bIncludeDot); "" when the file name has no '.'.
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);
	// The three parts of a path: GetPath, GetBaseFilename and GetExtension
	// (without the dot): "a/b/c.txt" -> "a/b", "c", "txt".
	static void Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart)
	{
		PathPart = GetPath(InPath);
		FilenamePart = GetBaseFilename(InPath);
		ExtensionPart = GetExtension(InPath);
	}
	// InPath with its extension replaced (or added): ("a/b.txt", ".ini") -> "a/b.ini".
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);

	// '\' becomes '/'.
	static void NormalizeFilename(FString& InPath);
	// NormalizeFilename, then a trailing '/' is dropped (except for "/" itself).
	static void NormalizeDirectoryName(FString& InPath);
	// Resolves "." and ".." components and merges repeated separators, keeping
	// a leading and a trailing '/'. Returns false, leaving the path unchanged,
	// when a ".." would climb above the start of the path.
	static bool CollapseRelativeDirectories(FString& InPath);
	// Absolute, normalised and collapsed. Relative paths are resolved against
	// the process's current directory; ".." at the file system root stays there.
	static FString ConvertRelativePathToFull(const FString& InPath);
	// The same with a relative InPath resolved against BasePath (which is made
	// absolute first if it is relative itself).
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);
	// Rewrites InOutPath relative to the folder of InRelativeTo (a file path, or
	// a directory when it ends with '/'), climbing with "../" as needed. Both
	// are made absolute first. False, leaving InOutPath unchanged, when the two
	// have different roots (a drive-letter root against another or against "/").
	static bool MakePathRelativeTo(FString& InOutPath, const TCHAR* InRelativeTo);
	// An absolute, normalised path (the form used to compare paths from
	// different sources).
	static void MakeStandardFilename(FString& InOutPath);
	// The platform's separators ('/').
	static void MakePlatformFilename(FString& InOutPath);
	// Not rooted at '/' or '\' and not starting with a drive letter ("C:").
	static bool IsRelative(const FString& InPath);
	static bool IsSamePath(const FString& PathA, const FString& PathB);
	// Whether InPath lies inside InDirectory (or is it).
	static bool IsUnderDirectory(const FString& InPath, const FString& InDirectory);

	// --- File system queries (through the current platform file) ---------------

	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);

private:
	static std::u16string_view ToView(const FString& Text) { return Text.View(); }
	static std::u16string_view ToView(const TCHAR* Text) { return Text ? std::u16string_view(Text) : std::u16string_view(); }
	static std::u16string_view ToView(std::u16string_view Text) { return Text; }
};
