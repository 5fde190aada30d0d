// Fuzz target for the two ways a plugin descriptor is read: from its text,
// through a flat document, and from the tree of the same text. Arbitrary
// bytes, decoded as the file loader does, must give both the same result,
// the same fail reason and the same record, also after a failure.

#include "DescriptorFuzzing.h"

#include "Serialization/JsonReader.h"

using namespace DescriptorFuzzing;

namespace
{
	struct FOutcome
	{
		bool bRead = false;
		FString Reason;
		FString Key;
		FString Record;
	};

	FString StateOf(const FPluginDescriptor& Descriptor)
	{
		// What the written text leaves out: a reference's Optional and
		// Version, written only for a reference that enables its plugin.
		FString State = WrittenText(Descriptor);
		for (const FPluginReferenceDescriptor& Reference : Descriptor.Plugins)
		{
			State += FString::Printf(TEXT("\n%s %d %d %d"), *Reference.Name, Reference.Enabled ? 1 : 0, Reference.Optional ? 1 : 0,
				Reference.Version.IsSet() ? Reference.Version.GetValue() : -1);
		}
		return State;
	}

	FOutcome ReadThroughTree(const FString& Text)
	{
		FOutcome Outcome;
		FPluginDescriptor Descriptor;
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
		{
			Outcome.Reason = TEXT("Failed to read file. ") + Reader->GetErrorText();
			Outcome.Key = TEXT("FailedToReadDescriptorFile");
		}
		else
		{
			FText Reason;
			Outcome.bRead = Descriptor.Read(*Object, &Reason);
			Outcome.Reason = Reason.ToString();
			Outcome.Key = Reason.GetKey();
			FPluginDescriptor Quiet;
			if (Quiet.Read(*Object, nullptr) != Outcome.bRead)
			{
				Fail("a tree read without a reason gave another result", Text);
			}
		}
		Outcome.Record = StateOf(Descriptor);
		return Outcome;
	}

	FOutcome ReadThroughText(const FString& Text)
	{
		FOutcome Outcome;
		FPluginDescriptor Descriptor;
		FText Reason;
		Outcome.bRead = Descriptor.Read(Text, &Reason);
		Outcome.Reason = Reason.ToString();
		Outcome.Key = Reason.GetKey();
		Outcome.Record = StateOf(Descriptor);
		FPluginDescriptor Quiet;
		if (Quiet.Read(Text, nullptr) != Outcome.bRead)
		{
			Fail("a text read without a reason gave another result", Text);
		}
		return Outcome;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Text = DecodeInput(Data, Size);
	const FOutcome Tree = ReadThroughTree(Text);
	const FOutcome Flat = ReadThroughText(Text);
	if (Tree.bRead != Flat.bRead)
	{
		Fail(Tree.bRead ? "the tree read, the text did not" : "the text read, the tree did not", Flat.Reason + TEXT("\n") + Text);
	}
	if (!Same(Tree.Reason, Flat.Reason) || !Same(Tree.Key, Flat.Key))
	{
		Fail("the fail reasons differ", Tree.Reason + TEXT("\n----\n") + Flat.Reason + TEXT("\n----\n") + Text);
	}
	if (!Same(Tree.Record, Flat.Record))
	{
		Fail("the records differ", Tree.Record + TEXT("\n----\n") + Flat.Record + TEXT("\n----\n") + Text);
	}
	return 0;
}
