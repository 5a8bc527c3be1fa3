#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vistral/ui/application.hpp"
#include "vistral/ui/win32/d3d12Renderer.hpp"
#include "vistral/ui/win32/timerManager.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::win32 {

// The platform half on Win32: the UI thread's message loop and nested loops, a hidden
// message-only window woken by WM_APP for work posted from any thread, thread timers, the
// Direct3D 12 renderer and the clipboard.
class ApplicationImpl final : public Application::Impl {
public:
    // Creates the object on the first call; that thread becomes the UI thread.
    static std::shared_ptr<ApplicationImpl> instance();

    // Throws the renderer's std::system_error when no device can be made.
    ApplicationImpl();
    ~ApplicationImpl() override;

    D3D12Renderer* renderer() const { return renderer_.get(); }

    std::expected<int, std::error_code> run() override;
    std::unique_ptr<Window::Impl> createWindow(Window* window, const Rect& geometry, const std::string& title,
                                               Window::Impl::Callbacks&& callbacks) override;
    ColorMode colorMode() override;
    Size primaryScreenSize() override;
    Rect primaryWorkArea() override;
    Rect workAreaAt(const Point& point) override;
    int runNested(Window& dialog) override;
    void exitNested(int code) override;
    void startTimer(const void* owner, std::chrono::milliseconds interval, std::function<void()> callback) override;
    void stopTimer(const void* owner) override;
    void startFrameTimer(const void* owner, std::function<void()> callback) override;
    // The system's tick count, which the timers follow, run on past its wrap.
    std::int64_t frameClockNanoseconds() override;
    void stopFrameTimer(const void* owner) override;
    void post(std::function<void()> task) override;
    void quit() override;

    static LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    DWORD lastTick_ = GetTickCount();
    std::int64_t ticks_ = 0;
    // Each nested loop has its own exit, so ending an inner dialog leaves the outer ones running.
    struct NestedLoop {
        bool running = true;
        int result = 0;
    };

    std::unique_ptr<D3D12Renderer> renderer_;
    TimerManager timerManager_;
    std::vector<NestedLoop*> nestedLoops_;
    // Posts read the handle on other threads while the destructor clears it.
    std::mutex windowMutex_;
    HWND messageWindow_ = nullptr;
    std::atomic<std::int32_t> wakeUpPending_{0};
};

}  // namespace vistral::ui::win32
