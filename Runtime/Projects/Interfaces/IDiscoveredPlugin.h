#pragma once

#include "Interfaces/ProjectsApi.h"

// IDiscoveredPlugin: what the rest of the engine sees of one discovered plugin.

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"
// Callers read a plugin's descriptor through GetDescriptor().
#include "Descriptors/PluginDescriptor.h"
#include "Internationalization/Text.h"

// Where a plugin's descriptor was found.
enum class EPluginType : int32
{
	Engine = 0,
	Enterprise = 1,
	Project = 2,
	// Any other folder: extra search paths, folders named on the command line or by the project.
	External = 3,
	Mod = 4,
};

// Engine for Engine and Enterprise plugins, Project for the rest.
enum class EPluginOrigin : int32
{
	Engine = 0,
	Project = 1,
};

class PROJECTS_API IDiscoveredPlugin
{
public:
	virtual ~IDiscoveredPlugin() = default;

	virtual const FString& GetName() const = 0;
	// The descriptor's friendly name, or the name when that is empty.
	virtual const FString& GetDisplayName() const = 0;
	virtual const FString& GetDescriptorPath() const = 0;
	// The folder holding the descriptor.
	virtual FString GetPluginDir() const = 0;
	// The folders of the platform-extension descriptors merged into this plugin.
	virtual TArray<FString> GetPlatformExtensionDirs() const = 0;
	virtual FString GetContentDirectory() const = 0;
	// "/<Name>/": where the plugin's content is mounted.
	virtual FString GetAssetRootPath() const = 0;
	virtual EPluginType GetType() const = 0;
	virtual bool IsEnabled() const = 0;
	virtual bool DefaultsToEnabled(bool bEngineDefaultsAllowed) const = 0;
	virtual bool IsHidden() const = 0;
	virtual bool CanContainContent() const = 0;
	virtual bool CanContainMirel() const = 0;
	virtual const FString& GetMirelPath() const = 0;
	virtual EPluginOrigin GetOrigin() const = 0;
	virtual const FPluginDescriptor& GetDescriptor() const = 0;
	// Rewrites the descriptor file in place and, on success, takes the new descriptor.
	virtual bool RewriteDescriptor(const FPluginDescriptor& NewDescriptor, FText& OutFailReason) = 0;
};
