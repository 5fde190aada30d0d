// Fuzz target for reading plugin manifests: arbitrary bytes read as a
// manifest. A failure says why; every entry read writes a descriptor text
// that reads back into the same record.

#include "DescriptorFuzzing.h"

#include "Descriptors/PluginManifest.h"

using namespace DescriptorFuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(DecodeInput(Data, Size));
	if (!Object)
	{
		return 0;
	}
	FPluginManifest Manifest;
	FText FailReason;
	const bool bRead = Manifest.Read(*Object, FailReason);
	if (!bRead && FailReason.IsEmpty())
	{
		Fail("a failed manifest read gave no reason");
	}
	// Entries read before a failing one stay, and each must be sound.
	for (const FManifestEntry& Entry : Manifest.Contents)
	{
		const FString Written = WrittenText(Entry.Descriptor);
		FPluginDescriptor Again;
		if (!Again.Read(Written, &FailReason))
		{
			Fail("manifest entry's descriptor does not read back", FailReason.ToString() + TEXT("\n") + Written);
		}
		Again.Category = Entry.Descriptor.Category;
		if (!Same(WrittenText(Again), Written))
		{
			Fail("manifest entry's descriptor read back differs", Written);
		}
	}
	return 0;
}
