#pragma once

// FPageFiles: the page's files (HTML, CSS, JavaScript modules), read once at
// start from the folder beside the program. Only those files are ever served:
// a request path is looked up by name, never joined to a folder.

#include "Containers/String.h"

#include <map>
#include <string>

struct FPageFile
{
	std::string Body;
	std::string ContentType;
};

class FPageFiles
{
public:
	// Reads every file of a served kind directly in Dir; false with a message
	// when the folder has no index.html.
	bool Load(const FString& Dir, FString& OutError);
	// The file for a request path ("/" is index.html), or null.
	const FPageFile* Find(const std::string& RequestPath) const;

private:
	std::map<std::string, FPageFile> FilesByPath;
};
