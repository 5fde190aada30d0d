// Validation of descriptor files: the loader's reading, then the checks of
// the member tables against a copy of the document that knows where each
// value stands.

#include "DescriptorValidation.h"

#include "DescriptorSchema.h"
#include "LocatedJson.h"
#include "ValidationText.h"

#include "Descriptors/DescriptorJson.h"
#include "Descriptors/HostType.h"
#include "Descriptors/PluginDescriptor.h"
#include "Descriptors/PluginManifest.h"
#include "Descriptors/ProjectDescriptor.h"
#include "Dom/JsonObject.h"
#include "Misc/BuildTypes.h"
#include "Misc/DataDrivenPlatformInfoRegistry.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	using EKind = EDescriptorMemberKind::Type;
	using ESet = EDescriptorValueSet::Type;
	using ESeverity = EDescriptorFindingSeverity::Type;

	// A finding while the document is walked, with what placing the loader's
	// own failure needs.
	struct FPendingFinding
	{
		FDescriptorFinding Finding;
		// The loader fails on this mistake.
		bool bLoadFatal = false;
		// The text the loader's message would quote for it ("" when none).
		std::string Subject;
	};

	// One plugin reference that CheckRecordRules found switched on, kept until the whole document
	// is walked. CheckPluginReferences then compares the collected names with the plugins on disk,
	// so the folders are scanned once per document rather than once per reference.
	struct FPluginReferenceToCheck
	{
		// Copied out of the located document, as are the pointer and position below, so the entry
		// holds no pointer into the tree.
		std::string Name;
		std::string Pointer;
		int32 Line = 1;
		int32 Column = 1;
		bool bOptional = false;
	};

	// The state shared by one validation run. The checker appends findings and references while it
	// walks the tree; CheckPluginReferences, PlaceLoaderFailure and the final sort then work on
	// the same lists. Findings stand in the order the checks made them until
	// ValidateDescriptorBytes sorts them.
	struct FCheckContext
	{
		FString File;
		std::vector<FPendingFinding> Findings;
		std::vector<FPluginReferenceToCheck> References;

		// Appends a finding and returns it, so the caller can set bLoadFatal, Subject or
		// bLoaderMisreads, which start out unset here. The reference points into a vector that may
		// reallocate: use it before the next Add and do not keep it.
		FPendingFinding& Add(ESeverity Severity, const char* Code, int32 Line, int32 Column, const std::string& Pointer,
			const std::string& Message)
		{
			FPendingFinding& Pending = Findings.emplace_back();
			Pending.Finding.File = File;
			Pending.Finding.Line = Line;
			Pending.Finding.Column = Column;
			Pending.Finding.Pointer = ValidationText::ToFString(Pointer);
			Pending.Finding.Severity = Severity;
			Pending.Finding.Code = ValidationText::ToFString(Code);
			Pending.Finding.Message = ValidationText::ToFString(Message);
			return Pending;
		}

		FPendingFinding& Add(ESeverity Severity, const char* Code, const FLocatedValue& At, const std::string& Pointer,
			const std::string& Message)
		{
			return Add(Severity, Code, At.Line, At.Column, Pointer, Message);
		}
	};

	// The quoting is more than decoration: PlaceLoaderFailure searches the loader's message for
	// Quote(Subject), so these must stay the quote marks the loader puts round a rejected value.
	// With other marks that search would miss and the failure would go to the first fatal finding
	// instead.
	std::string Quote(const std::string& Text)
	{
		return "'" + Text + "'";
	}

	// Returns a fragment to append to a message, starting with its own "; ", or an empty string
	// when no candidate is near. CheckMember also uses the empty result to choose between a
	// warning and a note.
	std::string DidYouMean(const std::string& Text, const std::vector<std::string>& Candidates)
	{
		const std::string Near = ValidationText::FindNearMiss(Text, Candidates);
		return Near.empty() ? std::string() : "; did you mean " + Quote(Near) + "?";
	}

	// The value of a string the way the loader's typed number read takes it: its leading decimal digits.
	long long LeadingDigits(const std::string& Text)
	{
		// Leading blanks and one sign are skipped, then digits are taken until the first other
		// character: " -12abc" gives -12, and "abc" or an empty string gives 0.
		size_t Index = 0;
		while (Index < Text.size() && (Text[Index] == ' ' || Text[Index] == '\t'))
		{
			++Index;
		}
		bool bNegative = false;
		if (Index < Text.size() && (Text[Index] == '-' || Text[Index] == '+'))
		{
			bNegative = Text[Index] == '-';
			++Index;
		}
		long long Value = 0;
		// The bound on Value stops the loop after at most 12 significant digits, so a long digit
		// string cannot overflow: "123456789012345" stops at 123456789012. That is already far
		// outside the 32-bit and version ranges, so the remaining digits would change no decision.
		for (; Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9' && Value < 100000000000LL; ++Index)
		{
			Value = Value * 10 + (Text[Index] - '0');
		}
		return bNegative ? -Value : Value;
	}

	// A sign, a blank, a decimal point or an empty string makes this false. CheckInteger relies on
	// that to send such text through LeadingDigits, where the message can show what number comes
	// out.
	bool IsAllDigits(const std::string& Text)
	{
		if (Text.empty())
		{
			return false;
		}
		for (const char Character : Text)
		{
			if (Character < '0' || Character > '9')
			{
				return false;
			}
		}
		return true;
	}

	// How the loader's typed boolean read takes a string.
	bool StringAsBoolean(const std::string& Text)
	{
		return FString(ValidationText::ToFString(Text)).ToBool();
	}

	// The wording is made to follow "is not a" or "naming a", and to stand before "names" in list
	// messages. A new value set needs a singular phrase here, or messages fall back to plain
	// "value".
	std::string DescribeValueSet(ESet Values)
	{
		switch (Values)
		{
		case ESet::HostType: return "host type";
		case ESet::LoadingPhase: return "loading phase";
		case ESet::LoadingPolicy: return "loading policy";
		case ESet::MirelScope: return "scope";
		case ESet::TargetType: return "target type";
		case ESet::Configuration: return "build configuration";
		case ESet::Platform: return "platform this build knows";
		case ESet::None: break;
		}
		return "value";
	}

	// Builds all the value sets on first use and keeps them for the life of the process, so
	// CheckEnumText can hold a reference to the list.
	const std::vector<std::string>& GetCachedValueSet(ESet Values)
	{
		static const std::vector<std::vector<std::string>> Sets = []()
		{
			std::vector<std::vector<std::string>> Result;
			// The position in Sets is the numeric value of the enumerator, so Platform has to
			// remain the last one. An enumerator added after it would not be cached, and the
			// lookup below would read past the end.
			for (int32 Index = 0; Index <= static_cast<int32>(ESet::Platform); ++Index)
			{
				Result.push_back(DescriptorSchema::GetValueSet(static_cast<ESet>(Index)));
			}
			return Result;
		}();
		return Sets[static_cast<size_t>(Values)];
	}

	std::vector<std::string> GetMemberKeys(const FDescriptorRecordSchema& Record)
	{
		std::vector<std::string> Keys;
		for (const FDescriptorMemberSchema& Member : Record.Members)
		{
			Keys.push_back(Member.Key);
		}
		return Keys;
	}

	// Walks a located document side by side with the member tables and writes what it finds to the
	// context. CheckRecord handles an object, CheckMember one member of it, and CheckValue the
	// value by its schema kind, coming back to CheckRecord for nested objects. It changes nothing
	// in the document and does not run the loader; it predicts what the loader does, and marks
	// with bLoadFatal the mistakes expected to make loading fail.
	class FDocumentChecker
	{
	public:
		explicit FDocumentChecker(FCheckContext& InContext) : Context(InContext) {}

		void CheckRecord(const FLocatedValue& Object, const FDescriptorRecordSchema& Record, const std::string& Pointer)
		{
			// Nested records come back through here while the outer object is still being walked.
			// The outer record is put back afterwards because its remaining members still need
			// their own bExactScalars setting and the plugin-record test in CheckNumberRange.
			const FDescriptorRecordSchema* const OuterRecord = CurrentRecord;
			CurrentRecord = &Record;
			CheckRecordMembers(Object, Record, Pointer);
			CurrentRecord = OuterRecord;
		}

	private:
		FCheckContext& Context;
		const FDescriptorRecordSchema* CurrentRecord = nullptr;

		void CheckRecordMembers(const FLocatedValue& Object, const FDescriptorRecordSchema& Record, const std::string& Pointer)
		{
			// The member the loader reads for each name: the last one (one pass, so large objects stay linear).
			std::unordered_map<std::string, const FLocatedMember*> LastByName;
			for (const FLocatedMember& Member : Object.Members)
			{
				// Later members overwrite earlier ones, which leaves the last of each name. The
				// stored pointers go into Object.Members, which stays unchanged during the walk.
				LastByName[ValidationText::FoldCase(Member.Key)] = &Member;
			}
			std::unordered_set<std::string> SeenKeys;
			for (size_t Index = 0; Index < Object.Members.size(); ++Index)
			{
				const FLocatedMember& Member = Object.Members[Index];
				const std::string MemberPointer = Pointer + "/" + ValidationText::EscapePointer(Member.Key);
				const std::string Folded = ValidationText::FoldCase(Member.Key);
				// Names are compared with case folded, so {"Name": "A", "name": "B"} is one member
				// given twice. The first turn reports the duplicate at "Name" and checks the value
				// "B"; the second turn stops here. Three copies therefore still give one duplicate
				// warning, and a value is not checked twice.
				if (!SeenKeys.insert(Folded).second)
				{
					continue;
				}
				const FLocatedMember* Last = LastByName[Folded];
				if (Last != &Member)
				{
					Context.Add(ESeverity::Warning, "duplicate-member", Member.Line, Member.Column, MemberPointer,
						"member " + Quote(Member.Key) + " appears more than once; the loader reads only the last one")
						.Finding.bLoaderMisreads = true;
				}
				// The last copy is what gets checked, so its own spelling goes into the pointer.
				// In the example of "Name" and "name" the findings on the value point to "/name",
				// while the duplicate warning points to "/Name".
				CheckMember(Object, Record, *Last, Pointer + "/" + ValidationText::EscapePointer(Last->Key));
			}

			for (const FDescriptorMemberSchema& Schema : Record.Members)
			{
				// Presence alone counts here. A required member whose value is null or of the
				// wrong kind is not missing; CheckValue has already reported it in the loop above.
				if (Schema.bRequired && !FindLastMember(Object, Schema.Key))
				{
					FPendingFinding& Pending = Context.Add(ESeverity::Error, "missing-member", Object, Pointer,
						"missing required member " + Quote(Schema.Key));
					Pending.bLoadFatal = true;
				}
			}
			// Each list holds keys that can stand in for one another, and one of them is enough.
			// The first key is the one named in the message, so the preferred spelling belongs at
			// the front of the list.
			for (const std::vector<const char*>& Alternatives : Record.RequiredOneOf)
			{
				bool bAny = false;
				for (const char* Key : Alternatives)
				{
					bAny = bAny || FindLastMember(Object, Key);
				}
				if (!bAny)
				{
					Context.Add(ESeverity::Error, "missing-member", Object, Pointer, "missing required member " + Quote(Alternatives[0]))
						.bLoadFatal = true;
				}
			}
			CheckRecordRules(Object, Record, Pointer);
		}

		// Finds a member the way the loop in CheckRecordMembers does: case folded, last copy wins.
		// It scans the whole object, so it suits lookups for the fixed keys of a schema and not
		// one lookup per document member. Null means absent; a member holding a JSON null is still
		// returned.
		static const FLocatedMember* FindLastMember(const FLocatedValue& Object, const std::string& Key)
		{
			const std::string Folded = ValidationText::FoldCase(Key);
			const FLocatedMember* Found = nullptr;
			for (const FLocatedMember& Member : Object.Members)
			{
				if (ValidationText::FoldCase(Member.Key) == Folded)
				{
					Found = &Member;
				}
			}
			return Found;
		}

		void CheckMember(const FLocatedValue& Object, const FDescriptorRecordSchema& Record, const FLocatedMember& Member,
			const std::string& Pointer)
		{
			const FDescriptorMemberSchema* Schema = Record.FindMember(Member.Key);
			if (!Schema)
			{
				// A close match to a known key is probably a typing mistake and earns a warning. A
				// name that resembles nothing is taken as somebody's own member and gets a note,
				// which does not fail validation even in strict mode.
				const std::string Hint = DidYouMean(Member.Key, GetMemberKeys(Record));
				if (!Hint.empty())
				{
					Context.Add(ESeverity::Warning, "unknown-member", Member.Line, Member.Column, Pointer,
						"unknown member " + Quote(Member.Key) + Hint);
				}
				else
				{
					Context.Add(ESeverity::Note, "unknown-member", Member.Line, Member.Column, Pointer,
						"member " + Quote(Member.Key) + " is not one the loader reads; update keeps it");
				}
				return;
			}
			if (Member.Key != Schema->Key)
			{
				Context.Add(ESeverity::Warning, "letter-case", Member.Line, Member.Column, Pointer,
					"member " + Quote(Member.Key) + " is read as " + Quote(Schema->Key) + "; write it that way");
			}
			if (Schema->CurrentKey)
			{
				const FLocatedMember* Current = FindLastMember(Object, Schema->CurrentKey);
				// A current key holding null counts as absent, so the legacy key is then described
				// as the one in use. With {"old": [..], "new": null} the advice is to rename; with
				// "new" holding a list it is to remove the old key.
				if (Current && Current->Value.Kind != FLocatedValue::EKind::Null)
				{
					Context.Add(ESeverity::Warning, "legacy-key", Member.Line, Member.Column, Pointer,
						"legacy key " + Quote(Member.Key) + " is ignored because " + Quote(Schema->CurrentKey) +
							" is present; remove it")
						.Finding.bLoaderMisreads = true;
				}
				else
				{
					// The one legacy key that is not a renamed list: it stands for an entry of one.
					const bool bProgramFlag = std::string(Schema->Key) == "CanBeUsedWithKarvexHeaderTool";
					Context.Add(ESeverity::Warning, "legacy-key", Member.Line, Member.Column, Pointer,
						Quote(Member.Key) + " is a legacy key; " +
							(bProgramFlag ? "list \"KarvexHeaderTool\" under " + Quote(Schema->CurrentKey) + " instead"
										  : "write " + Quote(Schema->CurrentKey) + " instead"));
				}
			}
			// Reached for legacy and wrongly cased keys too, so a bad value under such a key is
			// reported in addition to the warning on its name.
			CheckValue(Member.Value, *Schema, Pointer);
		}

		// Shared form of the kind mismatch: what was expected, what stands there, and what the
		// loader makes of it. It leaves bLoadFatal unset; callers that know the load fails set it
		// on the finding just added, through Context.Findings.back() or MarkFatalIfRequired.
		void WrongKind(const FLocatedValue& Value, const std::string& Pointer, const std::string& What, const std::string& Expected,
			const std::string& Consequence, ESeverity Severity = ESeverity::Error)
		{
			Context.Add(Severity, "wrong-kind", Value, Pointer,
				Quote(What) + " should be " + Expected + ", not " + DescribeLocatedKind(Value.Kind) + "; " + Consequence)
				.Finding.bLoaderMisreads = true;
		}

		// Separates the kinds that have no text form from booleans, numbers and strings. Callers
		// test it before ScalarText, which would have nothing useful to give for an array, object
		// or null.
		static bool IsContainerOrNull(const FLocatedValue& Value)
		{
			return Value.Kind == FLocatedValue::EKind::Null || Value.Kind == FLocatedValue::EKind::Array ||
				Value.Kind == FLocatedValue::EKind::Object;
		}

		void CheckValue(const FLocatedValue& Value, const FDescriptorMemberSchema& Schema, const std::string& Pointer)
		{
			using EJ = FLocatedValue::EKind;
			const std::string Key = Schema.Key;
			switch (Schema.Kind)
			{
			case EKind::String:
				if (Value.Kind == EJ::String)
				{
					return;
				}
				if (IsContainerOrNull(Value))
				{
					WrongKind(Value, Pointer, Key, "a string", "the loader ignores it");
					MarkFatalIfRequired(Schema);
				}
				else if (CurrentRecord && CurrentRecord->bExactScalars)
				{
					WrongKind(Value, Pointer, Key, "a string", Schema.bRequired ? "the loader rejects the entry" : "the loader ignores it");
					MarkFatalIfRequired(Schema);
				}
				else
				{
					WrongKind(Value, Pointer, Key, "a string", "the loader reads it as the text \"" + ScalarText(Value) + "\"",
						ESeverity::Warning);
					MarkFatalIfRequired(Schema);
				}
				return;
			case EKind::Integer:
			case EKind::UnsignedDigits:
				CheckInteger(Value, Schema, Pointer);
				return;
			case EKind::Boolean:
				CheckBoolean(Value, Schema, Pointer);
				return;
			case EKind::StringArray:
			case EKind::EnumArray:
				CheckStringList(Value, Schema, Pointer);
				return;
			case EKind::EnumString:
				if (Value.Kind != EJ::String)
				{
					WrongKind(Value, Pointer, Key, "a string naming a " + DescribeValueSet(Schema.Values),
						Schema.bRequired ? "the loader rejects the entry" : "the loader ignores it");
					MarkFatalIfRequired(Schema);
					return;
				}
				CheckEnumText(Value, Schema.Values, Pointer, Key, true);
				return;
			case EKind::RecordArray:
				if (Value.Kind != EJ::Array)
				{
					WrongKind(Value, Pointer, Key, "an array of objects", "the loader ignores it");
					return;
				}
				for (size_t Index = 0; Index < Value.Items.size(); ++Index)
				{
					const FLocatedValue& Item = Value.Items[Index];
					const std::string ItemPointer = Pointer + "/" + std::to_string(Index);
					if (Item.Kind == EJ::Object)
					{
						// The element is checked against the record type of the list, and the
						// index becomes part of the pointer: the second element of "Modules" is
						// reported under "/Modules/1".
						CheckRecord(Item, *Schema.Record, ItemPointer);
						continue;
					}
					// Plugin references skip other values; the other lists refuse them.
					const bool bSkipped = std::string(Schema.Record->Name) == "PluginReference";
					FPendingFinding& Pending = Context.Add(ESeverity::Error, "wrong-kind", Item, ItemPointer,
						"an element of " + Quote(Key) + " should be an object, not " + DescribeLocatedKind(Item.Kind) + "; " +
							(bSkipped ? "the loader skips it" : "the loader rejects the list"));
					Pending.Finding.bLoaderMisreads = true;
					Pending.bLoadFatal = !bSkipped;
				}
				return;
			case EKind::Record:
				if (Value.Kind != EJ::Object)
				{
					WrongKind(Value, Pointer, Key, "an object", "the loader rejects it");
					// An object member of the wrong kind fails the load whether or not the schema
					// calls it required, hence the forced flag.
					MarkFatalIfRequired(Schema, true);
					return;
				}
				CheckRecord(Value, *Schema.Record, Pointer);
				return;
			case EKind::BuildSteps:
				CheckBuildSteps(Value, Key, Pointer);
				return;
			}
		}

		// Acts on the last finding in the context, so it must directly follow the call that added
		// it, with no other Add between. It also raises a warning to an error, because a mistake
		// that stops the load cannot pass as a warning.
		void MarkFatalIfRequired(const FDescriptorMemberSchema& Schema, bool bAlways = false)
		{
			if (Schema.bRequired || bAlways)
			{
				Context.Findings.back().bLoadFatal = true;
				Context.Findings.back().Finding.Severity = ESeverity::Error;
			}
		}

		// Gives the text a scalar turns into when read as a string: true becomes "true", 2.0
		// becomes "2", and 0.1 becomes "0.10000000000000001" because 17 significant digits are
		// printed.
		static std::string ScalarText(const FLocatedValue& Value)
		{
			if (Value.Kind == FLocatedValue::EKind::Boolean)
			{
				return Value.bBoolean ? "true" : "false";
			}
			if (Value.Kind == FLocatedValue::EKind::Number)
			{
				// As the document model prints a number read as text: no forced fraction digits.
				return FString::Printf(TEXT("%.17g"), Value.Number).ToUtf8();
			}
			return Value.Text;
		}

		// Handles signed integers and the unsigned kind that may also be written as a string of
		// digits. Numbers go on to CheckNumberRange; other kinds are reported with the number the
		// loader would get from them. The version keys are treated apart because a bad version
		// fails the whole load, while another bad integer only gives a wrong or ignored value.
		void CheckInteger(const FLocatedValue& Value, const FDescriptorMemberSchema& Schema, const std::string& Pointer)
		{
			using EJ = FLocatedValue::EKind;
			const std::string Key = Schema.Key;
			const bool bDigitsAllowed = Schema.Kind == EKind::UnsignedDigits;
			const bool bVersion = Key == "FileVersion" || Key == "PluginFileVersion" || Key == "ProjectFileVersion";
			if (Value.Kind == EJ::Number)
			{
				if (!Value.IsIntegral())
				{
					// The cast drops the fraction toward zero, so 2.5 is reported as read as 2 and
					// -2.5 as -2.
					WrongKind(Value, Pointer, Key, "a whole number", "the loader reads " + Value.Text + " as " +
						std::to_string(static_cast<long long>(Value.Number)));
					return;
				}
				CheckNumberRange(Value, Schema, Pointer);
				return;
			}
			if (Value.Kind == EJ::String)
			{
				if (IsAllDigits(Value.Text))
				{
					if (!bDigitsAllowed)
					{
						WrongKind(Value, Pointer, Key, "a number", "the loader reads its digits as " + Value.Text, ESeverity::Warning);
					}
					return;
				}
				WrongKind(Value, Pointer, Key, "a number", "the loader reads \"" + Value.Text + "\" as " + std::to_string(LeadingDigits(Value.Text)));
				// A version read as a number outside 1 to 3 is the loader's failure.
				const long long Read = LeadingDigits(Value.Text);
				// The finding is an error either way; this decides whether it can explain a failed
				// load. For a version, "2x" reads as 2 and still loads, while "4x" reads as 4 and
				// "abc" as 0, and both fail.
				Context.Findings.back().bLoadFatal = bVersion && (Read < 1 || Read > 3);
				return;
			}
			if (Value.Kind == EJ::Boolean)
			{
				WrongKind(Value, Pointer, Key, "a number", std::string("the loader reads it as ") + (Value.bBoolean ? "1" : "0"));
				// true is read as 1, a valid version, so the load goes on; false is read as 0,
				// which is not a version.
				Context.Findings.back().bLoadFatal = bVersion && !Value.bBoolean;
				return;
			}
			WrongKind(Value, Pointer, Key, "a number", bVersion ? "the loader finds no version in it" : "the loader ignores it");
			if (bVersion)
			{
				Context.Findings.back().bLoadFatal = true;
			}
		}

		void CheckNumberRange(const FLocatedValue& Value, const FDescriptorMemberSchema& Schema, const std::string& Pointer)
		{
			const std::string Key = Schema.Key;
			if (Key == "FileVersion" || Key == "PluginFileVersion" || Key == "ProjectFileVersion")
			{
				// Plugin files keep only the low 8 bits of the version.
				const long long Whole = static_cast<long long>(Value.Number);
				const long long Narrowed = Whole & 0xFF;
				// The narrowing applies to the root of a plugin file, recognised by the address of
				// its record, so GetPluginRecord must keep returning the same object. For example
				// 258 & 0xFF is 2, which loads and gives a warning. 256 narrows to 0 and 260 to 4,
				// so both fall through to the error below.
				if (CurrentRecord == &DescriptorSchema::GetPluginRecord() && (Whole < 1 || Whole > 3) && Narrowed >= 1 && Narrowed <= 3)
				{
					Context.Add(ESeverity::Warning, "wrong-kind", Value, Pointer,
						Quote(Key) + " should be 1, 2 or 3; the loader reads " + Value.Text + " as version " + std::to_string(Narrowed))
						.Finding.bLoaderMisreads = true;
					return;
				}
				if (Value.Number < 1 || Value.Number > 3)
				{
					FPendingFinding& Pending = Context.Add(ESeverity::Error, "unknown-value", Value, Pointer,
						Quote(Key) + " must be 1, 2 or 3, not " + Value.Text);
					Pending.bLoadFatal = true;
					// The number as written in the file, so PlaceLoaderFailure can match it with
					// the value quoted in the loader's message.
					Pending.Subject = Value.Text;
				}
				return;
			}
			// The limits are compared as doubles, which hold every 32-bit value exactly, so
			// 2147483647 passes and 2147483648 is reported. A narrowing cast before the test would
			// hide the overflow being looked for.
			if (Schema.Kind == EKind::Integer && (Value.Number < -2147483648.0 || Value.Number > 2147483647.0))
			{
				WrongKind(Value, Pointer, Key, "a 32-bit whole number", "the loader cannot hold " + Value.Text);
			}
			if (Schema.Kind == EKind::UnsignedDigits && (Value.Number < 0 || Value.Number > 4294967295.0))
			{
				WrongKind(Value, Pointer, Key, "an unsigned 32-bit number", "the loader cannot hold " + Value.Text);
			}
		}

		// Reports a value that is not a plain true or false together with what the loader turns it
		// into. The strict-record test comes first because such records convert neither strings
		// nor numbers. Strings spelling true or false in any letter case give a warning; other
		// strings give an error, as their outcome is easy to misjudge.
		void CheckBoolean(const FLocatedValue& Value, const FDescriptorMemberSchema& Schema, const std::string& Pointer)
		{
			using EJ = FLocatedValue::EKind;
			const std::string Key = Schema.Key;
			if (Value.Kind == EJ::Boolean)
			{
				return;
			}
			if (CurrentRecord && CurrentRecord->bExactScalars)
			{
				WrongKind(Value, Pointer, Key, "true or false", "the loader ignores it");
			}
			else if (Value.Kind == EJ::String)
			{
				const std::string Folded = ValidationText::FoldCase(Value.Text);
				const bool bPlain = Folded == "true" || Folded == "false";
				WrongKind(Value, Pointer, Key, "true or false", "the loader reads \"" + Value.Text + "\" as " +
					(StringAsBoolean(Value.Text) ? "true" : "false"), bPlain ? ESeverity::Warning : ESeverity::Error);
			}
			else if (Value.Kind == EJ::Number)
			{
				WrongKind(Value, Pointer, Key, "true or false", "the loader reads " + Value.Text + " as " +
					(Value.Number != 0 ? "true" : "false"));
			}
			else
			{
				WrongKind(Value, Pointer, Key, "true or false", "the loader ignores it");
			}
			MarkFatalIfRequired(Schema);
		}

		// Checks lists of plain strings and lists of names from a value set. One null, array or
		// object among the elements costs the loader the whole list, while a number or boolean is
		// turned into text, so the two cases differ in severity. The walk goes on after a bad
		// element so that one run reports them all.
		void CheckStringList(const FLocatedValue& Value, const FDescriptorMemberSchema& Schema, const std::string& Pointer)
		{
			using EJ = FLocatedValue::EKind;
			const std::string Key = Schema.Key;
			const std::string Expected = Schema.Kind == EKind::EnumArray ? "an array of " + DescribeValueSet(Schema.Values) + " names" : "an array of strings";
			if (Value.Kind != EJ::Array)
			{
				WrongKind(Value, Pointer, Key, Expected, "the loader ignores it");
				return;
			}
			for (size_t Index = 0; Index < Value.Items.size(); ++Index)
			{
				const FLocatedValue& Item = Value.Items[Index];
				const std::string ItemPointer = Pointer + "/" + std::to_string(Index);
				if (Item.Kind == EJ::String)
				{
					if (Schema.Kind == EKind::EnumArray)
					{
						CheckEnumText(Item, Schema.Values, ItemPointer, Key, false);
					}
					continue;
				}
				if (IsContainerOrNull(Item))
				{
					Context.Add(ESeverity::Error, "wrong-kind", Item, ItemPointer,
						"an element of " + Quote(Key) + " should be a string, not " + DescribeLocatedKind(Item.Kind) +
							"; the loader ignores the whole list")
						.Finding.bLoaderMisreads = true;
				}
				else
				{
					Context.Add(ESeverity::Warning, "wrong-kind", Item, ItemPointer,
						"an element of " + Quote(Key) + " should be a string, not " + DescribeLocatedKind(Item.Kind) +
							"; the loader reads it as \"" + ScalarText(Item) + "\"")
						.Finding.bLoaderMisreads = true;
				}
			}
		}

		// Tries an exact match, then a match with case folded, and then reports an unknown name.
		// bSingle tells whether the name is the whole value, which the loader rejects, or one
		// entry of a list, which it skips; only the first is marked fatal, with the name as
		// Subject.
		void CheckEnumText(const FLocatedValue& Value, ESet Values, const std::string& Pointer, const std::string& Key, bool bSingle)
		{
			const std::vector<std::string>& Names = GetCachedValueSet(Values);
			for (const std::string& Name : Names)
			{
				if (Name == Value.Text)
				{
					return;
				}
			}
			const std::string Folded = ValidationText::FoldCase(Value.Text);
			for (const std::string& Name : Names)
			{
				if (ValidationText::FoldCase(Name) == Folded)
				{
					Context.Add(Values == ESet::Platform ? ESeverity::Note : ESeverity::Warning, "letter-case", Value, Pointer,
						Quote(Value.Text) + " is read as " + Quote(Name) + "; write it that way");
					return;
				}
			}
			std::string Message = Quote(Value.Text) + " is not a " + DescribeValueSet(Values) + DidYouMean(Value.Text, Names);
			// The platform list depends on what this build knows, so an unlisted name may be valid
			// elsewhere. It stays a warning and is not marked as misread.
			if (Values == ESet::Platform)
			{
				Context.Add(ESeverity::Warning, "unknown-value", Value, Pointer, Message);
				return;
			}
			if (bSingle)
			{
				FPendingFinding& Pending = Context.Add(ESeverity::Error, "unknown-value", Value, Pointer,
					Message + "; the loader rejects it (" + Quote(Key) + " is one of: " + ValidationText::Join(Names, ", ") + ")");
				Pending.bLoadFatal = true;
				Pending.Subject = Value.Text;
				return;
			}
			Context.Add(ESeverity::Error, "unknown-value", Value, Pointer, Message + "; the loader skips it")
				.Finding.bLoaderMisreads = true;
		}

		void CheckBuildSteps(const FLocatedValue& Value, const std::string& Key, const std::string& Pointer)
		{
			using EJ = FLocatedValue::EKind;
			if (Value.Kind != EJ::Object)
			{
				WrongKind(Value, Pointer, Key, "an object of host platforms", "the loader ignores it");
				return;
			}
			// The host names are not compared with any list; their values are. An element that is
			// not a string costs one command line, while a host value that is not an array loses
			// all the commands for that host.
			for (const FLocatedMember& Host : Value.Members)
			{
				const std::string HostPointer = Pointer + "/" + ValidationText::EscapePointer(Host.Key);
				if (Host.Value.Kind != EJ::Array)
				{
					WrongKind(Host.Value, HostPointer, Host.Key, "an array of command lines", "the loader keeps no commands for it");
					continue;
				}
				for (size_t Index = 0; Index < Host.Value.Items.size(); ++Index)
				{
					const FLocatedValue& Item = Host.Value.Items[Index];
					if (Item.Kind != EJ::String)
					{
						Context.Add(ESeverity::Error, "wrong-kind", Item, HostPointer + "/" + std::to_string(Index),
							"a command line of " + Quote(Host.Key) + " should be a string, not " + DescribeLocatedKind(Item.Kind) +
								"; the loader skips it")
							.Finding.bLoaderMisreads = true;
					}
				}
			}
		}

		// Holds the rules that involve several members of one object, which the per-member tables
		// cannot express. At present that is plugin references alone: a disabled one must not ask
		// for a version, and an enabled one is queued for the lookup on disk. The record is
		// recognised by its name in the schema, so renaming it there would switch these rules off.
		void CheckRecordRules(const FLocatedValue& Object, const FDescriptorRecordSchema& Record, const std::string& Pointer)
		{
			if (std::string(Record.Name) != "PluginReference")
			{
				return;
			}
			const FLocatedMember* Name = FindLastMember(Object, "Name");
			const FLocatedMember* Enabled = FindLastMember(Object, "Enabled");
			const FLocatedMember* Version = FindLastMember(Object, "Version");
			const FLocatedMember* Optional = FindLastMember(Object, "Optional");
			// Only a real JSON false counts as disabled, and below only a real true counts as
			// enabled. A reference with "Enabled": "true" gets its kind finding from CheckBoolean
			// and is neither tested against a version nor looked up.
			const bool bDisabled = Enabled && Enabled->Value.Kind == FLocatedValue::EKind::Boolean && !Enabled->Value.bBoolean;
			if (bDisabled && Version && Version->Value.Kind != FLocatedValue::EKind::Null && Version->Value.Kind != FLocatedValue::EKind::Array &&
				Version->Value.Kind != FLocatedValue::EKind::Object)
			{
				Context.Add(ESeverity::Error, "disabled-with-version", Version->Line, Version->Column,
					Pointer + "/" + ValidationText::EscapePointer(Version->Key),
					"a reference that disables a plugin cannot ask for a version; remove 'Version'")
					.bLoadFatal = true;
			}
			if (Name && Name->Value.Kind == FLocatedValue::EKind::String && Enabled && Enabled->Value.Kind == FLocatedValue::EKind::Boolean &&
				Enabled->Value.bBoolean)
			{
				FPluginReferenceToCheck& Reference = Context.References.emplace_back();
				Reference.Name = Name->Value.Text;
				Reference.Pointer = Pointer + "/" + ValidationText::EscapePointer(Name->Key);
				Reference.Line = Name->Value.Line;
				Reference.Column = Name->Value.Column;
				Reference.bOptional = Optional && Optional->Value.Kind == FLocatedValue::EKind::Boolean && Optional->Value.bBoolean;
			}
		}
	};

	// The first byte of text that is not UTF-8 (overlong forms, surrogates and
	// values past U+10FFFF included); npos when all of it is.
	size_t FindInvalidUtf8(const std::string& Bytes, size_t Start = 0)
	{
		// Checks the lead byte, the length, the continuation bytes and then the decoded value, and
		// returns the index of the lead byte for a bad sequence. Start must be a character
		// boundary or a byte after a known bad one; otherwise a continuation byte of a valid
		// character is reported.
		size_t Index = Start;
		while (Index < Bytes.size())
		{
			const unsigned char Lead = static_cast<unsigned char>(Bytes[Index]);
			if (Lead < 0x80)
			{
				++Index;
				continue;
			}
			size_t Length = 0;
			uint32_t Minimum = 0;
			uint32_t CodePoint = 0;
			if ((Lead & 0xE0) == 0xC0)
			{
				Length = 2;
				Minimum = 0x80;
				CodePoint = Lead & 0x1F;
			}
			else if ((Lead & 0xF0) == 0xE0)
			{
				Length = 3;
				Minimum = 0x800;
				CodePoint = Lead & 0x0F;
			}
			else if ((Lead & 0xF8) == 0xF0)
			{
				Length = 4;
				Minimum = 0x10000;
				CodePoint = Lead & 0x07;
			}
			else
			{
				// Reached by a stray continuation byte (0x80 to 0xBF) and by lead bytes from 0xF8
				// up.
				return Index;
			}
			if (Index + Length > Bytes.size())
			{
				return Index;
			}
			for (size_t Next = 1; Next < Length; ++Next)
			{
				const unsigned char Continuation = static_cast<unsigned char>(Bytes[Index + Next]);
				if ((Continuation & 0xC0) != 0x80)
				{
					return Index;
				}
				CodePoint = (CodePoint << 6) | (Continuation & 0x3F);
			}
			// Minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that needs two
			// bytes. ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, past
			// the last code point.
			if (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint < 0xE000))
			{
				return Index;
			}
			Index += Length;
		}
		return std::string::npos;
	}

	// Every byte that is not part of a UTF-8 character replaced by '?', so
	// offsets and columns stay those of the file.
	std::string MaskInvalidUtf8(std::string Bytes)
	{
		// The search resumes one byte after the replaced one, not after the whole broken sequence,
		// so leftovers are judged anew. E2 28 A1 becomes "?(?": E2 lacks its continuation, 28 is a
		// plain "(", and A1 then stands alone. The length stays the same.
		for (size_t Bad = FindInvalidUtf8(Bytes); Bad != std::string::npos; Bad = FindInvalidUtf8(Bytes, Bad + 1))
		{
			Bytes[Bad] = '?';
		}
		return Bytes;
	}

	// The innermost value holding byte Offset, as a JSON pointer.
	std::string FindPointerAt(const FLocatedValue& Value, size_t Offset, const std::string& Pointer)
	{
		// Follows the value whose half-open range [Offset, End) holds the byte, down to the
		// deepest one. In {"a":[1,"x"]} the byte of x is offset 9 and gives "/a/1". A byte inside
		// a key or between values lies in no child range, so the pointer of the enclosing object
		// or array is returned.
		for (const FLocatedMember& Member : Value.Members)
		{
			if (Offset >= Member.Value.Offset && Offset < Member.Value.End)
			{
				return FindPointerAt(Member.Value, Offset, Pointer + "/" + ValidationText::EscapePointer(Member.Key));
			}
		}
		for (size_t Index = 0; Index < Value.Items.size(); ++Index)
		{
			if (Offset >= Value.Items[Index].Offset && Offset < Value.Items[Index].End)
			{
				return FindPointerAt(Value.Items[Index], Offset, Pointer + "/" + std::to_string(Index));
			}
		}
		return Pointer;
	}

	// The position the engine's reader gives at the end of its error text: " Line: L Ch: C".
	bool ParseReaderPosition(const FString& ErrorText, int32& OutLine, int32& OutColumn)
	{
		const std::string Text = ErrorText.ToUtf8();
		// The last occurrence is taken because the message itself may contain the same words
		// earlier. On failure the outputs are left alone, which lets the caller fill them with a
		// fallback position first.
		const size_t At = Text.rfind(" Line: ");
		if (At == std::string::npos)
		{
			return false;
		}
		int Line = 0;
		int Column = 0;
		if (std::sscanf(Text.c_str() + At, " Line: %d Ch: %d", &Line, &Column) != 2)
		{
			return false;
		}
		OutLine = Line;
		OutColumn = Column < 1 ? 1 : Column;
		return true;
	}

	// The loader's reading of the text, with the same messages as loading the file.
	bool RunLoader(EDescriptorFileKind::Type Kind, const FString& Path, const FString& Text, FText& OutFailure)
	{
		switch (Kind)
		{
		case EDescriptorFileKind::Plugin:
		{
			FPluginDescriptor Plugin;
			return Plugin.Read(Text, &OutFailure);
		}
		case EDescriptorFileKind::Project:
		{
			TSharedPtr<FJsonObject> Object;
			const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
			if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
			{
				OutFailure = FText::FromString(FString::Printf(TEXT("Failed to read file %s"), *Path));
				return false;
			}
			// The project reader takes the running project's folder for one of its
			// members: make it this file's folder for the read, as loading it would.
			const FString Folder = FPaths::GetPath(FPaths::ConvertRelativePathToFull(Path));
			const FString RunningProjectDir = FPaths::ProjectDir();
			FPaths::SetProjectDir(Folder);
			FProjectDescriptor Project;
			const bool bRead = Project.Read(*Object, Folder, OutFailure);
			// The project folder is global state of the process, so it has to be put back before
			// returning, whether or not the read succeeded. An early return added between the two
			// SetProjectDir calls would leave later path lookups pointing at the checked file's
			// folder, and two such reads must not run at the same time.
			FPaths::SetProjectDir(RunningProjectDir);
			return bRead;
		}
		case EDescriptorFileKind::Manifest:
		{
			TSharedPtr<FJsonObject> Object;
			const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
			if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
			{
				// The manifest's message for this is the plugin descriptor's, word for word.
				FPluginDescriptor Plugin;
				// Parsing has already failed, so this second read serves to fill OutFailure with
				// the wording and returns the plugin reader's result.
				return Plugin.Read(Text, &OutFailure);
			}
			FPluginManifest Manifest;
			return Manifest.Read(*Object, OutFailure);
		}
		case EDescriptorFileKind::None:
			break;
		}
		// For kind None this returns false without a message. ValidateDescriptorBytes therefore
		// does not call it for that kind and treats the file as loaded.
		return false;
	}

	const FDescriptorRecordSchema* GetRootRecord(EDescriptorFileKind::Type Kind)
	{
		switch (Kind)
		{
		case EDescriptorFileKind::Plugin: return &DescriptorSchema::GetPluginRecord();
		case EDescriptorFileKind::Project: return &DescriptorSchema::GetProjectRecord();
		case EDescriptorFileKind::Manifest: return &DescriptorSchema::GetManifestRecord();
		case EDescriptorFileKind::None: break;
		}
		return nullptr;
	}

	// The plugin names under a folder (the base names of the ".kplugin" files found).
	void CollectPluginNames(const FString& Folder, std::vector<std::string>& OutNames)
	{
		std::error_code Error;
		const std::filesystem::path Root(Folder.ToUtf8());
		if (!std::filesystem::is_directory(Root, Error))
		{
			return;
		}
		// The forms taking an error code are used throughout so that an unreadable folder does not
		// throw. An error while moving on ends the scan, and the names found so far are kept.
		for (std::filesystem::recursive_directory_iterator It(Root, std::filesystem::directory_options::skip_permission_denied, Error), End;
			!Error && It != End; It.increment(Error))
		{
			// Entries directly under the root have depth 0. Deeper than 16 the iterator looks at
			// the entry but does not enter it, which bounds the scan of very deep trees.
			if (It.depth() > 16)
			{
				It.disable_recursion_pending();
			}
			const std::filesystem::path& Path = It->path();
			if (ValidationText::FoldCase(Path.extension().string()) == ".kplugin" && It->is_regular_file(Error))
			{
				OutNames.push_back(Path.stem().string());
			}
		}
	}

	void CheckPluginReferences(FCheckContext& Context, const FDescriptorValidationOptions& Options)
	{
		// Without an engine folder or project file there is nothing to look in, and every
		// reference would seem missing, so the check is left out.
		if (Context.References.empty() || (Options.EngineDir.IsEmpty() && Options.ProjectFile.IsEmpty()))
		{
			return;
		}
		std::vector<std::string> Names;
		std::vector<std::string> Places;
		if (!Options.EngineDir.IsEmpty())
		{
			CollectPluginNames(Options.EngineDir / TEXT("Plugins"), Names);
			Places.push_back("the engine folder " + Quote(Options.EngineDir.ToUtf8()));
		}
		if (!Options.ProjectFile.IsEmpty())
		{
			CollectPluginNames(FPaths::GetPath(Options.ProjectFile) / TEXT("Plugins"), Names);
			Places.push_back("the project folder " + Quote(FPaths::GetPath(Options.ProjectFile).ToUtf8()));
		}
		for (const FPluginReferenceToCheck& Reference : Context.References)
		{
			bool bFound = false;
			for (const std::string& Name : Names)
			{
				// Plugin names are matched with case folded, like member names, and a plugin found
				// in either folder is enough. Names from both places share one list, which also
				// feeds the suggestion in the message.
				bFound = bFound || ValidationText::FoldCase(Name) == ValidationText::FoldCase(Reference.Name);
			}
			if (bFound)
			{
				continue;
			}
			Context.Add(Reference.bOptional ? ESeverity::Warning : ESeverity::Error, "missing-plugin", Reference.Line, Reference.Column,
				Reference.Pointer,
				(Reference.bOptional ? "optional plugin " : "plugin ") + Quote(Reference.Name) + " is not in " +
					ValidationText::Join(Places, " or ") + DidYouMean(Reference.Name, Names));
		}
	}

	// Takes the loader's text for the mistake it names, in place of the checker's own finding.
	void PlaceLoaderFailure(FCheckContext& Context, const FString& FailureText, TArray<FDescriptorFinding>& OutFindings)
	{
		const std::string Text = FailureText.ToUtf8();
		int32 Chosen = -1;
		for (size_t Index = 0; Index < Context.Findings.size() && Chosen < 0; ++Index)
		{
			const FPendingFinding& Pending = Context.Findings[Index];
			if (Pending.bLoadFatal && !Pending.Subject.empty() && Text.find(Quote(Pending.Subject)) != std::string::npos)
			{
				Chosen = static_cast<int32>(Index);
			}
		}
		for (size_t Index = 0; Index < Context.Findings.size() && Chosen < 0; ++Index)
		{
			if (Context.Findings[Index].bLoadFatal)
			{
				Chosen = static_cast<int32>(Index);
			}
		}
		FDescriptorFinding Loader;
		Loader.File = Context.File;
		Loader.Line = 1;
		Loader.Column = 1;
		if (Chosen >= 0)
		{
			// The chosen finding gives its position and pointer, and is then removed so the same
			// mistake is not listed twice. Copy before erase: the erase destroys the element.
			Loader = Context.Findings[static_cast<size_t>(Chosen)].Finding;
			Context.Findings.erase(Context.Findings.begin() + Chosen);
		}
		Loader.Severity = ESeverity::Error;
		Loader.Code = TEXT("load-failed");
		Loader.Message = FailureText;
		OutFindings.Add(Loader);
	}
}

