/*
 * Pins down the numbers and texts of the two build enumerations and the rules for turning them
 * into text and back. Two tables list each value with its number and text, and the round-trip
 * tests walk them, printing a value and parsing the text again. The other tests cover letter case,
 * rejected texts and numbers outside the enumerations. A value added to either enumeration needs a
 * row here to be covered.
 */
#include "Misc/BuildTypes.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Utf8(const TCHAR* Text)
	{
		// Null gets a text of its own, because the lists of rejected texts contain null and pass
		// it here for the trace.
		return Text ? FString(Text).ToUtf8() : std::string("<null>");
	}

	struct FTargetTypeCase
	{
		EBuildTargetType Value;
		int Number;
		const char* Text;
	};

	struct FConfigurationCase
	{
		EBuildConfiguration Value;
		int Number;
		const char* Text;
	};

	// Numbers and texts are stored in descriptor files and must never move.
	const FTargetTypeCase TargetTypeCases[] = {
		{EBuildTargetType::Unknown, 0, "Unknown"},
		{EBuildTargetType::Game, 1, "Game"},
		{EBuildTargetType::Server, 2, "Server"},
		{EBuildTargetType::Client, 3, "Client"},
		{EBuildTargetType::Editor, 4, "Editor"},
		{EBuildTargetType::Program, 5, "Program"},
	};

	const FConfigurationCase ConfigurationCases[] = {
		{EBuildConfiguration::Unknown, 0, "Unknown"},
		{EBuildConfiguration::Debug, 1, "Debug"},
		{EBuildConfiguration::DebugGame, 2, "DebugGame"},
		{EBuildConfiguration::Development, 3, "Development"},
		{EBuildConfiguration::Shipping, 4, "Shipping"},
		{EBuildConfiguration::Test, 5, "Test"},
	};
}

// A change of the underlying size stops the build instead of failing a test.
static_assert(sizeof(EBuildTargetType) == 1);
static_assert(sizeof(EBuildConfiguration) == 1);

TEST(BuildTypesTest, TargetTypesHaveFixedNumbersAndTextsThatRoundTrip)
{
	for (const FTargetTypeCase& Case : TargetTypeCases)
	{
		SCOPED_TRACE(Case.Text);
		EXPECT_EQ(static_cast<int>(Case.Value), Case.Number);
		EXPECT_EQ(Utf8(LexToString(Case.Value)), Case.Text);

		// 99 is no value of the enumeration, so a parse that reports success without writing its
		// output is caught, even for Unknown, which is 0.
		EBuildTargetType Parsed = static_cast<EBuildTargetType>(99);
		// The temporary FString lives until the call has returned, so the pointer taken from it
		// stays valid for the parse.
		ASSERT_TRUE(LexTryParseString(Parsed, *FString(Case.Text)));
		EXPECT_EQ(Parsed, Case.Value);
	}
}

TEST(BuildTypesTest, ConfigurationsHaveFixedNumbersAndTextsThatRoundTrip)
{
	for (const FConfigurationCase& Case : ConfigurationCases)
	{
		SCOPED_TRACE(Case.Text);
		EXPECT_EQ(static_cast<int>(Case.Value), Case.Number);
		EXPECT_EQ(Utf8(LexToString(Case.Value)), Case.Text);

		EBuildConfiguration Parsed = static_cast<EBuildConfiguration>(99);
		ASSERT_TRUE(LexTryParseString(Parsed, *FString(Case.Text)));
		EXPECT_EQ(Parsed, Case.Value);
	}
}

TEST(BuildTypesTest, ParsingIgnoresCase)
{
	EBuildTargetType Target = EBuildTargetType::Unknown;
	EXPECT_TRUE(LexTryParseString(Target, TEXT("sErVeR")));
	EXPECT_EQ(Target, EBuildTargetType::Server);
	// Target still holds Server here, so a successful parse must also replace an earlier result.
	EXPECT_TRUE(LexTryParseString(Target, TEXT("PROGRAM")));
	EXPECT_EQ(Target, EBuildTargetType::Program);

	EBuildConfiguration Configuration = EBuildConfiguration::Unknown;
	// Debug is a prefix of this name, so a match that stopped there would give the wrong value.
	EXPECT_TRUE(LexTryParseString(Configuration, TEXT("debuggame")));
	EXPECT_EQ(Configuration, EBuildConfiguration::DebugGame);
	EXPECT_TRUE(LexTryParseString(Configuration, TEXT("SHIPPING")));
	EXPECT_EQ(Configuration, EBuildConfiguration::Shipping);
}

TEST(BuildTypesTest, ParsingNeedsTheWholeNameAndLeavesTheOutputOnFailure)
{
	// Prefixes, extensions, blanks and other names of the family all fail.
	const TCHAR* const Rejected[] = {TEXT(""), TEXT("Serv"), TEXT("Servers"), TEXT(" Server"), TEXT("Server "), TEXT("Development"), nullptr};
	for (const TCHAR* Text : Rejected)
	{
		SCOPED_TRACE(Utf8(Text));
		// Editor is neither the zero value nor named by a rejected text, so both a reset to
		// Unknown and a partial match would show.
		EBuildTargetType Target = EBuildTargetType::Editor;
		EXPECT_FALSE(LexTryParseString(Target, Text));
		EXPECT_EQ(Target, EBuildTargetType::Editor);
	}

	// "Game" is a target type and also the tail of DebugGame, yet no configuration by itself.
	const TCHAR* const RejectedConfigurations[] = {TEXT(""), TEXT("Debu"), TEXT("DebugGames"), TEXT("\tTest"), TEXT("Game"), nullptr};
	for (const TCHAR* Text : RejectedConfigurations)
	{
		SCOPED_TRACE(Utf8(Text));
		EBuildConfiguration Configuration = EBuildConfiguration::Test;
		EXPECT_FALSE(LexTryParseString(Configuration, Text));
		EXPECT_EQ(Configuration, EBuildConfiguration::Test);
	}
}

TEST(BuildTypesTest, ValuesOutsideTheEnumerationPrintAsUnknown)
{
	// 6 is the first number past the last value, 5, and 255 is the largest a byte holds. The way
	// back is not the same: "Unknown" parses to 0, not to 6.
	EXPECT_EQ(Utf8(LexToString(static_cast<EBuildTargetType>(6))), "Unknown");
	EXPECT_EQ(Utf8(LexToString(static_cast<EBuildTargetType>(255))), "Unknown");
	EXPECT_EQ(Utf8(LexToString(static_cast<EBuildConfiguration>(6))), "Unknown");
	EXPECT_EQ(Utf8(LexToString(static_cast<EBuildConfiguration>(200))), "Unknown");
}
