/*
 * Reads localization targets from JSON, stores them back and decides whether this build loads
 * their text. The Read overloads lead to ReadFields and the ReadArray overloads to ReadArrayOf,
 * which runs ReadFields on each object element and keeps the records that pass. Tree and flat
 * documents share this code through templates. UpdateJson stores the same two members that
 * ReadFields reads, and UpdateArray reaches it through a delegate when it merges records into an
 * existing array. ShouldLoadLocalizationTarget depends on the policy and on a build setting, not
 * on the running process.
 */
#include "Descriptors/LocalizationTargetDescriptor.h"

#include "Descriptors/BuildSettings.h"
#include "Descriptors/DescriptorJson.h"
#include "Descriptors/DescriptorUpdate.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"

#include <iterator>

using DescriptorJson::FMessage;

namespace
{
	// The names of the loading policies, in the order of their values.
	constexpr DescriptorJson::TEnumNames LoadingPolicyNames{
		TEXT("Never"), TEXT("Always"), TEXT("Editor"), TEXT("Game"), TEXT("PropertyNames"), TEXT("ToolTips")
	};
	// Six names against a Max of 6: a policy added without a name stops the build here.
	static_assert(static_cast<int32>(std::size(LoadingPolicyNames.Names)) == ELocalizationTargetDescriptorLoadingPolicy::Max,
		"a name for every value");

	// Every message of this record (namespace "LocalizationDescriptor").
	const FMessage TargetWithoutAName{TEXT("LocalizationDescriptor"), TEXT("TargetWithoutAName"),
		TEXT("Found a 'Localization Target' entry with a missing 'Name' field")};
	// ReadFields passes the arguments in this order: {0} is the target's name, {1} the policy text
	// that was not recognized.
	const FMessage TargetWithInvalidLoadingPolicy{TEXT("LocalizationDescriptor"), TEXT("TargetWithInvalidLoadingPolicy"),
		TEXT("Localization Target entry '{0}' specified an unrecognized target LoadingPolicy '{1}'")};
	const FMessage TargetWithInvalidName{TEXT("LocalizationDescriptor"), TEXT("TargetWithInvalidName"),
		TEXT("Localization Target entry '{0}' has a name that is not a plain name (only letters, digits and underscores are allowed)")};
	// Takes no argument, because an element that is not an object has no name to quote.
	const FMessage TargetWithInvalidTargetsArray{TEXT("LocalizationDescriptor"), TEXT("TargetWithInvalidTargetsArray"),
		TEXT("The 'Localization Targets' array has invalid contents and was not able to be loaded.")};

	// Every member this record reads.
	constexpr DescriptorJson::TFieldTable LocalizationTargetFields{
		TEXT("Name"), TEXT("LoadingPolicy")
	};

	// A free function, since UpdateArray binds its delegates with CreateStatic.
	FString GetTargetName(const FLocalizationTargetDescriptor& Target)
	{
		return Target.Name;
	}

	void UpdateTargetJson(const FLocalizationTargetDescriptor& Target, FJsonObject& Object)
	{
		Target.UpdateJson(Object);
	}
}

ELocalizationTargetDescriptorLoadingPolicy::Type ELocalizationTargetDescriptorLoadingPolicy::FromString(const TCHAR* Text)
{
	return DescriptorJson::ParseEnumName<Type>(Text, LoadingPolicyNames);
}

const TCHAR* ELocalizationTargetDescriptorLoadingPolicy::ToString(Type Value)
{
	return DescriptorJson::EnumName(Value, LoadingPolicyNames);
}

FLocalizationTargetDescriptor::FLocalizationTargetDescriptor(FString InName, ELocalizationTargetDescriptorLoadingPolicy::Type InLoadingPolicy)
	: Name(std::move(InName))
	, LoadingPolicy(InLoadingPolicy)
{
}

// Passes false for bTakeTexts: the object belongs to the caller and must keep its strings.
bool FLocalizationTargetDescriptor::Read(const FJsonObject& Object, FText* OutFailureText)
{
	return ReadFields(Object, OutFailureText, false);
}

// Checks the name first, because the policy message quotes it. A failure leaves the record partly
// filled, for instance with the rejected name or with the policy Max, so the record must not be
// used after false.
template <typename ObjectType>
bool FLocalizationTargetDescriptor::ReadFields(const ObjectType& Object, FText* OutFailureText, bool bTakeTexts)
{
	const DescriptorJson::TFields<LocalizationTargetFields, ObjectType> Fields(Object);

	// Only a JSON string counts as a name.
	if (!DescriptorJson::ReadStringValue(Fields[TEXT("Name")], Name, bTakeTexts))
	{
		return DescriptorJson::Fail(OutFailureText, TargetWithoutAName);
	}
	// The name is a folder below the plugin's localization folder, announced
	// to the localization manager: it must not lead anywhere else.
	if (!DescriptorJson::IsPlainName(Name))
	{
		return DescriptorJson::Fail(OutFailureText, TargetWithInvalidName, FText::FromString(Name));
	}

	// Optional: anything but a string leaves the policy the record was made with.
	FString Scratch;
	// The returned pointer may refer to Scratch, which is therefore declared outside the condition
	// and outlives the message built below.
	if (const FString* PolicyText = DescriptorJson::ReadStringView(Fields[TEXT("LoadingPolicy")], Scratch))
	{
		LoadingPolicy = ELocalizationTargetDescriptorLoadingPolicy::FromString(**PolicyText);
		// "editor" is accepted as Editor, since case is ignored, while "Edit" gives Max and fails
		// the entry. A misspelled policy is thus an error, whereas an absent one is not.
		if (LoadingPolicy == ELocalizationTargetDescriptorLoadingPolicy::Max)
		{
			return DescriptorJson::Fail(OutFailureText, TargetWithInvalidLoadingPolicy, FText::FromString(Name), FText::FromString(*PolicyText));
		}
	}
	return true;
}

