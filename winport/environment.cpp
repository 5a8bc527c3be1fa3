/*
 * Answers environment queries in narrow and wide text through one shared lookup and one shared
 * copy routine. Each variable query rejects a null name, resolves the value, converts it if wide
 * text is wanted and lets deliver apply the buffer rules. The last-error value is part of the
 * answer, because a return of 0 alone is ambiguous.
 */
#include "winport/environment.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "winport/detail/utf.hpp"
#include "winport/text.hpp"

namespace {

std::optional<std::string> rawValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied at once, as a later change to the environment may invalidate the pointer from getenv.
    return std::string(value);
}

std::optional<std::string> lookUp(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise.
    const std::string key(name);
    if (auto value = rawValue(key.c_str())) return value;
    if (name != "APPDATA") return std::nullopt;
    if (auto config = rawValue("XDG_CONFIG_HOME"); config && !config->empty()) return config;
    // With HOME=/home/me and XDG_CONFIG_HOME unset or empty, APPDATA reads as /home/me/.config.
    if (auto home = rawValue("HOME"); home && !home->empty()) return *home + "/.config";
    return std::nullopt;
}

template <class Char, class String>
DWORD deliver(const String& value, Char* buffer, DWORD size) {
    // For "abc", a size of 3 writes nothing and returns 4, the room needed; a size of 4 writes the
    // text with its zero and returns 3.
    if (value.size() + 1 > size || buffer == nullptr) {
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(value.size() + 1);
    }
    value.copy(buffer, value.size());
    buffer[value.size()] = Char{};
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(value.size());
}

}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    if (lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto value = lookUp(lpName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return deliver(*value, lpBuffer, nSize);
}

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto value = lookUp(winport::detail::toNarrow(lpName));
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Converted before sizing, so the counts are in wide units and not in UTF-8 bytes.
    return deliver(winport::detail::toWide(*value), lpBuffer, nSize);
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    static const std::wstring folder = L"/usr/bin";
    return deliver(folder, lpBuffer, uSize);
}
