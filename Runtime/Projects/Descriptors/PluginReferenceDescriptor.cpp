/*
 * Reads, stores and evaluates requests to enable or disable a plugin. The Read overloads lead to
 * ReadFields and the ReadArray overloads to ReadArrayOf, which runs ReadFields on each object of a
 * list; both are templates, so tree and flat JSON follow the same rules. UpdateJson goes the other
 * way and brings an existing object in line with the record, also on behalf of UpdateArray. The
 * query methods at the end only look at the flags and lists that a read or the caller has filled
 * in.
 */
#include "Descriptors/PluginReferenceDescriptor.h"

#include "Descriptors/DescriptorJson.h"
#include "Descriptors/DescriptorUpdate.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"

using DescriptorJson::FMessage;

namespace
{
	// Every message of this record (namespace "PluginDescriptor").
	const FMessage PluginReferenceWithoutName{TEXT("PluginDescriptor"), TEXT("PluginReferenceWithoutName"),
		TEXT("Plugin references must have a 'Name' field")};
	const FMessage PluginReferenceWithoutEnabled{TEXT("PluginDescriptor"), TEXT("PluginReferenceWithoutEnabled"),
		TEXT("Plugin references must have an 'Enabled' field")};
	const FMessage PluginReferenceDisabledWithVersion{TEXT("PluginDescriptor"), TEXT("PluginReferenceDisabledWithVersion"),
		TEXT("Plugin references cannot be used to disable explicit versions. Remove the 'Version' field when 'Enabled' is false.")};

	// Every member this record reads.
	constexpr DescriptorJson::TFieldTable PluginReferenceFields{
		TEXT("Name"), TEXT("Enabled"), TEXT("Optional"), TEXT("Description"), TEXT("MarketplaceURL"), TEXT("PlatformAllowList"),
		TEXT("WhitelistPlatforms"), TEXT("PlatformDenyList"), TEXT("BlacklistPlatforms"), TEXT("TargetConfigurationAllowList"),
		TEXT("WhitelistTargetConfigurations"), TEXT("TargetConfigurationDenyList"), TEXT("BlacklistTargetConfigurations"),
		TEXT("TargetAllowList"), TEXT("WhitelistTargets"), TEXT("TargetDenyList"), TEXT("BlacklistTargets"),
		TEXT("SupportedTargetPlatforms"), TEXT("HasExplicitPlatforms"), TEXT("Version")
	};

	// A plain function, because UpdateArray binds it with CreateStatic; the same goes for
	// UpdateReferenceJson.
	FString GetReferenceName(const FPluginReferenceDescriptor& Reference)
	{
		return Reference.Name;
	}

	void UpdateReferenceJson(const FPluginReferenceDescriptor& Reference, FJsonObject& Object)
	{
		Reference.UpdateJson(Object);
	}
}

// The members not set here keep their defaults from the header, so a new reference has empty lists
// and no version.
FPluginReferenceDescriptor::FPluginReferenceDescriptor(const FString& InName, bool bInEnabled)
	: Name(InName)
	, Enabled(bInEnabled)
{
}

// Passes false for bTakeTexts, because the tree belongs to the caller and its strings must stay in
// place.
bool FPluginReferenceDescriptor::Read(const FJsonObject& Object, FText* OutFailureText, const TSharedPtr<FJsonObject>& ObjectPtr)
{
	return ReadFields(Object, OutFailureText, false);
}

