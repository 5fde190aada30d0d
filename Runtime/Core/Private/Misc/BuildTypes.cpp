/*
 * Converts build target types and configurations to text and back. The switches hold the texts,
 * and the parsers try the text of each value in turn. A new enumerator therefore needs a case in
 * its switch to be printed or parsed.
 */
#include "Misc/BuildTypes.h"

#include "Containers/CString.h"

const TCHAR* LexToString(EBuildTargetType Type)
{
	switch (Type)
	{
	case EBuildTargetType::Unknown: return TEXT("Unknown");
	case EBuildTargetType::Game: return TEXT("Game");
	case EBuildTargetType::Server: return TEXT("Server");
	case EBuildTargetType::Client: return TEXT("Client");
	case EBuildTargetType::Editor: return TEXT("Editor");
	case EBuildTargetType::Program: return TEXT("Program");
	}
	return TEXT("Unknown");
}

const TCHAR* LexToString(EBuildConfiguration Configuration)
{
	switch (Configuration)
	{
	case EBuildConfiguration::Unknown: return TEXT("Unknown");
	case EBuildConfiguration::Debug: return TEXT("Debug");
	case EBuildConfiguration::DebugGame: return TEXT("DebugGame");
	case EBuildConfiguration::Development: return TEXT("Development");
	case EBuildConfiguration::Shipping: return TEXT("Shipping");
	case EBuildConfiguration::Test: return TEXT("Test");
	}
	return TEXT("Unknown");
}

namespace
{
	// Both enumerations number their values densely from 0, so parsing walks the
	// values through LexToString and the texts exist only in the switches above.
	template <typename EnumType>
	bool TryParseDenseEnum(EnumType& OutValue, const TCHAR* Text, uint8 NumValues)
	{
		if (Text == nullptr)
		{
			return false;
		}
		for (uint8 Index = 0; Index < NumValues; ++Index)
		{
			const EnumType Candidate = static_cast<EnumType>(Index);
			// Stricmp ignores case, so "server" parses as Server. Without a match OutValue keeps
			// what the caller had in it.
			if (FCString::Stricmp(Text, LexToString(Candidate)) == 0)
			{
				OutValue = Candidate;
				return true;
			}
		}
		return false;
	}
}

bool LexTryParseString(EBuildTargetType& OutType, const TCHAR* Text)
{
	// Program is the last value, so adding 1 gives the count; an enumerator placed after it would
	// not parse until this bound moves.
	return TryParseDenseEnum(OutType, Text, static_cast<uint8>(EBuildTargetType::Program) + 1);
}

bool LexTryParseString(EBuildConfiguration& OutConfiguration, const TCHAR* Text)
{
	return TryParseDenseEnum(OutConfiguration, Text, static_cast<uint8>(EBuildConfiguration::Test) + 1);
}
