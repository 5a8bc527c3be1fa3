/*
 * Follows text from font file to pixels: faces are loaded or matched, a Font turns characters into
 * glyphs and advances, a TextBlob places them and a canvas draws them, while the UTF-8 decoder is
 * checked on its own. The measuring tests take their face from inter(), and inkOf reads back where
 * drawn glyphs landed. Expected sizes come from other measurements, with about a pixel of slack
 * for drawn ink. The FontManager tests depend on the host's fonts: they need DejaVu Sans and faces
 * covering Cyrillic, CJK and emoji.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "testing/fonts.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/gfx/fontManager.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/gfx/textBlob.hpp"
#include "vistral/gfx/typeface.hpp"
#include "vistral/gfx/utf8.hpp"

using namespace vistral::gfx;

namespace {

// Null when no path is found or the file does not load. Each call opens the file anew, so two
// calls give separate faces with different unique IDs.
std::shared_ptr<Typeface> inter() {
    const std::string path = testsupport::assetFont("Inter-Variable.ttf");
    return path.empty() ? nullptr : Typeface::makeFromFile(path);
}

// The ink of dark pixels: left, top, right, bottom (exclusive); all -1 when there is none.
struct Ink {
    int left = -1, top = -1, right = -1, bottom = -1;
};

// Scans columns fromX up to but excluding toX, a negative toX meaning the full width. Rows run
// downwards, so the first dark row fixes top and the last one bottom, while left and right widen
// over all rows. Dark pixels at (3, 5) and (6, 7) give left 3, top 5, right 7, bottom 8.
Ink inkOf(Surface& surface, int fromX = 0, int toX = -1) {
    if (toX < 0) toX = surface.width();
    Ink ink;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = fromX; x < toX; ++x) {
            // Red alone is enough for black on white. An anti-aliased edge pixel counts as ink
            // once it is about half covered.
            if (colorRed(surface.pixel(x, y)) > 128) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (ink.top < 0) ink.top = y;
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = y + 1;
        }
    return ink;
}

}  // namespace

TEST(Typeface, LoadsFromFileAndMakesWeightInstancesOnTheWghtAxis) {
    auto regular = inter();
    ASSERT_TRUE(regular) << "Inter-Variable.ttf not found";
    EXPECT_EQ(regular->familyName(), "Inter");
    EXPECT_TRUE(regular->hasWeightAxis());
    EXPECT_EQ(regular->fontStyle().weight(), 400);
    EXPECT_NE(regular->unicharToGlyph(U'a'), 0);
    // An emoji outside the face's coverage must map to glyph 0, not to some other glyph.
    EXPECT_EQ(regular->unicharToGlyph(U'\U0001F600'), 0);

    auto bold = regular->makeWeightClone(700);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->fontStyle().weight(), 700);
    EXPECT_NE(bold->uniqueID(), regular->uniqueID());
    EXPECT_EQ(regular->fontStyle().weight(), 400);  // the clone is a face of its own

    // The instance's advances and ink differ from the regular one's.
    Font a(regular, 40), b(bold, 40);
    EXPECT_GT(b.measureText("Wow"), a.measureText("Wow"));
    // The letter l is little more than a vertical stem, so the width of its ink follows the stroke
    // weight.
    auto drawn = [](const Font& font) {
        auto surface = Surface::makeRaster(120, 60);
        surface->canvas().clear(0xffffffff);
        surface->canvas().drawTextBlob(TextBlob::MakeFromText("l", font), 10, 45, Paint(0xff000000));
        Ink ink = inkOf(*surface);
        return ink.right - ink.left;
    };
    EXPECT_GT(drawn(b), drawn(a));  // a bold stem is wider on screen too

    auto jetbrains = Typeface::makeFromFile(testsupport::assetFont("JetBrainsMono-Regular.ttf"));
    ASSERT_TRUE(jetbrains);
    EXPECT_FALSE(jetbrains->makeWeightClone(700));  // a static instance has no axis
    EXPECT_FALSE(Typeface::makeFromFile("/nonexistent/font.ttf"));
}

// matchFamilyStyle ignores case but never substitutes another family: an absent one gives null,
// and the caller chooses the fallback. The test therefore assumes a host without Segoe UI.
TEST(FontManager, MatchesFamiliesStrictly) {
    FontManager manager;
    EXPECT_FALSE(manager.matchFamilyStyle("Segoe UI", FontStyle()));
    EXPECT_FALSE(manager.matchFamilyStyle("No Such Family", FontStyle()));
    auto dejavu = manager.matchFamilyStyle("dejavu sans", FontStyle());
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->familyName(), "DejaVu Sans");
    auto bold = manager.matchFamilyStyle("DejaVu Sans", FontStyle(700, 5, FontStyle::Upright));
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->fontStyle().weight(), 700);
    // The same file and index give the same face object.
    EXPECT_EQ(manager.matchFamilyStyle("DejaVu Sans", FontStyle()), dejavu);
    // The default face exists whatever the family.
    EXPECT_TRUE(manager.legacyMakeTypeface(nullptr, FontStyle()));
    // The same absent family that gave null above gets a face here, because this call falls back
    // to the default.
    EXPECT_TRUE(manager.legacyMakeTypeface("Segoe UI", FontStyle()));
}

TEST(FontManager, FindsAFaceForEachScriptByCoverage) {
    FontManager manager;
    for (char32_t c : {U'A', U'\u0416' /* Cyrillic Zhe */, U'\u4E2D' /* CJK "middle" */, U'\U0001F600' /* emoji */}) {
        auto face = manager.matchFamilyStyleCharacter(nullptr, FontStyle(), nullptr, 0, c);
        ASSERT_TRUE(face) << std::hex << static_cast<unsigned>(c);
        EXPECT_NE(face->unicharToGlyph(c), 0) << face->familyName();
    }
    // Null tells the caller that no face covers the character; a face returned here would map it
    // to glyph 0.
    EXPECT_FALSE(manager.matchFamilyStyleCharacter(nullptr, FontStyle(), nullptr, 0, 0x10FFFD));  // private use
}

