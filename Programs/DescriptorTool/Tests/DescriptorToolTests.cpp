// DescriptorTool run as a separate process: command-line errors, check and
// format output, and a sweep over the JSON test-suite corpus that requires a
// clean answer (no crash, no hang) for every file.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
	// What a run left behind. Status holds an exit code only when the process exited by itself;
	// otherwise it stays -1, which matches none of the codes the tests expect.
	struct FRunResult
	{
		bool bTimedOut = false;
		bool bSignaled = false;
		int Status = -1;
		std::string Out;
		std::string Err;
	};

	// Runs the tool with Arguments, collecting both output streams; a run that
	// outlives the timeout is killed and reported as timed out.
	FRunResult RunTool(const std::vector<std::string>& Arguments, std::chrono::seconds Timeout = std::chrono::seconds(20))
	{
		FRunResult Result;
		int OutPipe[2];
		int ErrPipe[2];
		if (pipe(OutPipe) != 0 || pipe(ErrPipe) != 0)
		{
			ADD_FAILURE() << "pipe: " << std::strerror(errno);
			return Result;
		}
		std::vector<std::string> Storage = {KX_DESCRIPTOR_TOOL_PATH};
		Storage.insert(Storage.end(), Arguments.begin(), Arguments.end());
		std::vector<char*> Argv;
		// Argv points into the strings of Storage, so Storage must be complete before this loop;
		// adding to it later could move the strings and leave the pointers dangling. execv also
		// needs the closing null pointer.
		for (std::string& Argument : Storage)
		{
			Argv.push_back(Argument.data());
		}
		Argv.push_back(nullptr);

		const pid_t Child = fork();
		if (Child == 0)
		{
			dup2(OutPipe[1], STDOUT_FILENO);
			dup2(ErrPipe[1], STDERR_FILENO);
			close(OutPipe[0]);
			close(OutPipe[1]);
			close(ErrPipe[0]);
			close(ErrPipe[1]);
			execv(Argv[0], Argv.data());
			// Reached only when execv fails. _exit skips the exit handlers and stream buffers the
			// child inherited from the test process, and 127 differs from the 0, 1 and 2 the tests
			// expect.
			_exit(127);
		}
		// The parent has to give up its copies of the write ends. While one stays open, read never
		// reports end of file, and the loop below would run until the timeout.
		close(OutPipe[1]);
		close(ErrPipe[1]);

		// One deadline covers the whole run. The time left is worked out anew on each pass, so a
		// tool that keeps printing slowly can't extend it.
		const auto Deadline = std::chrono::steady_clock::now() + Timeout;
		// Both pipes are watched together. Reading one to its end first could block for good if
		// the tool filled the other pipe and waited for it to be emptied.
		pollfd Fds[2] = {{OutPipe[0], POLLIN, 0}, {ErrPipe[0], POLLIN, 0}};
		std::string* Sinks[2] = {&Result.Out, &Result.Err};
		int Open = 2;
		while (Open > 0)
		{
			const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
			// The cast drops fractions, so less than a millisecond left counts as 0 and ends the
			// run. When poll itself runs out of time it returns 0, no stream is ready, and the
			// next pass arrives here.
			if (Left.count() <= 0)
			{
				Result.bTimedOut = true;
				kill(Child, SIGKILL);
				break;
			}
			if (poll(Fds, 2, static_cast<int>(Left.count())) < 0 && errno != EINTR)
			{
				break;
			}
			for (int Index = 0; Index < 2; ++Index)
			{
				// POLLHUP is included because a closed pipe with nothing left to read may report
				// it without POLLIN. The read then returns 0, which closes this end.
				if (Fds[Index].fd >= 0 && (Fds[Index].revents & (POLLIN | POLLHUP | POLLERR)))
				{
					char Buffer[65536];
					const ssize_t Count = read(Fds[Index].fd, Buffer, sizeof(Buffer));
					if (Count > 0)
					{
						Sinks[Index]->append(Buffer, static_cast<size_t>(Count));
					}
					else
					{
						close(Fds[Index].fd);
						// poll ignores entries with a negative descriptor, so the other stream can
						// go on alone. The -1 also tells the clean-up loop that this one is
						// already closed.
						Fds[Index].fd = -1;
						--Open;
					}
				}
			}
		}
		for (const pollfd& Fd : Fds)
		{
			if (Fd.fd >= 0)
			{
				close(Fd.fd);
			}
		}
		int WaitStatus = 0;
		// Collects the child so that no zombie process remains, after a kill as well as after a
		// normal end.
		waitpid(Child, &WaitStatus, 0);
		if (WIFSIGNALED(WaitStatus))
		{
			Result.bSignaled = true;
		}
		else if (WIFEXITED(WaitStatus))
		{
			Result.Status = WEXITSTATUS(WaitStatus);
		}
		return Result;
	}

	// Gives each test a folder named after it, so tests can use the same file names without
	// meeting. The folder is emptied before the test and not after it, which leaves the files of
	// the last run there to look at.
	class DescriptorToolTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
			Folder = std::filesystem::path(KX_TEST_BINARY_DIR) / "DescriptorToolTests" / Info->name();
			// Leftovers would disturb a second run: mkfifo, for one, fails when its path already
			// exists.
			std::filesystem::remove_all(Folder);
			std::filesystem::create_directories(Folder);
		}

		std::string MakeFile(const std::string& Name, const std::string& Bytes) const
		{
			const std::filesystem::path Path = Folder / Name;
			// The unnamed stream is destroyed at the end of this statement, which flushes and
			// closes the file before a tool run can read it.
			std::ofstream(Path, std::ios::binary) << Bytes;
			return Path.string();
		}

		std::filesystem::path Folder;
	};
}

