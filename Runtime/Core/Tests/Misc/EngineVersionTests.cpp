// Engine versions: parsing, text per component, which of two is newer, and
// the build's own version.

#include "Misc/EngineVersion.h"

#include <gtest/gtest.h>

#include <string>

// Exercises parsing, printing and comparison of engine versions through public calls only. Parsing
// and printing are checked against each other, since text made by ToString has to be read back by
// Parse without loss. Comparison works on the numbers alone and leaves the branch out. The last
// test changes the process-wide current version and then resets it, so the order of override,
// checks and reset matters there.
TEST(EngineVersionTest, ParseAcceptsTheVersionFormsOnly)
{
	struct FGood
	{
		const char* Text;
		uint16 Major, Minor, Patch;
		uint32 Changelist;
		const char* Branch;
	};
	// Major and minor are required, while patch, changelist and branch can each be left out, so
	// "4.27-55" has a changelist but patch 0. Everything after '+' is branch text, even with '-'
	// and '.' in it, as "Release-1.0" shows. The 65535 row holds the largest values the fields can
	// take, and "007.01" is read as decimal 7 and 1.
	const FGood Good[] = {
		{"1.0", 1, 0, 0, 0, ""},
		{"1.0.2", 1, 0, 2, 0, ""},
		{"4.27-55", 4, 27, 0, 55, ""},
		{"1.0.2-1234+Release-1.0", 1, 0, 2, 1234, "Release-1.0"},
		{"1.0+Main", 1, 0, 0, 0, "Main"},
		{"65535.0.65535-4294967295", 65535, 0, 65535, 4294967295u, ""},
		{"007.01", 7, 1, 0, 0, ""},
	};
	for (const FGood& Case : Good)
	{
		FEngineVersion Version;
		ASSERT_TRUE(FEngineVersion::Parse(FString(Case.Text), Version)) << Case.Text;
		EXPECT_EQ(Version.GetMajor(), Case.Major) << Case.Text;
		EXPECT_EQ(Version.GetMinor(), Case.Minor) << Case.Text;
		EXPECT_EQ(Version.GetPatch(), Case.Patch) << Case.Text;
		EXPECT_EQ(Version.GetChangelist(), Case.Changelist) << Case.Text;
		EXPECT_EQ(Version.GetBranch().ToUtf8(), Case.Branch) << Case.Text;
	}

	// Besides malformed text, this covers numbers one step or more out of range. Cut to their
	// field widths, 65536 and 4294967296 would both become 0 and 70000 would become 4464, so they
	// must be refused and not wrapped.
	const char* Bad[] = {"", "1", "1.", ".1", "1..0", "1.0.0.0", "a.b", "1.0a", "1.x.0", "-1.0", "1.-1", "1.0-", "1.0-x",
		"1.0+", "65536.0", "1.0.70000", "1.0-4294967296", " 1.0", "1.0 ", "1.0-+Main", "+Main"};
	for (const char* Text : Bad)
	{
		// The version starts with recognisable values so that a parse which fails halfway and has
		// already stored some components would show up in the text below.
		FEngineVersion Version(9, 8, 7, 6, FString(TEXT("Kept")));
		EXPECT_FALSE(FEngineVersion::Parse(FString(Text), Version)) << Text;
		EXPECT_EQ(Version.ToString().ToUtf8(), "9.8.7-6+Kept") << Text;
	}
}

TEST(EngineVersionTest, ToStringStopsAtTheLastComponent)
{
	const FEngineVersion Version(1, 2, 3, 456, FString(TEXT("Release-1.2")));
	EXPECT_EQ(Version.ToString(EVersionComponent::Major).ToUtf8(), "1");
	EXPECT_EQ(Version.ToString(EVersionComponent::Minor).ToUtf8(), "1.2");
	EXPECT_EQ(Version.ToString(EVersionComponent::Patch).ToUtf8(), "1.2.3");
	EXPECT_EQ(Version.ToString(EVersionComponent::Changelist).ToUtf8(), "1.2.3-456");
	EXPECT_EQ(Version.ToString().ToUtf8(), "1.2.3-456+Release-1.2");
	// A changelist of 0 is still printed as "-0", but an empty branch drops the '+' along with the
	// name.
	EXPECT_EQ(FEngineVersion(1, 0, 0, 0, FString()).ToString().ToUtf8(), "1.0.0-0");

	FEngineVersion RoundTrip;
	ASSERT_TRUE(FEngineVersion::Parse(Version.ToString(), RoundTrip));
	EXPECT_EQ(RoundTrip.ToString().ToUtf8(), "1.2.3-456+Release-1.2");
}

