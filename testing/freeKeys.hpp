#pragma once

// Characters a layout has no key for, put on empty keys of the test's own display for good. xdotool
// would map such a character to a spare key for one press and take it back at once, and a busy
// client that reads the new mapping only after that sees a key with nothing on it.
// Include it last: libX11's names (Window, None, …) would otherwise meet the toolkit's.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// The keysyms by name ("ntilde", "U1F600"), on the display DISPLAY names. False when a name is no
// keysym or no empty key is left.
inline bool bindToFreeKeys(const std::vector<std::string>& names) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perKey);
    const auto empty = [&](int code) {
        const KeySym* symbols = map + static_cast<std::ptrdiff_t>(code - low) * perKey;
        return std::all_of(symbols, symbols + perKey, [](KeySym symbol) { return symbol == NoSymbol; });
    };
    bool bound = map != nullptr;
    int code = low;
    for (const std::string& name : names) {
        KeySym symbol = XStringToKeysym(name.c_str());
        while (bound && code <= high && !empty(code)) ++code;
        if (!bound || symbol == NoSymbol || code > high) {
            bound = false;
            break;
        }
        XChangeKeyboardMapping(display, code++, 1, &symbol, 1);
    }
    if (map != nullptr) XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
    return bound;
}

// The same for a child process: the keysyms go to it in PELMOR_TEST_BOUND, one a line, and it binds
// them once its display is up. True where none were asked for.
inline std::string boundKeysVariable(const std::vector<std::string>& names) {
    std::string value;
    for (const auto& name : names) value += (value.empty() ? "" : "\n") + name;
    return "PELMOR_TEST_BOUND=" + value;
}

inline bool bindKeysTheParentNamed() {
    const char* bound = std::getenv("PELMOR_TEST_BOUND");
    if (bound == nullptr) return true;
    std::vector<std::string> names;
    for (std::string rest = bound; !rest.empty();) {
        const auto end = rest.find('\n');
        names.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    return bindToFreeKeys(names);
}

}  // namespace testsupport
