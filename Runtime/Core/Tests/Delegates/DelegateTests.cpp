// Single-cast and multicast delegates: binding kinds, removal by handle and by
// object, and changes made while a broadcast is running.

#include "Delegates/Delegate.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	// Writes a line to a log it doesn't own for each call, so that one comparison checks who was
	// called, in what order and with what value: listener "A" given 5 logs "A:5". Log must be set
	// before a handler runs, since the handlers use it unchecked.
	struct FListener
	{
		std::vector<std::string>* Log = nullptr;
		std::string Name;
		void OnEvent(int32 Value) { Log->push_back(Name + ":" + std::to_string(Value)); }
		void OnEventConst(int32 Value) const { Log->push_back(Name + " const:" + std::to_string(Value)); }
	};

	// A plain function can't capture a local log, so the static binding reports its call through
	// this variable.
	int32 StaticValue = 0;
	void StaticHandler(int32 Value)
	{
		StaticValue = Value;
	}
}

TEST(DelegateTest, SingleCastBindings)
{
	TDelegate<int32(int32)> Doubler;
	EXPECT_FALSE(Doubler.IsBound());
	Doubler.BindLambda([](int32 Value) { return Value * 2; });
	ASSERT_TRUE(Doubler.IsBound());
	EXPECT_EQ(Doubler.Execute(21), 42);

	std::vector<std::string> Log;
	FListener Listener{&Log, "L"};
	TDelegate<void(int32)> Raw = TDelegate<void(int32)>::CreateRaw(&Listener, &FListener::OnEvent);
	EXPECT_TRUE(Raw.IsBoundToObject(&Listener));
	EXPECT_TRUE(Raw.ExecuteIfBound(3));
	// Unbinding drops both the call and the tie to the object. The later ExecuteIfBound(4) returns
	// false and adds nothing, which leaves "L:3" as the only entry.
	Raw.Unbind();
	EXPECT_FALSE(Raw.ExecuteIfBound(4));
	EXPECT_FALSE(Raw.IsBoundToObject(&Listener));
	EXPECT_EQ(Log, (std::vector<std::string>{"L:3"}));

	TDelegate<void(int32)> Static = TDelegate<void(int32)>::CreateStatic(&StaticHandler);
	Static.Execute(9);
	EXPECT_EQ(StaticValue, 9);
}

TEST(MulticastDelegateTest, BroadcastsInOrderAndRemovesByHandle)
{
	std::vector<std::string> Log;
	TMulticastDelegate<void(int32)> Event;
	EXPECT_FALSE(Event.IsBound());
	const FDelegateHandle First = Event.AddLambda([&](int32 V) { Log.push_back("first:" + std::to_string(V)); });
	const FDelegateHandle Second = Event.AddLambda([&](int32 V) { Log.push_back("second:" + std::to_string(V)); });
	EXPECT_TRUE(First.IsValid());
	EXPECT_NE(First, Second);
	Event.Broadcast(1);
	EXPECT_TRUE(Event.Remove(First));
	// The handle was used up by the removal above, so a second try finds nothing and returns
	// false.
	EXPECT_FALSE(Event.Remove(First));
	Event.Broadcast(2);
	EXPECT_EQ(Log, (std::vector<std::string>{"first:1", "second:1", "second:2"}));
	// An unbound delegate is not added.
	EXPECT_FALSE(Event.Add(TDelegate<void(int32)>()).IsValid());
}

TEST(MulticastDelegateTest, RemoveAllDropsOnlyThatObjectsBindings)
{
	std::vector<std::string> Log;
	FListener A{&Log, "A"};
	FListener B{&Log, "B"};
	TMulticastDelegate<void(int32)> Event;
	Event.AddRaw(&A, &FListener::OnEvent);
	Event.AddRaw(&B, &FListener::OnEvent);
	// This binds the const method through a pointer to const. The address is still that of A, so
	// RemoveAll(&A) counts this binding along with the first one and returns 2.
	Event.Add(TDelegate<void(int32)>::CreateRaw(static_cast<const FListener*>(&A), &FListener::OnEventConst));
	Event.AddLambda([&](int32 V) { Log.push_back("lambda:" + std::to_string(V)); });
	EXPECT_TRUE(Event.IsBoundToObject(&A));

	EXPECT_EQ(Event.RemoveAll(&A), 2);
	EXPECT_FALSE(Event.IsBoundToObject(&A));
	EXPECT_EQ(Event.RemoveAll(&A), 0);
	EXPECT_EQ(Event.RemoveAll(nullptr), 0); // lambdas belong to no object
	Event.Broadcast(5);
	EXPECT_EQ(Log, (std::vector<std::string>{"B:5", "lambda:5"}));
}

TEST(MulticastDelegateTest, BindingRemovedDuringBroadcastIsNotCalledAgain)
{
	std::vector<std::string> Log;
	TMulticastDelegate<void(int32)> Event;
	// The listener is on the heap so that it can be destroyed in the middle of a broadcast.
	// VictimPtr keeps its address for the removal and for the last check, which compares the
	// address without reading through it.
	auto Victim = std::make_unique<FListener>();
	Victim->Log = &Log;
	Victim->Name = "victim";
	FListener* VictimPtr = Victim.get();

	// The first listener destroys the later listener's object, which unbinds
	// itself first, as objects do before they die. Calling it afterwards in the
	// same broadcast would touch freed memory.
	Event.AddLambda([&](int32) {
		Log.push_back("killer");
		Event.RemoveAll(VictimPtr);
		Victim.reset();
	});
	// Added between the two lambdas, so its turn is still to come when the first one removes it.
	// The log must go straight from "killer" to "after:1".
	Event.AddRaw(VictimPtr, &FListener::OnEvent);
	Event.AddLambda([&](int32 V) { Log.push_back("after:" + std::to_string(V)); });
	Event.Broadcast(1);
	EXPECT_EQ(Log, (std::vector<std::string>{"killer", "after:1"}));
	EXPECT_FALSE(Event.IsBoundToObject(VictimPtr));
}

