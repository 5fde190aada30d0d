#pragma once

// Shared ownership with thread-safe reference counts.
//   TSharedRef<T>  never null;
//   TSharedPtr<T>  may be null;
//   TWeakPtr<T>    does not keep the object alive.
//
// The counts sit in a 16-byte header (FSharedBlock): atomic 32-bit strong and
// weak counts and the block's owner, whose one function ends the object, the
// block or both. MakeShared puts the header and the object in one block, so
// dropping the last reference of an object nobody watches costs one call.
// Other owners (a document's arena) make blocks in their own memory.

#include "CoreTypes.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class TSharedRef;
template <typename T>
class TSharedPtr;
template <typename T>
class TWeakPtr;
template <typename T>
class TSharedFromThis;

template <typename To, typename From>
TSharedPtr<To> StaticCastSharedPtr(const TSharedPtr<From>& Ptr);
template <typename To, typename From>
TSharedRef<To> StaticCastSharedRef(const TSharedRef<From>& Ref);

struct FSharedBlock;

// Ends the objects and blocks it made; one per kind of block.
struct FSharedBlockOwner
{
	// What a release asks for: the object's end, the block's, or both at once.
	enum EStage : uint32
	{
		DestroyObject = 1,
		FreeBlock = 2,
		DestroyAndFree = DestroyObject | FreeBlock,
	};

	using FReleaseFunction = void (*)(const FSharedBlockOwner& Owner, FSharedBlock& Block, uint32 Stages);

	FReleaseFunction Release;
};

// The counts of one shared object.
struct FSharedBlock
{
	// Strong references: the object lives while this is above zero.
	std::atomic<uint32> StrongCount{1};
	// Weak references, plus one that all the strong ones hold together: the
	// block lives while this is above zero.
	std::atomic<uint32> WeakCount{1};
	const FSharedBlockOwner* Owner;

	explicit FSharedBlock(const FSharedBlockOwner& InOwner) : Owner(&InOwner) {}
	FSharedBlock(const FSharedBlock&) = delete;
	FSharedBlock& operator=(const FSharedBlock&) = delete;

