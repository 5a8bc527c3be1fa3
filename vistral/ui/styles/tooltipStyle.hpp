#pragma once

#include <cstdint>
#include <string_view>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// The look of a tooltip: a small rounded panel with one or more lines of text, and how long the
// pointer must rest before it shows. Colours whose alpha is 0 and widths that are not positive draw nothing.
class TooltipStyle {
public:
    TooltipStyle(gfx::Color background, gfx::Color text, gfx::Color border, float borderWidth, float cornerRadius,
                 gfx::Color shadow, float horizontalPadding, float verticalPadding, const Font& font,
                 std::int64_t showDelayMs)
        : background_(background), text_(text), border_(border), borderWidth_(borderWidth),
          cornerRadius_(cornerRadius), shadow_(shadow), horizontalPadding_(horizontalPadding),
          verticalPadding_(verticalPadding), font_(font), showDelayMs_(showDelayMs) {}
    virtual ~TooltipStyle() = default;

    // Lines padded on every side; rounded up to whole pixels.
    Size sizeFor(std::string_view text) const;
    // Nothing without a canvas.
    virtual void paint(gfx::Canvas* canvas, const Rect& rect, std::string_view text) const;

    gfx::Color background() const { return background_; }
    gfx::Color text() const { return text_; }
    gfx::Color border() const { return border_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    gfx::Color shadow() const { return shadow_; }
    float horizontalPadding() const { return horizontalPadding_; }
    float verticalPadding() const { return verticalPadding_; }
    const Font& font() const { return font_; }
    std::int64_t showDelayMs() const { return showDelayMs_; }

private:
    gfx::Color background_;
    gfx::Color text_;
    gfx::Color border_;
    float borderWidth_;
    float cornerRadius_;
    gfx::Color shadow_;
    float horizontalPadding_;
    float verticalPadding_;
    Font font_;
    std::int64_t showDelayMs_;
};

}  // namespace vistral::ui
