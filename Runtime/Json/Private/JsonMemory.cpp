// Per-thread caches behind JsonMemory.h.

#include "JsonMemory.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KX_JSON_NODE_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_JSON_NODE_CACHE 0
#endif
#endif
#ifndef KX_JSON_NODE_CACHE
#define KX_JSON_NODE_CACHE 1
#endif

namespace
{
	constexpr size_t NodeGranularity = 16;
	constexpr size_t NumNodeClasses = 16;
	// Free nodes kept per size class and thread; the rest go back to the allocator.
	constexpr int32 MaxCachedNodes = 512;
	// Text storage above this many units is not kept.
	constexpr size_t MaxRecycledUnits = 64 * 1024;

	struct FFreeNode
	{
		FFreeNode* Next;
	};

	// Trivially destructible, so it can still be read while (and after) the
	// thread's caches are destroyed.
	thread_local bool bCachesGone = false;

	struct FThreadCaches
	{
		FFreeNode* FreeNodes[NumNodeClasses] = {};
		int32 NumFree[NumNodeClasses] = {};
		FString RecycledText;

		~FThreadCaches()
		{
			bCachesGone = true;
			for (size_t Class = 0; Class < NumNodeClasses; ++Class)
			{
				while (FFreeNode* Node = FreeNodes[Class])
				{
					FreeNodes[Class] = Node->Next;
					::operator delete(Node);
				}
			}
		}
	};

	FThreadCaches* GetCaches()
	{
		static thread_local FThreadCaches Caches;
		return bCachesGone ? nullptr : &Caches;
	}

#if KX_JSON_NODE_CACHE
	size_t NodeClass(size_t Bytes)
	{
		return (Bytes + NodeGranularity - 1) / NodeGranularity - 1;
	}
#endif
}

void* JsonMemory::AllocateNode(size_t Bytes)
{
#if KX_JSON_NODE_CACHE
	const size_t Class = NodeClass(Bytes);
	if (Class < NumNodeClasses)
	{
		if (FThreadCaches* Caches = GetCaches())
		{
			if (FFreeNode* Node = Caches->FreeNodes[Class])
			{
				Caches->FreeNodes[Class] = Node->Next;
				--Caches->NumFree[Class];
				return Node;
			}
		}
		// Every node of a class has the class's full size, so it can serve any
		// request of that class later.
		return ::operator new((Class + 1) * NodeGranularity);
	}
#endif
	return ::operator new(Bytes);
}

void JsonMemory::FreeNode(void* Pointer, size_t Bytes)
{
#if KX_JSON_NODE_CACHE
	const size_t Class = NodeClass(Bytes);
	if (Class < NumNodeClasses)
	{
		FThreadCaches* Caches = GetCaches();
		if (Caches && Caches->NumFree[Class] < MaxCachedNodes)
		{
			FFreeNode* Node = static_cast<FFreeNode*>(Pointer);
			Node->Next = Caches->FreeNodes[Class];
			Caches->FreeNodes[Class] = Node;
			++Caches->NumFree[Class];
			return;
		}
	}
#endif
	::operator delete(Pointer);
}

FString JsonMemory::TakeRecycledText(int32 MinUnits)
{
	FThreadCaches* Caches = GetCaches();
	if (Caches && Caches->RecycledText.GetStdString().capacity() >= static_cast<size_t>(MinUnits))
	{
		FString Text = std::move(Caches->RecycledText);
		Caches->RecycledText = FString();
		Text.Reset();
		return Text;
	}
	return FString();
}

void JsonMemory::RecycleText(FString&& Text)
{
	FThreadCaches* Caches = GetCaches();
	const size_t Capacity = Text.GetStdString().capacity();
	if (Caches && Capacity <= MaxRecycledUnits && Capacity > Caches->RecycledText.GetStdString().capacity())
	{
		Text.Reset();
		Caches->RecycledText = std::move(Text);
	}
}
