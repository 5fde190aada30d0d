// Document trees from the tokenizer's events, and trees onto the pretty
// writer, both with explicit stacks so nesting depth is limited only by memory.

#include "Serialization/JsonSerializer.h"

#include "HAL/ThreadLocalCache.h"
#include "JsonMemory.h"
#include "JsonTokenizerSteps.h"

#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace
{
	// A member waiting for its object to close. Its name is a view of the
	// text, which stays in place for the whole read, so it is copied only
	// once, into the object's map; a name with escapes was decoded into the
	// tokenizer's reused buffer and is kept in the working lists' list of
	// decoded names instead.
	struct FPendingMember
	{
		static constexpr int32 InText = -1;

		const TCHAR* Name;
		int32 NameSize;
		// The name's index in the decoded names, else InText.
		int32 DecodedName;
		TSharedPtr<FJsonValue> Value;

		FPendingMember(const TCHAR* InName, int32 InNameSize, int32 InDecodedName)
			: Name(InName), NameSize(InNameSize), DecodedName(InDecodedName)
		{
		}
		FPendingMember(const TCHAR* InName, int32 InNameSize, int32 InDecodedName, TSharedPtr<FJsonValue>&& InValue)
			: Name(InName), NameSize(InNameSize), DecodedName(InDecodedName), Value(std::move(InValue))
		{
		}
	};

	// A list of the working lists whose additions are inline (the standard
	// vector's are a call each, and a document makes one per value); it grows
	// out of line, rarely, as it is kept from build to build. Its room comes
	// from the block cache, like the tree's.
	template <typename T>
	class TPendingList
	{
	public:
		TPendingList() = default;
		TPendingList(TPendingList&& Other) noexcept
			: Data(std::exchange(Other.Data, nullptr)), Num(std::exchange(Other.Num, 0)), Max(std::exchange(Other.Max, 0))
		{
		}
		TPendingList& operator=(TPendingList&& Other) noexcept
		{
			if (this != &Other)
			{
				clear();
				Free();
				Data = std::exchange(Other.Data, nullptr);
				Num = std::exchange(Other.Num, 0);
				Max = std::exchange(Other.Max, 0);
			}
			return *this;
		}
		~TPendingList()
		{
			clear();
			Free();
		}

		template <typename... ArgTypes>
		[[gnu::always_inline]] T& emplace_back(ArgTypes&&... Args)
		{
			if (Num == Max) [[unlikely]]
			{
				Grow();
			}
			return *new (Data + Num++) T(std::forward<ArgTypes>(Args)...);
		}
		[[gnu::always_inline]] void push_back(T&& Item) { emplace_back(std::move(Item)); }

		// Destroys the entries from First on.
		void erase(T* First, T* Last)
		{
			check(Last == end());
			for (T* Entry = First; Entry != Last; ++Entry)
			{
				Entry->~T();
			}
			Num = static_cast<size_t>(First - Data);
		}
		void clear() { erase(Data, Data + Num); }

		T* begin() { return Data; }
		T* end() { return Data + Num; }
		size_t size() const { return Num; }
		size_t capacity() const { return Max; }
		T& operator[](size_t Index) { return Data[Index]; }

	private:
		[[gnu::noinline]] void Grow()
		{
			const size_t NewMax = Max ? Max * 2 : 64;
			T* const NewData = TBlockAllocator<T>().allocate(NewMax);
			for (size_t Index = 0; Index < Num; ++Index)
			{
				new (NewData + Index) T(std::move(Data[Index]));
				Data[Index].~T();
			}
			Free();
			Data = NewData;
			Max = NewMax;
		}
		void Free()
		{
			if (Data)
			{
				TBlockAllocator<T>().deallocate(Data, Max);
				Data = nullptr;
				Max = 0;
			}
		}

		T* Data = nullptr;
		size_t Num = 0;
		size_t Max = 0;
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

	// The working lists of one document build: the open containers, outermost
	// first, and the children of every open container, the innermost
	// container's last. Each thread keeps one set for its next build, so the
	// lists are allocated once rather than once per document.
	struct FScratchLists
	{
		// From the block cache like the tree, so the blocks a read costs
		// count them too.
		std::vector<FOpenContainer, TBlockAllocator<FOpenContainer>> Containers;
		TPendingList<FPendingMember> PendingMembers;
		TPendingList<TSharedPtr<FJsonValue>> PendingItems;
		std::vector<FString, TBlockAllocator<FString>> DecodedNames;
		bool bInUse = false;

		// Empty again, and not holding on to the room of a huge document.
		void Clear()
		{
			constexpr size_t MaxKept = 1024;
			Containers.clear();
			PendingMembers.clear();
			PendingItems.clear();
			DecodedNames.clear();
			if (Containers.capacity() > MaxKept || PendingMembers.capacity() > MaxKept || PendingItems.capacity() > MaxKept
				|| DecodedNames.capacity() > MaxKept)
			{
				*this = FScratchLists();
			}
		}
	};

	// The thread's lists while one build uses them (a build inside another
	// one on the same thread gets lists of its own).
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

	// The arena of one build, sealed when the build ends.
	class FArenaBuild
	{
	public:
		explicit FArenaBuild(size_t TextUnits) : Arena(FJsonArena::Create(TextUnits)) {}
		~FArenaBuild() { Arena->Seal(); }
		FArenaBuild(const FArenaBuild&) = delete;
		FArenaBuild& operator=(const FArenaBuild&) = delete;

		FJsonArena& Get() { return *Arena; }

	private:
		FJsonArena* Arena;
	};

	// The tree under construction. A container takes its children when it
	// closes, so its member map and item array are sized once instead of
	// growing child by child.
	class FTreeAssembler
	{
	public:
		FTreeAssembler(FScratchLists& Lists, FJsonArena& InArena, const FJsonTokenizer& InTokens)
			: Arena(InArena), Tokens(InTokens), Containers(Lists.Containers), PendingMembers(Lists.PendingMembers),
			  PendingItems(Lists.PendingItems), DecodedNames(Lists.DecodedNames)
		{
		}

		// A container, as the root, an array item or a member named Name of
		// the current object; it becomes its parent's child when it closes.
		[[gnu::always_inline]] void Open(EJson Kind, FStringView Name)
		{
			size_t Member = FOpenContainer::NoMember;
			if (TopKind == EJson::Object)
			{
				Member = PendingMembers.size();
				AddMember(Name, TSharedPtr<FJsonValue>());
			}
			TopKind = Kind;
			FOpenContainer& Container = Containers.emplace_back();
			Container.Kind = Kind;
			Container.FirstChild = Kind == EJson::Object ? PendingMembers.size() : PendingItems.size();
			Container.Member = Member;
		}

		// A scalar value, as an array item or a member named Name of the
		// current object. Outside every container it has nowhere to go.
		[[gnu::always_inline]] void Add(FStringView Name, TSharedPtr<FJsonValue>&& Value)
		{
			if (TopKind == EJson::Object) [[likely]]
			{
				AddMember(Name, std::move(Value));
			}
			else if (TopKind == EJson::Array)
			{
				PendingItems.push_back(std::move(Value));
			}
		}

		// Closes the current container of kind Kind and hands it to its
		// parent; the root goes to OutRoot instead, and bOutRootClosed is set.
		// False when no container of that kind is open.
		bool Close(EJson Kind, FJsonSerializer::StackState& OutRoot, bool& bOutRootClosed)
		{
			if (TopKind != Kind)
			{
				return false;
			}
			FOpenContainer& Container = Containers.back();
			TSharedPtr<FJsonObject> Object;
			TArray<TSharedPtr<FJsonValue>> Items;
			if (Kind == EJson::Object)
			{
				Object = JsonMemory::MakeNodeIn<FJsonObject>(Arena);
				const auto First = PendingMembers.begin() + static_cast<std::ptrdiff_t>(Container.FirstChild);
				Object->Values.Reserve(static_cast<int32>(PendingMembers.end() - First));
				// In text order, as SetField would: a name seen twice replaces
				// the earlier value in its slot. Each name is copied straight
				// into its slot, and a name in the text is hashed there rather
				// than in its fresh copy, whose stores the hash's loads would
				// wait for. Its last word may be read whole: a name in the
				// text is followed by its quote, a colon and a value. (Surrogate
				// pairs need no combining in UTF-16 names.)
				for (auto Member = First; Member != PendingMembers.end(); ++Member)
				{
					if (Member->DecodedName == FPendingMember::InText) [[likely]]
					{
						const uint32 Hash = StringHash::HashIgnoreCase<true>(Member->Name, Member->NameSize);
						Object->Values.AddHashedKeyFrom(Hash, std::move(Member->Value), Member->NameSize, Member->Name);
					}
					else
					{
						Object->Values.AddKeyFrom(std::move(Member->Value), std::move(DecodedNames[static_cast<size_t>(Member->DecodedName)]));
					}
				}
				PendingMembers.erase(First, PendingMembers.end());
			}
			else
			{
				const auto First = PendingItems.begin() + static_cast<std::ptrdiff_t>(Container.FirstChild);
				if (First != PendingItems.end())
				{
					Items = TArray<TSharedPtr<FJsonValue>>(TArray<TSharedPtr<FJsonValue>>::StorageType(
						std::make_move_iterator(First), std::make_move_iterator(PendingItems.end())));
					PendingItems.erase(First, PendingItems.end());
				}
			}

			const size_t Member = Container.Member;
			Containers.pop_back();
			TopKind = Containers.empty() ? EJson::None : Containers.back().Kind;
			if (Containers.empty())
			{
				OutRoot.Kind = Kind;
				OutRoot.MemberName.Reset();
				OutRoot.Object = std::move(Object);
				OutRoot.Items = std::move(Items);
				bOutRootClosed = true;
				return true;
			}
			TSharedPtr<FJsonValue> Value = Kind == EJson::Object ? JsonMemory::MakeValueIn<FJsonValueObject>(Arena, std::move(Object))
																 : JsonMemory::MakeValueIn<FJsonValueArray>(Arena, std::move(Items));
			if (Member != FOpenContainer::NoMember)
			{
				PendingMembers[Member].Value = std::move(Value);
			}
			else
			{
				PendingItems.push_back(std::move(Value));
			}
			return true;
		}

		FJsonArena& GetArena() { return Arena; }

	private:
		[[gnu::always_inline]] void AddMember(FStringView Name, TSharedPtr<FJsonValue>&& Value)
		{
			const int32 Size = static_cast<int32>(Name.size());
			if (Tokens.IsInText(Name.data()) || Size == 0) [[likely]]
			{
				PendingMembers.emplace_back(Name.data(), Size, FPendingMember::InText, std::move(Value));
				return;
			}
			const int32 Decoded = static_cast<int32>(DecodedNames.size());
			DecodedNames.emplace_back(Name);
			PendingMembers.emplace_back(nullptr, 0, Decoded, std::move(Value));
		}

		// The kind of the innermost open container, None when none is open.
		EJson TopKind = EJson::None;

		FJsonArena& Arena;
		const FJsonTokenizer& Tokens;

		decltype(FScratchLists::Containers)& Containers;
		decltype(FScratchLists::PendingMembers)& PendingMembers;
		decltype(FScratchLists::PendingItems)& PendingItems;
		decltype(FScratchLists::DecodedNames)& DecodedNames;
	};
}

bool FJsonSerializer::ReadDocument(const TSharedRef<TJsonReader<TCHAR>>& Reader, StackState& OutState)
{
	// The tokenizer's views go straight into the tree: each name and string
	// is copied once, into the value that keeps it.
	FJsonTokenizer& Tokens = Reader->GetTokenizer();
	// Sealed last, once every node of a failed build is gone too.
	FArenaBuild Build(Tokens.GetTextUnits());
	StackState Root;
	bool bRootClosed = false;
	{
		FScratchLease Scratch;
		FTreeAssembler Tree(Scratch.Get(), Build.Get(), Tokens);
		EJsonReadEvent Event;
		while (Tokens.Next(Event))
		{
			switch (Event)
			{
			case EJsonReadEvent::ObjectStart:
				Tree.Open(EJson::Object, Tokens.GetMemberName());
				break;
			case EJsonReadEvent::ArrayStart:
				Tree.Open(EJson::Array, Tokens.GetMemberName());
				break;
			case EJsonReadEvent::ObjectEnd:
			case EJsonReadEvent::ArrayEnd:
				// The tokenizer rejects a bracket of the other kind; an end with
				// nothing open comes only to a build started in mid-document.
				if (!Tree.Close(Event == EJsonReadEvent::ObjectEnd ? EJson::Object : EJson::Array, Root, bRootClosed))
				{
					return false;
				}
				break;
			case EJsonReadEvent::String:
			{
				// Made in the value's own string; surrogate pairs need no
				// combining in UTF-16 text.
				const FStringView Text = Tokens.GetString();
				Tree.Add(Tokens.GetMemberName(),
					JsonMemory::MakeValueIn<FJsonValueString>(Tree.GetArena(), std::in_place, Text.data(), static_cast<int32>(Text.size())));
				break;
			}
			case EJsonReadEvent::Number:
				Tree.Add(Tokens.GetMemberName(), JsonMemory::MakeValueIn<FJsonValueNumber>(Tree.GetArena(), Tokens.GetNumber()));
				break;
			case EJsonReadEvent::Boolean:
				Tree.Add(Tokens.GetMemberName(), JsonMemory::MakeValueIn<FJsonValueBoolean>(Tree.GetArena(), Tokens.GetBool()));
				break;
			case EJsonReadEvent::Null:
				Tree.Add(Tokens.GetMemberName(), JsonMemory::MakeValueIn<FJsonValueNull>(Tree.GetArena()));
				break;
			case EJsonReadEvent::Error:
				return false;
			}
		}
	}
	if (!bRootClosed || !Tokens.GetErrorText().IsEmpty())
	{
		return false;
	}
	OutState = std::move(Root);
	return true;
}

bool FJsonSerializer::ReadObject(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonObject>& OutObject)
{
	StackState Root;
	if (!ReadDocument(Reader, Root) || !Root.Object)
	{
		return false;
	}
	OutObject = std::move(Root.Object);
	return true;
}

namespace
{
	using FMemberMap = TMap<FString, TSharedPtr<FJsonValue>>;
	using FMemberIterator = decltype(std::declval<const FMemberMap&>().begin());

	const FMemberMap& EmptyMembers()
	{
		static const FMemberMap Empty;
		return Empty;
	}

	const TArray<TSharedPtr<FJsonValue>>& EmptyItems()
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		return Empty;
	}

	// One open container of the walk, with the position of its next child.
	struct FWriteFrame
	{
		EJson Kind;
		const TArray<TSharedPtr<FJsonValue>>* Items;
		int32 NextItem;
		FMemberIterator NextMember;
		FMemberIterator EndMember;

		explicit FWriteFrame(const TArray<TSharedPtr<FJsonValue>>& InItems)
			: Kind(EJson::Array), Items(&InItems), NextItem(0), NextMember(EmptyMembers().begin()), EndMember(EmptyMembers().end())
		{
			// The children are separate blocks, likely not in the cache when a
			// whole tree is written: ask for all of them now, so they arrive
			// while the first ones are written.
			for (const TSharedPtr<FJsonValue>& Item : InItems)
			{
				__builtin_prefetch(Item.Get());
			}
		}
		explicit FWriteFrame(const FMemberMap& Members)
			: Kind(EJson::Object), Items(&EmptyItems()), NextItem(0), NextMember(Members.begin()), EndMember(Members.end())
		{
			for (const auto& Member : Members)
			{
				__builtin_prefetch(Member.Value.Get());
				__builtin_prefetch(*Member.Key);
			}
		}
	};

	class FTreeWriter
	{
	public:
		explicit FTreeWriter(FPrettyJsonWriter& InWriter) : Writer(InWriter) { Frames.Reserve(16); }

		// Writes one value: a member when Name is set (even to an empty name,
		// which JSON allows), else an element or the document's root. A
		// container is opened and left on the frame stack for Run to finish;
		// the result tells whether that happened.
		bool Visit(const FString* Name, const FJsonValue* Value)
		{
			// A missing value prints as null.
			if (!Value)
			{
				Name ? Writer.WriteMemberNull(*Name) : Writer.WriteElementNull();
				return false;
			}
			check(Value->Type != EJson::None);
			switch (Value->Type)
			{
			case EJson::Null:
				Name ? Writer.WriteMemberNull(*Name) : Writer.WriteElementNull();
				break;
			case EJson::String:
			{
				// The common value class hands out its text without a copy.
				if (typeid(*Value) == typeid(FJsonValueString))
				{
					const FString& Text = static_cast<const FJsonValueString*>(Value)->GetValue();
					Name ? Writer.WriteMember(*Name, Text) : Writer.WriteElement(Text);
				}
				else
				{
					const FString Text = Value->AsString();
					Name ? Writer.WriteMember(*Name, Text) : Writer.WriteElement(Text);
				}
				break;
			}
			case EJson::Number:
			{
				const double Number = Value->AsNumber();
				Name ? Writer.WriteMember(*Name, Number) : Writer.WriteElement(Number);
				break;
			}
			case EJson::Boolean:
			{
				const bool bValue = Value->AsBool();
				Name ? Writer.WriteMember(*Name, bValue) : Writer.WriteElement(bValue);
				break;
			}
			case EJson::Array:
				Name ? Writer.BeginArray(*Name) : Writer.BeginArray();
				Frames.Emplace(Value->AsArray());
				return true;
			case EJson::Object:
			{
				Name ? Writer.BeginObject(*Name) : Writer.BeginObject();
				// An object value without an object prints as an empty object.
				const TSharedPtr<FJsonObject>& Object = Value->AsObject();
				Frames.Emplace(Object ? Object->Values : EmptyMembers());
				return true;
			}
			case EJson::None:
			default:
				KX_LOG(LogJson, Fatal, TEXT("Could not print Json Value, unrecognized type."));
			}
			return false;
		}

		// Asks for what the next value needs while the current one is written:
		// the text of a string, the children of an array, the object of an
		// object value. Its node was asked for when its container was opened.
		static void PrefetchContents(const FJsonValue* Value)
		{
			if (!Value)
			{
				return;
			}
			switch (Value->Type)
			{
			case EJson::String:
				if (typeid(*Value) == typeid(FJsonValueString))
				{
					__builtin_prefetch(*static_cast<const FJsonValueString*>(Value)->GetValue());
				}
				break;
			case EJson::Array:
				__builtin_prefetch(Value->AsArray().GetData());
				break;
			case EJson::Object:
				if (const FJsonObject* Object = Value->AsObject().Get())
				{
					__builtin_prefetch(Object);
				}
				break;
			case EJson::None:
			case EJson::Null:
			case EJson::Number:
			case EJson::Boolean:
				break;
			}
		}

		void VisitObject(const FJsonObject& Object)
		{
			Writer.BeginObject();
			Frames.Emplace(Object.Values);
		}

		void Run()
		{
			// A writer over budget has dropped the text: the rest of the tree
			// would only cost time (quadratic in the depth for nested values).
			while (!Frames.IsEmpty() && !Writer.IsOverBudget())
			{
				// Writes the top container's children until one of them opens
				// a container of its own. Visit may then have grown the frame
				// stack, so the frame is advanced before each child and not
				// touched after a child opened.
				FWriteFrame& Frame = Frames.Top();
				bool bOpened = false;
				if (Frame.Kind == EJson::Array)
				{
					const TArray<TSharedPtr<FJsonValue>>& Items = *Frame.Items;
					const int32 Count = Items.Num();
					int32 Next = Frame.NextItem;
					while (!bOpened && Next < Count)
					{
						const FJsonValue* Item = Items[Next++].Get();
						Frame.NextItem = Next;
						if (Next < Count)
						{
							PrefetchContents(Items[Next].Get());
						}
						bOpened = Visit(nullptr, Item);
					}
					if (!bOpened)
					{
						Frames.Pop();
						Writer.EndArray();
					}
				}
				else
				{
					FMemberIterator Next = Frame.NextMember;
					const FMemberIterator End = Frame.EndMember;
					while (!bOpened && Next != End)
					{
						const auto& Member = *Next;
						++Next;
						Frame.NextMember = Next;
						if (Next != End)
						{
							PrefetchContents(Next->Value.Get());
						}
						bOpened = Visit(&Member.Key, Member.Value.Get());
					}
					if (!bOpened)
					{
						Frames.Pop();
						Writer.EndObject();
					}
				}
			}
		}

	private:
		FPrettyJsonWriter& Writer;
		TArray<FWriteFrame> Frames;
	};
}

bool FJsonSerializer::WriteObject(const TSharedRef<FJsonObject>& Object, FPrettyJsonWriter& Writer, bool bFinish)
{
	FTreeWriter TreeWriter(Writer);
	TreeWriter.VisitObject(*Object);
	TreeWriter.Run();
	return bFinish ? Writer.FinishWriter() : true;
}

bool FJsonSerializer::WriteNamedValue(const TSharedPtr<FJsonValue>& Value, const FString& Name, FPrettyJsonWriter& Writer, bool bFinish)
{
	FTreeWriter TreeWriter(Writer);
	TreeWriter.Visit(&Name, Value.Get());
	TreeWriter.Run();
	return bFinish ? Writer.FinishWriter() : true;
}
