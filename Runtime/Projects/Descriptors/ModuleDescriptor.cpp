/*
 * Reads module entries from JSON, stores them back, and decides which modules a build compiles and
 * loads. The Read and ReadArray overloads end in ReadFields, which checks name, type and phase
 * before it reads the lists; UpdateJson stores the same members, and UpdateArray merges records
 * into an existing array through it. IsCompiledInConfiguration applies the lists and the host type
 * to a given target, IsCompiledInCurrentConfiguration feeds it the running build's values, and
 * IsLoadedInCurrentConfiguration narrows that answer. LoadModulesForPhase goes by the load test,
 * CheckModuleCompatibility by the compile test.
 */
#include "Descriptors/ModuleDescriptor.h"

#include "Descriptors/BuildSettings.h"
#include "Descriptors/DescriptorJson.h"
#include "Descriptors/DescriptorUpdate.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformMisc.h"
#include "Misc/App.h"
#include "Misc/CoreGlobals.h"
#include "Misc/SlowTask.h"
#include "Serialization/JsonSerializer.h"

using DescriptorJson::FMessage;

namespace
{
	// Every message of this record (namespace "ModuleDescriptor").
	const FMessage ModuleWithoutAName{TEXT("ModuleDescriptor"), TEXT("ModuleWithoutAName"),
		TEXT("Found a 'Module' entry with a missing 'Name' field")};
	const FMessage ModuleWithoutAType{TEXT("ModuleDescriptor"), TEXT("ModuleWithoutAType"),
		TEXT("Found Module entry '{0}' with a missing 'Type' field")};
	// {0} is the module's name and {1} the rejected text, in the order ReadFields passes them; the
	// same holds for the loading phase message.
	const FMessage ModuleWithInvalidType{TEXT("ModuleDescriptor"), TEXT("ModuleWithInvalidType"),
		TEXT("Module entry '{0}' specified an unrecognized module Type '{1}'")};
	const FMessage ModuleWithInvalidLoadingPhase{TEXT("ModuleDescriptor"), TEXT("ModuleWithInvalidLoadingPhase"),
		TEXT("Module entry '{0}' specified an unrecognized module LoadingPhase '{1}'")};
	// Here {0} is the text as it stands in the file, because the check runs before Name is set.
	const FMessage ModuleWithInvalidName{TEXT("ModuleDescriptor"), TEXT("ModuleWithInvalidName"),
		TEXT("Module entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)")};
	// The text names 'Modules' whatever key the array was read from.
	const FMessage ModuleWithInvalidModulesArray{TEXT("ModuleDescriptor"), TEXT("ModuleWithInvalidModulesArray"),
		TEXT("The 'Modules' array has invalid contents and was not able to be loaded.")};

	// Every member this record reads.
	constexpr DescriptorJson::TFieldTable ModuleFields{
		TEXT("Name"), TEXT("Type"), TEXT("LoadingPhase"), TEXT("PlatformAllowList"), TEXT("WhitelistPlatforms"),
		TEXT("PlatformDenyList"), TEXT("BlacklistPlatforms"), TEXT("HasExplicitPlatforms"), TEXT("TargetAllowList"),
		TEXT("WhitelistTargets"), TEXT("TargetDenyList"), TEXT("BlacklistTargets"), TEXT("TargetConfigurationAllowList"),
		TEXT("WhitelistTargetConfigurations"), TEXT("TargetConfigurationDenyList"), TEXT("BlacklistTargetConfigurations"),
		TEXT("ProgramAllowList"), TEXT("WhitelistPrograms"), TEXT("ProgramDenyList"), TEXT("BlacklistPrograms"),
		TEXT("AdditionalDependencies")
	};

	// This and UpdateModuleJson are free functions so that UpdateArray can bind them with
	// CreateStatic.
	FString GetModuleName(const FModuleDescriptor& Module)
	{
		return Module.Name.ToString();
	}

	void UpdateModuleJson(const FModuleDescriptor& Module, FJsonObject& Object)
	{
		Module.UpdateJson(Object);
	}
}