	void AddStrong() { StrongCount.fetch_add(1, std::memory_order_relaxed); }
	void ReleaseStrong()
	{
		// The release publishes this owner's writes to whoever ends the object.
		if (StrongCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
		{
			ReleaseObject();
		}
	}
	// A strong reference from a weak one, unless the object is gone already.
	bool TryAddStrong()
	{
		uint32 Count = StrongCount.load(std::memory_order_relaxed);
		while (Count != 0)
		{
			if (StrongCount.compare_exchange_weak(Count, Count + 1, std::memory_order_acquire, std::memory_order_relaxed))
			{
				return true;
			}
		}
		return false;
	}
	void AddWeak() { WeakCount.fetch_add(1, std::memory_order_relaxed); }
	void ReleaseWeak()
	{
		if (WeakCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
		{
			Owner->Release(*Owner, *this, FSharedBlockOwner::FreeBlock);
		}
	}
	int32 GetStrongCount() const { return static_cast<int32>(StrongCount.load(std::memory_order_relaxed)); }

private:
	void ReleaseObject()
	{
		// With no weak reference besides the strong ones' own, nobody can
		// reach the block any more (a new weak one needs a strong or weak one
		// to start from): the object and the block end in one call.
		if (WeakCount.load(std::memory_order_acquire) == 1)
		{
			Owner->Release(*Owner, *this, FSharedBlockOwner::DestroyAndFree);
			return;
		}
		Owner->Release(*Owner, *this, FSharedBlockOwner::DestroyObject);
		ReleaseWeak();
	}
};

namespace SharedPointerInternals
{
	// Marks a constructor that takes over a strong reference already counted.
	struct FAdoptReference
	{
	};

	// The header and the object in one block; the object starts right after
	// the 16 bytes of the header.
	template <typename T>
	struct TObjectBlock : FSharedBlock
	{
		using FSharedBlock::FSharedBlock;
		alignas(T) unsigned char Storage[sizeof(T)];

		T* Object() { return std::launder(reinterpret_cast<T*>(Storage)); }
	};

	// The header of an object made elsewhere, by new.
	template <typename T>
	struct TPointerBlock : FSharedBlock
	{
		TPointerBlock(const FSharedBlockOwner& InOwner, T* InObject) : FSharedBlock(InOwner), Object(InObject) {}
		T* Object;
	};

	// Destroys an object of exactly the type T: its destructor is called
	// directly, not through a virtual one.
	template <typename T>
	void DestroyExactly(T* Object)
	{
		Object->T::~T();
	}

	// MakeShared's blocks, from the allocator.
	template <typename T>
	struct TNewedObjectOwner
	{
		static void Release(const FSharedBlockOwner&, FSharedBlock& Block, uint32 Stages)
		{
			TObjectBlock<T>& Typed = static_cast<TObjectBlock<T>&>(Block);
			if (Stages & FSharedBlockOwner::DestroyObject)
			{
				DestroyExactly(Typed.Object());
			}
			if (Stages & FSharedBlockOwner::FreeBlock)
			{
				Typed.~TObjectBlock<T>();
				::operator delete(static_cast<void*>(&Typed));
			}
		}
		static constexpr FSharedBlockOwner Owner{&Release};
	};

	// MakeShareable's blocks: the object is deleted, the header freed apart.
	template <typename T>
	struct TPointerOwner
	{
		static void Release(const FSharedBlockOwner&, FSharedBlock& Block, uint32 Stages)
		{
			TPointerBlock<T>& Typed = static_cast<TPointerBlock<T>&>(Block);
			if (Stages & FSharedBlockOwner::DestroyObject)
			{
				delete Typed.Object;
			}
			if (Stages & FSharedBlockOwner::FreeBlock)
			{
				delete &Typed;
			}
		}
		static constexpr FSharedBlockOwner Owner{&Release};
	};

	// Gives an object that derives from TSharedFromThis its weak self.
	template <typename U, typename T>
	void EnableSharedFromThis(const TSharedFromThis<U>* Base, T* Object, FSharedBlock* Block);
	inline void EnableSharedFromThis(const volatile void*, const volatile void*, FSharedBlock*) {}

	// Makes a T in Memory, room for a TObjectBlock<T>, ended by Owner; the
	// block's count holds one strong reference for the caller to adopt.
	// Memory goes back to the owner (as a FreeBlock) when the constructor throws.
	template <typename T, typename... ArgTypes>
	TObjectBlock<T>* MakeInBlock(void* Memory, const FSharedBlockOwner& Owner, ArgTypes&&... Args);

	// What MakeShareable gives: an object made with new, not owned yet. It
	// becomes a TSharedPtr or a TSharedRef (of the object's type or a base),
	// and the block made then ends the object as the type it was made as.
	template <typename T>
	struct TRawPtrProxy
	{
		T* Object;
	};

	// A block that owns Object (made with new, not null); the block's count
	// holds one strong reference for the caller to adopt.
	template <typename T>
	FSharedBlock* AdoptNewed(T* Object);
}

template <typename T>
class TSharedRef
{
public:
	template <typename U>
	TSharedRef(const TSharedRef<U>& Other) requires std::is_convertible_v<U*, T*> : Object(Other.Object), Block(Other.Block)
	{
		Block->AddStrong();
	}
	TSharedRef(const TSharedRef& Other) : Object(Other.Object), Block(Other.Block) { Block->AddStrong(); }
	// Takes ownership of an object made with new, which must not be null.
	template <typename U>
	explicit TSharedRef(U* InObject) requires std::is_convertible_v<U*, T*> : TSharedRef(SharedPointerInternals::TRawPtrProxy<U>{InObject})
	{
	}
	template <typename U>
	TSharedRef(SharedPointerInternals::TRawPtrProxy<U> Proxy) requires std::is_convertible_v<U*, T*> : Object(Proxy.Object)
	{
		check(Proxy.Object);
		Block = SharedPointerInternals::AdoptNewed(Proxy.Object);
	}
	TSharedRef& operator=(const TSharedRef& Other)
	{
		TSharedRef Copy(Other);
		Swap(Copy);
		return *this;
	}
	~TSharedRef() { Block->ReleaseStrong(); }

	T* operator->() const { return Object; }
	T& operator*() const { return *Object; }
	T& Get() const { return *Object; }
	TSharedPtr<T> ToSharedPtr() const { return TSharedPtr<T>(*this); }
	int32 GetSharedReferenceCount() const { return Block->GetStrongCount(); }
	bool IsUnique() const { return Block->GetStrongCount() == 1; }

	template <typename U>
	bool operator==(const TSharedRef<U>& Other) const { return Object == &Other.Get(); }
	template <typename U>
	bool operator==(const TSharedPtr<U>& Other) const { return Object == Other.Get(); }

	TSharedRef(T* InObject, FSharedBlock* InBlock, SharedPointerInternals::FAdoptReference) : Object(InObject), Block(InBlock) {}

private:
	template <typename U>
	friend class TSharedRef;
	template <typename U>
	friend class TSharedPtr;
	template <typename U>
	friend class TWeakPtr;
	template <typename To, typename From>
	friend TSharedRef<To> StaticCastSharedRef(const TSharedRef<From>& Ref);

	void Swap(TSharedRef& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Block, Other.Block);
	}

	T* Object;
	FSharedBlock* Block;
};

template <typename T>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	TSharedPtr(const TSharedPtr& Other) : Object(Other.Object), Block(Other.Block) { AddStrong(); }
	TSharedPtr(TSharedPtr&& Other) noexcept : Object(std::exchange(Other.Object, nullptr)), Block(std::exchange(Other.Block, nullptr)) {}
	template <typename U>
	TSharedPtr(const TSharedPtr<U>& Other) requires std::is_convertible_v<U*, T*> : Object(Other.Object), Block(Other.Block)
	{
		AddStrong();
	}
	template <typename U>
	TSharedPtr(TSharedPtr<U>&& Other) requires std::is_convertible_v<U*, T*>
		: Object(std::exchange(Other.Object, nullptr)), Block(std::exchange(Other.Block, nullptr))
	{
	}
	template <typename U>
	TSharedPtr(const TSharedRef<U>& Other) requires std::is_convertible_v<U*, T*> : Object(Other.Object), Block(Other.Block)
	{
		Block->AddStrong();
	}
	// Takes ownership of an object made with new (null gives a null pointer).
	template <typename U>
	explicit TSharedPtr(U* InObject) requires std::is_convertible_v<U*, T*> : TSharedPtr(SharedPointerInternals::TRawPtrProxy<U>{InObject})
	{
	}
	template <typename U>
	TSharedPtr(SharedPointerInternals::TRawPtrProxy<U> Proxy) requires std::is_convertible_v<U*, T*>
		: Object(Proxy.Object), Block(Proxy.Object ? SharedPointerInternals::AdoptNewed(Proxy.Object) : nullptr)
	{
	}
	TSharedPtr& operator=(const TSharedPtr& Other)
	{
		TSharedPtr(Other).Swap(*this);
		return *this;
	}
	TSharedPtr& operator=(TSharedPtr&& Other) noexcept
	{
		TSharedPtr(std::move(Other)).Swap(*this);
		return *this;
	}
	~TSharedPtr()
	{
		if (Block)
		{
			Block->ReleaseStrong();
		}
	}

