#pragma once

#include <memory>
#include <string_view>

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/textBlob.hpp"
#include "vistral/ui/text/font.hpp"
#include "vistral/ui/text/textCache.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// A line laid out through the application's text cache, where the styles take their text from;
// laid out afresh when there is no application or cache.
TextCache::Layout styleTextLayout(std::string_view text, const Font& font);

inline std::shared_ptr<gfx::TextBlob> styleTextBlob(std::string_view text, const Font& font) {
    return styleTextLayout(text, font).blob;
}

// The ink bounds of the line as laid out above, relative to its origin on the baseline; empty
// when nothing is inked.
gfx::Rect styleTextInkBounds(std::string_view text, const Font& font);

gfx::FontMetrics fontMetrics(const Font& font);
// descent − ascent of the font's metrics, leading left out.
float fontTextHeight(const Font& font);
// One anti-aliased line with its baseline origin at (x, y); nothing for an empty text or no canvas.
void drawStyleText(gfx::Canvas* canvas, std::string_view text, const Font& font, gfx::Color color, float x, float y);

// The baseline that centres a line of the font vertically in a band from top to top + height.
float centredBaseline(const Font& font, float top, float height);

}  // namespace vistral::ui
