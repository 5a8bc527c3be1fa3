#pragma once
// What the stand-in tracks of a window beyond its registry entry: show state, update region,
// enabled state, mouse tracking and the pixels on screen. Internal.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "winport/geometry.hpp"
#include "winport/input.hpp"
#include "winport/paint.hpp"
#include "winport/detail/x11Framebuffer.hpp"

union SDL_Event;

namespace winport::detail {

struct WindowState {
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    bool maximized = false;
    bool dirty = false;
    RECT update{};  // bounding box of the accumulated update region while dirty
    bool trackingLeave = false;
    bool pointerInside = false;  // as of the newest pointer event translated
    WindowPixels shown;
    // On a local X server the window's screen pixels, shared with the server; elsewhere SDL's
    // window surface holds them.
    std::unique_ptr<X11Framebuffer> framebuffer;
    bool sdlSurfaceOnly = false;  // set once the shared pixels could not be had
    // The window system's surface the shown pixels went to last, and its size: a partial
    // update is enough only while it stays the same.
    const void* screenSurface = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    // Writes the window system's new surface once, ahead of the first frame, so that frame's copy
    // finds its pages there; joined before that surface is used or goes.
    std::jthread surfaceAhead;
};

// The state of a live window (created on first use); null for a handle that names no window.
std::shared_ptr<WindowState> windowState(HWND window);
// Windows that have a state, oldest first.
std::vector<HWND> windowsWithState();

// Turns SDL's window, mouse and keyboard events into messages; false for events it leaves alone.
bool translateWindowInput(const SDL_Event& event);
// The next WM_PAINT of the calling thread's visible windows with a non-empty update region.
bool takePaintMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Called as a message is dispatched, so the keyboard state is the one of that message.
void noteDispatch(const MSG& msg);
// DefWindowProcW's handling of the messages of these areas.
LRESULT defaultWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Applies a new client size the way Windows reports one: WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_SIZE.
void applyClientSize(HWND window, int width, int height, UINT flags);
// Shows width × height pixels (rows of width × 4 bytes, RGBA, or BGRA when bgra is set) in the
// window; with `area`, only what lies in it changed.
void showPixels(HWND window, const std::uint8_t* pixels, int width, int height, bool bgra,
                const RECT* area = nullptr);
// Puts the stored pixels of the window on screen again; with `area`, only that part, unless the
// window system's surface is not the one shown last.
void presentShown(HWND window, const RECT* area = nullptr);
// Makes the window system's surface of a window that is about to be drawn (a large window as it
// is made, any window at its composition target; once), and has its pages written on a thread of
// their own, and read by an X server sharing them, while the first frame is drawn.
void prepareScreenSurface(HWND window);
// Waits for that writing, where it still runs: before the surface is used, resized or destroyed.
void settleScreenSurface(WindowState& state);
// Gives the window's screen pixels back, before its window system window goes.
void releaseScreenSurface(WindowState& state);
struct WindowData;
// Gives the keyboard to the window's owner when the owner is shown and enabled; for a window that
// is hidden or destroyed while it has the keyboard.
void passFocusToOwner(const WindowData& data);

}  // namespace winport::detail
