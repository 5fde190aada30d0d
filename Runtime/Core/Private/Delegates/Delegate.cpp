/*
 * Numbers delegate handles from one atomic counter shared by all threads.
 */
#include "Delegates/Delegate.h"

#include <atomic>

FDelegateHandle FDelegateHandle::MakeNew()
{
	static constinit std::atomic<uint64> NextId{1};
	FDelegateHandle Handle;
	Handle.Id = NextId.fetch_add(1, std::memory_order_relaxed);
	return Handle;
}
