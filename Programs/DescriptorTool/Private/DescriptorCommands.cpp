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

	bool LoadDescriptor(const FToolArgument& File, EDescriptorFileKind::Type Kind, FText& OutFailReason)
	{
		switch (Kind)
		{
		case EDescriptorFileKind::Plugin:
		{
			FPluginDescriptor Plugin;
			return Plugin.Load(File.Text, OutFailReason);
		}
		case EDescriptorFileKind::Project:
		{
			FProjectDescriptor Project;
			return LoadProject(File, Project, OutFailReason);
		}
		case EDescriptorFileKind::Manifest:
		{
			FPluginManifest Manifest;
			return Manifest.Load(File.Text, OutFailReason);
		}
		case EDescriptorFileKind::None:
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
		const EDescriptorFileKind::Type Kind = EDescriptorFileKind::FromPath(File.Text);
		if (Kind == EDescriptorFileKind::None)
		{
			bAllOk = JsonCommands::RunCheck(TArray<FToolArgument>{File}, Context) == EToolExit::Success && bAllOk;
			continue;
		}
		FText FailReason;
		if (LoadDescriptor(File, Kind, FailReason))
		{
			Context.Write(Context.Out, OkLine(File));
			// "ok" is the loader's answer; what it let through silently is validate's, pointed at here.
			TArray<FDescriptorFinding> Findings;
			if (!ValidateDescriptorFile(File.Text, FDescriptorValidationOptions(), Findings))
			{
				int32 Errors = 0;
				for (const FDescriptorFinding& Finding : Findings)
				{
					Errors += Finding.Severity == EDescriptorFindingSeverity::Error ? 1 : 0;
				}
				Context.Write(Context.Err, File.Raw + ": note: the loader reads it, but validate finds " + std::to_string(Errors) +
					(Errors == 1 ? " error" : " errors") + " in it: DescriptorTool validate " + File.Raw + "\n");
			}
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
	switch (EDescriptorFileKind::FromPath(File.Text))
	{
	case EDescriptorFileKind::Plugin:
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
	case EDescriptorFileKind::Project:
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
	case EDescriptorFileKind::Manifest:
	case EDescriptorFileKind::None:
		return UsageError("write", "a .kplugin or .kproject file");
	}
	Context.Write(Context.Out, Text);
	return EToolExit::Success;
}
