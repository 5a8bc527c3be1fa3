/*
 * Checks how TextCache turns a string and a Font into positioned glyph runs, when it returns the
 * same blob again and when it has to build a new one. Most tests run under an application with a
 * known face registered, so that they can compare typefaces and advances exactly; they use either
 * the fixture's own cache or the platform's shared one. The last two tests cover the cache without
 * an application and across two applications in turn.
 */
#include <gtest/gtest.h>

#include "testing/fonts.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/text/textCache.hpp"

using vistral::gfx::FontStyle;
using vistral::ui::Font;
using vistral::ui::TextCache;

namespace {

// The application with Inter standing in for the UI family.
class TextWithApplication : public ::testing::Test {
protected:
    void SetUp() override {
        // The face is registered under the family name that a default Font() resolves to, so the
        // tests can expect ui in the runs without naming a family.
        ui = app.fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Segoe UI",
                                                      FontStyle(), 0);
        ASSERT_TRUE(ui);
    }

    // Width of one character in the given font, taken straight from the font and not through the
    // cache, as an independent value to compare layouts with.
    float advance(char32_t c, const Font& font = Font()) {
        auto sk = font.toSkFont();
        vistral::gfx::GlyphID glyph = 0;
        sk.unicharsToGlyphs(&c, 1, &glyph);
        float width = 0;
        sk.getWidths(&glyph, 1, &width);
        return width;
    }

    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    std::shared_ptr<vistral::gfx::Typeface> ui;
    TextCache cache{2048};
};

}  // namespace

TEST_F(TextWithApplication, PlatformHoldsTheCacheAndTheRegistryHasItsFontManager) {
    ASSERT_NE(app.platform().textCache(), nullptr);
    ASSERT_TRUE(app.platform().fontManager());
    EXPECT_TRUE(app.fontRegistry().matchTypeface("", FontStyle()));
}

TEST_F(TextWithApplication, RepeatedLookupGivesTheSameBlobAndSizesMakeEntriesOfTheirOwn) {
    auto a = cache.blob("Label", Font("", 400, 0, 5, 12));
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.blob("Label", Font("", 400, 0, 5, 12)), a);
    EXPECT_EQ(cache.layout("Label", Font("", 400, 0, 5, 12)).blob, a);
    // 12 and 12.5 must not be rounded to one key.
    EXPECT_NE(cache.blob("Label", Font("", 400, 0, 5, 12.5f)), a);
    EXPECT_NE(cache.blob("Label", Font("Segoe UI", 400, 0, 5, 12)), a);  // the family differs byte for byte
}

TEST_F(TextWithApplication, EvictsTheLeastRecentlyUsed) {
    // With two places: A and B go in, A is read again, so C pushes out B. Reading A and then C
    // leaves A the oldest, so rebuilding B pushes out A and keeps C. Shrinking to one place then
    // drops C, since B was used last.
    TextCache small(2);
    auto a = small.blob("A", Font());
    auto b = small.blob("B", Font());
    EXPECT_EQ(small.blob("A", Font()), a);
    auto c = small.blob("C", Font());
    EXPECT_EQ(small.blob("A", Font()), a);  // kept: used after B
    EXPECT_EQ(small.blob("C", Font()), c);
    EXPECT_NE(small.blob("B", Font()), b);  // B was evicted and is built anew
    small.setCapacity(1);
    EXPECT_NE(small.blob("C", Font()), c);
}

TEST_F(TextWithApplication, GlyphsFollowEachOtherByTheirAdvances) {
    const auto layout = cache.layout("abc", Font());
    ASSERT_TRUE(layout.blob);
    ASSERT_EQ(layout.blob->runs().size(), 1u);
    const auto& run = layout.blob->runs()[0];
    EXPECT_EQ(run.font.typeface(), ui);
    ASSERT_EQ(run.positions.size(), 3u);
    EXPECT_FLOAT_EQ(run.positions[0], 0);
    EXPECT_FLOAT_EQ(run.positions[1], advance('a'));
    // A position is the sum of the advances before it, and the layout's width is the sum of all
    // three, so it ends where a fourth glyph would start.
    EXPECT_FLOAT_EQ(run.positions[2], advance('a') + advance('b'));
    EXPECT_FLOAT_EQ(layout.width, advance('a') + advance('b') + advance('c'));
    EXPECT_EQ(run.y, 0);
}

TEST_F(TextWithApplication, CharactersTheFaceLacksGetRunsInFallbackFaces) {
    // The literal is split because a \x escape takes in every hex digit that follows, and "b" is
    // one.
    const auto layout = cache.layout("a\xF0\x9F\x98\x80" "b", Font());
    ASSERT_TRUE(layout.blob);
    const auto& runs = layout.blob->runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].font.typeface(), ui);
    ASSERT_TRUE(runs[1].font.typeface());
    EXPECT_NE(runs[1].font.typeface(), ui);
    // Glyph 0 is the missing-character glyph, so another value shows that the fallback face really
    // has this character.
    EXPECT_NE(runs[1].glyphs[0], 0);
    EXPECT_EQ(runs[2].font.typeface(), ui);
    // Positions are measured from the start of the whole text, not of the run, so the second run
    // starts after the "a".
    EXPECT_FLOAT_EQ(runs[1].positions[0], advance('a'));
    EXPECT_GT(runs[2].positions[0], runs[1].positions[0]);
    EXPECT_FLOAT_EQ(layout.width, runs[2].positions[0] + advance('b'));
}

