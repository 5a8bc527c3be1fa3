#include "winport/handle.hpp"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace winport {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Multiples of four, like the system's, and never reused: a stale handle stays invalid.
    std::uintptr_t next = 0x1000;
};

HandleTable& table() {
    static HandleTable* instance = new HandleTable;  // outlives every static destructor that closes
    return *instance;
}

}  // namespace

HANDLE registerHandle(std::shared_ptr<KernelObject> object) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

}  // namespace winport

BOOL CloseHandle(HANDLE hObject) {
    std::shared_ptr<winport::KernelObject> object;
    {
        auto& t = winport::table();
        std::lock_guard lock(t.mutex);
        const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(hObject));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // The object's destructor may block or reap; it runs outside the table's lock.
    object.reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    const auto object = winport::lookupHandle(hHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->wait(dwMilliseconds);
}
