/*
 * Walks folder trees for descriptor files, then reads and parses what it found, timing the two
 * steps apart. The walk goes level by level: one thread pool reads a level's folders in parallel,
 * and the calling thread merges their subfolders into the next level. The parse step takes its
 * paths from the result the walk filled, so the walk must run first. Both hand their work to the
 * pool by index and go on only when the whole batch is finished.
 */
#include "PlainWalk.h"

#include "BenchTiming.h"

#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	bool EndsWithDescriptor(const char* Name)
	{
		// The length test keeps the compare inside the string: "a.kplugin" has 9 characters, so it
		// compares from offset 1.
		const size_t Length = std::strlen(Name);
		return Length >= 8 && std::memcmp(Name + Length - 8, ".kplugin", 8) == 0;
	}

	struct FFolder
	{
		std::string Descriptor;
		std::vector<std::string> Subfolders;
	};

	void ReadFolder(const std::string& Path, FFolder& Out)
	{
		DIR* Handle = opendir(Path.c_str());
		if (!Handle)
		{
			return;
		}
		while (dirent* Entry = readdir(Handle))
		{
			const char* Name = Entry->d_name;
			if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
			{
				continue;
			}
			unsigned char Type = Entry->d_type;
			// Some file systems report no type, and a link's target decides how it counts, so both
			// need a stat that follows links.
			if (Type == DT_LNK || Type == DT_UNKNOWN)
			{
				struct stat Info;
				if (fstatat(dirfd(Handle), Name, &Info, 0) != 0)
				{
					continue;
				}
				Type = S_ISDIR(Info.st_mode) ? DT_DIR : DT_REG;
			}
			if (Type == DT_DIR)
			{
				Out.Subfolders.push_back(Path + "/" + Name);
			}
			else if (EndsWithDescriptor(Name))
			{
				Out.Descriptor = Path + "/" + Name;
				// Entries come in no set order, so subfolders listed before the descriptor are
				// dropped here.
				Out.Subfolders.clear();
				break;
			}
		}
		closedir(Handle);
	}

	bool ReadAndParse(const std::string& Path)
	{
		const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
		if (Fd < 0)
		{
			return false;
		}
		struct stat Info;
		std::string Bytes;
		bool bRead = fstat(Fd, &Info) == 0;
		if (bRead)
		{
			Bytes.resize(static_cast<size_t>(Info.st_size));
			size_t Filled = 0;
			while (Filled < Bytes.size())
			{
				const ssize_t Got = read(Fd, Bytes.data() + Filled, Bytes.size() - Filled);
				if (Got <= 0)
				{
					break;
				}
				Filled += static_cast<size_t>(Got);
			}
			Bytes.resize(Filled);
		}
		close(Fd);
		rapidjson::Document Document;
		Document.Parse(Bytes.data(), Bytes.size());
		return bRead && !Document.HasParseError() && Document.IsObject();
	}
}

FPlainThreads::FPlainThreads(int NumThreads)
{
	// Starts at 1 because the caller of For works too: 4 threads means 3 workers, 1 means none.
	for (int Index = 1; Index < NumThreads; ++Index)
	{
		Threads.emplace_back([this] { Worker(); });
	}
}

FPlainThreads::~FPlainThreads()
{
	{
		std::lock_guard Lock(Mutex);
		bStop = true;
	}
	Wake.notify_all();
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
}

void FPlainThreads::Drain()
{
	std::unique_lock Lock(Mutex);
	while (Next < Num)
	{
		// The index is claimed under the lock, and the body runs outside it so that bodies
		// overlap.
		const int Index = Next++;
		Lock.unlock();
		(*Body)(Index);
		Lock.lock();
	}
}

void FPlainThreads::Worker()
{
	unsigned Seen = 0;
	std::unique_lock Lock(Mutex);
	for (;;)
	{
		// A worker that wakes after its batch ended finds no index left, so it never touches the
		// old Body.
		Wake.wait(Lock, [&] { return bStop || Generation != Seen; });
		if (bStop)
		{
			return;
		}
		Seen = Generation;
		++Busy;
		Lock.unlock();
		Drain();
		Lock.lock();
		if (--Busy == 0)
		{
			Done.notify_all();
		}
	}
}

void FPlainThreads::For(int InNum, const std::function<void(int)>& InBody)
{
	{
		std::lock_guard Lock(Mutex);
		Body = &InBody;
		Num = InNum;
		Next = 0;
		++Generation;
	}
	Wake.notify_all();
	Drain();
	std::unique_lock Lock(Mutex);
	// The caller's Drain ends once every index is claimed; workers may still be running theirs,
	// and Body must outlive them.
	Done.wait(Lock, [&] { return Busy == 0; });
}

void PlainWalk(FPlainThreads& Threads, const std::vector<std::string>& Roots, FPlainResult& Out)
{
	const auto Start = std::chrono::steady_clock::now();
	Out.Found.clear();
	std::vector<std::string> Level = Roots;
	while (!Level.empty())
	{
		// One slot per folder lets threads write without a lock, and merging by index keeps thread
		// timing out of the order.
		std::vector<FFolder> Folders(Level.size());
		Threads.For(static_cast<int>(Level.size()), [&](int Index) { ReadFolder(Level[static_cast<size_t>(Index)], Folders[static_cast<size_t>(Index)]); });
		std::vector<std::string> Next;
		for (FFolder& Folder : Folders)
		{
			if (!Folder.Descriptor.empty())
			{
				Out.Found.push_back(std::move(Folder.Descriptor));
			}
			for (std::string& Subfolder : Folder.Subfolders)
			{
				Next.push_back(std::move(Subfolder));
			}
		}
		Level = std::move(Next);
	}
	Out.WalkSeconds = BenchTiming::SecondsSince(Start);
}

void PlainReadAndParse(FPlainThreads& Threads, FPlainResult& InOut)
{
	const auto Start = std::chrono::steady_clock::now();
	std::atomic<int> Parsed{0};
	Threads.For(static_cast<int>(InOut.Found.size()), [&](int Index)
	{
		if (ReadAndParse(InOut.Found[static_cast<size_t>(Index)]))
		{
			Parsed.fetch_add(1, std::memory_order_relaxed);
		}
	});
	InOut.Parsed = Parsed.load();
	InOut.ParseSeconds = BenchTiming::SecondsSince(Start);
}
