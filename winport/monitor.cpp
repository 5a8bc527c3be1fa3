/*
 * Answers which display holds a point and where that display lies, asking SDL afresh on each call.
 * MonitorFromPoint hands out index plus one, so display 0 becomes handle 1 and null is left to
 * mean no monitor; GetMonitorInfoW subtracts the one again. A handle whose index SDL no longer
 * knows makes GetMonitorInfoW return FALSE.
 */
#include "winport/monitor.hpp"

#include <SDL.h>

#include "winport/detail/sdlVideo.hpp"

namespace {

// Monitor handles are display indices plus one.
int displayIndex(HMONITOR monitor) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(monitor)) - 1; }

// The right and bottom edges lie outside: with two 1920-wide displays side by side from 0, x =
// 1920 belongs to the second.
bool contains(const SDL_Rect& r, POINT p) { return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h; }

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    if (!winport::detail::ensureVideo()) return nullptr;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && contains(bounds, point))
            return reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(i + 1));
    }
    if (flags == MONITOR_DEFAULTTONULL || count <= 0) return nullptr;
    return reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(1));
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    if (info == nullptr || info->cbSize < sizeof(MONITORINFO) || monitor == nullptr) return FALSE;
    SDL_Rect bounds;
    SDL_Rect usable;
    const int index = displayIndex(monitor);
    if (SDL_GetDisplayBounds(index, &bounds) != 0) return FALSE;
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = bounds;
    info->rcMonitor = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    info->rcWork = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
