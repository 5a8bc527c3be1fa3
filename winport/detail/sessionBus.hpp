#pragma once
// Whether SDL's start would reach the session bus. Internal.
#include <filesystem>
#include <string>

namespace winport::detail {

// What libdbus goes by when it looks for the session bus: the variables of that name (null when
// unset) and the folder its own dbus-launch was installed in.
struct SessionBusPlaces {
    const char* address = nullptr;           // DBUS_SESSION_BUS_ADDRESS
    const char* runtimeDirectory = nullptr;  // XDG_RUNTIME_DIR, which may hold the user's bus
    const char* display = nullptr;           // DISPLAY
    const char* path = nullptr;              // PATH
    std::filesystem::path launcherFolder = "/usr/bin";
};

// The places of this process.
SessionBusPlaces sessionBusPlaces();

// True when no session bus is named (the variable is unset) and libdbus's last resort, starting dbus-launch for the
// display in a forked child, cannot work because no dbus-launch is there: the attempt would only
// fail, after the fork and a search of every folder of the path.
bool sessionBusOutOfReach(const SessionBusPlaces& places);

}  // namespace winport::detail