template <typename ObjectType>
bool FPluginReferenceDescriptor::ReadFields(const ObjectType& Object, FText* OutFailureText, bool bTakeTexts)
{
	// The lookup is tied to the PluginReferenceFields table, so a key that is read below needs its
	// entry there.
	const DescriptorJson::TFields<PluginReferenceFields, ObjectType> Fields(Object);

	// Unlike the other records, a reference reads every field before it
	// reports, and its fields accept the document model's conversions (a
	// number under "Name" reads as its text).
	bool bResult = true;
	if (!DescriptorJson::TryGetString(Fields[TEXT("Name")], Name, bTakeTexts))
	{
		bResult = DescriptorJson::Fail(OutFailureText, PluginReferenceWithoutName);
	}
	// A missing "Enabled" replaces the message of a missing "Name".
	if (!DescriptorJson::TryGetBool(Fields[TEXT("Enabled")], Enabled))
	{
		bResult = DescriptorJson::Fail(OutFailureText, PluginReferenceWithoutEnabled);
	}

	// From here down to 'HasExplicitPlatforms' the results are ignored: these members are
	// optional, and a value that cannot be read does not fail the reference.
	DescriptorJson::TryGetBool(Fields[TEXT("Optional")], Optional);
	DescriptorJson::TryGetString(Fields[TEXT("Description")], Description, bTakeTexts);
	DescriptorJson::TryGetString(Fields[TEXT("MarketplaceURL")], MarketplaceURL, bTakeTexts);
	// The reader is given the current key and the legacy one, so older entries still load.
	// UpdateJson stores the list under the current key alone.
	DescriptorJson::ReadStringList(Fields[TEXT("PlatformAllowList")], Fields[TEXT("WhitelistPlatforms")], PlatformAllowList, bTakeTexts);
	DescriptorJson::ReadStringList(Fields[TEXT("PlatformDenyList")], Fields[TEXT("BlacklistPlatforms")], PlatformDenyList, bTakeTexts);
	DescriptorJson::ReadConfigurationList(Fields[TEXT("TargetConfigurationAllowList")], Fields[TEXT("WhitelistTargetConfigurations")],
		TargetConfigurationAllowList);
	DescriptorJson::ReadConfigurationList(Fields[TEXT("TargetConfigurationDenyList")], Fields[TEXT("BlacklistTargetConfigurations")],
		TargetConfigurationDenyList);
	DescriptorJson::ReadTargetTypeList(Fields[TEXT("TargetAllowList")], Fields[TEXT("WhitelistTargets")], TargetAllowList);
	DescriptorJson::ReadTargetTypeList(Fields[TEXT("TargetDenyList")], Fields[TEXT("BlacklistTargets")], TargetDenyList);
	// This list has no legacy key, hence the empty second argument.
	DescriptorJson::ReadStringList(Fields[TEXT("SupportedTargetPlatforms")], {}, SupportedTargetPlatforms, bTakeTexts);
	DescriptorJson::TryGetBool(Fields[TEXT("HasExplicitPlatforms")], HasExplicitPlatforms);

	// Read into a local first, so that a key that gives no number leaves Version as it was instead
	// of setting it to 0.
	int32 RequestedVersion = 0;
	if (DescriptorJson::TryGetNumber(Fields[TEXT("Version")], RequestedVersion))
	{
		// Stored before the check on Enabled, so the record shows the requested version even when
		// the reference is refused.
		Version = RequestedVersion;
		// A version only makes sense for a plugin being enabled. An earlier
		// failure keeps its message: it names the more basic fault.
		if (!Enabled)
		{
			// An entry with 'Enabled' false and 'Version' 3 but no 'Name' arrives here with
			// bResult already false, so the caller sees the message about the name.
			if (bResult)
			{
				DescriptorJson::Fail(OutFailureText, PluginReferenceDisabledWithVersion);
			}
			bResult = false;
		}
	}
	return bResult;
}

// OutFailureText is written only when a rule fails, so after a success it still holds what the
// caller had put there.
bool FPluginReferenceDescriptor::Read(const FJsonObject& Object, FText& OutFailureText, const TSharedPtr<FJsonObject>& ObjectPtr)
{
	return Read(Object, &OutFailureText, ObjectPtr);
}

bool FPluginReferenceDescriptor::Read(const TSharedRef<FJsonObject>& Object, FText* OutFailureText)
{
	return Read(*Object, OutFailureText, Object.ToSharedPtr());
}

bool FPluginReferenceDescriptor::Read(const TSharedRef<FJsonObject>& Object, FText& OutFailureText)
{
	return Read(Object, &OutFailureText);
}

// bTakeTexts stays at its default of false in this call, so the strings are copied and Object
// remains whole for other readers.
bool FPluginReferenceDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FPluginReferenceDescriptor>& OutPlugins,
	FText* OutFailureText)
{
	return ReadArray(DescriptorJson::FindField(Object, Name), OutPlugins, OutFailureText);
}

