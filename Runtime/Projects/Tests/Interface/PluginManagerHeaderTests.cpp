// The plugin manager's own header is enough to make and file the plugin objects
// it holds: FPlugin is complete once "PluginManager.h" is included, and
// nothing else is.

#include "PluginManager.h"

#include <gtest/gtest.h>

TEST(InterfaceHeaders, ThePluginManagerHeaderBringsThePluginObject)
{
	FPluginDescriptor Descriptor;
	const TSharedRef<FPlugin> Plugin = MakeShared<FPlugin>(TEXT("D/Foo/Foo.kplugin"), Descriptor, EPluginType::Engine);
	EXPECT_EQ(Plugin->GetName(), TEXT("Foo"));
	EXPECT_EQ(Plugin->GetOrigin(), EPluginOrigin::Engine);

	FPluginManager::FPluginMap Versions;
	Versions.Add(Plugin->Name, TArray<TSharedRef<FPlugin>>{Plugin});
	EXPECT_EQ(FPluginManager::PromotePluginVersion(Versions, Plugin), Plugin);
}
