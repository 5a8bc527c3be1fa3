/*
 * Drives the platform object's task queue, nested loops and timers by dispatching messages on the
 * test's own thread. Tasks go in through post, a WM_APP message announces a batch, and dispatching
 * that message runs the batch, so counting WM_APP shows how often the thread was woken. The nested
 * loop tests block inside a task and end each loop from a task posted beforehand. The last test
 * builds a platform object whose message window is refused, to see where its wake-ups go.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/messagePump.hpp"
#include "vistral/ui/win32/applicationImpl.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

using vistral::ui::win32::ApplicationImpl;

// Dispatches what is queued now; counts the wake-up messages among it.
int pumpCountingWakeUps() {
    int wakeUps = 0;
    // The comparison adds 1 for WM_APP and 0 for other messages, which are dispatched without
    // being counted.
    testsupport::pump([&wakeUps](const MSG& msg) { wakeUps += msg.message == WM_APP; });
    return wakeUps;
}

TEST(ApplicationImpl, IsOneObjectForBothAccessors) {
    auto platform = ApplicationImpl::instance();
    EXPECT_EQ(platform.get(), vistral::ui::Application::Impl::instance().get());
    EXPECT_NE(platform->renderer(), nullptr);
    EXPECT_NE(platform->clipboard(), nullptr);
}

TEST(ApplicationImpl, PostsFromManyThreadsRunOnceInOrderAfterOneWakeUp) {
    auto platform = ApplicationImpl::instance();
    constexpr int kThreads = 8;
    constexpr int kPosts = 250;
    // One list per posting thread, because order holds only among the posts of one thread; how the
    // threads interleave is up to the scheduler.
    std::vector<std::vector<int>> ran(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) platform->post([&ran, t, i] { ran[static_cast<std::size_t>(t)].push_back(i); });
        });
    for (auto& thread : threads) thread.join();
    platform->post({});  // an empty task queues nothing

    // Nothing was dispatched before the joins, so all 8 * 250 = 2000 tasks wait behind the wake-up
    // of the first.
    EXPECT_EQ(pumpCountingWakeUps(), 1);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(ran[static_cast<std::size_t>(t)].size(), static_cast<std::size_t>(kPosts)) << "thread " << t;
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i);
    }
}

TEST(ApplicationImpl, ATaskPostedByATaskRunsInTheNextBatch) {
    auto platform = ApplicationImpl::instance();
    std::vector<std::string> order;
    platform->post([&] {
        order.push_back("first");
        platform->post([&] { order.push_back("posted by first"); });
    });
    // Placed between two good tasks, so that "second" can only appear if the batch goes on after
    // an exception.
    platform->post([&] { throw std::runtime_error("a broken task"); });
    platform->post([&] { order.push_back("second"); });

    MSG msg;
    // Takes a single wake-up by hand; a full pump would run the next batch too and hide where the
    // first one ended.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    DispatchMessageW(&msg);
    // The throwing task was logged; the rest of its batch ran.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(pumpCountingWakeUps(), 1);
    EXPECT_EQ(order.back(), "posted by first");
}

TEST(ApplicationImpl, EachNestedLoopEndsOnItsOwnExit) {
    auto platform = ApplicationImpl::instance();
    vistral::ui::Window dialog(vistral::ui::Rect(0, 0, 10, 10), "dialog");  // the Win32 loops never look at it
    std::vector<std::string> events;
    platform->post([&] {
        platform->post([&] {
            // The exit has to be queued before runNested, which does not return until its loop
            // ends.
            platform->post([&] { platform->exitNested(5); });
            events.push_back("inner " + std::to_string(platform->runNested(dialog)));
            // Posted after the inner loop has returned 5, so this exit is run by the outer loop
            // and gives it 7.
            platform->post([&] { platform->exitNested(7); });
        });
        events.push_back("outer " + std::to_string(platform->runNested(dialog)));
        platform->quit();
    });
    auto result = platform->run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"inner 5", "outer 7"}));
}

TEST(ApplicationImpl, AQuitInsideNestedLoopsEndsThemAllAndThenTheMainLoop) {
    auto platform = ApplicationImpl::instance();
    vistral::ui::Window dialog(vistral::ui::Rect(0, 0, 10, 10), "dialog");
    std::vector<std::string> events;
    platform->post([&] {
        platform->post([&] {
            // One quit message must end three loops: both nested loops return 0, and the code 3
            // still has to reach run().
            platform->post([&] { PostQuitMessage(3); });
            events.push_back("inner " + std::to_string(platform->runNested(dialog)));
        });
        events.push_back("outer " + std::to_string(platform->runNested(dialog)));
    });
    auto result = platform->run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"inner 0", "outer 0"}));
}

TEST(ApplicationImpl, TimersFireInsideNestedLoops) {
    auto platform = ApplicationImpl::instance();
    vistral::ui::Window dialog(vistral::ui::Rect(0, 0, 10, 10), "dialog");
    winport::useManualTimerClock(true);
    int expiries = 0;
    int key = 0;
    // The first expiry, at 50 ms, moves the clock to 100 ms and so makes the second due; the
    // second ends the nested loop with 1. The address of key identifies the timer for stopTimer.
    platform->startTimer(&key, std::chrono::milliseconds(50), [&] {
        if (++expiries == 2) platform->exitNested(1);
        winport::advanceManualTimerClock(std::chrono::milliseconds(50));
    });
    platform->post([&] { winport::advanceManualTimerClock(std::chrono::milliseconds(50)); });
    platform->post([&] {
        EXPECT_EQ(platform->runNested(dialog), 1);
        platform->quit();
    });
    ASSERT_TRUE(platform->run().has_value());
    platform->stopTimer(&key);
    winport::useManualTimerClock(false);
    EXPECT_EQ(expiries, 2);
}

}  // namespace

namespace {

// Takes the message window's class name first and refuses every window of it.
LRESULT CALLBACK refusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answering WM_CREATE with -1 makes CreateWindowExW destroy the window and return null.
    if (message == WM_CREATE) return -1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A platform object of its own, as a machine where the message window cannot be made would have,
// and as every object is once its destructor has cleared the window: under CTest every test runs
// in a process of its own.
TEST(ApplicationImplWithoutWindow, PostsFromWorkerThreadsWakeNoOtherThread) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = refusingProc;
    cls.lpszClassName = L"VistralApplicationMessageWindow";
    // Registration fails when the class name is already taken, and the test then cannot force the
    // refusal.
    if (RegisterClassExW(&cls) == 0) GTEST_SKIP() << "the platform object already exists in this process";
    auto platform = std::make_unique<ApplicationImpl>();

    constexpr int kThreads = 4;
    constexpr int kPosts = 100;
    std::vector<int> strayWakeUps(kThreads, 0);
    // A plain int is enough: the tasks run in shutdownTaskQueue on this thread, after the workers
    // have been joined.
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) platform->post([&ran] { ++ran; });
            // A wake-up sent to a null window would have landed in this thread's own queue.
            MSG msg;
            // A null window filter also retrieves messages posted to the thread itself, which is
            // the form a stray wake-up would take.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                if (msg.message == WM_APP) ++strayWakeUps[static_cast<std::size_t>(t)];
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(strayWakeUps, std::vector<int>(kThreads, 0));
    EXPECT_EQ(pumpCountingWakeUps(), 0);

    // The tasks stay queued; the end of the queue runs them.
    platform->shutdownTaskQueue();
    EXPECT_EQ(ran, kThreads * kPosts);
    platform.reset();
    UnregisterClassW(L"VistralApplicationMessageWindow", nullptr);
}

}  // namespace
