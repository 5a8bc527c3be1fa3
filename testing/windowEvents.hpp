#pragma once

// The SDL windows behind toolkit windows and input queued for them, for tests, demos and
// benchmarks alike (no test framework needed); the message queue is testing/messagePump.hpp.
#include <SDL.h>

#include "testing/messagePump.hpp"
#include "vistral/ui/widget.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/windows.hpp"

namespace testsupport {

// Null while the window has no native window.
inline HWND hwndOf(vistral::ui::Window& window) {
    auto* native = dynamic_cast<vistral::ui::win32::WindowImpl*>(window.impl());
    return native ? native->hwnd() : nullptr;
}

// The SDL window behind a toolkit window; 0 while it has none.
inline Uint32 sdlId(vistral::ui::Window& window) {
    auto* native = dynamic_cast<vistral::ui::win32::WindowImpl*>(window.impl());
    auto data = native ? winport::detail::findWindow(native->hwnd()) : nullptr;
    return data && data->sdlWindow ? SDL_GetWindowID(data->sdlWindow) : 0;
}

// A pointer move to (x, y) in the window, queued as the window system delivers it.
inline void queuePointerMove(vistral::ui::Window& window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = sdlId(window);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

// A left click in the middle of the widget: the pointer moves there, presses and releases.
inline void queueClickOn(vistral::ui::Window& window, const vistral::ui::Widget& widget) {
    const int x = widget.absoluteOrigin().x + widget.width() / 2;
    const int y = widget.absoluteOrigin().y + widget.height() / 2;
    queuePointerMove(window, x, y);
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdlId(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

}  // namespace testsupport
