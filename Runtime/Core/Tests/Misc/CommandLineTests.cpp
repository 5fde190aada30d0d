// FCommandLine and FParse: building and keeping the command line, switches,
// values (quoted, separators, word boundaries), numbers, bools and tokens.

#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Covers building the process-wide command line and reading switches, values and tokens out of
	// text. FCommandLine is global state, so this fixture resets it after each test, and the first
	// test counts on starting from an empty line. The parsing tests work on literal streams and
	// need no fixture; most of them run a table of cases and print the failing stream.
	class CommandLineTest : public ::testing::Test
	{
	protected:
		void TearDown() override { FCommandLine::Reset(); }
	};
}

TEST_F(CommandLineTest, SetGetAndAppend)
{
	EXPECT_EQ(FString(FCommandLine::Get()).ToUtf8(), "");
	FCommandLine::Set(TEXT("-First"));
	EXPECT_TRUE(FCommandLine::IsInitialized());
	const TCHAR* Kept = FCommandLine::Get();
	// Append puts in no blank of its own, so the text brings one. GetOriginal below still gives
	// what Set received.
	FCommandLine::Append(TEXT(" -Extra"));
	EXPECT_EQ(FString(FCommandLine::Get()).ToUtf8(), "-First -Extra");
	EXPECT_EQ(FString(FCommandLine::GetOriginal()).ToUtf8(), "-First");
	FCommandLine::Set(TEXT("-Second"));
	EXPECT_EQ(FString(FCommandLine::Get()).ToUtf8(), "-Second");
	// A pointer handed out earlier still reads what it read then.
	EXPECT_EQ(FString(Kept).ToUtf8(), "-First");
}

TEST_F(CommandLineTest, SetFromArgsQuotesArgumentsWithBlanks)
{
	// The first entry is the program and is dropped. An argument with a blank or tab is quoted:
	// after its first '=' if it has one, so x=y z=w becomes x="y z=w", and as a whole otherwise.
	// An empty argument becomes a pair of quotes so that it is not lost.
	const char* Args[] = {"/path/to/program", "-Foo", "PLUGIN=/a b/x.kplugin", "two words", "-Bar=1", "", "tab\there", "x=y z=w"};
	ASSERT_TRUE(FCommandLine::SetFromArgs(static_cast<int32>(std::size(Args)), Args));
	EXPECT_EQ(FString(FCommandLine::Get()).ToUtf8(),
		"-Foo PLUGIN=\"/a b/x.kplugin\" \"two words\" -Bar=1 \"\" \"tab\there\" x=\"y z=w\"");
	FString Plugin;
	// The round trip: quotes added while building the line are taken off again when the value is
	// read.
	ASSERT_TRUE(FParse::Value(FCommandLine::Get(), TEXT("PLUGIN="), Plugin));
	EXPECT_EQ(Plugin.ToUtf8(), "/a b/x.kplugin");
	EXPECT_TRUE(FParse::Param(FCommandLine::Get(), TEXT("Foo")));
	// Arguments are read as UTF-8, so the two-byte letters must survive the way to TCHAR and back.
	// The call also replaces the earlier line instead of adding to it.
	const char* Utf8Args[] = {"prog", "-Name=\xC3\xA9t\xC3\xA9"};
	FCommandLine::SetFromArgs(2, Utf8Args);
	EXPECT_EQ(FString(FCommandLine::Get()).ToUtf8(), "-Name=\xC3\xA9t\xC3\xA9");
	// With a count of 1 there is just the program name, which leaves an empty line.
	FCommandLine::SetFromArgs(1, Args);
	EXPECT_EQ(FString(FCommandLine::Get()).ToUtf8(), "");
}