TEST_F(DescriptorToolTest, CommandLineErrorsAreUsageErrors)
{
	const std::string File = MakeFile("a.json", "{}");
	// Covers a missing command, an unknown one, too few files, too many files and a command in the
	// wrong case. They all end with status 2, which sets them apart from the 1 given for a bad
	// file.
	const std::vector<std::vector<std::string>> Cases = {
		{}, {"frobnicate", File}, {"check"}, {"format"}, {"format", File, File}, {"Check", File},
	};
	for (const std::vector<std::string>& Arguments : Cases)
	{
		const FRunResult Result = RunTool(Arguments);
		EXPECT_EQ(Result.Status, 2) << (Arguments.empty() ? "(no arguments)" : Arguments[0]);
		EXPECT_NE(Result.Err.find("Usage: DescriptorTool COMMAND"), std::string::npos);
		EXPECT_EQ(Result.Out, "");
	}

	const FRunResult Help = RunTool({"help"});
	EXPECT_EQ(Help.Status, 0);
	EXPECT_NE(Help.Out.find("check FILE..."), std::string::npos);
	EXPECT_NE(Help.Out.find("format FILE"), std::string::npos);
}

TEST_F(DescriptorToolTest, CheckPrintsOneLinePerFileAsGiven)
{
	const std::string Good = MakeFile("good.json", "{\"a\": [1, 2]}\n");
	const std::string Bad = MakeFile("bad.json", "{\"a\": 1,}");
	const std::string Array = MakeFile("array.json", "[1]");
	const std::string Missing = (Folder / "missing.json").string();

	const FRunResult AllGood = RunTool({"check", Good, Good});
	EXPECT_EQ(AllGood.Status, 0);
	EXPECT_EQ(AllGood.Out, Good + ": ok\n" + Good + ": ok\n");

	// A bad file doesn't stop the run: the later ones still get their line, and status 1 reports
	// that something failed. For check, these errors are part of the normal output, so the error
	// stream stays empty.
	const FRunResult Mixed = RunTool({"check", Good, Bad, Array, Missing, Folder.string()});
	EXPECT_EQ(Mixed.Status, 1);
	// Characters are counted from 1: in {"a": 1,} the comma is the eighth and the closing brace,
	// found where a name should begin, the ninth. The root array is refused with an empty error
	// text.
	EXPECT_EQ(Mixed.Out, Good + ": ok\n" + Bad + ": error: String token expected, but not found. Line: 1 Ch: 9\n" + Array +
			": error: \n" + Missing + ": error: Failed to open file (No such file or directory)\n" + Folder.string() +
			": error: Failed to open file (it is a directory)\n");
	EXPECT_EQ(Mixed.Err, "");
}