TEST(EngineVersionTest, GetNewestComparesInOrderAndSkipsUnknownChangelists)
{
	struct FCase
	{
		FEngineVersionBase First;
		FEngineVersionBase Second;
		EVersionComparison Expected;
		EVersionComponent Component; // when one is newer
	};
	// The first differing component decides, so 2.0 beats 1.9.9-99 on major alone. A changelist of
	// 0 means unknown and matches any other, which makes 1.1.1-0 against 1.1.1-20 a tie in either
	// order.
	const FCase Cases[] = {
		{{2, 0}, {1, 9, 9, 99}, EVersionComparison::First, EVersionComponent::Major},
		{{1, 0, 5}, {1, 1}, EVersionComparison::Second, EVersionComponent::Minor},
		{{1, 1, 2, 10}, {1, 1, 1, 20}, EVersionComparison::First, EVersionComponent::Patch},
		{{1, 1, 1, 10}, {1, 1, 1, 20}, EVersionComparison::Second, EVersionComponent::Changelist},
		{{1, 1, 1, 0}, {1, 1, 1, 20}, EVersionComparison::Neither, EVersionComponent::Branch},
		{{1, 1, 1, 20}, {1, 1, 1, 0}, EVersionComparison::Neither, EVersionComponent::Branch},
		{{1, 1, 1, 7}, {1, 1, 1, 7}, EVersionComparison::Neither, EVersionComponent::Branch},
		{{}, {}, EVersionComparison::Neither, EVersionComponent::Branch},
	};
	for (size_t Index = 0; Index < std::size(Cases); ++Index)
	{
		const FCase& Case = Cases[Index];
		// Ties are expected to end with Branch here, which is also the starting value, so those
		// rows hold whether GetNewest writes the component or leaves it alone.
		EVersionComponent Component = EVersionComponent::Branch;
		EXPECT_EQ(FEngineVersionBase::GetNewest(Case.First, Case.Second, &Component), Case.Expected) << "case " << Index;
		EXPECT_EQ(Component, Case.Component) << "case " << Index;
		EXPECT_EQ(FEngineVersionBase::GetNewest(Case.First, Case.Second, nullptr), Case.Expected) << "case " << Index;
	}
	// Branches play no part.
	EXPECT_EQ(FEngineVersionBase::GetNewest(FEngineVersion(1, 0, 0, 0, FString(TEXT("A"))), FEngineVersion(1, 0, 0, 0, FString(TEXT("B"))), nullptr),
		EVersionComparison::Neither);
	EXPECT_TRUE(FEngineVersionBase().IsEmpty());
	// One nonzero number is enough, so a version with nothing but a changelist is not empty.
	EXPECT_FALSE(FEngineVersionBase(0, 0, 0, 1).IsEmpty());
}

TEST(EngineVersionTest, CurrentIsThisBuildUnlessOverridden)
{
	EXPECT_EQ(FEngineVersion::Current().ToString().ToUtf8(), "1.0.0-0+Release-1.0");
	EXPECT_EQ(FEngineVersion::CompatibleWith().ToString().ToUtf8(), "1.0.0-0+Release-1.0");

	// The reference is taken before the override and read after it, so Current must keep returning
	// the same object and change its value in place.
	const FEngineVersion& Current = FEngineVersion::Current();
	FEngineVersion::OverrideCurrentForTests(FEngineVersion(2, 1, 0, 10, FString(TEXT("Next"))), FEngineVersion(2, 0, 0, 0, FString()));
	EXPECT_EQ(Current.ToString().ToUtf8(), "2.1.0-10+Next");
	EXPECT_EQ(FEngineVersion::CompatibleWith().ToString().ToUtf8(), "2.0.0-0");

	// The override is process-wide, so without this reset later tests would see version 2.1.0.
	FEngineVersion::ResetForTests();
	EXPECT_EQ(FEngineVersion::Current().ToString().ToUtf8(), "1.0.0-0+Release-1.0");
	EXPECT_EQ(FEngineVersion::CompatibleWith().ToString().ToUtf8(), "1.0.0-0+Release-1.0");
}
