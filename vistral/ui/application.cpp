/*
 * Runs the toolkit application on top of one shared platform object. The constructor gets that
 * object from the installed maker, so a maker must be in place first, then takes colour mode,
 * theme and fonts from it and hooks its callbacks. run() starts the base application, hands
 * control to the platform loop and drains the task queue after it. Tasks enter the queue under a
 * mutex and leave it in whole batches that run unlocked. Tick timers start on demand and are
 * stopped by a posted task once nobody listens.
 */
#include "vistral/ui/application.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "trellin/app/applicationPaths.hpp"
#include "trellin/common/logging.hpp"
#include "vistral/ui/error.hpp"
#include "vistral/ui/text/textCache.hpp"
#include "vistral/ui/theme.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {
namespace {

// Set by the constructor and cleared by the destructor only while it still names the dying object,
// so an older application going away does not unregister a newer one.
Application* current = nullptr;

// A local static reads as null until a maker is installed, whatever order the program's static
// objects are built in.
Application::Impl::Maker& platformMaker() {
    static Application::Impl::Maker maker = nullptr;
    return maker;
}

std::shared_ptr<Theme> themeFor(ColorMode mode) { return mode == ColorMode::Dark ? Theme::dark() : Theme::light(); }

// The file-name part of argv[0]: after the last separator and after a drive prefix.
std::string programName(int argc, char** argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return {};
    std::string path = argv[0];
    if (auto slash = path.find_last_of("\\/"); slash != std::string::npos) path.erase(0, slash + 1);
    // Covers a path with no separator after the drive: "C:app.exe" becomes "app.exe". For
    // "C:\bin\app.exe" the step above has already removed everything before the name.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.erase(0, 2);
    return path;
}

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A task that throws must not take the rest of its batch with it, nor leave through a window
// procedure.
void runGuarded(std::function<void()>& task, const char* origin) {
    try {
        task();
    } catch (const std::exception& e) {
        TRELLIN_LOG_ERROR << origin << ": task failed: " << e.what();
    } catch (...) {
        TRELLIN_LOG_ERROR << origin << ": task failed";
    }
}

}  // namespace

// ---- the platform half: the task queue ----

Application::Impl::Impl() = default;
Application::Impl::~Impl() = default;

std::int64_t Application::Impl::frameClockNanoseconds() { return steadyNanoseconds(); }

std::shared_ptr<Application::Impl> Application::Impl::instance() {
    if (Maker maker = platformMaker()) return maker();
    throw std::system_error(make_error_code(Error::InitializationFailed), "no platform half is linked");
}

void Application::Impl::installMaker(Maker maker) { platformMaker() = maker; }

std::size_t Application::Impl::enqueueTask(std::function<void()> task) {
    std::unique_lock lock(taskMutex_);
    if (closed_) {
        lock.unlock();
        return 0;  // the task goes with this frame, unrun
    }
    pendingTasks_.push_back(std::move(task));
    // Counted after the append and still under the lock, so it is at least 1 and a result of 0 can
    // only mean a closed queue.
    return pendingTasks_.size();
}

void Application::Impl::runPendingTasks() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(taskMutex_);
        // The swap takes the batch under the lock and the tasks run after its release. A task that
        // enqueues another would otherwise deadlock, as std::mutex is not recursive.
        batch.swap(pendingTasks_);
    }
    for (auto& task : batch) runGuarded(task, "Application::Impl::runPendingTasks");
}

void Application::Impl::shutdownTaskQueue() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(taskMutex_);
        batch.swap(pendingTasks_);
        // Closing under the same lock as the swap leaves no gap: a task is either in this batch or
        // refused, and so is whatever the batch itself tries to enqueue.
        closed_ = true;
    }
    for (auto& task : batch) runGuarded(task, "Application::Impl::shutdownTaskQueue");
}

void Application::Impl::closeTaskQueue() {
    std::lock_guard lock(taskMutex_);
    closed_ = true;
}

// ---- the toolkit application ----

Application::Application(int argc, char** argv, std::optional<std::string> name)
    : trellin::Application(argc, argv, name ? std::move(*name) : programName(argc, argv), trellin::applicationPaths()),
      impl_(Impl::instance()) {
    colorMode_ = impl_->colorMode();
    theme_ = themeFor(colorMode_);
    current = this;
    // Text laid out with the faces before a registration (or before this application, as the
    // platform object outlives it) would keep them until evicted.
    fonts_.typefacesChanged = [this] {
        if (TextCache* cache = impl_->textCache()) cache->clear();
    };
    // The hook above is set before this call, so a typeface change reported during it already
    // clears the cache.
    fonts_.setFontManager(impl_->fontManager());
    impl_->colorModeChangedCallback = [this](ColorMode mode) { setColorMode(mode); };
    impl_->notificationCallback = [this] {
        if (onPlatformNotification_.hasSlots()) onPlatformNotification_.emit();
    };
}

