/*
 * Checks that a font description stores its values as given, compares them exactly, and limits or
 * resolves them only when converted to a drawing font. The conversion looks up the typeface
 * through the running application's registry, so the tests differ in whether an application
 * exists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "testing/fonts.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/text/font.hpp"

using vistral::gfx::FontStyle;
using vistral::ui::Font;

TEST(FontDescription, ConstructorsTakeWeightSlantWidthInThatOrder) {
    EXPECT_EQ(Font(), Font("", 400, 0, 5, 13.0f));
    EXPECT_NE(Font(), Font("Segoe UI", 400, 0, 5, 13.0f));
    const Font f("", 600, 1, 3, 14);
    EXPECT_EQ(f.weight(), 600);
    EXPECT_EQ(f.slant(), 1);
    EXPECT_EQ(f.width(), 3);
    // The packed style lists width before slant, so this checks that the two are not swapped when
    // unpacked.
    const Font packed("", FontStyle(700, 5, FontStyle::Italic), 12);
    EXPECT_EQ(packed.weight(), 700);
    EXPECT_EQ(packed.width(), 5);
    EXPECT_EQ(packed.slant(), 1);
    EXPECT_EQ(packed.size(), 12);
}

TEST(FontDescription, ComparesFamiliesByteForByteAndSizesAsFloats) {
    // The second size is the next float above 12, so no tolerance is applied.
    EXPECT_NE(Font("", 400, 0, 5, 12.0f), Font("", 400, 0, 5, 12.000001f));
    EXPECT_NE(Font("inter", 400, 0, 5, 12), Font("Inter", 400, 0, 5, 12));
    EXPECT_EQ(Font("", 400, 0, 5, 0.0f), Font("", 400, 0, 5, -0.0f));
    // NaN is unequal to itself, which makes a description with such a size unequal to itself too.
    const Font nan("", 400, 0, 5, std::nanf(""));
    EXPECT_NE(nan, nan);
}

TEST(FontDescription, StyleIsPinnedOnlyOnConversion) {
    const Font f("", -5, 7, 12, 13);
    // Each value is pulled to the nearest end of its range: weight -5 to 0, width 12 to 9, slant 7
    // to oblique.
    const FontStyle style = f.toSkFontStyle();
    EXPECT_EQ(style.weight(), 0);
    EXPECT_EQ(style.width(), 9);
    EXPECT_EQ(style.slant(), FontStyle::Oblique);
    EXPECT_EQ(Font("", 1200, 0, 0, 13).toSkFontStyle(), FontStyle(1000, 1, FontStyle::Upright));
    EXPECT_EQ(f.weight(), -5);
    EXPECT_EQ(f.slant(), 7);
    EXPECT_EQ(f.width(), 12);
}

TEST(FontDescription, WithoutAnApplicationUsesTheDefaultFaceWithSubpixelAntiAliasedText) {
    // The test relies on no other test having left an application alive.
    ASSERT_EQ(vistral::ui::Application::instance(), nullptr);
    const auto font = Font("Inter", 400, 0, 5, 15).toSkFont();
    EXPECT_FALSE(font.typeface());
    EXPECT_EQ(font.size(), 15);
    EXPECT_TRUE(font.isSubpixel());
    EXPECT_EQ(font.edging(), vistral::gfx::Font::Edging::AntiAlias);
}

TEST(FontDescription, EmptyFamilyTakesTheRegistrysUiFamily) {
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    auto& registry = app.fontRegistry();
    EXPECT_FALSE(Font().toSkFont().typeface());  // "Segoe UI" is not installed here
    // Registering Inter under the UI family's name makes the lookup visible: the empty family must
    // now lead to this very face.
    auto inter = registry.registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Segoe UI", FontStyle(), 0);
    ASSERT_TRUE(inter);
    const auto font = Font().toSkFont();
    EXPECT_EQ(font.typeface(), inter);
    EXPECT_TRUE(font.isSubpixel());
    EXPECT_EQ(font.edging(), vistral::gfx::Font::Edging::AntiAlias);
    EXPECT_EQ(Font("Segoe UI", 400, 0, 5, 13).toSkFont().typeface(), inter);
}
