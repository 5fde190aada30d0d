#pragma once

// Single-cast delegates (TDelegate) and multicast delegates (TMulticastDelegate).
// A delegate remembers the object it was bound to, so a multicast delegate can
// drop every binding of one object with RemoveAll (an object unbinding itself
// before it dies).

#include "CoreTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CORE_API FDelegateHandle
{
public:
	FDelegateHandle() = default;
	// A handle no other delegate binding in the process has. The counter lives
	// in libCore, so bindings added from different libraries never share one.
	static FDelegateHandle MakeNew();
	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	bool operator==(const FDelegateHandle& Other) const { return Id == Other.Id; }
	bool operator!=(const FDelegateHandle& Other) const { return Id != Other.Id; }

private:
	uint64 Id = 0;
};

template <typename Signature>
class TDelegate;

template <typename RetType, typename... ParamTypes>
class TDelegate<RetType(ParamTypes...)>
{
public:
	TDelegate() = default;

	static TDelegate CreateStatic(RetType (*Function)(ParamTypes...))
	{
		TDelegate Delegate;
		Delegate.Function = Function;
		return Delegate;
	}
	template <typename FunctorType>
	static TDelegate CreateLambda(FunctorType&& Functor)
	{
		TDelegate Delegate;
		Delegate.Function = std::forward<FunctorType>(Functor);
		return Delegate;
	}
	template <typename UserClass>
	static TDelegate CreateRaw(UserClass* Object, RetType (UserClass::*Method)(ParamTypes...))
	{
		TDelegate Delegate;
		Delegate.Function = [Object, Method](ParamTypes... Params) -> RetType { return (Object->*Method)(std::forward<ParamTypes>(Params)...); };
		Delegate.BoundObject = Object;
		return Delegate;
	}
	template <typename UserClass>
	static TDelegate CreateRaw(const UserClass* Object, RetType (UserClass::*Method)(ParamTypes...) const)
	{
		TDelegate Delegate;
		Delegate.Function = [Object, Method](ParamTypes... Params) -> RetType { return (Object->*Method)(std::forward<ParamTypes>(Params)...); };
		Delegate.BoundObject = Object;
		return Delegate;
	}

	void BindStatic(RetType (*InFunction)(ParamTypes...)) { *this = CreateStatic(InFunction); }
	template <typename FunctorType>
	void BindLambda(FunctorType&& Functor) { *this = CreateLambda(std::forward<FunctorType>(Functor)); }
	template <typename UserClass, typename MethodType>
	void BindRaw(UserClass* Object, MethodType Method) { *this = CreateRaw(Object, Method); }

	bool IsBound() const { return static_cast<bool>(Function); }
	bool IsBoundToObject(const void* Object) const { return Object && BoundObject == Object; }
	void Unbind()
	{
		Function = nullptr;
		BoundObject = nullptr;
	}

