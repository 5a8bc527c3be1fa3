/*
 * Keeps the appearance of a toast as plain values fixed at construction, next to const methods
 * that derive line breaks, sizes, rectangles and the painting from them. Wrapping and painting are
 * separate steps: measure takes the raw message, while paint takes lines already broken, as
 * wrapMessage returns them with textWidth as the limit. Whether there is an icon or a countdown is
 * passed in per call, so the style keeps no state of a single toast and one instance can serve
 * several.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/size.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// The look and all the geometry of a toast notification: wrapping, size, the close button, icon and
// action buttons, and the painting with its countdown strip. Colours whose alpha is 0 and widths or
// blurs that are not positive draw nothing.
class ToastStyle {
public:
    // Colours and floats stand side by side in this list, so two swapped arguments of one type
    // still compile; check the order at each call. The fonts are copied into members, so the
    // references need to last only for the call.
    ToastStyle(gfx::Color background, gfx::Color border, float borderWidth, float cornerRadius, gfx::Color title,
               gfx::Color message, const Font& titleFont, const Font& messageFont, float padding,
               float titleSpacing, float actionSpacing, float width, float stackGap, float margin,
               gfx::Color shadow, float shadowOffset, float shadowBlur)
        : background_(background), border_(border), borderWidth_(borderWidth), cornerRadius_(cornerRadius),
          title_(title), message_(message), titleFont_(titleFont), messageFont_(messageFont), padding_(padding),
          titleSpacing_(titleSpacing), actionSpacing_(actionSpacing), width_(width), stackGap_(stackGap),
          margin_(margin), shadow_(shadow), shadowOffset_(shadowOffset), shadowBlur_(shadowBlur) {}
    // Lets a derived style be destroyed through a ToastStyle pointer. The destructor is the only
    // virtual member, so a derived class can add to the style but not replace how paint or measure
    // work.
    virtual ~ToastStyle() = default;

    // Lines no wider than maxWidth, broken at spaces, else inside a word at a code-point boundary.
    std::vector<std::string> wrapMessage(std::string_view message, float maxWidth) const;
    // Takes the message unwrapped, unlike paint. hasProgress should agree with the sign of the
    // progress later given to paint, or the size and the strip disagree.
    Size measure(std::string_view title, std::string_view message, bool hasIcon, std::size_t actionCount,
                 bool hasProgress) const;
    Rect closeButtonRect(float toastWidth) const;
    Rect iconRect(bool hasProgress, float toastHeight) const;
    std::vector<Rect> actionButtonRects(const std::vector<std::string>& labels, bool hasProgress,
                                        float toastHeight) const;
    // progress < 0: no countdown strip; hoveredAction −1: none. Nothing without a canvas.
    void paint(gfx::Canvas* canvas, const Rect& toast, std::string_view title,
               const std::vector<std::string>& messageLines, bool hasIcon, const std::vector<std::string>& actions,
               bool closeHovered, float progress, int hoveredAction) const;

    // The width left for the title and message beside the close button and the icon.
    float textWidth(bool hasIcon) const;

    gfx::Color background() const { return background_; }
    gfx::Color border() const { return border_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    gfx::Color title() const { return title_; }
    gfx::Color message() const { return message_; }
    // Returned by reference, so it stays valid only as long as this style does; the colours and
    // floats come back as copies.
    const Font& titleFont() const { return titleFont_; }
    const Font& messageFont() const { return messageFont_; }
    float padding() const { return padding_; }
    float titleSpacing() const { return titleSpacing_; }
    float actionSpacing() const { return actionSpacing_; }
    float width() const { return width_; }
    float stackGap() const { return stackGap_; }
    float margin() const { return margin_; }
    gfx::Color shadow() const { return shadow_; }
    float shadowOffset() const { return shadowOffset_; }
    float shadowBlur() const { return shadowBlur_; }
    gfx::Color close() const { return close_; }
    gfx::Color closeHover() const { return closeHover_; }
    float closeSize() const { return closeSize_; }
    gfx::Color actionText() const { return actionText_; }
    gfx::Color actionBackground() const { return actionBackground_; }
    gfx::Color actionHoverBackground() const { return actionHoverBackground_; }
    const Font& actionFont() const { return actionFont_; }
    gfx::Color progress() const { return progress_; }
    float progressHeight() const { return progressHeight_; }
    float iconSize() const { return iconSize_; }
    float iconGap() const { return iconGap_; }

private:
    gfx::Color background_;
    gfx::Color border_;
    float borderWidth_;
    float cornerRadius_;
    gfx::Color title_;
    gfx::Color message_;
    Font titleFont_;
    Font messageFont_;
    float padding_;
    float titleSpacing_;
    float actionSpacing_;
    float width_;
    float stackGap_;
    float margin_;
    gfx::Color shadow_;
    float shadowOffset_;
    float shadowBlur_;
    // From here on the members have defaults but no constructor parameter or setter, so a change
    // here alters every toast style. Colours are packed as alpha, red, green, blue: 0xff888888 is
    // a fully opaque mid grey.
    gfx::Color close_ = 0xff888888;
    gfx::Color closeHover_ = 0xff222222;
    float closeSize_ = 16;
    gfx::Color actionText_ = 0xffffffff;
    gfx::Color actionBackground_ = 0xff111111;
    gfx::Color actionHoverBackground_ = 0xff333333;
    Font actionFont_{"", 500, 0, 5, 12};
    gfx::Color progress_ = 0xff3b82f6;
    float progressHeight_ = 3;
    float iconSize_ = 20;
    float iconGap_ = 8;
};

}  // namespace vistral::ui
