#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Window;

// The background of a window. The second and third colours are carried for the window's users.
class WindowStyle {
public:
    WindowStyle(gfx::Color background, gfx::Color second, gfx::Color third)
        : background_(background), second_(second), third_(third) {}

    gfx::Color background() const { return background_; }
    gfx::Color second() const { return second_; }
    gfx::Color third() const { return third_; }

    // Fills the rectangle with the background colour; nothing without a canvas.
    void paint(Window* window, gfx::Canvas* canvas, const Rect& rect) const;

private:
    gfx::Color background_;
    gfx::Color second_;
    gfx::Color third_;
};

}  // namespace vistral::ui
