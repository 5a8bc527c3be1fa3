#pragma once

// What the screenshot demos share: draining the message queue, and telling the photographer that
// the first frame is up, then closing a window once standard input ends.
#include <iostream>
#include <limits>
#include <string>
#include <thread>

#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::demo {

// A demo with something always animating never goes idle: it passes a bound.
inline void pumpUntilIdle(int most = std::numeric_limits<int>::max()) {
    MSG msg;
    for (int i = 0; i < most && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

inline HWND hwndOf(Window& window) {
    auto* native = dynamic_cast<win32::WindowImpl*>(window.impl());
    return native ? native->hwnd() : nullptr;
}

// Says "ready" and returns the thread that closes the window as its close button would once
// standard input ends; the caller joins it after its message loop.
inline std::thread announceReadyAndCloseAtEndOfInput(Window& window) {
    std::cout << "ready" << std::endl;
    return std::thread([hwnd = hwndOf(window)] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
}

}  // namespace vistral::ui::demo
