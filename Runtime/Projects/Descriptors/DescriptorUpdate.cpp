/*
 * Reads the JSON name by which the array merge matches existing entries.
 */
#include "Descriptors/DescriptorUpdate.h"

bool GetDescriptorEntryName(const FJsonObject& Entry, FString& OutName)
{
	return Entry.TryGetStringField(TEXT("Name"), OutName);
}
