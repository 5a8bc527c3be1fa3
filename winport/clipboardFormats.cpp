/*
 * Hands out numbers for named clipboard formats and looks the names up again. A name's position in
 * the list fixes its number, so entries are only ever appended, and a mutex covers each lookup and
 * insertion.
 */
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "winport/clipboard.hpp"

namespace {

constexpr UINT kFirstRegistered = 0xC000;

struct Registry {
    std::mutex mutex;
    std::vector<std::wstring> names;  // index + 0xC000 is the format
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const std::wstring wanted(name);
    for (std::size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == wanted) return kFirstRegistered + static_cast<UINT>(i);
    // Leaves room for 0x4000 names, the last being 0xC000 + 0x3FFF = 0xFFFF.
    if (r.names.size() >= 0x4000) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    r.names.push_back(wanted);
    return kFirstRegistered + static_cast<UINT>(r.names.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int capacity) {
    if (name == nullptr || capacity <= 0) return 0;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The first test keeps the unsigned subtraction from wrapping around for predefined formats.
    if (format < kFirstRegistered || format - kFirstRegistered >= r.names.size()) return 0;
    const std::wstring& found = r.names[format - kFirstRegistered];
    // Keeps one place for the terminator: "Hello" with capacity 4 is stored as "Hel" and returns
    // 3.
    const auto n = static_cast<int>(std::min<std::size_t>(found.size(), static_cast<std::size_t>(capacity - 1)));
    found.copy(name, static_cast<std::size_t>(n));
    name[n] = 0;
    return n;
}
