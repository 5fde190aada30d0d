#pragma once

// FString: the engine's UTF-16 string.
//
// Like the engine it stands in for, operator== and the hash of FString ignore
// ASCII case, so maps, sets and TArray::Contains of FString ignore case too.
// Use Equals(Other, ESearchCase::CaseSensitive) where case matters.

#include "Containers/Array.h"
#include "Containers/CString.h"
#include "CoreTypes.h"
#include "HAL/BlockCache.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace ESearchCase
{
	enum Type
	{
		CaseSensitive,
		IgnoreCase,
	};
}

namespace ESearchDir
{
	enum Type
	{
		FromStart,
		FromEnd,
	};
}

class FString;

// The allocator of FString's units: block-cache blocks, each rounded up to a
// whole number of 16-byte blocks, so that the units behind a string can be
// read sixteen bytes at a time without leaving its block. It has default
// visibility so that every library shares one instance of the string type's
// static members (the older copy-on-write string keeps its shared empty string
// there; a copy per library would let one library free another's empty string).
template <typename T>
struct CORE_API TStringBlockAllocator : TBlockAllocator<T>
{
	static_assert(16 % sizeof(T) == 0);
	static constexpr size_t RoundedCount(size_t Count) { return (Count * sizeof(T) + 15) / 16 * 16 / sizeof(T); }

	template <typename U>
	struct rebind
	{
		using other = TStringBlockAllocator<U>;
	};

	TStringBlockAllocator() = default;
	template <typename U>
	TStringBlockAllocator(const TStringBlockAllocator<U>&)
	{
	}

	T* allocate(size_t Count) { return TBlockAllocator<T>::allocate(RoundedCount(Count)); }
	void deallocate(T* Block, size_t Count) { TBlockAllocator<T>::deallocate(Block, RoundedCount(Count)); }

	template <typename U>
	bool operator==(const TStringBlockAllocator<U>&) const
	{
		return true;
	}
};

namespace StringStorage
{
	// The character traits of FString's units: the standard ones, but with a
	// copy that moves a short run (the usual member name or value) inline
	// instead of calling the library's memcpy, whose call and size dispatch
	// cost more than copying a few dozen bytes.
	struct FUnitTraits : std::char_traits<char16_t>
	{
		static constexpr char16_t* copy(char16_t* Dest, const char16_t* Source, size_t Count)
		{
			if (std::is_constant_evaluated() || Count > 32)
			{
				return std::char_traits<char16_t>::copy(Dest, Source, Count);
			}
			// Two overlapping pieces of the largest size that fits, read before
			// either is written (the ranges never overlap each other). The
			// compiler is not told where the units are: for a short string's
			// in-object room it would flag the branches of longer runs, which
			// never run there.
			asm("" : "+r"(Dest), "+r"(Source));
			if (Count >= 16)
			{
				CopyEnds<32>(Dest, Source, Count);
			}
			else if (Count >= 8)
			{
				CopyEnds<16>(Dest, Source, Count);
			}
			else if (Count >= 4)
			{
				CopyEnds<8>(Dest, Source, Count);
			}
			else if (Count >= 2)
			{
				CopyEnds<4>(Dest, Source, Count);
			}
			else if (Count == 1)
			{
				*Dest = *Source;
			}
			return Dest;
		}

	private:
		// The first and the last PieceBytes of Count units, for PieceBytes
		// up to twice Count's bytes.
		template <size_t PieceBytes>
		[[gnu::always_inline]] static void CopyEnds(char16_t* Dest, const char16_t* Source, size_t Count)
		{
			struct FPiece
			{
				unsigned char Bytes[PieceBytes];
			};
			FPiece First;
			FPiece Last;
			char* const LastDest = reinterpret_cast<char*>(Dest) + Count * sizeof(char16_t) - PieceBytes;
			const char* const LastSource = reinterpret_cast<const char*>(Source) + Count * sizeof(char16_t) - PieceBytes;
			__builtin_memcpy(&First, Source, PieceBytes);
			__builtin_memcpy(&Last, LastSource, PieceBytes);
			__builtin_memcpy(Dest, &First, PieceBytes);
			__builtin_memcpy(LastDest, &Last, PieceBytes);
		}
	};

