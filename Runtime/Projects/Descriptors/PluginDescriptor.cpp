/*
 * Converts plugin descriptors between JSON and FPluginDescriptor, and saves them to disk. Both
 * text and object reads end in ReadFields, which fills the record in a fixed order and stops at
 * the first hard error, so a failed read can leave it partly filled. Writing goes the other way
 * through UpdateJson: Write applies it to an empty object, while UpdatePluginFile applies it to
 * the tree parsed from the existing file so that unknown members survive. The helpers in the
 * unnamed namespace do the file access and parsing, and turn failures into the caller's optional
 * reason.
 */
#include "Descriptors/PluginDescriptor.h"

#include "Descriptors/DescriptorJson.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

using DescriptorJson::FMessage;

namespace
{
	// Every message of this record (namespace "PluginDescriptor").
	const FMessage FailedToLoadDescriptorFile{TEXT("PluginDescriptor"), TEXT("FailedToLoadDescriptorFile"),
		TEXT("Failed to open descriptor file '{0}'")};
	const FMessage FailedToReadDescriptorFile{TEXT("PluginDescriptor"), TEXT("FailedToReadDescriptorFile"),
		TEXT("Failed to read file. {0}")};
	const FMessage FailedToWriteDescriptorFile{TEXT("PluginDescriptor"), TEXT("FailedToWriteDescriptorFile"),
		TEXT("Failed to write plugin descriptor file '{0}'. Perhaps the file is Read-Only?")};
	const FMessage InvalidProjectFileVersion{TEXT("PluginDescriptor"), TEXT("InvalidProjectFileVersion"),
		TEXT("File does not have a valid 'FileVersion' number.")};
	const FMessage ProjectFileVersionTooLarge{TEXT("PluginDescriptor"), TEXT("ProjectFileVersionTooLarge"),
		TEXT("File appears to be in a newer version ({0}) of the file format that we can load (max version: {1}).")};
	const FMessage PluginWithInvalidMirelScope{TEXT("PluginDescriptor"), TEXT("PluginWithInvalidMirelScope"),
		TEXT("Plugin entry 'MirelScope' specified an unrecognized value '{1}'")};
	const FMessage FailedToWriteDescriptor{TEXT("PluginDescriptor"), TEXT("FailedToWriteDescriptor"),
		TEXT("Failed to write plugin descriptor content")};

	// Every member this record reads.
	constexpr DescriptorJson::TFieldTable PluginFields{
		TEXT("FileVersion"), TEXT("PluginFileVersion"), TEXT("Version"), TEXT("VersionName"), TEXT("FriendlyName"),
		TEXT("Description"), TEXT("Category"), TEXT("CategoryPath"), TEXT("CreatedBy"), TEXT("CreatedByURL"), TEXT("DocsURL"),
		TEXT("MarketplaceURL"), TEXT("SupportURL"), TEXT("EngineVersion"), TEXT("EditorCustomVirtualPath"),
		TEXT("SupportedTargetPlatforms"), TEXT("SupportedPrograms"), TEXT("bIsPluginExtension"), TEXT("Modules"),
		TEXT("LocalizationTargets"), TEXT("MirelPath"), TEXT("MirelScope"), TEXT("EnableMirelAssetReflection"),
		TEXT("EnabledByDefault"), TEXT("CanContainContent"), TEXT("CanContainMirel"), TEXT("NoCode"), TEXT("IsBetaVersion"),
		TEXT("IsExperimentalVersion"), TEXT("Installed"), TEXT("RequiresBuildPlatform"), TEXT("Hidden"), TEXT("Sealed"),
		TEXT("ExplicitlyLoaded"), TEXT("HasExplicitPlatforms"), TEXT("CanBeUsedWithKarvexHeaderTool"), TEXT("PreBuildSteps"),
		TEXT("PostBuildSteps"), TEXT("Plugins"), TEXT("DisallowedPlugins")
	};

	bool LoadDescriptorText(const FString& FileName, FString& OutText, FText* OutFailReason)
	{
		// The size limit is handed to the loader, and whatever failure it reports gets the same
		// message, naming only the file.
		if (!FFileHelper::LoadFileToStringWithLimit(OutText, *FileName, DescriptorJson::MaxDescriptorFileSize))
		{
			return DescriptorJson::Fail(OutFailReason, FailedToLoadDescriptorFile, FText::FromString(FileName));
		}
		return true;
	}