	bool IsValid() const { return Object != nullptr; }
	explicit operator bool() const { return Object != nullptr; }
	T* Get() const { return Object; }
	T* operator->() const
	{
		check(Object);
		return Object;
	}
	T& operator*() const
	{
		check(Object);
		return *Object;
	}
	void Reset() { TSharedPtr().Swap(*this); }
	TSharedRef<T> ToSharedRef() const
	{
		check(Object);
		Block->AddStrong();
		return TSharedRef<T>(Object, Block, SharedPointerInternals::FAdoptReference{});
	}
	int32 GetSharedReferenceCount() const { return Block ? Block->GetStrongCount() : 0; }

	template <typename U>
	bool operator==(const TSharedPtr<U>& Other) const { return Object == Other.Get(); }
	template <typename U>
	bool operator==(const TSharedRef<U>& Other) const { return Object == &Other.Get(); }
	bool operator==(std::nullptr_t) const { return Object == nullptr; }

	TSharedPtr(T* InObject, FSharedBlock* InBlock, SharedPointerInternals::FAdoptReference) : Object(InObject), Block(InBlock) {}

private:
	template <typename U>
	friend class TSharedPtr;
	template <typename U>
	friend class TWeakPtr;
	template <typename To, typename From>
	friend TSharedPtr<To> StaticCastSharedPtr(const TSharedPtr<From>& Ptr);

	void AddStrong()
	{
		if (Block)
		{
			Block->AddStrong();
		}
	}
	void Swap(TSharedPtr& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Block, Other.Block);
	}

	T* Object = nullptr;
	FSharedBlock* Block = nullptr;
};

template <typename T>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(const TWeakPtr& Other) : Object(Other.Object), Block(Other.Block) { AddWeak(); }
	TWeakPtr(TWeakPtr&& Other) noexcept : Object(std::exchange(Other.Object, nullptr)), Block(std::exchange(Other.Block, nullptr)) {}
	template <typename U>
	TWeakPtr(const TWeakPtr<U>& Other) requires std::is_convertible_v<U*, T*> : Object(Other.Object), Block(Other.Block)
	{
		AddWeak();
	}
	template <typename U>
	TWeakPtr(const TSharedPtr<U>& Shared) requires std::is_convertible_v<U*, T*> : Object(Shared.Object), Block(Shared.Block)
	{
		AddWeak();
	}
	template <typename U>
	TWeakPtr(const TSharedRef<U>& Shared) requires std::is_convertible_v<U*, T*> : Object(Shared.Object), Block(Shared.Block)
	{
		AddWeak();
	}
	TWeakPtr& operator=(const TWeakPtr& Other)
	{
		TWeakPtr(Other).Swap(*this);
		return *this;
	}
	TWeakPtr& operator=(TWeakPtr&& Other) noexcept
	{
		TWeakPtr(std::move(Other)).Swap(*this);
		return *this;
	}
	~TWeakPtr()
	{
		if (Block)
		{
			Block->ReleaseWeak();
		}
	}

	TSharedPtr<T> Pin() const
	{
		if (Block && Block->TryAddStrong())
		{
			return TSharedPtr<T>(Object, Block, SharedPointerInternals::FAdoptReference{});
		}
		return TSharedPtr<T>();
	}
	bool IsValid() const { return Block && Block->GetStrongCount() > 0; }
	void Reset() { TWeakPtr().Swap(*this); }

