// FText: localizable texts keep namespace, key and source; Format fills "{N}".

#include "Internationalization/Text.h"

#include <gtest/gtest.h>

// LOCTEXT takes its namespace from this macro, so it must be defined before the first use.
// NSLOCTEXT names its own and ignores it.
#define LOCTEXT_NAMESPACE "KxTextTests"

TEST(TextTest, LocalizableTextKeepsItsOrigin)
{
	const FText Text = NSLOCTEXT("PluginManager", "LoadFailed", "Failed to load '{0}'");
	EXPECT_EQ(Text.GetNamespace().ToUtf8(), "PluginManager");
	EXPECT_EQ(Text.GetKey().ToUtf8(), "LoadFailed");
	EXPECT_EQ(Text.GetSourceString().ToUtf8(), "Failed to load '{0}'");
	// Without Format, the placeholder is shown as written.
	EXPECT_EQ(Text.ToString().ToUtf8(), "Failed to load '{0}'");
	EXPECT_TRUE(Text.IsFromLocalizableSource());

	const FText Local = LOCTEXT("Key", "Local text");
	EXPECT_EQ(Local.GetNamespace().ToUtf8(), "KxTextTests");

	const FText Plain = FText::FromString(FString(TEXT("plain")));
	// Plain text carries no namespace and does not count as localizable.
	EXPECT_FALSE(Plain.IsFromLocalizableSource());
	EXPECT_TRUE(Plain.GetNamespace().IsEmpty());
	EXPECT_TRUE(FText::GetEmpty().IsEmpty());
}

TEST(TextTest, FormatFillsOrderedPlaceholders)
{
	// With A as argument 0 and B as argument 1, {1} gives B and both {0} give A. {2} has no
	// argument, and {x} and {} hold no number, so all three stay.
	const FText Pattern = NSLOCTEXT("Ns", "Key", "{1} before {0}, {0} again; {2} stays; {x} and {} too");
	const FText Result = FText::Format(Pattern, FText::FromString(FString(TEXT("A"))), FText::FromString(FString(TEXT("B"))));
	EXPECT_EQ(Result.ToString().ToUtf8(), "B before A, A again; {2} stays; {x} and {} too");
	// The formatted text is still the pattern's message.
	EXPECT_EQ(Result.GetNamespace().ToUtf8(), "Ns");
	EXPECT_EQ(Result.GetKey().ToUtf8(), "Key");
	EXPECT_EQ(Result.GetSourceString().ToUtf8(), Pattern.GetSourceString().ToUtf8());

	// An argument that itself holds "{0}" is not expanded again.
	const FText Nested = FText::Format(NSLOCTEXT("Ns", "K", "[{0}]"), FText::FromString(FString(TEXT("{0}"))));
	EXPECT_EQ(Nested.ToString().ToUtf8(), "[{0}]");
	// Unterminated and out-of-range placeholders stay as written.
	EXPECT_EQ(FText::Format(NSLOCTEXT("Ns", "K", "{0"), FText::FromString(FString(TEXT("A")))).ToString().ToUtf8(), "{0");
	// The number is too large for 32 bits, so it must not wrap round to a valid index.
	EXPECT_EQ(FText::Format(NSLOCTEXT("Ns", "K", "{99999999999}"), FText::FromString(FString(TEXT("A")))).ToString().ToUtf8(),
		"{99999999999}");
}

TEST(TextTest, EqualToComparesShownText)
{
	// Origin plays no part: plain text equals a localizable one that shows the same "a". Unlike
	// FString's ==, the comparison is case-sensitive, as the next line shows.
	EXPECT_TRUE(FText::FromString(FString(TEXT("a"))).EqualTo(NSLOCTEXT("N", "K", "a")));
	EXPECT_FALSE(FText::FromString(FString(TEXT("a"))).EqualTo(FText::FromString(FString(TEXT("A")))));
}

#undef LOCTEXT_NAMESPACE
