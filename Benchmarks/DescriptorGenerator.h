#pragma once

// Makes a corpus of descriptor-shaped JSON texts for the JSON benchmarks.
//
// Each document is a plugin or project descriptor object laid out the way the
// pretty writer saves descriptor files (tab indentation, line feeds, no final
// line feed) with many members, nested module, plugin-reference and
// localization-target arrays and build-step maps. The texts mix ASCII with
// accented Latin, Japanese and emoji (surrogate pairs, both raw and as \u
// escapes), and use the escapes \" \\ \/ \n \t and \u00e9. The same seed
// always gives the same corpus.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

struct FDescriptorCorpus
{
	TArray<FString> Texts;
	// UTF-16 units in all texts (the terminating NULs not counted).
	int64 TotalUnits = 0;
	int32 MinUnits = 0;
	int32 MaxUnits = 0;
	int32 NumPlugins = 0;
	int32 NumProjects = 0;

	int64 TotalBytes() const { return TotalUnits * 2; }
};

struct FDescriptorGeneratorOptions
{
	uint32 Seed = 0x4b58c0deu;
	int32 NumDocuments = 240;
	// Length of each document in characters (the size of the file on disk for
	// ASCII text), drawn evenly from this range.
	int32 MinCharacters = 512;
	int32 MaxCharacters = 4096;
};

FDescriptorCorpus GenerateDescriptorCorpus(const FDescriptorGeneratorOptions& Options = FDescriptorGeneratorOptions());