TEST(Font, MetricsFollowTheSignsOfTheBaselineFormulas) {
    Font font(inter(), 20);
    FontMetrics m;
    const float spacing = font.getMetrics(&m);
    EXPECT_LT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    EXPECT_GE(m.leading, 0);
    // Y grows downwards, so ascent is negative and subtracting it adds height: ascent -19, descent
    // 5 and leading 0 give a spacing of 24.
    EXPECT_FLOAT_EQ(spacing, m.descent - m.ascent + m.leading);
    Font twice(inter(), 40);
    FontMetrics m2;
    twice.getMetrics(&m2);
    // Metrics scale linearly with the size, unhinted, so doubling 20 to 40 doubles the ascent up
    // to float error.
    EXPECT_NEAR(m2.ascent, 2 * m.ascent, 1e-3);
    // No typeface: the default face still measures.
    Font fallback(nullptr, 20);
    EXPECT_GT(fallback.measureText("abc"), 0);
}

TEST(Font, AdvancesAddUpWithoutRounding) {
    Font font(inter(), 13);
    const std::u32string text = U"abc";
    GlyphID glyphs[3];
    float widths[3];
    font.unicharsToGlyphs(text.data(), 3, glyphs);
    font.getWidths(glyphs, 3, widths);
    // The sum must keep its fractions: advances of 7.3, 8.1 and 7.2 make 22.6, where rounding each
    // first would give 22 and let long text drift.
    EXPECT_FLOAT_EQ(font.measureText("abc"), widths[0] + widths[1] + widths[2]);
    EXPECT_NE(widths[0], std::round(widths[0]));  // subpixel advances
    Rect bounds;
    font.measureText("abc", &bounds);
    EXPECT_LT(bounds.top, 0);
    EXPECT_GT(bounds.right, bounds.left);
}

TEST(Canvas, GlyphsStandOnTheBaselineTheMetricsGive) {
    Font font(inter(), 40);
    // A font without a typeface still measures with the default face, so a missing asset has to be
    // caught here.
    ASSERT_TRUE(font.typeface());
    auto surface = Surface::makeRaster(200, 80);
    surface->canvas().clear(0xffffffff);
    const float baseline = 60;
    Rect bounds;
    const float advance = font.measureText("HEH", &bounds);
    surface->canvas().drawTextBlob(TextBlob::MakeFromText("HEH", font), 10, baseline, Paint(0xff000000));
    const Ink ink = inkOf(*surface);
    // Flat-bottomed capitals end on the baseline and rise to the cap height of the bounds.
    EXPECT_NEAR(ink.bottom, baseline, 1);
    // The bounds are relative to the pen origin, so the drawing position is added to each side: a
    // bounds.top of -29 on baseline 60 puts the top of the ink at row 31.
    EXPECT_NEAR(ink.top, baseline + bounds.top, 1);
    EXPECT_NEAR(ink.left, 10 + bounds.left, 1);
    EXPECT_NEAR(ink.right, 10 + bounds.right, 1);
    EXPECT_LT(ink.right, 10 + advance + 1);
    FontMetrics m;
    font.getMetrics(&m);
    EXPECT_GT(ink.top, baseline + m.ascent - 1);  // within the ascent
}

TEST(TextBlob, PlacesGlyphsByTheirAdvancesAndIsEmptyWithoutGlyphs) {
    Font font(inter(), 13);
    auto blob = TextBlob::MakeFromText("ab", font);
    ASSERT_TRUE(blob);
    ASSERT_EQ(blob->runs().size(), 1u);
    const auto& run = blob->runs()[0];
    ASSERT_EQ(run.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(run.positions[0], 0);
    // The second glyph starts where the advance of the first one ends, with the same unrounded
    // value measureText reports.
    EXPECT_FLOAT_EQ(run.positions[1], font.measureText("a"));
    EXPECT_FALSE(TextBlob::MakeFromText("", font));
    TextBlobBuilder builder;
    // A run of zero glyphs does enter the builder; make() drops it and, with nothing left, returns
    // null.
    builder.allocRunPosH(font, 0, 0);
    EXPECT_FALSE(builder.make());
}

TEST(Utf8, DecodesByTheTable) {
    struct Case {
        // A std::string rather than a plain literal, since the rows with an embedded NUL need an
        // explicit length to keep the bytes after it.
        std::string bytes;
        std::u32string expected;
    };
    // The surrogate row works out as 0xD << 12 | 0x20 << 6 | 0 = 0xD800; its expected string is
    // built from a number because a literal may not name a surrogate. In the last row 0xF8 fits no
    // lead pattern and 0x88 is then a stray continuation, hence two replacements.
    const Case cases[] = {
        {"abc", U"abc"},
        {"\x61\xE2\x28\x62", U"a\uFFFD(b"},                  // cut short: the offending byte starts afresh
        {std::string("a\0b", 3), U"a"},                      // NUL ends the text
        {"\xFF", U"\uFFFD"},                                 // no lead byte
        {"\x80x", U"\uFFFDx"},                               // stray continuation byte
        {std::string("a\xC0\x80z", 4), U"a"},                // an overlong NUL still ends it
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"\u00E9\u4E2D\U0001F600"},
        {"\xF0\x9F\x98", U"\uFFFD"},                         // cut short by the end
        {"\xED\xA0\x80", std::u32string(1, char32_t{0xD800})},  // surrogates pass as decoded
        {"\xF8\x88", U"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.bytes;
}
