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
	// Text storage above this many units is not kept.
	constexpr size_t MaxRecycledUnits = 64 * 1024;

#if KX_JSON_NODE_CACHE
	constexpr size_t NodeGranularity = 16;
	constexpr size_t NumNodeClasses = 16;
	// Free nodes kept per size class and thread; the rest go back to the allocator.
	constexpr int32 MaxCachedNodes = 512;

	struct FFreeNode
	{
		FFreeNode* Next;
	};

	// Plain data, zero at thread start, so reaching it needs no guard. Its
	// nodes are handed back by FNodeListReaper when the thread ends; after that
	// bGone sends every node straight to the allocator.
	struct FNodeLists
	{
		FFreeNode* Free[NumNodeClasses];
		int32 NumFree[NumNodeClasses];
		bool bReaperRegistered;
		bool bGone;
	};
	// Initial-exec: the lists are reached at a fixed offset from the thread
	// pointer instead of through a TLS lookup call on every node. The hosts
	// link this library at start-up; a library loaded later takes its share
	// from the static TLS room the loader keeps for that.
	[[gnu::tls_model("initial-exec")]] thread_local FNodeLists NodeLists;

	struct FNodeListReaper
	{
		~FNodeListReaper()
		{
			NodeLists.bGone = true;
			for (size_t Class = 0; Class < NumNodeClasses; ++Class)
			{
				while (FFreeNode* Node = NodeLists.Free[Class])
				{
					NodeLists.Free[Class] = Node->Next;
					::operator delete(Node);
				}
				NodeLists.NumFree[Class] = 0;
			}
		}
	};

	void RegisterNodeListReaper()
	{
		static thread_local FNodeListReaper Reaper;
		(void)Reaper;
		NodeLists.bReaperRegistered = true;
	}

	size_t NodeClass(size_t Bytes)
	{
		return (Bytes + NodeGranularity - 1) / NodeGranularity - 1;
	}
#endif

	// The recycled text storage of the thread, and whether it is still there.
	thread_local bool bTextGone = false;
	struct FRecycledText
	{
		FString Text;
		~FRecycledText() { bTextGone = true; }
	};

	FString* GetRecycledText()
	{
		static thread_local FRecycledText Recycled;
		return bTextGone ? nullptr : &Recycled.Text;
	}

}

void* JsonMemory::AllocateNode(size_t Bytes)
{
#if KX_JSON_NODE_CACHE
	const size_t Class = NodeClass(Bytes);
	if (Class < NumNodeClasses)
	{
		FNodeLists& Lists = NodeLists;
		if (FFreeNode* Node = Lists.Free[Class])
		{
			Lists.Free[Class] = Node->Next;
			--Lists.NumFree[Class];
			return Node;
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
	FNodeLists& Lists = NodeLists;
	if (Class < NumNodeClasses && !Lists.bGone && Lists.NumFree[Class] < MaxCachedNodes)
	{
		if (!Lists.bReaperRegistered) [[unlikely]]
		{
			RegisterNodeListReaper();
		}
		FFreeNode* Node = static_cast<FFreeNode*>(Pointer);
		Node->Next = Lists.Free[Class];
		Lists.Free[Class] = Node;
		++Lists.NumFree[Class];
		return;
	}
#endif
	::operator delete(Pointer);
}

FString JsonMemory::TakeRecycledText(int32 MinUnits)
{
	FString* Recycled = GetRecycledText();
	if (Recycled && Recycled->GetStdString().capacity() >= static_cast<size_t>(MinUnits))
	{
		FString Text = std::move(*Recycled);
		*Recycled = FString();
		Text.Reset();
		return Text;
	}
	return FString();
}

void JsonMemory::RecycleText(FString&& Text)
{
	FString* Recycled = GetRecycledText();
	const size_t Capacity = Text.GetStdString().capacity();
	if (Recycled && Capacity <= MaxRecycledUnits && Capacity > Recycled->GetStdString().capacity())
	{
		Text.Reset();
		*Recycled = std::move(Text);
	}
}