// The phase given here matters to ReadFields, which leaves it alone when an entry states none.
// ReadArrayOf passes Default for that reason.
FModuleDescriptor::FModuleDescriptor(FName InName, EHostType::Type InType, ELoadingPhase::Type InLoadingPhase)
	: Name(InName)
	, Type(InType)
	, LoadingPhase(InLoadingPhase)
{
}

// The caller's object stays intact: with false for bTakeTexts, strings are copied out of it.
bool FModuleDescriptor::Read(const FJsonObject& Object, FText* OutFailureText)
{
	return ReadFields(Object, OutFailureText, false);
}

// Serves tree and flat objects alike. Each failure returns before the lists are read, and what was
// set until then stays: an unknown type leaves Type at Max. The record must therefore be dropped
// after false, as ReadArrayOf does.
template <typename ObjectType>
bool FModuleDescriptor::ReadFields(const ObjectType& Object, FText* OutFailureText, bool bTakeTexts)
{
	const DescriptorJson::TFields<ModuleFields, ObjectType> Fields(Object);

	// The name, type and phase are only looked at: their texts are read
	// where the tree keeps them.
	FString Scratch;

	// Only a JSON string counts as a name; an empty one gives the empty name.
	const FString* NameText = DescriptorJson::ReadStringView(Fields[TEXT("Name")], Scratch);
	if (!NameText)
	{
		return DescriptorJson::Fail(OutFailureText, ModuleWithoutAName);
	}
	// The name becomes the library's file name: "/" or ".." in it would load
	// a library from outside the plugin's binaries folder.
	if (!DescriptorJson::IsPlainName(*NameText))
	{
		return DescriptorJson::Fail(OutFailureText, ModuleWithInvalidName, FText::FromString(*NameText));
	}
	// Stored before the next read, which gets the same Scratch and may overwrite the text NameText
	// points to. The messages below quote Name for this reason.
	Name = FName(*NameText);

	const FString* TypeText = DescriptorJson::ReadStringView(Fields[TEXT("Type")], Scratch);
	// Unlike the phase, the type is required: there is no fallback, even though ReadArrayOf
	// creates its records as Runtime.
	if (!TypeText)
	{
		return DescriptorJson::Fail(OutFailureText, ModuleWithoutAType, FText::FromName(Name));
	}
	Type = EHostType::FromString(**TypeText);
	if (Type == EHostType::Max)
	{
		return DescriptorJson::Fail(OutFailureText, ModuleWithInvalidType, FText::FromName(Name), FText::FromString(*TypeText));
	}

	// Optional: anything but a string leaves the phase the record was made with.
	if (const FString* LoadingPhaseText = DescriptorJson::ReadStringView(Fields[TEXT("LoadingPhase")], Scratch))
	{
		LoadingPhase = ELoadingPhase::FromString(**LoadingPhaseText);
		// A phase that is present but unknown fails the module rather than falling back.
		// "postdefault" is read as PostDefault, "Post" gives Max and is refused.
		if (LoadingPhase == ELoadingPhase::Max)
		{
			return DescriptorJson::Fail(OutFailureText, ModuleWithInvalidLoadingPhase, FText::FromName(Name),
				FText::FromString(*LoadingPhaseText));
		}
	}

	// From here on no result is checked, so a malformed list or flag does not fail the module. The
	// first key is the one UpdateJson writes, the second an alternative that it removes.
	DescriptorJson::ReadStringList(Fields[TEXT("PlatformAllowList")], Fields[TEXT("WhitelistPlatforms")], PlatformAllowList, bTakeTexts);
	DescriptorJson::ReadStringList(Fields[TEXT("PlatformDenyList")], Fields[TEXT("BlacklistPlatforms")], PlatformDenyList, bTakeTexts);
	DescriptorJson::ReadBoolValue(Fields[TEXT("HasExplicitPlatforms")], HasExplicitPlatforms);
	DescriptorJson::ReadTargetTypeList(Fields[TEXT("TargetAllowList")], Fields[TEXT("WhitelistTargets")], TargetAllowList);
	DescriptorJson::ReadTargetTypeList(Fields[TEXT("TargetDenyList")], Fields[TEXT("BlacklistTargets")], TargetDenyList);
	DescriptorJson::ReadConfigurationList(Fields[TEXT("TargetConfigurationAllowList")], Fields[TEXT("WhitelistTargetConfigurations")],
		TargetConfigurationAllowList);
	DescriptorJson::ReadConfigurationList(Fields[TEXT("TargetConfigurationDenyList")], Fields[TEXT("BlacklistTargetConfigurations")],
		TargetConfigurationDenyList);
	DescriptorJson::ReadStringList(Fields[TEXT("ProgramAllowList")], Fields[TEXT("WhitelistPrograms")], ProgramAllowList, bTakeTexts);
	DescriptorJson::ReadStringList(Fields[TEXT("ProgramDenyList")], Fields[TEXT("BlacklistPrograms")], ProgramDenyList, bTakeTexts);
	// This list has no second key, so an empty field takes its place.
	DescriptorJson::ReadStringList(Fields[TEXT("AdditionalDependencies")], {}, AdditionalDependencies, bTakeTexts);
	return true;
}

