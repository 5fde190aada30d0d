/*
 * Loads, checks, edits and saves the settings of one project. Load parses the file into a flat
 * document, Read takes an object tree, and both end in ReadFields, which checks the file version
 * before it reads the other members. Save runs the other way: it builds the whole text with Write
 * and then stores it, unless saving is blocked. The project's folder goes along in both
 * directions, since reading looks for platform folders in it and writing makes paths relative to
 * it. The editing methods change the record in memory only, so a Save has to follow.
 */
#include "Descriptors/ProjectDescriptor.h"

#include "Descriptors/DescriptorJson.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/Crc.h"
#include "Misc/DataDrivenPlatformInfoRegistry.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ProjectSavingGate.h"
#include "Serialization/JsonWriter.h"

using DescriptorJson::FMessage;

namespace
{
	// Every message of this record (namespace "ProjectDescriptor").
	const FMessage InvalidProjectFileVersion{TEXT("ProjectDescriptor"), TEXT("InvalidProjectFileVersion"),
		TEXT("File does not have a valid 'FileVersion' number.")};
	const FMessage ProjectFileVersionTooLarge{TEXT("ProjectDescriptor"), TEXT("ProjectFileVersionTooLarge"),
		TEXT("File appears to be in a newer version ({0}) of the file format that we can load (max version: {1}).")};
	const FMessage FailedToWriteOutputFileSuppressed{TEXT("ProjectDescriptor"), TEXT("FailedToWriteOutputFileSuppressed"),
		TEXT("Failed to write output file '{0}'. Project file saving is suppressed.")};
	const FMessage FailedToWriteOutputFile{TEXT("ProjectDescriptor"), TEXT("FailedToWriteOutputFile"),
		TEXT("Failed to write output file '{0}'. Perhaps the file is Read-Only?")};
	// Not localizable: plain texts with the file name in them.
	const TCHAR* const FailedToOpenDescriptorFileFormat = TEXT("Failed to open descriptor file %s");
	const TCHAR* const FailedToReadDescriptorFileFormat = TEXT("Failed to read file %s");

	// Every member this record reads.
	constexpr DescriptorJson::TFieldTable ProjectFields{
		TEXT("FileVersion"), TEXT("ProjectFileVersion"), TEXT("EngineAssociation"), TEXT("Category"), TEXT("Description"),
		TEXT("Enterprise"), TEXT("DisableEnginePluginsByDefault"), TEXT("Modules"), TEXT("Plugins"),
		TEXT("AdditionalPluginDirectories"), TEXT("TargetPlatforms"), TEXT("TolvarSampleNameHash"), TEXT("PreBuildSteps"),
		TEXT("PostBuildSteps")
	};

	// The hash a signed project stores: that of the file name alone.
	uint32 GetProjectNameHash(const FString& FilePath)
	{
		// Only the last part of the path counts, and Strihash ignores case: Demo.kproject gives
		// the same hash in another folder or as DEMO.KPROJECT. A signed project can thus be moved,
		// but a new name normally ends its signed state.
		return FCrc::Strihash_DEPRECATED(FPaths::GetCleanFilename(FilePath));
	}

	// The absolute form of a path; a directory given with a trailing '/' keeps it.
	FString GetAbsoluteDirectory(const FString& Directory)
	{
		FString Absolute = IFileManager::Get().ConvertToAbsolutePathForExternalAppForRead(*Directory);
		if (Directory.EndsWith(TEXT("/")) || Directory.EndsWith(TEXT("\\")))
		{
			// Appending an empty text adds a slash if there is none at the end. StartsWithAnyOf
			// needs it: as a prefix, C:/Game/Plugins without the slash would also match
			// C:/Game/PluginsOld.
			Absolute.PathAppend(TEXT(""), 0);
		}
		return Absolute;
	}

