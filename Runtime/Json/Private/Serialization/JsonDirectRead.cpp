#include "JsonDirectRead.h"

#include "HAL/ThreadLocalCache.h"
#include "JsonMemory.h"
#include "JsonNumberText.h"
#include "JsonScan.h"

#include <typeinfo>
#include <utility>
#include <vector>

namespace
{
	struct FPendingMember
	{
		FString Name;
		TSharedPtr<FJsonValue> Value;

		explicit FPendingMember(FStringView InName) : Name(InName) {}
	};

	// One open container, with the position of its first child in the pending
	// lists and, for a member of an object, the position of that member (which
	// waits there, name already set, for the container as its value).
	struct FOpenContainer
	{
		static constexpr size_t NoMember = ~size_t(0);

		EJson Kind = EJson::None;
		size_t FirstChild = 0;
		size_t Member = NoMember;
	};

	// The working lists of one direct read: the open containers, outermost
	// first, and the children of every open container, the innermost
	// container's last. Each thread keeps one set for its next read, so the
	// lists are allocated once rather than once per document.
	struct FScratchLists
	{
		std::vector<FOpenContainer> Containers;
		std::vector<FPendingMember> PendingMembers;
		std::vector<TSharedPtr<FJsonValue>> PendingItems;
		bool bInUse = false;

		// Empty again, and not holding on to the room of a huge document.
		void Clear()
		{
			constexpr size_t MaxKept = 1024;
			Containers.clear();
			PendingMembers.clear();
			PendingItems.clear();
			if (Containers.capacity() > MaxKept || PendingMembers.capacity() > MaxKept || PendingItems.capacity() > MaxKept)
			{
				*this = FScratchLists();
			}
		}
	};

	// The thread's lists while one read uses them.
	class FScratchLease
	{
	public:
		FScratchLease()
		{
			FScratchLists* Lists = TThreadLocalCache<FScratchLists>::Get();
			if (Lists && !Lists->bInUse)
			{
				Shared = Lists;
				Shared->bInUse = true;
			}
		}
		~FScratchLease()
		{
			if (Shared)
			{
				Shared->Clear();
				Shared->bInUse = false;
			}
		}
		FScratchLease(const FScratchLease&) = delete;
		FScratchLease& operator=(const FScratchLease&) = delete;

		FScratchLists& Get() { return Shared ? *Shared : Own; }

	private:
		FScratchLists* Shared = nullptr;
		FScratchLists Own;
	};

	// The tree under construction. A container takes its children when it
	// closes, so its member map and item array are sized once instead of
	// growing child by child.
	class FTreeAssembler
	{
	public:
		explicit FTreeAssembler(FScratchLists& Lists)
			: Containers(Lists.Containers), PendingMembers(Lists.PendingMembers), PendingItems(Lists.PendingItems)
		{
		}

		bool IsInObject() const { return Containers.back().Kind == EJson::Object; }

		// A container that is an array item or the root.
		void Open(EJson Kind) { Open(Kind, FOpenContainer::NoMember); }

		// A member of the current object, written in place: its name first,
		// then either its scalar value or, for a container, the opening (the
		// container becomes the member's value when it closes).
		void StartMember(FStringView Name)
		{
			// As the tokenizer finishes every string token.
			StringConv::InlineCombineSurrogates(PendingMembers.emplace_back(Name).Name);
		}
		void EndMember(TSharedPtr<FJsonValue>&& Value) { PendingMembers.back().Value = std::move(Value); }
		void OpenMemberContainer(EJson Kind) { Open(Kind, PendingMembers.size() - 1); }

		void AddItem(TSharedPtr<FJsonValue>&& Value) { PendingItems.push_back(std::move(Value)); }

		// Closes the current container and hands it to its parent; the root
		// goes to OutRoot instead, and bOutRootClosed is set.
		void Close(FJsonSerializer::StackState& OutRoot, bool& bOutRootClosed)
		{
			FOpenContainer& Container = Containers.back();
			TSharedPtr<FJsonObject> Object;
			TArray<TSharedPtr<FJsonValue>> Items;
			if (Container.Kind == EJson::Object)
			{
				Object = JsonMemory::MakeNode<FJsonObject>();
				const auto First = PendingMembers.begin() + static_cast<std::ptrdiff_t>(Container.FirstChild);
				Object->Values.Reserve(static_cast<int32>(PendingMembers.end() - First));
				// In text order, as SetField would: a name seen twice replaces
				// the earlier value in its slot.
				for (auto Member = First; Member != PendingMembers.end(); ++Member)
				{
					Object->Values.Add(std::move(Member->Name), std::move(Member->Value));
				}
				PendingMembers.erase(First, PendingMembers.end());
			}
			else
			{
				const auto First = PendingItems.begin() + static_cast<std::ptrdiff_t>(Container.FirstChild);
				Items.Reserve(static_cast<int32>(PendingItems.end() - First));
				for (auto Item = First; Item != PendingItems.end(); ++Item)
				{
					Items.Add(std::move(*Item));
				}
				PendingItems.erase(First, PendingItems.end());
			}

			const EJson Kind = Container.Kind;
			const size_t Member = Container.Member;
			Containers.pop_back();
			if (Containers.empty())
			{
				OutRoot.Kind = Kind;
				OutRoot.MemberName.Reset();
				OutRoot.Object = std::move(Object);
				OutRoot.Items = std::move(Items);
				bOutRootClosed = true;
				return;
			}
			TSharedPtr<FJsonValue> Value = Kind == EJson::Object ? JsonMemory::MakeValue<FJsonValueObject>(std::move(Object))
																 : JsonMemory::MakeValue<FJsonValueArray>(std::move(Items));
			if (Member != FOpenContainer::NoMember)
			{
				PendingMembers[Member].Value = std::move(Value);
			}
			else
			{
				PendingItems.push_back(std::move(Value));
			}
		}

