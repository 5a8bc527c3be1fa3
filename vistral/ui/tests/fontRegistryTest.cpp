/*
 * Checks how the font registry resolves a family and style to a typeface: registered faces first,
 * then the system's font manager, with results remembered, misses included. The fixture observes
 * this from outside by counting change notifications and capturing the log, where a lookup that
 * reaches the system leaves a "Matched" line. A count of one such line after repeated requests
 * therefore shows that the answer was remembered. Fallback faces for single characters are tested
 * on the same registry.
 */
#include <gtest/gtest.h>

#include "testing/fonts.hpp"
#include "testing/processLog.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

using vistral::gfx::FontManager;
using vistral::gfx::FontStyle;
using vistral::ui::Font;
using vistral::ui::FontRegistry;

namespace {

// Each test gets its own registry with a real font manager, so remembered lookups do not carry
// over from one test to the next.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting a font manager also reports a change, so the callback is attached afterwards and
        // `changes` starts at 0.
        registry.setFontManager(std::make_shared<FontManager>());
        registry.typefacesChanged = [this] { ++changes; };
    }

    std::shared_ptr<vistral::gfx::Typeface> registerInter(const std::string& family, FontStyle style = FontStyle()) {
        return registry.registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), family, style, 0);
    }

    // Declared before the registry, so capturing has begun by the time the registry is
    // constructed.
    testsupport::LogCapture log{"vistral-ui-tests"};
    FontRegistry registry;
    int changes = 0;
};

// `FontStyle` takes weight, width, slant, while `Font` takes weight, slant, width.
const FontStyle kItalic(400, 5, FontStyle::Italic);

}  // namespace

TEST(FontRegistryDefaults, FamiliesAndTextStyles) {
    FontRegistry registry;
    EXPECT_EQ(registry.uiFamily(), "Segoe UI");
    EXPECT_EQ(registry.monospaceFamily(), "Consolas");
    EXPECT_EQ(registry.fallbackFamilies(), (std::vector<std::string>{"Segoe UI Emoji", "Segoe UI Symbol", "Microsoft YaHei"}));
    const Font expected[] = {Font("", 400, 0, 5, 13), Font("", 600, 0, 5, 13), Font("", 400, 0, 5, 12),
                             Font("", 700, 0, 5, 12), Font("", 600, 0, 5, 14), Font("", 700, 0, 5, 16),
                             Font("", 700, 0, 5, 20), Font("Consolas", 400, 0, 5, 12)};
    // The const reference selects the reading overload. Calling `textStyle` on the registry itself
    // would pick the writable form, which inserts an entry for an unknown id.
    const FontRegistry& constant = registry;
    for (int id = 0; id < 8; ++id) EXPECT_EQ(constant.textStyle(id), expected[id]) << id;
    // An id without an entry reads as a default font.
    EXPECT_EQ(constant.textStyle(9), Font());
    registry.textStyle(9) = Font("X", 300, 0, 5, 9);  // the writable form inserts
    EXPECT_EQ(constant.textStyle(9), Font("X", 300, 0, 5, 9));
    registry.setTextStyle(0, Font("Y", 400, 0, 5, 10));
    EXPECT_EQ(constant.textStyle(0).family(), "Y");
    // Without a font manager nothing matches and nothing is loaded.
    EXPECT_FALSE(registry.matchTypeface("DejaVu Sans", FontStyle()));
    EXPECT_FALSE(registry.registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Inter", FontStyle(), 0));
}

TEST_F(Registry, RegisteredFaceWinsWithoutAskingTheSystem) {
    auto inter = registerInter("Inter");
    ASSERT_TRUE(inter);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(registry.matchTypeface("Inter", FontStyle()), inter);
    // No "Matched" line means that the system was not asked.
    EXPECT_TRUE(log.linesContaining("Matched font family 'Inter'").empty());
    EXPECT_EQ(log.linesContaining("Registered typeface for family 'Inter' with style {weight: 400, width: 5, slant: upright}").size(), 1u);
    // Another weight is another key and goes to the system, which has Inter installed.
    auto bold = registry.matchTypeface("Inter", FontStyle(700, 5, FontStyle::Upright));
    EXPECT_NE(bold, inter);
    EXPECT_EQ(log.linesContaining("Matched font family 'Inter' with style {weight: 700, width: 5, slant: upright}: ").size(), 1u);
}

TEST_F(Registry, RegisteredFamilyIsNotANearestMatchForOtherStyles) {
    auto face = registerInter("Pelmor Test Sans");
    ASSERT_TRUE(face);
    // A registration answers only for its exact style. The family name is made up, so the system
    // finds nothing either and the result is null.
    EXPECT_FALSE(registry.matchTypeface("Pelmor Test Sans", kItalic));
    EXPECT_EQ(log.linesContaining("Matched font family 'Pelmor Test Sans' with style {weight: 400, width: 5, slant: italic}: null").size(), 1u);
}

TEST_F(Registry, AbsentFamilyIsLookedUpAndLoggedOnce) {
    EXPECT_FALSE(registry.matchTypeface("Segoe UI", FontStyle()));
    // The second request must be answered from the remembered miss, which leaves one log line for
    // two calls.
    EXPECT_FALSE(registry.matchTypeface("Segoe UI", FontStyle()));
    EXPECT_EQ(log.linesContaining("Matched font family 'Segoe UI' with style {weight: 400, width: 5, slant: upright}: null").size(), 1u);
    // A registration later still takes the key.
    auto face = registerInter("Segoe UI");
    EXPECT_EQ(registry.matchTypeface("Segoe UI", FontStyle()), face);
}

TEST_F(Registry, SuccessfulMatchLogsTheFace) {
    auto dejavu = registry.matchTypeface("DejaVu Sans", FontStyle());
    ASSERT_TRUE(dejavu);
    // Returns the same object again without a second lookup, as the single log line below
    // confirms.
    EXPECT_EQ(registry.matchTypeface("DejaVu Sans", FontStyle()), dejavu);
    const auto lines = log.linesContaining("Matched font family 'DejaVu Sans'");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("{weight: 400, width: 5, slant: upright}: {family: \"DejaVu Sans\", style: {weight: 400, "
                            "width: 5, slant: upright}, id: " + std::to_string(dejavu->uniqueID()) + "}"),
              std::string::npos)
        << lines[0];
}

