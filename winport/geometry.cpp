/*
 * Keeps the position, size, title and visibility of windows and mirrors them to SDL windows where
 * those exist. Geometry, title and styles sit in the registry's window data, while visible,
 * enabled, minimized and maximized sit in a WindowState created on first use. SetWindowPos and
 * ShowWindow update these records, drive SDL and send the matching messages; the query functions
 * mostly read the records alone. Message handlers can call back into these functions, so the
 * records are updated before a change is announced.
 */
#include "winport/geometry.hpp"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <map>

#include "winport/text.hpp"

#include "winport/detail/windowName.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"
#include "winport/detail/x11Events.hpp"

namespace winport::detail {

namespace {
// Guards the map itself, not the fields of the WindowState objects it hands out.
std::mutex statesMutex;
// Ordered by handle, which only grows, so oldest first; outlives static destructors.
auto* states = new std::map<HWND, std::shared_ptr<WindowState>>;
}  // namespace

// Returns a copy, so callers can loop without the lock. They must not hold it: windowState takes
// the same mutex, which is not recursive.
std::vector<HWND> windowsWithState() {
    std::vector<HWND> result;
    std::lock_guard lock(statesMutex);
    for (auto& [handle, state] : *states) result.push_back(handle);
    return result;
}

std::shared_ptr<WindowState> windowState(HWND window) {
    // Looked up before the lock is taken, so this mutex is not held while the registry is asked.
    const bool alive = findWindow(window) != nullptr;
    std::lock_guard lock(statesMutex);
    if (!alive) {
        // Entries are dropped when a dead handle is next asked about, so the map can still list
        // windows that are gone. Users of windowsWithState therefore check each handle again.
        states->erase(window);
        return nullptr;
    }
    // The index creates an empty entry for a new handle, which the next line fills; later calls
    // share the same object.
    auto& state = (*states)[window];
    if (!state) state = std::make_shared<WindowState>();
    return state;
}

void applyClientSize(HWND window, int width, int height, UINT flags) {
    auto data = findWindow(window);
    if (!data) return;
    WINDOWPOS pos{window, nullptr, data->x, data->y, width, height, flags};
    // The window procedure may rewrite pos.cx and pos.cy to impose limits, so the size is read
    // back from pos. A negative result becomes 0.
    SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    width = std::max(0, pos.cx);
    height = std::max(0, pos.cy);
    // An unchanged size stops here, so repeating a call sends no WM_NCCALCSIZE or WM_SIZE.
    if (width == data->width && height == data->height) return;
    data->width = width;
    data->height = height;
    if (data->sdlWindow != nullptr) {
        if (auto state = windowState(window)) settleScreenSurface(*state);
        int w = 0, h = 0;
        SDL_GetWindowSize(data->sdlWindow, &w, &h);
        // SDL is left alone if it already has this size. It accepts only positive sizes, so a
        // width of 0 is recorded as 0 while the SDL window gets 1.
        if (w != width || h != height) SDL_SetWindowSize(data->sdlWindow, std::max(1, width), std::max(1, height));
    }
    NCCALCSIZE_PARAMS params{};
    // A window at 10, 20 sized 300 by 200 gives {10, 20, 310, 220}. All three rectangles start out
    // equal, and what the handler writes into them is not read back.
    params.rgrc[0] = RECT{data->x, data->y, data->x + width, data->y + height};
    params.rgrc[1] = params.rgrc[0];
    params.rgrc[2] = params.rgrc[0];
    params.lppos = &pos;
    SendMessageW(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    // Fetched after the messages, as a handler may have destroyed the window; the state is then
    // null and the kind falls back to SIZE_RESTORED.
    auto state = windowState(window);
    const WPARAM kind = state && state->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageW(window, WM_SIZE, kind, MAKELPARAM(width, height));
}

}  // namespace winport::detail

using winport::detail::findWindow;
using winport::detail::windowState;

// The rectangle stays as it is because window and client area coincide here: GetWindowRect and
// GetClientRect use the same width and height.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect != nullptr ? TRUE : FALSE; }

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto data = findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (insertAfter == HWND_TOPMOST && !(flags & SWP_NOZORDER)) {
        data->exStyle |= WS_EX_TOPMOST;
        if (data->sdlWindow != nullptr) winport::detail::raiseWithoutActivating(data->sdlWindow);
    }
    // Reads the style already stored, so change WS_THICKFRAME first and then call with
    // SWP_FRAMECHANGED.
    if (flags & SWP_FRAMECHANGED && data->sdlWindow != nullptr)
        SDL_SetWindowResizable(data->sdlWindow, (data->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    if (!(flags & SWP_NOMOVE) && (x != data->x || y != data->y)) {
        // Stored before SDL and the handler are involved, so code reacting to WM_MOVE already
        // reads the new position.
        data->x = x;
        data->y = y;
        if (data->sdlWindow != nullptr) SDL_SetWindowPosition(data->sdlWindow, x, y);
        SendMessageW(window, WM_MOVE, 0, MAKELPARAM(x, y));
    }
    if (!(flags & SWP_NOSIZE)) winport::detail::applyClientSize(window, cx, cy, flags);
    // Showing comes after moving and sizing, so the window appears in its final place. With both
    // flags set, hiding comes last and wins.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    auto data = findWindow(window);
    auto state = windowState(window);
    if (!data || !state) return FALSE;
    // The return value is the earlier visibility, not success: showing a hidden window returns
    // FALSE, as an unknown handle does.
    const BOOL wasVisible = state->visible ? TRUE : FALSE;
    SDL_Window* sdl = data->sdlWindow;
    switch (command) {
    case SW_HIDE: {
        // Asked before hiding, since a hidden window loses the keyboard and the answer would be
        // gone.
        const bool focused = sdl && SDL_GetKeyboardFocus() == sdl;
        state->visible = false;
        if (sdl) SDL_HideWindow(sdl);
        if (focused) winport::detail::passFocusToOwner(*data);
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        state->visible = true;
        if (sdl) {
            SDL_ShowWindow(sdl);
            SDL_MinimizeWindow(sdl);
        }
        // Minimizing twice sends one WM_SIZE. The maximized flag is left set, which is why
        // IsZoomed also checks minimized.
        if (!state->minimized) {
            state->minimized = true;
            SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SW_MAXIMIZE:
        state->visible = true;
        if (sdl) {
            SDL_ShowWindow(sdl);
            SDL_MaximizeWindow(sdl);
        }
        if (!wasVisible) winport::detail::presentShown(window);
        // A maximized window that is now minimized still counts as a change, so it gets
        // SIZE_MAXIMIZED again.
        if (!state->maximized || state->minimized) {
            state->maximized = true;
            state->minimized = false;
            SendMessageW(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(data->width, data->height));
        }
        break;
    case SW_RESTORE:
        state->visible = true;
        if (sdl) {
            SDL_ShowWindow(sdl);
            SDL_RestoreWindow(sdl);
        }
        if (!wasVisible) winport::detail::presentShown(window);
        if (state->minimized || state->maximized) {
            state->minimized = false;
            state->maximized = false;
            SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(data->width, data->height));
        }
        break;
    default: {  // the show commands
        state->visible = true;
        // Without a window manager SDL gives every window it maps the keyboard; one shown without
        // activation hands it straight back.
        const bool activate = command != SW_SHOWNOACTIVATE && !(data->exStyle & WS_EX_NOACTIVATE);
        // Read before SDL_ShowWindow, which may move the keyboard to the new window. The check
        // avoids asking SDL while its video part is not running.
        SDL_Window* focused = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
        if (sdl) SDL_ShowWindow(sdl);
        if (sdl && !activate && !wasVisible && focused != nullptr && focused != sdl) SDL_SetWindowInputFocus(focused);
        winport::detail::presentShown(window);
        break;
    }
    }
    return wasVisible;
}

namespace winport::detail {

// As on Windows, an owned window that leaves the screen with the keyboard hands it to its owner.
// Without a window manager nobody else does: X would leave the keyboard to no window at all.
void passFocusToOwner(const WindowData& data) {
    // An owner that is gone, being destroyed, hidden, disabled or without an SDL window gets
    // nothing, as it could not use the keyboard.
    auto owner = findWindow(data.owner);
    auto ownerState = windowState(data.owner);
    if (!owner || owner->destroying || !owner->sdlWindow || !ownerState || !ownerState->visible || !ownerState->enabled)
        return;
    SDL_RaiseWindow(owner->sdlWindow);
    SDL_SetWindowInputFocus(owner->sdlWindow);
}

}  // namespace winport::detail

BOOL SetForegroundWindow(HWND window) {
    auto data = findWindow(window);
    if (!data) return FALSE;
    if (data->sdlWindow) SDL_RaiseWindow(data->sdlWindow);
    // Windows that stay on top stay above the one brought forward.
    if (!(data->exStyle & WS_EX_TOPMOST))
        for (HWND other : winport::detail::windowsWithState()) {
            // The list runs from oldest to newest, so of several topmost windows the newest is
            // raised last.
            auto top = findWindow(other);
            auto state = windowState(other);
            if (top && top->sdlWindow && (top->exStyle & WS_EX_TOPMOST) && state && state->visible)
                winport::detail::raiseWithoutActivating(top->sdlWindow);
        }
    return TRUE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    auto data = findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Kept even without an SDL window; null is stored as an empty title.
    data->title = text ? text : L"";
    if (data->sdlWindow) {
        // The first call only measures and the second fills. An empty title measures 0, skips the
        // second call and still reaches SDL as an empty string.
        const int size = WideCharToMultiByte(CP_UTF8, 0, data->title.c_str(), static_cast<int>(data->title.size()),
                                             nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(std::max(0, size)), '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, data->title.c_str(), static_cast<int>(data->title.size()), utf8.data(),
                                size, nullptr, nullptr);
        SDL_SetWindowTitle(data->sdlWindow, utf8.c_str());
        winport::detail::nameWindow(data->sdlWindow, utf8);
    }
    return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    auto state = windowState(window);
    if (!state) return FALSE;
    // As with ShowWindow, the result describes the earlier state: TRUE means the window was
    // disabled before.
    const BOOL wasDisabled = state->enabled ? FALSE : TRUE;
    state->enabled = enable != FALSE;
    // A disabled window takes no input, so it must not go on holding the mouse.
    if (!state->enabled && GetCapture() == window) ReleaseCapture();
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    auto state = windowState(window);
    return state && state->enabled ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    auto state = windowState(window);
    return state && state->visible ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    auto state = windowState(window);
    return state && state->maximized && !state->minimized ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    auto state = windowState(window);
    return state && state->minimized ? TRUE : FALSE;
}

// Client coordinates start at 0, 0. A minimized window reports an empty rectangle, whereas
// GetWindowRect still gives its stored bounds.
BOOL GetClientRect(HWND window, RECT* rect) {
    auto data = findWindow(window);
    if (!data || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = IsIconic(window) ? RECT{0, 0, 0, 0} : RECT{0, 0, data->width, data->height};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    auto data = findWindow(window);
    if (!data || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{data->x, data->y, data->x + data->width, data->y + data->height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    auto data = findWindow(window);
    if (!data || point == nullptr) return FALSE;
    // The client origin is the window's own position: in a window at 100, 50 the point 5, 5
    // becomes 105, 55, and ScreenToClient turns it back.
    point->x += data->x;
    point->y += data->y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    auto data = findWindow(window);
    if (!data || point == nullptr) return FALSE;
    point->x -= data->x;
    point->y -= data->y;
    return TRUE;
}