TEST_F(TextWithApplication, DecodesInvalidUtf8AndStopsAtNul) {
    // 0xE2 announces a three-byte sequence, but 0x28 cannot continue one. The lead byte alone
    // becomes U+FFFD, and "(" is then decoded as a character of its own.
    const auto cut = cache.layout("\x61\xE2\x28\x62", Font());
    ASSERT_TRUE(cut.blob);
    std::size_t glyphs = 0;
    for (const auto& run : cut.blob->runs()) glyphs += run.glyphs.size();
    EXPECT_EQ(glyphs, 4u);  // a, U+FFFD, (, b

    // The length is passed because construction from a plain literal would end at the NUL and lose
    // the "b".
    const std::string withNul("a\0b", 3);
    const auto stopped = cache.layout(withNul, Font());
    ASSERT_TRUE(stopped.blob);
    EXPECT_EQ(stopped.blob->runs()[0].glyphs.size(), 1u);
    EXPECT_FLOAT_EQ(stopped.width, advance('a'));
    EXPECT_NE(cache.blob("a", Font()), stopped.blob);  // the key holds all three bytes

    const auto empty = cache.layout("", Font());
    EXPECT_FALSE(empty.blob);
    EXPECT_EQ(empty.width, 0);
    // The NUL comes first, so no characters are left and there is no blob, as with an empty
    // string.
    EXPECT_FALSE(cache.blob(std::string("\0x", 2), Font()));
}

TEST_F(TextWithApplication, RegisteringAFaceDropsTheCachedText) {
    TextCache& shared = *app.platform().textCache();
    // No such family is registered yet, so this caches the text in a substitute face. The same key
    // is looked up again after the registration and would return this entry if it had been kept.
    auto before = shared.blob("Mono", Font("JetBrainsMono", 400, 0, 5, 12));
    ASSERT_TRUE(before);
    // Makes sure that the wanted face was not already there, or the comparison at the end would
    // prove nothing.
    EXPECT_NE(before->runs()[0].font.typeface()->familyName(), "JetBrains Mono");
    auto mono = app.fontRegistry().registerTypefaceFile(testsupport::assetFont("JetBrainsMono-Regular.ttf"),
                                                        "JetBrainsMono", FontStyle(), 0);
    auto after = shared.blob("Mono", Font("JetBrainsMono", 400, 0, 5, 12));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->runs()[0].font.typeface(), mono);
}

TEST_F(TextWithApplication, DrawsCjkThroughTheFallbackFace) {
    const Font font("", 400, 0, 5, 32);
    const auto layout = cache.layout("a\xE4\xB8\xAD", font);  // "a" and U+4E2D
    ASSERT_TRUE(layout.blob);
    ASSERT_EQ(layout.blob->runs().size(), 2u);
    const float cjkStart = layout.blob->runs()[1].positions[0];
    auto surface = vistral::gfx::Surface::makeRaster(120, 50);
    surface->canvas().clear(0xffffffff);
    surface->canvas().drawTextBlob(layout.blob, 4, 38, vistral::gfx::Paint(0xff000000));
    // Counts dark pixels from just past the ideograph's start, where 4 is the x at which the blob
    // is drawn, so the ink of the "a" is left out.
    int dark = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = static_cast<int>(4 + cjkStart) + 1; x < 120; ++x)
            if (vistral::gfx::colorRed(surface->pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 50);  // the ideograph's strokes, right of the "a"
    // The text has to fit the surface's width of 120, or strokes would be cut off and not counted.
    EXPECT_LE(4 + layout.width, 120);
}

TEST(TextCacheWithoutApplication, MakesOneRunInTheDefaultFace) {
    // An application left alive by another test would change how faces are chosen, so stop here if
    // there is one.
    ASSERT_EQ(vistral::ui::Application::instance(), nullptr);
    TextCache cache(4);
    const auto layout = cache.layout("abc", Font());
    ASSERT_TRUE(layout.blob);
    ASSERT_EQ(layout.blob->runs().size(), 1u);
    EXPECT_FLOAT_EQ(layout.width, Font().toSkFont().measureText("abc"));
    EXPECT_EQ(cache.blob("abc", Font()), layout.blob);
}

TEST(TextCacheAcrossApplications, ALaterApplicationDoesNotSeeTheFacesOfAnEarlierOne) {
    // Declared outside the block so that it outlives the first application. It also keeps the
    // typeface alive, so no later face can have its address and compare equal by chance.
    std::shared_ptr<vistral::gfx::Typeface> inter;
    {
        testsupport::ToolkitApplication first{"test", {}, std::make_shared<vistral::ui::Theme>()};
        inter = first.fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Segoe UI",
                                                          FontStyle(), 0);
        ASSERT_TRUE(inter);
        // Besides checking the face, this puts "x" into the platform's cache, the entry that the
        // second application must not get.
        EXPECT_EQ(first.platform().textCache()->blob("x", Font())->runs()[0].font.typeface(), inter);
    }
    testsupport::ToolkitApplication second{"test", {}, std::make_shared<vistral::ui::Theme>()};  // the platform object and its cache live on
    EXPECT_NE(second.platform().textCache()->blob("x", Font())->runs()[0].font.typeface(), inter);
}
