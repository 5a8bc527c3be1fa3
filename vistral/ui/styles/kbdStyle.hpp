/*
 * Holds the colours, font and spacing of a key as public fields that paint and measure read on
 * each call, so a changed field takes effect at the next call.
 */
#pragma once

#include <memory>
#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// A keyboard key's caption drawn as a raised key: a face over a one-pixel lower edge.
class KbdStyle {
public:
    KbdStyle(gfx::Color background, gfx::Color text, gfx::Color border, gfx::Color shadow, float cornerRadiusIn,
             const Font& fontIn, int horizontalPaddingIn, int verticalPaddingIn, float borderWidthIn)
        : backgroundColor(background), textColor(text), borderColor(border), shadowColor(shadow),
          cornerRadius(cornerRadiusIn), font(fontIn), horizontalPadding(horizontalPaddingIn),
          verticalPadding(verticalPaddingIn), borderWidth(borderWidthIn) {}
    virtual ~KbdStyle() = default;

    // Does nothing without a canvas. The caption is neither clipped nor shortened here, so the
    // rectangle should be at least what measure returns.
    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;
    virtual Size measure(const std::string& text) const;

    static std::shared_ptr<KbdStyle> defaultStyle();

    gfx::Color backgroundColor;
    gfx::Color textColor;
    gfx::Color borderColor;
    gfx::Color shadowColor;
    float cornerRadius;
    Font font;
    // Added on both sides by measure only; paint centres the caption and does not read the
    // paddings.
    int horizontalPadding;
    int verticalPadding;
    float borderWidth;
};

}  // namespace vistral::ui
