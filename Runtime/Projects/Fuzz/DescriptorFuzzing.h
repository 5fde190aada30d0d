#pragma once

// What the descriptor fuzz targets share: a fatal report that libFuzzer
// records as a crash, and the texts the records are compared by.

#include "Containers/String.h"
#include "Descriptors/PluginDescriptor.h"
#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cstdio>
#include <cstdlib>

namespace DescriptorFuzzing
{
	[[noreturn]] inline void Fail(const char* What, const FString& Detail = FString())
	{
		std::fprintf(stderr, "DescriptorFuzzer: %s\n%s\n", What, Detail.ToUtf8().c_str());
		std::abort();
	}

	// The input as the file loaders decode it (byte-order mark, else UTF-8).
	inline FString DecodeInput(const uint8_t* Data, size_t Size)
	{
		return FFileHelper::BytesToString(Data, static_cast<int64>(Size));
	}

	inline TSharedPtr<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::ReadObject(MakeShared<FJsonStringReader>(Text), Object))
		{
			return nullptr;
		}
		return Object;
	}

	// The record's whole state as the text a new file of it would hold.
	inline FString WrittenText(const FPluginDescriptor& Descriptor)
	{
		FString Text;
		Descriptor.Write(Text);
		return Text;
	}

	inline bool Same(const FString& A, const FString& B)
	{
		return A.Equals(B, ESearchCase::CaseSensitive);
	}
}
