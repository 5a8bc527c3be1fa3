#pragma once

#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Window;

// The notifications of one window, shown in a corner above everything but the tooltip.
class Toaster {
public:
    explicit Toaster(Window& window) : window_(window) {}
    Toaster(const Toaster&) = delete;
    Toaster& operator=(const Toaster&) = delete;

    bool handleMousePress(const Point& windowPoint);
    bool handleMouseRelease(const Point& windowPoint);
    bool handleMouseMove(const Point& windowPoint);
    void paint(gfx::Canvas& canvas, const Rect& dirty);
    void layout();

    Window& window() const { return window_; }

private:
    Window& window_;
};

}  // namespace vistral::ui
