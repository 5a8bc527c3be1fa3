/*
 * Checks the sizes, colours and click behaviour of small shared widgets against exact numbers.
 * Tests that cover both colour modes install each in turn and read the palette again afterwards.
 * Scroll pane tests set a geometry and read the resulting sizes back, the divider and the strip
 * are drawn into a raster and probed at chosen pixels, and labels are compared with text measured
 * separately. The toggle pill gets window input, and its tests pump after each click before they
 * read the result.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/divider.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/panelStrip.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/casabel/widgets/togglePill.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::casabel {
namespace {

namespace ui = vistral::ui;
namespace gfx = vistral::gfx;

class SharedWidgets : public ::testing::Test {
protected:
    // A test that loops over both modes ends with the dark theme installed, so each test starts by
    // putting the light one back.
    void SetUp() override { installTheme(ui::ColorMode::Light); }
    test::TestApplication app;
};

// --- ScrollPane

class ScrollPaneSizing : public SharedWidgets {
protected:
    // The pane takes ownership of the body, so content and view are plain pointers that stay valid
    // only as long as pane does.
    void make(int minHeight) {
        auto body = std::make_unique<ui::Widget>(ui::Rect());
        content = body.get();
        pane = std::make_unique<ScrollPane>(std::move(body), minHeight);
        view = dynamic_cast<ui::ScrollView*>(pane->children().at(0).get());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->content(), content);
    }
    void resize(int w, int h) { pane->setGeometry(ui::Rect(0, 0, w, h)); }
    ui::Size contentSize() const { return content->rect().size(); }

    std::unique_ptr<ScrollPane> pane;
    ui::ScrollView* view = nullptr;
    ui::Widget* content = nullptr;
};

// With a minimum of 0 no width is set aside for a bar: a pane of 8 by 900 gives its content the
// full 8.
TEST_F(ScrollPaneSizing, WithoutMinimumTheContentFillsThePaneAndNeverScrolls) {
    make(0);
    for (auto [w, h] : std::vector<std::pair<int, int>>{{500, 300}, {120, 40}, {8, 900}, {0, 0}}) {
        resize(w, h);
        EXPECT_EQ(view->rect(), ui::Rect(0, 0, w, h));
        EXPECT_EQ(contentSize(), ui::Size(w, h));
        EXPECT_EQ(view->maxScrollX(), 0);
        EXPECT_EQ(view->maxScrollY(), 0);
    }
}

// No resize follows the setter, so the setter itself has to lay the content out again. 450 exceeds
// the pane's 300, so the content becomes 450 high and 500 - 10 = 490 wide; with the minimum back
// at 0 it regains the full 500.
TEST_F(ScrollPaneSizing, RaisingTheMinimumTakesEffectAtOnce) {
    make(0);
    resize(500, 300);
    pane->setMinContentHeight(450);
    EXPECT_EQ(contentSize(), ui::Size(490, 450));
    EXPECT_EQ(view->contentSize(), ui::Size(490, 450));
    pane->setMinContentHeight(0);
    EXPECT_EQ(contentSize(), ui::Size(500, 300));
}

TEST_F(ScrollPaneSizing, ScrollsOnlyWhileLowerThanTheMinimum) {
    make(316);
    resize(500, 200);
    EXPECT_EQ(contentSize(), ui::Size(490, 316));
    EXPECT_EQ(view->contentSize(), ui::Size(490, 316));
    // 316 of content less 200 of pane leaves 116 to scroll.
    EXPECT_EQ(view->maxScrollY(), 116);
    EXPECT_EQ(view->maxScrollX(), 0);  // the 10 spared exceed the bar's 8

    resize(500, 400);
    EXPECT_EQ(contentSize(), ui::Size(500, 400));
    EXPECT_EQ(view->maxScrollY(), 0);
    EXPECT_EQ(view->maxScrollX(), 0);
}

// 8 - 10 would be -2, so the width stops at 0 while the height keeps its minimum.
TEST_F(ScrollPaneSizing, ANarrowPaneGivesTallContentNoWidth) {
    make(316);
    resize(8, 200);
    EXPECT_EQ(contentSize(), ui::Size(0, 316));
}

// --- Divider and panel strip, painted into a raster surface

std::unique_ptr<gfx::Surface> painted(ui::Widget& widget, int w, int h) {
    widget.setGeometry(ui::Rect(0, 0, w, h));
    auto surface = gfx::Surface::makeRaster(w, h);
    // Clearing to 0 first makes a pixel that the widget leaves alone read back as 0, so it can be
    // told from a painted one.
    surface->canvas().clear(0);
    widget.paint(surface->canvas(), ui::Rect(0, 0, w, h));
    return surface;
}

TEST_F(SharedWidgets, DividerIsOnePixelHighAndPaintsOnlyItsFirstRow) {
    // One divider serves both modes, so it must not hold on to the border colour it was created
    // under.
    Divider divider;
    EXPECT_EQ(divider.sizeHint(), ui::Size(0, 1));
    EXPECT_EQ(divider.minimumSize(), ui::Size(0, 1));
    EXPECT_EQ(divider.maximumSize(), ui::Size(10000, 1));
    for (ui::ColorMode mode : {ui::ColorMode::Light, ui::ColorMode::Dark}) {
        installTheme(mode);
        // The divider gets 6 rows although it asks for at most 1; rows 1 and 5 show that the extra
        // height stays unpainted.
        auto surface = painted(divider, 40, 6);
        for (int x : {0, 20, 39}) {
            EXPECT_EQ(surface->pixel(x, 0), currentPalette().border);
            EXPECT_EQ(surface->pixel(x, 1), 0u);
            EXPECT_EQ(surface->pixel(x, 5), 0u);
        }
    }
}

TEST_F(SharedWidgets, PanelStripRuleSitsOnTheChosenEdge) {
    for (ui::ColorMode mode : {ui::ColorMode::Light, ui::ColorMode::Dark}) {
        installTheme(mode);
        const Palette& p = currentPalette();
        // 0 puts the rule on the last row, here 39 of a height of 40, and 1 puts it on row 0.
        PanelStrip bottomRule(0), topRule(1);
        auto bottom = painted(bottomRule, 30, 40);
        EXPECT_EQ(bottom->pixel(10, 39), p.border);
        EXPECT_EQ(bottom->pixel(10, 38), p.panel);
        EXPECT_EQ(bottom->pixel(10, 0), p.panel);
        auto top = painted(topRule, 30, 40);
        EXPECT_EQ(top->pixel(10, 0), p.border);
        EXPECT_EQ(top->pixel(10, 1), p.panel);
        EXPECT_EQ(top->pixel(29, 39), p.panel);
    }
}

// --- Labels

TEST_F(SharedWidgets, LabelsAreSizedToTheirMeasuredText) {
    const auto style = hintLabelStyle();
    const gfx::Font font = style->font.toSkFont();
    gfx::FontMetrics metrics;
    font.getMetrics(&metrics);
    // The ascent is negative, so subtracting it adds the part above the baseline to the part
    // below; the 0.5 rounds to the nearest pixel.
    const int height = static_cast<int>(metrics.descent - metrics.ascent + 0.5f);
    ASSERT_GT(height, 0);

    // Empty text has an advance of 0, and 0 + 1.5 cut to a whole number gives the width of 1.
    EXPECT_EQ(makeLabel("", style, style->font)->sizeHint(), ui::Size(1, height));
    const std::string text = "Resize to 1920 px";
    const float advance = font.measureText(text);
    ASSERT_GT(advance, 50.0f);
    auto label = makeLabel(text, style, style->font);
    // Adding 1.5 and cutting rounds to the nearest pixel and adds one: an advance of 100.3 gives
    // 101, one of 100.6 gives 102.
    EXPECT_EQ(label->sizeHint(), ui::Size(static_cast<int>(advance + 1.5f), height));
    EXPECT_EQ(label->style(), style);

    // The size hint stays as measured at creation, so code that sets a longer text later cannot
    // count on it to make room.
    label->setText("A much longer text than the one measured at creation");
    EXPECT_EQ(label->sizeHint(), ui::Size(static_cast<int>(advance + 1.5f), height));
}

TEST_F(SharedWidgets, ALabelMeasuresInTheGivenFont) {
    const auto style = hintLabelStyle();
    const auto small = makeLabel("Output", style, style->font);
    // Both labels share one style, so only the font argument can make the difference.
    const auto large = makeLabel("Output", style, uiFont(700, 22));
    EXPECT_GT(large->sizeHint().width, small->sizeHint().width);
    EXPECT_GT(large->sizeHint().height, small->sizeHint().height);
}

// --- Toggle pill, on a real window with window-system input

class TogglePill : public SharedWidgets {
protected:
    void SetUp() override {
        SharedWidgets::SetUp();
        winport::useManualTimerClock(true);
    }
    // Pumps while the clock is still manual, then switches it back, because the setting does not
    // belong to this fixture and would carry over into later tests.
    void TearDown() override {
        testsupport::pump();
        winport::useManualTimerClock(false);
    }
    // Hands the pill to the window and returns a plain pointer for the checks. With its corner at
    // (20, 20) and a height of 16, a click at (30, 28) lands 10 pixels in and at mid height.
    ui::CheckBox* show(std::unique_ptr<ui::CheckBox> pill) {
        auto* raw = window.addChild(std::move(pill));
        raw->setGeometry(ui::Rect(20, 20, raw->sizeHint().width, raw->sizeHint().height));
        window.setVisible(true);
        testsupport::pump();
        return raw;
    }

    // input is built on window, so window has to be declared first.
    ui::Window window{ui::Rect(0, 0, 300, 120), "pill"};
    testsupport::WindowInput input{window};
};

TEST_F(TogglePill, EachClickReportsTheNewStateOnce) {
    std::vector<bool> heard;
    auto* pill = show(makeTogglePill(false, "Keep metadata", [&](bool on) { heard.push_back(on); }));
    EXPECT_TRUE(heard.empty());  // the initial state is not reported
    input.click(30, 28);
    testsupport::pump();
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_TRUE(pill->isChecked());
    input.click(30, 28);
    testsupport::pump();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(pill->isChecked());
}

TEST_F(TogglePill, WithoutACallbackItStillToggles) {
    auto* pill = show(makeTogglePill(true, "", {}));
    // Without a label the width is int(0 + 1) + 38 = 39, the 38 being the track of 30 and the gap
    // of 8.
    EXPECT_EQ(pill->sizeHint(), ui::Size(39, 16));
    EXPECT_TRUE(pill->isChecked());
    input.click(30, 28);
    testsupport::pump();
    EXPECT_FALSE(pill->isChecked());
}

TEST_F(TogglePill, SizeAndLookFollowTheLabelAndPalette) {
    const std::string text = "Enabled";
    const float advance = uiFont(400, 12).toSkFont().measureText(text);
    auto pill = makeTogglePill(false, text, {});
    EXPECT_EQ(pill->sizeHint(), ui::Size(static_cast<int>(advance + 1) + 38, 16));

    for (ui::ColorMode mode : {ui::ColorMode::Light, ui::ColorMode::Dark}) {
        installTheme(mode);
        const Palette& p = currentPalette();
        // The style is fetched again after each install because its track and text colours come
        // from the palette in force; the knob colour and the measures are the same in both modes.
        const auto style = togglePillStyle();
        EXPECT_EQ(style->offTrackColor, p.controlStrong);
        EXPECT_EQ(style->onTrackColor, p.accent);
        EXPECT_EQ(style->knobColor, 0xFFFFFFFFu);
        EXPECT_EQ(style->textColor, p.textSecondary);
        EXPECT_EQ(style->font, uiFont(400, 12));
        EXPECT_EQ(style->trackWidth, 30.0f);
        EXPECT_EQ(style->trackHeight, 16.0f);
        EXPECT_EQ(style->knobInset, 2.0f);
        EXPECT_EQ(style->labelGap, 8.0f);
    }
}

TEST_F(TogglePill, ADisabledPillIgnoresClicks) {
    int calls = 0;
    auto* pill = show(makeTogglePill(false, "Strip", [&](bool) { ++calls; }));
    pill->setEnabled(false);
    input.click(30, 28);
    testsupport::pump();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(pill->isChecked());
}

}  // namespace
}  // namespace pelmor::casabel
