#pragma once

#include <utility>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/controls/buttonState.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

// What every button look shares. The eight override colours count as set while their alpha is not
// 0; an unset override leaves the base colour in force. Factories assign fields after construction.
class ButtonStyle {
public:
    ButtonStyle(gfx::Color background, gfx::Color text, gfx::Color border, const Font& fontIn, bool antiAliasIn,
                float borderWidthIn, float cornerRadiusIn)
        : backgroundColor(background), textColor(text), borderColor(border), borderWidth(borderWidthIn),
          cornerRadius(cornerRadiusIn), font(fontIn), antiAlias(antiAliasIn) {}
    virtual ~ButtonStyle() = default;

    // Fill and text colours of a state.
    std::pair<gfx::Color, gfx::Color> stateColors(ButtonState state) const;

    gfx::Color backgroundColor;
    gfx::Color textColor;
    gfx::Color borderColor;
    float borderWidth;
    float cornerRadius;
    Font font;
    bool antiAlias;
    int borderStyle = 0;
    gfx::Color hoverBackground = 0;
    gfx::Color hoverText = 0;
    gfx::Color pressedBackground = 0;
    gfx::Color pressedText = 0;
    gfx::Color disabledBackground = 0;
    gfx::Color disabledText = 0;
    gfx::Color focusBorder = 0;
    gfx::Color hoverBorder = 0;
};

inline bool isSet(gfx::Color color) { return gfx::colorAlpha(color) != 0; }

}  // namespace vistral::ui
