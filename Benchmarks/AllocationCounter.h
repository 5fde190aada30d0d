#pragma once

// Counts calls of the global operator new in the benchmark program (the
// program replaces it, so the Core and Json libraries' allocations are counted
// too). Counting is off unless a FAllocationCountScope is alive, so the timed
// runs pay only one load per allocation.

#include <cstdint>

class FAllocationCountScope
{
public:
	FAllocationCountScope();
	~FAllocationCountScope();
	FAllocationCountScope(const FAllocationCountScope&) = delete;
	FAllocationCountScope& operator=(const FAllocationCountScope&) = delete;

	// operator new calls since the scope began.
	uint64_t Count() const;

private:
	uint64_t Start;
};
