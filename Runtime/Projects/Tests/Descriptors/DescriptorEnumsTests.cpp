/*
 * Fixes the numbers, sizes and texts of the descriptor enumerations, so that a reordered or
 * renamed value fails here. The expected names stand in value order, and a name's index in its
 * list is the number it must have. Three enumerations share one template check, because they end
 * in a Max value that doubles as the result of a failed parse. EMirelScope is tested by itself: it
 * parses to an optional and prints a placeholder for unknown numbers.
 */
#include "Descriptors/HostType.h"
#include "Descriptors/LoadingPhase.h"
#include "Descriptors/LocalizationTargetDescriptor.h"
#include "Descriptors/MirelScope.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Turns a null text into a visible marker, since ToString gives null for values out of range
	// and a std::string must not be built from null.
	std::string Utf8(const TCHAR* Text)
	{
		return Text ? FString(Text).ToUtf8() : std::string("<null>");
	}

	// The stored names, in value order: these texts live in descriptor files.
	const std::vector<std::string> LoadingPhaseNames = {"EarliestPossible", "PostConfigInit", "PostSplashScreen",
		"PreEarlyLoadingScreen", "PreLoadingScreen", "PreDefault", "Default", "PostDefault", "PostEngineInit", "None"};
	const std::vector<std::string> HostTypeNames = {"Runtime", "RuntimeNoCommandlet", "RuntimeAndProgram", "CookedOnly",
		"UncookedOnly", "Developer", "DeveloperTool", "Editor", "EditorNoCommandlet", "EditorAndProgram", "Program",
		"ServerOnly", "ClientOnly", "ClientOnlyNoCommandlet"};
	const std::vector<std::string> LoadingPolicyNames = {"Never", "Always", "Editor", "Game", "PropertyNames", "ToolTips"};
	const std::vector<std::string> MirelScopeNames = {"InternalAPI", "PublicAPI", "User"};

	std::string Lower(std::string Text)
	{
		for (char& C : Text)
		{
			// The cast to unsigned char is needed because tolower is undefined for negative values
			// other than EOF, and char may be signed.
			C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
		}
		return Text;
	}

	std::string Upper(std::string Text)
	{
		for (char& C : Text)
		{
			C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
		}
		return Text;
	}

	// Checks numbering, names, case-insensitive parsing and the count value of
	// one of the three counted enumerations.
	template <typename EnumType>
	void ExpectCountedEnumeration(const std::vector<std::string>& Names, EnumType Max, EnumType (*FromString)(const TCHAR*),
		const TCHAR* (*ToString)(EnumType))
	{
		// If the sizes differed, the loop would skip enumerators or run into Max. ASSERT_EQ leaves
		// only this helper, so the calling test still runs its own checks afterwards.
		ASSERT_EQ(static_cast<size_t>(Max), Names.size());
		for (size_t Index = 0; Index < Names.size(); ++Index)
		{
			SCOPED_TRACE(Names[Index]);
			const EnumType Value = static_cast<EnumType>(Index);
			EXPECT_EQ(Utf8(ToString(Value)), Names[Index]);
			// The FString is a temporary that lives until the end of the full expression, so its
			// pointer is good for this call but must not be kept.
			EXPECT_EQ(FromString(*FString(Names[Index].c_str())), Value);
			EXPECT_EQ(FromString(*FString(Lower(Names[Index]).c_str())), Value);
			EXPECT_EQ(FromString(*FString(Upper(Names[Index]).c_str())), Value);
			// Nothing is trimmed and nothing matches by prefix.
			EXPECT_EQ(FromString(*FString((" " + Names[Index]).c_str())), Max);
			EXPECT_EQ(FromString(*FString((Names[Index] + " ").c_str())), Max);
			// Dropping the last letter must not yield another name of the same list, or this check
			// would fail; a new name such as "Edito" beside "Editor" would do that.
			EXPECT_EQ(FromString(*FString(Names[Index].substr(0, Names[Index].size() - 1).c_str())), Max);
			// A text longer than every name is no name either.
			EXPECT_EQ(FromString(*FString((Names[Index] + Lower(Names[Index])).c_str())), Max);
		}
		EXPECT_EQ(FromString(TEXT("")), Max);
		EXPECT_EQ(FromString(nullptr), Max);
		// The count and anything past it, or below 0, have no text.
		EXPECT_EQ(ToString(Max), nullptr);
		// With ten loading phases this asks for 17, well past the count, to show that the whole
		// range above Max is refused and not just Max itself.
		EXPECT_EQ(ToString(static_cast<EnumType>(static_cast<int32>(Max) + 7)), nullptr);
		EXPECT_EQ(ToString(static_cast<EnumType>(-1)), nullptr);
	}
}

