#pragma once

#include <string>

#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Window;

// Finds the tooltip text under the pointer and shows it after a hover delay.
class TooltipController {
public:
    explicit TooltipController(Window& window) : window_(window) {}
    TooltipController(const TooltipController&) = delete;
    TooltipController& operator=(const TooltipController&) = delete;

    void hide();
    void handleMouseMove(const Point& windowPoint);
    void paint(gfx::Canvas& canvas, const Rect& dirty);

    const std::string& pendingText() const { return pendingText_; }

private:
    Window& window_;
    std::string pendingText_;
};

}  // namespace vistral::ui
