/*
 * Tests when a window's tooltip controller shows, places, hides and restyles its tooltip. A mouse
 * move looks up the text under the pointer and starts the hover timer; rest() fires that timer's
 * expiry by hand, so no test waits for the real delay. The fixture's child has no text of its own,
 * which makes the lookup climb to the panel.
 */
#include <gtest/gtest.h>

#include <memory>

#include "testing/toolkitApplication.hpp"
#include "vistral/ui/colorMode.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/tooltipController.hpp"
#include "vistral/ui/window.hpp"

using namespace vistral::ui;

namespace {

// An 800 x 600 window with a panel that has a tooltip and a plain child inside it; the hover
// timer's expiry is fired by the test.
class Tooltips : public ::testing::Test {
protected:
    Tooltips() {
        window->setVisible(true);
        // The window owns both widgets; `panel` and `child` are plain pointers into its tree and
        // are valid as long as the window lives.
        panel = window->addChild(std::make_unique<Widget>(Rect(0, 0, 800, 600)));
        panel->setVisible(true);
        panel->setTooltip("Panel help");
        child = panel->addChild(std::make_unique<Widget>(Rect(50, 20, 200, 100)));
        child->setVisible(true);
    }

    TooltipController& controller() { return *window->tooltipController(); }
    // Emits the expiry whether or not the timer is running, which also lets a test play an expiry
    // that comes after a cancel.
    void rest() { controller().hoverTimer().onExpired().emit(); }

    // Comes before the window so that the theme outlives the widgets that take their styles from
    // it.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    std::unique_ptr<Window> window = std::make_unique<Window>(Rect(0, 0, 800, 600), "tips");
    Widget* panel = nullptr;
    Widget* child = nullptr;
};

TEST_F(Tooltips, ShowsTheNearestTextAtThePointerOffsetAfterTheDelay) {
    controller().handleMouseMove(Point{100, 40});  // over the child, which has no text
    EXPECT_EQ(controller().pendingText(), "Panel help");
    EXPECT_TRUE(controller().hoverTimer().isRunning());
    EXPECT_EQ(controller().tooltip(), nullptr);
    rest();
    ASSERT_NE(controller().tooltip(), nullptr);
    EXPECT_FALSE(controller().hoverTimer().isRunning());  // once per rest
    // The tooltip sits 12 right of and 18 below the pointer: (100 + 12, 40 + 18) = (112, 58).
    EXPECT_EQ(controller().tooltip()->rect().topLeft(), (Point{112, 58}));
    EXPECT_EQ(controller().tooltip()->rect().size(), app.theme()->tooltipStyle()->sizeFor("Panel help"));
    EXPECT_EQ(app.theme()->tooltipStyle()->showDelayMs(), 500);

    controller().handleMouseMove(Point{101, 40});  // any move hides it and waits again
    EXPECT_EQ(controller().tooltip(), nullptr);
    EXPECT_TRUE(controller().hoverTimer().isRunning());
}

TEST_F(Tooltips, IsClampedInsideTheWindow) {
    const Size size = app.theme()->tooltipStyle()->sizeFor("Near the edge");
    // Where the tooltip lands in a window of that size, with the pointer at that point.
    auto placed = [&](const Size& windowSize, const Point& pointer) {
        Window small(Rect(Point{}, windowSize), "small");
        small.setVisible(true);
        Widget* tip = small.addChild(std::make_unique<Widget>(Rect(Point{}, windowSize)));
        tip->setVisible(true);
        tip->setTooltip("Near the edge");
        small.tooltipController()->handleMouseMove(pointer);
        small.tooltipController()->hoverTimer().onExpired().emit();
        Tooltip* shown = small.tooltipController()->tooltip();
        // (-1, -1) stands for no tooltip. A clamped position has no negative coordinate, so the
        // two cannot be confused.
        return shown ? shown->rect().topLeft() : Point{-1, -1};
    };
    // The offset would put the corner at (252, 128), outside the 250 x 120 window, so the tooltip
    // is pushed back until its right and bottom edges touch the window's.
    EXPECT_EQ(placed(Size{250, 120}, Point{240, 110}), (Point{250 - size.width, 120 - size.height}));
    // Aligning the right edges would give x = -10, so 0 wins and the start of the text stays
    // visible. y is the plain 40 + 18 = 58.
    EXPECT_EQ(placed(Size{size.width - 10, 600}, Point{60, 40}), (Point{0, 58}));  // wider than the window
    // The same on the other axis: x is 5 + 12 = 17, while y would be -4 and is held at 0.
    EXPECT_EQ(placed(Size{250, size.height - 4}, Point{5, 2}), (Point{17, 0}));
}

TEST_F(Tooltips, HidingWhileWaitingCancelsIt) {
    controller().handleMouseMove(Point{100, 40});
    // The key arrives through the native callback, so the window's own path from a key press to
    // hiding the tooltip is covered too.
    vistral::ui::testing::recording(*window).callbacks.onKeyPress(Key::Escape, KeyModifier::None, "");
    EXPECT_FALSE(controller().hoverTimer().isRunning());
    EXPECT_TRUE(controller().pendingText().empty());
    // An expiry after the cancel finds no pending text and must show nothing.
    rest();
    EXPECT_EQ(controller().tooltip(), nullptr);

    // With the panel's text gone the lookup finds none on any ancestor, so the timer is not
    // started.
    panel->setTooltip("");
    controller().handleMouseMove(Point{100, 40});  // no text anywhere: idle
    EXPECT_FALSE(controller().hoverTimer().isRunning());
}

TEST_F(Tooltips, ASwitchOfThemeRestylesTheShownTooltip) {
    controller().handleMouseMove(Point{100, 40});
    rest();
    ASSERT_NE(controller().tooltip(), nullptr);
    EXPECT_EQ(controller().tooltip()->style(), app.theme()->tooltipStyle());
    // Switches to whichever mode is not active, so the test does not depend on the starting mode.
    app.setColorMode(app.colorMode() == ColorMode::Dark ? ColorMode::Light : ColorMode::Dark);
    // The tooltip stays up through the switch and takes the new theme's style.
    ASSERT_NE(controller().tooltip(), nullptr);
    EXPECT_EQ(controller().tooltip()->style(), app.theme()->tooltipStyle());
    EXPECT_EQ(controller().tooltip()->style()->background(),
              app.colorMode() == ColorMode::Dark ? 0xff3c3c3cu : 0xff303030u);
}

}  // namespace
