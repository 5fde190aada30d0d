#pragma once

// Engine versions: "Major.Minor.Patch-Changelist+Branch", and the version of
// this build.

#include "Containers/String.h"
#include "CoreTypes.h"

enum class EVersionComponent : uint8
{
	Major,
	Minor,
	Patch,
	Changelist,
	Branch,
};

enum class EVersionComparison : uint8
{
	Neither,
	First,
	Second,
};

class CORE_API FEngineVersionBase
{
public:
	FEngineVersionBase() = default;
	FEngineVersionBase(uint16 InMajor, uint16 InMinor, uint16 InPatch = 0, uint32 InChangelist = 0)
		: Major(InMajor), Minor(InMinor), Patch(InPatch), Changelist(InChangelist)
	{
	}

	uint16 GetMajor() const { return Major; }
	uint16 GetMinor() const { return Minor; }
	uint16 GetPatch() const { return Patch; }
	uint32 GetChangelist() const { return Changelist; }
	// All components zero.
	bool IsEmpty() const { return Major == 0 && Minor == 0 && Patch == 0 && Changelist == 0; }

	// Which of the two is newer by major, minor, patch and then changelist. A
	// changelist of 0 is unknown, so changelists are compared only when both
	// are known. OutComponent (may be null) gets the first component that
	// differs; it is left as it was when neither is newer.
	static EVersionComparison GetNewest(const FEngineVersionBase& First, const FEngineVersionBase& Second, EVersionComponent* OutComponent);

protected:
	uint16 Major = 0;
	uint16 Minor = 0;
	uint16 Patch = 0;
	uint32 Changelist = 0;
};

class CORE_API FEngineVersion : public FEngineVersionBase
{
public:
	FEngineVersion() = default;
	FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
		: FEngineVersionBase(InMajor, InMinor, InPatch, InChangelist), Branch(InBranch)
	{
	}

	// "Major.Minor[.Patch][-Changelist][+Branch]", numbers in decimal digits
	// only and within their sizes (16 bits, the changelist 32), the branch
	// not empty. False on anything else, leaving OutVersion as it was.
	static bool Parse(const FString& Text, FEngineVersion& OutVersion);

	// The components up to and including LastComponent: "1.0" for Minor,
	// "1.0.0-0" for Changelist, "1.0.0-0+Release-1.0" for Branch (without the
	// "+" part when the branch is empty), so the text parses back.
	FString ToString(EVersionComponent LastComponent = EVersionComponent::Branch) const;

	const FString& GetBranch() const { return Branch; }

	// This build's version: 1.0.0, changelist 0, branch "Release-1.0".
	static const FEngineVersion& Current();
	// The oldest version whose data this build accepts; Current() unless overridden.
	static const FEngineVersion& CompatibleWith();

	static void OverrideCurrentForTests(const FEngineVersion& InCurrent, const FEngineVersion& InCompatibleWith);
	static void ResetForTests();

private:
	FString Branch;
};
