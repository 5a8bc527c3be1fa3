/*
 * Tests how timer managers map subscriptions to native timers. Most tests run the shared manager
 * on a fake whose native calls only write to a log, so they can compare the exact order of
 * creations and destructions and call dispatch by hand. The last test uses the Win32 manager with
 * a manually advanced clock, where expiries pass through the message queue before they reach a
 * callback. Each test makes its own manager, while the owner objects are shared.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/messagePump.hpp"
#include "vistral/ui/timerManager.hpp"
#include "vistral/ui/win32/timerManager.hpp"
#include "winport/windows.hpp"

namespace {

using namespace std::chrono_literals;

// Records native timer traffic; creation can be made to fail.
class FakeTimers final : public vistral::ui::TimerManager<std::uint64_t> {
public:
    // Holds "create <ms>" and "destroy <id>" entries in call order.
    std::vector<std::string> log;
    bool failCreate = false;
    // Successful creations get 100, 101 and so on, so a destroy entry tells which timer ended. A
    // failed creation uses up no id.
    std::uint64_t nextId = 100;

protected:
    std::expected<std::uint64_t, std::error_code> createNativeTimer(std::chrono::milliseconds interval) override {
        // Logged before the failure check, so that refused attempts can be counted as well.
        log.push_back("create " + std::to_string(interval.count()));
        if (failCreate) return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
        return nextId++;
    }
    std::error_code destroyNativeTimer(std::uint64_t id) override {
        log.push_back("destroy " + std::to_string(id));
        return {};
    }
};

// Only the addresses matter: they identify the subscribers, and the values are not read.
int ownerA, ownerB, ownerC;

TEST(TimerManager, OwnersOfOneIntervalShareOneNativeTimer) {
    FakeTimers timers;
    std::vector<std::string> calls;
    timers.start(&ownerA, 16ms, [&] { calls.push_back("a"); });
    timers.start(&ownerB, 16ms, [&] { calls.push_back("b"); });
    timers.start(&ownerA, 1000ms, [&] { calls.push_back("a-blink"); });
    EXPECT_EQ(timers.log, (std::vector<std::string>{"create 16", "create 1000"}));

    EXPECT_EQ(timers.dispatch(16ms), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    timers.stop(&ownerA);  // both of its intervals
    // Timer 101 (1000 ms) had ownerA alone and ends; timer 100 (16 ms) stays because ownerB still
    // uses it.
    EXPECT_EQ(timers.log.back(), "destroy 101");
    calls.clear();
    EXPECT_EQ(timers.dispatch(16ms), 1u);
    EXPECT_EQ(timers.dispatch(1000ms), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));

    timers.stop(&ownerB);
    EXPECT_EQ(timers.log.back(), "destroy 100");
    timers.stop(&ownerC);  // nothing subscribed: nothing happens
    // Two creations and two destructions; stopping ownerC added no entry.
    EXPECT_EQ(timers.log.size(), 4u);
}

TEST(TimerManager, StopsAndStartsDuringADispatchTakeEffectAfterIt) {
    FakeTimers timers;
    std::vector<std::string> calls;
    timers.start(&ownerA, 16ms, [&] {
        calls.push_back("a");
        timers.stop(&ownerA);
        timers.stop(&ownerB);  // later in the order: skipped in this dispatch
        timers.start(&ownerC, 16ms, [&] { calls.push_back("c"); });
        timers.start(&ownerC, 33ms, [&] { calls.push_back("c33"); });
    });
    timers.start(&ownerB, 16ms, [&] { calls.push_back("b"); });

    // Only ownerA counts: ownerB was stopped before its turn, and ownerC, added while the
    // callbacks ran, waits for the next dispatch.
    EXPECT_EQ(timers.dispatch(16ms), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    // The new 16 ms subscriber joined the running timer; 33 ms got its own at once.
    EXPECT_EQ(timers.log, (std::vector<std::string>{"create 16", "create 33"}));
    EXPECT_EQ(timers.dispatch(16ms), 1u);
    EXPECT_EQ(calls.back(), "c");

    timers.stop(&ownerC);
    EXPECT_EQ(timers.log, (std::vector<std::string>{"create 16", "create 33", "destroy 100", "destroy 101"}));
}

TEST(TimerManager, AFailedCreationSubscribesNothingAndIsRetried) {
    FakeTimers timers;
    bool ran = false;
    timers.failCreate = true;
    EXPECT_FALSE(timers.start(&ownerA, 16ms, [&] { ran = true; }).has_value());
    EXPECT_EQ(timers.dispatch(16ms), 0u);
    EXPECT_FALSE(ran);
    timers.failCreate = false;
    EXPECT_TRUE(timers.start(&ownerA, 16ms, [&] { ran = true; }).has_value());
    // Both attempts reach the native call, so the failed one left no record that would pass for a
    // running timer.
    EXPECT_EQ(timers.log, (std::vector<std::string>{"create 16", "create 16"}));
    timers.dispatch(16ms);
    EXPECT_TRUE(ran);
}

TEST(TimerManager, AThrowingCallbackDoesNotStopTheOthers) {
    FakeTimers timers;
    int after = 0;
    timers.start(&ownerA, 16ms, [] { throw std::runtime_error("broken"); });
    timers.start(&ownerB, 16ms, [&] { ++after; });
    // The count includes the callback that threw.
    EXPECT_EQ(timers.dispatch(16ms), 2u);
    EXPECT_EQ(after, 1);
    timers.stop(&ownerA);  // the dispatch ended cleanly: removal is immediate
    EXPECT_EQ(timers.dispatch(16ms), 1u);
}

TEST(Win32TimerManager, ExpiriesArriveAsThreadTimerMessages) {
    // Switched on before the manager exists, so its timers run on the manual clock; the last line
    // switches it back for later tests.
    winport::useManualTimerClock(true);
    int a = 0, b = 0;
    {
        vistral::ui::win32::TimerManager timers;
        timers.start(&ownerA, 16ms, [&] { ++a; });
        timers.start(&ownerB, 16ms, [&] { ++b; });
        winport::advanceManualTimerClock(16ms);
        testsupport::pump();
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 1);

        // A late timer fires once, not once per missed interval.
        winport::advanceManualTimerClock(160ms);
        testsupport::pump();
        EXPECT_EQ(a, 2);

        timers.stop(&ownerA);
        winport::advanceManualTimerClock(16ms);
        testsupport::pump();
        EXPECT_EQ(a, 2);
        // ownerB has run at 16, 176 and 192 ms, while ownerA missed the last one.
        EXPECT_EQ(b, 3);

        // An expiry taken from the queue after its timer was killed does nothing.
        winport::advanceManualTimerClock(16ms);
        MSG msg;
        // Takes the expiry out of the queue first, so that the stop comes between retrieval and
        // dispatch.
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        timers.stop(&ownerB);
        DispatchMessageW(&msg);
        EXPECT_EQ(b, 3);
    }
    // With both owners stopped and the manager gone, further time must put no message in the
    // queue.
    winport::advanceManualTimerClock(100ms);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    winport::useManualTimerClock(false);
}

}  // namespace
