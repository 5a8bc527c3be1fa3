/*
 * Backs the shared timer manager with Win32 thread timers. Creation records each timer's interval
 * under its id; on expiry timerProc looks the id up and dispatches that interval to the
 * subscribers.
 */
#include "vistral/ui/win32/timerManager.hpp"

#include <exception>

#include "trellin/common/logging.hpp"

namespace vistral::ui::win32 {
namespace {
// timerProc is static and gets no instance, so it finds the manager here; the one constructed last
// receives the expiries.
TimerManager* current = nullptr;
}

TimerManager::TimerManager() { current = this; }

TimerManager::~TimerManager() {
    for (const auto& [id, interval] : nativeTimers_) KillTimer(nullptr, static_cast<UINT_PTR>(id));
    if (current == this) current = nullptr;
}

std::expected<std::uint64_t, std::error_code> TimerManager::createNativeTimer(std::chrono::milliseconds interval) {
    // Without a window the system ignores the id passed in and returns a new one, or 0 on failure.
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(interval.count()), &TimerManager::timerProc);
    if (id == 0) return std::unexpected(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    nativeTimers_[id] = static_cast<std::uint64_t>(interval.count());
    return id;
}

std::error_code TimerManager::destroyNativeTimer(std::uint64_t id) {
    // Once the entry is gone, an expiry already on its way finds no interval in timerProc and is
    // dropped.
    nativeTimers_.erase(id);
    if (!KillTimer(nullptr, static_cast<UINT_PTR>(id)))
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return {};
}

void CALLBACK TimerManager::timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (current == nullptr) return;
    auto it = current->nativeTimers_.find(id);
    if (it == current->nativeTimers_.end()) return;
    // Nothing may unwind through the system's frames that called us.
    try {
        current->dispatch(std::chrono::milliseconds(it->second));
    } catch (const std::exception& e) {
        TRELLIN_LOG_ERROR << "TimerManager::timerProc: " << e.what();
    } catch (...) {
        TRELLIN_LOG_ERROR << "TimerManager::timerProc: unknown exception";
    }
}

}  // namespace vistral::ui::win32
