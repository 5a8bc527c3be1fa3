#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/childProcess.hpp"
#include "testing/messagePump.hpp"
#include "winport/windows.hpp"

namespace {

std::vector<std::string> events;

LRESULT CALLBACK topLevelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        events.push_back("create");
        return 0;
    }
    case WM_DESTROY:
        events.push_back("destroy " + std::to_string(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return 0;
    case WM_APP:
        events.push_back("app");
        return 0;
    case WM_SETFOCUS:
        events.push_back("focus " + std::to_string(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

class TopLevelWindows : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = topLevelProc;
        cls.lpszClassName = L"WinportTopLevel";
        RegisterClassExW(&cls);
    }
    void TearDown() override { UnregisterClassW(L"WinportTopLevel", nullptr); }

    HWND create(LONG_PTR tag, HWND owner = nullptr) {
        return CreateWindowExW(0, L"WinportTopLevel", L"Fenêtre", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, owner, nullptr,
                               GetModuleHandleW(nullptr), reinterpret_cast<LPVOID>(tag));
    }
};

TEST_F(TopLevelWindows, CreationAndDestructionReachTheProcedureDuringTheCall) {
    HWND owner = create(1);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"create"}));
    EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_USERDATA), 1);
    HWND owned = create(2, owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);

    events.clear();
    DestroyWindow(owner);  // owned windows go first
    EXPECT_EQ(events, (std::vector<std::string>{"destroy 2", "destroy 1"}));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(UnregisterClassW(L"Missing", nullptr));
    EXPECT_EQ(CreateWindowExW(0, L"Missing", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(TopLevelWindows, PostsFromAnotherThreadWakeALoopThatAlsoWaitsForWindowEvents) {
    HWND window = create(3);
    ASSERT_NE(window, nullptr);
    std::thread poster([&] { PostMessageW(window, WM_APP, 0, 0); });
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    DispatchMessageW(&msg);
    poster.join();
    EXPECT_EQ(events.back(), "app");
    DestroyWindow(window);
}

// Runs the loop until the procedure recorded the event; false, with the reason on standard error,
// when it never comes.
bool pumpUntil(const std::string& event) {
    try {
        testsupport::pumpUntil([&] { return !events.empty() && events.back() == event; }, "the event " + event);
        return true;
    } catch (const testsupport::Hang& hang) {
        std::fprintf(stderr, "%s\n", hang.what());
        return false;
    }
}

// On an X server of its own without a window manager: the owner and then the owned window take
// the keyboard as they are shown; hiding the owned one must hand it back to the owner. Exits 0
// when it does.
[[noreturn]] void hideOwnedWindowUnderX() {
    // Ended by hand below: std::_Exit runs no destructors.
    auto* server = new testsupport::VirtualDisplay;
    if (server->display().empty()) std::_Exit(2);
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);

    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = topLevelProc;
    cls.lpszClassName = L"WinportFocus";
    RegisterClassExW(&cls);
    auto create = [](LONG_PTR tag, HWND owner) {
        return CreateWindowExW(0, L"WinportFocus", L"", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, owner, nullptr,
                               GetModuleHandleW(nullptr), reinterpret_cast<LPVOID>(tag));
    };
    HWND owner = create(1, nullptr);
    HWND owned = create(2, owner);
    ShowWindow(owner, SW_SHOW);
    bool ok = pumpUntil("focus 1");
    ShowWindow(owned, SW_SHOW);
    ok = ok && pumpUntil("focus 2");
    ShowWindow(owned, SW_HIDE);
    ok = ok && pumpUntil("focus 1");
    for (const auto& event : events) std::fprintf(stderr, "%s\n", event.c_str());
    delete server;
    std::_Exit(ok ? 0 : 1);
}

TEST(OwnedWindows, HidingTheOneWithTheKeyboardHandsItToTheOwner) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    // A fresh process, so that the video driver is the X server's and not the tests' headless one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hideOwnedWindowUnderX(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
