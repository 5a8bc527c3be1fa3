/*
 * Measures text and maps characters to glyphs from unscaled FreeType data, multiplying font units
 * by size over units per em. measureText chains the steps: it decodes the UTF-8, looks up glyphs,
 * fetches advances and joins the ink boxes along the line. Each method resolves its face through
 * effectiveTypeface and falls back to zeros or false when there is none.
 */
#include "vistral/gfx/font.hpp"

#include <algorithm>
#include <vector>

#include "vistral/gfx/freetype.hpp"
#include FT_ADVANCES_H
#include "vistral/gfx/utf8.hpp"

namespace vistral::gfx {

Font::Font(std::shared_ptr<Typeface> typeface, float size)
    : typeface_(std::move(typeface)), size_(size) {}

const Typeface* Font::effectiveTypeface() const {
    if (typeface_) return typeface_.get();
    return Typeface::makeDefault().get();
}

float Font::getMetrics(FontMetrics* metrics) const {
    FontMetrics m;
    if (const Typeface* face = effectiveTypeface()) {
        const FT_Face ft = face->ftFace();
        // With 1000 units per em, size 10, ascender 900, descender -200 and height 1200, ascent is
        // -9, descent 2 and leading 1, so the line spacing is 12.
        const float scale = size_ / static_cast<float>(ft->units_per_EM);
        m.ascent = -static_cast<float>(ft->ascender) * scale;
        m.descent = -static_cast<float>(ft->descender) * scale;
        // Some fonts declare a height smaller than ascender to descender; the gap is then 0
        // instead of negative.
        m.leading = std::max(0.0f, static_cast<float>(ft->height - (ft->ascender - ft->descender)) * scale);
    }
    if (metrics != nullptr) *metrics = m;
    return m.descent - m.ascent + m.leading;
}

int Font::unicharsToGlyphs(const char32_t* characters, int count, GlyphID* glyphs) const {
    const Typeface* face = effectiveTypeface();
    if (face == nullptr) {
        // Glyph 0 is the missing-glyph entry, so callers still get count valid slots.
        std::fill_n(glyphs, count, GlyphID{0});
        return count;
    }
    face->unicharsToGlyphs(characters, count, glyphs);
    return count;
}

void Font::getWidths(const GlyphID* glyphs, int count, float* widths) const {
    const Typeface* face = effectiveTypeface();
    if (face == nullptr) {
        std::fill_n(widths, count, 0.0f);
        return;
    }
    const FT_Face ft = face->ftFace();
    const float scale = size_ / static_cast<float>(ft->units_per_EM);
    for (int i = 0; i < count; ++i) {
        // Unscaled advances carry the variation of a weight instance and are independent of the
        // size Cairo last set on the face.
        FT_Fixed advance = 0;
        // A glyph whose advance cannot be read counts as zero wide, and the remaining glyphs are
        // still measured.
        if (FT_Get_Advance(ft, glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0) advance = 0;
        widths[i] = static_cast<float>(advance) * scale;
    }
}

// Loading replaces the face's single glyph slot, so the metrics are read before anything else
// loads a glyph. FreeType measures upwards from the baseline and the rectangle downwards: a
// vertical bearing of 700 and a height of 900 give top -700 and bottom 200, in font units. On
// false, bounds is left unchanged.
bool Font::glyphBounds(GlyphID glyph, Rect* bounds) const {
    const Typeface* face = effectiveTypeface();
    if (face == nullptr || FT_Load_Glyph(face->ftFace(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
    const FT_Glyph_Metrics& gm = face->ftFace()->glyph->metrics;
    if (gm.width <= 0 || gm.height <= 0) return false;
    const float scale = size_ / static_cast<float>(face->unitsPerEm());
    const auto units = [scale](FT_Pos value) { return static_cast<float>(value) * scale; };
    *bounds = Rect::makeLTRB(units(gm.horiBearingX), -units(gm.horiBearingY), units(gm.horiBearingX + gm.width),
                             units(gm.height - gm.horiBearingY));
    return true;
}

float Font::measureText(std::string_view utf8, Rect* bounds) const {
    const std::u32string characters = decodeUtf8(utf8);
    const int count = static_cast<int>(characters.size());
    std::vector<GlyphID> glyphs(characters.size());
    std::vector<float> widths(characters.size());
    unicharsToGlyphs(characters.data(), count, glyphs.data());
    getWidths(glyphs.data(), count, widths.data());

    float x = 0;
    Rect ink;
    // Tells the first inked glyph from the rest; joining it with the default rectangle would
    // wrongly pull the origin into the bounds.
    bool any = false;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        Rect glyph;
        if (bounds != nullptr && glyphBounds(glyphs[i], &glyph)) {
            glyph = Rect::makeLTRB(x + glyph.left, glyph.top, x + glyph.right, glyph.bottom);
            ink = any ? Rect::makeLTRB(std::min(ink.left, glyph.left), std::min(ink.top, glyph.top),
                                       std::max(ink.right, glyph.right), std::max(ink.bottom, glyph.bottom))
                      : glyph;
            any = true;
        }
        // The pen moves on for glyphs without ink too, so a space widens the text but not its ink.
        x += widths[i];
    }
    if (bounds != nullptr) *bounds = ink;
    return x;
}

}  // namespace vistral::gfx
