// The reader's header alone is enough to make a reader on the heap, hold it
// through a shared reference and read events from it.

#include "Serialization/JsonReader.h"

#include <gtest/gtest.h>

TEST(JsonInterface, TheReaderHeaderBringsTheSharedReferenceReadersAreHeldBy)
{
	const TSharedRef<TJsonReader<>> Reader = MakeShared<FJsonStringReader>(TEXT("[true]"));
	EJsonReadEvent Event = EJsonReadEvent::Error;
	ASSERT_TRUE(Reader->ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::ArrayStart);
	ASSERT_TRUE(Reader->ReadNextEvent(Event));
	EXPECT_EQ(Event, EJsonReadEvent::Boolean);
	EXPECT_TRUE(Reader->GetBoolValue());
}
