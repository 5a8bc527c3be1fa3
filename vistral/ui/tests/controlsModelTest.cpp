/*
 * Checks the label, the progress bar and the spinner through their public state and the repaints
 * they request. The fixture supplies a themed application and a window; a test adds a control to
 * that window, calls repaints() to discard what the setup caused, then changes the control and
 * counts again. Spinner motion comes from emitting the application's frame tick by hand or from
 * calling advance() with a number of seconds, so the expected angles do not depend on a clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/spinner.hpp"
#include "vistral/ui/darkTheme.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/progressIndicatorStyle.hpp"
#include "vistral/ui/styles/spinnerStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"

using namespace vistral::ui;
using vistral::ui::testing::recording;

namespace {

// The passive controls inside a window whose native half counts the repaints asked of it.
class PassiveControls : public ::testing::Test {
protected:
    // Reading also resets: the count is taken before the list is cleared, so a call reports the
    // repaints since the previous call.
    std::size_t repaints() {
        const std::size_t n = recording(window).updates.size();
        recording(window).updates.clear();
        return n;
    }

    // Must stay declared before window: members are built in this order and destroyed in reverse,
    // so the application outlives the window and its controls.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    Window window{Rect(0, 0, 300, 200), "controls"};
};

TEST_F(PassiveControls, LabelRepaintsOnlyForANewTextAndTakesTheThemesStyleOnAThemeChange) {
    auto* label = window.addChild(std::make_unique<Label>("Ready", nullptr));
    EXPECT_EQ(label->style(), app.theme()->labelStyle());
    EXPECT_EQ(label->sizeHint(), (Size{0, 0}));
    EXPECT_FALSE(label->acceptsFocus());
    label->setGeometry(Rect(10, 10, 100, 20));
    repaints();
    label->setText("Ready");
    EXPECT_EQ(repaints(), 0u);
    label->setText("Running");
    EXPECT_EQ(repaints(), 1u);
    EXPECT_EQ(label->sizeHint(), (Size{0, 0}));

    auto own = std::make_shared<LabelStyle>(0xffff0000, Font());
    label->setStyle(own);
    EXPECT_EQ(repaints(), 0u);
    app.setTheme(Theme::dark());
    // Replaces even the style set explicitly above with the one from the current theme.
    label->themeChanged();
    EXPECT_EQ(label->style(), Theme::dark()->labelStyle());

    Label bare(Rect(0, 0, 10, 10), "x", nullptr);
    bare.setStyle(nullptr);
    auto surface = vistral::gfx::Surface::makeRaster(10, 10);
    bare.paint(surface->canvas(), Rect());  // nothing, no failure
}

TEST_F(PassiveControls, ProgressKeepsItsValueInTheRangeAndRepaintsOnEverySetter) {
    auto* bar = window.addChild(std::make_unique<ProgressIndicator>(Rect(0, 0, 200, 10), nullptr));
    EXPECT_EQ(bar->style(), app.theme()->progressIndicatorStyle());
    EXPECT_FALSE(bar->acceptsFocus());
    EXPECT_EQ(bar->value(), 0.0);
    EXPECT_EQ(bar->minimum(), 0.0);
    EXPECT_EQ(bar->maximum(), 100.0);
    repaints();
    bar->setValue(150);
    EXPECT_EQ(bar->value(), 100.0);
    bar->setValue(-5);
    EXPECT_EQ(bar->value(), 0.0);
    bar->setValue(80);
    bar->setMaximum(60);
    EXPECT_EQ(bar->value(), 60.0);
    // The minimum now lies above the maximum of 60. The value 60 does not exceed the maximum but
    // is below the minimum, so it becomes 70.
    bar->setMinimum(70);
    EXPECT_EQ(bar->value(), 70.0);
    bar->setValue(70);
    bar->setValue(70);
    // One repaint for each of the seven setter calls since the reset, including the repeated
    // setValue(70) that leaves the value as it was.
    EXPECT_EQ(repaints(), 7u);

    struct Case {
        double value, expected;
    };
    // The upper bound is tested first and just one bound is applied: 7 exceeds 5 and becomes 5,
    // while 0 does not exceed 5 but is below 10 and becomes 10.
    for (const Case& c : {Case{0, 10}, Case{7, 5}}) {  // an inverted range
        bar->setRange(0, 100);
        bar->setValue(c.value);
        bar->setRange(10, 5);
        EXPECT_EQ(bar->value(), c.expected);
    }
    bar->setRange(0, 0);
    bar->setValue(0);
    EXPECT_EQ(bar->value(), 0.0);
}

TEST_F(PassiveControls, SpinnerTurnsOnTheFrameTickOnlyWhileShownAndKeepsItsAngleBounded) {
    auto* spinner = window.addChild(std::make_unique<Spinner>(Rect(0, 0, 48, 48), "", nullptr));
    EXPECT_EQ(spinner->style(), app.theme()->spinnerStyle());
    EXPECT_FALSE(spinner->acceptsFocus());
    app.onFrameTick().emit(0.25);
    EXPECT_FLOAT_EQ(spinner->angle(), 90.0f);
    spinner->setVisible(true);  // already shown: still one connection
    app.onFrameTick().emit(0.25);
    // A second connection would have added 90 degrees twice and given 270.
    EXPECT_FLOAT_EQ(spinner->angle(), 180.0f);
    spinner->setVisible(false);
    app.onFrameTick().emit(0.25);
    EXPECT_FLOAT_EQ(spinner->angle(), 180.0f);
    for (int i = 0; i < 3; ++i) {
        spinner->setVisible(true);
        spinner->setVisible(false);
    }
    spinner->setVisible(true);
    app.onFrameTick().emit(0.25);  // resumes where it stopped, at single speed
    EXPECT_FLOAT_EQ(spinner->angle(), 270.0f);

    Spinner alone(Rect(0, 0, 48, 48), "", nullptr);
    struct Case {
        float from;
        double seconds;
        float expected;
    };
    for (const Case& c : {Case{300, 0.25, 30}, Case{0, 2.5, 180}}) {
        // One second is a full turn, so degrees divided by 360 are seconds. This step cancels the
        // current angle and moves to c.from; then 300 + 90 wraps to 30, and 2.5 turns from 0 end
        // at 180.
        alone.advance(-alone.angle() / 360.0 + c.from / 360.0);
        ASSERT_NEAR(alone.angle(), c.from, 1e-3f);
        alone.advance(c.seconds);
        EXPECT_NEAR(alone.angle(), c.expected, 1e-3f);
    }
    // A huge or non-finite step ends at once with an angle in [0, 360).
    for (double seconds : {1e30, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -0.1}) {
        alone.advance(seconds);
        // NaN fails both comparisons, so this also proves that the angle stayed a number.
        EXPECT_TRUE(alone.angle() >= 0.0f && alone.angle() < 360.0f) << seconds << " gave " << alone.angle();
    }

    // The window owned the spinner, so the raw pointer must not be used after this call.
    window.removeChild(spinner);  // a destroyed spinner gets no more ticks
    app.onFrameTick().emit(0.25);
}

TEST_F(PassiveControls, SpinnerMeasuresItsTextAndRepaintsOnlyForANewOne) {
    Spinner plain(Rect(), "", nullptr);
    EXPECT_EQ(plain.sizeHint(), (Size{48, 48}));
    Spinner shortText(Rect(), "a", nullptr);
    EXPECT_EQ(shortText.sizeHint().width, 48);
    const std::string text = "Scanning the input folders for images";
    Spinner captioned(Rect(), text, nullptr);
    const auto font = app.theme()->spinnerStyle()->font.toSkFont();
    vistral::gfx::FontMetrics metrics;
    font.getMetrics(&metrics);
    // Skia's ascent is negative, so subtracting it adds height. With an ascent of -12 and a
    // descent of 3, 35 / 0.4 = 87.5 rounds up to 88; a result under 48 is raised to 48.
    EXPECT_EQ(captioned.sizeHint(),
              (Size{static_cast<int>(std::ceil(font.measureText(text))),
                    std::max(48, static_cast<int>(std::ceil((20 - metrics.ascent + metrics.descent) / 0.4f)))}));

    auto* spinner = window.addChild(std::make_unique<Spinner>(Rect(0, 0, 48, 48), "Busy", nullptr));
    repaints();
    spinner->setText("Busy");
    EXPECT_EQ(repaints(), 0u);
    spinner->setText("Done");
    EXPECT_EQ(repaints(), 1u);
}

}  // namespace
