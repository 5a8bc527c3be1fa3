/*
 * Paints a card's panel and text lines, and computes the height the text needs. paint() works from
 * back to front, so the fill covers the part of the shadow under the card. Titles and bodies are
 * drawn by separate calls at positions the caller chooses, and need to follow paint() or the fill
 * would hide them.
 */
#include "vistral/ui/styles/cardStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void CardStyle::paint(gfx::Canvas* canvas, const Rect& card) const {
    if (!canvas) return;
    const gfx::Rect bounds = toCanvasRect(card);
    if (gfx::colorAlpha(shadow_) != 0 && shadowBlur_ > 0) {
        gfx::Paint shadow(shadow_);
        shadow.setAntiAlias(true);
        shadow.setBlurSigma(shadowBlur_);
        const auto moved = gfx::Rect::makeLTRB(bounds.left, bounds.top + shadowOffset_, bounds.right,
                                               bounds.bottom + shadowOffset_);
        canvas->drawRRect(gfx::RRect::MakeRectXY(moved, cornerRadius_, cornerRadius_), shadow);
    }
    gfx::Paint fill(background_);
    fill.setAntiAlias(true);
    canvas->drawRRect(gfx::RRect::MakeRectXY(bounds, cornerRadius_, cornerRadius_), fill);
    drawInsetBorder(*canvas, bounds, border_, borderWidth_, cornerRadius_);
}

void CardStyle::paintTitle(gfx::Canvas* canvas, const std::string& text, float x, float y) const {
    drawStyleText(canvas, text, titleFont_, title_, x, y);
}

void CardStyle::paintBody(gfx::Canvas* canvas, const std::string& text, float x, float y) const {
    drawStyleText(canvas, text, bodyFont_, body_, x, y);
}

float CardStyle::contentHeight(const std::string& title, const std::string& body) const {
    if (title.empty()) return 0;
    // Title and body heights of 20 and 16 with a spacing of 4 give 40. The padding is not
    // included.
    float height = fontTextHeight(titleFont_);
    if (!body.empty()) height += fontTextHeight(bodyFont_) + spacing_;
    return height;
}

}  // namespace vistral::ui