const TCHAR* EDescriptorFindingSeverity::ToString(Type Severity)
{
	switch (Severity)
	{
	case Error: return TEXT("error");
	case Warning: return TEXT("warning");
	case Note: return TEXT("note");
	}
	return TEXT("error");
}

EDescriptorFileKind::Type EDescriptorFileKind::FromPath(const FString& Path)
{
	const FString Extension = FPaths::GetExtension(Path, true);
	if (Extension.Equals(FPluginDescriptor::GetFileExtension(), ESearchCase::IgnoreCase))
	{
		return Plugin;
	}
	// The plugin extension and the one taken from the path both include the dot; the project
	// descriptor returns its extension without it, hence the dot added here.
	if (Extension.Equals(TEXT(".") + FProjectDescriptor::GetExtension(), ESearchCase::IgnoreCase))
	{
		return Project;
	}
	if (Extension.Equals(TEXT(".kpluginmanifest"), ESearchCase::IgnoreCase))
	{
		return Manifest;
	}
	return None;
}

FString DescribeFileError(const FString& Path, int32 ErrorNumber, bool bWriting)
{
	if (bWriting && (ErrorNumber == EACCES || ErrorNumber == EROFS || ErrorNumber == EPERM))
	{
		// Creating the new text beside the file is what fails when the folder refuses it: name the folder.
		const std::string Folder = FPaths::GetPath(FPaths::ConvertRelativePathToFull(Path)).ToUtf8();
		// If the folder is writable, the refusal has some other cause and the plain system text is
		// given instead.
		if (::access(Folder.c_str(), W_OK) != 0)
		{
			return ValidationText::ToFString("the folder '" + Folder + "' is read-only (" + std::strerror(ErrorNumber) + ")");
		}
	}
	return ValidationText::ToFString(std::strerror(ErrorNumber));
}

