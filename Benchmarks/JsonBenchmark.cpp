// JSON reading and writing throughput on descriptor-shaped documents, our
// reader and pretty writer side by side with RapidJSON's UTF-16 DOM and
// PrettyWriter over the same UTF-16 text.
//
// Throughput is MB/s (10^6 bytes a second) of the corpus's UTF-16 text, two
// bytes a code unit, for reading and writing alike, so both libraries are
// measured on the same amount of work. After the runs a summary prints both
// figures and their ratio, then measures both sides again in alternating
// passes (steadier on a shared machine) and judges the targets on those
// paired ratios: reading at least half as fast as RapidJSON's DOM, writing at
// least as fast as its PrettyWriter.
// Before the runs the program checks that both libraries read every document,
// that our written text reads back as the same tree (as RapidJSON sees it),
// and counts operator new calls per document read and written.
//
// The summary also pairs the workloads on UTF-8 bytes, as files are read and
// saved (Utf8Workloads.cpp): the conversions to UTF-16 and back alone,
// reading a document from the bytes, and reading a plugin descriptor record
// from them; their figures are MB/s of UTF-8 bytes.
//
// Two more modes skip Google Benchmark: "--profile=WHAT[:PASSES]" runs one
// workload alone for profilers, and "--compare=WHAT[:PASSES]" (read, write,
// utf8, to-utf8, read-utf8 or descriptor) alternates passes of ours and RapidJSON's
// and prints the ratio of their medians, which holds steadier than separate
// runs on a busy machine.

