#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "trellin/app/application.hpp"
#include "vistral/ui/clipboard.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/colorMode.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"
#include "vistral/ui/text/fontRegistry.hpp"
#include "vistral/ui/windowImpl.hpp"

namespace vistral::gfx {
class FontManager;
}

namespace vistral::ui {

class TextCache;
class Theme;
class Window;

// The toolkit's application: the one object per process through which widgets, windows, timers,
// dialogs and the front end reach the platform. Built only as part of a subclass.
class Application : public trellin::Application {
public:
    class Impl;

    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The process-wide application, or null before construction and after destruction.
    static Application* instance();

    std::expected<int, std::error_code> run() override;
    void quit();
    // Any thread: the task runs later on the UI thread, in posting order.
    void post(std::function<void()> task);

    Clipboard* clipboard() const;
    Size primaryScreenSize() const;
    // The primary screen less the system's bars, in screen coordinates; empty when unknown.
    Rect primaryWorkArea() const;
    // The same for the screen that holds the point, or the one nearest to it.
    Rect workAreaAt(const Point& point) const;

    // Each tick starts on the first call of its accessor and stops once an expiry finds nobody
    // connected.
    Signal<>& onCursorBlinkTick();
    Signal<double>& onFrameTick();
    Signal<ColorMode>& onColorModeChanged() { return onColorModeChanged_; }
    Signal<>& onPlatformNotification() { return onPlatformNotification_; }

    ColorMode colorMode() const { return colorMode_; }
    void setColorMode(ColorMode mode);
    const std::shared_ptr<Theme>& theme() const { return theme_; }
    // Replaces the theme without re-theming or repainting anything.
    void setTheme(std::shared_ptr<Theme> theme) { theme_ = std::move(theme); }
    FontRegistry& fontRegistry() { return fonts_; }

    void addWindow(Window* window);
    void removeWindow(Window* window);
    const std::vector<Window*>& windows() const { return windows_; }
    void disableOtherWindows(Window* window);
    void enableAllWindows();

    int runNested(Window* dialog);
    void exitNested(int result);
    void setApplicationName(const std::string& name);

    // The platform half, for the toolkit's own timers and windows.
    Impl& platform() const { return *impl_; }

protected:
    Application(int argc, char** argv, std::optional<std::string> name = std::nullopt);

private:
    void dispatchCursorBlinkTick();
    void dispatchFrameTick();

    std::shared_ptr<Impl> impl_;
    ColorMode colorMode_ = ColorMode::Light;
    std::shared_ptr<Theme> theme_;
    FontRegistry fonts_;
    std::vector<Window*> windows_;
    Signal<ColorMode> onColorModeChanged_;
    Signal<> onCursorBlinkTick_;
    Signal<double> onFrameTick_;
    Signal<> onPlatformNotification_;
    bool cursorBlinkActive_ = false;
    bool frameTickActive_ = false;
    std::int64_t lastFrameTime_ = 0;
    // Expires with this object, so that a stop task still queued finds it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The platform half of the application: event loop, nested loops, timers keyed by owner,
// cross-thread posting through a closable task queue, quit, colour mode and screen size, and the
// text cache, clipboard and font manager the platform creates. One per process.
class Application::Impl {
protected:
    // Declared first so that they outlive the callbacks and the queue.
    std::unique_ptr<TextCache> textCache_;
    std::unique_ptr<Clipboard> clipboard_;
    std::shared_ptr<gfx::FontManager> fontManager_;

public:
    virtual ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Gives the process-wide platform object, creating it on the first call.
    using Maker = std::shared_ptr<Impl> (*)();

    // The process-wide platform object, from the maker the platform half installed when the
    // program started. The first call fixes the UI thread. No lock: it must not race with itself.
    // Throws std::system_error when the program has no platform half.
    static std::shared_ptr<Impl> instance();
    // The platform half installs its maker this way, once, before main runs; the toolkit's core
    // thus links without it.
    static void installMaker(Maker maker);

    virtual std::expected<int, std::error_code> run() = 0;
    // A hidden native window for `window`. Throws std::system_error when the platform refuses.
    virtual std::unique_ptr<Window::Impl> createWindow(Window* window, const Rect& geometry, const std::string& title,
                                                       Window::Impl::Callbacks&& callbacks) = 0;
    virtual ColorMode colorMode() { return ColorMode::Light; }
    virtual Size primaryScreenSize() { return Size{0, 0}; }
    virtual Rect primaryWorkArea() { return Rect(); }
    virtual Rect workAreaAt(const Point&) { return primaryWorkArea(); }
    virtual int runNested(Window& dialog) = 0;
    virtual void exitNested(int code) = 0;
    virtual void startTimer(const void* owner, std::chrono::milliseconds interval, std::function<void()> callback) = 0;
    virtual void stopTimer(const void* owner) = 0;
    virtual void startFrameTimer(const void* owner, std::function<void()> callback) = 0;
    // The clock the frame ticks measure their intervals by: the one the timers follow.
    virtual std::int64_t frameClockNanoseconds();
    virtual void stopFrameTimer(const void* owner) = 0;
    virtual void post(std::function<void()> task) = 0;
    virtual void setApplicationName(const std::string&) {}
    virtual void quit() {}

    // Number of pending tasks after the append, or 0 when the queue is closed (the task is then
    // destroyed unrun).
    std::size_t enqueueTask(std::function<void()> task);
    // UI thread: runs the whole pending batch; tasks posted meanwhile wait for the next batch.
    void runPendingTasks();
    // UI thread, once, after the loop: closes the queue and runs what was pending.
    void shutdownTaskQueue();
    // Closes the queue without running anything: later posts are dropped, pending tasks wait to
    // be destroyed unrun.
    void closeTaskQueue();

    TextCache* textCache() const { return textCache_.get(); }
    Clipboard* clipboard() const { return clipboard_.get(); }
    const std::shared_ptr<gfx::FontManager>& fontManager() const { return fontManager_; }

    std::function<void(ColorMode)> colorModeChangedCallback;
    std::function<void()> notificationCallback;

protected:
    Impl();

private:
    std::mutex taskMutex_;
    std::vector<std::function<void()>> pendingTasks_;
    bool closed_ = false;
};

}  // namespace vistral::ui
