#include "winport/detail/windowName.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "winport/detail/x11Events.hpp"

namespace winport::detail {

void nameWindow(SDL_Window* window, const std::string& utf8) {
    Display* display = nullptr;
    Window target = 0;
    if (!x11WindowOf(window, &display, &target)) return;
    char* text = const_cast<char*>(utf8.c_str());
    XTextProperty name{};
    // A positive count of characters COMPOUND_TEXT cannot hold still gives the rest.
    if (Xutf8TextListToTextProperty(display, &text, 1, XStdICCTextStyle, &name) < Success) return;
    XSetWMName(display, target, &name);
    XFree(name.value);
    XFlush(display);
}

}  // namespace winport::detail
