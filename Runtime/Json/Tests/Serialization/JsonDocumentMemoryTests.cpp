// A read document's nodes share the memory of their document: these tests
// hold that memory to the lifetime of the values, not of the document. A
// value kept after its root is dropped stays whole (the sanitizer builds
// report any use of freed memory), on whichever thread the last owner lets
// go, however many chunks the document took.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include "../JsonTestHelpers.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
	TSharedPtr<FJsonObject> ReadOrFail(const FString& Text)
	{
		JsonTest::FReadResult Result = JsonTest::Read(Text);
		EXPECT_TRUE(Result.bOk) << Result.Error;
		return Result.Object;
	}

	// {"Items":[{"Name":"item number N of the list","Index":N,"Tags":["a","b"]}, ...]}
	FString MakeList(int32 Count)
	{
		FString Text = TEXT("{\"Items\":[");
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Text += FString::Printf(TEXT("%s{\"Name\":\"item number %d of the list\",\"Index\":%d,\"Tags\":[\"a\",\"b\"]}"),
				Index > 0 ? TEXT(",") : TEXT(""), Index, Index);
		}
		return Text + TEXT("]}");
	}

	void ExpectItem(const TSharedPtr<FJsonValue>& Item, int32 Index)
	{
		ASSERT_TRUE(Item);
		const TSharedPtr<FJsonObject>& Object = Item->AsObject();
		ASSERT_TRUE(Object);
		EXPECT_EQ(Object->GetStringField(TEXT("Name")), FString::Printf(TEXT("item number %d of the list"), Index));
		EXPECT_EQ(Object->GetNumberField(TEXT("Index")), Index);
		EXPECT_EQ(Object->GetArrayField(TEXT("Tags")).Num(), 2);
	}
}

TEST(JsonDocumentMemoryTest, ValuesKeptFromADocumentOutliveIt)
{
	TSharedPtr<FJsonObject> Root = ReadOrFail(TEXT("{\"Name\":\"a name longer than its in-place room\",\"List\":[1,\"two\",[3]],")
												  TEXT("\"Inner\":{\"Deep\":{\"Leaf\":true}}}"));
	ASSERT_TRUE(Root);
	TSharedPtr<FJsonValue> Name = Root->TryGetField(TEXT("Name"));
	TSharedPtr<FJsonValue> List = Root->TryGetField(TEXT("List"));
	TSharedPtr<FJsonObject> Deep = Root->GetObjectField(TEXT("Inner"))->GetObjectField(TEXT("Deep"));
	TWeakPtr<FJsonObject> WeakInner = Root->GetObjectField(TEXT("Inner"));
	Root.Reset();

	// The rest of the document is gone; what was kept is whole.
	EXPECT_FALSE(WeakInner.IsValid());
	ASSERT_TRUE(Name && List && Deep);
	EXPECT_EQ(Name->AsString(), FString(TEXT("a name longer than its in-place room")));
	ASSERT_EQ(List->AsArray().Num(), 3);
	EXPECT_EQ(List->AsArray()[1]->AsString(), FString(TEXT("two")));
	EXPECT_EQ(List->AsArray()[2]->AsArray()[0]->AsNumber(), 3.0);
	EXPECT_TRUE(Deep->GetBoolField(TEXT("Leaf")));

	// Kept values change like any others, and mix with values made elsewhere.
	Deep->SetStringField(TEXT("Added"), TEXT("later"));
	Deep->SetField(TEXT("Moved"), List);
	List.Reset();
	Name.Reset();
	EXPECT_EQ(Deep->GetArrayField(TEXT("Moved")).Num(), 3);
	EXPECT_EQ(Deep->GetStringField(TEXT("Added")), FString(TEXT("later")));
}

TEST(JsonDocumentMemoryTest, AHugeDocumentSpansManyChunksAndKeepsAnyPart)
{
	constexpr int32 Count = 20000;
	TSharedPtr<FJsonObject> Root = ReadOrFail(MakeList(Count));
	ASSERT_TRUE(Root);
	const TArray<TSharedPtr<FJsonValue>>& Items = Root->GetArrayField(TEXT("Items"));
	ASSERT_EQ(Items.Num(), Count);
	for (int32 Index = 0; Index < Count; Index += 997)
	{
		ExpectItem(Items[Index], Index);
	}
	// The first node, one in the middle and the last keep their chunks alive.
	TSharedPtr<FJsonValue> First = Items[0];
	TSharedPtr<FJsonValue> Middle = Items[Count / 2];
	TSharedPtr<FJsonValue> Last = Items[Count - 1];
	Root.Reset();
	ExpectItem(First, 0);
	ExpectItem(Middle, Count / 2);
	ExpectItem(Last, Count - 1);
}

TEST(JsonDocumentMemoryTest, TreesAreReleasedOnOtherThreads)
{
	// Each document is read on this thread and its parts dropped on several
	// others at once, the last of them freeing the document's memory.
	constexpr int32 NumThreads = 4;
	constexpr int32 NumDocuments = 20;
	for (int32 Document = 0; Document < NumDocuments; ++Document)
	{
		TSharedPtr<FJsonObject> Root = ReadOrFail(MakeList(200));
		ASSERT_TRUE(Root);
		const TArray<TSharedPtr<FJsonValue>>& Items = Root->GetArrayField(TEXT("Items"));
		std::vector<std::vector<TSharedPtr<FJsonValue>>> Parts(NumThreads);
		for (int32 Index = 0; Index < Items.Num(); ++Index)
		{
			Parts[static_cast<size_t>(Index % NumThreads)].push_back(Items[Index]);
		}
		std::atomic<int32> NumWhole{0};
		std::vector<std::thread> Threads;
		for (int32 Thread = 0; Thread < NumThreads; ++Thread)
		{
			Threads.emplace_back([&Parts, &NumWhole, Thread]
			{
				std::vector<TSharedPtr<FJsonValue>> Mine = std::move(Parts[static_cast<size_t>(Thread)]);
				for (const TSharedPtr<FJsonValue>& Item : Mine)
				{
					if (Item->AsObject() && Item->AsObject()->GetArrayField(TEXT("Tags")).Num() == 2)
					{
						NumWhole.fetch_add(1, std::memory_order_relaxed);
					}
				}
				Mine.clear();
			});
		}
		// The root goes while the threads still read their parts.
		Root.Reset();
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
		EXPECT_EQ(NumWhole.load(), 200);
	}

	// A whole tree handed to another thread and dropped there.
	TSharedPtr<FJsonObject> Moved = ReadOrFail(MakeList(50));
	std::thread([Tree = std::move(Moved)]() mutable
	{
		ExpectItem(Tree->GetArrayField(TEXT("Items"))[49], 49);
		Tree.Reset();
	}).join();
}

TEST(JsonDocumentMemoryTest, FailedReadsLeaveNothingBehind)
{
	// A read that fails after building part of its tree, and one whose
	// members replace earlier ones, drop their nodes during the build.
	for (int32 Pass = 0; Pass < 100; ++Pass)
	{
		EXPECT_FALSE(JsonTest::Read(MakeList(30).LeftChop(3)).bOk);
		TSharedPtr<FJsonObject> Root = ReadOrFail(TEXT("{\"a\":[1,2,3],\"A\":{\"b\":\"x\"},\"a\":\"last one kept\"}"));
		ASSERT_TRUE(Root);
		EXPECT_EQ(Root->Values.Num(), 1);
		EXPECT_EQ(Root->GetStringField(TEXT("a")), FString(TEXT("last one kept")));
	}
}