// These are checked at compile time, so a changed underlying type stops the build before any test
// can run.
static_assert(sizeof(ELoadingPhase::Type) == 4);
static_assert(sizeof(EHostType::Type) == 4);
static_assert(sizeof(ELocalizationTargetDescriptorLoadingPolicy::Type) == 4);
static_assert(sizeof(EMirelScope::Type) == 1);
// A signed type lets the cast of -1 in the helper stay a real negative number, so the test below 0
// is not just another test above Max.
static_assert(std::is_signed_v<std::underlying_type_t<ELoadingPhase::Type>>);

TEST(DescriptorEnumsTest, LoadingPhasesAreNumberedAndNamedAsStored)
{
	ExpectCountedEnumeration<ELoadingPhase::Type>(LoadingPhaseNames, ELoadingPhase::Max, &ELoadingPhase::FromString, &ELoadingPhase::ToString);
	// The helper compares numbers with the name list alone; these lines tie the enumerators
	// themselves to numbers. Default is 6 because six names stand before it.
	EXPECT_EQ(ELoadingPhase::Default, 6);
	EXPECT_EQ(ELoadingPhase::None, 9);
	EXPECT_EQ(ELoadingPhase::Max, 10);
}

TEST(DescriptorEnumsTest, HostTypesAreNumberedAndNamedAsStored)
{
	ExpectCountedEnumeration<EHostType::Type>(HostTypeNames, EHostType::Max, &EHostType::FromString, &EHostType::ToString);
	EXPECT_EQ(EHostType::Editor, 7);
	EXPECT_EQ(EHostType::Max, 14);
}

TEST(DescriptorEnumsTest, LocalizationPoliciesAreNumberedAndNamedAsStored)
{
	ExpectCountedEnumeration<ELocalizationTargetDescriptorLoadingPolicy::Type>(LoadingPolicyNames,
		ELocalizationTargetDescriptorLoadingPolicy::Max, &ELocalizationTargetDescriptorLoadingPolicy::FromString,
		&ELocalizationTargetDescriptorLoadingPolicy::ToString);
	EXPECT_EQ(ELocalizationTargetDescriptorLoadingPolicy::Max, 6);
}

TEST(DescriptorEnumsTest, ParsingComparesTheWholeText)
{
	EXPECT_EQ(ELoadingPhase::FromString(TEXT("postengineinit")), ELoadingPhase::PostEngineInit);
	EXPECT_EQ(ELoadingPhase::FromString(TEXT("dEfAuLt")), ELoadingPhase::Default);
	EXPECT_EQ(ELoadingPhase::FromString(TEXT(" Default")), ELoadingPhase::Max);
	// The bare 10 is ELoadingPhase::Max, the answer for text that names no phase.
	EXPECT_EQ(ELoadingPhase::FromString(TEXT("")), 10);

	// "Editor" is a prefix of "EditorNoCommandlet": each matches only itself.
	EXPECT_EQ(EHostType::FromString(TEXT("editor")), 7);
	EXPECT_EQ(EHostType::FromString(TEXT("EditorNoCommandlet")), 8);
	// "EditorNo" is longer than one name and shorter than another, so a match by prefix in either
	// direction would wrongly accept it.
	EXPECT_EQ(EHostType::FromString(TEXT("EditorNo")), EHostType::Max);
}

// Here a failed parse leaves the optional unset, so callers test IsSet and have no count value to
// compare with.
TEST(DescriptorEnumsTest, MirelScopeParsesToAnOptionalAndPrintsUnknownOutOfRange)
{
	for (size_t Index = 0; Index < MirelScopeNames.size(); ++Index)
	{
		SCOPED_TRACE(MirelScopeNames[Index]);
		const EMirelScope::Type Value = static_cast<EMirelScope::Type>(Index);
		EXPECT_EQ(Utf8(EMirelScope::ToString(Value)), MirelScopeNames[Index]);
		const TOptional<EMirelScope::Type> Parsed = EMirelScope::FromString(*FString(Lower(MirelScopeNames[Index]).c_str()));
		ASSERT_TRUE(Parsed.IsSet());
		EXPECT_EQ(Parsed.GetValue(), Value);
	}

	const TOptional<EMirelScope::Type> User = EMirelScope::FromString(TEXT("user"));
	ASSERT_TRUE(User.IsSet());
	EXPECT_EQ(User.GetValue(), 2);
	EXPECT_FALSE(EMirelScope::FromString(TEXT("users")).IsSet());
	EXPECT_FALSE(EMirelScope::FromString(TEXT("")).IsSet());
	EXPECT_FALSE(EMirelScope::FromString(nullptr).IsSet());
	// User is 2, so 3 is the first number past the names, and 255 sets every bit of the one-byte
	// type. Both give a printable text, where the counted enumerations give null.
	EXPECT_EQ(Utf8(EMirelScope::ToString(static_cast<EMirelScope::Type>(3))), "<unknown>");
	EXPECT_EQ(Utf8(EMirelScope::ToString(static_cast<EMirelScope::Type>(255))), "<unknown>");
}
