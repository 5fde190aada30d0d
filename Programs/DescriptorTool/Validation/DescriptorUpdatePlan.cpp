/*
 * Works out what rewriting a plugin descriptor would do to its bytes, and separately replaces a
 * file's content on disk. PlanPluginUpdate loads and validates the file, runs the engine's update
 * in memory, then compares old and new JSON at each place the loader misreads.
 * WriteDescriptorBytes takes any bytes and knows nothing of the plan, so a caller has to look at
 * bAllowed before handing it NewBytes.
 */
#include "DescriptorUpdatePlan.h"

#include "LocatedJson.h"
#include "ValidationText.h"

#include "Descriptors/PluginDescriptor.h"
#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// The value a JSON pointer names, member names compared ignoring case as the loader does; null when none.
	const FLocatedValue* FindByPointer(const FLocatedValue& Root, const std::string& Pointer)
	{
		// Start skips the leading slash, and an empty pointer yields the root. The <= test lets a
		// trailing slash produce a last, empty step, which can match a member whose key is empty.
		const FLocatedValue* Current = &Root;
		size_t Start = 1;
		while (Current && Start <= Pointer.size() && !Pointer.empty())
		{
			size_t End = Pointer.find('/', Start);
			if (End == std::string::npos)
			{
				End = Pointer.size();
			}
			std::string Step;
			for (size_t Index = Start; Index < End; ++Index)
			{
				if (Pointer[Index] == '~' && Index + 1 < End)
				{
					// Both characters of an escape are consumed at once, so "~01" becomes "~1" and
					// is not unescaped again into a slash.
					Step += Pointer[Index + 1] == '1' ? '/' : '~';
					++Index;
				}
				else
				{
					Step += Pointer[Index];
				}
			}
			const FLocatedValue* Next = nullptr;
			if (Current->Kind == FLocatedValue::EKind::Object)
			{
				for (const FLocatedMember& Member : Current->Members)
				{
					if (ValidationText::FoldCase(Member.Key) == ValidationText::FoldCase(Step))
					{
						// No break here: among duplicate keys, or keys differing only in case, the
						// last one wins.
						Next = &Member.Value;
					}
				}
			}
			else if (Current->Kind == FLocatedValue::EKind::Array && !Step.empty() && Step.find_first_not_of("0123456789") == std::string::npos)
			{
				const size_t Index = std::stoul(Step);
				Next = Index < Current->Items.size() ? &Current->Items[Index] : nullptr;
			}
			Current = Next;
			Start = End + 1;
		}
		return Current;
	}

	// Decodes through FFileHelper, as the planner does for the loader's text, so positions and
	// values are compared on the same decoded text. The parse error is dropped; callers only learn
	// that it failed.
	bool ParseBytes(const TArray<uint8>& Bytes, FLocatedValue& OutRoot)
	{
		std::string Text = FFileHelper::BytesToString(Bytes.GetData(), Bytes.Num()).ToUtf8();
		FLocatedParseError Error;
		return ParseLocatedJson(Text, OutRoot, Error);
	}
}

// Changes nothing on disk. The early returns come before bAllowed is assigned, so bForce cannot
// override a file that fails to load, parse or serialise.
FDescriptorUpdatePlan PlanPluginUpdate(const FString& Path, bool bForce)
{
	FDescriptorUpdatePlan Plan;
	Plan.File = Path;

	FString Reason;
	if (!LoadDescriptorBytes(Path, Plan.OldBytes, Reason))
	{
		TArray<FDescriptorFinding> Findings;
		ValidateDescriptorFile(Path, FDescriptorValidationOptions(), Findings);
		Plan.Findings = Findings;
		return Plan;
	}

	TArray<FDescriptorFinding> Findings;
	ValidateDescriptorFile(Path, FDescriptorValidationOptions(), Findings);
	bool bLoads = true;
	for (const FDescriptorFinding& Finding : Findings)
	{
		bLoads = bLoads && Finding.Code != TEXT("load-failed");
	}

	// The engine's own update, step by step, without the save.
	const FString Text = FFileHelper::BytesToString(Plan.OldBytes.GetData(), Plan.OldBytes.Num());
	FPluginDescriptor Plugin;
	FText Failure;
	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
	if (!bLoads || !Plugin.Read(Text, &Failure) || !FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
	{
		for (const FDescriptorFinding& Finding : Findings)
		{
			if (Finding.Severity == EDescriptorFindingSeverity::Error)
			{
				Plan.Findings.Add(Finding);
			}
		}
		return Plan;
	}
	// Object was parsed from the file's own text and Plugin holds the loader's reading of it; the
	// update is applied to the former, which is then serialised.
	Plugin.UpdateJson(*Object);
	FString NewText;
	{
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&NewText, 0);
		if (!FJsonSerializer::WriteObject(Object.ToSharedRef(), Writer))
		{
			FDescriptorFinding Finding;
			Finding.File = Path;
			Finding.Code = TEXT("write-failed");
			Finding.Message = TEXT("Failed to write plugin descriptor content");
			Plan.Findings.Add(Finding);
			return Plan;
		}
	}
	Plan.NewBytes = FFileHelper::EncodeString(NewText, FFileHelper::EEncodingOptions::AutoDetect);
	// The length test comes first so that memcmp only runs on buffers of equal size.
	Plan.bChanges = Plan.NewBytes.Num() != Plan.OldBytes.Num() ||
		std::memcmp(Plan.NewBytes.GetData(), Plan.OldBytes.GetData(), static_cast<size_t>(Plan.NewBytes.Num())) != 0;

	// Every member the loader misreads must come out of the rewrite as it went in.
	FLocatedValue OldRoot;
	FLocatedValue NewRoot;
	// If either side fails to parse, both lookups below give null and every misread member is
	// reported as a loss.
	const bool bCompared = ParseBytes(Plan.OldBytes, OldRoot) && ParseBytes(Plan.NewBytes, NewRoot);
	for (const FDescriptorFinding& Finding : Findings)
	{
		if (!Finding.bLoaderMisreads)
		{
			continue;
		}
		const std::string Pointer = Finding.Pointer.ToUtf8();
		const FLocatedValue* Before = bCompared ? FindByPointer(OldRoot, Pointer) : nullptr;
		const FLocatedValue* After = bCompared ? FindByPointer(NewRoot, Pointer) : nullptr;
		// The trees are built from decoded text, so equality there proves nothing about the
		// original bytes; this finding is therefore always kept.
		const bool bInvalidText = Finding.Code == TEXT("invalid-utf8");
		if (!bInvalidText && Before && After && LocatedValuesEqual(*Before, *After))
		{
			continue;
		}
		FDescriptorFinding Refusal = Finding;
		// Forcing lowers the severity but still records the loss.
		Refusal.Severity = bForce ? EDescriptorFindingSeverity::Warning : EDescriptorFindingSeverity::Error;
		Refusal.Code = TEXT("update-loses");
		Refusal.Message = FString(After ? TEXT("the rewrite would change this member: ") : TEXT("the rewrite would drop this member: ")) +
			Finding.Message;
		if (bInvalidText)
		{
			Refusal.Message = FString(TEXT("the rewrite would replace the byte: ")) + Finding.Message;
		}
		Plan.Findings.Add(Refusal);
	}
	// Only refusals have been added by this point, not the other validation findings, so those do
	// not block an update.
	Plan.bAllowed = bForce || Plan.Findings.IsEmpty();
	return Plan;
}