TEST(MulticastDelegateTest, BindingAddedDuringBroadcastWaitsForTheNextOne)
{
	std::vector<std::string> Log;
	TMulticastDelegate<void()> Event;
	// Limits the test to one nested add, so that the second broadcast meets exactly two listeners.
	bool bAdded = false;
	Event.AddLambda([&] {
		Log.push_back("adder");
		if (!bAdded)
		{
			bAdded = true;
			Event.AddLambda([&] { Log.push_back("added"); });
		}
	});
	Event.Broadcast();
	EXPECT_EQ(Log, (std::vector<std::string>{"adder"}));
	Event.Broadcast();
	EXPECT_EQ(Log, (std::vector<std::string>{"adder", "adder", "added"}));
}

TEST(MulticastDelegateTest, ListenerMayRemoveItselfAndClearStopsTheRest)
{
	std::vector<std::string> Log;
	TMulticastDelegate<void()> Event;
	// Declared ahead of the lambda, which captures it by reference. The handle is assigned once
	// AddLambda returns and is read only when the broadcast runs.
	FDelegateHandle Self;
	Self = Event.AddLambda([&] {
		Log.push_back("once");
		Event.Remove(Self);
	});
	Event.AddLambda([&] {
		Log.push_back("clearer");
		Event.Clear();
	});
	// Still waiting when the listener before it clears the event, so it must be skipped in the
	// running broadcast. The second broadcast then finds no listeners and leaves the log at two
	// entries.
	Event.AddLambda([&] { Log.push_back("never"); });
	Event.Broadcast();
	Event.Broadcast();
	EXPECT_EQ(Log, (std::vector<std::string>{"once", "clearer"}));
	EXPECT_FALSE(Event.IsBound());
}

TEST(MulticastDelegateTest, CopiesAreIndependent)
{
	std::vector<std::string> Log;
	TMulticastDelegate<void()> Original;
	const FDelegateHandle Handle = Original.AddLambda([&] { Log.push_back("x"); });
	TMulticastDelegate<void()> Copy = Original;
	// The copied binding keeps its handle, so the handle given by Original also removes it from
	// Copy. Original still holds its own binding, hence exactly one "x" after both broadcasts.
	EXPECT_TRUE(Copy.Remove(Handle));
	Original.Broadcast();
	Copy.Broadcast();
	EXPECT_EQ(Log, (std::vector<std::string>{"x"}));
}

#ifdef KX_TEST_MODULE_DIR
// Handles are unique across libraries: a binding added by a module library
// built with hidden visibility gets another handle than one added here, so
// removing the module's binding leaves ours in place.
TEST(MulticastDelegateTest, HandlesFromAnotherLibraryNeverCollide)
{
	void* Library = dlopen(KX_TEST_MODULE_DIR "/libKxTestGood.so", RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(Library, nullptr) << dlerror();
	using FAddBinding = void (*)(TMulticastDelegate<void()>*, FDelegateHandle*);
	const auto AddBinding = reinterpret_cast<FAddBinding>(dlsym(Library, "KxTestModuleAddBinding"));
	ASSERT_NE(AddBinding, nullptr);

	TMulticastDelegate<void()> Delegate;
	int32 OurCalls = 0;
	// The counter shows whose binding was removed: had both handles been equal, Remove(Theirs)
	// could have taken this one and left the count at 0.
	const FDelegateHandle Ours = Delegate.AddLambda([&OurCalls] { ++OurCalls; });
	FDelegateHandle Theirs;
	AddBinding(&Delegate, &Theirs);
	ASSERT_TRUE(Theirs.IsValid());
	EXPECT_NE(Ours, Theirs);

	EXPECT_TRUE(Delegate.Remove(Theirs));
	Delegate.Broadcast();
	EXPECT_EQ(OurCalls, 1);
	EXPECT_TRUE(Delegate.Remove(Ours));
}
#endif

// An engine delegate made on first use acts as the delegate itself: bound,
// called and passed where a delegate is taken, always the same one.
TEST(StaticDelegateTest, ActsAsTheOneDelegateItGives)
{
	static int32 Made = 0;
	const TStaticDelegate<TDelegate<int32(int32)>> Doubler([]() -> TDelegate<int32(int32)>& {
		// The comma expression counts the run and then yields the new delegate. A local static is
		// initialized once, so Made stays at 1 however often the lambda is called.
		static TDelegate<int32(int32)>* Delegate = (++Made, new TDelegate<int32(int32)>());
		return *Delegate;
	});
	EXPECT_FALSE(Doubler.IsBound());
	Doubler.BindLambda([](int32 Value) { return Value * 2; });
	const auto Call = [](TDelegate<int32(int32)>& Delegate) { return Delegate.Execute(21); };
	// Call takes a plain delegate reference, so this line depends on the implicit conversion of
	// the wrapper.
	EXPECT_EQ(Call(Doubler), 42);
	EXPECT_EQ(&static_cast<TDelegate<int32(int32)>&>(Doubler), &Doubler.Get());
	Doubler.Unbind();
	EXPECT_FALSE(Doubler.Get().IsBound());
	EXPECT_EQ(Made, 1);
}
