/*
 * Builds random descriptor documents as small node trees and prints them until each text reaches a
 * randomly drawn length. GenerateDescriptorCorpus runs the loop: one FGenerator makes a header
 * tree and then grows copies of it record by record, and one FPrettyPrinter turns each copy into
 * text whose size decides whether the copy is kept. All random choices come from the single engine
 * in FGenerator, so adding, removing or reordering a draw changes what follows in the corpus. The
 * printer copies strings without escaping them, so whatever fills a node must supply valid JSON
 * source text.
 */
#include "DescriptorGenerator.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
	// A small document tree of the generator's own. String values hold their
	// JSON source text (escapes already written), so the generator decides
	// exactly which escapes appear in the corpus.
	struct FNode
	{
		enum class EKind
		{
			Object,
			Array,
			String,
			Integer,
			Boolean,
			Null,
		};

		// Kind decides which other field counts: Text for String and Integer, bValue for Boolean,
		// Members for Object and Items for Array.
		EKind Kind = EKind::Null;
		std::u16string Text;
		bool bValue = false;
		// Children are held by value, so copying a node copies its whole subtree; the corpus loop
		// relies on this to try a record without touching the accepted tree. Members keep the
		// order in which they were added, and are printed in it.
		std::vector<std::pair<std::u16string, FNode>> Members;
		std::vector<FNode> Items;

		static FNode Object() { FNode Node; Node.Kind = EKind::Object; return Node; }
		static FNode Array() { FNode Node; Node.Kind = EKind::Array; return Node; }
		static FNode String(std::u16string Source) { FNode Node; Node.Kind = EKind::String; Node.Text = std::move(Source); return Node; }
		static FNode Integer(int64 Value)
		{
			FNode Node;
			Node.Kind = EKind::Integer;
			const std::string Digits = std::to_string(Value);
			// Decimal digits and the minus sign are ASCII, so each char widens to exactly one
			// UTF-16 unit.
			Node.Text.assign(Digits.begin(), Digits.end());
			return Node;
		}
		static FNode Boolean(bool bInValue) { FNode Node; Node.Kind = EKind::Boolean; Node.bValue = bInValue; return Node; }

		// Appends without looking for an existing member of that name, so callers that may meet a
		// duplicate must call Find first. The returned reference lasts only until the next Add on
		// the same node, which may move the vector's elements.
		FNode& Add(const char16_t* Name, FNode Value)
		{
			Members.emplace_back(Name, std::move(Value));
			return Members.back().second;
		}
		FNode* Find(const char16_t* Name)
		{
			for (auto& [Key, Value] : Members)
			{
				if (Key == Name)
				{
					return &Value;
				}
			}
			return nullptr;
		}
	};

	// Prints a tree in the layout of the engine's pretty writer: tab
	// indentation, a named object's brace on the line below its name, string
	// elements one per line, scalar elements on one line, no final line feed.
	class FPrettyPrinter
	{
	public:
		std::u16string Print(const FNode& Root)
		{
			// The printer is reused for many trees, and the move at the end leaves Out in an
			// unspecified state, so all three fields are reset here. Root's Kind is not looked at:
			// it is printed as an object.
			Out.clear();
			Depth = 0;
			Last = ELast::None;
			Open(u'{');
			Members(Root);
			CloseObject();
			return std::move(Out);
		}

	private:
		// The token written last. Comma, CloseArray and Elements choose separators and line breaks
		// from it alone, so each function that writes a value or a bracket must update it.
		enum class ELast
		{
			None,
			ObjectOpen,
			ArrayOpen,
			ObjectClose,
			ArrayClose,
			String,
			Scalar,
		};

		// Indents by the current Depth. Open raises Depth after its bracket and the close
		// functions lower it before calling this, which puts a closing bracket level with the line
		// that opened it.
		void Line()
		{
			Out.push_back(u'\n');
			Out.append(static_cast<size_t>(Depth), u'\t');
		}
		void Comma()
		{
			// Only the first entry after an opening bracket goes without a comma. This works
			// because Comma is called before a whole member or element, never between a name and
			// its value.
			if (Last != ELast::ObjectOpen && Last != ELast::ArrayOpen)
			{
				Out.push_back(u',');
			}
		}
		void Quoted(const std::u16string& Source)
		{
			Out.push_back(u'"');
			Out.append(Source);
			Out.push_back(u'"');
		}
		void Open(char16_t Bracket)
		{
			Out.push_back(Bracket);
			++Depth;
			Last = Bracket == u'{' ? ELast::ObjectOpen : ELast::ArrayOpen;
		}
		void CloseObject()
		{
			--Depth;
			// The brace gets its own line even when the object has no members.
			Line();
			Out.push_back(u'}');
			Last = ELast::ObjectClose;
		}
		void CloseArray()
		{
			--Depth;
			// The last element decides the closing layout. After an object, array or string the
			// bracket takes its own line; after a number, boolean or null it follows a space, so 1
			// and 2 print as "[ 1, 2 ]"; an empty array prints as "[]".
			if (Last == ELast::ObjectClose || Last == ELast::ArrayClose || Last == ELast::String)
			{
				Line();
			}
			else if (Last != ELast::ArrayOpen)
			{
				Out.push_back(u' ');
			}
			Out.push_back(u']');
			Last = ELast::ArrayClose;
		}
		void Scalar(const FNode& Value)
		{
			switch (Value.Kind)
			{
			case FNode::EKind::String:
				Quoted(Value.Text);
				Last = ELast::String;
				break;
			case FNode::EKind::Integer:
				Out.append(Value.Text);
				Last = ELast::Scalar;
				break;
			case FNode::EKind::Boolean:
				Out.append(Value.bValue ? u"true" : u"false");
				Last = ELast::Scalar;
				break;
			// Stands for Null; objects and arrays do not arrive here, because Members and Elements
			// handle them before calling Scalar.
			default:
				Out.append(u"null");
				Last = ELast::Scalar;
				break;
			}
		}

		// Recurses together with Elements through nested values. The caller writes the surrounding
		// brackets, which is how Print can use it for the root as well.
		void Members(const FNode& Object)
		{
			for (const auto& [Name, Value] : Object.Members)
			{
				Comma();
				Line();
				Quoted(Name);
				if (Value.Kind == FNode::EKind::Object)
				{
					// No space follows this colon, since the line feed comes next; Depth is still
					// that of the name, so the brace lines up under it.
					Out.push_back(u':');
					Line();
					Open(u'{');
					Members(Value);
					CloseObject();
				}
				else if (Value.Kind == FNode::EKind::Array)
				{
					Out.append(u": ");
					Open(u'[');
					Elements(Value);
					CloseArray();
				}
				else
				{
					Out.append(u": ");
					Scalar(Value);
				}
			}
		}

		void Elements(const FNode& Array)
		{
			for (const FNode& Item : Array.Items)
			{
				if (Item.Kind == FNode::EKind::Object || Item.Kind == FNode::EKind::Array)
				{
					Comma();
					Line();
					Open(Item.Kind == FNode::EKind::Object ? u'{' : u'[');
					if (Item.Kind == FNode::EKind::Object)
					{
						Members(Item);
						CloseObject();
					}
					else
					{
						Elements(Item);
						CloseArray();
					}
				}
				else if (Item.Kind == FNode::EKind::String)
				{
					Comma();
					Line();
					Scalar(Item);
				}
				else
				{
					Comma();
					// A scalar stays on the line after the opening bracket or another scalar;
					// after a string or a closed bracket it starts a new line.
					if (Last == ELast::ArrayOpen || Last == ELast::Scalar)
					{
						Out.push_back(u' ');
					}
					else
					{
						Line();
					}
					Scalar(Item);
				}
			}
		}

		std::u16string Out;
		int32 Depth = 0;
		ELast Last = ELast::None;
	};

	// Word pools. Entries of the escaped pool are JSON source text.
	const char16_t* const AsciiWords[] = {
		u"Render", u"Audio", u"Network", u"Physics", u"Gameplay", u"Toolkit", u"Streaming", u"Terrain",
		u"Foliage", u"Animation", u"Replication", u"Voice", u"Online", u"Session", u"Inventory", u"Quest",
		u"Dialogue", u"Camera", u"Input", u"Water", u"Weather", u"Crowd", u"Navigation", u"Analytics",
		u"Shader", u"Material", u"Landscape", u"Particle", u"Cinematic", u"Localization", u"Matchmaking", u"Telemetry",
	};
	const char16_t* const FillerWords[] = {
		u"the", u"and", u"for", u"with", u"adds", u"support", u"tools", u"runtime", u"server", u"client",
		u"fast", u"simple", u"editor", u"module", u"data", u"assets", u"players", u"levels", u"of", u"to",
	};
	const char16_t* const NonAsciiWords[] = {
		u"Café", u"Über", u"Straße", u"Fußball", u"naïve", u"Ærø", u"Élan", u"Größe", u"façade", u"señor",
		u"日本語のプラグイン", u"ネットワーク同期", u"音声チャット", u"地形ツール", u"🎮", u"🚀", u"✨", u"😀 fun", u"Ω-Tool", u"Привет",
	};
	const char16_t* const EscapedPieces[] = {
		u"\\u00e9t\\u00e9", u"\\ud83d\\ude80 launch", u"\\\"quoted\\\"", u"C:\\\\Tools\\\\bin", u"line one\\nline two",
		u"col\\tcol", u"a\\/b", u"caf\\u00e9", u"\\u65e5\\u672c", u"tab\\tand\\nnewline",
	};
	// These are JSON source text too: the quotes inside one name carry their own backslash, as a
	// bare quote would end the string early.
	const char16_t* const Companies[] = {
		u"Karvex Studios", u"Müller Interaktiv GmbH", u"株式会社カルベクス", u"Nordlys Games AS", u"Studio Élan",
		u"Blue Harbor \\\"BH\\\" Ltd", u"Ωmega Works", u"Fußnote Software",
	};
	const char16_t* const Categories[] = {
		u"Gameplay", u"Rendering", u"Networking", u"Audio", u"Other", u"Editor", u"Physics", u"Animation", u"Spiele-Logik", u"ゲームプレイ",
	};
	const char16_t* const ModuleTypes[] = {
		u"Runtime", u"RuntimeNoCommandlet", u"RuntimeAndProgram", u"ServerOnly", u"ClientOnly", u"Editor", u"Developer", u"UncookedOnly",
	};
	const char16_t* const LoadingPhases[] = {
		u"Default", u"PreDefault", u"PostDefault", u"PostConfigInit", u"PostEngineInit", u"EarliestPossible", u"PreLoadingScreen", u"PostSplashScreen",
	};
	const char16_t* const Platforms[] = {
		u"LinuxServer", u"Linux", u"LinuxArm64", u"Win64", u"Mac", u"Android", u"IOS", u"TVOS",
	};
	const char16_t* const Targets[] = {u"Game", u"Server", u"Client", u"Editor", u"Program"};
	const char16_t* const Configurations[] = {u"Debug", u"DebugGame", u"Development", u"Test", u"Shipping"};
	const char16_t* const LoadingPolicies[] = {u"Never", u"Always", u"Editor", u"Game", u"PropertyNames", u"ToolTips"};

	class FGenerator
	{
	public:
		explicit FGenerator(uint32 Seed) : Random(Seed) {}

		// Gives 0 to Bound - 1; Bound must not be 0. The C++ standard fixes the output sequence of
		// mt19937 but not the algorithm of its distributions, so the plain remainder gives the
		// same numbers with any standard library.
		uint32 Below(uint32 Bound) { return static_cast<uint32>(Random() % Bound); }
		// True for the lowest Percent of the 100 outcomes: Chance(30) holds for 0 to 29. It takes
		// one draw whether it succeeds or not.
		bool Chance(uint32 Percent) { return Below(100) < Percent; }
		template <size_t N>
		const char16_t* Pick(const char16_t* const (&Pool)[N]) { return Pool[Below(N)]; }

		std::u16string Identifier(int32 Words)
		{
			std::u16string Result;
			// The words are joined without a separator and may repeat. The pool holds only ASCII
			// letters, so the result needs no escaping in a string or a URL.
			for (int32 Index = 0; Index < Words; ++Index)
			{
				Result += Pick(AsciiWords);
			}
			return Result;
		}

		// A sentence of about Length characters of mixed text.
		std::u16string Sentence(int32 Length)
		{
			std::u16string Result;
			// Length is tested before each piece, so the text can run past it by the last piece
			// and the full stop. Escapes count at their written length, and a Length of 0 gives
			// just the full stop.
			while (static_cast<int32>(Result.size()) < Length)
			{
				if (!Result.empty())
				{
					Result += u' ';
				}
				// Shares of the pieces: 55% filler words, 20% ASCII words, 15% non-ASCII words and
				// 10% escaped pieces.
				const uint32 Roll = Below(100);
				if (Roll < 55)
				{
					Result += Pick(FillerWords);
				}
				else if (Roll < 75)
				{
					Result += Pick(AsciiWords);
				}
				else if (Roll < 90)
				{
					Result += Pick(NonAsciiWords);
				}
				else
				{
					Result += Pick(EscapedPieces);
				}
			}
			Result += u'.';
			return Result;
		}

		std::u16string FriendlyName()
		{
			std::u16string Result = Pick(AsciiWords);
			Result += u' ';
			Result += Chance(30) ? Pick(NonAsciiWords) : Pick(AsciiWords);
			return Result;
		}

		std::u16string Url(const char16_t* Section)
		{
			// JSON reads \/ as a plain slash, so both spellings parse to the same address while
			// exercising different paths in a reader.
			std::u16string Result = Chance(30) ? u"https:\\/\\/docs.example.org\\/" : u"https://docs.example.org/";
			Result += Section;
			Result += u'/';
			Result += Identifier(2);
			if (Chance(20))
			{
				Result += u"?lang=ja&ref=%E6%97%A5";
			}
			return Result;
		}

		template <size_t N>
		FNode NameList(const char16_t* const (&Pool)[N], int32 MaxCount)
		{
			FNode List = FNode::Array();
			// Gives 1 to MaxCount names, so the list is never empty; MaxCount must be at least 1
			// or Below would divide by zero. Names are drawn independently and can repeat.
			const int32 Count = 1 + static_cast<int32>(Below(static_cast<uint32>(MaxCount)));
			for (int32 Index = 0; Index < Count; ++Index)
			{
				List.Items.push_back(FNode::String(Pick(Pool)));
			}
			return List;
		}

		std::u16string VersionName()
		{
			std::u16string Result;
			for (int32 Part = 0; Part < 3; ++Part)
			{
				if (Part > 0)
				{
					Result += u'.';
				}
				// The first part runs from 0 to 5 and the other two from 0 to 19, as in 4.17.0.
				const std::string Digits = std::to_string(Below(Part == 0 ? 6 : 20));
				Result.append(Digits.begin(), Digits.end());
			}
			if (Chance(15))
			{
				Result += u"-beta\\u00e9";
			}
			return Result;
		}

		std::u16string Guid()
		{
			static const char16_t Hex[] = u"0123456789ABCDEF";
			std::u16string Result = u"{";
			for (int32 Index = 0; Index < 32; ++Index)
			{
				// A dash goes before digits 8, 12, 16 and 20, which groups the 32 digits as
				// 8-4-4-4-12; with the braces the text is 38 characters long.
				if (Index == 8 || Index == 12 || Index == 16 || Index == 20)
				{
					Result += u'-';
				}
				Result += Hex[Below(16)];
			}
			Result += u'}';
			return Result;
		}

		FNode Module()
		{
			// Name, Type and LoadingPhase are in every module; the other members come and go by
			// chance, so entries differ in shape as well as in values.
			FNode Entry = FNode::Object();
			Entry.Add(u"Name", FNode::String(Identifier(1 + static_cast<int32>(Below(2))) + (Chance(50) ? u"Runtime" : u"Editor")));
			Entry.Add(u"Type", FNode::String(Pick(ModuleTypes)));
			Entry.Add(u"LoadingPhase", FNode::String(Pick(LoadingPhases)));
			if (Chance(45))
			{
				Entry.Add(u"PlatformAllowList", NameList(Platforms, 4));
			}
			if (Chance(25))
			{
				Entry.Add(u"PlatformDenyList", NameList(Platforms, 2));
			}
			if (Chance(25))
			{
				Entry.Add(u"TargetAllowList", NameList(Targets, 3));
			}
			if (Chance(15))
			{
				Entry.Add(u"TargetConfigurationDenyList", NameList(Configurations, 2));
			}
			if (Chance(20))
			{
				Entry.Add(u"AdditionalDependencies", NameList(AsciiWords, 3));
			}
			if (Chance(15))
			{
				Entry.Add(u"HasExplicitPlatforms", FNode::Boolean(Chance(50)));
			}
			return Entry;
		}

		FNode PluginReference()
		{
			FNode Entry = FNode::Object();
			Entry.Add(u"Name", FNode::String(Identifier(1 + static_cast<int32>(Below(2)))));
			Entry.Add(u"Enabled", FNode::Boolean(Chance(80)));
			if (Chance(20))
			{
				Entry.Add(u"Optional", FNode::Boolean(true));
			}
			if (Chance(20))
			{
				// Asks for a sentence of 20 to 79 characters.
				Entry.Add(u"Description", FNode::String(Sentence(20 + static_cast<int32>(Below(60)))));
			}
			if (Chance(15))
			{
				Entry.Add(u"MarketplaceURL", FNode::String(Url(u"market")));
			}
			if (Chance(30))
			{
				Entry.Add(u"PlatformAllowList", NameList(Platforms, 3));
			}
			if (Chance(15))
			{
				Entry.Add(u"TargetDenyList", NameList(Targets, 2));
			}
			if (Chance(10))
			{
				Entry.Add(u"Version", FNode::Integer(1 + Below(40)));
			}
			return Entry;
		}

		FNode LocalizationTarget()
		{
			FNode Entry = FNode::Object();
			Entry.Add(u"Name", FNode::String(Identifier(1)));
			Entry.Add(u"LoadingPolicy", FNode::String(Pick(LoadingPolicies)));
			return Entry;
		}

		FNode BuildSteps()
		{
			FNode Steps = FNode::Object();
			const int32 Count = 1 + static_cast<int32>(Below(2));
			for (int32 Index = 0; Index < Count; ++Index)
			{
				FNode Commands = FNode::Array();
				const int32 Lines = 1 + static_cast<int32>(Below(3));
				for (int32 Line = 0; Line < Lines; ++Line)
				{
					// The start and the end of a command are drawn separately. Their quotes and
					// the backslashes before them are already escaped, so any pairing is a valid
					// JSON string.
					std::u16string Command = Chance(50) ? u"\\\"$(ProjectDir)\\/Build\\/Scripts\\/" : u"$(EngineDir)/Binaries/";
					Command += Identifier(1);
					Command += Chance(50) ? u".sh\\\" -platform=$(TargetPlatform)" : u" \\\"$(PluginDir)\\\" -log";
					Commands.Items.push_back(FNode::String(std::move(Command)));
				}
				// The name comes from the index rather than a draw, so two steps never share a
				// platform name.
				Steps.Members.emplace_back(Index == 0 ? u"Linux" : u"Win64", std::move(Commands));
			}
			return Steps;
		}

		FNode PluginHeader()
		{
			FNode Root = FNode::Object();
			Root.Add(u"FileVersion", FNode::Integer(3));
			Root.Add(u"Version", FNode::Integer(1 + Below(200)));
			Root.Add(u"VersionName", FNode::String(VersionName()));
			Root.Add(u"FriendlyName", FNode::String(FriendlyName()));
			Root.Add(u"Description", FNode::String(Sentence(20 + static_cast<int32>(Below(220)))));
			Root.Add(u"Category", FNode::String(Pick(Categories)));
			Root.Add(u"CreatedBy", FNode::String(Pick(Companies)));
			Root.Add(u"CreatedByURL", FNode::String(Url(u"studio")));
			// When the draw fails, the member is still written with an empty string, so its
			// presence does not vary; the next two URLs work the same way.
			Root.Add(u"DocsURL", FNode::String(Chance(70) ? Url(u"docs") : std::u16string()));
			Root.Add(u"MarketplaceURL", FNode::String(Chance(40) ? Url(u"market") : std::u16string()));
			Root.Add(u"SupportURL", FNode::String(Chance(50) ? Url(u"support") : std::u16string()));
			if (Chance(50))
			{
				// Adds 0 to 3 to the character '0', so 2 gives "5.2.0". The bound must stay at 10
				// or below for the result to be a digit.
				Root.Add(u"EngineVersion", FNode::String(u"5." + std::u16string(1, static_cast<char16_t>(u'0' + Below(4))) + u".0"));
			}
			Root.Add(u"EnabledByDefault", FNode::Boolean(Chance(30)));
			Root.Add(u"CanContainContent", FNode::Boolean(Chance(60)));
			Root.Add(u"IsBetaVersion", FNode::Boolean(Chance(20)));
			Root.Add(u"IsExperimentalVersion", FNode::Boolean(Chance(10)));
			Root.Add(u"Installed", FNode::Boolean(Chance(50)));
			if (Chance(20))
			{
				Root.Add(u"SupportedTargetPlatforms", NameList(Platforms, 4));
			}
			if (Chance(10))
			{
				Root.Add(u"ExplicitlyLoaded", FNode::Boolean(true));
			}
			return Root;
		}

		FNode ProjectHeader()
		{
			FNode Root = FNode::Object();
			Root.Add(u"FileVersion", FNode::Integer(3));
			Root.Add(u"EngineAssociation", FNode::String(Chance(50) ? Guid() : std::u16string(u"5.2")));
			Root.Add(u"Category", FNode::String(Chance(50) ? std::u16string(Pick(Categories)) : std::u16string()));
			Root.Add(u"Description", FNode::String(Sentence(10 + static_cast<int32>(Below(200)))));
			if (Chance(40))
			{
				// Takes a raw 32-bit draw, so the number can exceed the int32 range; it stays
				// positive because Integer takes an int64.
				Root.Add(u"SampleNameHash", FNode::Integer(Random()));
			}
			if (Chance(20))
			{
				Root.Add(u"IsEnterpriseProject", FNode::Boolean(true));
			}
			if (Chance(20))
			{
				Root.Add(u"DisableEnginePluginsByDefault", FNode::Boolean(Chance(50)));
			}
			return Root;
		}

		// Adds one more record to a random section of the descriptor.
		void Grow(FNode& Root, bool bProject)
		{
			// One roll picks the section. Modules get 42% in all (below 35, and from 93 up) and
			// build steps 8%. Plugins get 45% in a project and 35% otherwise, which leaves 5% for
			// target platforms or 15% for localization targets.
			const uint32 Roll = Below(100);
			if (Roll < 35)
			{
				ArraySection(Root, u"Modules").Items.push_back(Module());
			}
			else if (Roll < (bProject ? 80u : 70u))
			{
				ArraySection(Root, u"Plugins").Items.push_back(PluginReference());
			}
			else if (Roll < 85)
			{
				if (bProject)
				{
					ArraySection(Root, u"TargetPlatforms").Items.push_back(FNode::String(Pick(Platforms)));
				}
				else
				{
					ArraySection(Root, u"LocalizationTargets").Items.push_back(LocalizationTarget());
				}
			}
			else if (Roll < 93)
			{
				const char16_t* Name = Chance(60) ? u"PreBuildSteps" : u"PostBuildSteps";
				// Add does not check for duplicates, so a step map that is already there must not
				// be added again. The roll then grows an array section instead, so each call still
				// adds something.
				if (!Root.Find(Name))
				{
					Root.Add(Name, BuildSteps());
				}
				else
				{
					ArraySection(Root, bProject ? u"AdditionalPluginDirectories" : u"LocalizationTargets")
						.Items.push_back(bProject ? FNode::String(u"../Shared/" + Identifier(1) + u"/Plugins") : LocalizationTarget());
				}
			}
			else
			{
				ArraySection(Root, u"Modules").Items.push_back(Module());
			}
		}

	private:
		// Finds the named section or appends an empty one, so sections appear in the order of
		// their first use. The reference points into Root.Members and must be used before another
		// member is added; the callers push an item at once, so no section stays empty.
		FNode& ArraySection(FNode& Root, const char16_t* Name)
		{
			if (FNode* Existing = Root.Find(Name))
			{
				return *Existing;
			}
			return Root.Add(Name, FNode::Array());
		}

		std::mt19937 Random;
	};
}

