#include "Containers/HashIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Items are found by their test among those filed under the same hash,
// whatever the hashes collide on, across the table's growth.
TEST(HashIndexTest, FindsEachItemAmongThoseOfItsHash)
{
	std::vector<std::string> Items;
	FHashIndex Index;
	EXPECT_EQ(Index.Find(7, [](int32) { return true; }), INDEX_NONE);
	// Hashes repeat every 5 items, and every hash lands in the same few
	// slots of a small table: long probes, rehashed several times.
	constexpr int32 Count = 1000;
	const auto HashOf = [](int32 Position) { return static_cast<uint32>(Position % 5) * 1024u; };
	for (int32 Position = 0; Position < Count; ++Position)
	{
		Items.push_back("item" + std::to_string(Position));
		Index.Add(HashOf(Position), Position);
	}
	for (int32 Position = 0; Position < Count; ++Position)
	{
		const std::string& Wanted = Items[static_cast<size_t>(Position)];
		EXPECT_EQ(Index.Find(HashOf(Position), [&](int32 Filed) { return Items[static_cast<size_t>(Filed)] == Wanted; }), Position);
	}
	// A hash with no items, and an item asked for under another hash.
	EXPECT_EQ(Index.Find(3, [](int32) { return true; }), INDEX_NONE);
	EXPECT_EQ(Index.Find(HashOf(1), [&](int32 Filed) { return Items[static_cast<size_t>(Filed)] == Items[0]; }), INDEX_NONE);
}

TEST(HashIndexTest, ReserveKeepsWhatWasAdded)
{
	FHashIndex Index;
	Index.Add(42, 0);
	Index.Reserve(10000);
	Index.Add(42, 1);
	EXPECT_EQ(Index.Find(42, [](int32 Filed) { return Filed == 0; }), 0);
	EXPECT_EQ(Index.Find(42, [](int32 Filed) { return Filed == 1; }), 1);
}
