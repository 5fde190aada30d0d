#pragma once

// The API's bodies are JSON texts made and read with the engine's Json library;
// the HTTP side carries them as UTF-8.

#include "Containers/String.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonWriter.h"
#include "Templates/SharedPointer.h"

#include <string>

// A writer of one body: Writer() fills it, Finish() gives the UTF-8 text.
class FJsonBody
{
public:
	FJsonBody();
	FPrettyJsonWriter& Writer() { return *StringWriter; }
	std::string Finish();

private:
	FString Text;
	TSharedRef<FPrettyJsonStringWriter> StringWriter;
};

// {"error": Message} and, with a non-null Flag, Flag: true (e.g. "conflict").
std::string MakeErrorBody(const FString& Message, const TCHAR* Flag = nullptr);

// Reads a request body that must be one JSON object; false with a message otherwise.
bool ReadBodyObject(const std::string& Body, TSharedPtr<FJsonObject>& OutObject, FString& OutError);