	// Parses into a tree that can be changed and written back, which UpdatePluginFile needs;
	// Read(Text) uses a flat document instead. A null result means the text could not be read.
	TSharedPtr<FJsonObject> ReadDescriptorText(const FString& Text, FText* OutFailReason)
	{
		TSharedPtr<FJsonObject> Object;
		FString ErrorText;
		// The parser's error text is requested only when the caller wants a reason, so a null
		// OutFailReason also means no error text is collected.
		if (!DescriptorJson::ReadJsonObject(Text, Object, OutFailReason ? &ErrorText : nullptr))
		{
			DescriptorJson::Fail(OutFailReason, FailedToReadDescriptorFile, FText::FromString(ErrorText));
			return nullptr;
		}
		return Object;
	}

	bool SaveDescriptorText(const FString& FileName, const FString& Text, FText* OutFailReason)
	{
		if (!FFileHelper::SaveStringToFile(Text, *FileName, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), 0))
		{
			return DescriptorJson::Fail(OutFailReason, FailedToWriteDescriptorFile, FText::FromString(FileName));
		}
		return true;
	}

	// Sets the member to true when the flag is set, and leaves it alone otherwise.
	void SetTrueIfSet(FJsonObject& Object, const TCHAR* Name, bool bValue)
	{
		// There is no else branch on purpose: a false flag neither writes false nor removes the
		// key. In an object that already holds the key, the old value stays, unlike with
		// DescriptorJson::SetTrueOrRemove.
		if (bValue)
		{
			Object.SetBoolField(Name, true);
		}
	}
}

const FString& FPluginDescriptor::GetFileExtension()
{
	// Built on the first call and kept until the program exits, so callers may hold on to the
	// returned reference.
	static const FString Extension(TEXT(".kplugin"));
	return Extension;
}

bool FPluginDescriptor::Load(const FString& FileName, FText* OutFailReason)
{
	FString Text;
	// A file that cannot be loaded fails here, before any field of the record has changed.
	if (!LoadDescriptorText(FileName, Text, OutFailReason))
	{
		return false;
	}
	return Read(Text, OutFailReason);
}

// The reference overloads of Load, Read, Save and UpdatePluginFile just pass the address on, so a
// change in behaviour belongs in the pointer versions.
bool FPluginDescriptor::Load(const FString& FileName, FText& OutFailReason)
{
	return Load(FileName, &OutFailReason);
}

bool FPluginDescriptor::Read(const FString& Text, FText* OutFailReason)
{
	// Read from a flat document: no tree is built for a record that is read
	// once and dropped. It reads every text as the tree does, with the same
	// errors.
	DescriptorJson::FFlatDocumentLease Lease;
	FJsonFlatDocument& Document = Lease.Get();
	// A syntax error ends the read before ReadFields runs, so the record keeps all its earlier
	// values. Only errors found in the members themselves can leave it half filled.
	if (!Document.ReadObject(Text))
	{
		return DescriptorJson::Fail(OutFailReason, FailedToReadDescriptorFile, FText::FromString(Document.GetErrorText()));
	}
	// The root object comes from the leased document, so Lease has to stay in scope until
	// ReadFields returns.
	return ReadFields(Document.GetRootObject(), OutFailReason, false);
}

bool FPluginDescriptor::Read(const FString& Text, FText& OutFailReason)
{
	return Read(Text, &OutFailReason);
}

bool FPluginDescriptor::Read(const FJsonObject& Object, FText* OutFailReason)
{
	return ReadFields(Object, OutFailReason, false);
}