TEST_F(Registry, EmptyFamilyGivesTheManagersDefaultFace) {
    EXPECT_TRUE(registry.matchTypeface("", FontStyle()));
    // The empty name goes to the manager as it is. Replacing it with the UI family happens when a
    // `Font` is converted, not here.
    EXPECT_TRUE(log.linesContaining("Matched font family 'Segoe UI'").empty());
}

TEST_F(Registry, EmptyRegistrationIsIgnoredAndASecondReplacesTheFirst) {
    auto first = registerInter("Inter");
    // A null face neither replaces the registered one nor reports a change.
    registry.registerTypeface("Inter", FontStyle(), nullptr);
    EXPECT_EQ(registry.matchTypeface("Inter", FontStyle()), first);
    EXPECT_EQ(changes, 1);
    // A clone is a separate object, so the comparison can tell which registration is in force.
    auto second = first->makeWeightClone(500);
    registry.registerTypeface("Inter", FontStyle(), second);
    EXPECT_EQ(registry.matchTypeface("Inter", FontStyle()), second);
    EXPECT_EQ(changes, 2);
    // A file that cannot be loaded gives null and leaves both the registration and the count
    // alone.
    EXPECT_FALSE(registry.registerTypefaceFile("/nonexistent.ttf", "Inter", FontStyle(), 0));
    EXPECT_EQ(changes, 2);
}

TEST_F(Registry, NewFontManagerDropsTheRegistrations) {
    registerInter("Pelmor Test Sans");
    registry.setFontManager(std::make_shared<FontManager>());
    EXPECT_FALSE(registry.matchTypeface("Pelmor Test Sans", FontStyle()));
    // One change from the registration and one from the new manager.
    EXPECT_EQ(changes, 2);
}

TEST_F(Registry, FallbackFindsAFaceForEachScript) {
    auto inter = registerInter("Inter");
    struct Case {
        char32_t codePoint;
        bool primaryHasIt;
    };
    // Inter covers the Latin and Cyrillic letters, so the primary face itself comes back. It has
    // neither the Chinese character nor the emoji, which must come from another face.
    for (const Case& c : {Case{U'A', true}, Case{U'\u0416', true}, Case{U'\u4E2D', false}, Case{U'\U0001F600', false}}) {
        auto face = registry.fallbackTypeface(inter, FontStyle(), c.codePoint);
        ASSERT_TRUE(face) << std::hex << static_cast<unsigned>(c.codePoint);
        EXPECT_EQ(face == inter, c.primaryHasIt) << face->familyName();
        // Glyph 0 is the one for missing characters, so any other value means that the face can
        // draw it.
        EXPECT_NE(face->unicharToGlyph(c.codePoint), 0) << face->familyName();
    }
    // The listed families are absent here, each asked once.
    EXPECT_EQ(log.linesContaining("Matched font family 'Segoe UI Emoji'").size(), 1u);
    // Two characters went through the search, yet each listed family was matched against the
    // system just once.
    EXPECT_EQ(log.linesContaining("Matched font family 'Microsoft YaHei'").size(), 1u);
}

TEST_F(Registry, FallbackIsSharedByPrimariesOfOneStyleAndRemembersMisses) {
    auto inter = registerInter("Inter");
    auto mono = registry.registerTypefaceFile(testsupport::assetFont("JetBrainsMono-Regular.ttf"), "JetBrainsMono",
                                              FontStyle(), 0);
    ASSERT_TRUE(mono);
    auto emoji = registry.fallbackTypeface(inter, FontStyle(), U'\U0001F600');
    ASSERT_TRUE(emoji);
    // The answer depends on style and character, not on the primary face, as long as that face
    // lacks the character.
    EXPECT_EQ(registry.fallbackTypeface(mono, FontStyle(), U'\U0001F600'), emoji);
    EXPECT_EQ(registry.fallbackTypeface(nullptr, FontStyle(), U'\U0001F600'), emoji);
    // With no primary face every character goes through the search, Latin included.
    auto latin = registry.fallbackTypeface(nullptr, FontStyle(), U'a');
    ASSERT_TRUE(latin);
    EXPECT_NE(latin->unicharToGlyph(U'a'), 0);
    // No face has a private-use character: the primary face is the answer, now and later.
    EXPECT_EQ(registry.fallbackTypeface(inter, FontStyle(), 0x10FFFD), inter);
    // What is remembered must be the miss, not the face returned for it: had the call above stored
    // Inter, this one would return Inter instead of its own primary. Without a primary the result
    // is null.
    EXPECT_EQ(registry.fallbackTypeface(mono, FontStyle(), 0x10FFFD), mono);
    EXPECT_FALSE(registry.fallbackTypeface(nullptr, FontStyle(), 0x10FFFD));
}
