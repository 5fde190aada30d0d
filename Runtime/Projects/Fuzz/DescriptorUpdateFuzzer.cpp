// Fuzz target for the in-place update: arbitrary text is taken as the
// existing file, a fixed descriptor is stored into it (UpdateJson) and the
// result written as an update writes it. The text must read back with the
// descriptor's values whatever else the file held, a second update must
// change nothing, and the text must survive the file encoding unchanged.

#include "DescriptorFuzzing.h"

#include "Descriptors/DescriptorJson.h"
#include "Serialization/JsonWriter.h"

using namespace DescriptorFuzzing;

namespace
{
	// Every member set, so that no member the update leaves alone when it is
	// at its default can bring in a value from the file.
	FPluginDescriptor MakeDescriptor()
	{
		FPluginDescriptor Descriptor;
		Descriptor.Version = 7;
		Descriptor.VersionName = TEXT("7.0");
		Descriptor.FriendlyName = TEXT("Fuzzed");
		Descriptor.Description = TEXT("A descriptor stored into arbitrary text \"quoted\"\t\u00e9");
		Descriptor.Category = TEXT("Tests");
		Descriptor.CreatedBy = TEXT("Fuzzer");
		Descriptor.EngineVersion = TEXT("5.1.0");
		Descriptor.SupportedTargetPlatforms = {FString(TEXT("Linux")), FString(TEXT("LinuxServer"))};
		// Holding the header tool's entry, the old flag in a file cannot add one.
		Descriptor.SupportedPrograms = {FString(TEXT("Packager")), FString(TEXT("KarvexHeaderTool"))};
		FModuleDescriptor Core(FName(TEXT("FuzzedCore")), EHostType::Runtime, ELoadingPhase::PreDefault);
		Core.PlatformAllowList = {FString(TEXT("Linux"))};
		Core.TargetDenyList = {EBuildTargetType::Client};
		Core.HasExplicitPlatforms = true;
		FModuleDescriptor Server(FName(TEXT("FuzzedServer")), EHostType::ServerOnly, ELoadingPhase::Default);
		Server.AdditionalDependencies = {FString(TEXT("FuzzedCore"))};
		Descriptor.Modules = {Core, Server};
		Descriptor.LocalizationTargets = {FLocalizationTargetDescriptor(FString(TEXT("Fuzzed")), ELocalizationTargetDescriptorLoadingPolicy::Game)};
		Descriptor.MirelPath = TEXT("Mirel/Fuzzed");
		Descriptor.MirelScope = EMirelScope::PublicAPI;
		Descriptor.bEnableMirelAssetReflection = true;
		Descriptor.EnabledByDefault = EPluginDefaultEnable::Enabled;
		Descriptor.bCanContainContent = true;
		Descriptor.bCanContainMirel = true;
		Descriptor.bNoCode = true;
		Descriptor.bIsBetaVersion = true;
		Descriptor.bInstalled = true;
		Descriptor.bIsHidden = true;
		Descriptor.bExplicitlyLoaded = true;
		Descriptor.PreBuildSteps.CommandsByHostPlatform.Add(FString(TEXT("Linux")), {FString(TEXT("make pre"))});
		Descriptor.PostBuildSteps.CommandsByHostPlatform.Add(FString(TEXT("Linux")), {FString(TEXT("make post")), FString(TEXT("strip"))});
		FPluginReferenceDescriptor Dependency(FString(TEXT("FuzzedDependency")), true);
		Dependency.Optional = true;
		Dependency.PlatformAllowList = {FString(TEXT("Linux"))};
		FPluginReferenceDescriptor Disabled(FString(TEXT("FuzzedOff")), false);
		Descriptor.Plugins = {Dependency, Disabled};
		Descriptor.DisallowedPlugins = {FString(TEXT("Forbidden"))};
		return Descriptor;
	}

	const FPluginDescriptor& Fixed()
	{
		static const FPluginDescriptor Descriptor = MakeDescriptor();
		return Descriptor;
	}

	// The update's write: false when the text would pass the update's budget.
	bool WriteUpdated(const TSharedRef<FJsonObject>& Object, FString& OutText)
	{
		const TSharedRef<FPrettyJsonStringWriter> Writer = CreateStringWriter(&OutText, 0);
		Writer->SetBudget(DescriptorJson::MaxWrittenUnits);
		return FJsonSerializer::WriteObject(Object, Writer);
	}

	// Build steps are merged into the file's object: hosts the descriptor does
	// not list keep their commands, and the file's order stays. Each host of
	// the descriptor must hold exactly its commands.
	void CheckBuildSteps(const FCustomBuildSteps& Expected, const FCustomBuildSteps& Read, const FString& Text)
	{
		for (const auto& Entry : Expected.CommandsByHostPlatform)
		{
			const TArray<FString>* Commands = Read.CommandsByHostPlatform.Find(Entry.Key);
			if (!Commands || Commands->Num() != Entry.Value.Num())
			{
				Fail("build steps of the descriptor are not in the updated text", Text);
			}
			for (int32 Index = 0; Index < Commands->Num(); ++Index)
			{
				if (!Same((*Commands)[Index], Entry.Value[Index]))
				{
					Fail("a build step changed in the updated text", Text);
				}
			}
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(DecodeInput(Data, Size));
	if (!Object)
	{
		return 0;
	}
	Fixed().UpdateJson(*Object);
	FString Updated;
	if (!WriteUpdated(Object.ToSharedRef(), Updated))
	{
		// Too deep to write within budget: the update fails and writes nothing.
		return 0;
	}

	FPluginDescriptor Read;
	FText FailReason;
	if (!Read.Read(Updated, &FailReason))
	{
		Fail("updated text does not read", FailReason.ToString() + TEXT("\n") + Updated);
	}
	CheckBuildSteps(Fixed().PreBuildSteps, Read.PreBuildSteps, Updated);
	CheckBuildSteps(Fixed().PostBuildSteps, Read.PostBuildSteps, Updated);
	Read.PreBuildSteps = Fixed().PreBuildSteps;
	Read.PostBuildSteps = Fixed().PostBuildSteps;
	if (!Same(WrittenText(Read), WrittenText(Fixed())))
	{
		Fail("updated text reads back with other values", Updated + TEXT("\n----\n") + WrittenText(Read));
	}

	const TSharedPtr<FJsonObject> Again = ParseObject(Updated);
	if (!Again)
	{
		Fail("updated text does not parse", Updated);
	}
	Fixed().UpdateJson(*Again);
	FString UpdatedTwice;
	if (!WriteUpdated(Again.ToSharedRef(), UpdatedTwice) || !Same(UpdatedTwice, Updated))
	{
		Fail("a second update changed the text", Updated + TEXT("\n----\n") + UpdatedTwice);
	}

	// Saved with the automatic encoding and loaded again, the text is the same.
	const TArray<uint8> Bytes = FFileHelper::EncodeString(Updated, FFileHelper::EEncodingOptions::AutoDetect);
	if (!Same(FFileHelper::BytesToString(Bytes.GetData(), Bytes.Num()), Updated))
	{
		Fail("the saved encoding does not give the text back", Updated);
	}
	return 0;
}