FDescriptorCorpus GenerateDescriptorCorpus(const FDescriptorGeneratorOptions& Options)
{
	FDescriptorCorpus Corpus;
	FGenerator Generator(Options.Seed);
	FPrettyPrinter Printer;
	// The + 1 makes both ends reachable: 512 to 4096 gives a span of 3585, and Below then yields 0
	// to 3584. MaxCharacters must not be less than MinCharacters, as a span of 0 would divide by
	// zero.
	const int32 Span = Options.MaxCharacters - Options.MinCharacters + 1;

	for (int32 DocumentIndex = 0; DocumentIndex < Options.NumDocuments; ++DocumentIndex)
	{
		const bool bProject = Generator.Chance(30);
		const int32 Target = Options.MinCharacters + static_cast<int32>(Generator.Below(static_cast<uint32>(Span)));

		FNode Root = bProject ? Generator.ProjectHeader() : Generator.PluginHeader();
		// A header that already reaches Target skips the loop and is kept as it is, so
		// MaxCharacters must leave room for a header.
		std::u16string Text = Printer.Print(Root);
		// Add records until the text reaches its target length; a record that
		// overshoots the upper bound is taken back out.
		while (static_cast<int32>(Text.size()) < Target)
		{
			// The length of a record is known only once it is printed in place, so it is tried on
			// a copy and the whole tree is printed again.
			FNode Grown = Root;
			Generator.Grow(Grown, bProject);
			std::u16string GrownText = Printer.Print(Grown);
			if (static_cast<int32>(GrownText.size()) > Options.MaxCharacters)
			{
				// A text already inside the range is accepted short of its target: with 3900
				// characters, a target of 4000 and a limit of 4096, a record of 300 would give
				// 4200, so the document stays at 3900.
				if (static_cast<int32>(Text.size()) >= Options.MinCharacters)
				{
					break;
				}
				// Still below the lower bound, so another record is drawn. This ends only when one
				// fits, so the range must be wide enough for the smaller records.
				continue;
			}
			Root = std::move(Grown);
			Text = std::move(GrownText);
		}

		const int32 Units = static_cast<int32>(Text.size());
		// MinUnits starts at 0, which no later length could lower, so the first document sets it;
		// for MaxUnits the starting 0 does no harm.
		Corpus.MinUnits = DocumentIndex == 0 ? Units : std::min(Corpus.MinUnits, Units);
		Corpus.MaxUnits = std::max(Corpus.MaxUnits, Units);
		Corpus.TotalUnits += Units;
		(bProject ? Corpus.NumProjects : Corpus.NumPlugins) += 1;
		// Moves the text away, so its length has to be read beforehand.
		Corpus.Texts.Add(FString(std::move(Text)));
	}
	return Corpus;
}