Application::~Application() {
    if (current == this) current = nullptr;
    // The platform object outlives us: nothing it holds may call back into this object.
    alive_.reset();
    // The signal's address is the key the timer was started under, and the flag tells whether
    // there is a timer to stop.
    if (cursorBlinkActive_) impl_->stopTimer(&onCursorBlinkTick_);
    if (frameTickActive_) impl_->stopFrameTimer(&onFrameTick_);
    impl_->colorModeChangedCallback = nullptr;
    impl_->notificationCallback = nullptr;
}

Application* Application::instance() { return current; }

std::expected<int, std::error_code> Application::run() {
    // A failed start returns here, before the loop, with the queue still open.
    if (auto started = trellin::Application::run(); !started) return started;
    std::expected<int, std::error_code> result;
    try {
        result = impl_->run();
    } catch (...) {
        // Both ways out drain the queue before logging shuts down, because runGuarded logs the
        // tasks that fail.
        impl_->shutdownTaskQueue();
        trellin::shutdownLogging();
        throw;
    }
    impl_->shutdownTaskQueue();
    trellin::shutdownLogging();
    return result;
}

void Application::quit() { impl_->quit(); }

void Application::post(std::function<void()> task) { impl_->post(std::move(task)); }

Clipboard* Application::clipboard() const { return impl_->clipboard(); }

Size Application::primaryScreenSize() const { return impl_->primaryScreenSize(); }
Rect Application::primaryWorkArea() const { return impl_->primaryWorkArea(); }
Rect Application::workAreaAt(const Point& point) const { return impl_->workAreaAt(point); }

Signal<>& Application::onCursorBlinkTick() {
    if (!cursorBlinkActive_) {
        cursorBlinkActive_ = true;
        // Asking for the signal starts the timer even if nobody then connects; the first expiry
        // without a slot posts the stop.
        impl_->startTimer(&onCursorBlinkTick_, std::chrono::milliseconds(1000), [this] { dispatchCursorBlinkTick(); });
    }
    return onCursorBlinkTick_;
}

void Application::dispatchCursorBlinkTick() {
    if (onCursorBlinkTick_.hasSlots()) {
        onCursorBlinkTick_.emit();
        return;
    }
    // Stop lazily: whoever connects before the task runs keeps the tick going.
    post([this, alive = std::weak_ptr<int>(alive_)] {
        // The alive check comes first, as the other two read members of this object. The flag
        // check covers two expiries that both posted a stop before either ran.
        if (alive.expired() || !cursorBlinkActive_ || onCursorBlinkTick_.hasSlots()) return;
        impl_->stopTimer(&onCursorBlinkTick_);
        cursorBlinkActive_ = false;
    });
}

Signal<double>& Application::onFrameTick() {
    if (!frameTickActive_) {
        frameTickActive_ = true;
        // Taken afresh at each start, so the first tick does not count the time during which the
        // ticks were stopped.
        lastFrameTime_ = impl_->frameClockNanoseconds();
        impl_->startFrameTimer(&onFrameTick_, [this] { dispatchFrameTick(); });
    }
    return onFrameTick_;
}

void Application::dispatchFrameTick() {
    const std::int64_t now = impl_->frameClockNanoseconds();
    // Nanoseconds to seconds: a gap of 16,000,000 gives 0.016.
    const double elapsed = static_cast<double>(now - lastFrameTime_) / 1e9;
    // Updated before the slots run, so the time they take is counted in the next interval.
    lastFrameTime_ = now;
    if (onFrameTick_.hasSlots()) {
        onFrameTick_.emit(elapsed);
        return;
    }
    post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired() || !frameTickActive_ || onFrameTick_.hasSlots()) return;
        impl_->stopFrameTimer(&onFrameTick_);
        frameTickActive_ = false;
    });
}

void Application::setColorMode(ColorMode mode) {
    // Setting the mode already in force also leaves a theme given to setTheme() in place; a real
    // change replaces it.
    if (mode == colorMode_) return;
    colorMode_ = mode;
    // The new theme is stored before the windows are told, so code that asks for the theme while
    // handling the change gets the new one.
    theme_ = themeFor(mode);
    for (Window* window : windows_) {
        window->propagateThemeChanged();
        window->update();
    }
    if (onColorModeChanged_.hasSlots()) onColorModeChanged_.emit(mode);
}

void Application::addWindow(Window* window) {
    // The list holds bare pointers and owns nothing, so a window must be removed before it is
    // destroyed.
    if (window != nullptr) windows_.push_back(window);
}

void Application::removeWindow(Window* window) { std::erase(windows_, window); }

void Application::disableOtherWindows(Window* window) {
    for (Window* other : windows_)
        if (other != window) other->setEnabled(false);
}

void Application::enableAllWindows() {
    // No earlier state is remembered: a window that was disabled before disableOtherWindows() ran
    // is enabled as well.
    for (Window* window : windows_) window->setEnabled(true);
}

// The dialog is dereferenced here, so it must not be null.
int Application::runNested(Window* dialog) { return impl_->runNested(*dialog); }

void Application::exitNested(int result) { impl_->exitNested(result); }

void Application::setApplicationName(const std::string& name) { impl_->setApplicationName(name); }

}  // namespace vistral::ui
