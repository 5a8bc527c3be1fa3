/*
 * Links SDL windows and events to the X11 objects beneath them: it finds a window's X handle,
 * reads pointer positions from raw X events and changes stacking. The position readers depend on
 * receiveWindowSystemEvents having run, since SDL leaves SDL_SYSWMEVENT off by default.
 */
#include "winport/detail/x11Events.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <mutex>

namespace winport::detail {

namespace {

// The result points into SDL's own message, so use it only while the event is being handled.
const XEvent* xEventOf(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return nullptr;
    return &event.syswm.msg->msg.x11.event;
}

}  // namespace

bool x11WindowOf(SDL_Window* window, Display** display, unsigned long* xWindow) {
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    // On failure neither output is written; a null window counts as failure.
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xWindow = info.info.x11.window;
    return true;
}

void receiveWindowSystemEvents() {
    static std::once_flag once;
    std::call_once(once, [] { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); });
}

bool pointerScreenPosition(const SDL_Event& event, POINT* screen) {
    const XEvent* x = xEventOf(event);
    if (x == nullptr) return false;
    switch (x->type) {
    case MotionNotify: *screen = POINT{x->xmotion.x_root, x->xmotion.y_root}; return true;
    case ButtonPress:
    case ButtonRelease: *screen = POINT{x->xbutton.x_root, x->xbutton.y_root}; return true;
    case EnterNotify:
    case LeaveNotify: *screen = POINT{x->xcrossing.x_root, x->xcrossing.y_root}; return true;
    default: return false;
    }
}

// The root position is packed in one value: 0x012C00C8 gives x 300 and y 200. The window returned
// is the one the message is addressed to, not the drag's source.
bool foreignDragPosition(const SDL_Event& event, unsigned long* xWindow, POINT* screen) {
    const XEvent* x = xEventOf(event);
    if (x == nullptr || x->type != ClientMessage || x->xclient.format != 32) return false;
    // Interned once, as an atom keeps its value for the server's lifetime.
    static const Atom position = XInternAtom(x->xclient.display, "XdndPosition", False);
    if (x->xclient.message_type != position) return false;
    // The position message names the pointer's root coordinates, x in the high half.
    const auto packed = static_cast<unsigned long>(x->xclient.data.l[2]);
    *xWindow = x->xclient.window;
    *screen = POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)};
    return true;
}

void keepAboveOwner(SDL_Window* window, SDL_Window* owner) {
    Display* display = nullptr;
    unsigned long xWindow = 0;
    if (!x11WindowOf(window, &display, &xWindow)) return;
    Display* ownerDisplay = nullptr;
    unsigned long xOwner = 0;
    // A window id means something only to its own server, hence the display comparison; without a
    // usable owner any earlier hint is removed.
    if (owner != nullptr && x11WindowOf(owner, &ownerDisplay, &xOwner) && ownerDisplay == display)
        XSetTransientForHint(display, xWindow, xOwner);
    else
        XDeleteProperty(display, xWindow, XA_WM_TRANSIENT_FOR);
    XFlush(display);
}

void raiseWithoutActivating(SDL_Window* window) {
    // x11WindowOf also fails for null, so without this check the fallback would hand null to
    // SDL_RaiseWindow.
    if (window == nullptr) return;
    Display* display = nullptr;
    unsigned long xWindow = 0;
    if (!x11WindowOf(window, &display, &xWindow)) {
        SDL_RaiseWindow(window);
        return;
    }
    // Restacks only and leaves the input focus where it is; the flush sends the buffered request
    // now.
    XRaiseWindow(display, xWindow);
    XFlush(display);
}

}  // namespace winport::detail