// Writes a temporary file beside the target and renames it over the target, so a failure before
// the rename leaves the old content untouched.
bool WriteDescriptorBytes(const FString& Path, const TArray<uint8>& Bytes, FString& OutReason)
{
	const std::string File = Path.ToUtf8();
	const std::string Folder = FPaths::GetPath(FPaths::ConvertRelativePathToFull(Path)).ToUtf8();
	// Write bits count as well as access(): the superuser may write anything,
	// yet a file or folder marked read-only is one its owner wants left alone.
	const auto IsReadOnly = [](const std::string& Name, const struct stat& Info)
	{
		return ::access(Name.c_str(), W_OK) != 0 || (Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
	};
	struct stat Status;
	mode_t Mode = 0644;
	if (::stat(File.c_str(), &Status) == 0)
	{
		if (S_ISDIR(Status.st_mode))
		{
			OutReason = DescribeFileError(Path, EISDIR, true);
			return false;
		}
		// Keeps the permission bits and drops the file type: 0100640 becomes 0640. A new file gets
		// 0644.
		Mode = Status.st_mode & 07777;
		if (IsReadOnly(File, Status))
		{
			OutReason = FString(TEXT("the file is read-only"));
			return false;
		}
	}
	struct stat FolderStatus;
	if (::stat(Folder.c_str(), &FolderStatus) != 0)
	{
		OutReason = DescribeFileError(ValidationText::ToFString(Folder), errno, false);
		return false;
	}
	if (IsReadOnly(Folder, FolderStatus))
	{
		OutReason = ValidationText::ToFString("the folder '" + Folder + "' is read-only");
		return false;
	}
	// It must be in the target's folder, since rename cannot cross file systems. mkstemp fills in
	// the X characters in place, so Temporary then holds the real name.
	std::string Temporary = Folder + "/.descriptortool-XXXXXX";
	const int Descriptor = ::mkstemp(Temporary.data());
	if (Descriptor < 0)
	{
		OutReason = DescribeFileError(Path, errno, true);
		return false;
	}
	// For failures while the descriptor is still open. The error number is passed by value, so
	// close and unlink cannot overwrite it.
	const auto Fail = [&](int ErrorNumber)
	{
		::close(Descriptor);
		::unlink(Temporary.c_str());
		OutReason = DescribeFileError(Path, ErrorNumber, true);
		return false;
	};
	size_t Written = 0;
	while (Written < static_cast<size_t>(Bytes.Num()))
	{
		// A write may be partial: if 4 of 10 bytes are taken, the next call starts at offset 4 and
		// asks for 6.
		const ssize_t Count = ::write(Descriptor, Bytes.GetData() + Written, static_cast<size_t>(Bytes.Num()) - Written);
		if (Count < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return Fail(errno);
		}
		Written += static_cast<size_t>(Count);
	}
	// mkstemp creates the file with mode 0600, so the mode is set before the rename exposes it.
	// Syncing first keeps the new name from pointing at data not yet flushed.
	if (::fchmod(Descriptor, Mode) != 0 || ::fsync(Descriptor) != 0)
	{
		return Fail(errno);
	}
	if (::close(Descriptor) != 0)
	{
		// Saved before unlink, which may set errno itself. Fail is not used from here on because
		// it would close the descriptor a second time.
		const int ErrorNumber = errno;
		::unlink(Temporary.c_str());
		OutReason = DescribeFileError(Path, ErrorNumber, true);
		return false;
	}
	if (::rename(Temporary.c_str(), File.c_str()) != 0)
	{
		const int ErrorNumber = errno;
		::unlink(Temporary.c_str());
		OutReason = DescribeFileError(Path, ErrorNumber, true);
		return false;
	}
	return true;
}
