// The two manager interfaces alone are enough to use what they hand out: a
// plugin's descriptor, a plugin reference and the current project are complete
// types once "Interfaces/IPluginManager.h" and "Interfaces/IProjectManager.h"
// are included, and nothing else is.

#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

TEST(InterfaceHeaders, TheRecordsTheManagersHandOutAreCompleteThroughTheirInterfaces)
{
	FPluginDescriptor Descriptor;
	Descriptor.Version = 2;
	Descriptor.Plugins.Add(FPluginReferenceDescriptor(TEXT("Dependency"), true));
	EXPECT_EQ(Descriptor.Plugins[0].Name, TEXT("Dependency"));

	const FPluginReferenceDescriptor Reference{TEXT("Foo"), true};
	EXPECT_TRUE(Reference.Enabled);

	FProjectDescriptor Project;
	Project.Plugins.Add(Reference);
	EXPECT_EQ(Project.Plugins.Num(), 1);

	// What a caller reads through the interfaces' results.
	const TSharedPtr<IDiscoveredPlugin> Nothing;
	EXPECT_FALSE(Nothing.IsValid());
	const auto ReadVersion = [](const IDiscoveredPlugin& Plugin) { return Plugin.GetDescriptor().Version; };
	const auto ReadPlugins = [](const IProjectManager& Projects) { return Projects.GetCurrentProject()->Plugins.Num(); };
	static_assert(std::is_same_v<decltype(ReadVersion(std::declval<const IDiscoveredPlugin&>())), int32>);
	static_assert(std::is_same_v<decltype(ReadPlugins(std::declval<const IProjectManager&>())), int32>);
	// The configuration system MergeStagedPluginConfig works on.
	const auto MergeIntoEngine = [](IPluginManager& Plugins, const FString& StagedFile) {
		return Plugins.MergeStagedPluginConfig(*GConfig, *GEngineIni, TEXT("LinuxServer"), *StagedFile);
	};
	static_assert(std::is_same_v<decltype(MergeIntoEngine(std::declval<IPluginManager&>(), FString())), bool>);
}