bool LoadDescriptorBytes(const FString& Path, TArray<uint8>& OutBytes, FString& OutReason)
{
	OutBytes.Reset();
	const std::string File = Path.ToUtf8();
	// Non-blocking, so a FIFO given by mistake is refused instead of waited on.
	const int Descriptor = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (Descriptor < 0)
	{
		OutReason = DescribeFileError(Path, errno, false);
		return false;
	}
	struct stat Status;
	// The type is tested on the open descriptor, so it belongs to the very file that will be read.
	// Reading a folder or a device is refused here with a reason.
	if (::fstat(Descriptor, &Status) != 0 || !S_ISREG(Status.st_mode))
	{
		OutReason = S_ISDIR(Status.st_mode) ? DescribeFileError(Path, EISDIR, false) : FString(TEXT("not a regular file"));
		::close(Descriptor);
		return false;
	}
	uint8 Buffer[65536];
	// No descriptor is this large (the loaders refuse far less); the cap keeps a
	// huge file given by mistake from filling memory.
	const int64 Cap = DescriptorJson::MaxManifestFileSize + 1;
	// The test comes before each read, so the result can pass the cap by up to almost one buffer.
	// Reaching the cap is not an error: the function returns true with the beginning of the file,
	// and the caller has to compare the length with its own limit.
	while (OutBytes.Num() < Cap)
	{
		const ssize_t Count = ::read(Descriptor, Buffer, sizeof(Buffer));
		if (Count < 0)
		{
			// A signal interrupted the read before any data came; nothing was consumed, so the
			// same read is tried again.
			if (errno == EINTR)
			{
				continue;
			}
			// The reason is worked out before the close that follows, since closing may change
			// errno.
			OutReason = DescribeFileError(Path, errno, false);
			::close(Descriptor);
			OutBytes.Reset();
			return false;
		}
		if (Count == 0)
		{
			break;
		}
		for (ssize_t Index = 0; Index < Count; ++Index)
		{
			OutBytes.Add(Buffer[Index]);
		}
	}
	::close(Descriptor);
	return true;
}

