#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/timer.hpp"
#include "vistral/ui/toast.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Window;

enum class ToastPosition : std::int32_t { BottomRight = 0, TopRight = 1, BottomLeft = 2, TopLeft = 3 };

// The notifications of one window: a stack in one corner, painted above the content and below the
// tooltip, taking the mouse input that lands on them, and removed when their time is up or they are
// closed or one of their actions is clicked.
class Toaster {
public:
    explicit Toaster(Window& window);
    ~Toaster();
    Toaster(const Toaster&) = delete;
    Toaster& operator=(const Toaster&) = delete;

    std::uint64_t show(ToastOptions options);
    void dismiss(std::uint64_t id);
    void clear();
    void setPosition(ToastPosition position);
    void layout();
    void paint(gfx::Canvas& canvas, const Rect& clip);
    // Restyles every toast and lays them out again.
    void themeChanged();

    bool handleMousePress(const Point& windowPoint);
    bool handleMouseRelease(const Point& windowPoint);
    bool handleMouseMove(const Point& windowPoint);
    bool contains(const Point& windowPoint) const;
    // The newest toast under the point, with the point made toast-local; null when none.
    Toast* toastAt(const Point& windowPoint, Point* local = nullptr) const;

    // Drops expired toasts and repaints the countdowns; the tick timer calls it every 33 ms.
    void onTick();
    // Toasts shown from now on take their time from this clock.
    void setClock(ToastClock clock) { clock_ = std::move(clock); }

    Window& window() const { return window_; }
    ToastPosition position() const { return position_; }
    const std::vector<std::unique_ptr<Toast>>& toasts() const { return toasts_; }
    Timer& tickTimer() { return tickTimer_; }

private:
    void remove(std::uint64_t id);
    void updateTimer();

    Window& window_;
    Timer tickTimer_;
    Connection tickConnection_;
    ToastPosition position_ = ToastPosition::BottomRight;
    std::vector<std::unique_ptr<Toast>> toasts_;  // oldest first
    Toast* pressedToast_ = nullptr;
    int pressedPart_ = -2;  // −2 no press, −1 close button or body, else an action index
    std::uint64_t nextId_ = 1;
    Toast* hoveredToast_ = nullptr;
    ToastClock clock_;
};

}  // namespace vistral::ui
