/*
 * Describes how a badge looks and where its parts lie. Layout takes a size from measure(), and
 * paint() then fills the rectangle it is given without measuring it again. The fields are public
 * and read at each call, so changing the font or paddings calls for a new measure().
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

// A small rounded tag with a caption and an optional close cross, in colour variants: 0 dark,
// 1 light, 2 red, 3 outlined, and 4 or above the style's own colours.
class BadgeStyle {
public:
    struct Colors {
        gfx::Color background;
        gfx::Color text;
        gfx::Color border;
    };

    BadgeStyle(gfx::Color background, gfx::Color text, gfx::Color border, float borderWidthIn, float cornerRadiusIn,
               const Font& fontIn, int horizontalPaddingIn, int verticalPaddingIn, int closeSizeIn, int closeGapIn)
        : backgroundColor(background), textColor(text), borderColor(border), borderWidth(borderWidthIn),
          cornerRadius(cornerRadiusIn), font(fontIn), horizontalPadding(horizontalPaddingIn),
          verticalPadding(verticalPaddingIn), closeSize(closeSizeIn), closeGap(closeGapIn) {}
    virtual ~BadgeStyle() = default;

    virtual void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text, unsigned variant,
                       bool removable, bool closeHovered) const;
    virtual Size measure(const std::string& text, bool removable) const;
    // Give it the rectangle and text passed to paint() to get the square the cross is drawn in.
    virtual Rect closeButtonRect(const Rect& rect, const std::string& text) const;
    virtual Colors colors(unsigned variant) const;

    static std::shared_ptr<BadgeStyle> defaultStyle();

    // These three colours apply from variant 4 up; the lower variants ignore them.
    gfx::Color backgroundColor;
    gfx::Color textColor;
    gfx::Color borderColor;
    // At 0 or below, no variant gets an outline.
    float borderWidth;
    float cornerRadius;
    Font font;
    int horizontalPadding;
    int verticalPadding;
    int closeSize;
    int closeGap;
};

}  // namespace vistral::ui
