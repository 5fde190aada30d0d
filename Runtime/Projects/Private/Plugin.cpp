/*
 * Answers questions about one plugin from its descriptor path, type and parsed descriptor, working
 * folders out on each call instead of storing them. The folder methods build on one another: the
 * content folder extends the plugin's folder, and localization folders extend the content folder.
 * The type decides the origin, which in turn decides whether the plugin is on by default.
 * RewriteDescriptor alone here changes a finished record, and announces that through the plugin
 * manager.
 */
#include "Plugin.h"

#include "Interfaces/IPluginManager.h"
#include "Interfaces/ProjectsLog.h"
#include "Logging/Log.h"
#include "Misc/Paths.h"

#include <utility>

const FString& LexToString(EPluginType Type)
{
	// Static, so the references handed out outlive the call.
	static const FString EngineName(TEXT("Engine"));
	static const FString EnterpriseName(TEXT("Enterprise"));
	static const FString ProjectName(TEXT("Project"));
	static const FString ExternalName(TEXT("External"));
	static const FString ModName(TEXT("Mod"));
	static const FString Unknown(TEXT("Unknown plugin type, has EPluginType been changed?"));
	switch (Type)
	{
	case EPluginType::Engine:
		return EngineName;
	case EPluginType::Enterprise:
		return EnterpriseName;
	case EPluginType::Project:
		return ProjectName;
	case EPluginType::External:
		return ExternalName;
	case EPluginType::Mod:
		return ModName;
	}
	// A value outside the enumeration is a programming error.
	KX_LOG(LogPluginManager, Fatal, TEXT("%s"), *Unknown);
	return Unknown;
}

// Name has to stay declared before DescriptorPath: members are initialized in that order, and the
// move empties the path Name is cut from.
FPlugin::FPlugin(FString InDescriptorPath, FPluginDescriptor InDescriptor, EPluginType InType)
	: Name(FPaths::GetBaseFilename(InDescriptorPath, true))
	, DescriptorPath(std::move(InDescriptorPath))
	, Descriptor(std::move(InDescriptor))
	, Type(InType)
	, bEnabled(false)
	, bMounted(false)
{
}

FPlugin::~FPlugin() = default;

const FString& FPlugin::GetDisplayName() const
{
	return Descriptor.FriendlyName.IsEmpty() ? Name : Descriptor.FriendlyName;
}

FString FPlugin::GetPluginDir() const
{
	return FPaths::GetPath(DescriptorPath);
}

TArray<FString> FPlugin::GetPlatformExtensionDirs() const
{
	TArray<FString> Dirs;
	Dirs.Reserve(ExtensionFileNames.Num());
	for (const FString& FileName : ExtensionFileNames)
	{
		Dirs.Add(FPaths::GetPath(FileName));
	}
	return Dirs;
}

FString FPlugin::GetContentDirectory() const
{
	return GetPluginDir() / TEXT("Content");
}

FString FPlugin::GetAssetRootPath() const
{
	return TEXT("/") + Name + TEXT("/");
}

// With engine defaults not allowed, an Engine plugin marked Enabled gives false, while a Mod
// marked Enabled still gives true.
bool FPlugin::DefaultsToEnabled(bool bEngineDefaultsAllowed) const
{
	const bool bProjectSide = GetOrigin() == EPluginOrigin::Project;
	switch (Descriptor.EnabledByDefault)
	{
	case EPluginDefaultEnable::Disabled:
		return false;
	case EPluginDefaultEnable::Enabled:
		return bEngineDefaultsAllowed || bProjectSide;
	case EPluginDefaultEnable::Unset:
		break;
	}
	// Unset keeps Engine and Enterprise plugins off even when engine defaults are allowed.
	return bProjectSide;
}

EPluginOrigin FPlugin::GetOrigin() const
{
	return Type == EPluginType::Engine || Type == EPluginType::Enterprise ? EPluginOrigin::Engine : EPluginOrigin::Project;
}

bool FPlugin::RewriteDescriptor(const FPluginDescriptor& NewDescriptor, FText& OutFailReason)
{
	// The file comes first: if updating it fails, the record keeps its old descriptor and no event
	// is sent.
	if (!NewDescriptor.UpdatePluginFile(DescriptorPath, OutFailReason))
	{
		return false;
	}
	// Replaced before the broadcast, so listeners handed this plugin read the new descriptor.
	Descriptor = NewDescriptor;
	IPluginManager::FPluginEvent& Changed = IPluginManager::Get().PluginDescriptorChangedEvent();
	if (Changed.IsBound())
	{
		Changed.Broadcast(*this);
	}
	return true;
}

void FPlugin::AppendLocalizationDirectories(TArray<FString>& OutLocResPaths) const
{
	const FString LocalizationDir = GetContentDirectory() / TEXT("Localization");
	for (const FLocalizationTargetDescriptor& Target : Descriptor.LocalizationTargets)
	{
		if (Target.ShouldLoadLocalizationTarget())
		{
			OutLocResPaths.Add(LocalizationDir / Target.Name);
		}
	}
}
