// new-plugin: a plugin folder that builds and loads as it is, for authors to
// start from: the descriptor, one code module and its CMake snippet.

#include "ToolCommand.h"

#include "DescriptorUpdatePlan.h"
#include "DescriptorValidation.h"
#include "Descriptors/PluginDescriptor.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace NewPluginCommand
{
	// Parses the options into a plugin name, a module name and a parent folder, checks the names
	// and the folder, and then writes three files under FOLDER/NAME. The names are pasted
	// unescaped into paths, C++ source and CMake text, so the identifier check has to come before
	// any of those strings is built. Wrong arguments return the usage status; trouble with the
	// folder or a write returns Failure.
	int32 RunNewPlugin(const TArray<FToolArgument>& Arguments, const FToolContext& Context);
}

namespace
{
	// Module names become library and symbol names; plugin names become folder and file names.
	bool IsIdentifier(const std::string& Name)
	{
		// The empty test comes first because Name[0] is read next. 64 characters pass and 65 do
		// not; "9Lives" fails on its leading digit.
		if (Name.empty() || Name.size() > 64 || (Name[0] >= '0' && Name[0] <= '9'))
		{
			return false;
		}
		for (const char Character : Name)
		{
			// Plain ASCII ranges keep the answer independent of the locale, and refuse bytes of
			// multi-byte UTF-8 letters as well as '/', '.', quotes and spaces.
			const bool bLetter = (Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z');
			const bool bDigit = Character >= '0' && Character <= '9';
			if (!bLetter && !bDigit && Character != '_')
			{
				return false;
			}
		}
		return true;
	}

	std::string ModuleSource(const std::string& Module)
	{
		// For the module ArenaStatsCore this yields the log category LogArenaStatsCore and the
		// class FArenaStatsCoreModule. The generated InitializeModule is extern "C" so that its
		// symbol keeps that exact name in the library.
		return "// The code module " + Module + ". The plugin manager loads lib" + Module + ".so from the plugin's\n"
			"// Binaries/Linux folder at the module's loading phase and calls InitializeModule; the\n"
			"// engine build id the module manager checks is added by karvex_add_plugin_module.\n"
			"\n"
			"#include \"Logging/Log.h\"\n"
			"#include \"Modules/ModuleInterface.h\"\n"
			"#include \"Modules/ModuleManager.h\"\n"
			"\n"
			"DECLARE_LOG_CATEGORY_EXTERN(Log" + Module + ", Log, All);\n"
			"DEFINE_LOG_CATEGORY(Log" + Module + ");\n"
			"\n"
			"namespace\n"
			"{\n"
			"\tclass F" + Module + "Module final : public IModuleInterface\n"
			"\t{\n"
			"\tpublic:\n"
			"\t\tvoid StartupModule() override\n"
			"\t\t{\n"
			"\t\t\tKX_LOG(Log" + Module + ", Display, TEXT(\"Module " + Module + " started\"));\n"
			"\t\t}\n"
			"\t\tvoid ShutdownModule() override\n"
			"\t\t{\n"
			"\t\t\tKX_LOG(Log" + Module + ", Log, TEXT(\"Module " + Module + " shut down\"));\n"
			"\t\t}\n"
			"\t};\n"
			"}\n"
			"\n"
			"extern \"C\" __attribute__((visibility(\"default\"))) IModuleInterface* InitializeModule()\n"
			"{\n"
			"\treturn new F" + Module + "Module();\n"
			"}\n";
	}

	std::string CMakeSnippet(const std::string& Name, const std::string& Module)
	{
		// The ${...} parts are left for CMake to expand. The SOURCES path repeats the
		// Source/MODULE/MODULE.cpp layout that RunNewPlugin writes, so the two must change
		// together.
		return "# The plugin " + Name + ": builds lib" + Module + ".so into the plugin's Binaries/Linux, where\n"
			"# the plugin manager looks for it. Add this folder with add_subdirectory() to a build\n"
			"# that provides karvex_add_plugin_module: the engine's own (the sample adds the plugins\n"
			"# under Samples/ by itself), or yours after find_package(KarvexProjects CONFIG REQUIRED).\n"
			"# KARVEX_PLUGIN_DIR, when set, is the folder the plugin runs from (a staged copy of this one).\n"
			"if(NOT KARVEX_PLUGIN_DIR)\n"
			"  set(KARVEX_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR})\n"
			"endif()\n"
			"karvex_add_plugin_module(" + Module + "\n"
			"  PLUGIN_DIR ${KARVEX_PLUGIN_DIR}\n"
			"  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Source/" + Module + "/" + Module + ".cpp)\n";
	}

	bool MakeFolder(const std::string& Path, FString& OutReason)
	{
		// mkdir makes one level only, so callers have to pass parents before children. A folder
		// that is already there counts as made.
		if (::mkdir(Path.c_str(), 0755) == 0 || errno == EEXIST)
		{
			return true;
		}
		OutReason = DescribeFileError(FString::FromUtf8(Path.data(), static_cast<int64>(Path.size())) / TEXT("x"), errno, true);
		return false;
	}

	bool WriteText(const std::string& Path, const std::string& Text, FString& OutReason)
	{
		TArray<uint8> Bytes(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
		// Uses the same writer as the update command, so a failure is worded the same way in both.
		return WriteDescriptorBytes(FString::FromUtf8(Path.data(), static_cast<int64>(Path.size())), Bytes, OutReason);
	}
}

int32 NewPluginCommand::RunNewPlugin(const TArray<FToolArgument>& Arguments, const FToolContext& Context)
{
	// Needed for the usage errors below. The result is dereferenced unchecked, so the table must
	// hold an entry under exactly this name.
	const FToolCommand& Command = *FindToolCommand("new-plugin");
	std::string Name;
	std::string Module;
	std::string Folder = ".";
	for (int32 Index = 0; Index < Arguments.Num(); ++Index)
	{
		const std::string& Argument = Arguments[Index].Raw;
		if (Argument == "--module" || Argument == "--dir")
		{
			// The separate form takes the next argument as its value and steps past it, so "--dir
			// Plugins" does not leave "Plugins" to be read as the plugin name.
			if (Index + 1 >= Arguments.Num())
			{
				return CommandUsageError(Command, Argument + " needs a value");
			}
			(Argument == "--module" ? Module : Folder) = Arguments[++Index].Raw;
		}
		else if (Argument.compare(0, 9, "--module=") == 0)
		{
			// 9 is the length of "--module=", as 6 is that of "--dir=" below. A bare "--module"
			// has 8 characters and was handled above.
			Module = Argument.substr(9);
		}
		else if (Argument.compare(0, 6, "--dir=") == 0)
		{
			Folder = Argument.substr(6);
		}
		else if (Argument.size() > 1 && Argument[0] == '-')
		{
			// A lone "-" is not treated as an option; it becomes the name and then fails the
			// identifier check.
			return CommandUsageError(Command, "unknown option '" + Argument + "'");
		}
		else if (Name.empty())
		{
			Name = Argument;
		}
		else
		{
			return CommandUsageError(Command, "one plugin name only");
		}
	}
	if (Name.empty())
	{
		return CommandUsageError(Command, "no plugin name given");
	}
	if (Module.empty())
	{
		// Done before the check below, so one test covers both a given module name and one taken
		// from the plugin.
		Module = Name;
	}
	if (!IsIdentifier(Name) || !IsIdentifier(Module))
	{
		return CommandUsageError(Command, "plugin and module names are letters, digits and '_', not starting with a digit");
	}

	struct stat Status;
	if (::stat(Folder.c_str(), &Status) != 0 || !S_ISDIR(Status.st_mode))
	{
		// Saved at once, because the second stat() in the message can overwrite errno. That second
		// call tells the two cases apart: if it succeeds the path exists but is no folder,
		// otherwise the saved number explains the failure.
		const int ErrorNumber = errno;
		Context.Write(Context.Err, "DescriptorTool new-plugin: error: cannot use the folder '" + Folder + "' (" +
			(::stat(Folder.c_str(), &Status) == 0 ? std::string("Not a directory") : DescribeFileError(FString::FromUtf8(Folder.data(), static_cast<int64>(Folder.size())), ErrorNumber, false).ToUtf8()) + ")\n");
		return EToolExit::Failure;
	}
	// Write bits count as well as access(), as for update: a folder marked read-only is left alone.
	if (::access(Folder.c_str(), W_OK) != 0 || (Status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
	{
		Context.Write(Context.Err, "DescriptorTool new-plugin: error: cannot make '" + Folder + "/" + Name + "' (the folder '" + Folder +
			"' is read-only)\n");
		return EToolExit::Failure;
	}
	const std::string PluginFolder = Folder + "/" + Name;
	// MakeFolder accepts an existing folder, so without this test a second run with the same name
	// would write over the author's files.
	if (::stat(PluginFolder.c_str(), &Status) == 0)
	{
		Context.Write(Context.Err, "DescriptorTool new-plugin: error: '" + PluginFolder + "' already exists; nothing was made\n");
		return EToolExit::Failure;
	}

	// The text comes from the descriptor record's own Write rather than a template here, so it
	// follows the format that the record defines.
	FPluginDescriptor Plugin;
	Plugin.Version = 1;
	Plugin.VersionName = TEXT("1.0");
	Plugin.FriendlyName = FString::FromUtf8(Name.data(), static_cast<int64>(Name.size()));
	Plugin.Description = FString::FromUtf8(Name.data(), static_cast<int64>(Name.size())) + TEXT(": describe what the plugin does.");
	Plugin.Category = TEXT("Other");
	Plugin.Modules.Add(FModuleDescriptor(FName(FString::FromUtf8(Module.data(), static_cast<int64>(Module.size()))), EHostType::Runtime,
		ELoadingPhase::Default));
	FString DescriptorText;
	Plugin.Write(DescriptorText);

	// The descriptor is named after the plugin and the source after the module; with "ArenaStats
	// --module ArenaStatsCore" the two differ.
	const std::string DescriptorPath = PluginFolder + "/" + Name + ".kplugin";
	const std::string SourcePath = PluginFolder + "/Source/" + Module + "/" + Module + ".cpp";
	const std::string CMakePath = PluginFolder + "/CMakeLists.txt";
	FString Reason;
	// The && chain keeps parents ahead of children and stops at the first step that fails, so
	// Reason describes that step.
	const bool bMade = MakeFolder(PluginFolder, Reason) && MakeFolder(PluginFolder + "/Source", Reason) &&
		MakeFolder(PluginFolder + "/Source/" + Module, Reason) && WriteText(DescriptorPath, DescriptorText.ToUtf8(), Reason) &&
		WriteText(SourcePath, ModuleSource(Module), Reason) && WriteText(CMakePath, CMakeSnippet(Name, Module), Reason);
	if (!bMade)
	{
		Context.Write(Context.Err, "DescriptorTool new-plugin: error: cannot make '" + PluginFolder + "' (" + Reason.ToUtf8() + ")\n");
		return EToolExit::Failure;
	}

	Context.Write(Context.Out, "Made the plugin " + Name + " in " + PluginFolder + ":\n"
		"  " + DescriptorPath + "\n"
		"  " + SourcePath + "\n"
		"  " + CMakePath + "   (builds lib" + Module + ".so into " + PluginFolder + "/Binaries/Linux)\n");
	return EToolExit::Success;
}
