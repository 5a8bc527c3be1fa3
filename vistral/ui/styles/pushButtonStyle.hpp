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
    PushButtonStyle(gfx::Color background, gfx::Color text, gfx::Color border, const Font& fontIn, float borderWidthIn,
                    float cornerRadiusIn, float horizontalPaddingIn = 12, float iconSizeIn = 20, float iconGapIn = 8)
        : ButtonStyle(background, text, border, fontIn, true, borderWidthIn, cornerRadiusIn),
          horizontalPadding(horizontalPaddingIn), iconSize(iconSizeIn), iconGap(iconGapIn) {}

    // Nothing without a canvas; the dirty rectangle is not used.
    void paint(const PushButton& button, gfx::Canvas* canvas, const Rect& clip) const;

    float horizontalPadding;
    float iconSize;
    float iconGap;
};

}  // namespace vistral::ui
