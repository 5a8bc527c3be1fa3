#pragma once
// Live windows and registered classes of the stand-in. Internal.
#include <cstdint>
#include <memory>
#include <string>

#include "winport/window.hpp"

struct SDL_Window;

namespace winport::detail {

class MessageQueue;

struct WindowData {
    HWND handle = nullptr;
    std::wstring className;
    std::wstring title;
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;  // shown over the client area unless the window chooses another
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool messageOnly = false;
    bool destroying = false;
    std::shared_ptr<MessageQueue> queue;
    SDL_Window* sdlWindow = nullptr;
};

// Handles are never reused, so a stale handle simply finds nothing.
std::shared_ptr<WindowData> findWindow(HWND window);
HWND windowForSdlId(std::uint32_t sdlWindowId);

}  // namespace winport::detail
