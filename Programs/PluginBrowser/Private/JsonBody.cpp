/*
 * Carries JSON between the engine's strings and the UTF-8 bodies of the HTTP side: responses are
 * written into a string and converted at the end, requests are converted first and then parsed.
 */
#include "JsonBody.h"

#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

// The writer is given the address of Text, so Text must stay declared before it.
FJsonBody::FJsonBody()
	: StringWriter(CreateStringWriter(&Text))
{
}

std::string FJsonBody::Finish()
{
	StringWriter->FinishWriter();
	return Text.ToUtf8();
}

std::string MakeErrorBody(const FString& Message, const TCHAR* Flag)
{
	FJsonBody Body;
	Body.Writer().BeginObject();
	Body.Writer().WriteMember(TEXT("error"), Message);
	if (Flag)
	{
		Body.Writer().WriteMember(FString(Flag), true);
	}
	Body.Writer().EndObject();
	return Body.Finish();
}

bool ReadBodyObject(const std::string& Body, TSharedPtr<FJsonObject>& OutObject, FString& OutError)
{
	if (Body.empty())
	{
		OutError = FString(TEXT("The request needs a JSON object as its body"));
		return false;
	}
	const FString Text = FString::FromUtf8(Body.data(), static_cast<int64>(Body.size()));
	const TSharedRef<TJsonReader<TCHAR>> Reader = MakeShared<FJsonStringReader>(Text);
	TSharedPtr<FJsonObject> Object;
	// OutObject is assigned only after this check, so a failed read leaves the caller's pointer as
	// it was.
	if (!FJsonSerializer::ReadObject(Reader, Object) || !Object.IsValid())
	{
		const FString& Reason = Reader->GetErrorText();
		OutError = Reason.IsEmpty() ? FString(TEXT("The request body is not a JSON object"))
									: FString::Printf(TEXT("The request body is not valid JSON: %s"), *Reason);
		return false;
	}
	OutObject = Object;
	return true;
}
