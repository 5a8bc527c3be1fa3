#pragma once

#include <array>
#include <cstdint>

#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Window;

// The colours of a window; the first one fills its background.
class WindowStyle {
public:
    explicit WindowStyle(std::uint32_t background, std::uint32_t second = 0, std::uint32_t third = 0)
        : colors_{background, second, third} {}
    virtual ~WindowStyle() = default;

    std::uint32_t background() const { return colors_[0]; }
    const std::array<std::uint32_t, 3>& colors() const { return colors_; }

    // Fills the clip rectangle with the background colour; nothing without a canvas.
    virtual void paint(Window* window, gfx::Canvas* canvas, const Rect& clip) const;

private:
    std::array<std::uint32_t, 3> colors_;
};

}  // namespace vistral::ui
