/*
 * Looks plugins up in a map from name to versions, by name, by descriptor file or by reference.
 * The map keeps versions oldest first, so the current one is the last element, and an unknown name
 * or an empty list gives null.
 */
#include "PluginMap.h"

#include "Descriptors/PluginReferenceDescriptor.h"
#include "Misc/Paths.h"
#include "Plugin.h"

TSharedPtr<FPlugin> FindCurrentVersion(const FPluginMap& Plugins, const FString& Name)
{
	const TArray<TSharedRef<FPlugin>>* Versions = Plugins.Find(Name);
	if (!Versions || Versions->IsEmpty())
	{
		return nullptr;
	}
	return Versions->Last();
}

FPlugin* FindCurrentPlugin(const FPluginMap& Plugins, const FString& Name)
{
	const TArray<TSharedRef<FPlugin>>* Versions = Plugins.Find(Name);
	return Versions && !Versions->IsEmpty() ? &Versions->Last().Get() : nullptr;
}

TSharedPtr<FPlugin> FindVersionByFile(const FPluginMap& Plugins, const FString& PluginFileName)
{
	// The file's base name serves as the map key, so just the versions under that name are
	// compared, by exact letter case once both paths are normalized.
	const TArray<TSharedRef<FPlugin>>* Versions = Plugins.Find(FPaths::GetBaseFilename(PluginFileName, true));
	if (!Versions)
	{
		return nullptr;
	}
	FString Wanted = PluginFileName;
	FPaths::NormalizeFilename(Wanted);
	for (const TSharedRef<FPlugin>& Version : *Versions)
	{
		FString Path = Version->DescriptorPath;
		FPaths::NormalizeFilename(Path);
		if (Path.Equals(Wanted, ESearchCase::CaseSensitive))
		{
			return Version;
		}
	}
	return nullptr;
}

TSharedPtr<FPlugin> FindVersionByReference(const FPluginMap& Plugins, const FPluginReferenceDescriptor& Reference)
{
	const TArray<TSharedRef<FPlugin>>* Versions = Plugins.Find(Reference.Name);
	if (!Versions || Versions->IsEmpty())
	{
		return nullptr;
	}
	if (!Reference.Version.IsSet())
	{
		return Versions->Last();
	}
	for (const TSharedRef<FPlugin>& Version : *Versions)
	{
		if (Version->Descriptor.Version == Reference.Version.GetValue())
		{
			return Version;
		}
	}
	// A requested version that is absent gives null, with no fallback to the current one.
	return nullptr;
}