bool FModuleDescriptor::Read(const FJsonObject& Object, FText& OutFailureText)
{
	return Read(Object, &OutFailureText);
}

// An absent key reaches the next overload as null, which counts as an empty list and not as a
// failure.
bool FModuleDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText)
{
	return ReadArray(DescriptorJson::FindField(Object, Name), OutModules, OutFailureText);
}

bool FModuleDescriptor::ReadArray(const FJsonValue* Array, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText, bool bTakeTexts)
{
	return ReadArrayOf(Array, OutModules, OutFailureText, bTakeTexts);
}

// The unnamed flag is ignored and false passed on, as texts of a flat document are copied in
// either case.
bool FModuleDescriptor::ReadArray(FJsonFlatValue Array, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText, bool)
{
	return ReadArrayOf(Array, OutModules, OutFailureText, false);
}

template <typename ValueType>
bool FModuleDescriptor::ReadArrayOf(ValueType Array, TArray<FModuleDescriptor>& OutModules, FText* OutFailureText, bool bTakeTexts)
{
	using FSource = DescriptorJson::TJsonSource<ValueType>;
	typename FSource::FItems Values;
	// No array means no modules, which is valid, and OutModules stays as it was.
	if (!DescriptorJson::TryGetItems(Array, Values))
	{
		return true;
	}
	// Makes room for the records already present plus one for each element, so the loop does not
	// reallocate. Failed elements merely leave spare room.
	OutModules.Reserve(OutModules.Num() + Values.Num());

	// Every element is tried, so one bad entry does not hide the good ones.
	bool bResult = true;
	for (int32 Item = 0; Item < Values.Num(); ++Item)
	{
		typename FSource::FObjectHandle Entry{};
		if (!DescriptorJson::TryGetObject(Values[Item], Entry))
		{
			// Fails the call as a whole but goes on with the next element. Given an object, a
			// string and an object, both objects can still be appended while the result is false.
			bResult = DescriptorJson::Fail(OutFailureText, ModuleWithInvalidModulesArray);
			continue;
		}
		// Read where it is kept (the room is there): a module that fails is taken off again.
		FModuleDescriptor& Module = OutModules.Emplace_GetRef(NAME_None, EHostType::Runtime, ELoadingPhase::Default);
		if (!Module.ReadFields(FSource::ObjectOf(Entry), OutFailureText, bTakeTexts))
		{
			// Takes off just the record added above, so those from before the call and the good
			// ones of this call keep their places.
			OutModules.RemoveAt(OutModules.Num() - 1);
			bResult = false;
		}
	}
	return bResult;
}

bool FModuleDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FModuleDescriptor>& OutModules, FText& OutFailureText)
{
	return ReadArray(Object, Name, OutModules, &OutFailureText);
}

