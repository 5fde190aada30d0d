/*
 * Reads the page's files into a map keyed by request path, then answers lookups from memory, so
 * Load must run before Find and later edits on disk are not seen.
 */
#include "PageFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
	// The content type of a served kind of file, or null for any other kind.
	const char* ContentTypeFor(const std::string& Extension)
	{
		if (Extension == ".html")
		{
			return "text/html; charset=utf-8";
		}
		if (Extension == ".css")
		{
			return "text/css; charset=utf-8";
		}
		if (Extension == ".js" || Extension == ".mjs")
		{
			return "text/javascript; charset=utf-8";
		}
		if (Extension == ".svg")
		{
			return "image/svg+xml";
		}
		if (Extension == ".png")
		{
			return "image/png";
		}
		return nullptr;
	}
}

bool FPageFiles::Load(const FString& Dir, FString& OutError)
{
	std::error_code Error;
	const std::filesystem::path Folder(Dir.ToUtf8());
	// A folder that cannot be opened gives an empty loop, and the index.html check below reports
	// it.
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Folder, Error))
	{
		const std::string Name = Entry.path().filename().string();
		const char* ContentType = ContentTypeFor(Entry.path().extension().string());
		if (!ContentType || Name.empty() || Name[0] == '.' || !Entry.is_regular_file(Error))
		{
			continue;
		}
		std::ifstream Stream(Entry.path(), std::ios::binary);
		std::ostringstream Contents;
		Contents << Stream.rdbuf();
		// Keys take the form of request paths: app.js is stored as "/app.js".
		FPageFile& File = FilesByPath["/" + Name];
		File.Body = Contents.str();
		File.ContentType = ContentType;
	}
	if (!FilesByPath.count("/index.html"))
	{
		OutError = FString::Printf(TEXT("The page's files are missing: no index.html in %s"), *Dir);
		return false;
	}
	return true;
}

const FPageFile* FPageFiles::Find(const std::string& RequestPath) const
{
	// The match is exact and case-sensitive. The returned pointer refers into the map, so it lasts
	// no longer than this object.
	const auto Found = FilesByPath.find(RequestPath == "/" ? std::string("/index.html") : RequestPath);
	return Found == FilesByPath.end() ? nullptr : &Found->second;
}