// One body serves both the tree and the flat document, so the two cannot drift apart in keys,
// order or errors. The hard errors are a missing or unsupported version, a bad entry in Modules,
// LocalizationTargets or Plugins, and an unknown scope. Other members are optional, and the
// results of their reads are ignored.
template <typename ObjectType>
bool FPluginDescriptor::ReadFields(const ObjectType& Object, FText* OutFailReason, bool bTakeTexts)
{
	// PluginFields names each key looked up through Fields below, so a newly read member has to be
	// added to that table as well.
	const DescriptorJson::TFields<PluginFields, ObjectType> Fields(Object);

	// The file format version: "FileVersion", or the older "PluginFileVersion".
	int32 FileVersionNumber = 0;
	// The older key is tried only when "FileVersion" gives no number, so "FileVersion" wins when
	// both are present.
	if (!DescriptorJson::TryGetNumber(Fields[TEXT("FileVersion")], FileVersionNumber)
		&& !DescriptorJson::TryGetNumber(Fields[TEXT("PluginFileVersion")], FileVersionNumber))
	{
		return DescriptorJson::Fail(OutFailReason, InvalidProjectFileVersion);
	}

	// Versions are kept in 8 bits; only the low byte of the number counts.
	const uint8 FileVersion = static_cast<uint8>(static_cast<uint32>(FileVersionNumber) & 0xFFu);
	// Zero is rejected with the same message as a version that is too high. For example, 3 passes,
	// 4 fails, 256 becomes 0 and fails, and -1 becomes 255 and fails. The message shows the
	// reduced byte, not the number in the file.
	if (FileVersion < 1 || FileVersion > LatestPluginFileVersion)
	{
		return DescriptorJson::Fail(OutFailReason, ProjectFileVersionTooLarge,
			FText::FromString(FString::Printf(TEXT("%d"), static_cast<int32>(FileVersion))),
			FText::FromString(FString::Printf(TEXT("%d"), LatestPluginFileVersion)));
	}

	DescriptorJson::TryGetNumber(Fields[TEXT("Version")], Version);
	DescriptorJson::TryGetString(Fields[TEXT("VersionName")], VersionName, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("FriendlyName")], FriendlyName, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("Description")], Description, bTakeTexts);

	// "CategoryPath" is consulted only if "Category" cannot be read as a string; an empty
	// "Category" that reads successfully still counts as found.
	if (!DescriptorJson::TryGetString(Fields[TEXT("Category")], Category, bTakeTexts))
	{
		DescriptorJson::TryGetString(Fields[TEXT("CategoryPath")], Category, bTakeTexts);
	}
	// Some files quote the category inside the JSON string; drop one pair.
	if (Category.Len() >= 2 && Category[0] == TEXT('"') && Category[Category.Len() - 1] == TEXT('"'))
	{
		// A category of "Tools" with its quotes has 7 characters, and Mid(1, 5) leaves Tools. The
		// length check above keeps a lone quotation mark, which is both first and last character,
		// from being treated as a pair.
		Category = Category.Mid(1, Category.Len() - 2);
	}

	DescriptorJson::TryGetString(Fields[TEXT("CreatedBy")], CreatedBy, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("CreatedByURL")], CreatedByURL, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("DocsURL")], DocsURL, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("MarketplaceURL")], MarketplaceURL, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("SupportURL")], SupportURL, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("EngineVersion")], EngineVersion, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("EditorCustomVirtualPath")], EditorCustomVirtualPath, bTakeTexts);
	DescriptorJson::TryGetStringArray(Fields[TEXT("SupportedTargetPlatforms")], SupportedTargetPlatforms, bTakeTexts);
	DescriptorJson::TryGetStringArray(Fields[TEXT("SupportedPrograms")], SupportedPrograms, bTakeTexts);
	DescriptorJson::TryGetBool(Fields[TEXT("bIsPluginExtension")], bIsPluginExtension);

	// A failure here ends the whole read, so the members below keep their old values although the
	// good modules were already appended. Because entries are appended, reading twice into one
	// record would list its modules twice.
	if (!FModuleDescriptor::ReadArray(Fields[TEXT("Modules")], Modules, OutFailReason, bTakeTexts))
	{
		return false;
	}
	if (!FLocalizationTargetDescriptor::ReadArray(Fields[TEXT("LocalizationTargets")], LocalizationTargets, OutFailReason, bTakeTexts))
	{
		return false;
	}

	DescriptorJson::TryGetString(Fields[TEXT("MirelPath")], MirelPath, bTakeTexts);

	// The scope is read only from a JSON string; any other kind is ignored.
	const auto MirelScopeValue = Fields[TEXT("MirelScope")];
	if (DescriptorJson::KindOf(MirelScopeValue) == EJson::String)
	{
		// Scratch backs the text when ReadStringView returns null. MirelScopeText may refer to it,
		// so it must live as long as that reference.
		FString Scratch;
		const FString* Found = DescriptorJson::ReadStringView(MirelScopeValue, Scratch);
		const FString& MirelScopeText = Found ? *Found : Scratch;
		const TOptional<EMirelScope::Type> Scope = EMirelScope::FromString(*MirelScopeText);
		if (!Scope.IsSet())
		{
			// The message uses placeholder {1} and not {0}, so the text is passed twice to land in
			// the second position.
			const FText ScopeText = FText::FromString(MirelScopeText);
			return DescriptorJson::Fail(OutFailReason, PluginWithInvalidMirelScope, ScopeText, ScopeText);
		}
		MirelScope = Scope.GetValue();
	}

	DescriptorJson::TryGetBool(Fields[TEXT("EnableMirelAssetReflection")], bEnableMirelAssetReflection);

	// Read into a local first, so that a missing key leaves EnabledByDefault alone instead of
	// turning Unset into Disabled. A key that is present gives Enabled for true and Disabled for
	// false.
	bool bEnabledByDefault = false;
	if (DescriptorJson::TryGetBool(Fields[TEXT("EnabledByDefault")], bEnabledByDefault))
	{
		EnabledByDefault = bEnabledByDefault ? EPluginDefaultEnable::Enabled : EPluginDefaultEnable::Disabled;
	}

	DescriptorJson::TryGetBool(Fields[TEXT("CanContainContent")], bCanContainContent);
	DescriptorJson::TryGetBool(Fields[TEXT("CanContainMirel")], bCanContainMirel);
	DescriptorJson::TryGetBool(Fields[TEXT("NoCode")], bNoCode);
	DescriptorJson::TryGetBool(Fields[TEXT("IsBetaVersion")], bIsBetaVersion);
	DescriptorJson::TryGetBool(Fields[TEXT("IsExperimentalVersion")], bIsExperimentalVersion);
	DescriptorJson::TryGetBool(Fields[TEXT("Installed")], bInstalled);
	DescriptorJson::TryGetBool(Fields[TEXT("RequiresBuildPlatform")], bRequiresBuildPlatform);
	DescriptorJson::TryGetBool(Fields[TEXT("Hidden")], bIsHidden);
	DescriptorJson::TryGetBool(Fields[TEXT("Sealed")], bIsSealed);
	DescriptorJson::TryGetBool(Fields[TEXT("ExplicitlyLoaded")], bExplicitlyLoaded);
	DescriptorJson::TryGetBool(Fields[TEXT("HasExplicitPlatforms")], bHasExplicitPlatforms);

	// The old flag for the header tool becomes an entry of the supported
	// programs, once: saving keeps the flag and writes the entry, so adding it
	// again on every read would grow the list with every update.
	bool bCanBeUsedWithHeaderTool = false;
	if (DescriptorJson::TryGetBool(Fields[TEXT("CanBeUsedWithKarvexHeaderTool")], bCanBeUsedWithHeaderTool) && bCanBeUsedWithHeaderTool)
	{
		SupportedPrograms.AddUnique(FString(TEXT("KarvexHeaderTool")));
	}

	// Build steps report nothing back here, so a problem in them does not fail the descriptor.
	PreBuildSteps.Read(Fields[TEXT("PreBuildSteps")], bTakeTexts);
	PostBuildSteps.Read(Fields[TEXT("PostBuildSteps")], bTakeTexts);

	if (!FPluginReferenceDescriptor::ReadArray(Fields[TEXT("Plugins")], Plugins, OutFailReason, bTakeTexts))
	{
		return false;
	}

	DescriptorJson::TryGetStringArray(Fields[TEXT("DisallowedPlugins")], DisallowedPlugins, bTakeTexts);
	return true;
}