// The counterpart of ReadFields: a member added to one has to be added to the other, or it is lost
// when a descriptor is saved. Keys not named here are left alone, since Object may be an entry of
// an existing file.
void FModuleDescriptor::UpdateJson(FJsonObject& Object) const
{
	Object.SetStringField(TEXT("Name"), Name.ToString());
	Object.SetStringField(TEXT("Type"), DescriptorJson::EnumText(EHostType::ToString(Type)));
	// Written also for the default phase, so the file states it.
	Object.SetStringField(TEXT("LoadingPhase"), DescriptorJson::EnumText(ELoadingPhase::ToString(LoadingPhase)));
	// The object may still hold a list from an earlier save, so a list that is now empty has to
	// remove its key, not just skip writing it.
	DescriptorJson::SetStringListOrRemove(Object, TEXT("PlatformAllowList"), PlatformAllowList);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("PlatformDenyList"), PlatformDenyList);
	DescriptorJson::SetTargetTypeListOrRemove(Object, TEXT("TargetAllowList"), TargetAllowList);
	DescriptorJson::SetTargetTypeListOrRemove(Object, TEXT("TargetDenyList"), TargetDenyList);
	DescriptorJson::SetConfigurationListOrRemove(Object, TEXT("TargetConfigurationAllowList"), TargetConfigurationAllowList);
	DescriptorJson::SetConfigurationListOrRemove(Object, TEXT("TargetConfigurationDenyList"), TargetConfigurationDenyList);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("ProgramAllowList"), ProgramAllowList);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("ProgramDenyList"), ProgramDenyList);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("AdditionalDependencies"), AdditionalDependencies);
	DescriptorJson::SetTrueOrRemove(Object, TEXT("HasExplicitPlatforms"), HasExplicitPlatforms);

	// The lists above now stand under their current keys only.
	Object.RemoveField(TEXT("WhitelistPlatforms"));
	// The eight removals match the eight lists that ReadFields looks up under two keys. One left
	// out would stay in the file next to the current key, and the two could then disagree.
	Object.RemoveField(TEXT("BlacklistPlatforms"));
	Object.RemoveField(TEXT("WhitelistTargets"));
	Object.RemoveField(TEXT("BlacklistTargets"));
	Object.RemoveField(TEXT("WhitelistTargetConfigurations"));
	Object.RemoveField(TEXT("BlacklistTargetConfigurations"));
	Object.RemoveField(TEXT("WhitelistPrograms"));
	Object.RemoveField(TEXT("BlacklistPrograms"));
}

void FModuleDescriptor::Write(FPrettyJsonWriter& Writer) const
{
	DescriptorJson::WriteRecord(*this, Writer);
}

void FModuleDescriptor::WriteArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FModuleDescriptor>& Modules)
{
	DescriptorJson::WriteRecordArray(Writer, Name, Modules);
}

// GetModuleName and GetDescriptorEntryName supply the two names that are compared, ignoring case.
// UpdateModuleJson then fills matched entries and new ones alike, so both kinds are written by
// UpdateJson.
void FModuleDescriptor::UpdateArray(FJsonObject& Object, const TCHAR* Name, const TArray<FModuleDescriptor>& Modules)
{
	UpdateDescriptorArray<FModuleDescriptor>(Object, Name, Modules,
		TGetDescriptorName<FModuleDescriptor>::CreateStatic(&GetModuleName),
		FGetDescriptorJsonName::CreateStatic(&GetDescriptorEntryName),
		TUpdateDescriptorJson<FModuleDescriptor>::CreateStatic(&UpdateModuleJson));
}

