// The UTF-8 workloads, each over the corpus as UTF-8 bytes:
//   utf8        bytes to UTF-16 text: FString::FromUtf8, against RapidJSON's
//               UTF-8 to UTF-16 transcoder into a string buffer;
//   to-utf8     the other way, UTF-16 text to bytes: FString::ToUtf8 (what
//               saving a file as UTF-8 uses), against RapidJSON's UTF-16 to
//               UTF-8 transcoder;
//   read-utf8   bytes to a document: FromUtf8 then our reader, against
//               RapidJSON's UTF-16 DOM parsing the UTF-8 bytes (transcoding
//               as it parses);
//   descriptor  the bytes of each plugin descriptor to an FPluginDescriptor,
//               as loading a file does after reading it (mark check, FromUtf8,
//               reader, record), against RapidJSON's UTF-8 DOM parse of the
//               same bytes.

#include "Utf8Workloads.h"

#include "DescriptorGenerator.h"

#include "Descriptors/PluginDescriptor.h"
#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace
{
	using FRapidUtf16 = rapidjson::UTF16<char16_t>;
	using FRapidUtf8 = rapidjson::UTF8<>;

	// Texts and Documents run in parallel: the same index is the same corpus entry, as UTF-16 and
	// as UTF-8. Plugins is a filtered subset with its own indices, and PluginBytes counts that
	// subset only, while NumPluginDocuments also counts the descriptors that were rejected.
	struct FUtf8Inputs
	{
		std::vector<FString> Texts;
		std::vector<std::string> Documents;
		std::vector<std::string> Plugins;
		int32 NumPluginDocuments = 0;
		int64_t DocumentBytes = 0;
		int64_t PluginBytes = 0;
	};

	// The result alone matters to the callers here, so they pass null for the reason.
	bool ReadDescriptorOurs(const std::string& Bytes, FPluginDescriptor& OutDescriptor, FText* OutFailReason)
	{
		const FString Text = FFileHelper::BytesToString(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int64>(Bytes.size()));
		return OutDescriptor.Read(Text, OutFailReason);
	}

	// The corpus as UTF-8, and apart from it the plugin descriptors (the
	// documents without a project's engine association) that read as records:
	// the generator also writes references the record rejects (a disabled one
	// with a version), whose reads stop early.
	const FUtf8Inputs& GetInputs()
	{
		// Built once, on the first call, and kept until the program ends. The passes rely on this:
		// they hold a reference to the inputs long after MakeUtf8Pass has returned.
		static const FUtf8Inputs Inputs = []
		{
			FUtf8Inputs Result;
			const FDescriptorCorpus Corpus = GenerateDescriptorCorpus();
			for (const FString& Text : Corpus.Texts)
			{
				std::string Bytes = Text.ToUtf8();
				Result.DocumentBytes += static_cast<int64_t>(Bytes.size());
				FPluginDescriptor Descriptor;
				// A plain text search tells projects from plugins without parsing. The quotes are
				// part of the pattern, so the bare word elsewhere in a text does not count.
				if (Text.Find(TEXT("\"EngineAssociation\"")) == INDEX_NONE)
				{
					++Result.NumPluginDocuments;
					if (ReadDescriptorOurs(Bytes, Descriptor, nullptr))
					{
						Result.PluginBytes += static_cast<int64_t>(Bytes.size());
						Result.Plugins.push_back(Bytes);
					}
				}
				// Moved only here, because the bytes are measured, read and copied into Plugins
				// above.
				Result.Documents.push_back(std::move(Bytes));
				Result.Texts.push_back(Text);
			}
			return Result;
		}();
		return Inputs;
	}

	FString FromUtf8(const std::string& Bytes)
	{
		return FString::FromUtf8(Bytes.data(), static_cast<int64>(Bytes.size()));
	}

	// Converts one code point per step until the terminating zero, and stops with false at the
	// first invalid sequence, leaving the output so far in Buffer.
	bool TranscodeRapid(const std::string& Bytes, rapidjson::GenericStringBuffer<FRapidUtf16>& Buffer)
	{
		rapidjson::StringStream Source(Bytes.c_str());
		// Enough for any input: one to three UTF-8 bytes become one UTF-16 unit and four become
		// two, so the units never outnumber the bytes and the buffer need not grow.
		Buffer.Reserve(Bytes.size());
		while (Source.Peek() != '\0')
		{
			if (!rapidjson::Transcoder<FRapidUtf8, FRapidUtf16>::Transcode(Source, Buffer))
			{
				return false;
			}
		}
		return true;
	}

	bool TranscodeRapid(const FString& Text, rapidjson::StringBuffer& Buffer)
	{
		rapidjson::GenericStringStream<FRapidUtf16> Source(*Text);
		// Exact for ASCII only. Other characters take more bytes than units, such as three bytes
		// for one unit, and the buffer then grows as it is written.
		Buffer.Reserve(static_cast<size_t>(Text.Len()));
		while (Source.Peek() != u'\0')
		{
			if (!rapidjson::Transcoder<FRapidUtf16, FRapidUtf8>::Transcode(Source, Buffer))
			{
				return false;
			}
		}
		return true;
	}

	// Converts the whole text before parsing starts, and uses FromUtf8 directly, without the mark
	// check that ReadDescriptorOurs gets from BytesToString.
	bool ReadUtf8Ours(const std::string& Bytes, TSharedPtr<FJsonObject>& OutObject)
	{
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(FromUtf8(Bytes));
		return FJsonSerializer::ReadObject(Reader, OutObject);
	}
}

