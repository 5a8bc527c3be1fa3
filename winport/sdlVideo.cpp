#include "winport/detail/sdlVideo.hpp"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "winport/detail/externalDrop.hpp"
#include "winport/detail/inputMethod.hpp"
#include "winport/detail/messageQueue.hpp"
#include "winport/detail/sessionBus.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"
#include "winport/detail/x11Errors.hpp"
#include "winport/inputMethod.hpp"

namespace winport::detail {

bool ensureVideo() {
    static std::once_flag once;
    static bool started = false;
    static Uint32 wakeEvent = 0;
    std::call_once(once, [] {
        winport::prepareInputMethod();
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
        const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
        if (!hasDisplay && !driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // SDL's start connects to the session bus (IBus and Fcitx input go through it) and goes
        // without it when that fails. Where that can only fail, an address that names no bus
        // fails it at once, without libdbus's fork.
        const bool sessionBusRuledOut = sessionBusOutOfReach(sessionBusPlaces()) &&
                                        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0) == 0;
        {
            // The input method is opened for each window once its first frame is up.
            const InputMethodHold inputMethodHeldBack;
            started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        }
        if (sessionBusRuledOut) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A display that is named but cannot be opened stays an error: SDL's own fall-back to a
        // headless driver would leave a program running with windows nobody can see.
        if (started && hasDisplay && !driverChosen) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
                SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
                started = false;
            }
        }
        if (started) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver != nullptr && std::strcmp(driver, "x11") == 0) keepRunningOnXErrors();
            wakeEvent = SDL_RegisterEvents(1);
        }
    });
    // The thread that starts video is the one whose loop pumps SDL's events.
    if (started && !MessageQueue::current()->sdlAttached()) {
        static std::once_flag attach;
        std::call_once(attach, [] { MessageQueue::current()->attachToSdl(wakeEvent); });
    }
    return started;
}

void translateSdlEvent(const SDL_Event& event) {
    if (translateWindowInput(event)) return;
    if (translateDropEvent(event)) return;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (HWND window = windowForSdlId(event.window.windowID)) {
            if (auto data = findWindow(window))
                data->queue->post(MSG{window, WM_CLOSE, 0, 0, SDL_GetTicks(), {0, 0}});
        }
    }
}

}  // namespace winport::detail
