// The per-thread text cache behind JsonMemory.h.

#include "JsonMemory.h"

#include "HAL/ThreadLocalCache.h"

#include <new>

namespace
{
	// Text storage above this many units is not kept.
	constexpr int32 MaxRecycledUnits = 64 * 1024;

	// The recycled text storage of the thread; null once the thread has let it go.
	struct FRecycledText
	{
		FString Text;
	};

	FString* GetRecycledText()
	{
		FRecycledText* Recycled = TThreadLocalCache<FRecycledText>::Get();
		return Recycled ? &Recycled->Text : nullptr;
	}
}

FString JsonMemory::TakeRecycledText(int32 MinUnits)
{
	FString* Recycled = GetRecycledText();
	if (Recycled && Recycled->GetCapacity() >= MinUnits)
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
	const int32 Capacity = Text.GetCapacity();
	if (Recycled && Capacity <= MaxRecycledUnits && Capacity > Recycled->GetCapacity())
	{
		Text.Reset();
		*Recycled = std::move(Text);
	}
}
