#pragma once

// FMessageDialog: questions and notices to the person running the engine.
//
// With a person at a terminal (standard input is a terminal and the run is not
// unattended) the text is shown on standard error and a question waits for a
// y/n answer. Otherwise nothing blocks: the dialog logs the text it would have
// shown and takes the safe answer (No for a question, Ok for a notice).
// Tests install a handler that scripts the answers and records the texts.

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Internationalization/Text.h"

#include <functional>

namespace EAppMsgType
{
	enum Type : int32
	{
		Ok = 0,
		YesNo = 1,
	};
}

namespace EAppReturnType
{
	enum Type : int32
	{
		No = 0,
		Yes = 1,
		Cancel = 4,
		Ok = 5,
	};
}

struct CORE_API FMessageDialog
{
	using FHandler = std::function<EAppReturnType::Type(EAppMsgType::Type, const FText& Message, const FText& Title)>;

	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText* Title);

	// Replaces the terminal with a handler (an empty handler restores it).
	static void SetHandler(FHandler Handler);
	// The answer taken when nobody can be asked.
	static EAppReturnType::Type GetSafeAnswer(EAppMsgType::Type MessageType);
};

// Scripts the dialog for a test: answers questions from a queue (then the safe
// answer) and records every message shown. Restores the previous behaviour when destroyed.
class CORE_API FScopedMessageDialogScript
{
public:
	explicit FScopedMessageDialogScript(TArray<EAppReturnType::Type> Answers = {});
	~FScopedMessageDialogScript();

	struct FShown
	{
		EAppMsgType::Type Type;
		FText Message;
		FText Title;
	};
	const TArray<FShown>& GetShown() const { return Shown; }

private:
	TArray<EAppReturnType::Type> Answers;
	int32 NextAnswer = 0;
	TArray<FShown> Shown;
};
