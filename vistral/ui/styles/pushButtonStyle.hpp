#pragma once

#include "vistral/ui/rect.hpp"
#include "vistral/ui/styles/buttonStyle.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class PushButton;

// A rounded push button: fill, outline, then the icon and the caption as one centred row.
class PushButtonStyle : public ButtonStyle {
public:
    PushButtonStyle(gfx::Color background, gfx::Color text, gfx::Color border, const Font& font, float borderWidth,
                    float cornerRadius, float horizontalPadding = 12, float iconSize = 20, float iconGap = 8)
        : ButtonStyle(background, text, border, font, true, borderWidth, cornerRadius),
          horizontalPadding(horizontalPadding), iconSize(iconSize), iconGap(iconGap) {}

    // Nothing without a canvas; the dirty rectangle is not used.
    void paint(const PushButton& button, gfx::Canvas* canvas, const Rect& clip) const;

    float horizontalPadding;
    float iconSize;
    float iconGap;
};

}  // namespace vistral::ui
