#include "Misc/CoreDelegates.h"

TMulticastDelegate<void(TArray<FString>&)> FCoreDelegates::GatherAdditionalLocResPathsCallback;
TDelegate<bool(const FString&, int32)> FCoreDelegates::MountPak;
TMulticastDelegate<void()> FCoreDelegates::Dorn_OnModPluginLoaded;
