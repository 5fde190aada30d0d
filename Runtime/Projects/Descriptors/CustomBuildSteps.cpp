/*
 * Carries command lists per host platform between JSON and CommandsByHostPlatform. Reading by
 * field name finds the member and hands it to the tree reader, and the flat reader gives the same
 * result for a flat document. Both append to what the map already holds, so reading the same
 * member twice doubles its commands. Write has UpdateJson fill a temporary object and writes the
 * member from there, so the JSON form is built in one place.
 */
#include "Descriptors/CustomBuildSteps.h"

#include "Descriptors/DescriptorJson.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"

void FCustomBuildSteps::Read(const FJsonObject& Object, const FString& FieldName)
{
	const TSharedPtr<FJsonValue>* Steps = Object.Values.Find(FieldName);
	Read(Steps ? Steps->Get() : nullptr);
}

void FCustomBuildSteps::Read(const FJsonValue* Steps, bool bTakeTexts)
{
	const TSharedPtr<FJsonObject>* StepsObject = nullptr;
	if (Steps == nullptr || !Steps->TryGetObject(StepsObject) || StepsObject == nullptr || !StepsObject->IsValid())
	{
		return;
	}
	for (const auto& Field : (*StepsObject)->Values)
	{
		// A listed platform counts even when its value holds no commands.
		TArray<FString>& Commands = CommandsByHostPlatform.FindOrAdd(Field.Key);
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		if (!Field.Value.IsValid() || !Field.Value->TryGetArray(Values) || Values == nullptr)
		{
			continue;
		}
		for (const TSharedPtr<FJsonValue>& Value : *Values)
		{
			FString Command;
			if (Value.IsValid() && DescriptorJson::ReadStringValue(Value.Get(), Command, bTakeTexts))
			{
				Commands.Add(std::move(Command));
			}
		}
	}
}

void FCustomBuildSteps::Read(FJsonFlatValue Steps, bool)
{
	FJsonFlatObject StepsObject;
	if (!Steps.TryGetObject(StepsObject))
	{
		return;
	}
	// The members as the tree's object would hold them: each name once, in
	// the place it first came, with the last value given for it.
	TMap<FString, int32> LastMemberByName;
	LastMemberByName.Reserve(StepsObject.Num());
	for (int32 Member = 0; Member < StepsObject.Num(); ++Member)
	{
		// Adding a name again replaces the index but keeps its place. For members b, a, B the map
		// holds b with 2, then a with 1, so the third member is read first.
		LastMemberByName.Add(FString(StepsObject.GetName(Member)), Member);
	}
	for (const auto& Platform : LastMemberByName)
	{
		// A listed platform counts even when its value holds no commands.
		TArray<FString>& Commands = CommandsByHostPlatform.FindOrAdd(Platform.Key);
		FJsonFlatArray Values;
		if (!StepsObject.GetValue(Platform.Value).TryGetArray(Values))
		{
			continue;
		}
		for (int32 Item = 0; Item < Values.Num(); ++Item)
		{
			FString Command;
			if (DescriptorJson::ReadStringValue(Values[Item], Command))
			{
				Commands.Add(std::move(Command));
			}
		}
	}
}

void FCustomBuildSteps::Write(FPrettyJsonWriter& Writer, const FString& FieldName) const
{
	if (IsEmpty())
	{
		return;
	}
	FJsonObject Holder;
	// The map is not empty here, so UpdateJson is sure to store the field that the next line
	// fetches.
	UpdateJson(Holder, FieldName);
	FJsonSerializer::WriteNamedValue(Holder.TryGetField(FieldName), FieldName, Writer, true);
}

void FCustomBuildSteps::UpdateJson(FJsonObject& Object, const FString& FieldName) const
{
	if (IsEmpty())
	{
		Object.RemoveField(FieldName);
		return;
	}

	TSharedPtr<FJsonObject> StepsObject;
	const TSharedPtr<FJsonObject>* ExistingObject = nullptr;
	if (Object.TryGetObjectField(FieldName, ExistingObject) && ExistingObject != nullptr && ExistingObject->IsValid())
	{
		// The pointer is shared with Object, so the changes below reach it without storing the
		// field again.
		StepsObject = *ExistingObject;
	}
	else
	{
		StepsObject = MakeShared<FJsonObject>();
		Object.SetObjectField(FieldName, StepsObject);
	}

	for (const auto& Pair : CommandsByHostPlatform)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		Values.Reserve(Pair.Value.Num());
		for (const FString& Command : Pair.Value)
		{
			Values.Add(MakeShared<FJsonValueString>(Command));
		}
		// Replaces the platform's whole array, so a repeated update does not pile up commands.
		StepsObject->SetArrayField(Pair.Key, Values);
	}
}
