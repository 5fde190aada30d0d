#pragma once

// TThreadLocalCache<T>: one T per thread, made on first use and destroyed when
// the thread ends.
//
// The destructors of a thread's objects run in no fixed order, and one that
// runs after T's may still reach for the cache (a container freed by another
// thread-local object, for example). Get gives null from the moment T is
// destroyed, so such callers work without the cache instead of touching a
// dead object. The flag behind that is plain data, so reading it needs no
// guard even while the thread's destructors run.

template <typename T>
class TThreadLocalCache
{
public:
	// The calling thread's T, or null once the thread has destroyed it.
	static T* Get()
	{
		if (bGone)
		{
			return nullptr;
		}
		static thread_local FHolder Holder;
		return &Holder.Value;
	}

private:
	struct FHolder
	{
		T Value;
		~FHolder() { bGone = true; }
	};

	static inline thread_local bool bGone = false;
};
