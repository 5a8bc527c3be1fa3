#include "vistral/ui/win32/applicationImpl.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "trellin/common/logging.hpp"
#include "vistral/gfx/fontManager.hpp"
#include "vistral/ui/text/textCache.hpp"
#include "vistral/ui/win32/clipboard.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"

namespace vistral::ui::win32 {
namespace {

constexpr const wchar_t* kMessageWindowClass = L"VistralApplicationMessageWindow";
constexpr auto kFrameInterval = std::chrono::milliseconds(16);

std::shared_ptr<ApplicationImpl>& globalInstance() {
    static std::shared_ptr<ApplicationImpl> instance;
    return instance;
}

Rect workAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return Rect();
    return Rect(info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                info.rcWork.bottom - info.rcWork.top);
}

}  // namespace

std::shared_ptr<ApplicationImpl> ApplicationImpl::instance() {
    auto& global = globalInstance();
    if (!global) global = std::make_shared<ApplicationImpl>();
    return global;
}

ApplicationImpl::ApplicationImpl() : renderer_(std::make_unique<D3D12Renderer>()) {
    OleInitialize(nullptr);
    // The system's fonts through fontconfig, in place of DirectWrite's.
    fontManager_ = std::make_shared<gfx::FontManager>();
    textCache_ = std::make_unique<TextCache>(2048);
    clipboard_ = std::make_unique<Clipboard>();

    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &ApplicationImpl::messageWindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kMessageWindowClass;
    RegisterClassExW(&windowClass);

    messageWindow_ =
        CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (messageWindow_ != nullptr) SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ApplicationImpl::~ApplicationImpl() {
    // From here on a post from another thread is dropped at the queue and never reaches the
    // window; one already waking the window finishes before the window goes.
    closeTaskQueue();
    HWND window = nullptr;
    {
        std::lock_guard lock(windowMutex_);
        window = std::exchange(messageWindow_, nullptr);
    }
    if (window != nullptr) {
        // A WM_APP still queued then finds nobody to run.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    UnregisterClassW(kMessageWindowClass, GetModuleHandleW(nullptr));
    OleUninitialize();
    // The timer manager and the renderer go with the members, in this order.
}

std::unique_ptr<Window::Impl> ApplicationImpl::createWindow(Window* window, const Rect& geometry,
                                                            const std::string& title,
                                                            Window::Impl::Callbacks&& callbacks) {
    return createWindowImpl(window, geometry, title, std::move(callbacks));
}

std::expected<int, std::error_code> ApplicationImpl::run() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(static_cast<std::uint32_t>(msg.wParam));
}

ColorMode ApplicationImpl::colorMode() {
    DWORD value = 1;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 0 ? ColorMode::Dark : ColorMode::Light;
}

Size ApplicationImpl::primaryScreenSize() {
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return Size{0, 0};
    return Size{info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
}

Rect ApplicationImpl::primaryWorkArea() { return workAreaOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

Rect ApplicationImpl::workAreaAt(const Point& point) {
    return workAreaOf(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST));
}

int ApplicationImpl::runNested(Window&) {
    NestedLoop loop;
    nestedLoops_.push_back(&loop);
    MSG msg{};
    while (loop.running) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // A quit ends every nested loop and then the main loop: hand it on outwards.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::erase(nestedLoops_, &loop);
    return loop.result;
}

void ApplicationImpl::exitNested(int code) {
    // Without a running nested loop there is nothing to end: the call is lost.
    if (nestedLoops_.empty()) return;
    NestedLoop* innermost = nestedLoops_.back();
    innermost->result = code;
    innermost->running = false;
    // Only wakes a waiting GetMessageW so that the loop sees its cleared flag.
    PostMessageW(messageWindow_, WM_NULL, 0, 0);
}

void ApplicationImpl::startTimer(const void* owner, std::chrono::milliseconds interval,
                                 std::function<void()> callback) {
    timerManager_.start(owner, interval, std::move(callback));
}

void ApplicationImpl::stopTimer(const void* owner) { timerManager_.stop(owner); }

void ApplicationImpl::startFrameTimer(const void* owner, std::function<void()> callback) {
    timerManager_.start(owner, kFrameInterval, std::move(callback));
}

void ApplicationImpl::stopFrameTimer(const void* owner) { timerManager_.stop(owner); }

std::int64_t ApplicationImpl::frameClockNanoseconds() {
    const DWORD now = GetTickCount();
    ticks_ += static_cast<DWORD>(now - lastTick_);
    lastTick_ = now;
    return ticks_ * 1'000'000;
}

void ApplicationImpl::post(std::function<void()> task) {
    if (!task) return;
    if (enqueueTask(std::move(task)) == 0) return;
    // At most one wake-up outstanding however many tasks arrive.
    if (wakeUpPending_.exchange(1) == 0) {
        std::lock_guard lock(windowMutex_);
        // Without the window there is nobody to wake: a null handle would post to this thread.
        if (messageWindow_ == nullptr || !PostMessageW(messageWindow_, WM_APP, 0, 0)) wakeUpPending_.store(0);
    }
}

void ApplicationImpl::quit() { PostQuitMessage(0); }

LRESULT CALLBACK ApplicationImpl::messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
    auto* self = reinterpret_cast<ApplicationImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return 0;
    // Cleared before the batch is taken: a racing post either lands in this batch or sends a
    // fresh WM_APP.
    self->wakeUpPending_.store(0);
    try {
        self->runPendingTasks();
    } catch (const std::exception& e) {
        TRELLIN_LOG_ERROR << "ApplicationImpl::messageWindowProc: " << e.what();
    } catch (...) {
        TRELLIN_LOG_ERROR << "ApplicationImpl::messageWindowProc: unknown exception";
    }
    return 0;
}

}  // namespace vistral::ui::win32