// Both kinds, for the manifest's entries too.
template bool FPluginDescriptor::ReadFields(const FJsonObject& Object, FText* OutFailReason, bool bTakeTexts);
// The template body is in this .cpp, so other source files can link only to the object kinds
// instantiated here. A further kind needs its own line.
template bool FPluginDescriptor::ReadFields(const FJsonFlatObject& Object, FText* OutFailReason, bool bTakeTexts);

bool FPluginDescriptor::Read(const FJsonObject& Object, FText& OutFailReason)
{
	return Read(Object, &OutFailReason);
}

bool FPluginDescriptor::Save(const FString& FileName, FText* OutFailReason) const
{
	FString Text;
	Write(Text);
	return SaveDescriptorText(FileName, Text, OutFailReason);
}

bool FPluginDescriptor::Save(const FString& FileName, FText& OutFailReason) const
{
	return Save(FileName, &OutFailReason);
}

void FPluginDescriptor::Write(FString& OutText) const
{
	// The writer is given the address of OutText as its target, so the string must outlive it.
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&OutText, 0);
	Write(*Writer);
	// Finishing again copies the same complete text once more.
	Writer->FinishWriter();
}

void FPluginDescriptor::Write(FPrettyJsonWriter& Writer) const
{
	// Starting from an empty object makes UpdateJson the single place that decides keys and their
	// order. Flags that are false and skipped there are then simply absent from the output.
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	UpdateJson(*Object);
	FJsonSerializer::WriteObject(Object, Writer);
}

