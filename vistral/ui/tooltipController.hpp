#pragma once

#include <memory>
#include <string>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/timer.hpp"
#include "vistral/ui/tooltip.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Window;

// Finds the tooltip text under the pointer (in the topmost open popup there, else in the window's
// own widgets) and, once the pointer has rested for the style's delay,
// shows it next to the pointer inside the window. Any move hides it again.
class TooltipController {
public:
    explicit TooltipController(Window& window);
    ~TooltipController();
    TooltipController(const TooltipController&) = delete;
    TooltipController& operator=(const TooltipController&) = delete;

    void hide();
    void handleMouseMove(const Point& windowPoint);
    void paint(gfx::Canvas& canvas, const Rect& clip);
    // Restyles and resizes a tooltip on screen.
    void themeChanged();

    // The hover timer's timeout.
    void showTooltip();

    const std::string& pendingText() const { return pendingText_; }
    Tooltip* tooltip() const { return tooltip_.get(); }
    Timer& hoverTimer() { return hoverTimer_; }

private:
    void removeTooltip();

    Window& window_;
    Timer hoverTimer_;
    Connection timerConnection_;
    std::string pendingText_;
    Point pointer_;
    std::unique_ptr<Tooltip> tooltip_;
};

}  // namespace vistral::ui
