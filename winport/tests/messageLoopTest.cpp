#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "winport/windows.hpp"

namespace {

std::vector<UINT> seen;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CREATE && message != WM_DESTROY) seen.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = recordingProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"WinportTestWindow";
        RegisterClassExW(&cls);
        window = CreateWindowExW(0, L"WinportTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        UnregisterClassW(L"WinportTestWindow", GetModuleHandleW(nullptr));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND window = nullptr;
};

TEST_F(MessageLoop, PostsFromOtherThreadsWakeTheLoopAndQuitCarriesTheExitCode) {
    std::thread poster([&] {
        for (UINT i = 0; i < 3; ++i) PostMessageW(window, WM_APP + i, 0, 0);
    });
    MSG msg;
    int dispatched = 0;
    while (dispatched < 3 && GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
        ++dispatched;
    }
    poster.join();
    EXPECT_EQ(seen, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_APP + 2}));

    PostMessageW(window, WM_USER, 0, 0);
    PostQuitMessage(42);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));  // posted messages ahead of the quit come first
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(MessageLoop, DestroyedWindowsTakeNoMoreMessages) {
    HWND gone = CreateWindowExW(0, L"WinportTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    PostMessageW(gone, WM_APP, 0, 0);
    DestroyWindow(gone);
    EXPECT_FALSE(PostMessageW(gone, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_TRUE(seen.empty());
}

TEST_F(MessageLoop, MessageWaitReturnsOnceAMessageIsThereAndTimesOutOnAnEmptyQueue) {
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread poster([&] { PostMessageW(window, WM_APP, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    poster.join();
    // The wait leaves the message in the queue, so a second one returns at once.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    HANDLE handle = nullptr;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

std::vector<UINT_PTR> fired;
void CALLBACK recordTimer(HWND, UINT, UINT_PTR id, DWORD) { fired.push_back(id); }

TEST_F(MessageLoop, TimerExpiriesNeverPileUpAndAKilledTimerNeverFires) {
    fired.clear();
    winport::useManualTimerClock(true);
    UINT_PTR a = SetTimer(nullptr, 0, 16, recordTimer);
    UINT_PTR b = SetTimer(nullptr, 0, 16, recordTimer);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(a, b);

    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // not due yet
    winport::advanceManualTimerClock(std::chrono::milliseconds(500));
    // However late, each timer fires once; then it is due a full interval later.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{a, b}));

    // An expiry already taken from the queue is dropped once its timer is killed.
    fired.clear();
    winport::advanceManualTimerClock(std::chrono::milliseconds(16));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, WM_TIMER);
    KillTimer(nullptr, msg.wParam);
    DispatchMessageW(&msg);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(fired.size(), 1u);
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);
    EXPECT_FALSE(KillTimer(nullptr, a));
    winport::advanceManualTimerClock(std::chrono::milliseconds(100));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    winport::useManualTimerClock(false);
}

// A subscriber slower than its own interval: each of its expiries takes longer than the interval.
UINT_PTR slowTimer = 0;
void CALLBACK slowSubscriber(HWND, UINT, UINT_PTR id, DWORD) {
    fired.push_back(id);
    if (id == slowTimer) winport::advanceManualTimerClock(std::chrono::milliseconds(20));
}

// The earliest expiry goes first, so a timer that is always due again by the time it has run
// cannot keep the others from firing.
TEST_F(MessageLoop, ASlowTimerLeavesTheOthersTheirTurns) {
    fired.clear();
    winport::useManualTimerClock(true);
    slowTimer = SetTimer(nullptr, 0, 16, slowSubscriber);
    const UINT_PTR tenth = SetTimer(nullptr, 0, 100, slowSubscriber);
    const UINT_PTR twoSeconds = SetTimer(nullptr, 0, 2000, slowSubscriber);
    winport::advanceManualTimerClock(std::chrono::milliseconds(16));
    MSG msg;
    while (fired.size() < 400 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // 400 expiries of at most 20 ms each cover at least the 4 s the slow one alone would fill.
    const auto count = [](UINT_PTR id) { return std::count(fired.begin(), fired.end(), id); };
    EXPECT_GE(count(tenth), 30);
    EXPECT_GE(count(twoSeconds), 1);
    EXPECT_GE(count(slowTimer), 100);
    for (UINT_PTR id : {slowTimer, tenth, twoSeconds}) KillTimer(nullptr, id);
    winport::useManualTimerClock(false);
}

}  // namespace
