#pragma once

// FPlugin: the plugin manager's record of one discovered plugin descriptor.
//
// Discovery creates it (never enabled, never mounted) with a copy of the
// parsed descriptor; configuration and mounting set its two flags. The name,
// the descriptor path and the type never change; the descriptor changes only
// through RewriteDescriptor, and by the merge of platform-extension
// descriptors during discovery.

#include "Descriptors/PluginDescriptor.h"
#include "Interfaces/IDiscoveredPlugin.h"

// "Engine", "Enterprise", "Project", "External" or "Mod".
const FString& LexToString(EPluginType Type);

class FPlugin final : public IDiscoveredPlugin
{
public:
	// The path and the descriptor are taken over (moved in by discovery, which makes many).
	explicit FPlugin(FString InDescriptorPath, FPluginDescriptor InDescriptor, EPluginType InType);
	~FPlugin() override;

	const FString& GetName() const override { return Name; }
	const FString& GetDisplayName() const override;
	const FString& GetDescriptorPath() const override { return DescriptorPath; }
	FString GetPluginDir() const override;
	TArray<FString> GetPlatformExtensionDirs() const override;
	FString GetContentDirectory() const override;
	FString GetAssetRootPath() const override;
	EPluginType GetType() const override { return Type; }
	bool IsEnabled() const override { return bEnabled; }
	bool DefaultsToEnabled(bool bEngineDefaultsAllowed) const override;
	bool IsHidden() const override { return Descriptor.bIsHidden; }
	bool CanContainContent() const override { return Descriptor.bCanContainContent; }
	bool CanContainMirel() const override { return Descriptor.bCanContainMirel; }
	const FString& GetMirelPath() const override { return Descriptor.MirelPath; }
	EPluginOrigin GetOrigin() const override;
	const FPluginDescriptor& GetDescriptor() const override { return Descriptor; }
	bool RewriteDescriptor(const FPluginDescriptor& NewDescriptor, FText& OutFailReason) override;

	// Appends (never clears) the localization folder of every target that
	// loads in this build: <content>/Localization/<target>.
	void AppendLocalizationDirectories(TArray<FString>& OutLocResPaths) const;

	// The descriptor file's base name: the plugin's name everywhere in the manager.
	FString Name;
	// As handed to the constructor.
	FString DescriptorPath;
	// Platform-extension descriptors merged into this plugin, in merge order.
	TArray<FString> ExtensionFileNames;
	FPluginDescriptor Descriptor;
	EPluginType Type;
	// Enabled for this run.
	uint8 bEnabled : 1;
	// Content registered.
	uint8 bMounted : 1;
	// Where a decision log last found the entry of this plugin's name, and
	// the stamp of that log's layout then (see FPluginDecisionLog): the
	// configuration pass reaches a plugin's entry without hashing its name.
	mutable int32 DecisionIndex = INDEX_NONE;
	mutable uint32 DecisionStamp = 0;
	// The last dependency walk that reached this plugin's name (see ResolvePluginForTarget).
	mutable uint32 WalkStamp = 0;
	// Where the configuration pass's index (see FPluginEnablingIndex) of
	// stamp IndexStamp numbers this plugin's name, and where it keeps the
	// resolved references of this version's descriptor (INDEX_NONE: none).
	mutable uint32 IndexStamp = 0;
	mutable int32 IndexedName = INDEX_NONE;
	mutable int32 IndexedReferences = INDEX_NONE;
};
