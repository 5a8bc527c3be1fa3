/*
 * Finds the executable, application-data and home folders through Windows API calls and
 * environment variables. Each lookup returns an error code on failure; applicationPaths() runs
 * them in turn and turns the first failure into an exception.
 */
#include "trellin/app/applicationPaths.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "trellin/common/logging.hpp"
#include "winport/windows.hpp"

namespace trellin {

namespace {

std::filesystem::path pathFromWide(const wchar_t* text, std::size_t length) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(text, length));
#else
    // The stand-in's wide text is UTF-16, which std::filesystem would read as UTF-32.
    if (length == 0) return {};
    // The first call only measures. With the length passed explicitly no terminator is counted, so
    // the string ends up holding exactly the converted bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr, nullptr);
    return std::filesystem::path(narrow);
#endif
}

// The value of an environment variable when it is set and not empty.
std::optional<std::string> environmentValue(const char* name) {
    std::string value(256, '\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return std::nullopt;
        // On success n leaves out the terminator; when the buffer is too small it is the size
        // needed, terminator included. A value of 300 characters gives 301 first, then 300 in a
        // buffer of 301.
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

// The exception carries only the message, so the error code is logged before it is lost.
template <class T>
T valueOrThrow(std::expected<T, std::error_code> result, const char* message) {
    if (!result) {
        TRELLIN_LOG_ERROR << result.error();
        throw std::runtime_error(message);
    }
    return std::move(*result);
}

}  // namespace

// For /opt/app/bin/tool and the name a.json this gives /opt/app/etc/a.json.
std::filesystem::path ApplicationPaths::configFilePath(std::string_view name) const {
    return executablePath.parent_path().parent_path() / "etc" / name;
}

std::expected<std::filesystem::path, std::error_code> executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return std::unexpected(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        }
        // A path that does not fit is cut off and fills the buffer, so n equal to the size means
        // trying again with twice the room.
        if (n < buffer.size()) return pathFromWide(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::expected<std::filesystem::path, std::error_code> userDataPath() {
    if (auto appData = environmentValue("APPDATA")) return std::filesystem::path(*appData);
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
}

// HOME wins over USERPROFILE; the drive and path pair counts only when both are set, as neither is
// a full folder alone.
std::expected<std::filesystem::path, std::error_code> homePath() {
    if (auto home = environmentValue("HOME")) return std::filesystem::path(*home);
    if (auto profile = environmentValue("USERPROFILE")) return std::filesystem::path(*profile);
    auto drive = environmentValue("HOMEDRIVE");
    auto path = environmentValue("HOMEPATH");
    if (drive && path) return std::filesystem::path(*drive) / *path;
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
}

ApplicationPaths applicationPaths() {
    ApplicationPaths paths;
    paths.executablePath = valueOrThrow(executablePath(), "Failed to determine executable path");
    paths.userDataPath = valueOrThrow(userDataPath(), "Failed to determine userdata path");
    paths.homePath = valueOrThrow(homePath(), "Failed to determine home path");
    return paths;
}

}  // namespace trellin
