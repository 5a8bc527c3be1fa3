#pragma once

// What the screenshot demos share besides the message queue (testing/messagePump.hpp): telling the
// photographer that the first frame is up, then closing a window once standard input ends.
#include <iostream>
#include <string>
#include <thread>

#include "testing/lineToScript.hpp"
#include "testing/messagePump.hpp"
#include "testing/windowEvents.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::demo {

// Says "ready" and returns the thread that closes the window as its close button would once
// standard input ends; the caller joins it after its message loop.
inline std::thread announceReadyAndCloseAtEndOfInput(Window& window) {
    testsupport::tellScript("ready");
    return std::thread([hwnd = testsupport::hwndOf(window)] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
}

}  // namespace vistral::ui::demo
