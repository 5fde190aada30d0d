#pragma once

// Helpers shared by the Core tests: a private temporary folder and raw file
// access that does not go through the code under test.

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace KxTest
{
	// A fresh folder under the system's temporary directory, removed (with
	// everything in it) when the object goes.
	class FScopedTempDir
	{
	public:
		FScopedTempDir()
		{
			std::string Pattern = (std::filesystem::temp_directory_path() / "kxcore.XXXXXX").string();
			char* Created = mkdtemp(Pattern.data());
			EXPECT_NE(Created, nullptr);
			Path = Pattern;
		}
		~FScopedTempDir()
		{
			std::error_code Error;
			// Give write permission back so read-only fixtures can be removed.
			for (auto It = std::filesystem::recursive_directory_iterator(Path, Error);
				 !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
			{
				if (It->is_directory(Error) && !It->is_symlink(Error))
				{
					std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
				}
			}
			std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
			std::filesystem::remove_all(Path, Error);
		}
		FScopedTempDir(const FScopedTempDir&) = delete;
		FScopedTempDir& operator=(const FScopedTempDir&) = delete;

		// The folder's path (no trailing '/').
		const std::string& Native() const { return Path; }
		FString Dir() const { return FString(Path.c_str()); }
		// Path of an entry inside the folder.
		std::string NativeFile(const std::string& Relative) const { return Path + "/" + Relative; }
		FString File(const std::string& Relative) const { return FString(NativeFile(Relative).c_str()); }

	private:
		std::string Path;
	};

	inline void WriteBytes(const std::string& Path, const std::string& Bytes)
	{
		std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
		std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
		Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
		ASSERT_TRUE(Out.good()) << Path;
	}

	inline std::string ReadBytes(const std::string& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}

	// The names in a folder, sorted (for "nothing else was left behind" checks).
	inline std::vector<std::string> ListNames(const std::string& Directory)
	{
		std::vector<std::string> Names;
		std::error_code Error;
		for (const auto& Entry : std::filesystem::directory_iterator(Directory, Error))
		{
			Names.push_back(Entry.path().filename().string());
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	inline std::string Utf8(const FString& Text)
	{
		return Text.ToUtf8();
	}
}