	private:
		void Open(EJson Kind, size_t Member)
		{
			FOpenContainer& Container = Containers.emplace_back();
			Container.Kind = Kind;
			Container.FirstChild = Kind == EJson::Object ? PendingMembers.size() : PendingItems.size();
			Container.Member = Member;
		}

		std::vector<FOpenContainer>& Containers;
		std::vector<FPendingMember>& PendingMembers;
		std::vector<TSharedPtr<FJsonValue>>& PendingItems;
	};

	// One pass over the text. Every "return false" hands the text back to the
	// event road.
	class FDirectParser
	{
	public:
		explicit FDirectParser(const TCHAR* InCursor, const TCHAR* InEnd, FScratchLists& Lists) : Cursor(InCursor), End(InEnd), Tree(Lists) {}

		bool Parse(FJsonSerializer::StackState& OutRoot)
		{
			if (!SkipWhitespace() || (*Cursor != u'{' && *Cursor != u'['))
			{
				return false;
			}
			Tree.Open(*Cursor++ == u'{' ? EJson::Object : EJson::Array);

			// Whether a value has been read in the current container (else its
			// opening bracket was the last thing read).
			bool bAfterValue = false;
			for (;;)
			{
				if (!SkipWhitespace())
				{
					return false;
				}
				const bool bInObject = Tree.IsInObject();
				const TCHAR CloseBracket = bInObject ? u'}' : u']';
				TCHAR Ch = *Cursor;
				if (Ch == CloseBracket)
				{
					++Cursor;
					bool bRootClosed = false;
					Tree.Close(OutRoot, bRootClosed);
					if (bRootClosed)
					{
						// Only whitespace may follow the root.
						SkipWhitespace();
						return Cursor == End;
					}
					bAfterValue = true;
					continue;
				}
				if (bAfterValue)
				{
					if (Ch != u',')
					{
						return false;
					}
					++Cursor;
					if (!SkipWhitespace())
					{
						return false;
					}
					Ch = *Cursor;
					// A comma before the closing bracket: arrays take it, objects
					// do not; the event road sorts that out.
					if (Ch == CloseBracket)
					{
						return false;
					}
				}

				if (bInObject)
				{
					if (Ch != u'"')
					{
						return false;
					}
					++Cursor;
					FStringView Name;
					if (!ReadString(Name))
					{
						return false;
					}
					Tree.StartMember(Name);
					if (!SkipWhitespace() || *Cursor != u':')
					{
						return false;
					}
					++Cursor;
					if (!SkipWhitespace())
					{
						return false;
					}
					Ch = *Cursor;
				}

				TSharedPtr<FJsonValue> Value;
				switch (Ch)
				{
				case u'{':
				case u'[':
				{
					++Cursor;
					const EJson Kind = Ch == u'{' ? EJson::Object : EJson::Array;
					if (bInObject)
					{
						Tree.OpenMemberContainer(Kind);
					}
					else
					{
						Tree.Open(Kind);
					}
					bAfterValue = false;
					continue;
				}
				case u'"':
				{
					++Cursor;
					FStringView Text;
					if (!ReadString(Text))
					{
						return false;
					}
					FString String(Text);
					StringConv::InlineCombineSurrogates(String);
					Value = JsonMemory::MakeValue<FJsonValueString>(std::move(String));
					break;
				}
				case u't':
					if (!ReadWord(u"true", 4))
					{
						return false;
					}
					Value = JsonMemory::MakeValue<FJsonValueBoolean>(true);
					break;
				case u'f':
					if (!ReadWord(u"false", 5))
					{
						return false;
					}
					Value = JsonMemory::MakeValue<FJsonValueBoolean>(false);
					break;
				case u'n':
					if (!ReadWord(u"null", 4))
					{
						return false;
					}
					Value = JsonMemory::MakeValue<FJsonValueNull>();
					break;
				case u'-':
				case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
				{
					double Number = 0.0;
					if (!ReadNumber(Number))
					{
						return false;
					}
					Value = JsonMemory::MakeValue<FJsonValueNumber>(Number);
					break;
				}
				default:
					return false;
				}
				if (bInObject)
				{
					Tree.EndMember(std::move(Value));
				}
				else
				{
					Tree.AddItem(std::move(Value));
				}
				bAfterValue = true;
			}
		}