bool FPluginReferenceDescriptor::ReadArray(const FJsonValue* Array, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText,
	bool bTakeTexts)
{
	return ReadArrayOf(Array, OutPlugins, OutFailureText, bTakeTexts);
}

bool FPluginReferenceDescriptor::ReadArray(FJsonFlatValue Array, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText, bool)
{
	return ReadArrayOf(Array, OutPlugins, OutFailureText, false);
}

template <typename ValueType>
bool FPluginReferenceDescriptor::ReadArrayOf(ValueType Array, TArray<FPluginReferenceDescriptor>& OutPlugins, FText* OutFailureText, bool bTakeTexts)
{
	using FSource = DescriptorJson::TJsonSource<ValueType>;
	typename FSource::FItems Values;
	if (!DescriptorJson::TryGetItems(Array, Values))
	{
		// A list of references is optional: no array means nothing to add, not an error.
		return true;
	}
	// With 2 references already in the output and 5 values in the array, room is made for 7.
	// Values that are skipped later are counted too, so some room may stay unused, but the output
	// does not grow inside the loop.
	OutPlugins.Reserve(OutPlugins.Num() + Values.Num());
	for (int32 Item = 0; Item < Values.Num(); ++Item)
	{
		// Elements that are not objects are skipped without a message.
		typename FSource::FObjectHandle Entry{};
		if (!DescriptorJson::TryGetObject(Values[Item], Entry))
		{
			continue;
		}
		// Read where it is kept (the room is there): a reference that fails is taken off again.
		FPluginReferenceDescriptor& Reference = OutPlugins.Emplace_GetRef(FString(), false);
		if (!Reference.ReadFields(FSource::ObjectOf(Entry), OutFailureText, bTakeTexts))
		{
			// The failed record is the last one, so taking it off leaves the earlier ones in
			// place. If the third of four objects fails, the output has gained two and the fourth
			// is not read.
			OutPlugins.RemoveAt(OutPlugins.Num() - 1);
			return false;
		}
	}
	return true;
}

bool FPluginReferenceDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* Name, TArray<FPluginReferenceDescriptor>& OutPlugins,
	FText& OutFailureText)
{
	return ReadArray(Object, Name, OutPlugins, &OutFailureText);
}

// 'Name' and 'Enabled' are set every time. The other keys are set or removed, so a value from an
// earlier state of the object cannot linger after its member was cleared.
void FPluginReferenceDescriptor::UpdateJson(FJsonObject& Object) const
{
	Object.SetStringField(TEXT("Name"), Name);
	Object.SetBoolField(TEXT("Enabled"), Enabled);
	// Optional and Version mean nothing for a reference that disables its plugin.
	DescriptorJson::SetTrueOrRemove(Object, TEXT("Optional"), Enabled && Optional);
	DescriptorJson::SetStringOrRemove(Object, TEXT("Description"), Description);
	DescriptorJson::SetStringOrRemove(Object, TEXT("MarketplaceURL"), MarketplaceURL);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("PlatformAllowList"), PlatformAllowList);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("PlatformDenyList"), PlatformDenyList);
	DescriptorJson::SetConfigurationListOrRemove(Object, TEXT("TargetConfigurationAllowList"), TargetConfigurationAllowList);
	DescriptorJson::SetConfigurationListOrRemove(Object, TEXT("TargetConfigurationDenyList"), TargetConfigurationDenyList);
	DescriptorJson::SetTargetTypeListOrRemove(Object, TEXT("TargetAllowList"), TargetAllowList);
	DescriptorJson::SetTargetTypeListOrRemove(Object, TEXT("TargetDenyList"), TargetDenyList);
	DescriptorJson::SetStringListOrRemove(Object, TEXT("SupportedTargetPlatforms"), SupportedTargetPlatforms);
	DescriptorJson::SetTrueOrRemove(Object, TEXT("HasExplicitPlatforms"), HasExplicitPlatforms);
	// A disabled reference loses the key even when Version is set, because ReadFields would reject
	// that combination on the next load.
	if (Enabled && Version.IsSet())
	{
		// A double holds every int32 exactly, so the cast loses nothing.
		Object.SetNumberField(TEXT("Version"), static_cast<double>(Version.GetValue()));
	}
	else
	{
		Object.RemoveField(TEXT("Version"));
	}

	// The lists above now stand under their current keys only.
	Object.RemoveField(TEXT("WhitelistPlatforms"));
	// If a legacy key stayed, the next read would be handed an old and a new list for the same
	// member.
	Object.RemoveField(TEXT("BlacklistPlatforms"));
	Object.RemoveField(TEXT("WhitelistTargetConfigurations"));
	Object.RemoveField(TEXT("BlacklistTargetConfigurations"));
	Object.RemoveField(TEXT("WhitelistTargets"));
	Object.RemoveField(TEXT("BlacklistTargets"));
}

