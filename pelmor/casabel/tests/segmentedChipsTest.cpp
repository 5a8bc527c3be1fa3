/*
 * Checks two controls, a row of exclusive segments and a toggling chip, from plain size arithmetic
 * up to painted pixels. A fixture puts one control inside a container in a shown window, sends it
 * simulated clicks and keys, and pumps events after them. What the control reports through its
 * callback lands in heard; keys it does not consume land in reachedParent, so a test can tell a
 * swallowed key from an ignored one. Painting is checked apart from the window, on a cleared
 * raster surface whose pixels are compared with the palette.
 */
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/casabel/widgets/tokenChip.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::casabel {
namespace {

namespace ui = vistral::ui;
namespace gfx = vistral::gfx;
using testsupport::pump;

// Each width is the text advance plus 24, cut to a whole number: 30.7 + 24 = 54.7 gives 54.
// Segments stand 2 apart with 2 at either end, so the starts are 2, 2 + 54 + 2 = 58 and 58 + 85 +
// 2 = 145, and the total is 145 + 72 + 2 = 219.
TEST(SegmentGeometry, WidthsStartsAndGaps) {
    const SegmentGeometry g = segmentGeometry({30.7f, 61.2f, 48.9f});
    EXPECT_EQ(g.widths, (std::vector<int>{54, 85, 72}));
    EXPECT_EQ(g.starts, (std::vector<int>{2, 58, 145}));
    EXPECT_EQ(g.totalWidth, 219);

    // A segment runs from its start up to but not including start + width: 55 is the last pixel of
    // segment 0, and 56 and 57 are the gap. Gaps, margins and points outside give no index.
    const std::pair<int, std::optional<std::size_t>> hits[] = {
        {0, std::nullopt}, {1, std::nullopt}, {2, 0},   {55, 0},   {56, std::nullopt}, {57, std::nullopt},
        {58, 1},           {142, 1},          {143, std::nullopt}, {145, 2}, {216, 2}, {217, std::nullopt},
        {218, std::nullopt}, {-5, std::nullopt},
    };
    for (auto [x, expected] : hits) EXPECT_EQ(segmentAt(g, x), expected) << "x = " << x;

    // Without segments only the leading margin of 2 remains, and it hits nothing.
    const SegmentGeometry none = segmentGeometry({});
    EXPECT_EQ(none.totalWidth, 2);
    EXPECT_EQ(segmentAt(none, 0), std::nullopt);
    EXPECT_EQ(segmentAt(none, 1), std::nullopt);
}

// A shown window whose one child, a plain container at (10, 10), holds the control under test at
// its own (0, 0); the container records the keys that bubble up to it.
class OnWindow : public ::testing::Test {
protected:
    // The theme is installed before a control is made, so that building and painting see the light
    // palette. The manual clock is a switch outside the fixture, so TearDown has to undo it.
    void SetUp() override {
        installTheme(ui::ColorMode::Light);
        winport::useManualTimerClock(true);
        parent = window.addChild(std::make_unique<ui::Widget>(ui::Rect(10, 10, 400, 60)));
        parent->keyPressed().connect([this](ui::KeyPressEvent& e) { reachedParent.push_back(e.key); });
    }
    // Drains pending events while the manual clock is still on, then gives the next test the
    // normal clock back.
    void TearDown() override {
        pump();
        winport::useManualTimerClock(false);
    }
    // Hands the control to the container and returns a plain pointer, good for as long as the
    // container holds the control. The control gets exactly its size hint, so positions worked out
    // from that size hit what they should.
    template <class W>
    W* show(std::unique_ptr<W> control) {
        W* raw = parent->addChild(std::move(control));
        raw->setGeometry(ui::Rect(0, 0, raw->sizeHint().width, raw->sizeHint().height));
        window.setVisible(true);
        pump();
        return raw;
    }
    // Window coordinates of a point of the control.
    void release(int x, int y = 15, Uint8 button = SDL_BUTTON_LEFT) {
        input.click(10 + x, 10 + y, button);
        pump();
    }
    void key(SDL_Keycode code, const char* text = nullptr) {
        input.key(code, text);
        pump();
    }

    // Declared first, so the application exists before the window and outlives it; input refers to
    // window and therefore follows it.
    test::TestApplication app;
    ui::Window window{ui::Rect(0, 0, 460, 100), "segmented"};
    testsupport::WindowInput input{window};
    ui::Widget* parent = nullptr;
    std::vector<ui::Key> reachedParent;
};

class SegmentedControl : public OnWindow {
protected:
    // Measures the texts a second time, outside the control, so that tests can aim with
    // geometry.starts and geometry.widths. This works only while the font here matches the one the
    // control uses. The measuring has to come before options is moved away.
    ui::Control* make(std::vector<std::string> options, std::size_t selected) {
        const gfx::Font font = uiFont(500, 12).toSkFont();
        std::vector<float> advances;
        for (const auto& o : options) advances.push_back(font.measureText(o));
        geometry = segmentGeometry(advances);
        return show(makeSegmented(std::move(options), selected, [this](std::size_t i) { heard.push_back(i); }, 30));
    }

    SegmentGeometry geometry;
    std::vector<std::size_t> heard;
};

TEST_F(SegmentedControl, HasAFixedSizeFromItsTexts) {
    ui::Control* c = make({"Skip", "Overwrite", "Rename"}, 0);
    EXPECT_EQ(c->sizeHint(), ui::Size(geometry.totalWidth, 30));
    // Equal minimum, maximum and hint mean that a layout can neither stretch nor squeeze the
    // control.
    EXPECT_EQ(c->minimumSize(), c->sizeHint());
    EXPECT_EQ(c->maximumSize(), c->sizeHint());
    EXPECT_TRUE(c->acceptsFocus());
}

TEST_F(SegmentedControl, AClickSelectsTheSegmentUnderIt) {
    ui::Control* c = make({"Skip", "Overwrite", "Rename"}, 0);
    release(geometry.starts[1] - 1);  // the gap
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(c->hasFocus());  // the press focused it all the same
    release(geometry.starts[1]);
    EXPECT_EQ(heard, std::vector<std::size_t>{1});
    release(geometry.starts[1] + 3);  // the selected one again
    EXPECT_EQ(heard, std::vector<std::size_t>{1});
    // This is the last pixel that still belongs to segment 2, so the far edge is checked along
    // with the button.
    release(geometry.starts[2] + geometry.widths[2] - 1, 15, SDL_BUTTON_RIGHT);  // any button
    EXPECT_EQ(heard, (std::vector<std::size_t>{1, 2}));
    release(0);  // the margin
    EXPECT_EQ(heard, (std::vector<std::size_t>{1, 2}));
}

TEST_F(SegmentedControl, ArrowsMoveWithoutWrappingAndAreSwallowedAtTheEnds) {
    make({"Skip", "Overwrite", "Rename"}, 0);
    release(geometry.starts[1] - 1);  // focus only
    key(SDLK_LEFT);
    EXPECT_TRUE(heard.empty());
    // From 0 the presses give 1 and 2; the third finds no further segment and reports nothing.
    key(SDLK_RIGHT);
    key(SDLK_RIGHT);
    key(SDLK_RIGHT);
    EXPECT_EQ(heard, (std::vector<std::size_t>{1, 2}));
    key(SDLK_LEFT);
    EXPECT_EQ(heard, (std::vector<std::size_t>{1, 2, 1}));
    EXPECT_TRUE(reachedParent.empty());
}

TEST_F(SegmentedControl, OtherKeysReachTheParent) {
    make({"Skip", "Overwrite"}, 0);
    release(geometry.starts[1] - 1);
    key(SDLK_UP);
    key(SDLK_DOWN);
    key(SDLK_HOME);
    key(SDLK_END);
    key(SDLK_RETURN);
    key(SDLK_SPACE, " ");
    EXPECT_TRUE(heard.empty());
    // Space arrives as a Character key because it was sent with text.
    EXPECT_EQ(reachedParent, (std::vector<ui::Key>{ui::Key::Up, ui::Key::Down, ui::Key::Home, ui::Key::End,
                                                   ui::Key::Enter, ui::Key::Character}));
}

TEST_F(SegmentedControl, WithoutOptionsItIsTwoWideAndInert) {
    ui::Control* c = make({}, 0);
    EXPECT_EQ(c->sizeHint(), ui::Size(2, 30));
    // Pixels 0 and 1 are the whole width, so these clicks can do no more than focus.
    release(0);
    release(1);
    ASSERT_TRUE(c->hasFocus());
    key(SDLK_LEFT);
    key(SDLK_RIGHT);
    key(SDLK_UP);
    EXPECT_TRUE(heard.empty());
    // Left and Right are consumed even with nothing to move to; only Up gets through.
    EXPECT_EQ(reachedParent, std::vector<ui::Key>{ui::Key::Up});
}

TEST_F(SegmentedControl, AnIndexPastTheOptionsSelectsNone) {
    ui::Control* c = make({"Pixels", "Percent"}, 2);
    auto surface = gfx::Surface::makeRaster(c->width(), c->height());
    surface->canvas().clear(0);
    c->paint(surface->canvas(), c->rect());
    // Scans the middle row with the alpha byte masked off and stops at the first accent pixel.
    // This is done before the click below gives the control the focus.
    for (int x = 0; x < c->width(); ++x) {
        ASSERT_NE(surface->pixel(x, c->height() / 2) & 0xFFFFFF, currentPalette().accent & 0xFFFFFF) << x;
    }

    release(geometry.starts[1] + geometry.widths[1] + 1);  // the right margin: focus only
    key(SDLK_RIGHT);
    EXPECT_TRUE(heard.empty());
    // The selection still counts as 2, one past the end: Right has nowhere to go, and Left steps
    // to 2 - 1 = 1, the last option.
    key(SDLK_LEFT);
    EXPECT_EQ(heard, std::vector<std::size_t>{1});
    EXPECT_TRUE(reachedParent.empty());
}

TEST_F(SegmentedControl, AnIndexPastTheOptionsGivesWayToAClick) {
    make({"Pixels", "Percent"}, 2);
    release(geometry.starts[0] + 1);
    EXPECT_EQ(heard, std::vector<std::size_t>{0});
}

TEST_F(SegmentedControl, TheSelectedSegmentIsPaintedInAccent) {
    ui::Control* c = make({"Skip", "Overwrite"}, 1);
    auto surface = gfx::Surface::makeRaster(c->width(), c->height());
    // Cleared to 0 first, so a palette colour found below was put there by paint().
    surface->canvas().clear(0);
    c->paint(surface->canvas(), c->rect());
    const Palette& p = currentPalette();
    EXPECT_EQ(surface->pixel(geometry.starts[1] + 2, 4), p.accent);
    EXPECT_EQ(surface->pixel(geometry.starts[0] + 2, 4), p.surfaceRaised);
    EXPECT_EQ(surface->pixel(c->width() / 2, 0), p.border);  // unfocused: a 1-wide border
}

class TokenChipControl : public OnWindow {
protected:
    ui::Control* make(const std::string& label, bool active) {
        return show(makeTokenChip(label, active, [this](bool on) { heard.push_back(on); }));
    }
    // Paints the chip off screen in its present state, so a test can take one picture before a
    // focus change and another after it.
    std::unique_ptr<gfx::Surface> paint(ui::Control* chip) {
        auto surface = gfx::Surface::makeRaster(chip->width(), chip->height());
        surface->canvas().clear(0);
        chip->paint(surface->canvas(), chip->rect());
        return surface;
    }
    std::vector<bool> heard;
};

TEST_F(TokenChipControl, IsSizedToItsMonospacedLabel) {
    ui::Control* chip = make("{counter}", false);
    // The advance is cut to a whole number before the 18 is added; rounding it up instead could
    // make the width one too large.
    const int width = static_cast<int>(monoFont(11).toSkFont().measureText("{counter}")) + 18;
    EXPECT_EQ(chip->sizeHint(), ui::Size(width, 24));
    EXPECT_EQ(chip->minimumSize(), chip->sizeHint());
    EXPECT_EQ(chip->maximumSize(), chip->sizeHint());
    EXPECT_TRUE(heard.empty());  // the initial state is not reported
}

TEST_F(TokenChipControl, AnyMouseButtonToggles) {
    make("{name}", false);
    release(5, 12, SDL_BUTTON_LEFT);
    release(5, 12, SDL_BUTTON_RIGHT);
    release(5, 12, SDL_BUTTON_MIDDLE);
    // The chip starts inactive, so three toggles read on, off, on.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
}

TEST_F(TokenChipControl, ReleaseAwayFromThePressStillToggles) {
    make("{name}", false);
    // These are window coordinates: (15, 22) is (5, 12) of the chip. (300, 80) lies below the
    // container, which ends at y 70, but inside the window, and the release still counts for the
    // chip that took the press.
    input.move(15, 22);
    input.button(15, 22, true);
    input.move(300, 80);
    input.button(300, 80, false);
    pump();
    EXPECT_EQ(heard, std::vector<bool>{true});
}

TEST_F(TokenChipControl, SpaceTogglesAFocusedChipAndEnterDoesNot) {
    ui::Control* chip = make("{date}", true);
    // The click focuses the chip and also switches it off, so heard begins with false and Space
    // brings it back to true.
    release(5, 12);
    ASSERT_TRUE(chip->hasFocus());
    key(SDLK_SPACE, " ");
    key(SDLK_RETURN);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_EQ(reachedParent, std::vector<ui::Key>{ui::Key::Enter});
}

TEST_F(TokenChipControl, AnActiveChipIsTintedAndFramedOnlyWithFocus) {
    ui::Control* chip = make("{width}", true);
    const Palette& p = currentPalette();
    auto unfocused = paint(chip);
    // The surface was cleared to transparent, so the top byte is the chip's own alpha: 0x2E of
    // 0xFF, about 18 percent. Finding the same value at the edge and inside shows that no frame
    // was drawn.
    const std::uint32_t edge = unfocused->pixel(chip->width() / 2, 0);
    EXPECT_EQ(edge >> 24, 0x2Eu);  // the tint alone, no border
    EXPECT_EQ(unfocused->pixel(2, chip->height() / 2) >> 24, 0x2Eu);

    release(5, 12);  // focuses it and switches it off
    release(5, 12);  // on again, still focused
    ASSERT_TRUE(chip->hasFocus());
    auto focused = paint(chip);
    EXPECT_EQ(focused->pixel(chip->width() / 2, 0), p.accent);

    // Takes the focus away without a click, since a click would toggle the chip as well.
    chip->setFocused(false);
    EXPECT_EQ(paint(chip)->pixel(chip->width() / 2, 0) >> 24, 0x2Eu);
}

TEST_F(TokenChipControl, AnInactiveChipIsRaisedWithAThinBorder) {
    ui::Control* chip = make("{name}", false);
    const Palette& p = currentPalette();
    auto surface = paint(chip);
    // Border in row 0 and fill already in row 1 make the border one pixel thick.
    EXPECT_EQ(surface->pixel(chip->width() / 2, 0), p.border);
    EXPECT_EQ(surface->pixel(chip->width() / 2, 1), p.surfaceRaised);
    EXPECT_EQ(surface->pixel(4, chip->height() / 2), p.surfaceRaised);
}

}  // namespace
}  // namespace pelmor::casabel
