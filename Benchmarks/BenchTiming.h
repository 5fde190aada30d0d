#pragma once

// The timing both benchmark programs use: seconds on the steady clock, and
// the median of repeated runs (steadier than the mean on a shared machine).

#include <algorithm>
#include <chrono>
#include <vector>

namespace BenchTiming
{
	using FClock = std::chrono::steady_clock;

	inline double SecondsSince(FClock::time_point Start)
	{
		return std::chrono::duration<double>(FClock::now() - Start).count();
	}

	// How long one call of Work takes.
	template <typename TWork>
	double SecondsOf(TWork&& Work)
	{
		const FClock::time_point Start = FClock::now();
		Work();
		return SecondsSince(Start);
	}

	// The middle value (the upper one of an even count); Values must not be empty.
	template <typename T>
	T Median(std::vector<T> Values)
	{
		std::sort(Values.begin(), Values.end());
		return Values[Values.size() / 2];
	}
}