void FPluginReferenceDescriptor::Write(FPrettyJsonWriter& Writer) const
{
	DescriptorJson::WriteRecord(*this, Writer);
}

void FPluginReferenceDescriptor::WriteArray(FPrettyJsonWriter& Writer, const TCHAR* Name, const TArray<FPluginReferenceDescriptor>& Plugins)
{
	DescriptorJson::WriteRecordArray(Writer, Name, Plugins);
}

// The merge gets three callbacks: one names a reference, one names an existing JSON entry, and one
// writes a reference into an entry. The last goes through UpdateJson, so keys it does not own
// survive in the entries it updates.
void FPluginReferenceDescriptor::UpdateArray(FJsonObject& Object, const TCHAR* Name, const TArray<FPluginReferenceDescriptor>& Plugins)
{
	UpdateDescriptorArray<FPluginReferenceDescriptor>(Object, Name, Plugins,
		TGetDescriptorName<FPluginReferenceDescriptor>::CreateStatic(&GetReferenceName),
		FGetDescriptorJsonName::CreateStatic(&GetDescriptorEntryName),
		TUpdateDescriptorJson<FPluginReferenceDescriptor>::CreateStatic(&UpdateReferenceJson));
}

bool FPluginReferenceDescriptor::IsEnabledForPlatform(const FString& Platform) const
{
	if (!Enabled)
	{
		return false;
	}
	// Platform names compare ignoring case (FString equality).
	if ((HasExplicitPlatforms || !PlatformAllowList.IsEmpty()) && !PlatformAllowList.Contains(Platform))
	{
		return false;
	}
	// The deny list has the last word. With Win64 and Linux allowed and Linux denied, Win64
	// passes, Linux is refused here, and Mac was already refused by the allow list.
	return !PlatformDenyList.Contains(Platform);
}

// Follows the same order of tests as the platform query, but HasExplicitPlatforms plays no part:
// an empty allow list lets through each configuration that is not denied.
bool FPluginReferenceDescriptor::IsEnabledForTargetConfiguration(EBuildConfiguration Configuration) const
{
	if (!Enabled)
	{
		return false;
	}
	if (!TargetConfigurationAllowList.IsEmpty() && !TargetConfigurationAllowList.Contains(Configuration))
	{
		return false;
	}
	return !TargetConfigurationDenyList.Contains(Configuration);
}

bool FPluginReferenceDescriptor::IsEnabledForTarget(EBuildTargetType TargetType) const
{
	if (!Enabled)
	{
		return false;
	}
	// An empty allow list sets no limit, so with one type on the deny list and nothing allowed by
	// name, the other types pass.
	if (!TargetAllowList.IsEmpty() && !TargetAllowList.Contains(TargetType))
	{
		return false;
	}
	return !TargetDenyList.Contains(TargetType);
}

bool FPluginReferenceDescriptor::IsSupportedTargetPlatform(const FString& Platform) const
{
	// The flag matters only for an empty list: with it set no platform is supported, without it
	// each one is. Once a name is listed, both branches give the same answer.
	if (HasExplicitPlatforms)
	{
		return SupportedTargetPlatforms.Contains(Platform);
	}
	return SupportedTargetPlatforms.IsEmpty() || SupportedTargetPlatforms.Contains(Platform);
}
