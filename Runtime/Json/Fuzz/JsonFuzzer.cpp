// Fuzz target for the JSON text path: arbitrary bytes go through the file
// loader's decoding and the reader; every tree that was read must write out,
// read back equal, and write out to the same text again.
//
// The same bytes are also taken as raw UTF-16 units, which reaches units the
// loader's decoding never makes (lone surrogates, U+FFFE, any control unit).
//
// Every text is read twice: by the document builder, and into a tree built
// from the event reader's events. Both must give the same tree or error.

#include "Misc/FileHelper.h"
#include "Serialization/JsonSerializer.h"

#include "../Tests/JsonEventTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
	[[noreturn]] void Fail(const char* What, const FString& Detail = FString())
	{
		std::fprintf(stderr, "JsonFuzzer: %s %s\n", What, Detail.ToUtf8().c_str());
		std::abort();
	}

	// The written text indents every line by its depth, so it grows with the
	// square of the nesting; trees whose text would pass this many units are
	// only read, not written (a 64 KiB input can nest 32768 levels).
	constexpr int64 WriteBudget = 16 * 1024 * 1024;

	int64 EstimateWrittenUnits(const FJsonObject& Root)
	{
		int64 Units = 0;
		TArray<std::pair<const FJsonValue*, int64>> Pending;
		for (const auto& Member : Root.Values)
		{
			Pending.Emplace(Member.Value.Get(), 1);
		}
		while (!Pending.IsEmpty() && Units <= WriteBudget)
		{
			const auto [Value, Depth] = Pending.Pop();
			Units += 2 * Depth + 8;
			if (!Value)
			{
				continue;
			}
			for (const TSharedPtr<FJsonValue>& Item : Value->AsArray())
			{
				Pending.Emplace(Item.Get(), Depth + 1);
			}
			if (Value->Type == EJson::Object && Value->AsObject())
			{
				for (const auto& Member : Value->AsObject()->Values)
				{
					Pending.Emplace(Member.Value.Get(), Depth + 1);
				}
			}
		}
		return Units;
	}

	// An error text ends in " Line: L Ch: C" with C at most the text's length.
	void CheckErrorText(const FString& Error, const FString& Text)
	{
		const std::string Utf8 = Error.ToUtf8();
		const size_t Suffix = Utf8.rfind(" Line: ");
		unsigned Line = 0;
		unsigned Column = 0;
		char Rest = 0;
		if (Suffix == std::string::npos || std::sscanf(Utf8.c_str() + Suffix, " Line: %u Ch: %u%c", &Line, &Column, &Rest) != 2)
		{
			Fail("malformed error text:", Error);
		}
		if (Line < 1 || Column > static_cast<unsigned>(Text.Len()))
		{
			Fail("error position out of the text:", Error);
		}
	}

	FString WriteTree(const TSharedPtr<FJsonObject>& Object)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
		if (!FJsonSerializer::WriteObject(Object.ToSharedRef(), Writer))
		{
			Fail("writer did not finish");
		}
		return Text;
	}

	// The tree a caller builds from the event reader's events, which must
	// agree with the document builder's; gives it in EventObject.
	void CheckBothRoads(
		const FString& Text, bool bRead, const TSharedPtr<FJsonObject>& Object, const FString& Error, TSharedPtr<FJsonObject>& EventObject)
	{
		const TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(Text);
		const bool bEventRead = JsonTest::ReadObjectFromEvents(*Reader, EventObject);
		if (bEventRead != bRead || !Reader->GetErrorText().Equals(Error, ESearchCase::CaseSensitive))
		{
			Fail("builder and event reads disagree:", Error + TEXT(" / ") + Reader->GetErrorText());
		}
		if (bRead && !FJsonValue::CompareEqual(FJsonValueObject(Object), FJsonValueObject(EventObject)))
		{
			Fail("builder and event reads give different trees");
		}
	}

	void CheckText(const FString& Text)
	{
		const TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(Text);
		TSharedPtr<FJsonObject> Object;
		const bool bRead = FJsonSerializer::ReadObject(Reader, Object);
		TSharedPtr<FJsonObject> EventObject;
		CheckBothRoads(Text, bRead, Object, Reader->GetErrorText(), EventObject);
		if (!bRead)
		{
			// Empty only for a well-formed root array.
			if (!Reader->GetErrorText().IsEmpty())
			{
				CheckErrorText(Reader->GetErrorText(), Text);
			}
			return;
		}
		if (!Object || !Reader->GetErrorText().IsEmpty())
		{
			Fail("read succeeded without a clean result");
		}
		if (EstimateWrittenUnits(*Object) > WriteBudget)
		{
			return;
		}

		const FString Written = WriteTree(Object);
		// The writer follows slot order: equal texts mean the same member order too.
		if (!WriteTree(EventObject).Equals(Written, ESearchCase::CaseSensitive))
		{
			Fail("builder and event reads order members differently:", Written);
		}
		const TSharedRef<FJsonStringReader> Again = MakeShared<FJsonStringReader>(Written);
		TSharedPtr<FJsonObject> Reread;
		if (!FJsonSerializer::ReadObject(Again, Reread))
		{
			Fail("written text does not read back:", Again->GetErrorText());
		}
		if (!FJsonValue::CompareEqual(FJsonValueObject(Object), FJsonValueObject(Reread)))
		{
			Fail("tree read back differs:", Written);
		}
		if (!WriteTree(Reread).Equals(Written, ESearchCase::CaseSensitive))
		{
			Fail("second write differs:", Written);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	CheckText(FFileHelper::BytesToString(Data, static_cast<int64>(Size)));

	std::u16string Units(Size / 2, u'\0');
	if (!Units.empty())
	{
		std::memcpy(Units.data(), Data, Units.size() * sizeof(char16_t));
	}
	CheckText(FString(std::move(Units)));
	return 0;
}
