#include "winport/detail/sessionBus.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace winport::detail {

namespace {

bool named(const char* value) { return value != nullptr && *value != '\0'; }

bool isProgram(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

SessionBusPlaces sessionBusPlaces() {
    return SessionBusPlaces{.address = std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                            .runtimeDirectory = std::getenv("XDG_RUNTIME_DIR"),
                            .display = std::getenv("DISPLAY"),
                            .path = std::getenv("PATH")};
}

bool sessionBusOutOfReach(const SessionBusPlaces& places) {
    // Set, even empty, the variable stays libdbus's to read, and the start leaves it as it is.
    if (places.address != nullptr) return false;
    if (named(places.runtimeDirectory)) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(places.runtimeDirectory) / "bus", error)) return false;
    }
    // Without a display libdbus declines to launch anything: nothing to spare.
    if (!named(places.display)) return false;
    const std::string launcher = "dbus-launch";
    if (isProgram(places.launcherFolder / launcher)) return false;
    // The search of execvp: an empty entry is the current folder.
    const std::string_view path = places.path != nullptr ? places.path : "";
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string_view folder = path.substr(start, end - start);
        if (isProgram(std::filesystem::path(folder.empty() ? "." : folder) / launcher)) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace winport::detail