	// Whether Dir lies in one of the directories (compared as text, ignoring case).
	bool StartsWithAnyOf(const FString& Dir, std::initializer_list<FString> Directories)
	{
		for (const FString& Directory : Directories)
		{
			// Only the listed directory is made absolute. Dir is compared as it stands, so it has
			// to come in absolute form to match.
			if (Dir.StartsWith(GetAbsoluteDirectory(Directory), ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	// True just when something was removed. RemoveSingle takes out the first match only, which is
	// enough because the methods that add directories refuse duplicates.
	bool RemoveAbsoluteDirectory(TArray<FString>& Directories, const FString& Dir)
	{
		if (FPaths::IsRelative(Dir))
		{
			return false;
		}
		// FString equality ignores case.
		return Directories.RemoveSingle(Dir) > 0;
	}

	void WriteDirectories(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FString>& Directories,
		const FProjectDescriptor& Project, const FString& ProjectDirectory)
	{
		// An empty list leaves out the key altogether instead of writing an empty array.
		if (Directories.Num() == 0)
		{
			return;
		}
		Writer.BeginArray(Name);
		for (const FString& Directory : Directories)
		{
			// Paths become relative only on their way out; the list in memory is not changed.
			Writer.WriteElement(Project.MakePathRelativeToProject(Directory, ProjectDirectory));
		}
		Writer.EndArray();
	}
}

FString FProjectDescriptor::GetExtension()
{
	// There is no leading dot, so code that builds a file name has to add it.
	static const FString Extension(TEXT("kproject"));
	return Extension;
}

bool FProjectDescriptor::Load(const FString& FileName, FText& OutFailReason)
{
	FString FileContents;
	if (!FFileHelper::LoadFileToStringWithLimit(FileContents, *FileName, DescriptorJson::MaxDescriptorFileSize))
	{
		OutFailReason = FText::FromString(FString::Printf(FailedToOpenDescriptorFileFormat, *FileName));
		return false;
	}

	// Read from a flat document, as a plugin descriptor is.
	DescriptorJson::FFlatDocumentLease Lease;
	// The values that ReadFields walks through live in the leased document, so Lease must stay in
	// scope until that call has returned.
	FJsonFlatDocument& Document = Lease.Get();
	if (!Document.ReadObject(FileContents))
	{
		OutFailReason = FText::FromString(FString::Printf(FailedToReadDescriptorFileFormat, *FileName));
		return false;
	}

	// The project's folder is derived from the file name here, while a caller of Read has to
	// supply it.
	return ReadFields(Document.GetRootObject(), FPaths::GetPath(FileName), OutFailReason);
}

bool FProjectDescriptor::Read(const FJsonObject& Object, const FString& ProjectDirectory, FText& OutFailReason)
{
	return ReadFields(Object, ProjectDirectory, OutFailReason);
}

template <typename ObjectType>
bool FProjectDescriptor::ReadFields(const ObjectType& Object, const FString& ProjectDirectory, FText& OutFailReason)
{
	using FSource = DescriptorJson::TJsonSource<typename DescriptorJson::TMemberValue<ObjectType>::Type>;
	const DescriptorJson::TFields<ProjectFields, ObjectType> Fields(Object);

	int32 FileVersionNumber = 0;
	// The second key is tried only when the first gives no number. With 'FileVersion' 3 and
	// 'ProjectFileVersion' 2 in one file, 3 counts.
	if (!DescriptorJson::TryGetNumber(Fields[TEXT("FileVersion")], FileVersionNumber)
		&& !DescriptorJson::TryGetNumber(Fields[TEXT("ProjectFileVersion")], FileVersionNumber))
	{
		return DescriptorJson::Fail(&OutFailReason, InvalidProjectFileVersion);
	}

	// Stored before the range check, so a refused file leaves its number in the record while the
	// other members stay untouched.
	FileVersion = FileVersionNumber;
	if (FileVersion < 1 || FileVersion > LatestProjectFileVersion)
	{
		return DescriptorJson::Fail(&OutFailReason, ProjectFileVersionTooLarge,
			FText::FromString(FString::Printf(TEXT("%d"), FileVersion)),
			FText::FromString(FString::Printf(TEXT("%d"), LatestProjectFileVersion)));
	}

	// The results of these five reads are ignored: the members are optional, and a value that
	// cannot be read does not fail the project.
	DescriptorJson::TryGetString(Fields[TEXT("EngineAssociation")], EngineAssociation);
	DescriptorJson::TryGetString(Fields[TEXT("Category")], Category);
	DescriptorJson::TryGetString(Fields[TEXT("Description")], Description);
	DescriptorJson::TryGetBool(Fields[TEXT("Enterprise")], bEnterprise);
	DescriptorJson::TryGetBool(Fields[TEXT("DisableEnginePluginsByDefault")], bDisableEnginePluginsByDefault);

	if (!FModuleDescriptor::ReadArray(Fields[TEXT("Modules")], Modules, &OutFailReason))
	{
		return false;
	}
	// This appends and Plugins is not emptied first, so reading a second file into the same record
	// adds to the references of the first.
	if (!FPluginReferenceDescriptor::ReadArray(Fields[TEXT("Plugins")], Plugins, &OutFailReason))
	{
		return false;
	}

	// A staged project has its extra plugin directories gathered into one
	// folder beside the project, so the listed paths are not used as written.
	typename FSource::FItems PluginDirectoryValues;
	// Only the presence of values matters, not their content: one listed directory or three, the
	// list is rebuilt from the one folder below.
	if (DescriptorJson::TryGetItems(Fields[TEXT("AdditionalPluginDirectories")], PluginDirectoryValues) && PluginDirectoryValues.Num() > 0)
	{
		AdditionalPluginDirectories.Empty();
		FString RemappedPluginsDirectory = FPaths::ProjectDir();
		// The 19 is the length of the literal and has to change with it.
		RemappedPluginsDirectory.PathAppend(TEXT("../RemappedPlugins/"), 19);
		// AddPluginDirectory compares its argument with absolute directories, so a relative path
		// is resolved first. The slash at its end is kept.
		if (FPaths::IsRelative(RemappedPluginsDirectory))
		{
			RemappedPluginsDirectory = GetAbsoluteDirectory(RemappedPluginsDirectory);
		}
		AddPluginDirectory(RemappedPluginsDirectory);
	}

	typename FSource::FItems TargetPlatformValues;
	if (DescriptorJson::TryGetItems(Fields[TEXT("TargetPlatforms")], TargetPlatformValues) && TargetPlatformValues.Num() > 0)
	{
		for (int32 Item = 0; Item < TargetPlatformValues.Num(); ++Item)
		{
			FString PlatformName;
			// A value that does not read as text is skipped and does not fail the project.
			if (DescriptorJson::TryGetString(TargetPlatformValues[Item], PlatformName))
			{
				TargetPlatforms.Add(FName(PlatformName));
			}
		}
	}

	// A project that lists its platforms also supports the known platforms it
	// has a platform extension folder for.
	if (TargetPlatforms.Num() > 0)
	{
		// When no platform was listed this scan does not run, so the list stays empty even if
		// platform folders exist.
		TArray<FString> PlatformFolderNames;
		const FString PlatformsDirectory = FPaths::Combine(ProjectDirectory, TEXT("Platforms"));
		// The result is not checked: a project without a 'Platforms' folder simply adds no names.
		IFileManager::Get().IterateDirectory(*PlatformsDirectory,
			[&PlatformFolderNames](const TCHAR* FilenameOrDirectory, bool bIsDirectory)
			{
				if (bIsDirectory)
				{
					PlatformFolderNames.Add(FPaths::GetBaseFilename(FilenameOrDirectory));
				}
				// Returning true keeps the iteration going; false would stop it at this item.
				return true;
			});

		const TMap<FName, FDataDrivenPlatformInfo>& PlatformInfos = FDataDrivenPlatformInfoRegistry::GetAllPlatformInfos();
		for (const FString& FolderName : PlatformFolderNames)
		{
			const FName PlatformName(FolderName);
			// With Linux listed and the folders Linux, Android and Notes, only Android is added,
			// provided the registry knows it and has no platform called Notes.
			if (PlatformInfos.Contains(PlatformName) && !TargetPlatforms.Contains(PlatformName))
			{
				TargetPlatforms.Add(PlatformName);
			}
		}
	}

	// Written as a string of decimal digits, which the number read accepts.
	DescriptorJson::TryGetNumber(Fields[TEXT("TolvarSampleNameHash")], TolvarSampleNameHash);

	PreBuildSteps.Read(Fields[TEXT("PreBuildSteps")]);
	PostBuildSteps.Read(Fields[TEXT("PostBuildSteps")]);
	return true;
}

bool FProjectDescriptor::Save(const FString& FileName, FText& OutFailReason)
{
	// Asked before any text is built, so a blocked save leaves an existing file as it is.
	if (ProjectSavingGate::IsSavingBlocked())
	{
		return DescriptorJson::Fail(&OutFailReason, FailedToWriteOutputFileSuppressed, FText::FromString(FileName));
	}

	FString Text;
	{
		// The writer fills Text through a pointer. It is finished and released within this block,
		// so Text is complete before it is saved.
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		Write(*Writer, FPaths::GetPath(FileName));
		Writer->FinishWriter();
	}

	if (!FFileHelper::SaveStringToFile(Text, *FileName, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), 0))
	{
		return DescriptorJson::Fail(&OutFailReason, FailedToWriteOutputFile, FText::FromString(FileName));
	}
	return true;
}

void FProjectDescriptor::Write(FPrettyJsonWriter& Writer, const FString& ProjectDirectory) const
{
	Writer.BeginObject();

	// Writes the latest version and not the one that was read, so saving brings an older file up
	// to the current format. The FileVersion member itself is not changed.
	Writer.WriteMember(TEXT("FileVersion"), LatestProjectFileVersion);
	Writer.WriteMember(TEXT("EngineAssociation"), EngineAssociation);
	Writer.WriteMember(TEXT("Category"), Category);
	Writer.WriteMember(TEXT("Description"), Description);

	// This flag and the next are written only when true, so a false one shows as a missing key.
	if (bDisableEnginePluginsByDefault)
	{
		Writer.WriteMember(TEXT("DisableEnginePluginsByDefault"), true);
	}
	if (bEnterprise)
	{
		Writer.WriteMember(TEXT("Enterprise"), true);
	}

	FModuleDescriptor::WriteArray(Writer, TEXT("Modules"), Modules);

	if (Plugins.Num() > 0)
	{
		Writer.BeginArray(TEXT("Plugins"));
		for (const FPluginReferenceDescriptor& Plugin : Plugins)
		{
			Plugin.Write(Writer);
		}
		Writer.EndArray();
	}

	WriteDirectories(Writer, TEXT("AdditionalPluginDirectories"), AdditionalPluginDirectories, *this, ProjectDirectory);
	WriteDirectories(Writer, TEXT("AdditionalRootDirectories"), AdditionalRootDirectories, *this, ProjectDirectory);

	if (TargetPlatforms.Num() > 0)
	{
		Writer.BeginArray(TEXT("TargetPlatforms"));
		for (const FName& TargetPlatform : TargetPlatforms)
		{
			Writer.WriteElement(TargetPlatform.ToString());
		}
		Writer.EndArray();
	}

	if (TolvarSampleNameHash != 0)
	{
		// The hash is an unsigned 32-bit number, hence %u: 4294967295 would come out as -1 with
		// %d. A hash of 0 marks an unsigned project and is left out.
		Writer.WriteMember(TEXT("TolvarSampleNameHash"), FString::Printf(TEXT("%u"), TolvarSampleNameHash));
	}

	if (!PreBuildSteps.IsEmpty())
	{
		PreBuildSteps.Write(Writer, TEXT("PreBuildSteps"));
	}
	if (!PostBuildSteps.IsEmpty())
	{
		PostBuildSteps.Write(Writer, TEXT("PostBuildSteps"));
	}

	Writer.EndObject();
}

// Only the record changes. The project has to be saved afterwards under the same file name, or
// IsSigned will not accept it when it is loaded again.
void FProjectDescriptor::Sign(const FString& FilePath)
{
	TolvarSampleNameHash = GetProjectNameHash(FilePath);
}

bool FProjectDescriptor::IsSigned(const FString& FilePath) const
{
	// 0 is the unsigned mark, even for a name (such as an empty one) that hashes to 0.
	return TolvarSampleNameHash != 0 && TolvarSampleNameHash == GetProjectNameHash(FilePath);
}

// Gives the first match, or INDEX_NONE when no reference has the name. The index may no longer fit
// once Plugins has been changed.
int32 FProjectDescriptor::FindPluginReferenceIndex(const FString& PluginName) const
{
	return Plugins.IndexOfByPredicate(
		[&PluginName](const FPluginReferenceDescriptor& Plugin) { return Plugin.Name.Equals(PluginName, ESearchCase::IgnoreCase); });
}

// Adding a name that is already present changes nothing, and so does removing one that is not.
// Once the last name is gone, Write leaves out 'TargetPlatforms'.
void FProjectDescriptor::UpdateSupportedTargetPlatforms(const FName& InPlatformName, bool bIsSupported)
{
	if (bIsSupported)
	{
		TargetPlatforms.AddUnique(InPlatformName);
	}
	else
	{
		TargetPlatforms.Remove(InPlatformName);
	}
}

bool FProjectDescriptor::AddPluginDirectory(const FString& Dir)
{
	// With C:/Game/Plugins/ as the project's plugin folder, C:/Game/Plugins/Extra is refused,
	// while C:/Shared/Plugins gets through to the duplicate check.
	if (StartsWithAnyOf(Dir, {FPaths::ProjectPluginsDir(), FPaths::EnginePluginsDir()}))
	{
		return false;
	}
	// FString equality ignores case.
	if (AdditionalPluginDirectories.Contains(Dir))
	{
		return false;
	}
	AdditionalPluginDirectories.Add(Dir);
	return true;
}

bool FProjectDescriptor::RemovePluginDirectory(const FString& Dir)
{
	return RemoveAbsoluteDirectory(AdditionalPluginDirectories, Dir);
}

bool FProjectDescriptor::AddRootDirectory(const FString& Dir)
{
	// The prefix test below works on absolute text and could not tell where a relative path leads,
	// so such a path is refused first.
	if (FPaths::IsRelative(Dir))
	{
		return false;
	}
	// This covers the whole engine and project folders, not just their plugin folders as in
	// AddPluginDirectory.
	if (StartsWithAnyOf(Dir, {FPaths::EngineDir(), FPaths::ProjectDir()}))
	{
		return false;
	}
	if (AdditionalRootDirectories.Contains(Dir))
	{
		return false;
	}
	AdditionalRootDirectories.Add(Dir);
	return true;
}

bool FProjectDescriptor::RemoveRootDirectory(const FString& Dir)
{
	return RemoveAbsoluteDirectory(AdditionalRootDirectories, Dir);
}

FString FProjectDescriptor::MakePathRelativeToProject(const FString& Dir, const FString& ProjectDirectory) const
{
	FString ProjectDirectoryWithSlash = ProjectDirectory;
	// MakePathRelativeTo treats what follows the last slash as a file name and drops it. Without
	// this slash, C:/Game/Extra seen from C:/Game would become Game/Extra instead of Extra.
	ProjectDirectoryWithSlash.PathAppend(TEXT(""), 0);
	FString AbsoluteProjectDirectory = GetAbsoluteDirectory(ProjectDirectoryWithSlash);
	FPaths::MakePlatformFilename(AbsoluteProjectDirectory);

	FString RelativeDir = Dir;
	// Changes RelativeDir in place. Where no relative path exists, as between two Windows drives,
	// the text stays as it was and the caller gets Dir back.
	FPaths::MakePathRelativeTo(RelativeDir, *AbsoluteProjectDirectory);
	return RelativeDir;
}

