#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/BlockCache.h"

#include <gtest/gtest.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define KX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_TEST_ASAN 1
#endif
#endif
#ifdef KX_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
	// Every test runs in its own process, but the cache is per thread, so each
	// starts from what this thread holds now.
	size_t Cached()
	{
		return FBlockCache::NumCachedBlocksOnThisThread();
	}
}

TEST(BlockCache, FreedBlockServesTheNextRequestOfItsSizeClass)
{
	void* First = FBlockCache::Allocate(40);
	FBlockCache::Free(First, 40);
	// 33 to 48 bytes share one class, so any of them takes the block back.
	void* Again = FBlockCache::Allocate(33);
	EXPECT_EQ(Again, First);
	// The block has the class's full size: all of it can be written.
	std::memset(Again, 0xAB, 48);
	FBlockCache::Free(Again, 33);

	// Another class does not.
	void* Other = FBlockCache::Allocate(100);
	EXPECT_NE(Other, First);
	FBlockCache::Free(Other, 100);
}

TEST(BlockCache, BlocksAreAlignedForAnyFundamentalType)
{
	const size_t Sizes[] = {0, 1, 15, 16, 17, 255, 256, 257, 1000, 1024, 1025, 4095, 4096, 4097, 100000};
	std::vector<std::pair<void*, size_t>> Blocks;
	for (const size_t Bytes : Sizes)
	{
		void* Block = FBlockCache::Allocate(Bytes);
		ASSERT_NE(Block, nullptr) << Bytes;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % alignof(std::max_align_t), 0u) << Bytes;
		std::memset(Block, 0x5A, Bytes);
		Blocks.emplace_back(Block, Bytes);
	}
	// Distinct blocks, even for a request of zero bytes.
	for (size_t Index = 0; Index < Blocks.size(); ++Index)
	{
		for (size_t Other = Index + 1; Other < Blocks.size(); ++Other)
		{
			EXPECT_NE(Blocks[Index].first, Blocks[Other].first);
		}
	}
	for (const auto& [Block, Bytes] : Blocks)
	{
		FBlockCache::Free(Block, Bytes);
	}
	FBlockCache::Free(nullptr, 64);
}

TEST(BlockCache, KeepsABoundedNumberOfBlocksAndNoLargeOnes)
{
	const size_t Before = Cached();
	std::vector<void*> Blocks;
	for (int Index = 0; Index < 10000; ++Index)
	{
		Blocks.push_back(FBlockCache::Allocate(16));
	}
	for (void* Block : Blocks)
	{
		FBlockCache::Free(Block, 16);
	}
	const size_t Kept = Cached() - Before;
	EXPECT_GT(Kept, 0u);
	// About 32 KB of one class.
	EXPECT_LE(Kept * 16, 32u * 1024);

	const size_t BeforeLarge = Cached();
	FBlockCache::Free(FBlockCache::Allocate(FBlockCache::MaxCachedBytes + 1), FBlockCache::MaxCachedBytes + 1);
	EXPECT_EQ(Cached(), BeforeLarge);
}

TEST(BlockCache, BlockFreedOnAnotherThreadIsKeptThere)
{
	std::vector<void*> Blocks;
	for (int Index = 0; Index < 50; ++Index)
	{
		Blocks.push_back(FBlockCache::Allocate(200));
	}
	const size_t HereBefore = Cached();
	size_t KeptThere = 0;
	void* Reused = nullptr;
	std::thread Worker([&]
	{
		for (void* Block : Blocks)
		{
			FBlockCache::Free(Block, 200);
		}
		KeptThere = Cached();
		Reused = FBlockCache::Allocate(200);
		FBlockCache::Free(Reused, 200);
		// The thread's lists are handed back to the allocator when it ends.
	});
	Worker.join();
	EXPECT_EQ(KeptThere, Blocks.size());
	EXPECT_EQ(Reused, Blocks.back());
	EXPECT_EQ(Cached(), HereBefore);
}

TEST(BlockCache, CoreContainersStayCorrectWhileReusingBlocks)
{
	// Strings, arrays and maps built and dropped over and over, across sizes
	// that cross the class boundaries and the largest cached class.
	for (int Round = 0; Round < 3; ++Round)
	{
		TMap<FString, TArray<FString>> Map;
		for (int32 Index = 0; Index < 300; ++Index)
		{
			FString Key = FString::Printf(TEXT("Key%d_"), Index);
			for (int32 Grow = 0; Grow < Index % 40; ++Grow)
			{
				Key.AppendChar(static_cast<TCHAR>(u'a' + Grow % 26));
			}
			TArray<FString>& Values = Map.Add(Key, TArray<FString>());
			for (int32 Item = 0; Item < Index % 13; ++Item)
			{
				Values.Add(FString::Printf(TEXT("%d-%d-%s"), Index, Item, *Key));
			}
		}
		ASSERT_EQ(Map.Num(), 300);
		int32 Index = 0;
		for (const auto& Pair : Map)
		{
			EXPECT_TRUE(Pair.Key.StartsWith(FString::Printf(TEXT("Key%d_"), Index)));
			ASSERT_EQ(Pair.Value.Num(), Index % 13);
			for (int32 Item = 0; Item < Pair.Value.Num(); ++Item)
			{
				EXPECT_EQ(Pair.Value[Item], FString::Printf(TEXT("%d-%d-%s"), Index, Item, *Pair.Key));
			}
			++Index;
		}
	}
}

#ifdef KX_TEST_ASAN
// The sanitizer checks the cache itself: a block waiting on a free list is
// poisoned but for its link to the next free block (the leak checker takes
// no pointer from poisoned memory, and the pool's workers keep their lists
// to the end), and handed out again it is usable whole.
TEST(BlockCache, FreedBlocksArePoisonedUntilTakenBack)
{
	for (const size_t Bytes : {size_t(1), size_t(40), size_t(300), FBlockCache::MaxCachedBytes})
	{
		char* Block = static_cast<char*>(FBlockCache::Allocate(Bytes));
		FBlockCache::Free(Block, Bytes);
		EXPECT_FALSE(__asan_address_is_poisoned(Block)) << Bytes;
		EXPECT_TRUE(__asan_address_is_poisoned(Block + sizeof(void*))) << Bytes;
		EXPECT_TRUE(__asan_address_is_poisoned(Block + std::max(Bytes, 2 * sizeof(void*)) - 1)) << Bytes;
		char* Again = static_cast<char*>(FBlockCache::Allocate(Bytes));
		ASSERT_EQ(Again, Block) << Bytes;
		EXPECT_EQ(__asan_region_is_poisoned(Again, Bytes), nullptr) << Bytes;
		FBlockCache::Free(Again, Bytes);
	}
}

TEST(BlockCacheDeathTest, UseOfACachedBlockAfterFreeIsReported)
{
	EXPECT_DEATH(
		{
			volatile char* Block = static_cast<char*>(FBlockCache::Allocate(64));
			FBlockCache::Free(const_cast<char*>(Block), 64);
			Block[8] = 1;
		},
		"use-after-poison");
}
#endif
