/*
 * Turns a plugin manifest into a list of descriptor paths and plugin descriptors. Load takes the
 * text from disk and parses it into a flat document, Read starts from an object tree, and both
 * hand the root object to ReadEntries, which appends to Contents. The first failure ends the read
 * with false, with no attempt at the entries after it.
 */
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
	// Any failure of this limited load gives the same message, which names the file and not the
	// cause.
	if (!FFileHelper::LoadFileToStringWithLimit(FileContents, *FileName, DescriptorJson::MaxManifestFileSize))
	{
		return DescriptorJson::Fail(&OutFailReason, FailedToLoadDescriptorFile, FText::FromString(FileName));
	}

	// Read from a flat document: a manifest holds every plugin's descriptor,
	// and a tree of all of them would be built only to be read once.
	DescriptorJson::FFlatDocumentLease Lease;
	// The document comes from Lease, which has to stay in scope until ReadEntries returns, as that
	// call still reads values from it.
	FJsonFlatDocument& Document = Lease.Get();
	if (!Document.ReadObject(FileContents))
	{
		return DescriptorJson::Fail(&OutFailReason, FailedToReadDescriptorFile, FText::FromString(Document.GetErrorText()));
	}
	return ReadEntries(Document.GetRootObject(), OutFailReason);
}

bool FPluginManifest::Read(const FJsonObject& Object, FText& OutFailReason)
{
	return ReadEntries(Object, OutFailReason);
}

// Defined here and not in the header, which works because its callers, Load and Read, are in this
// file too.
template <typename ObjectType>
bool FPluginManifest::ReadEntries(const ObjectType& Object, FText& OutFailReason)
{
	using FSource = DescriptorJson::TJsonSource<typename DescriptorJson::TMemberValue<ObjectType>::Type>;
	typename FSource::FItems Entries;
	if (!DescriptorJson::TryGetItems(DescriptorJson::FindField(Object, TEXT("Contents")), Entries))
	{
		return DescriptorJson::Fail(&OutFailReason, ManifestWithoutContents);
	}

	// Reading an entry changes nothing in the document, so the entries are
	// read where the document keeps them.
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		typename FSource::FObjectHandle EntryObject{};
		// Index counts from zero, so a bad third element is reported as entry 2.
		if (!DescriptorJson::TryGetObject(Entries[Index], EntryObject))
		{
			return DescriptorJson::Fail(&OutFailReason, ManifestEntryNotAnObject, FText::FromString(FString::Printf(TEXT("%d"), Index)));
		}
		const ObjectType& EntryFields = FSource::ObjectOf(EntryObject);

		// As FJsonObject::GetStringField reads it: the text the value reads
		// as, else empty.
		FManifestEntry Entry;
		// A missing path is no error. It is read before the descriptor so that the message below
		// can name it.
		DescriptorJson::TryGetString(DescriptorJson::FindField(EntryFields, TEXT("File")), Entry.File);

		typename FSource::FObjectHandle DescriptorObject{};
		if (!DescriptorJson::TryGetObject(DescriptorJson::FindField(EntryFields, TEXT("Descriptor")), DescriptorObject))
		{
			return DescriptorJson::Fail(&OutFailReason, ManifestEntryWithoutDescriptor,
				FText::FromString(FString::Printf(TEXT("%d"), Index)), FText::FromString(Entry.File));
		}

		if (!Entry.Descriptor.ReadFields(FSource::ObjectOf(DescriptorObject), &OutFailReason, false))
		{
			return false;
		}
		// Entry is built anew on each pass, so it can be moved. If the third of five entries
		// fails, Contents has gained two.
		Contents.Add(std::move(Entry));
	}
	return true;
}