TEST(ParseTest, Param)
{
	struct FCase
	{
		const TCHAR* Stream;
		const TCHAR* Param;
		bool bExpected;
	};
	// A switch is one '-' or '/' at the start of a word, followed by the whole name up to
	// whitespace or the end, in any case. So -FooBar, -Foo=1 and --Foo do not match Foo. Quoted
	// text is skipped, but a switch after the closing quote counts. An empty name matches nothing.
	const FCase Cases[] = {
		{TEXT("-EnableAllPlugins"), TEXT("EnableAllPlugins"), true},
		{TEXT("Game -foo -bar"), TEXT("FOO"), true},
		{TEXT("Game -foo -bar"), TEXT("bar"), true},
		{TEXT("/Foo"), TEXT("Foo"), true},
		{TEXT("\t-Foo\n"), TEXT("Foo"), true},
		{TEXT("-FooBar"), TEXT("Foo"), false},
		{TEXT("-Foo=1"), TEXT("Foo"), false},
		{TEXT("--Foo"), TEXT("Foo"), false},
		{TEXT("x-Foo"), TEXT("Foo"), false},
		{TEXT("Foo"), TEXT("Foo"), false},
		{TEXT("\"-Foo\""), TEXT("Foo"), false},
		{TEXT("Name=\"a -Foo b\""), TEXT("Foo"), false},
		{TEXT("Name=\"a b\" -Foo"), TEXT("Foo"), true},
		{TEXT("-Fo"), TEXT("Foo"), false},
		{TEXT(""), TEXT("Foo"), false},
		{TEXT("-Foo"), TEXT(""), false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FParse::Param(Case.Stream, Case.Param), Case.bExpected)
			<< FString(Case.Stream).ToUtf8() << " / " << FString(Case.Param).ToUtf8();
	}
	EXPECT_FALSE(FParse::Param(nullptr, TEXT("Foo")));
}

TEST(ParseTest, Value)
{
	struct FCase
	{
		const TCHAR* Stream;
		const TCHAR* Match;
		bool bStopOnSeparator;
		bool bExpected;
		const char* Value;
	};
	// The key must start a word, so XPLUGIN=a PLUGIN=b skips the first hit and gives b; a leading
	// '-' is allowed. With bStopOnSeparator a value also ends at ',' or ')', so f(a) gives "f(a";
	// without it, whitespace ends the value. A quoted value runs to the closing quote, or to the
	// end of the stream. "Key= next" is found with an empty value, as blanks after '=' are not
	// skipped.
	const FCase Cases[] = {
		{TEXT("PLUGIN=/p/x.kplugin -Other"), TEXT("PLUGIN="), true, true, "/p/x.kplugin"},
		{TEXT("-plugin=abc"), TEXT("PLUGIN="), true, true, "abc"},
		{TEXT("XPLUGIN=abc"), TEXT("PLUGIN="), true, false, ""},
		{TEXT("XPLUGIN=a PLUGIN=b"), TEXT("PLUGIN="), true, true, "b"},
		{TEXT("PLUGIN=a PLUGIN=b"), TEXT("PLUGIN="), true, true, "a"},
		{TEXT("Key=\"a b, c\" next"), TEXT("Key="), true, true, "a b, c"},
		{TEXT("Key=\"unterminated value"), TEXT("Key="), true, true, "unterminated value"},
		{TEXT("Key=a,b"), TEXT("Key="), true, true, "a"},
		{TEXT("Key=a,b"), TEXT("Key="), false, true, "a,b"},
		{TEXT("Key=f(a) x"), TEXT("Key="), true, true, "f(a"},
		{TEXT("Key=f(a) x"), TEXT("Key="), false, true, "f(a)"},
		{TEXT("-EnablePlugins=A,B,C -x"), TEXT("EnablePlugins="), false, true, "A,B,C"},
		{TEXT("Key= next"), TEXT("Key="), true, true, ""},
		{TEXT("Key="), TEXT("Key="), true, true, ""},
		{TEXT("Other=\"Key=x\""), TEXT("Key="), true, false, ""},
		{TEXT("Other=\"Key=x\" Key=y"), TEXT("Key="), true, true, "y"},
		{TEXT("Key=x\ty"), TEXT("Key="), true, true, "x"},
		{TEXT("nothing here"), TEXT("Key="), true, false, ""},
	};
	for (const FCase& Case : Cases)
	{
		// A marker that shows whether a failed lookup wrote to the output.
		FString Value(TEXT("unchanged"));
		const bool bFound = FParse::Value(Case.Stream, Case.Match, Value, Case.bStopOnSeparator);
		EXPECT_EQ(bFound, Case.bExpected) << FString(Case.Stream).ToUtf8();
		EXPECT_EQ(Value.ToUtf8(), bFound ? Case.Value : "unchanged") << FString(Case.Stream).ToUtf8();
	}
}

