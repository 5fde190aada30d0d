#pragma once

// Helpers shared by the descriptor file tests: a temporary folder per test,
// raw file access, JSON parsing and failure-text checks.

#include "Containers/String.h"
#include "Dom/JsonObject.h"
#include "Internationalization/Text.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace FilesTests
{
	// A folder made fresh for one test and removed with everything in it afterwards.
	class FTempDir
	{
	public:
		FTempDir()
		{
			const std::filesystem::path Base = std::filesystem::path(KX_TEST_BINARY_DIR) / "Testing" / "FilesTests";
			std::filesystem::create_directories(Base);
			std::string Pattern = (Base / "XXXXXX").string();
			char* Made = mkdtemp(Pattern.data());
			EXPECT_NE(Made, nullptr);
			Path = Pattern;
		}
		~FTempDir()
		{
			std::error_code Error;
			// Give write permission back so read-only fixtures can be removed.
			for (const auto& Entry : std::filesystem::recursive_directory_iterator(Path, Error))
			{
				std::filesystem::permissions(Entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
			}
			std::filesystem::remove_all(Path, Error);
		}
		FTempDir(const FTempDir&) = delete;
		FTempDir& operator=(const FTempDir&) = delete;

		// The folder without a trailing '/'.
		FString Dir() const { return FString(Path.c_str()); }
		// A path inside the folder.
		FString File(const char* Name) const { return FString((Path + "/" + Name).c_str()); }
		std::string StdFile(const char* Name) const { return Path + "/" + Name; }

	private:
		std::string Path;
	};

	inline void WriteBytes(const std::string& Path, const std::string& Bytes)
	{
		std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
		std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
		Stream << Bytes;
	}

	inline std::string ReadBytes(const std::string& Path)
	{
		std::ifstream Stream(Path, std::ios::binary);
		std::ostringstream Contents;
		Contents << Stream.rdbuf();
		return Contents.str();
	}

	inline void MakeReadOnly(const std::string& Path)
	{
		chmod(Path.c_str(), 0444);
	}

	// The root object of a JSON text; null when it does not parse to one.
	inline TSharedPtr<FJsonObject> ParseObject(const std::string& Utf8Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(FString(Utf8Text.c_str()));
		if (!FJsonSerializer::ReadObject(Reader, Object))
		{
			return nullptr;
		}
		return Object;
	}

	inline void ExpectText(const FText& Text, const char* Namespace, const char* Key, const char* Display)
	{
		EXPECT_EQ(Text.GetNamespace().ToUtf8(), Namespace);
		EXPECT_EQ(Text.GetKey().ToUtf8(), Key);
		EXPECT_EQ(Text.ToString().ToUtf8(), Display);
	}
}
