/*
 * Gives tests a real native window whose callbacks turn events into lines of text, so that a test
 * can compare a whole sequence of events with one expected list. A test calls open(), queues input
 * with key(), windowEvent() or push(), runs pump() to have it dispatched, and then reads log.
 * Nothing pushed is seen by the window before pump() runs. The answer and colour fields are read
 * when a callback runs, so a test can change them between two pumps without replacing the
 * callbacks.
 */
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/messagePump.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::win32::testing {

// A native window whose callbacks write what they receive into a log; input arrives as SDL events
// pushed into SDL's queue, as the window system would deliver it.
class NativeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drop whatever earlier tests left queued.
        pump();
        log.clear();
    }
    // The callbacks write into log and dropped, which are declared after impl and would be
    // destroyed before it, so the window has to go here. The pump afterwards removes what its
    // destruction queued, such as a quit request.
    void TearDown() override {
        impl.reset();
        pump();
    }

    // Builds a fresh set on each call, bound to this fixture, so a test can change single entries
    // or give the same log to a second window.
    Window::Impl::Callbacks callbacks() {
        Window::Impl::Callbacks c;
        c.onPaint = [this](gfx::Canvas& canvas, const Rect& dirty) {
            // The log holds the dirty area's edges, not its size. Just that area is filled, so
            // pixels outside it show what the surface kept.
            log.push_back("paint " + rect(dirty));
            canvas.drawRect(gfx::Rect::makeLTRB(static_cast<float>(dirty.left), static_cast<float>(dirty.top),
                                                static_cast<float>(dirty.right), static_cast<float>(dirty.bottom)),
                            gfx::Paint(paintColor));
        };
        c.onResize = [this](const Size& s) {
            log.push_back("resize " + std::to_string(s.width) + "x" + std::to_string(s.height));
            // With true the tests see a paint directly after the resize line; with false the
            // window is left unpainted until something else asks for it.
            return resizeAnswer;
        };
        c.onMove = [this](const Point& p) { log.push_back("move " + point(p)); };
        c.onMouseButtonPress = [this](const Point& p, MouseButton b, KeyModifier m) {
            // Button and modifiers are logged as their numeric values: "press (8,9) 1 0" is button
            // 1 at (8,9) without modifiers.
            log.push_back("press " + point(p) + " " + std::to_string(static_cast<int>(b)) + " " +
                          std::to_string(static_cast<int>(m)));
        };
        c.onMouseButtonRelease = [this](const Point& p, MouseButton b, KeyModifier m) {
            log.push_back("release " + point(p) + " " + std::to_string(static_cast<int>(b)) + " " +
                          std::to_string(static_cast<int>(m)));
        };
        c.onMouseMove = [this](const Point& p) { log.push_back("move-mouse " + point(p)); };
        c.onMouseEnter = [this](const Point& p) { log.push_back("enter " + point(p)); };
        c.onMouseLeave = [this](const Point& p) { log.push_back("leave " + point(p)); };
        c.onMouseWheel = [this](const Point& p, double dx, double dy) {
            log.push_back("wheel " + point(p) + " " + number(dx) + " " + number(dy));
        };
        c.onKeyPress = [this](Key k, KeyModifier m, const std::string& t) {
            log.push_back("key-press " + std::to_string(static_cast<int>(k)) + " " +
                          std::to_string(static_cast<int>(m)) + " '" + t + "'");
        };
        c.onKeyRelease = [this](Key k, KeyModifier m, const std::string& t) {
            log.push_back("key-release " + std::to_string(static_cast<int>(k)) + " " +
                          std::to_string(static_cast<int>(m)) + " '" + t + "'");
        };
        c.onClose = [this] { log.push_back("close"); };
        c.onFocus = [this] { log.push_back("focus"); };
        c.onDragEnter = [this](const Point& p, std::vector<std::string> f, DropAction a) {
            log.push_back("drag-enter " + point(p) + " " + join(f) + " " + std::to_string(static_cast<int>(a)));
        };
        c.onDragMove = [this](const Point& p, std::vector<std::string> f, DropAction a) {
            log.push_back("drag-move " + point(p) + " " + join(f) + " " + std::to_string(static_cast<int>(a)));
        };
        c.onDragLeave = [this] { log.push_back("drag-leave"); };
        c.onDrop = [this](const Point& p, DataTransfer d, DropAction a) {
            log.push_back("drop " + point(p) + " " + std::to_string(static_cast<int>(a)));
            // Kept so that a test can look at the payload after the drop.
            dropped = std::move(d);
            return dropAnswer;
        };
        return c;
    }

    // Rect takes position and size here, while its fields are edges: the default gives a client
    // area logged as (0,0,120,80). The reference is valid until impl is reset or replaced by
    // another open().
    WindowImpl& open(const Rect& geometry = Rect(10, 20, 120, 80)) {
        impl = std::make_unique<WindowImpl>(nullptr, geometry, "test window", callbacks());
        return *impl;
    }

    // Dispatches everything queued, painting included, until the queue is idle. Returns the exit
    // code when the loop was asked to quit.
    std::optional<int> pump() {
        std::optional<int> quit;
        testsupport::pump([&quit](const MSG& msg) {
            if (msg.message == WM_QUIT) quit = static_cast<int>(msg.wParam);
        });
        return quit;
    }

    // SDL events name their window by this id, and 0 belongs to no window. Needs an open window,
    // since impl is dereferenced.
    Uint32 sdlId() const {
        auto data = winport::detail::findWindow(impl->hwnd());
        return data && data->sdlWindow ? SDL_GetWindowID(data->sdlWindow) : 0;
    }

    // SDL copies the event, so a caller may change and push the same variable again. A failed
    // ASSERT leaves only this function, not the test that called it.
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // Typed text is a second event queued right behind the key, as SDL reports it. mod is the
    // modifier state the event carries and is not derived from earlier key() calls, so a test
    // passes it each time.
    void key(SDL_Keycode code, bool down, Uint16 mod = KMOD_NONE, const char* text = nullptr) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = sdlId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        e.key.keysym.mod = mod;
        push(e);
        if (text != nullptr) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = sdlId();
            // Text longer than SDL's fixed buffer is cut, with the terminator kept.
            SDL_strlcpy(t.text.text, text, sizeof(t.text.text));
            push(t);
        }
    }

    // data1 and data2 carry width and height for a size change and stay 0 for events without
    // values.
    void windowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = sdlId();
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        push(e);
    }

    static std::string point(const Point& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }
    static std::string rect(const Rect& r) {
        return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + ")";
    }
    // Two parts give "[a|b]", none gives "[]".
    static std::string join(const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts) out += (out.empty() ? "" : "|") + part;
        return "[" + out + "]";
    }
    static std::string number(double v) {
        char buffer[32];
        // Prints whole steps without trailing zeros, so a wheel step reads "-1" and not
        // "-1.000000".
        std::snprintf(buffer, sizeof(buffer), "%g", v);
        return buffer;
    }

    std::unique_ptr<WindowImpl> impl;
    std::vector<std::string> log;
    bool resizeAnswer = true;
    bool dropAnswer = true;
    DataTransfer dropped;
    // Alpha in the top byte, then red, green and blue; opaque, so that a painted pixel differs
    // from an empty one, whose alpha is 0.
    gfx::Color paintColor = 0xff3366ff;
};

}  // namespace vistral::ui::win32::testing
