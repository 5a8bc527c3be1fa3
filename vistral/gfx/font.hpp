#pragma once

#include <memory>
#include <string_view>

#include "vistral/gfx/rect.hpp"
#include "vistral/gfx/typeface.hpp"

namespace vistral::gfx {

// Vertical metrics of a font at its size. Ascent is negative (above the baseline), descent
// positive, as the toolkit's baseline formulas expect.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};

// A typeface at a size: measures text and maps characters to glyphs. An empty typeface stands for
// the process's default face. Advances are unhinted and unrounded.
class Font {
public:
    enum class Edging { Alias, AntiAlias, SubpixelAntiAlias };

    Font() = default;
    explicit Font(std::shared_ptr<Typeface> typeface, float size = 12);

    const std::shared_ptr<Typeface>& typeface() const { return typeface_; }
    void setTypeface(std::shared_ptr<Typeface> typeface) { typeface_ = std::move(typeface); }
    float size() const { return size_; }
    void setSize(float size) { size_ = size; }
    bool isSubpixel() const { return subpixel_; }
    void setSubpixel(bool on) { subpixel_ = on; }
    Edging edging() const { return edging_; }
    void setEdging(Edging edging) { edging_ = edging; }

    // Fills the metrics and returns the line spacing (descent − ascent + leading).
    float getMetrics(FontMetrics* metrics) const;
    float getSpacing() const { return getMetrics(nullptr); }

    int unicharsToGlyphs(const char32_t* characters, int count, GlyphID* glyphs) const;
    void getWidths(const GlyphID* glyphs, int count, float* widths) const;
    // The advance width of the UTF-8 text (one glyph per code point, no kerning); the ink bounds
    // relative to the origin on the baseline when asked for.
    float measureText(std::string_view utf8, Rect* bounds = nullptr) const;
    // The glyph's ink relative to its origin on the baseline; false for a glyph without ink.
    bool glyphBounds(GlyphID glyph, Rect* bounds) const;

    // The face used for drawing: the typeface, or the default face when there is none.
    const Typeface* effectiveTypeface() const;

private:
    std::shared_ptr<Typeface> typeface_;
    float size_ = 12;
    bool subpixel_ = false;
    Edging edging_ = Edging::AntiAlias;
};

}  // namespace vistral::gfx
