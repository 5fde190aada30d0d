// The plugin manager's read-only questions: finding plugins by name, path or
// reference, the listings, dependencies, and which plugin owns a module or a
// Mirel path. Each looks at the current version of a name only, unless a
// reference asks for another version.

#include "Plugin.h"
#include "PluginManager.h"

#include "Interfaces/ProjectsLog.h"
#include "Misc/Paths.h"

TSharedPtr<FPlugin> FPluginManager::FindCurrentVersion(const FString& Name) const
{
	return ::FindCurrentVersion(PluginVersionsByName, Name);
}

TSharedPtr<FPlugin> FPluginManager::FindVersionByFile(const FString& PluginFileName) const
{
	return ::FindVersionByFile(PluginVersionsByName, PluginFileName);
}

TSharedPtr<FPlugin> FPluginManager::FindVersionByReference(const FPluginReferenceDescriptor& Reference) const
{
	return ::FindVersionByReference(PluginVersionsByName, Reference);
}

// The other Last() calls here rely on the same rule: a name's versions form an array whose last
// element is the current one. The shared references in the result keep the plugins alive for the
// caller even if the map changes later.
template <typename Predicate>
TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListCurrentVersions(Predicate Test) const
{
	TArray<TSharedRef<IDiscoveredPlugin>> Result;
	Result.Reserve(PluginVersionsByName.Num());
	for (const auto& Entry : PluginVersionsByName)
	{
		// The emptiness test has to come first, because Last() needs at least one element. The
		// predicate therefore receives a real plugin and need not check for one.
		if (!Entry.Value.IsEmpty() && Test(*Entry.Value.Last()))
		{
			Result.Add(Entry.Value.Last());
		}
	}
	return Result;
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByName(TStringView<char16_t> Name)
{
	return FindCurrentVersion(FString(Name));
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByName(const char* Name)
{
	return FindCurrentVersion(FString(Name));
}

// Takes the first path segment as the plugin name. "/Foo/Maps/Level" loses its leading slash, the
// next slash is then found at index 3, and Left(3) gives "Foo". Plain "Foo" has no slash and is
// looked up whole. Normalizing comes first so that the search for '/' works on one form of
// separator.
TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByPath(const FString& PluginPath)
{
	// "/Foo/Maps/Level" and "Foo" both name the plugin Foo.
	FString Path = PluginPath;
	FPaths::NormalizeFilename(Path);
	if (Path.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Path = Path.RightChop(1);
	}
	int32 Slash = INDEX_NONE;
	if (Path.FindChar(u'/', Slash))
	{
		Path = Path.Left(Slash);
	}
	return FindCurrentVersion(Path);
}

TSharedPtr<IDiscoveredPlugin> FPluginManager::FindPluginByReference(const FPluginReferenceDescriptor& Reference)
{
	return FindVersionByReference(Reference);
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledPlugins()
{
	return ListCurrentVersions([](const FPlugin& Plugin) { return Plugin.bEnabled; });
}

// The test reads what the descriptor permits, so a plugin that may contain content is listed even
// if its content folder is empty.
TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledContentPlugins()
{
	return ListCurrentVersions([](const FPlugin& Plugin) { return Plugin.bEnabled && Plugin.Descriptor.bCanContainContent; });
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledMirelPlugins()
{
	return ListCurrentVersions([](const FPlugin& Plugin) { return Plugin.bEnabled && Plugin.Descriptor.bCanContainMirel; });
}

// One combined test rather than two joined listings, so a plugin with both flags appears once.
TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListEnabledContentOrMirelPlugins()
{
	return ListCurrentVersions([](const FPlugin& Plugin)
		{ return Plugin.bEnabled && (Plugin.Descriptor.bCanContainContent || Plugin.Descriptor.bCanContainMirel); });
}

TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListAllPlugins()
{
	return ListCurrentVersions([](const FPlugin&) { return true; });
}

// Unlike the listings above, this reads the list that mounting fills, not the version map. Nothing
// here tests whether a plugin is enabled or is the current version of its name.
TArray<TSharedRef<IDiscoveredPlugin>> FPluginManager::ListPluginsWithMountedPaks()
{
	TArray<TSharedRef<IDiscoveredPlugin>> Result;
	Result.Reserve(PluginsWithMountedPaks.GetPlugins().Num());
	for (const TSharedRef<FPlugin>& Plugin : PluginsWithMountedPaks.GetPlugins())
	{
		Result.Add(Plugin);
	}
	return Result;
}

void FPluginManager::CollectEnabledPluginLocalizationDirs(TArray<FString>& OutLocResPaths)
{
	for (const auto& Entry : PluginVersionsByName)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		const FPlugin& Plugin = *Entry.Value.Last();
		if (Plugin.bEnabled && !Plugin.Descriptor.LocalizationTargets.IsEmpty())
		{
			Plugin.AppendLocalizationDirectories(OutLocResPaths);
		}
	}
}

namespace
{
	// Shared end of the three dependency queries, which differ only in how they pick the version.
	// False means no such plugin and leaves OutDependencies as it was; true with an empty array
	// means the plugin exists but depends on nothing.
	bool CopyDependencies(const TSharedPtr<FPlugin>& Plugin, TArray<FPluginReferenceDescriptor>& OutDependencies)
	{
		if (!Plugin)
		{
			return false;
		}
		// A caller may pass the plugin's own list as the output. It already holds the answer then,
		// so the copy onto itself is skipped.
		if (&OutDependencies != &Plugin->Descriptor.Plugins)
		{
			OutDependencies = Plugin->Descriptor.Plugins;
		}
		return true;
	}
}

bool FPluginManager::ListPluginDependenciesByName(const FString& PluginName, TArray<FPluginReferenceDescriptor>& OutDependencies)
{
	return CopyDependencies(FindCurrentVersion(PluginName), OutDependencies);
}

bool FPluginManager::ListPluginDependenciesByFile(const FString& PluginFileName, TArray<FPluginReferenceDescriptor>& OutDependencies)
{
	return CopyDependencies(FindVersionByFile(PluginFileName), OutDependencies);
}

bool FPluginManager::ListPluginDependenciesByReference(const FPluginReferenceDescriptor& Reference,
	TArray<FPluginReferenceDescriptor>& OutDependencies)
{
	return CopyDependencies(FindVersionByReference(Reference), OutDependencies);
}

// The first plugin in map order that lists the module wins, enabled or not. If none does, the
// module's own name comes back, so the result alone does not tell a caller whether an owner was
// found.
FName FPluginManager::OwningPluginNameForModule(FName ModuleName)
{
	for (const auto& Entry : PluginVersionsByName)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		const FPlugin& Plugin = *Entry.Value.Last();
		for (const FModuleDescriptor& Module : Plugin.Descriptor.Modules)
		{
			if (Module.Name == ModuleName)
			{
				KX_LOG(LogPluginManager, Log,
					TEXT("Module %s belongs to Plugin %s and we assume that is the name of the package with the KObjects is /Script/%s"),
					*ModuleName.ToString(), *Plugin.Name, *Plugin.Name);
				return FName(*Plugin.Name);
			}
		}
	}
	return ModuleName;
}

// With a MirelPath of "/Foo" the prefix is "/Foo/". The path "/foo/Bar/Baz" matches, since case is
// ignored, while "/Foo" alone is one character too short and does not. On false both outputs keep
// their old values.
bool FPluginManager::FindMirelPathOwner(const FString& Path, FName& OutPluginName, FString& OutRelativePath)
{
	if (Path.IsEmpty())
	{
		return false;
	}
	for (const auto& Entry : PluginVersionsByName)
	{
		if (Entry.Value.IsEmpty())
		{
			continue;
		}
		const FPlugin& Plugin = *Entry.Value.Last();
		if (Plugin.Descriptor.MirelPath.IsEmpty())
		{
			continue;
		}
		// The trailing slash keeps /Foo from claiming /FooBar.
		const FString Prefix = Plugin.Descriptor.MirelPath + TEXT("/");
		if (Path.Len() >= Prefix.Len() && FCString::Strnicmp(*Path, *Prefix, Prefix.Len()) == 0)
		{
			OutPluginName = FName(*Plugin.Name);
			// Chops the length of MirelPath, not of Prefix, so the relative path keeps its leading
			// slash: "/Foo/Bar/Baz" loses 4 characters and becomes "/Bar/Baz".
			OutRelativePath = Path.RightChop(Plugin.Descriptor.MirelPath.Len());
			return true;
		}
	}
	return false;
}
