#pragma once

// Shared ownership with thread-safe reference counts.
//   TSharedRef<T>  never null;
//   TSharedPtr<T>  may be null;
//   TWeakPtr<T>    does not keep the object alive.
// Built on std::shared_ptr, whose counts are atomic.

#include "CoreTypes.h"

#include <memory>
#include <type_traits>
#include <utility>

template <typename T>
class TSharedPtr;
template <typename T>
class TWeakPtr;

template <typename T>
class TSharedRef
{
public:
	explicit TSharedRef(std::shared_ptr<T> InPtr) : Ptr(std::move(InPtr)) { check(Ptr != nullptr); }
	template <typename U>
	TSharedRef(const TSharedRef<U>& Other) requires std::is_convertible_v<U*, T*> : Ptr(Other.GetStd()) {}

	T* operator->() const { return Ptr.get(); }
	T& operator*() const { return *Ptr; }
	T& Get() const { return *Ptr; }
	TSharedPtr<T> ToSharedPtr() const { return TSharedPtr<T>(Ptr); }
	int32 GetSharedReferenceCount() const { return static_cast<int32>(Ptr.use_count()); }
	bool IsUnique() const { return Ptr.use_count() == 1; }

	const std::shared_ptr<T>& GetStd() const { return Ptr; }

	template <typename U>
	bool operator==(const TSharedRef<U>& Other) const { return Ptr == Other.GetStd(); }
	template <typename U>
	bool operator==(const TSharedPtr<U>& Other) const { return Ptr == Other.GetStd(); }

private:
	std::shared_ptr<T> Ptr;
};

template <typename T>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	explicit TSharedPtr(std::shared_ptr<T> InPtr) : Ptr(std::move(InPtr)) {}
	template <typename U>
	TSharedPtr(const TSharedPtr<U>& Other) requires std::is_convertible_v<U*, T*> : Ptr(Other.GetStd()) {}
	template <typename U>
	TSharedPtr(const TSharedRef<U>& Other) requires std::is_convertible_v<U*, T*> : Ptr(Other.GetStd()) {}

	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	T* Get() const { return Ptr.get(); }
	T* operator->() const { check(Ptr); return Ptr.get(); }
	T& operator*() const { check(Ptr); return *Ptr; }
	void Reset() { Ptr.reset(); }
	TSharedRef<T> ToSharedRef() const { check(Ptr); return TSharedRef<T>(Ptr); }
	int32 GetSharedReferenceCount() const { return static_cast<int32>(Ptr.use_count()); }

	const std::shared_ptr<T>& GetStd() const { return Ptr; }

	template <typename U>
	bool operator==(const TSharedPtr<U>& Other) const { return Ptr == Other.GetStd(); }
	template <typename U>
	bool operator==(const TSharedRef<U>& Other) const { return Ptr == Other.GetStd(); }
	bool operator==(std::nullptr_t) const { return Ptr == nullptr; }

private:
	std::shared_ptr<T> Ptr;
};

template <typename T>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	template <typename U>
	TWeakPtr(const TSharedPtr<U>& Shared) : Ptr(Shared.GetStd()) {}
	template <typename U>
	TWeakPtr(const TSharedRef<U>& Shared) : Ptr(Shared.GetStd()) {}

	TSharedPtr<T> Pin() const { return TSharedPtr<T>(Ptr.lock()); }
	bool IsValid() const { return !Ptr.expired(); }
	void Reset() { Ptr.reset(); }

private:
	std::weak_ptr<T> Ptr;
};

template <typename T, typename... ArgTypes>
TSharedRef<T> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<T>(std::make_shared<T>(std::forward<ArgTypes>(Args)...));
}

// Takes ownership of an object made with new.
template <typename T>
TSharedPtr<T> MakeShareable(T* Object)
{
	return TSharedPtr<T>(std::shared_ptr<T>(Object));
}

template <typename To, typename From>
TSharedPtr<To> StaticCastSharedPtr(const TSharedPtr<From>& Ptr)
{
	return TSharedPtr<To>(std::static_pointer_cast<To>(Ptr.GetStd()));
}

template <typename To, typename From>
TSharedRef<To> StaticCastSharedRef(const TSharedRef<From>& Ref)
{
	return TSharedRef<To>(std::static_pointer_cast<To>(Ref.GetStd()));
}

// Lets an object hand out shared references to itself.
template <typename T>
class TSharedFromThis : public std::enable_shared_from_this<T>
{
public:
	TSharedRef<T> AsShared() { return TSharedRef<T>(this->shared_from_this()); }
	TSharedRef<const T> AsShared() const { return TSharedRef<const T>(this->shared_from_this()); }
};
