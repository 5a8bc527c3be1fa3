#include "winport/detail/inputMethod.hpp"
#include "winport/detail/x11Events.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "winport/inputMethod.hpp"

extern char** environ;

namespace winport::detail {

namespace {

// An input method server name no server has: libX11's search for it fails at once, and with
// it SDL's opening of a method.
constexpr char kNoServer[] = "@im=pelmor-none";

struct InputMethod {
    bool cacheOffered = false;  // XCOMPOSECACHE was set here, for libX11 alone
    bool held = false;   // SDL's start ran without a method of its own
    bool tried = false;  // the method here has been opened, or has failed to open
    XIM method = nullptr;
    std::map<Window, XIC> contexts;        // by the X window they serve
    std::map<std::uint32_t, Window> served;  // SDL window ids with a context, and their X windows
};

InputMethod& inputMethod() {
    static InputMethod state;
    return state;
}

// libX11 may keep the parsed Compose table, and read it instead of parsing it at the next start,
// in the folder XCOMPOSECACHE names, or in ~/.compose-cache, which nothing creates. The copy is
// keyed to the table's file and libX11 never keeps one for root. Returns whether the variable was
// set here, to be kept from the programs started from here.
bool offerComposeCache() {
    if (std::getenv("XCOMPOSECACHE") != nullptr || ::geteuid() == 0) return false;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return false;
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(fs::path(home) / ".compose-cache", error)) return false;
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const fs::path folder =
        (cacheHome != nullptr && *cacheHome == '/' ? fs::path(cacheHome) : fs::path(home) / ".cache") / "libX11" /
        "compose";
    // libX11 writes its copy only into a folder of the user's that others cannot write.
    if (fs::create_directories(folder, error)) fs::permissions(folder, fs::perms::owner_all, error);
    if (error || !fs::is_directory(folder, error)) return false;
    return ::setenv("XCOMPOSECACHE", folder.c_str(), 0) == 0;
}

// libX11's own method, which composes; for the character set the environment names (set by
// prepareInputMethod), as SDL opens its.
XIM openMethod(Display* display) {
    const char* modifiers = XSetLocaleModifiers(nullptr);
    const std::string previousModifiers = modifiers != nullptr ? modifiers : "";
    XSetLocaleModifiers("@im=none");
    XIM method = XOpenIM(display, nullptr, nullptr, nullptr);
    XSetLocaleModifiers(previousModifiers.c_str());
    return method;
}

}  // namespace

std::vector<char*> childEnvironment() {
    constexpr std::string_view offered = "XCOMPOSECACHE=";
    std::vector<char*> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (inputMethod().cacheOffered && std::string_view(*entry).starts_with(offered)) continue;
        entries.push_back(*entry);
    }
    entries.push_back(nullptr);
    return entries;
}

void keepSdlLookupsLatin1(SDL_Window* window) {
    Display* display = nullptr;
    Window target = 0;
    if (!x11WindowOf(window, &display, &target)) return;
    XkbSetXlibControls(display, XkbLC_ForceLatin1Lookup, XkbLC_ForceLatin1Lookup);
}

InputMethodHold::InputMethodHold() {
    // Where a framework is named (IBus, Fcitx, a server of its own), SDL's start chooses as before.
    const char* modifiers = std::getenv("XMODIFIERS");
    if (modifiers != nullptr && *modifiers != 0) return;
    held_ = ::setenv("XMODIFIERS", kNoServer, 1) == 0;
    inputMethod().held = held_;
}

InputMethodHold::~InputMethodHold() {
    if (held_) ::unsetenv("XMODIFIERS");
}

void startInputMethod(SDL_Window* window) {
    auto& state = inputMethod();
    if (window == nullptr || !state.held) return;
    Display* display = nullptr;
    Window target = 0;
    if (!x11WindowOf(window, &display, &target)) return;
    if (!state.tried) {
        state.tried = true;
        state.method = openMethod(display);
        // Key presses reach the stand-in as the X events they are.
        if (state.method != nullptr) receiveWindowSystemEvents();
    }
    if (state.method == nullptr) return;
    if (state.contexts.contains(target)) return;
    // Contexts of windows that are gone go with them.
    for (auto it = state.served.begin(); it != state.served.end();) {
        if (SDL_GetWindowFromID(it->first) != nullptr) {
            ++it;
            continue;
        }
        if (auto context = state.contexts.find(it->second); context != state.contexts.end()) {
            XDestroyIC(context->second);
            state.contexts.erase(context);
        }
        it = state.served.erase(it);
    }
    XIC context = XCreateIC(state.method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, target,
                            XNFocusWindow, target, nullptr);
    if (context == nullptr) return;
    XSetICFocus(context);
    state.contexts.emplace(target, context);
    state.served.emplace(SDL_GetWindowID(window), target);
}

bool inputMethodServes(std::uint32_t sdlWindowId) { return inputMethod().served.contains(sdlWindowId); }

bool inputMethodKeyPress(const SDL_SysWMmsg& message, std::string* text, bool* composed) {
    if (message.subsystem != SDL_SYSWM_X11) return false;
    XEvent event = message.msg.x11.event;
    if (event.type != KeyPress) return false;
    const auto& contexts = inputMethod().contexts;
    const auto found = contexts.find(event.xkey.window);
    if (found == contexts.end()) return false;
    *composed = event.xkey.keycode == 0;
    char buffer[128];
    KeySym symbol = 0;
    Status status = 0;
    const int length = Xutf8LookupString(found->second, &event.xkey, buffer, sizeof buffer, &symbol, &status);
    text->clear();
    if (length > 0 && (status == XLookupChars || status == XLookupBoth))
        text->assign(buffer, static_cast<std::size_t>(length));
    // Control characters (Ctrl with a letter, Enter, Backspace) are keys, not text.
    if (text->size() == 1 && (static_cast<unsigned char>((*text)[0]) < 0x20 || (*text)[0] == 0x7f)) text->clear();
    return true;
}

}  // namespace winport::detail

namespace winport {

// The method is opened at a window's first frame, when other threads run: what it needs of the
// locale and the environment is set before, once, and stays.
void prepareInputMethod() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::setlocale(LC_CTYPE, "");
        detail::inputMethod().cacheOffered = detail::offerComposeCache();
    });
}

}  // namespace winport