private:
	template <typename U>
	friend class TWeakPtr;

	void AddWeak()
	{
		if (Block)
		{
			Block->AddWeak();
		}
	}
	void Swap(TWeakPtr& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Block, Other.Block);
	}

	T* Object = nullptr;
	FSharedBlock* Block = nullptr;
};

// Lets an object hand out shared references to itself.
template <typename T>
class TSharedFromThis
{
public:
	TSharedRef<T> AsShared()
	{
		const TSharedPtr<T> Self = WeakThis.Pin();
		return Self.ToSharedRef();
	}
	TSharedRef<const T> AsShared() const
	{
		const TSharedPtr<const T> Self = TWeakPtr<const T>(WeakThis).Pin();
		return Self.ToSharedRef();
	}

protected:
	TSharedFromThis() = default;
	// A copy is a new object: it does not share its source's self.
	TSharedFromThis(const TSharedFromThis&) {}
	TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }
	~TSharedFromThis() = default;

private:
	template <typename U, typename V>
	friend void SharedPointerInternals::EnableSharedFromThis(const TSharedFromThis<U>* Base, V* Object, FSharedBlock* Block);

	mutable TWeakPtr<T> WeakThis;
};

namespace SharedPointerInternals
{
	template <typename U, typename T>
	void EnableSharedFromThis(const TSharedFromThis<U>* Base, T* Object, FSharedBlock* Block)
	{
		if (!Base->WeakThis.IsValid())
		{
			Block->AddStrong();
			const TSharedPtr<U> Self(const_cast<std::remove_cv_t<U>*>(static_cast<const U*>(Object)), Block, FAdoptReference{});
			Base->WeakThis = TWeakPtr<U>(Self);
		}
	}

	template <typename T, typename... ArgTypes>
	TObjectBlock<T>* MakeInBlock(void* Memory, const FSharedBlockOwner& Owner, ArgTypes&&... Args)
	{
		static_assert(alignof(T) <= alignof(std::max_align_t));
		TObjectBlock<T>* const Block = ::new (Memory) TObjectBlock<T>(Owner);
		struct FGuard
		{
			TObjectBlock<T>* Block;
			~FGuard()
			{
				if (Block)
				{
					Block->Owner->Release(*Block->Owner, *Block, FSharedBlockOwner::FreeBlock);
				}
			}
		} Guard{Block};
		T* const Object = ::new (static_cast<void*>(Block->Storage)) T(std::forward<ArgTypes>(Args)...);
		Guard.Block = nullptr;
		EnableSharedFromThis(Object, Object, Block);
		return Block;
	}
}

template <typename T, typename... ArgTypes>
TSharedRef<T> MakeShared(ArgTypes&&... Args)
{
	using namespace SharedPointerInternals;
	TObjectBlock<T>* const Block = MakeInBlock<T>(::operator new(sizeof(TObjectBlock<T>)), TNewedObjectOwner<T>::Owner, std::forward<ArgTypes>(Args)...);
	return TSharedRef<T>(Block->Object(), Block, FAdoptReference{});
}

namespace SharedPointerInternals
{
	template <typename T>
	FSharedBlock* AdoptNewed(T* Object)
	{
		FSharedBlock* const Block = new TPointerBlock<T>(TPointerOwner<T>::Owner, Object);
		EnableSharedFromThis(Object, Object, Block);
		return Block;
	}
}

// Takes ownership of an object made with new: the result converts to a
// TSharedPtr (null stays null) or a TSharedRef (which must not be null).
template <typename T>
SharedPointerInternals::TRawPtrProxy<T> MakeShareable(T* Object)
{
	return SharedPointerInternals::TRawPtrProxy<T>{Object};
}

template <typename To, typename From>
TSharedPtr<To> StaticCastSharedPtr(const TSharedPtr<From>& Ptr)
{
	if (Ptr.Block)
	{
		Ptr.Block->AddStrong();
	}
	return TSharedPtr<To>(static_cast<To*>(Ptr.Object), Ptr.Block, SharedPointerInternals::FAdoptReference{});
}

template <typename To, typename From>
TSharedRef<To> StaticCastSharedRef(const TSharedRef<From>& Ref)
{
	Ref.Block->AddStrong();
	return TSharedRef<To>(static_cast<To*>(Ref.Object), Ref.Block, SharedPointerInternals::FAdoptReference{});
}
