#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "vistral/ui/application.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/timers.hpp"
#include "winport/windows.hpp"

namespace pelmor::casabel::test {

// The toolkit application over the real (headless) platform half.
class EditorApplication : public vistral::ui::Application {
public:
    EditorApplication() : Application(0, nullptr, std::string("pelmor editor tests")) {}
};

// Dispatches everything queued (input, timers, posted tasks, painting) until the queue is idle.
inline void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Input as the window system delivers it: SDL events queued for one window, taken by the next pump.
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
    void key(SDL_Keycode code, const char* text = nullptr) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = sdlId();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        push(e);
        if (text != nullptr) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = sdlId();
            SDL_strlcpy(t.text.text, text, sizeof(t.text.text));
            push(t);
        }
    }
    // One key press per character, each with its text.
    void type(const std::string& text) {
        for (char c : text) {
            const char one[2] = {c, '\0'};
            key(static_cast<SDL_Keycode>(static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))),
                one);
        }
    }

private:
    Uint32 sdlId() {
        const HWND hwnd = dynamic_cast<vistral::ui::win32::WindowImpl&>(*window_.impl()).hwnd();
        auto data = winport::detail::findWindow(hwnd);
        return data && data->sdlWindow ? SDL_GetWindowID(data->sdlWindow) : 0;
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    vistral::ui::Window& window_;
};

// A shown window on the headless display; timers follow a clock that only the test moves.
class EditorWindowTest : public ::testing::Test {
protected:
    explicit EditorWindowTest(vistral::ui::Rect geometry = vistral::ui::Rect(0, 0, 900, 700))
        : window(std::make_unique<vistral::ui::Window>(geometry, "editor")), input(*window) {}

    void SetUp() override {
        winport::useManualTimerClock(true);
        window->setVisible(true);
        pump();
    }
    void TearDown() override {
        pump();
        winport::useManualTimerClock(false);
    }

    // Moves the timers' clock on and delivers whatever expired.
    void elapse(std::chrono::milliseconds step) {
        winport::advanceManualTimerClock(step);
        pump();
    }

    EditorApplication app;
    std::unique_ptr<vistral::ui::Window> window;
    WindowInput input;
};

}  // namespace pelmor::casabel::test
