// FBufferReader and FMemoryWriter: byte-exact round trips, positions, and the
// error flag for reads and seeks out of range.

#include "Serialization/BufferReader.h"
#include "Serialization/MemoryWriter.h"

#include "HAL/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MemoryArchiveTest, WriterThenReaderRoundTrip)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	EXPECT_TRUE(Writer.IsSaving());
	EXPECT_FALSE(Writer.IsLoading());
	uint8 Small = 0xAB;
	int32 Negative = -5;
	uint64 Large = 0x0102030405060708ull;
	double Real = 2.5;
	Writer << Small << Negative << Large << Real;
	// Fields are packed without padding: 1 + 4 + 8 + 8 = 21 bytes.
	EXPECT_EQ(Writer.Tell(), 1 + 4 + 8 + 8);
	EXPECT_EQ(Bytes.Num(), 21);
	EXPECT_EQ(Bytes[1], 0xFB); // -5 little endian
	// The uint64 starts at offset 1 + 4 = 5, with its lowest byte first.
	EXPECT_EQ(Bytes[5], 0x08);

	FBufferReader Reader(Bytes.GetData(), Bytes.Num(), false);
	EXPECT_TRUE(Reader.IsLoading());
	uint8 ReadSmall = 0;
	int32 ReadNegative = 0;
	uint64 ReadLarge = 0;
	double ReadReal = 0;
	Reader << ReadSmall << ReadNegative << ReadLarge;
	// 13 of the 21 bytes are read here; the double's 8 remain.
	EXPECT_FALSE(Reader.AtEnd());
	Reader << ReadReal;
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(ReadSmall, Small);
	EXPECT_EQ(ReadNegative, Negative);
	EXPECT_EQ(ReadLarge, Large);
	EXPECT_EQ(ReadReal, Real);
}

TEST(MemoryArchiveTest, ReadingPastTheEndZeroFillsAndSetsTheError)
{
	uint8 Data[3] = {1, 2, 3};
	FBufferReader Reader(Data, 3, false);
	uint8 Out[5];
	// The 0xEE fill tells zeros the reader wrote from bytes it never touched.
	std::memset(Out, 0xEE, sizeof(Out));
	// Five bytes are asked of three: the three are copied, the other two zeroed, and the position
	// stops at the end.
	Reader.Serialize(Out, 5);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Out[0], 1);
	EXPECT_EQ(Out[2], 3);
	EXPECT_EQ(Out[3], 0);
	EXPECT_EQ(Out[4], 0);
	EXPECT_TRUE(Reader.AtEnd());
	// Once in error, reads give zeros even after seeking back.
	Reader.Seek(0);
	uint8 Again = 0xEE;
	Reader << Again;
	EXPECT_EQ(Again, 0);
}

TEST(MemoryArchiveTest, SeekAndTell)
{
	uint8 Data[4] = {10, 20, 30, 40};
	FBufferReader Reader(Data, 4, false);
	Reader.Seek(2);
	EXPECT_EQ(Reader.Tell(), 2);
	uint8 Value = 0;
	Reader << Value;
	EXPECT_EQ(Value, 30);
	EXPECT_EQ(*Reader.GetCurrentData(), 40);
	// The position just past the last byte is a valid target. Seeking to 5 is refused, which
	// leaves the position at 4.
	Reader.Seek(4);
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_FALSE(Reader.IsError());
	Reader.Seek(5);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Reader.Tell(), 4);

	// A new reader, because the first one is already in error.
	FBufferReader Negative(Data, 4, false);
	Negative.Seek(-1);
	EXPECT_TRUE(Negative.IsError());
	EXPECT_EQ(Negative.TotalSize(), 4);
}

TEST(MemoryArchiveTest, ReaderFreesAnOwnedBlock)
{
	// Leak and sanitizer builds notice when the block is not freed exactly once.
	void* Block = FMemory::Malloc(16);
	std::memset(Block, 7, 16);
	{
		// Passing true hands the block over: the reader frees it when this scope ends, so the test
		// must not.
		FBufferReader Reader(Block, 16, true);
		uint32 Value = 0;
		Reader << Value;
		EXPECT_EQ(Value, 0x07070707u);
	}
}

TEST(MemoryArchiveTest, WriterOverwritesAfterSeekAndAppendsWithOffset)
{
	TArray<uint8> Bytes = {1, 2, 3};
	{
		// A plain writer starts at 0 and overwrites without truncating, so 2 and 3 survive the
		// first write.
		FMemoryWriter Writer(Bytes);
		uint8 Value = 9;
		Writer << Value;
		EXPECT_EQ(Bytes, TArray<uint8>({9, 2, 3}));
		// Writing at offset 3, the current size, grows the array by one. Offset 10 lies beyond the
		// new size of 4 and is an error.
		Writer.Seek(3);
		Writer << Value;
		EXPECT_EQ(Bytes, TArray<uint8>({9, 2, 3, 9}));
		Writer.Seek(10);
		EXPECT_TRUE(Writer.IsError());
	}
	{
		// The last argument makes the writer start at the existing end, offset 4, so 0x0201 lands
		// there as 1, 2.
		FMemoryWriter Appender(Bytes, false, true);
		EXPECT_EQ(Appender.Tell(), 4);
		uint16 Value = 0x0201;
		Appender << Value;
		EXPECT_EQ(Bytes, TArray<uint8>({9, 2, 3, 9, 1, 2}));
		EXPECT_EQ(Appender.TotalSize(), 6);
	}
}
