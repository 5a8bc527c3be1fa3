/*
 * Checks the order, lifetime and removal of slots on a Signal, above all when a slot changes the
 * signal while it is emitting. Each test connects lambdas that write to local counters or logs,
 * emits, and compares what ran. The common rule is that an emit runs the slots that were there
 * when it began: a slot connected meanwhile waits for the next emit, and a disconnected one is
 * skipped at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vistral/ui/event.hpp"
#include "vistral/ui/signal.hpp"

using namespace vistral::ui;

TEST(Signal, CallsSlotsInConnectionOrderAndHandsOutRisingIds) {
    Signal<int> s;
    EXPECT_FALSE(s.hasSlots());
    std::vector<std::string> log;
    Connection a = s.connect([&](int v) { log.push_back("a" + std::to_string(v)); });
    Connection b = s.connect([&](int v) { log.push_back("b" + std::to_string(v)); });
    EXPECT_EQ(a.id(), 1u);
    EXPECT_EQ(b.id(), 2u);
    s.emit(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "b7"}));
    a.disconnect();
    b.disconnect();
    EXPECT_FALSE(s.hasSlots());
    // Ids are not reused: with both earlier slots gone, the next one is 3 and not 1.
    EXPECT_EQ(s.connect([](int) {}).id(), 3u);
}

TEST(Signal, SlotConnectedDuringEmitRunsFromTheNextEmit) {
    Signal<> s;
    int late = 0;
    bool added = false;
    s.connect([&] {
        // The flag lets only the first emit add a slot, so the second emit has exactly one late
        // slot to run.
        if (!added) {
            added = true;
            s.connect([&] { ++late; });
        }
    });
    s.emit();
    EXPECT_EQ(late, 0);
    s.emit();
    EXPECT_EQ(late, 1);
}

TEST(Signal, DisconnectDuringEmitSkipsLaterSlotAndSweepsAtTheEnd) {
    Signal<> s;
    int calledB = 0;
    // Captured by reference before it is assigned; by the time the first slot runs, it holds the
    // second slot's connection.
    Connection b;
    bool countedDuring = false;
    s.connect([&] {
        b.disconnect();
        countedDuring = s.hasSlots();
    });
    b = s.connect([&] { ++calledB; });
    s.emit();
    EXPECT_EQ(calledB, 0);
    EXPECT_TRUE(countedDuring);
    b.disconnect();  // second disconnect does nothing
    s.emit();
    EXPECT_EQ(calledB, 0);
}

TEST(Signal, SlotDisconnectingItselfFinishesAndIsNeverCalledAgain) {
    Signal<> s;
    int calls = 0;
    // The slot needs its own Connection, which exists only once connect() has returned. Both sides
    // therefore share one heap object: the lambda copies the pointer, and the assignment fills the
    // object afterwards.
    auto self = std::make_shared<Connection>();
    *self = s.connect([&calls, self] {
        self->disconnect();
        ++calls;
    });
    s.emit();
    s.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.hasSlots());
}

TEST(Signal, NestedEmitSeesSlotsConnectedMeanwhileAndDefersRemovalToOutermost) {
    Signal<int> s;
    std::vector<std::string> log;
    Connection victim;
    bool nested = false;
    s.connect([&](int depth) {
        log.push_back("first" + std::to_string(depth));
        if (!nested) {
            nested = true;
            s.connect([&](int d) { log.push_back("late" + std::to_string(d)); });
            victim.disconnect();
            s.emit(1);
        }
    });
    victim = s.connect([&](int d) { log.push_back("victim" + std::to_string(d)); });
    s.emit(0);
    // The inner emit(1) began after "late" was connected, so it runs it. Back in emit(0), victim
    // is already disconnected and "late" is too new, so neither "victim0" nor "late0" appears.
    EXPECT_EQ(log, (std::vector<std::string>{"first0", "first1", "late1"}));
    log.clear();
    s.emit(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first2", "late2"}));
}

TEST(Signal, SlotDestroyingTheSignalLetsTheEmitFinish) {
    auto s = std::make_unique<Signal<>>();
    int after = 0;
    // Destroys the Signal inside its own emit; the slot after this one still has to run.
    s->connect([&] { s.reset(); });
    Connection c = s->connect([&] { ++after; });
    s->emit();
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(c.connected());
    c.disconnect();  // the signal is gone: nothing happens
}

TEST(Signal, ThrowingSlotDoesNotLeaveDisconnectsDeferred) {
    Signal<> s;
    int calls = 0;
    Connection doomed;
    s.connect([&] {
        doomed.disconnect();
        throw std::runtime_error("slot failed");
    });
    doomed = s.connect([&] { ++calls; });
    // The exception has to pass through emit() to the caller.
    EXPECT_THROW(s.emit(), std::runtime_error);
    // The emit depth went back to zero: the deferred removal happened and a disconnect now removes at once.
    Connection other = s.connect([&] { ++calls; });
    other.disconnect();
    EXPECT_THROW(s.emit(), std::runtime_error);
    EXPECT_EQ(calls, 0);
}

TEST(Signal, ValueArgumentsAreCopiedReferenceArgumentsShared) {
    Signal<std::string> byValue;
    std::string seen;
    // This slot changes its own copy, so the next one still sees "x". With a reference argument,
    // as below, the change reaches both the next slot and the caller's event.
    byValue.connect([](std::string v) { v += "!"; });
    byValue.connect([&](std::string v) { seen = v; });
    byValue.emit("x");
    EXPECT_EQ(seen, "x");

    Signal<CloseEvent&> byRef;
    bool sawAccepted = false;
    byRef.connect([](CloseEvent& e) { e.accepted = true; });
    byRef.connect([&](CloseEvent& e) { sawAccepted = e.accepted; });
    CloseEvent e(nullptr);
    byRef.emit(e);
    EXPECT_TRUE(sawAccepted);
    EXPECT_TRUE(e.accepted);
}

TEST(ScopedConnection, DisconnectsOnDestructionAndReassignment) {
    Signal<> s;
    int a = 0, b = 0, dropped = 0;
    {
        ScopedConnection scoped = s.connect([&] { ++a; });
        s.emit();
        // Assignment disconnects the first slot, so a stays at 1 and b counts from here.
        scoped = s.connect([&] { ++b; });
        s.emit();
        std::vector<ScopedConnection> list;
        list.emplace_back(std::move(scoped));  // moving keeps the slot connected
        s.emit();
    }
    s.connect([&] { ++dropped; });  // a dropped plain Connection stays connected
    s.emit();
    EXPECT_EQ(a, 1);
    // b ran in the second and third emit; the fourth came after the list had been destroyed, and
    // the connection with it.
    EXPECT_EQ(b, 2);
    EXPECT_EQ(dropped, 1);
}