	// Whether the string's functions are constant expressions, so that its
	// capacity can be checked at compile time.
	template <typename StorageType>
	concept CConstantCapacity = requires { typename std::integral_constant<size_t, StorageType().capacity()>; };

	// Whether short strings of this layout sit in an in-object room of whole
	// blocks of BlockUnits units, and long ones at the start of their heap
	// block. Known of libstdc++'s string (not of its older, reference-counted
	// one, which puts a header before the units); the layout is checked
	// against the sizes that knowledge rests on.
	template <typename StorageType, size_t BlockUnits>
	constexpr bool KeepsUnitsInWholeBlocks()
	{
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
		// A pointer, a length and a 16-byte room.
		static_assert(sizeof(StorageType) == sizeof(void*) + sizeof(size_t) + 16);
		if constexpr (CConstantCapacity<StorageType>)
		{
			static_assert((StorageType().capacity() + 1) * sizeof(typename StorageType::value_type) == 16);
		}
		return 16 % (BlockUnits * sizeof(typename StorageType::value_type)) == 0;
#else
		return false;
#endif
	}
}

// One argument of FString::Printf, captured with its kind so formatting is type safe.
struct FFormatArgument
{
	enum class EKind : uint8
	{
		Signed,
		Unsigned,
		Double,
		WideString,
		NarrowString,
		Pointer,
	};

	EKind Kind;
	uint8 Bytes = 8;
	union
	{
		int64 SignedValue;
		uint64 UnsignedValue;
		double DoubleValue;
		const TCHAR* WideValue;
		const char* NarrowValue;
		const void* PointerValue;
	};

	template <typename T>
	explicit FFormatArgument(T Value) requires(std::is_integral_v<T> && std::is_signed_v<T>)
		: Kind(EKind::Signed), Bytes(sizeof(T)), SignedValue(Value) {}
	template <typename T>
	explicit FFormatArgument(T Value) requires(std::is_integral_v<T> && !std::is_signed_v<T>)
		: Kind(EKind::Unsigned), Bytes(sizeof(T)), UnsignedValue(Value) {}
	template <typename T>
	explicit FFormatArgument(T Value) requires(std::is_enum_v<T>)
		: Kind(EKind::Signed), Bytes(sizeof(T)), SignedValue(static_cast<int64>(Value)) {}
	explicit FFormatArgument(double Value) : Kind(EKind::Double), DoubleValue(Value) {}
	explicit FFormatArgument(float Value) : Kind(EKind::Double), DoubleValue(Value) {}
	explicit FFormatArgument(const TCHAR* Value) : Kind(EKind::WideString), WideValue(Value) {}
	explicit FFormatArgument(TCHAR* Value) : Kind(EKind::WideString), WideValue(Value) {}
	explicit FFormatArgument(const char* Value) : Kind(EKind::NarrowString), NarrowValue(Value) {}
	explicit FFormatArgument(const FString& Value);
	explicit FFormatArgument(const void* Value) : Kind(EKind::Pointer), PointerValue(Value) {}
};

class CORE_API FString
{
public:
	// The units, in a standard string whose heap blocks come from the block cache.
	using StorageType = std::basic_string<TCHAR, StringStorage::FUnitTraits, TStringBlockAllocator<TCHAR>>;

	// Core's promise to code that scans text in blocks of ReadBlockUnits
	// units (SSE2): where bReadableInBlocks is true, the storage behind *S can
	// be read from its start up to the whole block that holds the terminator,
	// that is RoundUp(Len() + 1, ReadBlockUnits) units, whatever the length.
	// Units past the terminator have no particular value. It holds because
	// heap units come from TStringBlockAllocator's rounded blocks and start
	// them, and short strings sit in an in-object room of whole blocks; the
	// layout this rests on is checked at compile time, and for any other
	// layout (another library, or libstdc++'s older string) the promise is
	// not made.
	static constexpr int32 ReadBlockUnits = 8;
	static constexpr bool bReadableInBlocks = StringStorage::KeepsUnitsInWholeBlocks<StorageType, ReadBlockUnits>();

	FString() = default;
	FString(const TCHAR* Text) : Data(Text ? Text : u"") {}
	// UTF-8 text; invalid sequences become U+FFFD.
	explicit FString(const char* Utf8Text);
	explicit FString(int32 Count, const TCHAR* Text) : Data(Text, static_cast<size_t>(Count)) {}
	explicit FString(StorageType Text) : Data(std::move(Text)) {}
	explicit FString(std::u16string_view Text) : Data(Text.data(), Text.size()) {}

