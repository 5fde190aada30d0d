/*
 * Shows a message and returns the answer, choosing between three ways to get one. An installed
 * handler comes first; without one, an unattended run or a standard input that is no terminal gets
 * a logged default answer, and otherwise the user is asked on the terminal. The handler is shared
 * by all threads behind HandlerMutex, and FScopedMessageDialogScript installs one that replays
 * prepared answers and records what was shown.
 */
#include "Misc/MessageDialog.h"

#include "Logging/Log.h"
#include "Misc/App.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace
{
	std::mutex HandlerMutex;
	FMessageDialog::FHandler& GetHandler()
	{
		static FMessageDialog::FHandler Handler;
		return Handler;
	}

	// Prompts go to stderr, which keeps them out of the program's normal output. A type other than
	// Ok is asked as a yes/no question.
	EAppReturnType::Type AskOnTerminal(EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
	{
		if (!Title.IsEmpty())
		{
			std::fprintf(stderr, "%s\n", Title.ToString().ToUtf8().c_str());
		}
		std::fprintf(stderr, "%s\n", Message.ToString().ToUtf8().c_str());
		if (MessageType == EAppMsgType::Ok)
		{
			return EAppReturnType::Ok;
		}
		for (;;)
		{
			std::fprintf(stderr, "[y/n] ");
			std::fflush(stderr);
			std::string Line;
			// End of input counts as No; asking again would loop forever.
			if (!std::getline(std::cin, Line))
			{
				return EAppReturnType::No;
			}
			if (Line == "y" || Line == "Y" || Line == "yes")
			{
				return EAppReturnType::Yes;
			}
			if (Line == "n" || Line == "N" || Line == "no")
			{
				return EAppReturnType::No;
			}
		}
	}
}

EAppReturnType::Type FMessageDialog::GetSafeAnswer(EAppMsgType::Type MessageType)
{
	return MessageType == EAppMsgType::YesNo ? EAppReturnType::No : EAppReturnType::Ok;
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message)
{
	return Open(MessageType, Message, FText::GetEmpty());
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText* Title)
{
	return Open(MessageType, Message, Title ? *Title : FText::GetEmpty());
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	// The handler is copied under the lock and called after it is released, so a handler may
	// itself call Open or SetHandler without deadlock.
	FHandler Handler;
	{
		std::lock_guard Lock(HandlerMutex);
		Handler = GetHandler();
	}
	if (Handler)
	{
		return Handler(MessageType, Message, Title);
	}
	if (FApp::IsUnattended() || !isatty(STDIN_FILENO))
	{
		const EAppReturnType::Type Answer = GetSafeAnswer(MessageType);
		KX_LOG(LogCore, Display, TEXT("Message dialog (unattended, answered %s): %s%s%s"),
			Answer == EAppReturnType::No ? TEXT("No") : TEXT("Ok"), *Title.ToString(), Title.IsEmpty() ? TEXT("") : TEXT(": "),
			*Message.ToString());
		return Answer;
	}
	return AskOnTerminal(MessageType, Message, Title);
}

void FMessageDialog::SetHandler(FHandler Handler)
{
	std::lock_guard Lock(HandlerMutex);
	GetHandler() = std::move(Handler);
}

FScopedMessageDialogScript::FScopedMessageDialogScript(TArray<EAppReturnType::Type> InAnswers) : Answers(std::move(InAnswers))
{
	// The handler captures this, so the script object must stay at its address until its
	// destructor clears the handler.
	FMessageDialog::SetHandler([this](EAppMsgType::Type MessageType, const FText& Message, const FText& Title) {
		Shown.Add(FShown{MessageType, Message, Title});
		// An Ok message is recorded but uses up no answer. With the single answer Yes, a first
		// YesNo gets Yes and a second falls back to No.
		if (MessageType == EAppMsgType::YesNo && NextAnswer < Answers.Num())
		{
			return Answers[NextAnswer++];
		}
		return FMessageDialog::GetSafeAnswer(MessageType);
	});
}

FScopedMessageDialogScript::~FScopedMessageDialogScript()
{
	FMessageDialog::SetHandler(nullptr);
}