#include "AllocationCounter.h"
#include "BenchTiming.h"
#include "HAL/BlockCache.h"
#include "DescriptorGenerator.h"
#include "Utf8Workloads.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
	using FRapidEncoding = rapidjson::UTF16<char16_t>;
	using FRapidDocument = rapidjson::GenericDocument<FRapidEncoding>;
	using FRapidValue = rapidjson::GenericValue<FRapidEncoding>;
	using FRapidBuffer = rapidjson::GenericStringBuffer<FRapidEncoding>;
	using FRapidPrettyWriter = rapidjson::PrettyWriter<FRapidBuffer, FRapidEncoding, FRapidEncoding>;
	constexpr unsigned RapidParseFlags = rapidjson::kParseDefaultFlags;

	const FDescriptorCorpus& GetCorpus()
	{
		static const FDescriptorCorpus Corpus = GenerateDescriptorCorpus();
		return Corpus;
	}

	bool ReadOurs(const FString& Text, TSharedPtr<FJsonObject>& OutObject)
	{
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
		return FJsonSerializer::ReadObject(Reader, OutObject);
	}

	FString WriteOurs(const TSharedPtr<FJsonObject>& Object)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
		FJsonSerializer::WriteObject(Object.ToSharedRef(), *Writer, true);
		return Text;
	}

	void WriteRapid(const FRapidDocument& Document, FRapidBuffer& Buffer)
	{
		FRapidPrettyWriter Writer(Buffer);
		Writer.SetIndent(u'\t', 1);
		Document.Accept(Writer);
	}

	// The documents read once, for the writing benchmarks.
	const std::vector<TSharedPtr<FJsonObject>>& GetOurDocuments()
	{
		static const std::vector<TSharedPtr<FJsonObject>> Documents = []
		{
			std::vector<TSharedPtr<FJsonObject>> Result;
			for (const FString& Text : GetCorpus().Texts)
			{
				TSharedPtr<FJsonObject> Object;
				ReadOurs(Text, Object);
				Result.push_back(Object);
			}
			return Result;
		}();
		return Documents;
	}

	const std::vector<std::unique_ptr<FRapidDocument>>& GetRapidDocuments()
	{
		static const std::vector<std::unique_ptr<FRapidDocument>> Documents = []
		{
			std::vector<std::unique_ptr<FRapidDocument>> Result;
			for (const FString& Text : GetCorpus().Texts)
			{
				auto Document = std::make_unique<FRapidDocument>();
				Document->Parse<RapidParseFlags>(*Text);
				Result.push_back(std::move(Document));
			}
			return Result;
		}();
		return Documents;
	}

	void BM_Read_Ours(benchmark::State& State)
	{
		const FDescriptorCorpus& Corpus = GetCorpus();
		for (auto _ : State)
		{
			for (const FString& Text : Corpus.Texts)
			{
				TSharedPtr<FJsonObject> Object;
				const bool bRead = ReadOurs(Text, Object);
				benchmark::DoNotOptimize(bRead);
				benchmark::DoNotOptimize(Object);
			}
		}
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Corpus.TotalBytes());
	}

	void BM_Read_RapidJson(benchmark::State& State)
	{
		const FDescriptorCorpus& Corpus = GetCorpus();
		for (auto _ : State)
		{
			for (const FString& Text : Corpus.Texts)
			{
				FRapidDocument Document;
				Document.Parse<RapidParseFlags>(*Text);
				benchmark::DoNotOptimize(Document.HasParseError());
				benchmark::ClobberMemory();
			}
		}
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Corpus.TotalBytes());
	}

	void BM_Write_Ours(benchmark::State& State)
	{
		const std::vector<TSharedPtr<FJsonObject>>& Documents = GetOurDocuments();
		for (auto _ : State)
		{
			for (const TSharedPtr<FJsonObject>& Object : Documents)
			{
				FString Text;
				const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
				const bool bWritten = FJsonSerializer::WriteObject(Object.ToSharedRef(), *Writer, true);
				benchmark::DoNotOptimize(bWritten);
				benchmark::DoNotOptimize(*Text);
			}
		}
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * GetCorpus().TotalBytes());
	}

	void BM_Write_RapidJson(benchmark::State& State)
	{
		const std::vector<std::unique_ptr<FRapidDocument>>& Documents = GetRapidDocuments();
		for (auto _ : State)
		{
			for (const std::unique_ptr<FRapidDocument>& Document : Documents)
			{
				FRapidBuffer Buffer;
				WriteRapid(*Document, Buffer);
				benchmark::DoNotOptimize(Buffer.GetString());
			}
		}
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * GetCorpus().TotalBytes());
	}

	BENCHMARK(BM_Read_Ours)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_Read_RapidJson)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_Write_RapidJson)->Unit(benchmark::kMillisecond);

	// Keeps the console output and remembers each benchmark's throughput: the
	// median aggregate when repetitions were asked for, else the median of the
	// plain runs.
	class FSummaryReporter : public benchmark::ConsoleReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& Runs) override
		{
			ConsoleReporter::ReportRuns(Runs);
			for (const Run& Result : Runs)
			{
				if (Result.error_occurred)
				{
					continue;
				}
				const auto Rate = Result.counters.find("bytes_per_second");
				if (Rate == Result.counters.end())
				{
					continue;
				}
				const std::string Name = Result.run_name.function_name;
				if (Result.run_type == Run::RT_Aggregate)
				{
					if (Result.aggregate_name == "median")
					{
						Medians[Name] = Rate->second.value;
					}
				}
				else
				{
					Samples[Name].push_back(Rate->second.value);
				}
			}
		}

		// Bytes a second, or 0 when the benchmark did not run.
		double Throughput(const std::string& Name) const
		{
			if (const auto Median = Medians.find(Name); Median != Medians.end())
			{
				return Median->second;
			}
			const auto Found = Samples.find(Name);
			if (Found == Samples.end() || Found->second.empty())
			{
				return 0.0;
			}
			std::vector<double> Values = Found->second;
			std::sort(Values.begin(), Values.end());
			return Values[Values.size() / 2];
		}

	private:
		std::map<std::string, double> Medians;
		std::map<std::string, std::vector<double>> Samples;
	};

	size_t CountRapidValues(const FRapidValue& Value)
	{
		size_t Count = 1;
		if (Value.IsObject())
		{
			for (auto Member = Value.MemberBegin(); Member != Value.MemberEnd(); ++Member)
			{
				Count += CountRapidValues(Member->value);
			}
		}
		else if (Value.IsArray())
		{
			for (const FRapidValue& Item : Value.GetArray())
			{
				Count += CountRapidValues(Item);
			}
		}
		return Count;
	}

	// Both libraries read every document, and our reader and writer keep each
	// document as RapidJSON reads it: source and our rewritten text give equal
	// RapidJSON trees. Returns false (after saying why) on the first failure.
	bool VerifyCorpus()
	{
		const FDescriptorCorpus& Corpus = GetCorpus();
		for (int32 Index = 0; Index < Corpus.Texts.Num(); ++Index)
		{
			const FString& Text = Corpus.Texts[Index];
			TSharedPtr<FJsonObject> Object;
			const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
			if (!FJsonSerializer::ReadObject(Reader, Object))
			{
				std::fprintf(stderr, "document %d: our reader failed: %s\n", Index, Reader->GetErrorText().ToUtf8().c_str());
				return false;
			}
			FRapidDocument Source;
			Source.Parse<RapidParseFlags>(*Text);
			if (Source.HasParseError())
			{
				std::fprintf(stderr, "document %d: RapidJSON failed at offset %zu\n", Index, Source.GetErrorOffset());
				return false;
			}
			const FString Written = WriteOurs(Object);
			FRapidDocument Rewritten;
			Rewritten.Parse<RapidParseFlags>(*Written);
			if (Rewritten.HasParseError() || !(Rewritten == Source))
			{
				std::fprintf(stderr, "document %d: our written text does not read back as the source document\n", Index);
				return false;
			}
			TSharedPtr<FJsonObject> Reread;
			if (!ReadOurs(Written, Reread) || !FJsonValue::CompareEqual(FJsonValueObject(Object), FJsonValueObject(Reread)))
			{
				std::fprintf(stderr, "document %d: our written text does not read back as our document\n", Index);
				return false;
			}
		}
		return true;
	}

	struct FAllocationFigures
	{
		double ReadPerDocument = 0.0;
		uint64_t ReadMaxPerDocument = 0;
		double WritePerDocument = 0.0;
		// Blocks asked of Core's block cache, served from its lists or not.
		double ReadBlocksPerDocument = 0.0;
		double WriteBlocksPerDocument = 0.0;
		double ValuesPerDocument = 0.0;
	};

	FAllocationFigures CountAllocations()
	{
		const FDescriptorCorpus& Corpus = GetCorpus();
		FAllocationFigures Figures;
		uint64_t ReadTotal = 0;
		size_t Values = 0;
		const uint64_t ReadBlocksBefore = FBlockCache::NumAllocationsOnThisThread();
		for (const FString& Text : Corpus.Texts)
		{
			uint64_t Count;
			{
				FAllocationCountScope Scope;
				TSharedPtr<FJsonObject> Object;
				ReadOurs(Text, Object);
				Object.Reset();
				Count = Scope.Count();
			}
			ReadTotal += Count;
			Figures.ReadMaxPerDocument = std::max(Figures.ReadMaxPerDocument, Count);
		}
		for (const std::unique_ptr<FRapidDocument>& Document : GetRapidDocuments())
		{
			Values += CountRapidValues(*Document);
		}
		const uint64_t ReadBlocks = FBlockCache::NumAllocationsOnThisThread() - ReadBlocksBefore;
		uint64_t WriteTotal = 0;
		const std::vector<TSharedPtr<FJsonObject>>& Documents = GetOurDocuments();
		const uint64_t WriteBlocksBefore = FBlockCache::NumAllocationsOnThisThread();
		for (const TSharedPtr<FJsonObject>& Object : Documents)
		{
			FAllocationCountScope Scope;
			const FString Text = WriteOurs(Object);
			WriteTotal += Scope.Count();
		}
		const double NumDocuments = static_cast<double>(Corpus.Texts.Num());
		Figures.ReadPerDocument = static_cast<double>(ReadTotal) / NumDocuments;
		Figures.WritePerDocument = static_cast<double>(WriteTotal) / NumDocuments;
		Figures.ReadBlocksPerDocument = static_cast<double>(ReadBlocks) / NumDocuments;
		Figures.WriteBlocksPerDocument = static_cast<double>(FBlockCache::NumAllocationsOnThisThread() - WriteBlocksBefore) / NumDocuments;
		Figures.ValuesPerDocument = static_cast<double>(Values) / NumDocuments;
		return Figures;
	}

	std::string CpuModel()
	{
		std::ifstream CpuInfo("/proc/cpuinfo");
		std::string Line;
		while (std::getline(CpuInfo, Line))
		{
			if (Line.rfind("model name", 0) == 0)
			{
				const size_t Colon = Line.find(':');
				return Colon == std::string::npos ? Line : Line.substr(Colon + 2);
			}
		}
		return "unknown";
	}

	struct FPairedRates
	{
		double Ours = 0.0;
		double Theirs = 0.0;
		double Ratio() const { return Theirs > 0.0 ? Ours / Theirs : 0.0; }
	};
	FPairedRates ComparePaired(const std::string& What, int Passes);

	void PrintSummary(const FSummaryReporter& Reporter, const FAllocationFigures& Allocations)
	{
		const FDescriptorCorpus& Corpus = GetCorpus();
		const double Mega = 1e6;
		const double ReadOurs = Reporter.Throughput("BM_Read_Ours") / Mega;
		const double ReadRapid = Reporter.Throughput("BM_Read_RapidJson") / Mega;
		const double WriteOurs = Reporter.Throughput("BM_Write_Ours") / Mega;
		const double WriteRapid = Reporter.Throughput("BM_Write_RapidJson") / Mega;
		const auto Ratio = [](double Ours, double Theirs) { return Theirs > 0.0 ? Ours / Theirs : 0.0; };
		const double Characters = static_cast<double>(Corpus.TotalUnits) / Corpus.Texts.Num();

		std::printf("\n== JSON summary ==\n");
		std::printf("machine: %u hardware threads, %s; benchmarks run on one thread\n", std::thread::hardware_concurrency(), CpuModel().c_str());
		std::printf("corpus: %d documents (%d plugin, %d project), %.3f MB of UTF-16 text, %d to %d characters a document (mean %.0f)\n",
			Corpus.Texts.Num(), Corpus.NumPlugins, Corpus.NumProjects, Corpus.TotalBytes() / Mega, Corpus.MinUnits, Corpus.MaxUnits, Characters);
		std::printf("RapidJSON: GenericDocument<UTF16<char16_t>> with kParseDefaultFlags (kParseInsituFlag off); "
					"PrettyWriter over GenericStringBuffer<UTF16<char16_t>>, SetIndent('\\t', 1)\n\n");
		// The runs above measure each side on its own, seconds apart; on a
		// shared machine the load can change in between. The paired figures
		// alternate passes of both sides, and the targets are judged on them.
		constexpr int PairedPasses = 100;
		const FPairedRates ReadPaired = ComparePaired("read", PairedPasses);
		const FPairedRates WritePaired = ComparePaired("write", PairedPasses);
		std::printf("%-8s %12s %16s %8s   %-34s %10s  %s\n", "", "ours MB/s", "RapidJSON MB/s", "ratio", "paired: ours / RapidJSON = ratio", "target", "");
		const auto Row = [&Ratio](const char* Name, double Ours, double Theirs, const FPairedRates& Paired, double Target)
		{
			char PairedText[64];
			std::snprintf(PairedText, sizeof(PairedText), "%.1f / %.1f = %.2f", Paired.Ours / 1e6, Paired.Theirs / 1e6, Paired.Ratio());
			std::printf("%-8s %12.1f %16.1f %8.2f   %-34s %7s%.2f  %s\n", Name, Ours, Theirs, Ratio(Ours, Theirs), PairedText, ">= ", Target,
				Paired.Ratio() >= Target ? "met" : "NOT MET");
		};
		Row("read", ReadOurs, ReadRapid, ReadPaired, 0.5);
		Row("write", WriteOurs, WriteRapid, WritePaired, 1.0);

		// From UTF-8 bytes; a target of 1/1.2 is "within 1.2 times RapidJSON's time".
		std::printf("\nto and from UTF-8 bytes (MB/s of UTF-8), paired: ours / RapidJSON = ratio\n%s\n", DescribeUtf8Inputs().c_str());
		const auto PairedRow = [](const char* Name, const FPairedRates& Paired, double Target, const char* Peer)
		{
			char TargetText[32] = "";
			if (Target > 0.0)
			{
				std::snprintf(TargetText, sizeof(TargetText), ">= %.2f  %s", Target, Paired.Ratio() >= Target ? "met" : "NOT MET");
			}
			std::printf("%-11s %8.1f / %8.1f = %5.2f  (time %.2fx)  %-24s %s\n", Name, Paired.Ours / 1e6, Paired.Theirs / 1e6, Paired.Ratio(),
				Paired.Ours > 0.0 ? Paired.Theirs / Paired.Ours : 0.0, TargetText, Peer);
		};
		PairedRow("utf8", ComparePaired("utf8", PairedPasses), 0.0, "FString::FromUtf8 vs RapidJSON Transcoder<UTF8, UTF16>");
		PairedRow("to-utf8", ComparePaired("to-utf8", PairedPasses), 0.0, "FString::ToUtf8 vs RapidJSON Transcoder<UTF16, UTF8>");
		PairedRow("read-utf8", ComparePaired("read-utf8", PairedPasses), 1.0 / 1.2, "FromUtf8 + reader vs UTF-16 DOM parsing UTF-8");
		PairedRow("descriptor", ComparePaired("descriptor", PairedPasses), 0.5, "bytes to FPluginDescriptor vs UTF-8 DOM parse");
		std::printf("\nallocations (operator new calls) per document: read %.1f (max %llu; %.3f per value, %.4f per character), write %.1f\n",
			Allocations.ReadPerDocument, static_cast<unsigned long long>(Allocations.ReadMaxPerDocument),
			Allocations.ReadPerDocument / Allocations.ValuesPerDocument, Allocations.ReadPerDocument / Characters, Allocations.WritePerDocument);
		std::printf("heap blocks per document (asked of the block cache, from its lists or not): read %.1f (%.3f per value), write %.1f\n",
			Allocations.ReadBlocksPerDocument, Allocations.ReadBlocksPerDocument / Allocations.ValuesPerDocument, Allocations.WriteBlocksPerDocument);
		std::printf("values per document: %.1f\n", Allocations.ValuesPerDocument);
	}

	// One pass over the corpus of one workload: read, write, read-rapidjson or
	// write-rapidjson; empty for any other name.
	std::function<void()> MakePass(const std::string& What)
	{
		const FDescriptorCorpus& Corpus = GetCorpus();
		if (What == "read")
		{
			return [&Corpus]
			{
				for (const FString& Text : Corpus.Texts)
				{
					TSharedPtr<FJsonObject> Object;
					benchmark::DoNotOptimize(ReadOurs(Text, Object));
				}
			};
		}
		if (What == "read-rapidjson")
		{
			return [&Corpus]
			{
				for (const FString& Text : Corpus.Texts)
				{
					FRapidDocument Document;
					Document.Parse<RapidParseFlags>(*Text);
					benchmark::DoNotOptimize(Document.HasParseError());
				}
			};
		}
		if (What == "write")
		{
			GetOurDocuments();
			return []
			{
				for (const TSharedPtr<FJsonObject>& Object : GetOurDocuments())
				{
					const FString Text = WriteOurs(Object);
					benchmark::DoNotOptimize(*Text);
				}
			};
		}
		if (What == "write-rapidjson")
		{
			GetRapidDocuments();
			return []
			{
				for (const std::unique_ptr<FRapidDocument>& Document : GetRapidDocuments())
				{
					FRapidBuffer Buffer;
					WriteRapid(*Document, Buffer);
					benchmark::DoNotOptimize(Buffer.GetString());
				}
			};
		}
		return MakeUtf8Pass(What);
	}

	// The bytes one pass of the workload reads or writes: the corpus's UTF-16
	// text, or the UTF-8 bytes of a workload that reads them.
	double PassBytes(const std::string& What)
	{
		const size_t Suffix = What.rfind("-rapidjson");
		const int64_t Utf8Bytes = Utf8PassBytes(Suffix == std::string::npos ? What : What.substr(0, Suffix));
		return static_cast<double>(Utf8Bytes > 0 ? Utf8Bytes : GetCorpus().TotalBytes());
	}

	// Splits "WHAT[:PASSES]".
	std::pair<std::string, int> ParseWorkload(const std::string& Option, int DefaultPasses)
	{
		const size_t Colon = Option.find(':');
		return {Option.substr(0, Colon), Colon == std::string::npos ? DefaultPasses : std::atoi(Option.c_str() + Colon + 1)};
	}

	// "--profile=WHAT[:PASSES]" runs only one workload for a number of passes
	// over the corpus (default 200), for profilers.
	int RunProfile(const std::string& Option)
	{
		const auto [What, Passes] = ParseWorkload(Option, 200);
		const std::function<void()> Pass = MakePass(What);
		if (!Pass)
		{
			std::fprintf(stderr, "unknown workload '%s' (read, write, utf8, to-utf8, read-utf8, descriptor, each also with -rapidjson)\n", What.c_str());
			return 1;
		}
		double Seconds = 0.0;
		for (int Index = 0; Index < Passes; ++Index)
		{
			Seconds += BenchTiming::SecondsOf(Pass);
		}
		std::printf("%s: %d passes in %.3f s, %.1f MB/s\n", What.c_str(), Passes, Seconds, PassBytes(What) * double(Passes) / Seconds / 1e6);
		return 0;
	}

	// "--compare=read|write[:PASSES]" alternates short blocks of passes of ours
	// and RapidJSON's (about PASSES timed passes each, default 100) and prints
	// the medians and their ratio: on a busy machine both sides see much the
	// same load.
	FPairedRates ComparePaired(const std::string& What, int Passes)
	{
		const std::function<void()> Ours = MakePass(What);
		const std::function<void()> Theirs = MakePass(What + "-rapidjson");
		// Short blocks of passes, each side in turn, the first pass of every
		// block left out: the two sides see the same load, and neither starts
		// its timed passes with the caches full of the other's data.
		constexpr int BlockPasses = 4;
		std::vector<double> OurTimes;
		std::vector<double> TheirTimes;
		for (int Block = 0; Block < (Passes + BlockPasses - 2) / (BlockPasses - 1); ++Block)
		{
			for (int Index = 0; Index < BlockPasses; ++Index)
			{
				const double Seconds = BenchTiming::SecondsOf(Ours);
				if (Index > 0)
				{
					OurTimes.push_back(Seconds);
				}
			}
			for (int Index = 0; Index < BlockPasses; ++Index)
			{
				const double Seconds = BenchTiming::SecondsOf(Theirs);
				if (Index > 0)
				{
					TheirTimes.push_back(Seconds);
				}
			}
		}
		const double Bytes = PassBytes(What);
		return FPairedRates{Bytes / BenchTiming::Median(OurTimes), Bytes / BenchTiming::Median(TheirTimes)};
	}

	int RunCompare(const std::string& Option)
	{
		const auto [What, Passes] = ParseWorkload(Option, 100);
		if (!MakePass(What) || !MakePass(What + "-rapidjson") || Passes < 1)
		{
			std::fprintf(stderr, "usage: --compare=read|write|utf8|to-utf8|read-utf8|descriptor[:PASSES]\n");
			return 1;
		}
		const FPairedRates Rates = ComparePaired(What, Passes);
		std::printf("%s: ours %.1f MB/s, RapidJSON %.1f MB/s, ratio %.3f (medians of %d alternating passes)\n", What.c_str(), Rates.Ours / 1e6,
			Rates.Theirs / 1e6, Rates.Ratio(), Passes);
		return 0;
	}
}

int main(int argc, char** argv)
{
	for (int Index = 1; Index < argc; ++Index)
	{
		const std::string Argument = argv[Index];
		if (Argument.rfind("--profile=", 0) == 0)
		{
			return RunProfile(Argument.substr(10));
		}
		if (Argument.rfind("--compare=", 0) == 0)
		{
			return RunCompare(Argument.substr(10));
		}
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
	{
		return 1;
	}
	if (!VerifyCorpus() || !VerifyUtf8Inputs())
	{
		return 1;
	}
	const FAllocationFigures Allocations = CountAllocations();

	FSummaryReporter Reporter;
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	benchmark::Shutdown();
	PrintSummary(Reporter, Allocations);
	return 0;
}