	static FString FromUtf8(const char* Bytes, int64 Count);
	std::string ToUtf8() const;

	const TCHAR* operator*() const { return Data.c_str(); }
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	void Empty(int32 Slack = 0)
	{
		Data.clear();
		if (Slack > 0)
		{
			Data.reserve(static_cast<size_t>(Slack));
		}
		else
		{
			Data.shrink_to_fit();
		}
	}
	void Reset() { Data.clear(); }
	void Reserve(int32 Count) { Data.reserve(static_cast<size_t>(Count)); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }

	TCHAR& operator[](int32 Index) { check(IsValidIndex(Index)); return Data[static_cast<size_t>(Index)]; }
	TCHAR operator[](int32 Index) const { check(IsValidIndex(Index)); return Data[static_cast<size_t>(Index)]; }

	FString& AppendChar(TCHAR C) { Data.push_back(C); return *this; }
	FString& AppendChars(const TCHAR* Text, int32 Count) { Data.append(Text, static_cast<size_t>(Count)); return *this; }
	FString& Append(const FString& Text) { Data.append(Text.Data); return *this; }
	FString& Append(const TCHAR* Text) { if (Text) { Data.append(Text); } return *this; }
	FString& operator+=(const FString& Text) { return Append(Text); }
	FString& operator+=(const TCHAR* Text) { return Append(Text); }
	FString& operator+=(TCHAR C) { return AppendChar(C); }

	friend FString operator+(FString A, const FString& B) { return std::move(A.Append(B)); }
	friend FString operator+(FString A, const TCHAR* B) { return std::move(A.Append(B)); }
	friend FString operator+(const TCHAR* A, const FString& B) { return FString(A).Append(B); }

	// Joins two path pieces with exactly one '/' between them.
	friend FString operator/(const FString& A, const FString& B)
	{
		FString Result = A;
		Result.PathAppend(*B, B.Len());
		return Result;
	}
	friend FString operator/(const FString& A, const TCHAR* B)
	{
		FString Result = A;
		Result.PathAppend(B, FCString::Strlen(B));
		return Result;
	}

	// Case-insensitive, as in the engine.
	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	friend bool operator==(const FString& A, const TCHAR* B) { return FCString::Stricmp(*A, B ? B : u"") == 0; }
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;

