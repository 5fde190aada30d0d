// validate, update and schema: the commands built on the validation library.

#include "ToolCommand.h"

#include "DescriptorSchema.h"
#include "DescriptorUpdatePlan.h"
#include "DescriptorValidation.h"
#include "Misc/Paths.h"

namespace ValidateCommands
{
	// The three commands share one shape: sort the arguments, refuse a wrong command line with the
	// usage status, then leave the real work to the validation library and print what it returns.
	// RunValidate reads and reports. RunUpdate plans the rewrite of every file first and starts
	// writing only when all plans are allowed, undoing earlier writes if a later one fails.
	// RunSchema prints text for a named format.
	int32 RunValidate(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunUpdate(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
	int32 RunSchema(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

namespace
{
	// The value of "-name=VALUE" or "--name=VALUE"; false when the argument is another.
	bool TakeOption(const FToolArgument& Argument, const char* Name, FString& OutValue)
	{
		// For "-project=Game.kproject" the prefix "-project=" is cut off and "Game.kproject"
		// remains. An option given without '=' matches neither form, so SplitArguments reports it
		// as unknown.
		for (const std::string& Prefix : {std::string("-") + Name + "=", std::string("--") + Name + "="})
		{
			if (Argument.Raw.compare(0, Prefix.size(), Prefix) == 0)
			{
				const std::string Value = Argument.Raw.substr(Prefix.size());
				OutValue = FString::FromUtf8(Value.data(), static_cast<int64>(Value.size()));
				return true;
			}
		}
		return false;
	}

	bool IsOption(const FToolArgument& Argument)
	{
		// A lone "-" is not an option here and ends up among the files.
		return Argument.Raw.size() > 1 && Argument.Raw[0] == '-';
	}

	// Splits a command's arguments into options, each offered to TakeFlag (true
	// when it is one of the command's), and files. The usage status, after the
	// usage text, for an unknown option or no file; the success status otherwise.
	template <typename FlagFunction>
	int32 SplitArguments(const FToolCommand& Command, const TArray<FToolArgument>& Arguments, FlagFunction&& TakeFlag,
		TArray<FToolArgument>& OutFiles)
	{
		for (const FToolArgument& Argument : Arguments)
		{
			// The command sees the argument first, since its own flags also start with '-' and
			// would otherwise be refused below. Flags and files may be mixed in any order.
			if (TakeFlag(Argument))
			{
				continue;
			}
			if (IsOption(Argument))
			{
				return CommandUsageError(Command, "unknown option '" + Argument.Raw + "'");
			}
			OutFiles.Add(Argument);
		}
		// OutFiles is meant for use only after Success; on an unknown option it may hold just the
		// files seen so far.
		return OutFiles.IsEmpty() ? CommandUsageError(Command, "no file given") : EToolExit::Success;
	}

	void PrintFindings(const FToolContext& Context, std::FILE* Stream, const TArray<FDescriptorFinding>& Findings, bool bJson)
	{
		for (const FDescriptorFinding& Finding : Findings)
		{
			// One finding makes one line, in JSON as well, so the output is a sequence of objects
			// and not one array.
			Context.Write(Stream, (bJson ? FormatDescriptorFindingJson(Finding) : FormatDescriptorFinding(Finding)) + TEXT("\n"));
		}
	}
}

int32 ValidateCommands::RunValidate(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	const FToolCommand& Command = *FindToolCommand("validate");
	FDescriptorValidationOptions Options;
	bool bJson = false;
	TArray<FToolArgument> Files;
	// The lambda stores what it recognises in Options and bJson by reference, and its false return
	// marks the argument as a file or an unknown option.
	const int32 Status = SplitArguments(Command, Arguments, [&](const FToolArgument& Argument)
	{
		FString Value;
		if (Argument.Raw == "--json")
		{
			bJson = true;
		}
		else if (Argument.Raw == "--strict")
		{
			Options.bStrict = true;
		}
		else if (TakeOption(Argument, "enginedir", Value))
		{
			// Made absolute here, so the checks below and their messages use the full path.
			Options.EngineDir = FPaths::ConvertRelativePathToFull(Value);
		}
		else if (TakeOption(Argument, "project", Value))
		{
			Options.ProjectFile = FPaths::ConvertRelativePathToFull(Value);
		}
		else
		{
			return false;
		}
		return true;
	}, Files);
	if (Status != EToolExit::Success)
	{
		return Status;
	}
	// References are checked against these folders: a mistyped one would make every plugin look missing.
	if (!Options.EngineDir.IsEmpty() && !FPaths::DirectoryExists(Options.EngineDir))
	{
		return CommandUsageError(Command, "-enginedir=" + Options.EngineDir.ToUtf8() + " is not a folder");
	}
	if (!Options.ProjectFile.IsEmpty() && !FPaths::FileExists(Options.ProjectFile))
	{
		return CommandUsageError(Command, "-project=" + Options.ProjectFile.ToUtf8() + " is not a file");
	}

	bool bAllPass = true;
	for (const FToolArgument& File : Files)
	{
		TArray<FDescriptorFinding> Findings;
		if (EDescriptorFileKind::FromPath(File.Text) == EDescriptorFileKind::None)
		{
			// A wrong file type is reported as a finding, not as a usage error, so it is printed
			// in the chosen format and the files after it are still validated.
			FDescriptorFinding Finding;
			Finding.File = File.Text;
			Finding.Code = TEXT("not-a-descriptor");
			Finding.Message = TEXT("not a descriptor file (.kplugin, .kproject or .kpluginmanifest)");
			Findings.Add(Finding);
		}
		else
		{
			ValidateDescriptorFile(File.Text, Options, Findings);
		}
		PrintFindings(Context, Context.Out, Findings, bJson);
		// One failing file settles the exit status, but the loop goes on so that the others are
		// reported too. Warnings count against a file only under --strict.
		bAllPass = DescriptorFindingsPass(Findings, Options.bStrict) && bAllPass;
	}
	return bAllPass ? EToolExit::Success : EToolExit::Failure;
}

int32 ValidateCommands::RunUpdate(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	const FToolCommand& Command = *FindToolCommand("update");
	bool bForce = false;
	TArray<FToolArgument> Files;
	const int32 Status = SplitArguments(Command, Arguments, [&bForce](const FToolArgument& Argument)
	{
		// The || keeps an earlier --force in effect when later arguments are looked at.
		bForce = bForce || Argument.Raw == "--force";
		return Argument.Raw == "--force";
	}, Files);
	if (Status != EToolExit::Success)
	{
		return Status;
	}
	for (const FToolArgument& File : Files)
	{
		// All names are tested before any plan is made, so one wrong file type ends the command
		// with nothing read or written.
		if (EDescriptorFileKind::FromPath(File.Text) != EDescriptorFileKind::Plugin)
		{
			return CommandUsageError(Command, "'" + File.Raw + "' is not a .kplugin file");
		}
	}

	// Every file is worked out before any is written, so a refusal anywhere leaves them all as they were.
	TArray<FDescriptorUpdatePlan> Plans;
	bool bAllAllowed = true;
	for (const FToolArgument& File : Files)
	{
		FDescriptorUpdatePlan& Plan = Plans.Emplace_GetRef(PlanPluginUpdate(File.Text, bForce));
		// Findings go to standard error because standard output carries one result line per file.
		PrintFindings(Context, Context.Err, Plan.Findings, false);
		bAllAllowed = bAllAllowed && Plan.bAllowed;
	}
	if (!bAllAllowed)
	{
		for (const FDescriptorUpdatePlan& Plan : Plans)
		{
			// This reason stands for files that were fine themselves but were held back by
			// another. For a refused plan, empty NewBytes means the file did not load, while
			// filled NewBytes means the rewrite exists but would lose data.
			FString Why = TEXT("nothing was written");
			if (!Plan.bAllowed)
			{
				Why = Plan.NewBytes.IsEmpty() ? FString(TEXT("it does not load")) :
					FString(TEXT("the rewrite would lose members the loader cannot read; --force rewrites it anyway"));
			}
			Context.Write(Context.Out, Plan.File + TEXT(": left alone (") + Why + TEXT(")\n"));
		}
		return EToolExit::Failure;
	}

	for (int32 Index = 0; Index < Plans.Num(); ++Index)
	{
		const FDescriptorUpdatePlan& Plan = Plans[Index];
		// Unchanged files are not touched, and so need no undoing later.
		if (!Plan.bChanges)
		{
			continue;
		}
		FString Reason;
		if (WriteDescriptorBytes(Plan.File, Plan.NewBytes, Reason))
		{
			continue;
		}
		Context.Write(Context.Err, Plan.File + TEXT(": error: Failed to write plugin descriptor file '") + Plan.File +
			TEXT("'. Perhaps the file is Read-Only? (") + Reason + TEXT(")\n"));
		// Put back the files already written, so a failed update changes none.
		for (int32 Written = 0; Written < Index; ++Written)
		{
			FString Ignored;
			// Only files before Index were written, and of those only the ones with changes. If
			// the third of three files fails, Index is 2 and files 0 and 1 get their OldBytes
			// back.
			if (Plans[Written].bChanges)
			{
				WriteDescriptorBytes(Plans[Written].File, Plans[Written].OldBytes, Ignored);
			}
		}
		for (const FDescriptorUpdatePlan& Other : Plans)
		{
			Context.Write(Context.Out, Other.File + TEXT(": left alone (nothing was written)\n"));
		}
		return EToolExit::Failure;
	}
	// Results are printed after the last write succeeded, so "rewritten" is not announced for a
	// file that is then put back.
	for (const FDescriptorUpdatePlan& Plan : Plans)
	{
		Context.Write(Context.Out, Plan.File + (Plan.bChanges ? TEXT(": rewritten\n") : TEXT(": unchanged\n")));
	}
	return EToolExit::Success;
}

int32 ValidateCommands::RunSchema(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	// "reference" is handled here, and other words go to PrintSchema, where empty text means an
	// unknown format. Arguments[0] relies on the table entry requiring at least one argument,
	// which main enforces before the call.
	const std::string Schema =
		Arguments[0].Raw == "reference" ? DescriptorSchema::PrintReference() : DescriptorSchema::PrintSchema(Arguments[0].Raw);
	if (Schema.empty())
	{
		return CommandUsageError(*FindToolCommand("schema"), "no format '" + Arguments[0].Raw + "'; plugin, project, manifest or reference");
	}
	Context.Write(Context.Out, Schema);
	return EToolExit::Success;
}
