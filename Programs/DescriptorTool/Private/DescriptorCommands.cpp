// The descriptor commands of DescriptorTool: check, write and update read
// plugin (".kplugin"), project (".kproject") and manifest (".kpluginmanifest")
// files with their own descriptor records, so the answers are exactly those
// the engine gives when it loads the same files. Other files are checked as
// plain JSON documents.

#include "ToolCommand.h"

#include "DescriptorValidation.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"
#include "JsonCommands.h"
#include "Logging/Log.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <cstdio>

namespace DescriptorCommands
{
	int32 RunCheck(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunWrite(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

namespace
{
	enum class EDescriptorKind
	{
		None,
		Plugin,
		Project,
		Manifest,
	};

	EDescriptorKind GetDescriptorKind(const FString& File)
	{
		// File names end in the extension written any way (the engine's file
		// searches ignore case too).
		const FString Extension = FPaths::GetExtension(File, true);
		if (Extension.Equals(FPluginDescriptor::GetFileExtension(), ESearchCase::IgnoreCase))
		{
			return EDescriptorKind::Plugin;
		}
		if (Extension.Equals(TEXT(".") + FProjectDescriptor::GetExtension(), ESearchCase::IgnoreCase))
		{
			return EDescriptorKind::Project;
		}
		if (Extension.Equals(TEXT(".kpluginmanifest"), ESearchCase::IgnoreCase))
		{
			return EDescriptorKind::Manifest;
		}
		return EDescriptorKind::None;
	}

	std::string OkLine(const FToolArgument& File)
	{
		return File.Raw + ": ok\n";
	}

	// The loader's failure text as it gives it, then what it leaves out: the
	// system's reason when the file cannot be read, and the JSON reader's place
	// when a project file does not parse.
	std::string ErrorLine(const FToolArgument& File, const FText& FailReason)
	{
		std::string Line = File.Raw + ": error: " + FailReason.ToString().ToUtf8();
		TArray<uint8> Bytes;
		FString Reason;
		if (!LoadDescriptorBytes(File.Text, Bytes, Reason))
		{
			Line += " (" + Reason.ToUtf8() + ")";
		}
		else if (EDescriptorFileKind::FromPath(File.Text) == EDescriptorFileKind::Project)
		{
			const TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(FFileHelper::BytesToString(Bytes.GetData(), Bytes.Num()));
			TSharedPtr<FJsonObject> Object;
			if (!FJsonSerializer::ReadObject(Reader, Object))
			{
				Line += " (" + Reader->GetErrorText().ToUtf8() + ")";
			}
		}
		return Line + "\n";
	}

	// The absolute folder of a file, which a project is read and written against.
	FString GetAbsoluteFolder(const FString& File)
	{
		return FPaths::GetPath(FPaths::ConvertRelativePathToFull(File));
	}

	// Loads a project the way the engine loads the running project: with the
	// project directory set to the file's folder.
	bool LoadProject(const FToolArgument& File, FProjectDescriptor& OutProject, FText& OutFailReason)
	{
		FPaths::SetProjectDir(GetAbsoluteFolder(File.Text));
		return OutProject.Load(File.Text, OutFailReason);
	}

	bool LoadDescriptor(const FToolArgument& File, EDescriptorKind Kind, FText& OutFailReason)
	{
		switch (Kind)
		{
		case EDescriptorKind::Plugin:
		{
			FPluginDescriptor Plugin;
			return Plugin.Load(File.Text, OutFailReason);
		}
		case EDescriptorKind::Project:
		{
			FProjectDescriptor Project;
			return LoadProject(File, Project, OutFailReason);
		}
		case EDescriptorKind::Manifest:
		{
			FPluginManifest Manifest;
			return Manifest.Load(File.Text, OutFailReason);
		}
		case EDescriptorKind::None:
			break;
		}
		return false;
	}

	int32 UsageError(const char* Command, const char* What)
	{
		std::fprintf(stderr, "DescriptorTool: '%s' takes %s.\n\n", Command, What);
		PrintToolUsage(stderr);
		return EToolExit::Usage;
	}
}

int32 DescriptorCommands::RunCheck(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	bool bAllOk = true;
	for (const FToolArgument& File : Arguments)
	{
		const EDescriptorKind Kind = GetDescriptorKind(File.Text);
		if (Kind == EDescriptorKind::None)
		{
			bAllOk = JsonCommands::RunCheck(TArray<FToolArgument>{File}, Context) == EToolExit::Success && bAllOk;
			continue;
		}
		FText FailReason;
		if (LoadDescriptor(File, Kind, FailReason))
		{
			Context.Write(Context.Out, OkLine(File));
		}
		else
		{
			Context.Write(Context.Out, ErrorLine(File, FailReason));
			bAllOk = false;
		}
	}
	return bAllOk ? EToolExit::Success : EToolExit::Failure;
}

int32 DescriptorCommands::RunWrite(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	const FToolArgument& File = Arguments[0];
	FText FailReason;
	FString Text;
	switch (GetDescriptorKind(File.Text))
	{
	case EDescriptorKind::Plugin:
	{
		FPluginDescriptor Plugin;
		if (!Plugin.Load(File.Text, FailReason))
		{
			Context.Write(Context.Err, ErrorLine(File, FailReason));
			return EToolExit::Failure;
		}
		Plugin.Write(Text);
		break;
	}
	case EDescriptorKind::Project:
	{
		FProjectDescriptor Project;
		if (!LoadProject(File, Project, FailReason))
		{
			Context.Write(Context.Err, ErrorLine(File, FailReason));
			return EToolExit::Failure;
		}
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text, 0);
		Project.Write(*Writer, GetAbsoluteFolder(File.Text));
		Writer->FinishWriter();
		break;
	}
	case EDescriptorKind::Manifest:
	case EDescriptorKind::None:
		return UsageError("write", "a .kplugin or .kproject file");
	}
	Context.Write(Context.Out, Text);
	return EToolExit::Success;
}
