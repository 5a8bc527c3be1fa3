/*
 * Runs dialogs through their nested event loop and checks what surrounds it: which windows are
 * disabled, how the result, the finished signal and hiding follow each other, and which style is
 * painted. exec() blocks, so a test first posts a task to the application and then calls exec();
 * the task runs inside the loop, looks at the state there and ends the dialog. The windows have
 * recording implementations, so the tests read the calls these received and invoke their callbacks
 * directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/dialog.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"

using namespace vistral::ui;
using vistral::ui::testing::recording;

namespace {

// A dialog over its owner; the tests drive the nested loop with posted tasks, as a person's
// clicks would arrive while the dialog waits.
class DialogTest : public ::testing::Test {
protected:
    // Declared before the windows, so it is built first and destroyed last.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    Window owner{Rect(0, 0, 300, 200), "owner"};
    Window other{Rect(0, 0, 100, 100), "other"};
};

TEST_F(DialogTest, ExecBlocksTheOwnerShowsLoopsThenEnablesEmitsAndHides) {
    Dialog dialog(&owner, Rect(50, 50, 120, 80), "dialog");
    EXPECT_EQ(recording(dialog).owner, owner.impl());
    std::vector<std::string> seen;
    // Posted before exec(), which returns only once something inside its loop has ended the
    // dialog.
    app.post([&] {
        seen.push_back(std::string("loop: owner ") + (owner.isEnabled() ? "enabled" : "disabled") + ", other " +
                       (other.isEnabled() ? "enabled" : "disabled") + ", dialog " +
                       (dialog.isVisible() ? "shown" : "hidden"));
        dialog.done(7);
    });
    // The slot samples the state at the moment of the signal: the owner is enabled again by then,
    // but the dialog is still on screen and is hidden only afterwards.
    dialog.onFinished().connect([&](int result) {
        seen.push_back("finished " + std::to_string(result) + ": owner " +
                       (owner.isEnabled() ? "enabled" : "disabled") + ", dialog " +
                       (dialog.isVisible() ? "shown" : "hidden"));
    });
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"loop: owner disabled, other enabled, dialog shown",
                                              "finished 7: owner enabled, dialog shown"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(recording(owner).calls, (std::vector<std::string>{"disable", "enable"}));
    EXPECT_EQ(recording(dialog).calls, (std::vector<std::string>{"show", "hide"}));

    // It runs again, and each run has its own result.
    app.post([&] { dialog.reject(); });
    // The slot from the first run is still connected, so the second run adds its own line at the
    // end of seen.
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(seen.back(), "finished 0: owner enabled, dialog shown");
}

TEST_F(DialogTest, EndingBeforeExecOnlySetsTheResultAndExecWaitsForItsOwnEnding) {
    Dialog dialog(&owner, Rect(0, 0, 50, 50), "dialog");
    // Ending with no loop running leaves a result behind. If exec() took that for its own ending,
    // it would return at once and the posted task would not run before it.
    dialog.accept();
    bool ranInLoop = false;
    app.post([&] {
        ranInLoop = true;
        dialog.done(4);
    });
    EXPECT_EQ(dialog.exec(), 4);
    EXPECT_TRUE(ranInLoop);
}

TEST_F(DialogTest, TheCloseButtonEndsExecWithZeroAndHidesWithoutDestroying) {
    Dialog dialog(&owner, Rect(0, 0, 50, 50), "dialog");
    std::vector<int> finished;
    dialog.onFinished().connect([&](int result) { finished.push_back(result); });
    // Leaves a 9 that the close request must replace with 0. The list of finished results later
    // holds only the 0, so this call emits nothing.
    dialog.done(9);
    app.post([&] { recording(dialog).callbacks.onClose(); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(finished, (std::vector<int>{0}));
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(recording(dialog).destroyed);

    // Outside exec a close request neither destroys the dialog nor starts anything.
    recording(dialog).callbacks.onClose();
    EXPECT_FALSE(recording(dialog).destroyed);
}

TEST_F(DialogTest, ApplicationModalDisablesEveryOtherWindowAndEnablesAllOnReturn) {
    owner.setEnabled(false);  // disabled before the dialog started
    Dialog dialog(nullptr, Rect(0, 0, 50, 50), "dialog", Dialog::Modality::ApplicationModal);
    bool otherDisabled = false;
    app.post([&] {
        // The owner is left out of this check, because it was disabled before the dialog started
        // and would prove nothing.
        otherDisabled = !other.isEnabled() && dialog.isEnabled();
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(otherDisabled);
    // The earlier state is not restored: returning enables the owner although it was disabled
    // beforehand.
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(DialogTest, WindowModalWithoutOwnerDisablesNothing) {
    Dialog dialog(nullptr, Rect(0, 0, 50, 50), "dialog", static_cast<Dialog::Modality>(5));
    bool allEnabled = false;
    app.post([&] {
        allEnabled = owner.isEnabled() && other.isEnabled();
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(allEnabled);
    // The flag above samples one moment only; the empty call log shows that the owner was not
    // switched off and on around it either.
    EXPECT_EQ(recording(owner).calls, std::vector<std::string>{});
}

TEST_F(DialogTest, NestedDialogsEachEndOnTheirOwn) {
    Dialog outer(&owner, Rect(0, 0, 100, 100), "outer", Dialog::Modality::ApplicationModal);
    Dialog inner(&outer, Rect(10, 10, 50, 50), "inner");
    std::vector<std::string> events;
    // The steps interleave two loops. The outer loop runs this task, which posts a second one and
    // then blocks in inner.exec(). The inner loop runs the second task, which ends the outer
    // dialog and posts a third. That third task still finds the inner loop running, and ends it
    // with 2. Only then can control get back to the outer loop, whose exec() returns the 3 set
    // long before.
    app.post([&] {
        app.post([&] {
            // Ending the outer dialog first must not end the inner one's loop with its result.
            outer.done(3);
            app.post([&] {
                events.push_back(std::string("inner still running, outer ") +
                                 (outer.isEnabled() ? "enabled" : "disabled"));
                inner.done(2);
            });
        });
        events.push_back("inner " + std::to_string(inner.exec()));
        events.push_back(std::string("after inner: outer ") + (outer.isEnabled() ? "enabled" : "disabled"));
    });
    events.push_back("outer " + std::to_string(outer.exec()));
    EXPECT_EQ(events, (std::vector<std::string>{"inner still running, outer disabled", "inner 2",
                                                "after inner: outer enabled", "outer 3"}));
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(inner.isVisible());
    EXPECT_FALSE(outer.isVisible());
}

TEST_F(DialogTest, PaintsItsStyleAndTakesTheNewThemesStyleOnAThemeChange) {
    auto own = std::make_shared<DialogStyle>(0xff102030, 0xffffffff, 0xff00ff00, 2.0f, 0.0f);
    Dialog dialog(&owner, Rect(0, 0, 40, 30), "dialog", Dialog::Modality::WindowModal, own);
    auto surface = vistral::gfx::Surface::makeRaster(40, 30);
    surface->canvas().clear(0xff000000);
    recording(dialog).callbacks.onPaint(surface->canvas(), Rect(0, 0, 40, 30));
    EXPECT_EQ(surface->pixel(20, 15), 0xff102030u);  // the dialog style's fill, not the window's
    EXPECT_EQ(surface->pixel(0, 15), 0xff00ff00u);   // the frame on the dialog's edge

    // Setting both modes makes the second call a real change whatever the mode was before. The
    // style passed to the constructor is replaced as well.
    app.setColorMode(ColorMode::Light);
    app.setColorMode(ColorMode::Dark);
    EXPECT_EQ(dialog.dialogStyle(), Theme::dark()->dialogStyle());
    ASSERT_FALSE(recording(dialog).updates.empty());
    EXPECT_EQ(recording(dialog).updates.back(), std::nullopt);  // repainted whole
    // The surface still holds the first painting, so the new colour can only come from this call.
    recording(dialog).callbacks.onPaint(surface->canvas(), Rect(0, 0, 40, 30));
    EXPECT_EQ(surface->pixel(20, 15), 0xff2d2d2du);
}

TEST_F(DialogTest, WithoutAStyleItTakesTheCurrentThemesAndPaintsNothingWhenThereIsNone) {
    Dialog themed(nullptr, Rect(0, 0, 10, 10), "themed");
    EXPECT_EQ(themed.dialogStyle(), app.theme()->dialogStyle());
    // Must come before the second dialog is built, as a dialog without a style of its own looks
    // for the theme's.
    app.setTheme(nullptr);
    Dialog bare(nullptr, Rect(0, 0, 10, 10), "bare");
    EXPECT_EQ(bare.dialogStyle(), nullptr);
    auto surface = vistral::gfx::Surface::makeRaster(10, 10);
    surface->canvas().clear(0xff000000);
    recording(bare).callbacks.onPaint(surface->canvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(surface->pixel(5, 5), 0xff000000u);
}

}  // namespace
