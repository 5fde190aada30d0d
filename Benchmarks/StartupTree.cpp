/*
 * Lays out a generated installation on disk, sized by one plugin count, and reports the paths
 * needed to use it. The caller's record is filled first, from index arithmetic alone, so it is
 * complete even when the files already exist. Only then are folders, descriptors and the project
 * file written, with a stamp file last that lets a later call skip the writing.
 */
#include "StartupTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace
{
	// Bump when the layout or the descriptors change, so old trees are rebuilt.
	constexpr int TreeLayoutVersion = 1;
	constexpr int GroupSize = 100;

	// mkdir makes one level at a time, so each parent is made in turn: "/a/b" gives "/a", then
	// "/a/b". Starting at 1 skips the empty prefix before a leading slash.
	bool MakeDirectories(const std::string& Path)
	{
		for (size_t Slash = 1; Slash <= Path.size(); ++Slash)
		{
			if (Slash == Path.size() || Path[Slash] == '/')
			{
				const std::string Prefix = Path.substr(0, Slash);
				// EEXIST is the usual case, since plugins share their parent folders.
				if (mkdir(Prefix.c_str(), 0755) != 0 && errno != EEXIST)
				{
					std::fprintf(stderr, "cannot create %s: %s\n", Prefix.c_str(), std::strerror(errno));
					return false;
				}
			}
		}
		return true;
	}

	bool WriteText(const std::string& Path, const std::string& Text)
	{
		std::ofstream File(Path, std::ios::binary | std::ios::trunc);
		File << Text;
		if (!File)
		{
			std::fprintf(stderr, "cannot write %s\n", Path.c_str());
			return false;
		}
		return true;
	}

	std::string PluginName(int Index)
	{
		char Name[32];
		std::snprintf(Name, sizeof(Name), "Plugin%05d", Index);
		return Name;
	}

	// Plugins of even index live in the engine, the others in the project.
	std::string PluginFolder(int Index)
	{
		char Group[32];
		// Halving gives the position within one side: 199 becomes 99, in Game's Group000, and 200
		// becomes 100, in Engine's Group001.
		std::snprintf(Group, sizeof(Group), "Group%03d", Index / 2 / GroupSize);
		return std::string(Index % 2 == 0 ? "Engine/Plugins/" : "Game/Plugins/") + Group + "/" + PluginName(Index);
	}

	std::string DescriptorText(int Index, int N)
	{
		const std::string Name = PluginName(Index);
		// The modulo keeps both targets among the generated plugins: with N of 10, index 3 refers
		// to 4 and to 100 % 10 = 0. N must not be 0.
		const int References[] = {(Index + 1) % N, (Index * 31 + 7) % N};
		std::string Text = "{\n\t\"FileVersion\": 3,\n\t\"Version\": " + std::to_string(1 + Index % 5) + ",\n\t\"VersionName\": \"1." +
			std::to_string(Index % 5) + "\",\n\t\"FriendlyName\": \"Generated plugin " + std::to_string(Index) +
			"\",\n\t\"Description\": \"A generated plugin for timing start-up: discovery, enabling and mounting.\",\n"
			"\t\"Category\": \"Benchmark\",\n\t\"CreatedBy\": \"Start-up benchmark\",\n\t\"CreatedByURL\": \"https://example.com/benchmark\",\n"
			"\t\"DocsURL\": \"\",\n\t\"MarketplaceURL\": \"\",\n\t\"SupportURL\": \"\",\n\t\"CanContainContent\": true,\n"
			"\t\"IsBetaVersion\": false,\n\t\"IsExperimentalVersion\": false,\n\t\"Installed\": false,\n"
			"\t\"Modules\": [\n\t\t{\n\t\t\t\"Name\": \"" + Name + "\",\n\t\t\t\"Type\": \"Runtime\",\n\t\t\t\"LoadingPhase\": \"Default\"\n\t\t},\n"
			"\t\t{\n\t\t\t\"Name\": \"" + Name + "Editor\",\n\t\t\t\"Type\": \"Editor\",\n\t\t\t\"LoadingPhase\": \"Default\"\n\t\t}\n\t],\n"
			"\t\"Plugins\": [\n";
		for (size_t Reference = 0; Reference < 2; ++Reference)
		{
			Text += "\t\t{\n\t\t\t\"Name\": \"" + PluginName(References[Reference]) + "\",\n\t\t\t\"Enabled\": true\n\t\t}";
			Text += Reference == 0 ? ",\n" : "\n";
		}
		return Text + "\t]\n}";
	}
}

bool MakeStartupTree(const std::string& Root, int N, FStartupTree& Out)
{
	Out = FStartupTree();
	Out.Root = Root;
	Out.EngineDir = Root + "/Engine/";
	Out.ProjectFile = Root + "/Game/Game.kproject";
	for (int Index = 0; Index < N; ++Index)
	{
		const std::string Folder = PluginFolder(Index);
		Out.Descriptors.push_back(Folder + "/" + PluginName(Index) + ".kplugin");
	}
	// The loop alternates between Engine and Game; sorting puts all of Engine first.
	std::sort(Out.Descriptors.begin(), Out.Descriptors.end());

	// Version and count are both in the name, so a change of either misses the old stamp and
	// builds.
	const std::string Stamp = Root + "/.tree-" + std::to_string(TreeLayoutVersion) + "-" + std::to_string(N);
	struct stat Info;
	if (stat(Stamp.c_str(), &Info) == 0)
	{
		return true;
	}
	// The plugin loop makes no Config folders, and WriteText needs its folder to exist.
	if (!MakeDirectories(Root + "/Engine/Config") || !MakeDirectories(Root + "/Game/Config") || !MakeDirectories(Root + "/Engine/Plugins") ||
		!MakeDirectories(Root + "/Game/Plugins"))
	{
		return false;
	}
	std::string Project = "{\n\t\"FileVersion\": 3,\n\t\"EngineAssociation\": \"1.0\",\n\t\"Category\": \"Benchmark\",\n\t\"Plugins\": [\n";
	for (int Index = 0; Index < N; ++Index)
	{
		const std::string Folder = Root + "/" + PluginFolder(Index);
		for (const char* Sub : {"/Content", "/Resources", "/Binaries/Linux", "/Source/Private"})
		{
			if (!MakeDirectories(Folder + Sub))
			{
				return false;
			}
		}
		if (!WriteText(Folder + "/" + PluginName(Index) + ".kplugin", DescriptorText(Index, N)))
		{
			return false;
		}
		Project += "\t\t{\n\t\t\t\"Name\": \"" + PluginName(Index) + "\",\n\t\t\t\"Enabled\": true\n\t\t}" + (Index + 1 < N ? ",\n" : "\n");
	}
	Project += "\t]\n}";
	// An earlier failure has already returned, and && skips the stamp if the project file fails,
	// so an unfinished tree is built again next time.
	return WriteText(Out.ProjectFile, Project) && WriteText(Stamp, "built\n");
}
