#pragma once

// Input as the window system delivers it: SDL events queued for one toolkit window on the
// stand-in layer, taken by the next pump of the message queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/windows.hpp"

namespace testsupport {

// Delivers every queued window-system message.
inline void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class WindowInput {
public:
    explicit WindowInput(vistral::ui::Window& window) : window_(window) {}

    void move(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = sdlId();
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void button(int x, int y, bool down, Uint8 which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdlId();
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void click(int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
        move(x, y);
        button(x, y, true, which);
        button(x, y, false, which);
    }
    // A key press, followed by its typed text when it has one.
    void key(SDL_Keycode code, const char* text = nullptr) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = sdlId();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        push(e);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = sdlId();
            SDL_strlcpy(t.text.text, text, sizeof(t.text.text));
            push(t);
        }
    }

private:
    Uint32 sdlId() const {
        auto* native = dynamic_cast<vistral::ui::win32::WindowImpl*>(window_.impl());
        auto data = native ? winport::detail::findWindow(native->hwnd()) : nullptr;
        return data && data->sdlWindow ? SDL_GetWindowID(data->sdlWindow) : 0;
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    vistral::ui::Window& window_;
};

}  // namespace testsupport
