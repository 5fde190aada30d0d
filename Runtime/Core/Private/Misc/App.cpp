/*
 * Holds three process-wide settings in independent atomics, which the static getters and setters
 * read and write from any thread without a lock.
 */
#include "Misc/App.h"

#include <atomic>

namespace
{
	// Constant-initialised, so they hold their defaults before any static constructor runs.
	std::atomic<EBuildConfiguration> BuildConfiguration{EBuildConfiguration::Development};
	std::atomic<EBuildTargetType> BuildTargetType{EBuildTargetType::Server};
	std::atomic<bool> bIsUnattended{false};
}

EBuildConfiguration FApp::GetBuildConfiguration()
{
	return BuildConfiguration.load(std::memory_order_relaxed);
}

void FApp::SetBuildConfiguration(EBuildConfiguration Configuration)
{
	// Relaxed order makes this one value atomic but publishes nothing else: a thread that reads it
	// cannot rely on seeing other writes made before it.
	BuildConfiguration.store(Configuration, std::memory_order_relaxed);
}

EBuildTargetType FApp::GetBuildTargetType()
{
	return BuildTargetType.load(std::memory_order_relaxed);
}

void FApp::SetBuildTargetType(EBuildTargetType Type)
{
	BuildTargetType.store(Type, std::memory_order_relaxed);
}

bool FApp::IsUnattended()
{
	return bIsUnattended.load(std::memory_order_relaxed);
}

void FApp::SetUnattended(bool bUnattended)
{
	bIsUnattended.store(bUnattended, std::memory_order_relaxed);
}