	RetType Execute(ParamTypes... Params) const
	{
		check(IsBound());
		return Function(std::forward<ParamTypes>(Params)...);
	}
	// Runs the delegate when bound; returns whether it ran.
	bool ExecuteIfBound(ParamTypes... Params) const requires std::is_void_v<RetType>
	{
		if (!IsBound())
		{
			return false;
		}
		Function(std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	std::function<RetType(ParamTypes...)> Function;
	const void* BoundObject = nullptr;
};

template <typename Signature>
class TMulticastDelegate;

template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	TMulticastDelegate() = default;
	// Copies get bindings of their own: removing from a copy leaves the original alone.
	TMulticastDelegate(const TMulticastDelegate& Other) { CopyFrom(Other); }
	TMulticastDelegate& operator=(const TMulticastDelegate& Other)
	{
		if (this != &Other)
		{
			CopyFrom(Other);
		}
		return *this;
	}
	TMulticastDelegate(TMulticastDelegate&&) = default;
	TMulticastDelegate& operator=(TMulticastDelegate&&) = default;

	FDelegateHandle Add(FDelegate Delegate)
	{
		if (!Delegate.IsBound())
		{
			return FDelegateHandle();
		}
		const FDelegateHandle Handle = FDelegateHandle::MakeNew();
		Invocations.push_back(std::make_shared<FEntry>(Handle, std::move(Delegate)));
		return Handle;
	}
	FDelegateHandle AddStatic(void (*Function)(ParamTypes...)) { return Add(FDelegate::CreateStatic(Function)); }
	template <typename FunctorType>
	FDelegateHandle AddLambda(FunctorType&& Functor) { return Add(FDelegate::CreateLambda(std::forward<FunctorType>(Functor))); }
	template <typename UserClass, typename MethodType>
	FDelegateHandle AddRaw(UserClass* Object, MethodType Method) { return Add(FDelegate::CreateRaw(Object, Method)); }

	bool Remove(FDelegateHandle Handle)
	{
		return RemoveWhere([&](const FEntry& Entry) { return Entry.Handle == Handle; }) > 0;
	}
	// Drops every binding made with CreateRaw/AddRaw on Object; returns how many.
	int32 RemoveAll(const void* Object)
	{
		return RemoveWhere([&](const FEntry& Entry) { return Entry.Delegate.IsBoundToObject(Object); });
	}
	void Clear()
	{
		RemoveWhere([](const FEntry&) { return true; });
	}
	bool IsBound() const { return !Invocations.empty(); }
	bool IsBoundToObject(const void* Object) const
	{
		for (const std::shared_ptr<FEntry>& Entry : Invocations)
		{
			if (Entry->Delegate.IsBoundToObject(Object))
			{
				return true;
			}
		}
		return false;
	}

	// Calls every binding in the order they were added. A binding added by a
	// listener is first called by the next broadcast; a binding removed by a
	// listener is not called again, not even later in the same broadcast (its
	// object may be gone).
	void Broadcast(ParamTypes... Params) const
	{
		const std::vector<std::shared_ptr<FEntry>> Snapshot = Invocations;
		for (const std::shared_ptr<FEntry>& Entry : Snapshot)
		{
			if (!Entry->bRemoved)
			{
				Entry->Delegate.Execute(Params...);
			}
		}
	}

private:
	struct FEntry
	{
		explicit FEntry(FDelegateHandle InHandle, FDelegate InDelegate) : Handle(InHandle), Delegate(std::move(InDelegate)) {}
		FDelegateHandle Handle;
		FDelegate Delegate;
		// Set on removal; a broadcast in progress holds the entry and skips it.
		bool bRemoved = false;
	};

	template <typename Predicate>
	int32 RemoveWhere(Predicate Pred)
	{
		int32 Removed = 0;
		std::erase_if(Invocations, [&](const std::shared_ptr<FEntry>& Entry) {
			if (!Pred(*Entry))
			{
				return false;
			}
			Entry->bRemoved = true;
			++Removed;
			return true;
		});
		return Removed;
	}

	void CopyFrom(const TMulticastDelegate& Other)
	{
		std::vector<std::shared_ptr<FEntry>> Copies;
		Copies.reserve(Other.Invocations.size());
		for (const std::shared_ptr<FEntry>& Entry : Other.Invocations)
		{
			Copies.push_back(std::make_shared<FEntry>(Entry->Handle, Entry->Delegate));
		}
		Invocations = std::move(Copies);
	}

	std::vector<std::shared_ptr<FEntry>> Invocations;
};

// An engine-wide delegate with static storage that needs no code when its
// library loads or when the process exits: the delegate itself is made on
// first use and never destroyed, so any library's start-up and shut-down code
// may bind to it or broadcast it. It offers the delegate's operations under
// their names (FCoreDelegates::MountPak.IsBound()).
template <typename DelegateType>
class TStaticDelegate
{
public:
	using FGetter = DelegateType& (*)();
	// Getter gives the one delegate, made on its first call.
	constexpr explicit TStaticDelegate(FGetter InGetter) : Getter(InGetter) {}

	DelegateType& Get() const { return Getter(); }
	// Usable wherever the delegate itself is taken.
	operator DelegateType&() const { return Getter(); }

	template <typename... ArgTypes>
	decltype(auto) Add(ArgTypes&&... Args) const { return Get().Add(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	decltype(auto) AddStatic(ArgTypes&&... Args) const { return Get().AddStatic(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	decltype(auto) AddLambda(ArgTypes&&... Args) const { return Get().AddLambda(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	decltype(auto) AddRaw(ArgTypes&&... Args) const { return Get().AddRaw(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	decltype(auto) Remove(ArgTypes&&... Args) const { return Get().Remove(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	decltype(auto) RemoveAll(ArgTypes&&... Args) const { return Get().RemoveAll(std::forward<ArgTypes>(Args)...); }
	void Clear() const { Get().Clear(); }
	template <typename... ArgTypes>
	void Broadcast(ArgTypes&&... Args) const { Get().Broadcast(std::forward<ArgTypes>(Args)...); }

	template <typename... ArgTypes>
	void BindStatic(ArgTypes&&... Args) const { Get().BindStatic(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	void BindLambda(ArgTypes&&... Args) const { Get().BindLambda(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	void BindRaw(ArgTypes&&... Args) const { Get().BindRaw(std::forward<ArgTypes>(Args)...); }
	void Unbind() const { Get().Unbind(); }
	template <typename... ArgTypes>
	decltype(auto) Execute(ArgTypes&&... Args) const { return Get().Execute(std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	decltype(auto) ExecuteIfBound(ArgTypes&&... Args) const { return Get().ExecuteIfBound(std::forward<ArgTypes>(Args)...); }

	bool IsBound() const { return Get().IsBound(); }
	bool IsBoundToObject(const void* Object) const { return Get().IsBoundToObject(Object); }

private:
	FGetter Getter;
};
