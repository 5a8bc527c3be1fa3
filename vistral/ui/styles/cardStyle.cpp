#include "vistral/ui/styles/cardStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

void paintLine(gfx::Canvas* canvas, const std::string& text, const Font& font, gfx::Color color, float x, float y) {
    if (!canvas || text.empty()) return;
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    canvas->drawTextBlob(styleTextBlob(text, font), x, y, paint);
}

}  // namespace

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
    const float inset = borderWidth_ / 2;
    const auto inner =
        gfx::Rect::makeLTRB(bounds.left + inset, bounds.top + inset, bounds.right - inset, bounds.bottom - inset);
    drawBorder(*canvas, inner, border_, 0, true, borderWidth_, cornerRadius_);
}

void CardStyle::paintTitle(gfx::Canvas* canvas, const std::string& text, float x, float y) const {
    paintLine(canvas, text, titleFont_, title_, x, y);
}

void CardStyle::paintBody(gfx::Canvas* canvas, const std::string& text, float x, float y) const {
    paintLine(canvas, text, bodyFont_, body_, x, y);
}

float CardStyle::contentHeight(const std::string& title, const std::string& body) const {
    if (title.empty()) return 0;
    float height = fontTextHeight(titleFont_);
    if (!body.empty()) height += fontTextHeight(bodyFont_) + spacing_;
    return height;
}

}  // namespace vistral::ui
