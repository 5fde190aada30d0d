#pragma once

// Makes an installation of N generated plugins for the start-up benchmark:
// an engine folder and a project, each holding half of the plugins in groups
// of a hundred folders, every plugin with a descriptor, a code module, a
// content folder and a few other folders the walk must not enter, and
// references to two other plugins. The project references every plugin.
// The same N always gives the same tree.

#include <string>
#include <vector>

struct FStartupTree
{
	// Holds Engine/ and Game/.
	std::string Root;
	std::string EngineDir;
	std::string ProjectFile;
	// Every descriptor, relative to Root, sorted.
	std::vector<std::string> Descriptors;
};

// Builds the tree under Root (reusing one built before for the same N);
// false with a message on standard error when it cannot be written.
bool MakeStartupTree(const std::string& Root, int N, FStartupTree& Out);