// Runs through platform, target type, configuration, program lists and host type in this order,
// and the first refusal decides. Passing an allow list is not enough on its own, except for the
// program list, which settles the answer.
bool FModuleDescriptor::IsCompiledInConfiguration(const FString& Platform, EBuildConfiguration Configuration, const FString& TargetName,
	EBuildTargetType TargetType, bool bBuildDeveloperTools, bool bBuildRequiresCookedData) const
{
	// Platform lists compare ignoring case (FString equality); the enumerations by value.
	if ((HasExplicitPlatforms || !PlatformAllowList.IsEmpty()) && !PlatformAllowList.Contains(Platform))
	{
		// With HasExplicitPlatforms set, an empty allow list means no platform at all; without the
		// flag it means no restriction.
		return false;
	}
	// Checked after the allow list, so a platform on both lists is refused. Target types and
	// configurations below follow the same rule.
	if (PlatformDenyList.Contains(Platform))
	{
		return false;
	}
	if (!TargetAllowList.IsEmpty() && !TargetAllowList.Contains(TargetType))
	{
		return false;
	}
	if (TargetDenyList.Contains(TargetType))
	{
		return false;
	}
	if (!TargetConfigurationAllowList.IsEmpty() && !TargetConfigurationAllowList.Contains(Configuration))
	{
		return false;
	}
	if (TargetConfigurationDenyList.Contains(Configuration))
	{
		return false;
	}

	// A program that lists itself takes the module whatever its host type.
	if (TargetType == EBuildTargetType::Program)
	{
		if (!ProgramAllowList.IsEmpty())
		{
			// Final in both directions: a listed program takes even an Editor module, and an
			// unlisted one is refused even a Program module. The deny list is not looked at when
			// this list has entries.
			return ProgramAllowList.Contains(TargetName);
		}
		// A program that is not denied gains nothing by it and still has to pass the host type
		// below.
		if (ProgramDenyList.Contains(TargetName))
		{
			return false;
		}
	}

	const bool bIsEditor = TargetType == EBuildTargetType::Editor;
	const bool bIsProgram = TargetType == EBuildTargetType::Program;
	switch (Type)
	{
	case EHostType::Runtime:
	case EHostType::RuntimeNoCommandlet:
		return !bIsProgram;
	case EHostType::RuntimeAndProgram:
		return true;
	case EHostType::CookedOnly:
		// Depends on the data alone: target types, programs included, make no difference here or
		// for UncookedOnly.
		return bBuildRequiresCookedData;
	case EHostType::UncookedOnly:
		return !bBuildRequiresCookedData;
	case EHostType::Developer:
		// Developer tools are not asked for here; IsLoadedInCurrentConfiguration adds that
		// condition.
		return bIsEditor || bIsProgram;
	case EHostType::DeveloperTool:
		return bBuildDeveloperTools;
	case EHostType::Editor:
	case EHostType::EditorNoCommandlet:
		return bIsEditor;
	case EHostType::EditorAndProgram:
		return bIsEditor || bIsProgram;
	case EHostType::Program:
		return bIsProgram;
	case EHostType::ServerOnly:
		// Refuses just clients and programs, so an editor target compiles the module too.
		return TargetType != EBuildTargetType::Client && !bIsProgram;
	case EHostType::ClientOnly:
	case EHostType::ClientOnlyNoCommandlet:
		return TargetType != EBuildTargetType::Server && !bIsProgram;
	case EHostType::Max:
		break;
	}
	// Reached for Max or a value outside the enumeration, so a record without a valid type is
	// compiled nowhere.
	return false;
}

// Asks the general test about the running program itself: platform, configuration and target type
// come from the engine, the rest from the build settings.
bool FModuleDescriptor::IsCompiledInCurrentConfiguration() const
{
	return IsCompiledInConfiguration(FGenericPlatformMisc::GetKBTPlatform(), FApp::GetBuildConfiguration(), ProjectsBuildSettings::TargetName,
		FApp::GetBuildTargetType(), ProjectsBuildSettings::bBuildDeveloperTools, ProjectsBuildSettings::bRequiresCookedData);
}

