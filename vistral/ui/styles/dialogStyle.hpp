#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Dialog;

// The fill and frame of a modal dialog, and the colour its content's text is drawn in.
class DialogStyle {
public:
    DialogStyle(gfx::Color background, gfx::Color text, gfx::Color border, float borderWidth, float cornerRadius)
        : background_(background), text_(text), border_(border), borderWidth_(borderWidth),
          cornerRadius_(cornerRadius) {}

    gfx::Color background() const { return background_; }
    gfx::Color text() const { return text_; }
    gfx::Color border() const { return border_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }

    // Fills the rectangle, then frames the whole dialog; nothing without a canvas.
    void paint(const Dialog* dialog, gfx::Canvas* canvas, const Rect& rect) const;

private:
    gfx::Color background_;
    gfx::Color text_;
    gfx::Color border_;
    float borderWidth_;
    float cornerRadius_;
};

}  // namespace vistral::ui
