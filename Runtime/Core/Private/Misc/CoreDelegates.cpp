#include "Misc/CoreDelegates.h"

namespace
{
	// The delegate behind one engine-wide delegate: made on first use, never
	// destroyed. Tag keeps two delegates of the same type apart.
	template <typename DelegateType, int Tag>
	DelegateType& GetEngineDelegate()
	{
		static DelegateType* const Delegate = new DelegateType();
		return *Delegate;
	}
}

constinit const TStaticDelegate<TMulticastDelegate<void(TArray<FString>&)>> FCoreDelegates::GatherAdditionalLocResPathsCallback(
	&GetEngineDelegate<TMulticastDelegate<void(TArray<FString>&)>, 0>);
constinit const TStaticDelegate<TDelegate<bool(const FString&, int32)>> FCoreDelegates::MountPak(
	&GetEngineDelegate<TDelegate<bool(const FString&, int32)>, 1>);
constinit const TStaticDelegate<TMulticastDelegate<void()>> FCoreDelegates::Dorn_OnModPluginLoaded(
	&GetEngineDelegate<TMulticastDelegate<void()>, 2>);
