/*
 * Draws a blob's runs as positioned glyphs, setting face, size and edging afresh for each run that
 * has a face and glyphs. The glyph ids and positions come ready from the blob, so no shaping or
 * measuring happens here.
 */
#include <cairo.h>

#include <vector>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/textBlob.hpp"

namespace vistral::gfx {

void Canvas::drawTextBlob(const TextBlob* blob, float x, float y, const Paint& paint) {
    if (blob == nullptr) return;
    cairo_save(cr_);
    applyColor(paint.color());
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted outlines at unrounded positions, as the advances were measured.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Metric hinting would round advances to whole pixels and disagree with the unhinted widths
    // that Font measures.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    std::vector<cairo_glyph_t> glyphs;
    for (const TextBlob::Run& run : blob->runs()) {
        const Typeface* face = run.font.effectiveTypeface();
        if (face == nullptr || run.glyphs.empty()) continue;
        cairo_font_options_set_antialias(
            options, run.font.edging() == Font::Edging::Alias ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr_, options);
        cairo_set_font_face(cr_, face->cairoFace());
        cairo_set_font_size(cr_, run.font.size());
        // The buffer is reused between runs; positions are offsets from x, and run.y is added to
        // the baseline.
        glyphs.resize(run.glyphs.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            glyphs[i] = cairo_glyph_t{run.glyphs[i], x + run.positions[i], y + run.y};
        cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    cairo_font_options_destroy(options);
    cairo_restore(cr_);
}

}  // namespace vistral::gfx
