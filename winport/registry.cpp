/*
 * Answers registry reads from two sources, tried in order: a table filled by setRegistryDword,
 * then, for the one theme value known here, a D-Bus call to the desktop portal. The table is
 * shared by the whole process, and its lock is held only for the lookup, so a slow portal does not
 * keep setRegistryDword waiting. Nothing is cached: a read without an override asks the portal
 * again.
 */
#include "winport/registry.hpp"

#include <gio/gio.h>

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
    // An entry holding nullopt differs from no entry: it makes the value read as missing and keeps
    // the portal from being asked.
    std::map<std::pair<std::wstring, std::wstring>, std::optional<DWORD>> values;
};

Overrides& overrides() {
    static Overrides instance;
    return instance;
}

// The freedesktop colour-scheme preference, from the desktop portal of the session bus:
// 1 prefers dark, 2 prefers light, 0 has no preference. Without a session bus, or when the portal
// does not answer, the value is missing, which reads as light.
std::optional<DWORD> desktopLightTheme() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return std::nullopt;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return std::nullopt;
    std::optional<DWORD> answer;
    // The call does not launch an absent portal, and a silent one costs the caller about half a
    // second. It takes over the floating argument tuple, so only the reply has to be released.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    if (reply != nullptr) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // Older portals wrap the value once more.
        while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
            // This takes a reference of its own, so the wrapper can be released before the next
            // round.
            GVariant* inner = g_variant_get_variant(value);
            g_variant_unref(value);
            value = inner;
        }
        if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
            const guint32 scheme = g_variant_get_uint32(value);
            // The registry value runs the other way: dark (1) becomes 0 and light (2) becomes 1.
            // Another number leaves the answer empty.
            if (scheme == 1) answer = 0;
            if (scheme == 2) answer = 1;
        }
        if (value != nullptr) g_variant_unref(value);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return answer;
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
        // A short buffer is left unwritten, but the caller learns the 4 bytes it needs; with data
        // null the same size comes back as success.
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
