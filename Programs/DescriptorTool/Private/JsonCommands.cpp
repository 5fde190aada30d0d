// check and format: read descriptor files as JSON documents and print them.

#include "JsonCommands.h"

#include "Descriptors/DescriptorJson.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonSerializer.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
	struct FLoadedDocument
	{
		TSharedPtr<FJsonObject> Object;
		// Empty when the file was read as an object document. A well-formed
		// root array is a failure with the reader's (empty) error text.
		bool bOk = false;
		FString Error;
	};

	// Why a file cannot be loaded, in words of the file system.
	FString DescribeLoadFailure(const FToolArgument& File)
	{
		struct stat Status;
		if (::stat(File.Raw.c_str(), &Status) != 0)
		{
			return FString::Printf(TEXT("Failed to open file (%hs)"), std::strerror(errno));
		}
		if (S_ISDIR(Status.st_mode))
		{
			return TEXT("Failed to open file (it is a directory)");
		}
		if (!S_ISREG(Status.st_mode))
		{
			return TEXT("Failed to open file (it is not a regular file)");
		}
		return TEXT("Failed to open file");
	}

	FLoadedDocument LoadDocument(const FToolArgument& File)
	{
		FLoadedDocument Result;
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *File.Text))
		{
			Result.Error = DescribeLoadFailure(File);
			return Result;
		}
		const TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(Text);
		Result.bOk = FJsonSerializer::ReadObject(Reader, Result.Object);
		if (!Result.bOk)
		{
			Result.Error = Reader->GetErrorText();
		}
		return Result;
	}

	std::string CheckLine(const FToolArgument& File, const FLoadedDocument& Document)
	{
		if (Document.bOk)
		{
			return File.Raw + ": ok\n";
		}
		return File.Raw + ": error: " + Document.Error.ToUtf8() + "\n";
	}
}

int32 JsonCommands::RunCheck(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	bool bAllOk = true;
	for (const FToolArgument& File : Arguments)
	{
		const FLoadedDocument Document = LoadDocument(File);
		Context.Write(Context.Out, CheckLine(File, Document));
		bAllOk = bAllOk && Document.bOk;
	}
	return bAllOk ? EToolExit::Success : EToolExit::Failure;
}

int32 JsonCommands::RunFormat(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	const FToolArgument& File = Arguments[0];
	const FLoadedDocument Document = LoadDocument(File);
	if (!Document.bOk)
	{
		Context.Write(Context.Err, CheckLine(File, Document));
		return EToolExit::Failure;
	}
	FString Text;
	const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
	// Deep nesting makes the layout's indentation grow with the square of the
	// depth: past the budget the tool says so instead of exhausting memory.
	Writer->SetBudget(DescriptorJson::MaxWrittenUnits);
	if (!FJsonSerializer::WriteObject(Document.Object.ToSharedRef(), Writer))
	{
		Context.Write(Context.Err, File.Raw + FString::Printf(TEXT(": error: the formatted text would pass %lld characters (nesting too deep)\n"),
			static_cast<long long>(DescriptorJson::MaxWrittenUnits)).ToUtf8());
		return EToolExit::Failure;
	}
	Context.Write(Context.Out, Text);
	return EToolExit::Success;
}