TEST_F(DescriptorToolTest, CheckReadsEveryTextEncodingTheLoaderKnows)
{
	const std::string Utf8Bom = MakeFile("bom.json", "\xEF\xBB\xBF{\"a\": \"\xC3\xA9\"}");
	// The length is given because the text contains zero bytes, at which the string would
	// otherwise end. The 6 bytes are the two of the little-endian byte-order mark and two each for
	// the braces.
	const std::string Utf16 = MakeFile("utf16.json", std::string("\xFF\xFE{\0}\0", 6));
	const FRunResult Result = RunTool({"check", Utf8Bom, Utf16});
	EXPECT_EQ(Result.Status, 0);
	EXPECT_EQ(Result.Out, Utf8Bom + ": ok\n" + Utf16 + ": ok\n");
}

TEST_F(DescriptorToolTest, FormatPrintsTheWritersTextExactly)
{
	const std::string File = MakeFile("plugin.json",
		"{\"FileVersion\":3,\"Modules\":[{\"Name\":\"Core\",\"Type\":\"Runtime\"}],\"Tags\":[\"a\",\"b\"],"
		"\"Numbers\":[1,2.5],\"Empty\":{},\"Text\":\"caf\xC3\xA9\\u0001\"}");
	const FRunResult Result = RunTool({"format", File});
	EXPECT_EQ(Result.Status, 0);
	EXPECT_EQ(Result.Err, "");
	// Shows the layout rules side by side: arrays of strings or objects take a line per item, the
	// array of numbers stays on one line, and an empty object still gets both braces on their own
	// lines. There is no newline at the end.
	EXPECT_EQ(Result.Out,
		"{\n"
		"\t\"FileVersion\": 3,\n"
		"\t\"Modules\": [\n"
		"\t\t{\n"
		"\t\t\t\"Name\": \"Core\",\n"
		"\t\t\t\"Type\": \"Runtime\"\n"
		"\t\t}\n"
		"\t],\n"
		"\t\"Tags\": [\n"
		"\t\t\"a\",\n"
		"\t\t\"b\"\n"
		"\t],\n"
		"\t\"Numbers\": [ 1, 2.5 ],\n"
		"\t\"Empty\":\n"
		"\t{\n"
		"\t},\n"
		"\t\"Text\": \"caf\xC3\xA9\\u0001\"\n"
		"}");

	// Formatting the formatted text changes nothing.
	const std::string Again = MakeFile("again.json", Result.Out);
	EXPECT_EQ(RunTool({"format", Again}).Out, Result.Out);
}

TEST_F(DescriptorToolTest, FormatReportsProblemsOnStandardError)
{
	const std::string Bad = MakeFile("bad.json", "{\n\t\"a\" 1\n}");
	const FRunResult BadResult = RunTool({"format", Bad});
	EXPECT_EQ(BadResult.Status, 1);
	EXPECT_EQ(BadResult.Out, "");
	EXPECT_EQ(BadResult.Err, Bad + ": error: Colon token expected, but not found. Line: 2 Ch: 6\n");

	const std::string Array = MakeFile("array.json", "[]");
	const FRunResult ArrayResult = RunTool({"format", Array});
	EXPECT_EQ(ArrayResult.Status, 1);
	EXPECT_EQ(ArrayResult.Err, Array + ": error: \n");

	const FRunResult Missing = RunTool({"format", (Folder / "none.json").string()});
	EXPECT_EQ(Missing.Status, 1);
	EXPECT_EQ(Missing.Err, (Folder / "none.json").string() + ": error: Failed to open file (No such file or directory)\n");
}

