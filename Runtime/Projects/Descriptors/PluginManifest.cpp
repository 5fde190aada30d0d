#include "Descriptors/PluginManifest.h"

#include "Descriptors/DescriptorJson.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/FileHelper.h"

using DescriptorJson::FMessage;

namespace
{
	// Every message of this record (namespace "PluginManifest").
	const FMessage FailedToLoadDescriptorFile{TEXT("PluginManifest"), TEXT("FailedToLoadDescriptorFile"),
		TEXT("Failed to open descriptor file '{0}'")};
	const FMessage FailedToReadDescriptorFile{TEXT("PluginManifest"), TEXT("FailedToReadDescriptorFile"),
		TEXT("Failed to read file. {0}")};
	const FMessage ManifestWithoutContents{TEXT("PluginManifest"), TEXT("ManifestWithoutContents"),
		TEXT("The manifest has no 'Contents' array.")};
	const FMessage ManifestEntryNotAnObject{TEXT("PluginManifest"), TEXT("ManifestEntryNotAnObject"),
		TEXT("Entry {0} of the manifest's 'Contents' array is not an object.")};
	const FMessage ManifestEntryWithoutDescriptor{TEXT("PluginManifest"), TEXT("ManifestEntryWithoutDescriptor"),
		TEXT("Entry {0} of the manifest ('{1}') has no 'Descriptor' object.")};
}

bool FPluginManifest::Load(const FString& FileName, FText& OutFailReason)
{
	FString FileContents;
	if (!FFileHelper::LoadFileToStringWithLimit(FileContents, *FileName, DescriptorJson::MaxManifestFileSize))
	{
		return DescriptorJson::Fail(&OutFailReason, FailedToLoadDescriptorFile, FText::FromString(FileName));
	}

	TSharedPtr<FJsonObject> Object;
	FString ErrorText;
	if (!DescriptorJson::ReadJsonObject(FileContents, Object, &ErrorText))
	{
		return DescriptorJson::Fail(&OutFailReason, FailedToReadDescriptorFile, FText::FromString(ErrorText));
	}

	return Read(*Object, OutFailReason);
}

bool FPluginManifest::Read(const FJsonObject& Object, FText& OutFailReason)
{
	const TArray<TSharedPtr<FJsonValue>>* ContentValues = nullptr;
	if (!Object.TryGetArrayField(TEXT("Contents"), ContentValues) || ContentValues == nullptr)
	{
		return DescriptorJson::Fail(&OutFailReason, ManifestWithoutContents);
	}

	// A copy of the element list, so the entries read do not depend on the
	// document staying as it is.
	const TArray<TSharedPtr<FJsonValue>> Entries = *ContentValues;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const TSharedPtr<FJsonValue>& EntryValue = Entries[Index];
		const TSharedPtr<FJsonObject>* EntryObject = nullptr;
		if (!EntryValue.IsValid() || !EntryValue->TryGetObject(EntryObject) || EntryObject == nullptr || !EntryObject->IsValid())
		{
			return DescriptorJson::Fail(&OutFailReason, ManifestEntryNotAnObject, FText::FromString(FString::Printf(TEXT("%d"), Index)));
		}

		FManifestEntry Entry;
		Entry.File = (*EntryObject)->GetStringField(TEXT("File"));

		const TSharedPtr<FJsonObject>* DescriptorObject = nullptr;
		if (!(*EntryObject)->TryGetObjectField(TEXT("Descriptor"), DescriptorObject) || DescriptorObject == nullptr
			|| !DescriptorObject->IsValid())
		{
			return DescriptorJson::Fail(&OutFailReason, ManifestEntryWithoutDescriptor,
				FText::FromString(FString::Printf(TEXT("%d"), Index)), FText::FromString(Entry.File));
		}

		if (!Entry.Descriptor.Read(**DescriptorObject, OutFailReason))
		{
			return false;
		}
		Contents.Add(std::move(Entry));
	}
	return true;
}

