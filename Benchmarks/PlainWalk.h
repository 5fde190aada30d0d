#pragma once

// The plain way to find and parse a tree of descriptors, as a yardstick for
// the product's discovery: a level-parallel readdir walk that takes the
// first ".kplugin" of a folder and enters nothing below it, then each file
// read with one open, fstat and read, and parsed by RapidJSON. Its own
// threads, started once.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FPlainThreads
{
public:
	explicit FPlainThreads(int NumThreads);
	~FPlainThreads();
	FPlainThreads(const FPlainThreads&) = delete;
	FPlainThreads& operator=(const FPlainThreads&) = delete;

	// Runs Body(I) for every I of [0, Num) on the threads and the caller.
	void For(int Num, const std::function<void(int)>& Body);

private:
	void Worker();
	void Drain();

	std::vector<std::thread> Threads;
	std::mutex Mutex;
	std::condition_variable Wake;
	std::condition_variable Done;
	const std::function<void(int)>* Body = nullptr;
	int Num = 0;
	int Next = 0;
	int Busy = 0;
	unsigned Generation = 0;
	bool bStop = false;
};

struct FPlainResult
{
	double WalkSeconds = 0;
	double ParseSeconds = 0;
	// Descriptor paths found, in walk order.
	std::vector<std::string> Found;
	int Parsed = 0;
};

void PlainWalk(FPlainThreads& Threads, const std::vector<std::string>& Roots, FPlainResult& Out);
void PlainReadAndParse(FPlainThreads& Threads, FPlainResult& InOut);