	int32 Find(const TCHAR* SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	int32 Find(const FString& SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return Find(*SubString, SearchCase, SearchDir, StartPosition);
	}
	bool Contains(const TCHAR* SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Find(SubString, SearchCase) != INDEX_NONE;
	}
	bool Contains(const FString& SubString, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Find(*SubString, SearchCase) != INDEX_NONE;
	}
	bool FindChar(TCHAR C, int32& OutIndex) const;
	bool FindLastChar(TCHAR C, int32& OutIndex) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	// Substrings; counts and positions are clamped to the string, never out of range.
	FString Left(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString Right(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;

	FString ToUpper() const;
	FString ToLower() const;
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;

	// Splits at each occurrence of Delimiter (compared exactly); with bCullEmpty
	// the empty pieces are left out. Returns the number of pieces.
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty = true) const;
	// Splits at the first (or last) occurrence of InS; false when it is absent.
	bool Split(const FString& InS, FString* OutLeft, FString* OutRight,
		ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const;
	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);

	// Appends a path piece, adding a '/' first unless this is empty or already
	// ends with a separator. Appending an empty piece only ensures the trailing '/'.
	void PathAppend(const TCHAR* Text, int32 Count);

	// "true", "yes", "on" (any case) and non-zero numbers are true.
	bool ToBool() const;
	// Wildcard match with '*' (any run) and '?' (any one character).
	bool MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	// An optional sign, digits, at most one '.', and at least one digit.
	bool IsNumeric() const;

	static FString Chr(TCHAR C) { return FString(1, &C); }
	static FString FromInt(int64 Value);

	// printf-style formatting. %s takes TCHAR text (or an FString), %hs or a
	// char* argument takes UTF-8 text; numbers follow the C rules.
	template <typename... ArgTypes>
	static FString Printf(const TCHAR* Format, const ArgTypes&... Args)
	{
		const FFormatArgument Arguments[] = {FFormatArgument(Args)..., FFormatArgument(0)};
		return FormatImpl(Format, Arguments, static_cast<int32>(sizeof...(Args)));
	}
	static FString FormatImpl(const TCHAR* Format, const FFormatArgument* Arguments, int32 Count);

	const StorageType& GetStdString() const { return Data; }
	// Units the string can hold before it must grow.
	int32 GetCapacity() const { return static_cast<int32>(Data.capacity()); }
	std::u16string_view View() const { return std::u16string_view(Data.data(), Data.size()); }

	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }

private:
	StorageType Data;
};

inline FFormatArgument::FFormatArgument(const FString& Value) : Kind(EKind::WideString), WideValue(*Value) {}

namespace StringHash
{
	// Lowers the ASCII capitals among four UTF-16 units packed in a word, lane
	// by lane, exactly as FChar::ToLower does unit by unit.
	constexpr uint64 LowerAsciiLanes(uint64 Word)
	{
		constexpr uint64 Lanes = 0x0001000100010001ull;
		constexpr uint64 HighBits = 0x8000 * Lanes;
		// With each lane's top bit cleared, adding 0x8000 - X sets the top bit
		// exactly where the lane is at least X, and no carry crosses lanes.
		const uint64 Low = Word & ~HighBits;
		const uint64 AtLeastA = Low + (0x8000 - u'A') * Lanes;
		const uint64 AboveZ = Low + (0x8000 - (u'Z' + 1)) * Lanes;
		const uint64 Capitals = AtLeastA & ~AboveZ & ~Word & HighBits;
		return Word + (Capitals >> 10);
	}

	// The case-insensitive hash of Count units: four a step, each word lowered
	// and mixed in with one multiply. With bTailReadable the four units from
	// the last partial step on may be read whole (the units past Count are
	// masked off), so that step costs one load instead of a loop.
	template <bool bTailReadable>
	[[gnu::always_inline]] inline uint32 HashIgnoreCase(const TCHAR* Text, int32 Count)
	{
		constexpr uint64 Multiplier = 0x9E3779B97F4A7C15ull;
		uint64 Hash = 0xCBF29CE484222325ull ^ static_cast<uint64>(Count);
		int32 Index = 0;
		for (; Index + 4 <= Count; Index += 4)
		{
			uint64 Word;
			std::memcpy(&Word, Text + Index, sizeof(Word));
			Hash = (Hash ^ LowerAsciiLanes(Word)) * Multiplier;
			Hash ^= Hash >> 29;
		}
		if (Index < Count)
		{
			// The units in the word's lanes from the lowest up, zero above them.
			uint64 Word = 0;
			if constexpr (bTailReadable && std::endian::native == std::endian::little)
			{
				std::memcpy(&Word, Text + Index, sizeof(Word));
				Word &= ~uint64(0) >> (16 * (4 - (Count - Index)));
			}
			else
			{
				for (int32 Shift = 0; Index < Count; ++Index, Shift += 16)
				{
					Word |= static_cast<uint64>(Text[Index]) << Shift;
				}
			}
			Hash = (Hash ^ LowerAsciiLanes(Word)) * Multiplier;
		}
		Hash ^= Hash >> 32;
		Hash *= 0xD6E8FEB86659FD93ull;
		Hash ^= Hash >> 32;
		return static_cast<uint32>(Hash);
	}
}

// Case-insensitive hash, matching operator==.
CORE_API uint32 HashIgnoreCase(const TCHAR* Text, int32 Count);
// The same hash, inline: member names and plugin names are hashed for every
// map lookup. A string's storage may be read in whole blocks past its end
// (FString::bReadableInBlocks), so its last units are read in one load.
inline uint32 GetTypeHash(const FString& Text)
{
	return StringHash::HashIgnoreCase<FString::bReadableInBlocks>(*Text, Text.Len());
}

// For test output.
CORE_API void PrintTo(const FString& Text, std::ostream* Stream);

// Text of a string literal or any TCHAR buffer, for calls that take a view.
using FStringView = std::u16string_view;
template <typename CharType>
using TStringView = std::basic_string_view<CharType>;