// Notes do not count, and warnings count only in strict mode. An empty list passes.
bool DescriptorFindingsPass(const TArray<FDescriptorFinding>& Findings, bool bStrict)
{
	for (const FDescriptorFinding& Finding : Findings)
	{
		if (Finding.Severity == ESeverity::Error || (bStrict && Finding.Severity == ESeverity::Warning))
		{
			return false;
		}
	}
	return true;
}

// Builds lines such as "a.kplugin:3:5: error: message [/Modules/0/Name]". The position is left out
// when Line is 0 or less, and the brackets when the pointer is empty, as it is for a finding on
// the whole document.
FString FormatDescriptorFinding(const FDescriptorFinding& Finding)
{
	FString Line = Finding.File;
	if (Finding.Line > 0)
	{
		Line += FString::Printf(TEXT(":%d:%d"), Finding.Line, Finding.Column);
	}
	Line += FString(TEXT(": ")) + EDescriptorFindingSeverity::ToString(Finding.Severity) + TEXT(": ") + Finding.Message;
	if (!Finding.Pointer.IsEmpty())
	{
		Line += FString(TEXT(" [")) + Finding.Pointer + TEXT("]");
	}
	return Line;
}

FString FormatDescriptorFindingJson(const FDescriptorFinding& Finding)
{
	// Unlike the text form, all the fields are written even when empty, so a reader of the output
	// can count on the same keys for each finding. Strings go through JsonString for quoting and
	// escaping; line and column are written as bare numbers.
	std::string Line = "{\"file\":" + ValidationText::JsonString(Finding.File.ToUtf8()) + ",\"line\":" + std::to_string(Finding.Line) +
		",\"column\":" + std::to_string(Finding.Column) + ",\"pointer\":" + ValidationText::JsonString(Finding.Pointer.ToUtf8()) +
		",\"severity\":" + ValidationText::JsonString(FString(EDescriptorFindingSeverity::ToString(Finding.Severity)).ToUtf8()) +
		",\"code\":" + ValidationText::JsonString(Finding.Code.ToUtf8()) + ",\"message\":" + ValidationText::JsonString(Finding.Message.ToUtf8()) + "}";
	return ValidationText::ToFString(Line);
}