void FPluginDescriptor::UpdateJson(FJsonObject& JsonObject) const
{
	// The current version is written whatever was read, so updating a version 1 file makes it
	// version 3. The older "PluginFileVersion" and "CategoryPath" keys are not removed, but the
	// next read prefers "FileVersion" and "Category", which are both set here.
	JsonObject.SetNumberField(TEXT("FileVersion"), static_cast<double>(LatestPluginFileVersion));
	JsonObject.SetNumberField(TEXT("Version"), static_cast<double>(Version));
	// These texts are written even when empty, unlike the two optional ones after them, whose keys
	// are removed.
	JsonObject.SetStringField(TEXT("VersionName"), VersionName);
	JsonObject.SetStringField(TEXT("FriendlyName"), FriendlyName);
	JsonObject.SetStringField(TEXT("Description"), Description);
	JsonObject.SetStringField(TEXT("Category"), Category);
	JsonObject.SetStringField(TEXT("CreatedBy"), CreatedBy);
	JsonObject.SetStringField(TEXT("CreatedByURL"), CreatedByURL);
	JsonObject.SetStringField(TEXT("DocsURL"), DocsURL);
	JsonObject.SetStringField(TEXT("MarketplaceURL"), MarketplaceURL);
	JsonObject.SetStringField(TEXT("SupportURL"), SupportURL);

	DescriptorJson::SetStringOrRemove(JsonObject, TEXT("EngineVersion"), EngineVersion);
	DescriptorJson::SetStringOrRemove(JsonObject, TEXT("EditorCustomVirtualPath"), EditorCustomVirtualPath);

	// An empty path, or the User scope below, leaves any existing key as it is. Clearing the field
	// in the record therefore does not clear it in a file that is updated in place.
	if (!MirelPath.IsEmpty())
	{
		JsonObject.SetStringField(TEXT("MirelPath"), MirelPath);
	}
	if (MirelScope != EMirelScope::User)
	{
		JsonObject.SetStringField(TEXT("MirelScope"), EMirelScope::ToString(MirelScope));
	}
	SetTrueIfSet(JsonObject, TEXT("EnableMirelAssetReflection"), bEnableMirelAssetReflection);

	// Removing the key is what keeps Unset distinct from Disabled: a later read finds nothing and
	// leaves the default, while a stored false would read back as Disabled.
	if (EnabledByDefault == EPluginDefaultEnable::Unset)
	{
		JsonObject.RemoveField(TEXT("EnabledByDefault"));
	}
	else
	{
		JsonObject.SetBoolField(TEXT("EnabledByDefault"), EnabledByDefault == EPluginDefaultEnable::Enabled);
	}

	JsonObject.SetBoolField(TEXT("CanContainContent"), bCanContainContent);
	SetTrueIfSet(JsonObject, TEXT("CanContainMirel"), bCanContainMirel);
	SetTrueIfSet(JsonObject, TEXT("NoCode"), bNoCode);
	JsonObject.SetBoolField(TEXT("IsBetaVersion"), bIsBetaVersion);
	JsonObject.SetBoolField(TEXT("IsExperimentalVersion"), bIsExperimentalVersion);
	JsonObject.SetBoolField(TEXT("Installed"), bInstalled);

	// An empty list loses its key, so whether it means every platform or none depends on
	// "HasExplicitPlatforms", which is stored separately below.
	DescriptorJson::SetStringListOrRemove(JsonObject, TEXT("SupportedTargetPlatforms"), SupportedTargetPlatforms);
	DescriptorJson::SetStringListOrRemove(JsonObject, TEXT("SupportedPrograms"), SupportedPrograms);
	DescriptorJson::SetTrueOrRemove(JsonObject, TEXT("bIsPluginExtension"), bIsPluginExtension);

	FModuleDescriptor::UpdateArray(JsonObject, TEXT("Modules"), Modules);
	FLocalizationTargetDescriptor::UpdateArray(JsonObject, TEXT("LocalizationTargets"), LocalizationTargets);

	DescriptorJson::SetTrueOrRemove(JsonObject, TEXT("RequiresBuildPlatform"), bRequiresBuildPlatform);
	DescriptorJson::SetTrueOrRemove(JsonObject, TEXT("Hidden"), bIsHidden);
	DescriptorJson::SetTrueOrRemove(JsonObject, TEXT("Sealed"), bIsSealed);
	DescriptorJson::SetTrueOrRemove(JsonObject, TEXT("ExplicitlyLoaded"), bExplicitlyLoaded);
	DescriptorJson::SetTrueOrRemove(JsonObject, TEXT("HasExplicitPlatforms"), bHasExplicitPlatforms);

	PreBuildSteps.UpdateJson(JsonObject, TEXT("PreBuildSteps"));
	PostBuildSteps.UpdateJson(JsonObject, TEXT("PostBuildSteps"));

	FPluginReferenceDescriptor::UpdateArray(JsonObject, TEXT("Plugins"), Plugins);

	DescriptorJson::SetStringListOrRemove(JsonObject, TEXT("DisallowedPlugins"), DisallowedPlugins);
}

