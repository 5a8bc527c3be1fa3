/*
 * Plays the source side of an XDND drag over a second X connection. The constructor reads the
 * target's X window id and starts a thread in run(), which sends enter and position and then
 * answers what comes back: a status brings the drop, a selection request brings the URI list, a
 * finished message ends the loop. The destructor raises the stop flag and joins the thread before
 * it frees the shared State.
 */
#include "winport/tests/xdndSource.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace xdndtest {

struct XdndSource::State {
    std::atomic<bool> finished{false};
    std::atomic<bool> stop{false};
    std::thread thread;
};

namespace {

// Flushes at once, because Xlib buffers requests and the target might otherwise wait for the
// message until a later call flushes it.
void send(Display* display, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

void run(XdndSource::State& state, Window target, int rootX, int rootY, const std::string& uri) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom enter = XInternAtom(display, "XdndEnter", False);
    const Atom position = XInternAtom(display, "XdndPosition", False);
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom drop = XInternAtom(display, "XdndDrop", False);
    const Atom finishedAtom = XInternAtom(display, "XdndFinished", False);
    const Atom leave = XInternAtom(display, "XdndLeave", False);
    const Atom copy = XInternAtom(display, "XdndActionCopy", False);
    const Atom uriList = XInternAtom(display, "text/uri-list", False);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    const auto s = static_cast<long>(source);
    // The top byte of the second value is the protocol version, 5. Bit 0 stays clear, as the one
    // offered type fits in the message itself.
    send(display, target, enter, s, 5L << 24, static_cast<long>(uriList), 0, 0);
    // Root x and y share one value: (100, 50) becomes 100 * 65536 + 50 = 6553650.
    send(display, target, position, s, 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime, static_cast<long>(copy));
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!state.stop && !state.finished && std::chrono::steady_clock::now() < deadline) {
        // XPending comes first, since events Xlib has already queued would not wake poll(). The
        // 100 ms limit lets the loop notice stop and the deadline while the connection is silent.
        if (XPending(display) == 0) {
            pollfd entry{ConnectionNumber(display), POLLIN, 0};
            ::poll(&entry, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // A target may send several status messages; `dropped` keeps the drop to one.
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            dropped = true;
            send(display, target, drop, s, 0, CurrentTime, 0, 0);
        } else if (event.type == ClientMessage && event.xclient.message_type == finishedAtom) {
            state.finished = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion was refused; it is replaced only after
            // the URI list has been written to its property.
            reply.xselection.property = None;
            if (request.target == uriList) {
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
    if (!state.finished) send(display, target, leave, s, 0, 0, 0, 0);
    XDestroyWindow(display, source);
    XCloseDisplay(display);
}

}  // namespace

XdndSource::XdndSource(SDL_Window* target, int rootX, int rootY, std::string uri) : state_(new State) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (target == nullptr || !SDL_GetWindowWMInfo(target, &info)) return;
    const Window window = info.info.x11.window;
    state_->thread = std::thread(
        [this, window, rootX, rootY, uri = std::move(uri)] { run(*state_, window, rootX, rootY, uri); });
}

// The thread works on *state_, so the join must come before the delete. No thread was started if
// the constructor returned early, hence joinable().
XdndSource::~XdndSource() {
    state_->stop = true;
    if (state_->thread.joinable()) state_->thread.join();
    delete state_;
}

}  // namespace xdndtest