// Reads the file, applies the size limit and hands the bytes to ValidateDescriptorBytes. When
// reading or the size check fails, it adds a single finding and returns false whatever the options
// say. Findings are appended, so a caller may collect those of several files in one array.
bool ValidateDescriptorFile(const FString& Path, const FDescriptorValidationOptions& Options, TArray<FDescriptorFinding>& OutFindings)
{
	TArray<uint8> Bytes;
	FString Reason;
	if (!LoadDescriptorBytes(Path, Bytes, Reason))
	{
		FDescriptorFinding Finding;
		Finding.File = Path;
		Finding.Code = TEXT("open-failed");
		// The loader's own words, then the system's reason.
		FText LoaderText;
		const EDescriptorFileKind::Type Kind = EDescriptorFileKind::FromPath(Path);
		if (Kind == EDescriptorFileKind::Project)
		{
			LoaderText = FText::FromString(FString::Printf(TEXT("Failed to open descriptor file %s"), *Path));
		}
		else
		{
			FPluginDescriptor Plugin;
			// Called for its message alone, since reading has already failed above. If it leaves
			// the text empty, for instance because the file has become readable in between, the
			// fixed wording below is used.
			Plugin.Load(Path, LoaderText);
		}
		Finding.Message = LoaderText.ToString().IsEmpty() ? FString(TEXT("Failed to open file")) : LoaderText.ToString();
		Finding.Message += FString(TEXT(" (")) + Reason + TEXT(")");
		OutFindings.Add(Finding);
		return false;
	}
	const EDescriptorFileKind::Type Kind = EDescriptorFileKind::FromPath(Path);
	const int64 Limit = Kind == EDescriptorFileKind::Manifest ? DescriptorJson::MaxManifestFileSize : DescriptorJson::MaxDescriptorFileSize;
	// A file of exactly Limit bytes is accepted. Kinds other than None are stopped here, before
	// the text is parsed, and the matching loader is run on the path just to obtain its message.
	if (Kind != EDescriptorFileKind::None && Bytes.Num() > Limit)
	{
		// Too large for the loader, which says so in its own words.
		FText LoaderText;
		if (Kind == EDescriptorFileKind::Project)
		{
			FProjectDescriptor Project;
			Project.Load(Path, LoaderText);
		}
		else if (Kind == EDescriptorFileKind::Manifest)
		{
			FPluginManifest Manifest;
			Manifest.Load(Path, LoaderText);
		}
		else
		{
			FPluginDescriptor Plugin;
			Plugin.Load(Path, LoaderText);
		}
		FDescriptorFinding Finding;
		Finding.File = Path;
		Finding.Code = TEXT("load-failed");
		Finding.Message = LoaderText.ToString() + FString::Printf(TEXT(" (larger than %d bytes)"), static_cast<int32>(Limit));
		OutFindings.Add(Finding);
		return false;
	}
	return ValidateDescriptorBytes(Path, Bytes, Options, OutFindings);
}