TEST(ParseTest, NumberAndBoolValues)
{
	int32 Int = 7;
	EXPECT_TRUE(FParse::Value(TEXT("-Count=42 -x"), TEXT("Count="), Int));
	EXPECT_EQ(Int, 42);
	EXPECT_TRUE(FParse::Value(TEXT("Count=-7"), TEXT("Count="), Int));
	EXPECT_EQ(Int, -7);
	// The whole value must be a number that fits. Trailing letters, an empty value and
	// 99999999999, which is above the int32 limit of 2147483647, are refused, and Int keeps the -7
	// from the last success.
	EXPECT_FALSE(FParse::Value(TEXT("Count=12abc"), TEXT("Count="), Int));
	EXPECT_FALSE(FParse::Value(TEXT("Count="), TEXT("Count="), Int));
	EXPECT_FALSE(FParse::Value(TEXT("Count=99999999999"), TEXT("Count="), Int));
	EXPECT_FALSE(FParse::Value(TEXT("Other=1"), TEXT("Count="), Int));
	EXPECT_EQ(Int, -7);

	int64 Wide = 0;
	EXPECT_TRUE(FParse::Value(TEXT("Count=99999999999"), TEXT("Count="), Wide));
	EXPECT_EQ(Wide, 99999999999ll);
	uint32 Unsigned = 1;
	EXPECT_TRUE(FParse::Value(TEXT("N=4294967295"), TEXT("N="), Unsigned));
	EXPECT_EQ(Unsigned, 4294967295u);
	EXPECT_FALSE(FParse::Value(TEXT("N=-1"), TEXT("N="), Unsigned));
	// One above the uint32 limit: refused instead of wrapping round to 0.
	EXPECT_FALSE(FParse::Value(TEXT("N=4294967296"), TEXT("N="), Unsigned));
	float Real = 0;
	EXPECT_TRUE(FParse::Value(TEXT("Scale=1.5"), TEXT("Scale="), Real));
	EXPECT_FLOAT_EQ(Real, 1.5f);
	EXPECT_FALSE(FParse::Value(TEXT("Scale=1.5x"), TEXT("Scale="), Real));

	// 1 and 0 are the expected value; -1 marks rows where Bool must report failure, for an unknown
	// word or a missing key.
	const std::pair<const TCHAR*, int> Bools[] = {
		{TEXT("Flag=true"), 1}, {TEXT("Flag=YES"), 1}, {TEXT("Flag=on"), 1}, {TEXT("Flag=1"), 1},
		{TEXT("Flag=False"), 0}, {TEXT("Flag=no"), 0}, {TEXT("Flag=OFF"), 0}, {TEXT("Flag=0"), 0},
		{TEXT("Flag=maybe"), -1}, {TEXT("Other=true"), -1},
	};
	for (const auto& [Stream, Expected] : Bools)
	{
		bool bValue = false;
		const bool bFound = FParse::Bool(Stream, TEXT("Flag="), bValue);
		EXPECT_EQ(bFound, Expected >= 0) << FString(Stream).ToUtf8();
		if (bFound)
		{
			EXPECT_EQ(bValue, Expected == 1) << FString(Stream).ToUtf8();
		}
	}
}

TEST(ParseTest, Token)
{
	// Token moves Stream past what it has read, so the loop walks the text. Quotes within a word
	// are dropped and the parts joined, so third"quoted part" is one token. The trailing blanks
	// yield no empty token, and Stream ends on the terminator.
	const TCHAR* Stream = TEXT("  first \"second token\"\tthird\"quoted part\"  ");
	std::vector<std::string> Tokens;
	FString Token;
	while (FParse::Token(Stream, Token))
	{
		Tokens.push_back(Token.ToUtf8());
	}
	EXPECT_EQ(Tokens, (std::vector<std::string>{"first", "second token", "thirdquoted part"}));
	EXPECT_EQ(*Stream, u'\0');
}
