#pragma once

// Input as the window system delivers it: SDL events queued for one toolkit window on the
// stand-in layer, taken by the next pump of the message queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include "testing/windowEvents.hpp"
#include "vistral/ui/window.hpp"

namespace testsupport {

class WindowInput {
public:
    explicit WindowInput(vistral::ui::Window& window) : window_(window) {}

    void move(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = sdlId(window_);
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void button(int x, int y, bool down, Uint8 which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdlId(window_);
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
    // One notch is 1 or -1; negative scrolls towards the end.
    void wheel(int x, int y, int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = sdlId(window_);
        e.wheel.y = notches;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        push(e);
    }
    // A key press, followed by its typed text when it has one.
    void key(SDL_Keycode code, const char* text = nullptr, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = sdlId(window_);
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        e.key.keysym.mod = mod;
        push(e);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = sdlId(window_);
            SDL_strlcpy(t.text.text, text, sizeof(t.text.text));
            push(t);
        }
    }
    void close() { windowEvent(SDL_WINDOWEVENT_CLOSE); }
    void focus() { windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }

private:
    void windowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = sdlId(window_);
        e.window.event = event;
        push(e);
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    vistral::ui::Window& window_;
};

}  // namespace testsupport
