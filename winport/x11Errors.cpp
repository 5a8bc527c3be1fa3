#include "winport/detail/x11Errors.hpp"

#include <X11/Xlib.h>

#include <cstdio>

namespace winport::detail {

namespace {

// Requests reach the server on more than one connection (SDL wakes its event loop through a
// second one), so a request can name a window that the other connection destroyed a moment
// before. The X server then reports BadWindow for a window that is simply gone; ending the
// program there, as Xlib's default handler does, would throw away a user's run.
int reportAndGoOn(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error ignored: %s (request %d.%d, resource 0x%lx)\n", text,
                 static_cast<int>(error->request_code), static_cast<int>(error->minor_code), error->resourceid);
    return 0;
}

}  // namespace

void keepRunningOnXErrors() {
    XSetErrorHandler(&reportAndGoOn);
}

}  // namespace winport::detail