		const TCHAR* GetCursor() const { return Cursor; }

	private:
		// False at the end of the text.
		bool SkipWhitespace()
		{
			Cursor = JsonScan::SkipWhitespace(Cursor, End);
			return Cursor < End;
		}

		// A lower-case literal that is not the start of a longer letter run (the
		// tokenizer reads whole runs) and has something after it.
		bool ReadWord(const TCHAR* Word, int32 Length)
		{
			if (End - Cursor <= Length)
			{
				return false;
			}
			for (int32 Index = 0; Index < Length; ++Index)
			{
				if (Cursor[Index] != Word[Index])
				{
					return false;
				}
			}
			if (FChar::IsAlpha(Cursor[Length]))
			{
				return false;
			}
			Cursor += Length;
			return true;
		}

		// The tokenizer's number automaton; a number must have another unit
		// after it.
		bool ReadNumber(double& OutNumber)
		{
			const TCHAR* const Start = Cursor;
			int32 State = 0;
			for (; Cursor < End; ++Cursor)
			{
				const int32 Column = JsonNumberText::NumberColumn(*Cursor);
				if (Column < 0)
				{
					break;
				}
				State = JsonNumberText::NumberTransitions[State][Column];
				if (State < 0)
				{
					return false;
				}
			}
			if (Cursor == End || !JsonNumberText::IsAccepting(State))
			{
				return false;
			}
			OutNumber = JsonNumberText::DecimalTextToDouble(Start, static_cast<int32>(Cursor - Start));
			return true;
		}

		// A string's text, the opening quotation mark already passed: a view
		// of the source when the string has no escapes (the usual case), else
		// of the decoded text in Unescaped, valid until the next string.
		bool ReadString(FStringView& OutText)
		{
			const TCHAR* Stop = JsonScan::FindQuoteOrBackslash(Cursor, End);
			if (Stop == End)
			{
				return false;
			}
			if (*Stop == u'"')
			{
				OutText = FStringView(Cursor, static_cast<size_t>(Stop - Cursor));
				Cursor = Stop + 1;
				return true;
			}

			Unescaped.assign(Cursor, Stop);
			Cursor = Stop;
			for (;;)
			{
				// Cursor is at a backslash.
				if (++Cursor == End)
				{
					return false;
				}
				const TCHAR Escape = *Cursor++;
				if (const TCHAR Simple = JsonNumberText::SimpleEscapeValue(Escape))
				{
					Unescaped.push_back(Simple);
				}
				else if (Escape == u'u')
				{
					// Four hexadecimal digits give one code unit, kept as it is.
					if (End - Cursor < 4)
					{
						return false;
					}
					uint32 Unit = 0;
					for (int32 Digit = 0; Digit < 4; ++Digit)
					{
						const int32 Value = JsonNumberText::HexDigitValue(*Cursor++);
						if (Value < 0)
						{
							return false;
						}
						Unit = Unit * 16 + static_cast<uint32>(Value);
					}
					Unescaped.push_back(static_cast<TCHAR>(Unit));
				}
				else
				{
					return false;
				}
				Stop = JsonScan::FindQuoteOrBackslash(Cursor, End);
				if (Stop == End)
				{
					return false;
				}
				Unescaped.append(Cursor, Stop);
				Cursor = Stop;
				if (*Stop == u'"')
				{
					++Cursor;
					OutText = FStringView(Unescaped);
					return true;
				}
			}
		}

		const TCHAR* Cursor;
		const TCHAR* const End;
		FTreeAssembler Tree;
		std::u16string Unescaped;
	};
}

bool FJsonDirectRead::TryRead(TJsonReader<TCHAR>& Reader, FJsonSerializer::StackState& OutState)
{
	// Only a string reader that has read nothing yet: its source is the whole
	// text, and its getters are the plain ones.
	if (typeid(Reader) != typeid(FJsonStringReader) || !Reader.Stream || Reader.Stream->Tell() != 0 ||
		Reader.CurrentToken != EJsonToken::None || !Reader.ContainerStack.IsEmpty() || Reader.bRootFinished ||
		!Reader.ErrorText.IsEmpty())
	{
		return false;
	}

	FJsonSerializer::StackState Root;
	{
		FScratchLease Scratch;
		FDirectParser Parser(Reader.Stream->GetCursor(), Reader.Stream->GetEnd(), Scratch.Get());
		if (!Parser.Parse(Root))
		{
			return false;
		}
	}

	// The reader ends as the event road leaves it: the text consumed, the
	// root's closing bracket the last token, no member name, no error.
	Reader.Stream->Skip(Reader.Stream->GetEnd() - Reader.Stream->GetCursor());
	Reader.CurrentToken = Root.Kind == EJson::Object ? EJsonToken::ObjectClose : EJsonToken::ArrayClose;
	Reader.bRootFinished = true;
	Reader.MemberName.Reset();
	OutState = std::move(Root);
	return true;
}
