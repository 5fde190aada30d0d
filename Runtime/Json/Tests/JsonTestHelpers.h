#pragma once

// Shared helpers of the Json tests: reading a text into a tree, writing a tree
// to text, and running deep-tree work on a thread with a small stack, where
// any recursion over the depth would overflow at once.

#include "Serialization/JsonSerializer.h"

#include <functional>
#include <pthread.h>
#include <string>

#include <gtest/gtest.h>

namespace JsonTest
{
	struct FReadResult
	{
		bool bOk = false;
		TSharedPtr<FJsonObject> Object;
		std::string Error;
	};

	inline FReadResult Read(const FString& Text)
	{
		FReadResult Result;
		TSharedRef<FJsonStringReader> Reader = MakeShared<FJsonStringReader>(Text);
		Result.bOk = FJsonSerializer::ReadObject(Reader, Result.Object);
		Result.Error = Reader->GetErrorText().ToUtf8();
		return Result;
	}

	inline FString Write(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&Text);
		EXPECT_TRUE(FJsonSerializer::WriteObject(Object, Writer));
		return Text;
	}

	// Runs Body on a new thread whose stack holds StackBytes, and waits for it.
	inline void RunOnSmallStack(const std::function<void()>& Body, size_t StackBytes = 256 * 1024)
	{
		pthread_attr_t Attributes;
		ASSERT_EQ(pthread_attr_init(&Attributes), 0);
		ASSERT_EQ(pthread_attr_setstacksize(&Attributes, StackBytes), 0);
		pthread_t Thread;
		auto Entry = [](void* Argument) -> void*
		{
			(*static_cast<const std::function<void()>*>(Argument))();
			return nullptr;
		};
		ASSERT_EQ(pthread_create(&Thread, &Attributes, Entry, const_cast<std::function<void()>*>(&Body)), 0);
		pthread_join(Thread, nullptr);
		pthread_attr_destroy(&Attributes);
	}

	inline FString Repeat(const TCHAR* Piece, int32 Count)
	{
		FString Result;
		const int32 PieceLength = FCString::Strlen(Piece);
		Result.Reserve(PieceLength * Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Result.AppendChars(Piece, PieceLength);
		}
		return Result;
	}
}