// Nesting 100 000 deep is 200 KB of text whose layout would take gigabytes;
// a FIFO would make the reading wait for a writer. Both end at once with an error.
TEST_F(DescriptorToolTest, FormatAndCheckEndCleanlyOnHostileFiles)
{
	const std::string Deep = MakeFile("deep.json", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
	const FRunResult DeepResult = RunTool({"format", Deep});
	EXPECT_FALSE(DeepResult.bTimedOut);
	EXPECT_EQ(DeepResult.Status, 1);
	EXPECT_EQ(DeepResult.Out, "");
	EXPECT_EQ(DeepResult.Err, Deep + ": error: the formatted text would pass 16777216 characters (nesting too deep)\n");

	const std::string Fifo = (Folder / "pipe.json").string();
	ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
	// The second pipe carries a descriptor extension, which leads check to a different reader with
	// its own message. Both ways of opening a file have to refuse a pipe without waiting.
	const std::string FifoDescriptor = (Folder / "pipe.kplugin").string();
	ASSERT_EQ(mkfifo(FifoDescriptor.c_str(), 0644), 0);
	const FRunResult FifoResult = RunTool({"check", Fifo, FifoDescriptor});
	EXPECT_FALSE(FifoResult.bTimedOut);
	EXPECT_EQ(FifoResult.Status, 1);
	EXPECT_EQ(FifoResult.Out, Fifo + ": error: Failed to open file (it is not a regular file)\n" + FifoDescriptor +
		": error: Failed to open descriptor file '" + FifoDescriptor + "' (not a regular file)\n");
}

namespace
{
	std::vector<std::filesystem::path> CorpusFiles()
	{
		std::vector<std::filesystem::path> Files;
		for (const auto& Entry : std::filesystem::directory_iterator(KX_JSON_CORPUS_DIR))
		{
			if (Entry.is_regular_file())
			{
				Files.push_back(Entry.path());
			}
		}
		// Directory iteration has no defined order; sorting makes runs repeatable.
		std::sort(Files.begin(), Files.end());
		return Files;
	}

	// The first byte after whitespace (and a UTF-8 byte-order mark), or 0.
	char FirstSignificantByte(const std::filesystem::path& Path)
	{
		std::ifstream Stream(Path, std::ios::binary);
		std::string Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
		// rfind with position 0 can match only at the very start, so this tests for a prefix
		// without searching the rest.
		size_t Index = Bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
		while (Index < Bytes.size() && std::strchr(" \t\r\n", Bytes[Index]))
		{
			++Index;
		}
		return Index < Bytes.size() ? Bytes[Index] : 0;
	}
}

TEST_F(DescriptorToolTest, CorpusGetsAnAnswerForEveryFile)
{
	const std::vector<std::filesystem::path> Files = CorpusFiles();
	// Keeps an empty or incomplete corpus folder from passing unnoticed.
	ASSERT_GT(Files.size(), 300u);
	for (const std::filesystem::path& File : Files)
	{
		const std::string Name = File.filename().string();
		SCOPED_TRACE(Name);
		const FRunResult Result = RunTool({"check", File.string()}, std::chrono::seconds(10));
		ASSERT_FALSE(Result.bTimedOut);
		ASSERT_FALSE(Result.bSignaled);
		ASSERT_TRUE(Result.Status == 0 || Result.Status == 1) << Result.Status;
		const bool bOk = Result.Out == File.string() + ": ok\n";
		const std::string ErrorPrefix = File.string() + ": error: ";
		// The prefix test comes first, which also ensures that Out isn't empty when back() is
		// called. A single newline at the very end means exactly one line.
		const bool bError = Result.Out.rfind(ErrorPrefix, 0) == 0 && Result.Out.back() == '\n' &&
			std::count(Result.Out.begin(), Result.Out.end(), '\n') == 1;
		ASSERT_TRUE(bOk || bError) << Result.Out;
		EXPECT_EQ(Result.Status, bOk ? 0 : 1);

		// Files that must be rejected are; valid documents with a root object
		// are read, and valid root arrays give the empty error text.
		if (Name.rfind("n_", 0) == 0)
		{
			EXPECT_TRUE(bError);
		}
		else if (Name.rfind("y_", 0) == 0 && FirstSignificantByte(File) == '{')
		{
			EXPECT_TRUE(bOk) << Result.Out;
		}
		else if (Name.rfind("y_", 0) == 0 && FirstSignificantByte(File) == '[')
		{
			// A y_ file with another root, such as a bare string, enters none of these branches,
			// and neither does a name with another prefix. For those the well-formed answer
			// required above is enough.
			EXPECT_EQ(Result.Out, ErrorPrefix + "\n");
		}
	}

	// All files at once: one line each, in the order given.
	std::vector<std::string> Arguments = {"check"};
	for (const std::filesystem::path& File : Files)
	{
		Arguments.push_back(File.string());
	}
	const FRunResult All = RunTool(Arguments, std::chrono::seconds(60));
	ASSERT_FALSE(All.bTimedOut);
	EXPECT_EQ(All.Status, 1);
	size_t Start = 0;
	for (const std::filesystem::path& File : Files)
	{
		const size_t End = All.Out.find('\n', Start);
		ASSERT_NE(End, std::string::npos);
		// The extra 2 covers the colon and space after the path, so a path that merely begins the
		// same way doesn't match.
		EXPECT_EQ(All.Out.compare(Start, File.string().size() + 2, File.string() + ": "), 0);
		Start = End + 1;
	}
	// Start now lies just past the last expected line, so equality proves that no further output
	// follows.
	EXPECT_EQ(Start, All.Out.size());
}