// Picks the workload once, by exact name, so the returned function spends no time on string
// comparison. The inputs are built here, before the function is returned, which keeps their
// generation out of a timed pass.
std::function<void()> MakeUtf8Pass(const std::string& What)
{
	const FUtf8Inputs& Inputs = GetInputs();
	if (What == "utf8")
	{
		return [&Inputs]
		{
			for (const std::string& Bytes : Inputs.Documents)
			{
				const FString Text = FromUtf8(Bytes);
				// Marks the result as used, so the compiler cannot drop the conversion whose time
				// is wanted. The other passes do the same with their results.
				benchmark::DoNotOptimize(*Text);
			}
		};
	}
	if (What == "utf8-rapidjson")
	{
		return [&Inputs]
		{
			for (const std::string& Bytes : Inputs.Documents)
			{
				// A new buffer for each document makes the peer pay for its allocation every time,
				// as our side does with a new string.
				rapidjson::GenericStringBuffer<FRapidUtf16> Buffer;
				benchmark::DoNotOptimize(TranscodeRapid(Bytes, Buffer));
				benchmark::DoNotOptimize(Buffer.GetString());
			}
		};
	}
	if (What == "to-utf8")
	{
		return [&Inputs]
		{
			for (const FString& Text : Inputs.Texts)
			{
				const std::string Bytes = Text.ToUtf8();
				benchmark::DoNotOptimize(Bytes.data());
			}
		};
	}
	if (What == "to-utf8-rapidjson")
	{
		return [&Inputs]
		{
			for (const FString& Text : Inputs.Texts)
			{
				rapidjson::StringBuffer Buffer;
				benchmark::DoNotOptimize(TranscodeRapid(Text, Buffer));
				benchmark::DoNotOptimize(Buffer.GetString());
			}
		};
	}
	if (What == "read-utf8")
	{
		return [&Inputs]
		{
			for (const std::string& Bytes : Inputs.Documents)
			{
				TSharedPtr<FJsonObject> Object;
				benchmark::DoNotOptimize(ReadUtf8Ours(Bytes, Object));
			}
		};
	}
	if (What == "read-utf8-rapidjson")
	{
		return [&Inputs]
		{
			for (const std::string& Bytes : Inputs.Documents)
			{
				rapidjson::GenericDocument<FRapidUtf16> Document;
				Document.Parse<rapidjson::kParseDefaultFlags, FRapidUtf8>(Bytes.data(), Bytes.size());
				benchmark::DoNotOptimize(Document.HasParseError());
			}
		};
	}
	if (What == "descriptor")
	{
		return [&Inputs]
		{
			// Runs over Plugins rather than Documents, so no read is cut short by a rejected
			// record and both sides handle the same bytes.
			for (const std::string& Bytes : Inputs.Plugins)
			{
				FPluginDescriptor Descriptor;
				benchmark::DoNotOptimize(ReadDescriptorOurs(Bytes, Descriptor, nullptr));
				benchmark::DoNotOptimize(Descriptor.Modules.Num());
			}
		};
	}
	if (What == "descriptor-rapidjson")
	{
		return [&Inputs]
		{
			for (const std::string& Bytes : Inputs.Plugins)
			{
				// The default document keeps UTF-8, so this side neither transcodes nor fills a
				// record; it stops at the DOM.
				rapidjson::Document Document;
				Document.Parse(Bytes.data(), Bytes.size());
				benchmark::DoNotOptimize(Document.HasParseError());
			}
		};
	}
	return {};
}

