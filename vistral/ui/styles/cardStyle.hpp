#pragma once

#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// A raised panel with a soft shadow, a title line and a body line. Colours whose alpha is 0, and
// widths or blurs that are not positive, draw nothing.
class CardStyle {
public:
    CardStyle(gfx::Color background, gfx::Color border, float borderWidth, float cornerRadius, gfx::Color title,
              gfx::Color body, const Font& titleFont, const Font& bodyFont, float padding, float spacing,
              float thirdMetric, gfx::Color shadow, float shadowOffset, float shadowBlur)
        : background_(background), border_(border), borderWidth_(borderWidth), cornerRadius_(cornerRadius),
          title_(title), body_(body), titleFont_(titleFont), bodyFont_(bodyFont), padding_(padding),
          spacing_(spacing), thirdMetric_(thirdMetric), shadow_(shadow), shadowOffset_(shadowOffset),
          shadowBlur_(shadowBlur) {}

    gfx::Color background() const { return background_; }
    gfx::Color border() const { return border_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    gfx::Color title() const { return title_; }
    gfx::Color body() const { return body_; }
    const Font& titleFont() const { return titleFont_; }
    const Font& bodyFont() const { return bodyFont_; }
    float padding() const { return padding_; }
    float spacing() const { return spacing_; }
    // Carried for the card's users.
    float thirdMetric() const { return thirdMetric_; }
    gfx::Color shadow() const { return shadow_; }
    float shadowOffset() const { return shadowOffset_; }
    float shadowBlur() const { return shadowBlur_; }

    // Shadow, fill, then the outline inside the card's edges. Nothing without a canvas.
    void paint(gfx::Canvas* canvas, const Rect& card) const;
    // One line with its baseline origin at (x, y); nothing for an empty text.
    void paintTitle(gfx::Canvas* canvas, const std::string& text, float x, float y) const;
    void paintBody(gfx::Canvas* canvas, const std::string& text, float x, float y) const;
    // The height of the title line, and of the body line below it with the spacing when there is a
    // body; 0 without a title.
    float contentHeight(const std::string& title, const std::string& body) const;

private:
    gfx::Color background_;
    gfx::Color border_;
    float borderWidth_;
    float cornerRadius_;
    gfx::Color title_;
    gfx::Color body_;
    Font titleFont_;
    Font bodyFont_;
    float padding_;
    float spacing_;
    float thirdMetric_;
    gfx::Color shadow_;
    float shadowOffset_;
    float shadowBlur_;
};

}  // namespace vistral::ui