// Runs the loader on the text and, separately, the located reader on a UTF-8 copy, then joins the
// two results. The loader decides whether the file loads and how a failure is worded; the located
// tree tells where things stand. If the tree cannot be built, or the root is not an object, the
// member checks are skipped and the function returns early.
bool ValidateDescriptorBytes(const FString& Path, const TArray<uint8>& Bytes, const FDescriptorValidationOptions& Options,
	TArray<FDescriptorFinding>& OutFindings)
{
	TArray<FDescriptorFinding> Findings;
	const EDescriptorFileKind::Type Kind = EDescriptorFileKind::FromPath(Path);
	FCheckContext Context;
	Context.File = Path;

	std::string Utf8(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
	size_t BomLength = 0;
	if (Utf8.size() >= 3 && Utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
	{
		BomLength = 3;
	}
	// The marks are tested in both byte orders. The UTF-8 mark, when present, is cut from Body, so
	// offsets and columns count from the first character after it.
	const bool bUtf16 = Utf8.size() >= 2 && ((Utf8[0] == '\xFF' && Utf8[1] == '\xFE') || (Utf8[0] == '\xFE' && Utf8[1] == '\xFF'));
	std::string Body;
	if (bUtf16)
	{
		// UTF-16 with a mark is what the loader also takes; check it as the UTF-8 it stands for.
		Body = FFileHelper::BytesToString(Bytes.GetData(), Bytes.Num()).ToUtf8();
	}
	else
	{
		Body = Utf8.substr(BomLength);
	}

	// UTF-16 input has just been converted, so bytes of the file no longer correspond to bytes of
	// Body and the test would say nothing about the file.
	const size_t BadByte = bUtf16 ? std::string::npos : FindInvalidUtf8(Body);
	const std::string Masked = BadByte == std::string::npos ? Body : MaskInvalidUtf8(Body);

	// The loader's reading of the file as the engine loads it.
	const FString Text = FFileHelper::BytesToString(Bytes.GetData(), Bytes.Num());
	FText LoaderFailure;
	// A file of unknown kind has no loader and no member table, so it counts as loaded and gets
	// the encoding and syntax checks alone.
	const bool bLoaded = Kind == EDescriptorFileKind::None ? true : RunLoader(Kind, Path, Text, LoaderFailure);

	FLocatedValue Root;
	FLocatedParseError ParseError;
	// The masked text is parsed, so a stray byte inside a string does not hide the other findings.
	// Masking keeps the length, which is why BadByte can be looked up in this tree.
	const bool bParsed = ParseLocatedJson(Masked, Root, ParseError);

	if (BadByte != std::string::npos)
	{
		int32 Line = 1;
		int32 Column = 1;
		GetTextPosition(Body, BadByte, Line, Column);
		char Hex[8];
		// The cast to unsigned char comes first: where char is signed, 0xE9 would otherwise widen
		// to 0xFFFFFFE9 and not fit the buffer. Only the first bad byte is reported, even when
		// several were masked.
		std::snprintf(Hex, sizeof(Hex), "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(Body[BadByte])));
		FPendingFinding& Pending = Context.Add(ESeverity::Error, "invalid-utf8", Line, Column, bParsed ? FindPointerAt(Root, BadByte, "") : "",
			std::string("invalid UTF-8: byte ") + Hex + " is not part of a character; the loader reads it as U+FFFD");
		Pending.Finding.bLoaderMisreads = true;
	}

	// Three cases meet here: the loader failed too, the loader accepts text that this reader
	// cannot follow, or the text parses but its root is not an object. For kind None a root of
	// another type, such as an array, is accepted and goes on below.
	if (!bParsed || (Kind != EDescriptorFileKind::None && Root.Kind != FLocatedValue::EKind::Object))
	{
		if (!bLoaded)
		{
			// A syntax fault: the loader's text, at the reader's place.
			FDescriptorFinding Loader;
			Loader.File = Path;
			Loader.Severity = ESeverity::Error;
			Loader.Code = TEXT("load-failed");
			Loader.Message = LoaderFailure.ToString();
			// Where this reader stopped names the fault best (the engine's reader
			// counts the token it had just read); its place when this one reads on.
			Loader.Line = ParseError.Line;
			Loader.Column = ParseError.Column;
			if (bParsed)
			{
				Loader.Line = Root.Line;
				Loader.Column = Root.Column;
				const TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(Text);
				TSharedPtr<FJsonObject> Ignored;
				if (!FJsonSerializer::ReadObject(Reader, Ignored))
				{
					// If no position can be read from the error text, the place of the root value
					// set just above remains.
					ParseReaderPosition(Reader->GetErrorText(), Loader.Line, Loader.Column);
				}
			}
			Findings.Add(Loader);
		}
		else if (!bParsed)
		{
			Context.Add(ESeverity::Warning, "syntax", ParseError.Line, ParseError.Column, "",
				"the loader reads this file, but its members cannot be placed: " + ParseError.Message);
		}
		else
		{
			Context.Add(ESeverity::Error, "syntax", Root, "", "the document should be an object");
		}
		for (FPendingFinding& Pending : Context.Findings)
		{
			Findings.Add(Pending.Finding);
		}
		OutFindings.Append(Findings);
		// The verdict rests on the findings of this call, not on those already in OutFindings from
		// earlier files.
		return DescriptorFindingsPass(Findings, Options.bStrict);
	}

	if (const FDescriptorRecordSchema* Record = GetRootRecord(Kind))
	{
		FDocumentChecker Checker(Context);
		Checker.CheckRecord(Root, *Record, "");
		if (Kind == EDescriptorFileKind::Project || Kind == EDescriptorFileKind::Plugin)
		{
			CheckPluginReferences(Context, Options);
		}
	}

	if (!bLoaded)
	{
		// Goes into Findings ahead of the rest, so the reason the file does not load is listed
		// first, whatever its line.
		PlaceLoaderFailure(Context, LoaderFailure.ToString(), Findings);
	}
	// Orders the remaining findings by line and column. The stable sort keeps findings at one
	// position in the order the checks made them, so the output does not vary between runs.
	std::stable_sort(Context.Findings.begin(), Context.Findings.end(), [](const FPendingFinding& A, const FPendingFinding& B)
	{
		return A.Finding.Line != B.Finding.Line ? A.Finding.Line < B.Finding.Line : A.Finding.Column < B.Finding.Column;
	});
	for (FPendingFinding& Pending : Context.Findings)
	{
		Findings.Add(Pending.Finding);
	}
	OutFindings.Append(Findings);
	return DescriptorFindingsPass(Findings, Options.bStrict);
}
