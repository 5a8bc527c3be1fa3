/*
 * Lays out single lines of text and turns font metrics into the positions the styles draw at.
 * Measuring, ink bounds and drawing go through styleTextLayout, so a line measured here is laid
 * out by the same route when drawn. Baselines follow the convention that ascent is negative, which
 * is why line heights are descent minus ascent.
 */
#include "vistral/ui/styles/styleText.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/application.hpp"

namespace vistral::ui {

TextCache::Layout styleTextLayout(std::string_view text, const Font& font) {
    if (Application* app = Application::instance())
        if (TextCache* cache = app->platform().textCache()) return cache->layout(text, font);
    return layoutText(text, font);
}

gfx::Rect styleTextInkBounds(std::string_view text, const Font& font) {
    gfx::Rect ink;
    bool any = false;
    const auto blob = styleTextBlob(text, font);
    if (!blob) return ink;
    for (const gfx::TextBlob::Run& run : blob->runs()) {
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            gfx::Rect glyph;
            if (!run.font.glyphBounds(run.glyphs[i], &glyph)) continue;
            // Glyph bounds are relative to the glyph's own origin, so they are moved by its x
            // within the run and by the one baseline y the run shares.
            const float x = run.positions[i];
            glyph = gfx::Rect::makeLTRB(x + glyph.left, run.y + glyph.top, x + glyph.right, run.y + glyph.bottom);
            // The first inked glyph replaces the default rectangle instead of being joined to it;
            // otherwise the origin would be counted as ink.
            ink = any ? gfx::Rect::makeLTRB(std::min(ink.left, glyph.left), std::min(ink.top, glyph.top),
                                            std::max(ink.right, glyph.right), std::max(ink.bottom, glyph.bottom))
                      : glyph;
            any = true;
        }
    }
    return ink;
}

gfx::FontMetrics fontMetrics(const Font& font) {
    gfx::FontMetrics metrics;
    font.toSkFont().getMetrics(&metrics);
    return metrics;
}

float fontTextHeight(const Font& font) {
    const gfx::FontMetrics metrics = fontMetrics(font);
    return metrics.descent - metrics.ascent;
}

float centredBaseline(const Font& font, float top, float height) {
    const gfx::FontMetrics metrics = fontMetrics(font);
    // Half the spare height goes above the line, then the negative ascent is taken off to step
    // down to the baseline: top 10, height 40, ascent -12 and descent 4 give 10 + 12 + 12 = 34.
    return top + (height - (metrics.descent - metrics.ascent)) / 2 - metrics.ascent;
}

void drawStyleText(gfx::Canvas* canvas, std::string_view text, const Font& font, gfx::Color color, float x, float y) {
    if (!canvas || text.empty()) return;
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    canvas->drawTextBlob(styleTextBlob(text, font), x, y, paint);
}

}  // namespace vistral::ui
