#pragma once

#include <memory>
#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// Colour and font of label text: lines split at "\n", left-aligned, the block centred vertically.
class LabelStyle {
public:
    LabelStyle(gfx::Color text, const Font& fontIn) : textColor(text), font(fontIn) {}
    virtual ~LabelStyle() = default;

    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;

    // A process-wide style with the light values.
    static std::shared_ptr<LabelStyle> defaultStyle();

    gfx::Color textColor;
    Font font;
};

}  // namespace vistral::ui
