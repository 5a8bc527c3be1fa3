#pragma once

#include <cstdint>
#include <unordered_map>

#include "vistral/ui/timerManager.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::win32 {

// Native timers as Win32 thread timers: their WM_TIMER expiries reach timerProc in whichever
// loop pumps the UI thread, and are routed to the current instance.
class TimerManager final : public vistral::ui::TimerManager<std::uint64_t> {
public:
    TimerManager();
    ~TimerManager() override;

    static void CALLBACK timerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

protected:
    std::expected<std::uint64_t, std::error_code> createNativeTimer(std::chrono::milliseconds interval) override;
    std::error_code destroyNativeTimer(std::uint64_t id) override;

private:
    std::unordered_map<std::uint64_t, std::uint64_t> nativeTimers_;
};

}  // namespace vistral::ui::win32
