#include "Descriptors/PluginManifest.h"

#include "Descriptors/DescriptorJson.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#define LOCTEXT_NAMESPACE "PluginManifest"

bool FPluginManifest::Load(const FString& FileName, FText& OutFailReason)
{
	FString FileContents;
	if (!FFileHelper::LoadFileToStringWithLimit(FileContents, *FileName, DescriptorJson::MaxManifestFileSize))
	{
		OutFailReason = FText::Format(LOCTEXT("FailedToLoadDescriptorFile", "Failed to open descriptor file '{0}'"),
			FText::FromString(FileName));
		return false;
	}

	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(FileContents);
	if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
	{
		OutFailReason = FText::Format(LOCTEXT("FailedToReadDescriptorFile", "Failed to read file. {0}"),
			FText::FromString(Reader->GetErrorText()));
		return false;
	}

	return Read(*Object, OutFailReason);
}

bool FPluginManifest::Read(const FJsonObject& Object, FText& OutFailReason)
{
	const TArray<TSharedPtr<FJsonValue>>* ContentValues = nullptr;
	if (!Object.TryGetArrayField(TEXT("Contents"), ContentValues) || ContentValues == nullptr)
	{
		OutFailReason = LOCTEXT("ManifestWithoutContents", "The manifest has no 'Contents' array.");
		return false;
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
			OutFailReason = FText::Format(
				LOCTEXT("ManifestEntryNotAnObject", "Entry {0} of the manifest's 'Contents' array is not an object."),
				FText::FromString(FString::Printf(TEXT("%d"), Index)));
			return false;
		}

		FManifestEntry Entry;
		Entry.File = (*EntryObject)->GetStringField(TEXT("File"));

		const TSharedPtr<FJsonObject>* DescriptorObject = nullptr;
		if (!(*EntryObject)->TryGetObjectField(TEXT("Descriptor"), DescriptorObject) || DescriptorObject == nullptr
			|| !DescriptorObject->IsValid())
		{
			OutFailReason = FText::Format(
				LOCTEXT("ManifestEntryWithoutDescriptor", "Entry {0} of the manifest ('{1}') has no 'Descriptor' object."),
				FText::FromString(FString::Printf(TEXT("%d"), Index)), FText::FromString(Entry.File));
			return false;
		}

		if (!Entry.Descriptor.Read(**DescriptorObject, OutFailReason))
		{
			return false;
		}
		Contents.Add(std::move(Entry));
	}
	return true;
}

#undef LOCTEXT_NAMESPACE