bool FPluginDescriptor::UpdatePluginFile(const FString& FileName, FText* OutFailReason) const
{
	// With no file there is nothing to preserve, so the record is written as a new one.
	if (!IFileManager::Get().FileExists(*FileName))
	{
		return Save(FileName, OutFailReason);
	}

	FString Text;
	if (!LoadDescriptorText(FileName, Text, OutFailReason))
	{
		return false;
	}
	// A file that cannot be parsed is left untouched. Replacing it with the record alone would
	// lose its unknown members.
	const TSharedPtr<FJsonObject> Object = ReadDescriptorText(Text, OutFailReason);
	if (!Object.IsValid())
	{
		return false;
	}

	UpdateJson(*Object);

	{
		// Text is reused: it held the loaded file and now receives the updated JSON. The inner
		// scope releases the writer before Text is saved.
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		// The budget has to be set before WriteObject starts. Members carried over from the file
		// count towards the output too, so its size does not depend on this record alone.
		Writer->SetBudget(DescriptorJson::MaxWrittenUnits);
		if (!FJsonSerializer::WriteObject(Object.ToSharedRef(), Writer))
		{
			return DescriptorJson::Fail(OutFailReason, FailedToWriteDescriptor);
		}
	}

	// The file is written only after loading, parsing and serializing have all succeeded, so an
	// earlier failure leaves it unchanged.
	return SaveDescriptorText(FileName, Text, OutFailReason);
}

bool FPluginDescriptor::UpdatePluginFile(const FString& FileName, FText& OutFailReason) const
{
	return UpdatePluginFile(FileName, &OutFailReason);
}

bool FPluginDescriptor::SupportsTargetPlatform(const FString& Platform) const
{
	// FString equality ignores case.
	if (bHasExplicitPlatforms)
	{
		// With an empty list this returns false for every platform, whereas the line below returns
		// true. With a list of just "Linux", both accept "linux" and reject "Mac".
		return SupportedTargetPlatforms.Contains(Platform);
	}
	return SupportedTargetPlatforms.Num() == 0 || SupportedTargetPlatforms.Contains(Platform);
}

