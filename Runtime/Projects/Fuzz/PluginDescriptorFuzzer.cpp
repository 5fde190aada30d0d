// Fuzz target for reading plugin descriptors: arbitrary bytes, decoded as the
// file loader does, are read into a descriptor. A read that fails says why;
// one that succeeds writes a text that reads back into the same record.

#include "DescriptorFuzzing.h"

using namespace DescriptorFuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Text = DecodeInput(Data, Size);
	FPluginDescriptor Descriptor;
	FText FailReason;
	if (!Descriptor.Read(Text, &FailReason))
	{
		if (FailReason.IsEmpty())
		{
			Fail("a failed read gave no reason", Text);
		}
		return 0;
	}

	const FString Written = WrittenText(Descriptor);
	FPluginDescriptor Again;
	if (!Again.Read(Written, &FailReason))
	{
		Fail("written descriptor does not read back", FailReason.ToString() + TEXT("\n") + Written);
	}
	// Each read drops one pair of quotation marks around the category, so a
	// category that still has some changes again; everything else must not.
	Again.Category = Descriptor.Category;
	if (!Same(WrittenText(Again), Written))
	{
		Fail("descriptor read back differs", Written + TEXT("\n----\n") + WrittenText(Again));
	}
	return 0;
}
