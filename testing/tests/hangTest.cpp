/*
 * Runs waits whose condition stays false into a shortened hang limit and checks that the message
 * of the thrown Hang, fetched by hangText, names the source line or the caller's words.
 */
#include <stdlib.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "testing/hang.hpp"
#include "testing/messagePump.hpp"
#include "testing/uiQueue.hpp"

namespace {

// A wait that never ends: the limit is a second here, so each case takes one.
class HangLimit : public ::testing::Test {
protected:
    // hangLimit reads the variable at each call, so it must stay set until the Hang has built its
    // text.
    void SetUp() override { ::setenv("PELMOR_TEST_HANG_SECONDS", "1", 1); }
    void TearDown() override { ::unsetenv("PELMOR_TEST_HANG_SECONDS"); }
};

std::string hangText(const std::function<void()>& wait) {
    try {
        wait();
    } catch (const testsupport::Hang& hang) {
        return hang.what();
    }
    return "no hang";
}

TEST_F(HangLimit, AMessagePumpThatWaitsInVainNamesTheLineThatAskedForIt) {
    // Keep this call on one line: Awaited quotes a single source line, read from the file at run
    // time.
    const std::string text = hangText([] { testsupport::pumpUntil([] { return false; }); });
    EXPECT_NE(text.find("hangTest.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("testsupport::pumpUntil([] { return false; });"), std::string::npos) << text;
}

TEST_F(HangLimit, AUiQueueThatWaitsInVainNamesWhatItWaitedFor) {
    for (const auto turn : {testsupport::UiQueue::Turn::OneTask, testsupport::UiQueue::Turn::AllPending,
                            testsupport::UiQueue::Turn::Batch}) {
        testsupport::UiQueue ui(turn);
        int ran = 0;
        ui.post([&] { ++ran; });
        const std::string text = hangText([&] { ui.runUntil([] { return false; }, "the second task"); });
        // AllPending runs the task before it first asks the condition, the other turns after; then
        // the empty queue times out.
        EXPECT_EQ(ran, 1);
        EXPECT_NE(text.find("still waiting after 1 s for "), std::string::npos) << text;
        EXPECT_NE(text.find(": the second task"), std::string::npos) << text;
    }
}

}  // namespace
