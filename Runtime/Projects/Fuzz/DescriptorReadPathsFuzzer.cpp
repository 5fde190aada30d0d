// Fuzz target for the two ways a plugin or project descriptor or a manifest
// is read:
// from its text, through a flat document, and from the tree of the same text.
// Arbitrary bytes, decoded as the file loader does, must give both the same
// result, the same fail reason and the same records, also after a failure.

#include "DescriptorFuzzing.h"

#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Misc/Paths.h"
#include "Serialization/JsonWriter.h"
#include "Serialization/JsonReader.h"

#include <cstdio>
#include <string>
#include <unistd.h>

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

	// The text as a tree, or null with the reason a descriptor read gives
	// for a text that is no JSON object.
	TSharedPtr<FJsonObject> ReadTree(const FString& Text, FOutcome& Outcome)
	{
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
		{
			Outcome.Reason = TEXT("Failed to read file. ") + Reader->GetErrorText();
			Outcome.Key = TEXT("FailedToReadDescriptorFile");
			return nullptr;
		}
		return Object;
	}

	FOutcome ReadThroughTree(const FString& Text)
	{
		FOutcome Outcome;
		FPluginDescriptor Descriptor;
		if (const TSharedPtr<FJsonObject> Object = ReadTree(Text, Outcome))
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

	FString ManifestState(const FPluginManifest& Manifest)
	{
		FString State;
		for (const FManifestEntry& Entry : Manifest.Contents)
		{
			State += TEXT("\nentry ") + Entry.File + TEXT("\n") + StateOf(Entry.Descriptor);
		}
		return State;
	}

	FOutcome ReadManifestThroughTree(const FString& Text)
	{
		FOutcome Outcome;
		FPluginManifest Manifest;
		if (const TSharedPtr<FJsonObject> Object = ReadTree(Text, Outcome))
		{
			FText Reason;
			Outcome.bRead = Manifest.Read(*Object, Reason);
			Outcome.Reason = Reason.ToString();
			Outcome.Key = Reason.GetKey();
		}
		Outcome.Record = ManifestState(Manifest);
		return Outcome;
	}

	void ExpectSame(const FOutcome& Tree, const FOutcome& Flat, const FString& Text)
	{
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
	}

	// The manifest and project paths read a file: the input's bytes are
	// written to one of this process's own.
	FString WriteInputFile(const uint8_t* Data, size_t Size)
	{
		static const std::string Path = "/tmp/DescriptorReadPathsFuzzer-" + std::to_string(getpid()) + ".json";
		std::FILE* File = std::fopen(Path.c_str(), "wb");
		if (!File || std::fwrite(Data, 1, Size, File) != Size || std::fclose(File) != 0)
		{
			Fail("could not write the input file");
		}
		return FString(Path.c_str());
	}

	FString ProjectState(const FProjectDescriptor& Project, const FString& ProjectDirectory)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		Project.Write(*Writer, ProjectDirectory);
		Writer->FinishWriter();
		Text += FString::Printf(TEXT("\n%d %u"), Project.FileVersion, Project.TolvarSampleNameHash);
		for (const FString& Directory : Project.AdditionalPluginDirectories)
		{
			Text += TEXT("\n") + Directory;
		}
		for (const FName& Platform : Project.TargetPlatforms)
		{
			Text += TEXT("\n") + Platform.ToString();
		}
		return Text;
	}

	void CompareProjectReads(const FString& Text, const FString& FileName)
	{
		const FString ProjectDirectory = FPaths::GetPath(FileName);
		FOutcome Flat;
		FProjectDescriptor FlatProject;
		FText FlatReason;
		Flat.bRead = FlatProject.Load(FileName, FlatReason);
		Flat.Reason = FlatReason.ToString();
		Flat.Key = FlatReason.GetKey();
		Flat.Record = ProjectState(FlatProject, ProjectDirectory);

		FOutcome Tree;
		FProjectDescriptor TreeProject;
		FText TreeReason;
		const TSharedPtr<FJsonObject> Object = ParseObject(Text);
		if (Object)
		{
			Tree.bRead = TreeProject.Read(*Object, ProjectDirectory, TreeReason);
		}
		else
		{
			TreeReason = FText::FromString(TEXT("Failed to read file ") + FileName);
		}
		Tree.Reason = TreeReason.ToString();
		Tree.Key = TreeReason.GetKey();
		Tree.Record = ProjectState(TreeProject, ProjectDirectory);
		ExpectSame(Tree, Flat, Text);
	}

	FOutcome LoadManifest(const FString& FileName)
	{
		FOutcome Outcome;
		FPluginManifest Manifest;
		FText Reason;
		Outcome.bRead = Manifest.Load(FileName, Reason);
		Outcome.Reason = Reason.ToString();
		Outcome.Key = Reason.GetKey();
		Outcome.Record = ManifestState(Manifest);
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
	ExpectSame(ReadThroughTree(Text), ReadThroughText(Text), Text);
	const FString FileName = WriteInputFile(Data, Size);
	ExpectSame(ReadManifestThroughTree(Text), LoadManifest(FileName), Text);
	CompareProjectReads(Text, FileName);
	return 0;
}
