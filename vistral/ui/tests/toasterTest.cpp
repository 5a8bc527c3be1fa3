/*
 * Drives a window's toaster through showing, expiry, pointer input and painting. Time stands still
 * until advance() moves the fixture's `now`, which the toaster reads through an injected clock,
 * and then fires the tick by hand, so expiry is tested to the millisecond. Pointer tests take
 * button rectangles from the toast's style, which are relative to the toast, shift them by the
 * toast's rect and call the press, move and release handlers directly. toast(0) is the oldest
 * toast still shown, so the same index means another toast once the oldest is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/toaster.hpp"
#include "vistral/ui/window.hpp"

using namespace vistral::ui;
using namespace std::chrono_literals;

namespace {

// An 800 x 600 window whose toasts read a clock the test moves.
class Toasts : public ::testing::Test {
protected:
    Toasts() {
        window->setVisible(true);
        // The clock reads `now` through `this` on each call, so a later change to the member is
        // seen without setting the clock again.
        toaster().setClock([this] { return now; });
    }

    Toaster& toaster() { return *window->toaster(); }
    // The clock moves before the tick fires, because the tick judges expiry by the clock. A large
    // step is still a single tick: advance(2000ms) emits once.
    void advance(std::chrono::milliseconds by) {
        now += by;
        toaster().tickTimer().onExpired().emit();
    }
    // A duration of 0 makes a toast that does not time out. The returned id stays valid as a name
    // for the toast while its index shifts.
    std::uint64_t show(std::int64_t duration, std::vector<ToastAction> actions = {}) {
        return toaster().show(ToastOptions{"Title", "", {}, std::move(actions), duration});
    }
    // at() throws on a bad index, so a toast that is unexpectedly missing fails the test instead
    // of reading past the end.
    Toast& toast(std::size_t i) { return *toaster().toasts().at(i); }
    // The window point of an action button's centre.
    Point actionPoint(Toast& t, int index) {
        // Reads two labels, so the toast must have at least two actions. Whether it is timed and
        // how tall it is also go into the button rectangles.
        const auto rects = t.style()->actionButtonRects({t.actions()[0].label, t.actions()[1].label},
                                                        t.duration() > 0, static_cast<float>(t.height()));
        const Rect r = rects.at(static_cast<std::size_t>(index));
        return t.rect().topLeft() + Point{r.left + r.width() / 2, r.top + r.height() / 2};
    }

    // Declared before the window so that the application and its theme exist when the window is
    // built and are still there when it is destroyed.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    std::unique_ptr<Window> window = std::make_unique<Window>(Rect(0, 0, 800, 600), "toasts");
    std::chrono::steady_clock::time_point now{};
};

TEST_F(Toasts, StackFromEachCornerTenApart) {
    const auto style = app.theme()->toastStyle();
    show(0);
    show(0);
    const int h0 = toast(0).height(), h1 = toast(1).height();
    EXPECT_EQ(toast(0).width(), 356);
    // The default corner is bottom right: x = 800 - 16 - 356 = 428, and the bottom edge sits 16
    // above the window's lower edge.
    EXPECT_EQ(toast(0).rect().topLeft(), (Point{428, 600 - 16 - h0}));
    EXPECT_EQ(toast(1).rect().topLeft(), (Point{428, 600 - 16 - h0 - 10 - h1}));
    // Expected top left corners of the older and the newer toast. The older one keeps the corner;
    // the newer one is stacked 10 away from it, downwards at the top and upwards at the bottom.
    struct Case {
        ToastPosition position;
        Point first, second;
    };
    for (const auto& [position, first, second] :
         {Case{ToastPosition::TopRight, {428, 16}, {428, 16 + h0 + 10}},
          Case{ToastPosition::BottomLeft, {16, 600 - 16 - h0}, {16, 600 - 16 - h0 - 10 - h1}},
          Case{ToastPosition::TopLeft, {16, 16}, {16, 16 + h0 + 10}}}) {
        SCOPED_TRACE(static_cast<int>(position));
        // Changing the position must move the toasts already on screen, as nothing new is shown
        // inside the loop.
        toaster().setPosition(position);
        EXPECT_EQ(toast(0).rect().topLeft(), first);
        EXPECT_EQ(toast(1).rect().topLeft(), second);
        EXPECT_EQ(toast(0).absoluteOrigin(), first);
    }
    EXPECT_EQ(style->margin(), 16.0f);
}

TEST_F(Toasts, ExpireOnTheTickAfterTheirDurationWhileUntimedOnesStay) {
    const auto keep = show(0), three = show(3000), five = show(5000);
    EXPECT_TRUE(toaster().tickTimer().isRunning());
    // One millisecond short of the shorter duration: three toasts remain, and the 3000 ms one has
    // 1/3000 of its time left.
    advance(2999ms);
    EXPECT_EQ(toaster().toasts().size(), 3u);
    EXPECT_NEAR(toast(1).remainingFraction(), 1.0f / 3000, 1e-6);
    // At exactly 3000 ms the toast goes, so the limit itself counts as expired.
    advance(1ms);
    ASSERT_EQ(toaster().toasts().size(), 2u);
    EXPECT_EQ(toast(0).id(), keep);
    EXPECT_EQ(toast(1).id(), five);
    // The survivor moved down into the gap.
    EXPECT_EQ(toast(1).rect().bottom, toast(0).rect().top - 10);
    // Brings the total to 5000 ms, the second timed toast's limit, and leaves the untimed one
    // alone.
    advance(2000ms);
    ASSERT_EQ(toaster().toasts().size(), 1u);
    EXPECT_EQ(toast(0).id(), keep);
    // -1 marks a toast without a countdown, which keeps it apart from 0, a countdown that has run
    // out.
    EXPECT_EQ(toast(0).remainingFraction(), -1.0f);
    EXPECT_TRUE(toaster().tickTimer().isRunning());  // an untimed toast does not stop it
    toaster().dismiss(keep);
    // The timer is checked after one more tick, since it is a tick that finds no toasts left that
    // has to stop it.
    advance(33ms);
    EXPECT_FALSE(toaster().tickTimer().isRunning());
    EXPECT_NE(three, five);
}

TEST_F(Toasts, HoverFollowsThePointerAndMovingAwayClearsIt) {
    show(0, {{"One", {}}, {"Two", {}}});
    show(0, {{"One", {}}, {"Two", {}}});
    Toast &older = toast(0), &newer = toast(1);
    // 356 is the toast width. The rectangle is relative to the toast, so its origin is added below
    // to get a window point.
    const Rect close = older.style()->closeButtonRect(356);
    EXPECT_TRUE(toaster().handleMouseMove(older.rect().topLeft() + close.topLeft() + Point{2, 2}));
    EXPECT_TRUE(older.isCloseHovered());
    EXPECT_TRUE(toaster().handleMouseMove(actionPoint(older, 1)));
    EXPECT_FALSE(older.isCloseHovered());
    EXPECT_EQ(older.hoveredAction(), 1);
    // Entering the newer toast must also clear the hover left on the older one; at most one of
    // them shows a hovered button.
    EXPECT_TRUE(toaster().handleMouseMove(actionPoint(newer, 0)));
    EXPECT_EQ(older.hoveredAction(), -1);
    EXPECT_EQ(newer.hoveredAction(), 0);
    // A point outside both toasts is reported as not handled, yet it still has to clear the last
    // hover.
    EXPECT_FALSE(toaster().handleMouseMove(Point{5, 5}));
    EXPECT_EQ(newer.hoveredAction(), -1);
}

TEST_F(Toasts, AnActionRunsOnlyWhenReleasedOnItsOwnButtonAndDismissesFirst) {
    int ones = 0;
    // Starts at a value that no real count here can match, so the later check for 0 proves that
    // the callback wrote it.
    std::size_t toastsWhenRun = 99;
    show(4000, {{"One", [&] { ++ones; toastsWhenRun = toaster().toasts().size(); }}, {"Two", {}}});
    const Point one = actionPoint(toast(0), 0), two = actionPoint(toast(0), 1);
    EXPECT_TRUE(toaster().handleMousePress(one));
    // The release is taken because a press was pending, but it ends on another button, so neither
    // action runs and the toast stays.
    EXPECT_TRUE(toaster().handleMouseRelease(two));
    EXPECT_EQ(ones, 0);
    ASSERT_EQ(toaster().toasts().size(), 1u);
    EXPECT_TRUE(toaster().handleMousePress(one));
    EXPECT_TRUE(toaster().handleMouseRelease(one));
    EXPECT_EQ(ones, 1);
    EXPECT_EQ(toastsWhenRun, 0u);  // the toast was gone before its callback ran
    EXPECT_TRUE(toaster().toasts().empty());
    EXPECT_FALSE(toaster().handleMouseRelease(one));  // no press left

    // An empty callback still dismisses.
    show(0, {{"One", {}}, {"Two", {}}});
    const Point empty = actionPoint(toast(0), 1);
    toaster().handleMousePress(empty);
    toaster().handleMouseRelease(empty);
    EXPECT_TRUE(toaster().toasts().empty());
}

TEST_F(Toasts, AnActionThatClearsTheToasterOrClosesTheWindowIsSafe) {
    // The pressed toast is dismissed before its callback, so clear() removes the other one while
    // the release is still being handled.
    show(0, {{"Clear", [&] { toaster().clear(); }}, {"Two", {}}});
    show(0, {{"One", {}}, {"Two", {}}});
    Point clear = actionPoint(toast(0), 0);
    toaster().handleMousePress(clear);
    toaster().handleMouseRelease(clear);
    EXPECT_TRUE(toaster().toasts().empty());

    show(0, {{"Close", [&] { window.reset(); }}, {"Two", {}}});
    const Point close = actionPoint(toast(0), 0);
    Toaster& doomed = toaster();
    doomed.handleMousePress(close);
    // The callback destroys the window in the middle of this call, which must still return true to
    // its caller.
    EXPECT_TRUE(doomed.handleMouseRelease(close));
    EXPECT_EQ(window, nullptr);
}

TEST_F(Toasts, CloseButtonDismissesAndAPressOnTheBodyCountsAsClose) {
    show(0);
    show(0);
    Toast& older = toast(0);
    const std::uint64_t newerId = toast(1).id();
    const Point close = older.rect().topLeft() + older.style()->closeButtonRect(356).topLeft() + Point{4, 4};
    // 100 from the left and 5 above the bottom edge: inside the toast but on none of its buttons.
    const Point body = older.rect().topLeft() + Point{100, older.height() - 5};
    toaster().handleMousePress(body);
    // The press makes the toaster take this release even though it lands outside the toast; it
    // just dismisses nothing.
    EXPECT_TRUE(toaster().handleMouseRelease(Point{5, 5}));  // outside: nothing
    EXPECT_EQ(toaster().toasts().size(), 2u);
    toaster().handleMousePress(body);
    toaster().handleMouseRelease(close);
    ASSERT_EQ(toaster().toasts().size(), 1u);
    EXPECT_EQ(toast(0).id(), newerId);
    // 600 - 16 = 584, the bottom edge of the corner place that the older toast held.
    EXPECT_EQ(toast(0).rect().bottom, 584);  // moved into the corner
    EXPECT_FALSE(toaster().handleMousePress(Point{5, 5}));
    toaster().dismiss(12345);  // unknown: lays out, changes nothing
    EXPECT_EQ(toaster().toasts().size(), 1u);
}

TEST_F(Toasts, ArePaintedOverTheWindowNewestOnTop) {
    show(0);
    show(2000);
    auto surface = vistral::gfx::Surface::makeRaster(800, 600);
    // A green that differs from the colours checked below, so a pixel nobody painted shows up.
    surface->canvas().clear(0xff00ff00);
    window->render(surface->canvas(), Rect(0, 0, 800, 600));
    const auto style = app.theme()->toastStyle();
    const Rect older = toast(0).rect(), newer = toast(1).rect();
    EXPECT_EQ(surface->pixel(older.left + 200, older.top + older.height() / 2), style->background());
    // The clock has not moved since show(), so the bar still has its full width and covers the
    // point 100 from the left.
    EXPECT_EQ(surface->pixel(newer.left + 100, newer.bottom - 2), style->progress());  // a full countdown
    EXPECT_EQ(surface->pixel(10, 10), app.theme()->windowStyle()->background());
}

}  // namespace
