#include "winport/registry.hpp"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

constexpr std::wstring_view kPersonalize = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr std::wstring_view kAppsUseLightTheme = L"AppsUseLightTheme";

struct Overrides {
    std::mutex mutex;
    std::map<std::pair<std::wstring, std::wstring>, std::optional<DWORD>> values;
};

Overrides& overrides() {
    static Overrides instance;
    return instance;
}

// The desktop's dark preference as the session exports it to applications (a ":dark" theme
// variant); anything else leaves the value missing, which reads as light.
std::optional<DWORD> desktopLightTheme() {
    if (const char* gtk = std::getenv("GTK_THEME"); gtk && std::strstr(gtk, ":dark")) return 0;
    return std::nullopt;
}

}  // namespace

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, DWORD* type, void* data,
                     DWORD* dataSize) {
    if (key != HKEY_CURRENT_USER || subKey == nullptr || valueName == nullptr) return ERROR_FILE_NOT_FOUND;
    std::optional<DWORD> value;
    bool overridden = false;
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        auto it = o.values.find({subKey, valueName});
        if (it != o.values.end()) {
            overridden = true;
            value = it->second;
        }
    }
    if (!overridden && subKey == kPersonalize && valueName == kAppsUseLightTheme) value = desktopLightTheme();
    if (!value) return ERROR_FILE_NOT_FOUND;
    if ((flags & RRF_RT_REG_DWORD) == 0) return ERROR_UNSUPPORTED_TYPE;
    if (type) *type = REG_DWORD;
    if (data) {
        if (dataSize == nullptr || *dataSize < sizeof(DWORD)) {
            if (dataSize) *dataSize = sizeof(DWORD);
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, &*value, sizeof(DWORD));
    }
    if (dataSize) *dataSize = sizeof(DWORD);
    return ERROR_SUCCESS;
}

namespace winport {

void setRegistryDword(const std::wstring& subKey, const std::wstring& valueName, std::optional<DWORD> value) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.values[{subKey, valueName}] = value;
}

}  // namespace winport
