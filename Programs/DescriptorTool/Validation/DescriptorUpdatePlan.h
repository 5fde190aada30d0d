#pragma once

// A safe in-place update of a plugin descriptor: the text the engine's
// in-place update would write, worked out in memory, and refused when it
// would drop or change a member that the loader could not read.

#include "DescriptorValidation.h"

struct FDescriptorUpdatePlan
{
	FString File;
	TArray<uint8> OldBytes;
	TArray<uint8> NewBytes;
	// The rewrite differs from the file.
	bool bChanges = false;
	// The file may be rewritten: it loads, and nothing would be lost (or the caller forced it).
	bool bAllowed = false;
	// Why not, or what forcing overrides: one finding per member the rewrite
	// would lose, and the loader's failure.
	TArray<FDescriptorFinding> Findings;
};

// Works out the update of one ".kplugin" file; writes nothing. With bForce a
// rewrite that loses members is allowed (the findings still name them).
FDescriptorUpdatePlan PlanPluginUpdate(const FString& Path, bool bForce);

// Replaces a file's bytes atomically (a new file in the same folder, renamed
// over it, with the old permission bits); false with the reason
// (DescribeFileError) when it cannot, the file then as it was.
bool WriteDescriptorBytes(const FString& Path, const TArray<uint8>& Bytes, FString& OutReason);
