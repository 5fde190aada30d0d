// Fuzz target for reading project descriptors: arbitrary bytes read as a
// project's root object. A failure says why; a project that reads writes a
// text that reads back, and from then on reading and writing change nothing.

#include "DescriptorFuzzing.h"

#include "Descriptors/ProjectDescriptor.h"
#include "Serialization/JsonWriter.h"

using namespace DescriptorFuzzing;

namespace
{
	const FString ProjectDirectory(TEXT("/fuzz/Project"));

	FString WriteProject(const FProjectDescriptor& Project)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
		Project.Write(*Writer, ProjectDirectory);
		Writer->FinishWriter();
		return Text;
	}

	FProjectDescriptor ReadBack(const FString& Text)
	{
		const TSharedPtr<FJsonObject> Object = ParseObject(Text);
		if (!Object)
		{
			Fail("written project text does not parse", Text);
		}
		FProjectDescriptor Project;
		FText FailReason;
		if (!Project.Read(*Object, ProjectDirectory, FailReason))
		{
			Fail("written project does not read back", FailReason.ToString() + TEXT("\n") + Text);
		}
		return Project;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(DecodeInput(Data, Size));
	if (!Object)
	{
		return 0;
	}
	FProjectDescriptor Project;
	FText FailReason;
	if (!Project.Read(*Object, ProjectDirectory, FailReason))
	{
		if (FailReason.IsEmpty())
		{
			Fail("a failed project read gave no reason");
		}
		return 0;
	}
	const FString First = WriteProject(Project);
	const FString Second = WriteProject(ReadBack(First));
	if (!Same(WriteProject(ReadBack(Second)), Second))
	{
		Fail("project text keeps changing on reading and writing", First + TEXT("\n----\n") + Second);
	}
	return 0;
}