// Sizes are in UTF-8 bytes for both directions, so rates can be compared. Names ending in
// "-rapidjson" give 0 too; ask with the plain name for either side.
int64_t Utf8PassBytes(const std::string& What)
{
	const FUtf8Inputs& Inputs = GetInputs();
	if (What == "utf8" || What == "to-utf8" || What == "read-utf8")
	{
		return Inputs.DocumentBytes;
	}
	if (What == "descriptor")
	{
		return Inputs.PluginBytes;
	}
	return 0;
}

bool VerifyUtf8Inputs()
{
	const FUtf8Inputs& Inputs = GetInputs();
	// Generated a second time, so the check also fails if the generator does not repeat the same
	// texts in the same order.
	const FDescriptorCorpus Corpus = GenerateDescriptorCorpus();
	for (size_t Index = 0; Index < Inputs.Documents.size(); ++Index)
	{
		const std::string& Bytes = Inputs.Documents[Index];
		rapidjson::GenericStringBuffer<FRapidUtf16> Buffer;
		// GetSize counts bytes, so it is divided to get UTF-16 units: three units are reported as
		// 6. The case-sensitive comparison makes a changed letter case count as a mismatch.
		if (!FromUtf8(Bytes).Equals(Corpus.Texts[static_cast<int32>(Index)], ESearchCase::CaseSensitive) || !TranscodeRapid(Bytes, Buffer)
			|| std::u16string_view(Buffer.GetString(), Buffer.GetSize() / sizeof(char16_t)) != Corpus.Texts[static_cast<int32>(Index)].View())
		{
			std::fprintf(stderr, "document %zu: the UTF-8 bytes do not convert back to the text\n", Index);
			return false;
		}
		rapidjson::StringBuffer Encoded;
		if (Inputs.Texts[Index].ToUtf8() != Bytes || !TranscodeRapid(Inputs.Texts[Index], Encoded)
			|| std::string_view(Encoded.GetString(), Encoded.GetSize()) != Bytes)
		{
			std::fprintf(stderr, "document %zu: the text does not convert to its UTF-8 bytes\n", Index);
			return false;
		}
		TSharedPtr<FJsonObject> Object;
		rapidjson::GenericDocument<FRapidUtf16> Document;
		Document.Parse<rapidjson::kParseDefaultFlags, FRapidUtf8>(Bytes.data(), Bytes.size());
		if (!ReadUtf8Ours(Bytes, Object) || Document.HasParseError())
		{
			std::fprintf(stderr, "document %zu: not read from its UTF-8 bytes\n", Index);
			return false;
		}
	}
	for (size_t Index = 0; Index < Inputs.Plugins.size(); ++Index)
	{
		FPluginDescriptor Descriptor;
		// The record must also have a friendly name, so a read that succeeds but leaves it empty
		// fails the check.
		if (!ReadDescriptorOurs(Inputs.Plugins[Index], Descriptor, nullptr) || Descriptor.FriendlyName.IsEmpty())
		{
			std::fprintf(stderr, "plugin descriptor %zu: not read as a whole record\n", Index);
			return false;
		}
	}
	// Guards against a benchmark that measures only a small remainder. Of 10 plugin documents, 5
	// are enough (10 < 10 is false) and 4 are not (8 < 10).
	if (Inputs.Plugins.size() * 2 < static_cast<size_t>(Inputs.NumPluginDocuments))
	{
		std::fprintf(stderr, "only %zu of %d plugin descriptors read as records\n", Inputs.Plugins.size(), Inputs.NumPluginDocuments);
		return false;
	}
	return true;
}

std::string DescribeUtf8Inputs()
{
	const FUtf8Inputs& Inputs = GetInputs();
	char Text[256];
	// MB here means a million bytes, not 2^20.
	std::snprintf(Text, sizeof(Text), "%zu documents, %.3f MB of UTF-8; descriptor: the %zu of %d plugin descriptors that read as records, %.3f MB",
		Inputs.Documents.size(), static_cast<double>(Inputs.DocumentBytes) / 1e6, Inputs.Plugins.size(), Inputs.NumPluginDocuments,
		static_cast<double>(Inputs.PluginBytes) / 1e6);
	return Text;
}
