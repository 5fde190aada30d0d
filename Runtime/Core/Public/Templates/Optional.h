/*
 * Wraps std::optional so that GetValue, * and -> check for a held value first, while Get and
 * GetPtrOrNull accept the unset state.
 */
#pragma once

// TOptional: a value that may be unset.

#include "CoreTypes.h"

#include <optional>
#include <utility>

template <typename T>
class TOptional
{
public:
	TOptional() = default;
	TOptional(const T& Value) : Value(Value) {}
	TOptional(T&& Value) : Value(std::move(Value)) {}

	bool IsSet() const { return Value.has_value(); }
	// Tests presence, not content: a TOptional<bool> holding false converts to true.
	explicit operator bool() const { return Value.has_value(); }
	const T& GetValue() const { check(Value.has_value()); return *Value; }
	T& GetValue() { check(Value.has_value()); return *Value; }
	// Returns a reference, so a temporary DefaultValue must not be used past the full expression.
	const T& Get(const T& DefaultValue) const { return Value ? *Value : DefaultValue; }
	const T* GetPtrOrNull() const { return Value ? &*Value : nullptr; }
	void Reset() { Value.reset(); }
	// Destroys a held value before building the new one, so Args must not refer into it.
	template <typename... ArgTypes>
	T& Emplace(ArgTypes&&... Args) { return Value.emplace(std::forward<ArgTypes>(Args)...); }

	const T& operator*() const { return GetValue(); }
	T& operator*() { return GetValue(); }
	const T* operator->() const { return &GetValue(); }
	T* operator->() { return &GetValue(); }

	// Two unset optionals compare equal; unset and set differ.
	bool operator==(const TOptional& Other) const { return Value == Other.Value; }
	bool operator!=(const TOptional& Other) const { return Value != Other.Value; }

private:
	std::optional<T> Value;
};
