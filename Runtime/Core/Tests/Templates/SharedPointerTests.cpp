#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
	// Counts its own destructions, to see each object end exactly once.
	struct FCounted
	{
		explicit FCounted(int32& InDestroyed, int32 InValue = 0) : Destroyed(InDestroyed), Value(InValue) {}
		~FCounted() { ++Destroyed; }
		int32& Destroyed;
		int32 Value;
	};

	// A base without a virtual destructor: the shared pointer still ends the
	// object as what it was made.
	struct FPlainBase
	{
		int32 BaseValue = 1;
	};
	struct FDerived : FPlainBase
	{
		explicit FDerived(std::atomic<int32>& InDestroyed) : Destroyed(InDestroyed) {}
		~FDerived() { Destroyed.fetch_add(1); }
		std::atomic<int32>& Destroyed;
	};

	struct FSelfAware : TSharedFromThis<FSelfAware>
	{
		int32 Value = 7;
	};
}

TEST(SharedPointer, CountsReferencesAndEndsTheObjectWithTheLast)
{
	int32 Destroyed = 0;
	{
		TSharedRef<FCounted> Ref = MakeShared<FCounted>(Destroyed, 5);
		EXPECT_TRUE(Ref.IsUnique());
		TSharedPtr<FCounted> Copy = Ref;
		TSharedPtr<FCounted> Moved = std::move(Copy);
		EXPECT_FALSE(Copy.IsValid());
		EXPECT_EQ(Copy.GetSharedReferenceCount(), 0);
		EXPECT_EQ(Ref.GetSharedReferenceCount(), 2);
		EXPECT_TRUE(Moved == Ref);
		EXPECT_EQ(Moved->Value, 5);
		TSharedRef<FCounted> Again = Moved.ToSharedRef();
		EXPECT_EQ(Again.GetSharedReferenceCount(), 3);
		Moved.Reset();
		EXPECT_EQ(Ref.GetSharedReferenceCount(), 2);
		EXPECT_EQ(Destroyed, 0);
	}
	EXPECT_EQ(Destroyed, 1);
}

TEST(SharedPointer, WeakPointerPinsWhileAliveAndOutlivesTheObject)
{
	int32 Destroyed = 0;
	TWeakPtr<FCounted> Weak;
	TWeakPtr<FCounted> WeakCopy;
	{
		TSharedPtr<FCounted> Strong = MakeShared<FCounted>(Destroyed, 3);
		Weak = Strong;
		WeakCopy = Weak;
		EXPECT_EQ(Strong.GetSharedReferenceCount(), 1);
		const TSharedPtr<FCounted> Pinned = WeakCopy.Pin();
		ASSERT_TRUE(Pinned.IsValid());
		EXPECT_EQ(Pinned->Value, 3);
		EXPECT_EQ(Strong.GetSharedReferenceCount(), 2);
	}
	EXPECT_EQ(Destroyed, 1);
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(WeakCopy.Pin().IsValid());
	Weak.Reset();
	// The last weak reference frees the block (the sanitizers check that).
	WeakCopy.Reset();
	EXPECT_EQ(Destroyed, 1);
}

TEST(SharedPointer, EndsTheObjectAsTheTypeItWasMadeAs)
{
	std::atomic<int32> Destroyed = 0;
	{
		const TSharedPtr<FPlainBase> Made = MakeShared<FDerived>(Destroyed);
		const TSharedPtr<FPlainBase> Adopted = MakeShareable(new FDerived(Destroyed));
		const TSharedPtr<FDerived> Back = StaticCastSharedPtr<FDerived>(Adopted);
		EXPECT_EQ(Back->BaseValue, 1);
		EXPECT_EQ(Adopted.GetSharedReferenceCount(), 2);
		EXPECT_FALSE(TSharedPtr<FDerived>(MakeShareable<FDerived>(nullptr)).IsValid());
	}
	EXPECT_EQ(Destroyed.load(), 2);
}

TEST(SharedPointer, AnObjectMadeWithNewIsAdoptedByAPointerOrAReference)
{
	std::atomic<int32> Destroyed = 0;
	{
		// MakeShareable's result becomes either kind, of the type or a base.
		const TSharedRef<FPlainBase> Ref = MakeShareable(new FDerived(Destroyed));
		TSharedPtr<FPlainBase> Ptr;
		Ptr = MakeShareable(new FDerived(Destroyed));
		// The constructors from a raw pointer say so at the call.
		const TSharedPtr<FPlainBase> Direct(new FDerived(Destroyed));
		const TSharedRef<FDerived> DirectRef(new FDerived(Destroyed));
		EXPECT_EQ(Ref->BaseValue, 1);
		EXPECT_EQ(Ptr.GetSharedReferenceCount(), 1);
		EXPECT_EQ(Direct->BaseValue, 1);
		EXPECT_TRUE(DirectRef.IsUnique());
		EXPECT_FALSE(TSharedPtr<FPlainBase>(static_cast<FDerived*>(nullptr)).IsValid());

		// An object that knows its shared self gets it from either.
		const TSharedRef<FSelfAware> Aware = MakeShareable(new FSelfAware());
		EXPECT_EQ(Aware->AsShared().GetSharedReferenceCount(), 2);
		EXPECT_EQ(Destroyed.load(), 0);
	}
	// Each ended as the type it was made as.
	EXPECT_EQ(Destroyed.load(), 4);
}

TEST(SharedPointer, SharedFromThisSharesTheObjectsCount)
{
	const TSharedRef<FSelfAware> Made = MakeShared<FSelfAware>();
	const TSharedRef<FSelfAware> Self = Made->AsShared();
	EXPECT_TRUE(Self == Made);
	EXPECT_EQ(Made.GetSharedReferenceCount(), 2);
	const FSelfAware& Const = *Made;
	EXPECT_EQ(Const.AsShared()->Value, 7);

	const TSharedPtr<FSelfAware> Adopted = MakeShareable(new FSelfAware());
	EXPECT_EQ(Adopted->AsShared().GetSharedReferenceCount(), 2);
}

TEST(SharedPointer, ThreadsShareAndDropReferencesOfOneObject)
{
	constexpr int32 NumThreads = 8;
	constexpr int32 NumRounds = 200;
	for (int32 Round = 0; Round < NumRounds; ++Round)
	{
		std::atomic<int32> Destroyed = 0;
		std::atomic<int32> Pinned = 0;
		TSharedPtr<FDerived> Strong = MakeShared<FDerived>(Destroyed);
		const TWeakPtr<FDerived> Weak = Strong;
		std::vector<std::thread> Threads;
		for (int32 Index = 0; Index < NumThreads; ++Index)
		{
			// Half the threads hold a strong copy, half only a weak one; every
			// thread lets go on its own.
			TSharedPtr<FDerived> Copy = Index % 2 ? Strong : nullptr;
			Threads.emplace_back([Copy = std::move(Copy), Weak, &Pinned]() mutable {
				if (const TSharedPtr<FDerived> Own = Weak.Pin())
				{
					EXPECT_EQ(Own->BaseValue, 1);
					Pinned.fetch_add(1);
				}
				TWeakPtr<FDerived> WeakCopy = Weak;
				Copy.Reset();
			});
		}
		Strong.Reset();
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
		EXPECT_EQ(Destroyed.load(), 1);
		EXPECT_FALSE(Weak.IsValid());
		EXPECT_GE(Pinned.load(), NumThreads / 2);
	}
}
