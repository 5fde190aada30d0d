#pragma once

// A small installation for the plugin manager tests: an engine folder, an
// enterprise folder and a project, each in a fresh temporary folder, with
// helpers to drop plugin descriptors into them.

#include "../Files/FilesTestHelpers.h"

#include "Interfaces/IProjectManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Plugin.h"
#include "PluginEnabling.h"
#include "PluginManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace PluginTests
{
	// The smallest descriptor text with a version number and optional extra members.
	inline std::string Descriptor(int Version = 1, const std::string& ExtraMembers = std::string())
	{
		std::string Text = "{\n\t\"FileVersion\": 3,\n\t\"Version\": " + std::to_string(Version);
		if (!ExtraMembers.empty())
		{
			Text += ",\n" + ExtraMembers;
		}
		return Text + "\n}";
	}

	class FInstall
	{
	public:
		// With bProject the project Game/Game.kproject is written and made current.
		explicit FInstall(bool bProject = true, const std::string& ProjectText = "{ \"FileVersion\": 3 }")
		{
			FPaths::SetEngineDir(Temp.File("Engine"));
			FPaths::SetEnterpriseDir(Temp.File("Enterprise"));
			std::filesystem::create_directories(Temp.StdFile("Engine/Plugins"));
			if (bProject)
			{
				FilesTests::WriteBytes(Temp.StdFile("Game/Game.kproject"), ProjectText);
				FPaths::SetProjectFilePath(Temp.File("Game/Game.kproject"));
				EXPECT_TRUE(IProjectManager::Get().LoadCurrentProject(Temp.File("Game/Game.kproject")));
			}
		}

		// Writes Text at Relative (under the installation's folder); returns the full path.
		FString Write(const std::string& Relative, const std::string& Text) const
		{
			FilesTests::WriteBytes(Temp.StdFile(Relative.c_str()), Text);
			return Temp.File(Relative.c_str());
		}
		FString Path(const std::string& Relative) const { return Temp.File(Relative.c_str()); }
		FString Root() const { return Temp.Dir(); }

		// A manager that discovers now.
		std::unique_ptr<FPluginManager> Discover() const { return std::make_unique<FPluginManager>(); }

	private:
		FilesTests::FTempDir Temp;
	};

#ifdef KX_TEST_MODULE_DIR
	// Puts one of the module manager's test libraries into a plugin's binaries folder.
	inline void InstallLibrary(const FInstall& Install, const std::string& PluginDir, const char* Library)
	{
		const std::filesystem::path Target = Install.Path(PluginDir + "/Binaries/Linux").ToUtf8();
		std::filesystem::create_directories(Target);
		std::filesystem::copy_file(std::filesystem::path(KX_TEST_MODULE_DIR) / Library, Target / Library,
			std::filesystem::copy_options::overwrite_existing);
	}
#endif

	// A fresh engine configuration holding Text, as the engine has at start-up.
	inline FConfigFile& PrepareEngineConfig(const char* Text = "[Core.System]\nPaths=%ENGINEDIR%Content\n")
	{
		FConfigCacheIni::ResetForTests();
		FConfigFile& Engine = *GConfig->FindConfigFile(GEngineIni);
		Engine.CombineFromBuffer(FString(Text), TEXT("test"));
		return Engine;
	}

	// The engine configuration's content paths.
	inline TArray<FString> ContentPaths()
	{
		TArray<FString> Paths;
		GConfig->GetArray(TEXT("Core.System"), TEXT("Paths"), Paths, GEngineIni);
		return Paths;
	}

	inline FPlugin& AsPlugin(const TSharedPtr<IDiscoveredPlugin>& Plugin)
	{
		return static_cast<FPlugin&>(*Plugin);
	}

	// The names of the listed plugins, in list order, joined by spaces.
	inline std::string Names(const TArray<TSharedRef<IDiscoveredPlugin>>& Plugins)
	{
		std::string Text;
		for (const TSharedRef<IDiscoveredPlugin>& Plugin : Plugins)
		{
			Text += (Text.empty() ? "" : " ") + Plugin->GetName().ToUtf8();
		}
		return Text;
	}
}

// The manager's version lists and its enabling of one request, through its seams.
class FPluginManagerProbe
{
public:
	static FPluginManager::FPluginMap& MutableMap(FPluginManager& Manager) { return Manager.GetPluginVersionsByName(); }
	static bool ConfigureOne(FPluginManager& Manager, const FPluginReferenceDescriptor& Reference, FPluginManager::FSelectedPlugins& Selected)
	{
		return FPluginEnabling(Manager.GetEnvironment(), Manager.GetPluginVersionsByName()).EnableRequest(Reference, Selected);
	}
	static const FPluginManager::FPluginMap& Map(const FPluginManager& Manager) { return Manager.GetPluginVersionsByName(); }
	static const TSet<FString>& Unconfigured(const FPluginManager& Manager) { return Manager.GetUnconfiguredPluginNames(); }

	// "<Version>:<type>:<path under the installation>" for each version of Name, oldest first.
	static std::vector<std::string> VersionsOf(const FPluginManager& Manager, const PluginTests::FInstall& Install, const char* Name)
	{
		std::vector<std::string> Result;
		const TArray<TSharedRef<FPlugin>>* Found = Manager.GetPluginVersionsByName().Find(FString(Name));
		if (!Found)
		{
			return Result;
		}
		const std::string Root = Install.Root().ToUtf8() + "/";
		for (const TSharedRef<FPlugin>& Plugin : *Found)
		{
			std::string Path = Plugin->DescriptorPath.ToUtf8();
			if (Path.rfind(Root, 0) == 0)
			{
				Path = Path.substr(Root.size());
			}
			Result.push_back(std::to_string(Plugin->Descriptor.Version) + ":" + LexToString(Plugin->Type).ToUtf8() + ":" + Path);
		}
		return Result;
	}
};
