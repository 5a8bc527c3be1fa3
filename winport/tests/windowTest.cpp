#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

}  // namespace