// Starts from the compile test, so the platform, target and configuration lists need no second
// look, and then applies conditions of loading such as a running commandlet.
bool FModuleDescriptor::IsLoadedInCurrentConfiguration() const
{
	using namespace ProjectsBuildSettings;

	if (!IsCompiledInCurrentConfiguration())
	{
		return false;
	}

	if (FApp::GetBuildTargetType() == EBuildTargetType::Program)
	{
		if (!ProgramAllowList.IsEmpty())
		{
			// The compile test has already accepted this program by name. Returning here keeps the
			// switch from undoing that: an Editor module listed for a program would otherwise be
			// refused for lack of an editor.
			return ProgramAllowList.Contains(FString(TargetName));
		}
		if (ProgramDenyList.Contains(FString(TargetName)))
		{
			return false;
		}
	}

	// The kind of process is fixed by the build; only the commandlet flag varies at run time.
	switch (Type)
	{
	case EHostType::Runtime:
		return !bIsProgram;
	case EHostType::RuntimeNoCommandlet:
		// While a commandlet runs, such a module counts as compiled but not as loaded, so
		// CheckModuleCompatibility still examines it.
		return !bIsProgram && !IsRunningCommandlet();
	case EHostType::RuntimeAndProgram:
		return true;
	case EHostType::CookedOnly:
		return bRequiresCookedData;
	case EHostType::UncookedOnly:
		return !bRequiresCookedData;
	case EHostType::Developer:
		// Stricter than the compile test: an editor built without developer tools passes there and
		// is refused here.
		return bBuildDeveloperTools && (bWithEditor || bIsProgram);
	case EHostType::DeveloperTool:
		return bBuildDeveloperTools;
	case EHostType::Editor:
		return bWithEditor;
	case EHostType::EditorNoCommandlet:
		return bWithEditor && !IsRunningCommandlet();
	case EHostType::EditorAndProgram:
		return bWithEditor || bIsProgram;
	case EHostType::Program:
		return bIsProgram;
	case EHostType::ServerOnly:
		// No test for programs is needed: one without an allow list was refused by the compile
		// test, and one with a list has returned above.
		return !bIsClientOnly;
	case EHostType::ClientOnly:
		return !bIsServerOnly;
	case EHostType::ClientOnlyNoCommandlet:
		return !bIsServerOnly && !IsRunningCommandlet();
	case EHostType::Max:
		break;
	}
	return false;
}

// Goes through the list in order and loads the modules of one phase. A module that fails is
// recorded and the rest are still tried, so the caller learns of failures from ModuleLoadErrors
// alone.
void FModuleDescriptor::LoadModulesForPhase(ELoadingPhase::Type Phase, const TArray<FModuleDescriptor>& Modules,
	TMap<FName, EModuleLoadResult>& ModuleLoadErrors)
{
	// The total equals the number of modules, matching the step of 1.0 each of them takes below:
	// four modules make four steps, however many get loaded.
	FSlowTask SlowTask(static_cast<float>(Modules.Num()), FText(), true, GWarn);
	SlowTask.Initialize();
	for (const FModuleDescriptor& Module : Modules)
	{
		// One frame per module, also for those skipped, so progress is even.
		SlowTask.EnterProgressFrame(1.0f, FText());

		FModuleManager& ModuleManager = FModuleManager::Get();
		// Asked anew for each module, so one that was loaded in the meantime, perhaps by an
		// earlier module of this list, is not loaded again.
		if (ModuleManager.IsModuleLoaded(Module.Name) || Module.LoadingPhase != Phase || !Module.IsLoadedInCurrentConfiguration())
		{
			continue;
		}

		EModuleLoadResult FailureReason = EModuleLoadResult::Success;
		if (ModuleManager.LoadModuleWithFailureReason(Module.Name, FailureReason, ELoadModuleFlags::None) == nullptr)
		{
			// Keyed by name and never cleared here, so results of several phases can gather in one
			// map; a later failure of the same name replaces the earlier reason.
			ModuleLoadErrors.Add(Module.Name, FailureReason);
		}
	}
	// Pairs with Initialize. Skipped modules use continue and not return, so that this call is
	// reached.
	SlowTask.Destroy();
}

// Appends the names of outdated modules and returns true when it found none. OutIncompatibleFiles
// is not emptied first, so the result, not the array's size, tells about this call.
bool FModuleDescriptor::CheckModuleCompatibility(const TArray<FModuleDescriptor>& Modules, TArray<FString>& OutIncompatibleFiles)
{
	bool bResult = true;
	for (const FModuleDescriptor& Module : Modules)
	{
		// Modules this build does not compile are passed over before the module manager is asked
		// about them. The loop goes on after a mismatch, so that one call reports all of them.
		if (Module.IsCompiledInCurrentConfiguration() && !FModuleManager::Get().IsModuleUpToDate(Module.Name))
		{
			OutIncompatibleFiles.Add(Module.Name.ToString());
			bResult = false;
		}
	}
	return bResult;
}