bool FLocalizationTargetDescriptor::Read(const FJsonObject& Object, FText& OutFailureText)
{
	return Read(Object, &OutFailureText);
}

// Looks the member up and passes on the result, so an absent key arrives as null in the overload
// for a found array.
bool FLocalizationTargetDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FLocalizationTargetDescriptor>& OutTargets,
	FText* OutFailureText)
{
	return ReadArray(DescriptorJson::FindField(Object, Name), OutTargets, OutFailureText);
}

bool FLocalizationTargetDescriptor::ReadArray(const FJsonValue* Array, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText,
	bool bTakeTexts)
{
	return ReadArrayOf(Array, OutTargets, OutFailureText, bTakeTexts);
}

// The last parameter is unnamed because it has no effect here; false goes on in its place.
bool FLocalizationTargetDescriptor::ReadArray(FJsonFlatValue Array, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText, bool)
{
	return ReadArrayOf(Array, OutTargets, OutFailureText, false);
}

template <typename ValueType>
bool FLocalizationTargetDescriptor::ReadArrayOf(ValueType Array, TArray<FLocalizationTargetDescriptor>& OutTargets, FText* OutFailureText, bool bTakeTexts)
{
	using FSource = DescriptorJson::TJsonSource<ValueType>;
	typename FSource::FItems Values;
	// Not an error: a plugin without this array has no localization targets.
	if (!DescriptorJson::TryGetItems(Array, Values))
	{
		return true;
	}
	OutTargets.Reserve(OutTargets.Num() + Values.Num());

	// Every element is tried, so one bad entry does not hide the good ones.
	bool bResult = true;
	// With a good object, the number 5 and another good object, two records are appended and the
	// result is false. Nothing after a failure sets the result back to true.
	for (int32 Item = 0; Item < Values.Num(); ++Item)
	{
		typename FSource::FObjectHandle Entry{};
		if (!DescriptorJson::TryGetObject(Values[Item], Entry))
		{
			bResult = DescriptorJson::Fail(OutFailureText, TargetWithInvalidTargetsArray);
			continue;
		}
		// Never is the policy an entry ends up with when it has no "LoadingPolicy" string.
		FLocalizationTargetDescriptor Target(FString(), ELocalizationTargetDescriptorLoadingPolicy::Never);
		if (Target.ReadFields(FSource::ObjectOf(Entry), OutFailureText, bTakeTexts))
		{
			// Moved into the output after ReadFields has succeeded, so a half-read record does not
			// get there.
			OutTargets.Add(std::move(Target));
		}
		else
		{
			bResult = false;
		}
	}
	return bResult;
}

bool FLocalizationTargetDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FLocalizationTargetDescriptor>& OutTargets,
	FText& OutFailureText)
{
	return ReadArray(Object, Name, OutTargets, &OutFailureText);
}

void FLocalizationTargetDescriptor::UpdateJson(FJsonObject& Object) const
{
	Object.SetStringField(TEXT("Name"), Name);
	// Written also for Never, so the file states the policy.
	Object.SetStringField(TEXT("LoadingPolicy"), DescriptorJson::EnumText(ELocalizationTargetDescriptorLoadingPolicy::ToString(LoadingPolicy)));
}

void FLocalizationTargetDescriptor::Write(FPrettyJsonWriter& Writer) const
{
	DescriptorJson::WriteRecord(*this, Writer);
}

void FLocalizationTargetDescriptor::WriteArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FLocalizationTargetDescriptor>& Targets)
{
	DescriptorJson::WriteRecordArray(Writer, Name, Targets);
}

// With entries "Main" and "Extra" in the file and records "Extra" and "Tools", "Extra" is updated
// with its other keys kept, "Main" is dropped and "Tools" is appended.
void FLocalizationTargetDescriptor::UpdateArray(FJsonObject& Object, const TCHAR* Name, const TArray<FLocalizationTargetDescriptor>& Targets)
{
	UpdateDescriptorArray<FLocalizationTargetDescriptor>(Object, Name, Targets,
		TGetDescriptorName<FLocalizationTargetDescriptor>::CreateStatic(&GetTargetName),
		FGetDescriptorJsonName::CreateStatic(&GetDescriptorEntryName),
		TUpdateDescriptorJson<FLocalizationTargetDescriptor>::CreateStatic(&UpdateTargetJson));
}

bool FLocalizationTargetDescriptor::ShouldLoadLocalizationTarget() const
{
	using namespace ProjectsBuildSettings;

	switch (LoadingPolicy)
	{
	case ELocalizationTargetDescriptorLoadingPolicy::Never:
		return false;
	case ELocalizationTargetDescriptorLoadingPolicy::Always:
		return true;
	// These three policies give the same answer here; what sets property names and tool tips apart
	// from Editor is not decided in this method.
	case ELocalizationTargetDescriptorLoadingPolicy::Editor:
	case ELocalizationTargetDescriptorLoadingPolicy::PropertyNames:
	case ELocalizationTargetDescriptorLoadingPolicy::ToolTips:
		return bWithEditor;
	case ELocalizationTargetDescriptorLoadingPolicy::Game:
		// Every target without the editor runs the game.
		return !bWithEditor;
	// Listed without a default label, so that a compiler that warns about unhandled enumerators
	// points here when a policy is added. Max and values outside the enumeration load nothing.
	case ELocalizationTargetDescriptorLoadingPolicy::Max:
		break;
	}
	return false;
}
