/*
 * Checks the scroll view: when bars appear, how far the content can move, and how wheel, keys, bar
 * presses and code change the offset. The offset runs from 0 to the content size minus the
 * viewport, and a shown bar takes 8 pixels from the viewport on the other axis. Some tests call
 * the view's handlers directly to read whether the event was accepted; others dispatch through the
 * window, which adds hit testing, bubbling to outer views and focus. The fixture records the
 * scroll notifications, so tests can also tell a silent change from an announced one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;

namespace {

// Content that can take the focus or not, and logs the pointer moves it gets.
class Content : public Widget {
public:
    Content(const Rect& r, bool focusable) : Widget(r), focusable_(focusable) {}
    bool acceptsFocus() const override { return focusable_; }
    void mouseMoveDefault(MouseMoveEvent& e) override { moves.push_back(e.position); }

    std::vector<Point> moves;

private:
    bool focusable_;
};

// Both members follow the latest set-up: inner points to the content made last, while scrolls
// gathers the notifications of every view made in the test.
class ScrollViewTest : public vistral::ui::testing::WindowFixture {
protected:
    // A view at (0, 0) in the window with content of the given size at (0, 0).
    ScrollView* makeView(Size view, Size content, bool focusable = false) {
        auto* v = window->addChild(std::make_unique<ScrollView>(Rect(0, 0, view.width, view.height)));
        auto c = std::make_unique<Content>(Rect(0, 0, content.width, content.height), focusable);
        // Taken before the move below empties the unique_ptr; the view owns the content from then
        // on.
        inner = c.get();
        v->setContent(std::move(c));
        // Connected after the content is set, so nothing from the set-up is recorded.
        v->onScroll().connect([this](int x, int y) { scrolls.emplace_back(x, y); });
        return v;
    }

    // Calls the handler directly, without the window's dispatch. False means the view left the
    // event unaccepted, which lets an outer view have it.
    bool wheel(ScrollView* v, double dx, double dy, Point at = {10, 10}) {
        MouseWheelEvent e(v, at, dx, dy);
        v->mouseWheelDefault(e);
        return e.accepted;
    }
    bool key(ScrollView* v, Key k, KeyModifier m = KeyModifier::None) {
        KeyPressEvent e(v, k, m, "");
        v->keyPressDefault(e);
        return e.accepted;
    }

    Content* inner = nullptr;
    std::vector<std::pair<int, int>> scrolls;
};

}  // namespace

TEST_F(ScrollViewTest, BarsViewportAndThumbsFollowTheContentSize) {
    ScrollView* v = makeView({100, 200}, {100, 300});
    EXPECT_TRUE(v->verticalBarShown());
    EXPECT_FALSE(v->horizontalBarShown());  // 100 is not more than the full width
    EXPECT_EQ(v->viewport(), Rect(0, 0, 92, 200));
    EXPECT_EQ(v->verticalBar(), Rect(92, 0, 8, 200));
    EXPECT_EQ(v->maxScrollY(), 100);
    // The choice of bars compares the content with the full width (100 against 100, no bar), but
    // the range uses the viewport that the vertical bar has narrowed: 100 - 92 = 8.
    EXPECT_EQ(v->maxScrollX(), 8);
    EXPECT_FLOAT_EQ(v->verticalThumbLength(), 200.0f * 200.0f / 300.0f);
    v->setScrollY(100);
    EXPECT_FLOAT_EQ(v->verticalThumbOffset(), 200.0f - 200.0f * 200.0f / 300.0f);  // 66.67 pixels of travel
    // No horizontal bar, yet the content moves sideways by up to 8 pixels.
    EXPECT_TRUE(key(v, Key::Right));
    EXPECT_EQ(v->scrollOffset().x, 8);
    v->setScrollX(0);
    EXPECT_TRUE(wheel(v, 1, 0));
    EXPECT_EQ(v->scrollOffset().x, 8);
}

TEST_F(ScrollViewTest, ThumbLengthHasAMinimumAndBarsNeedLargerContent) {
    ScrollView* tall = makeView({100, 100}, {50, 1000});
    EXPECT_FLOAT_EQ(tall->verticalThumbLength(), 20.0f);  // 10 raised to the minimum

    ScrollView* exact = makeView({100, 100}, {100, 100});
    EXPECT_FALSE(exact->verticalBarShown());
    EXPECT_FALSE(exact->horizontalBarShown());
    EXPECT_EQ(exact->maxScrollX(), 0);
    EXPECT_EQ(exact->maxScrollY(), 0);
    // With no room to move on either axis, wheel and keys must stay unaccepted so that a parent
    // can use them.
    EXPECT_FALSE(wheel(exact, 0, 1));
    EXPECT_FALSE(wheel(exact, 1, -1));
    for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::Home, Key::End, Key::PageUp, Key::PageDown})
        EXPECT_FALSE(key(exact, k)) << static_cast<int>(k);

    // Wider by less than the thickness: the horizontal bar takes 8 pixels of height.
    ScrollView* wide = makeView({100, 100}, {104, 96});
    EXPECT_TRUE(wide->horizontalBarShown());
    EXPECT_FALSE(wide->verticalBarShown());
    EXPECT_EQ(wide->viewport(), Rect(0, 0, 100, 92));
    // The height of 96 fits the view, so there is no vertical bar, yet it exceeds the remaining 92
    // by 4.
    EXPECT_EQ(wide->maxScrollY(), 4);
}

TEST_F(ScrollViewTest, TheWheelStepsBy40AndHandsOnAtALimit) {
    ScrollView* v = makeView({100, 100}, {100, 500});
    EXPECT_EQ(v->wheelStep(), 40);
    EXPECT_TRUE(wheel(v, 0, 1));
    EXPECT_EQ(v->scrollOffset().y, 40);
    EXPECT_TRUE(wheel(v, 0, 0.5));
    EXPECT_EQ(v->scrollOffset().y, 60);
    // -0.99 * 40 = -39.6 becomes -39, and 60 - 39 = 21.
    EXPECT_TRUE(wheel(v, 0, -0.99));  // truncated toward zero
    EXPECT_EQ(v->scrollOffset().y, 21);
    EXPECT_EQ(scrolls.back(), std::make_pair(0, 21));
    v->setScrollY(0);
    scrolls.clear();
    EXPECT_FALSE(wheel(v, 0, -1));  // at the top
    EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollViewTest, AnOuterViewScrollsWhenTheInnerOneIsAtItsLimit) {
    ScrollView* outer = makeView({100, 100}, {100, 400});
    // 92 wide, which is what the outer view has left beside its own bar.
    auto innerView = std::make_unique<ScrollView>(Rect(0, 0, 92, 100));
    ScrollView* nested = innerView.get();
    nested->setContent(std::make_unique<Content>(Rect(0, 0, 92, 200), false));
    outer->setContent(std::move(innerView));
    // The nested view is only 100 high, the same as the outer one, so without an explicit size the
    // outer view would have nothing to scroll.
    outer->setContentSize(Size{92, 400});

    EXPECT_TRUE(window->dispatchMouseWheel(Point{10, 10}, 0, 1));
    EXPECT_EQ(nested->scrollOffset().y, 40);  // the inner view first
    EXPECT_EQ(outer->scrollOffset().y, 0);
    // 200 - 100 = 100 is the inner view's limit, so the next wheel step is refused there and
    // passes to the outer view.
    nested->setScrollY(100);
    EXPECT_TRUE(window->dispatchMouseWheel(Point{10, 10}, 0, 1));
    EXPECT_EQ(nested->scrollOffset().y, 100);
    EXPECT_EQ(outer->scrollOffset().y, 40);  // the inner view was at its end
}

TEST_F(ScrollViewTest, AfterAWheelScrollTheContentUnderThePointerGetsAMove) {
    ScrollView* v = makeView({100, 100}, {92, 400});
    EXPECT_TRUE(wheel(v, 0, 1, Point{10, 20}));
    ASSERT_FALSE(inner->moves.empty());
    // The pointer stayed at y = 20 while the content went up by 40, so it is now over 20 + 40 =
    // 60. Without this move the content would go on treating the old spot as the one under the
    // pointer.
    EXPECT_EQ(inner->moves.back(), (Point{10, 60}));  // in content coordinates
    EXPECT_EQ(inner->absoluteOrigin(), (Point{0, -40}));
    EXPECT_EQ(v->mapToChild(Point{10, 20}, inner), (Point{10, 60}));
}

TEST_F(ScrollViewTest, PointerMovesReachTheContentInItsCoordinates) {
    ScrollView* v = makeView({100, 100}, {92, 400});
    v->setScrollY(30);
    window->dispatchMouseMove(Point{10, 10});
    window->dispatchMouseMove(Point{12, 14});
    // Exactly two: setScrollY gave the content no move of its own.
    ASSERT_EQ(inner->moves.size(), 2u);
    EXPECT_EQ(inner->moves.back(), (Point{12, 44}));
    Widget::dispatchMouseMove(nullptr, Point{1, 1});  // no root: nothing
}

TEST_F(ScrollViewTest, PageKeysPageByTheViewportAndIgnoreLockStates) {
    ScrollView* v = makeView({100, 100}, {92, 1000});
    EXPECT_TRUE(key(v, Key::PageDown));
    EXPECT_EQ(v->scrollOffset().y, 100);
    EXPECT_TRUE(key(v, Key::PageDown, KeyModifier::NumLock));
    EXPECT_TRUE(key(v, Key::PageDown, KeyModifier::CapsLock | KeyModifier::NumLock));
    // Three pages of 100, the viewport's height; the lock keys made no difference.
    EXPECT_EQ(v->scrollOffset().y, 300);
    EXPECT_TRUE(key(v, Key::PageUp, KeyModifier::NumLock));
    EXPECT_EQ(v->scrollOffset().y, 200);
    for (KeyModifier held : {KeyModifier::Shift, KeyModifier::Ctrl, KeyModifier::Alt, KeyModifier::Meta}) {
        EXPECT_FALSE(key(v, Key::PageDown, held));
        // Num Lock is ignored, but the modifier held with it still blocks the key.
        EXPECT_FALSE(key(v, Key::PageUp, held | KeyModifier::NumLock));
    }
    EXPECT_EQ(v->scrollOffset().y, 200);

    EXPECT_TRUE(key(v, Key::Down));
    EXPECT_EQ(v->scrollOffset().y, 240);
    EXPECT_TRUE(key(v, Key::Up));
    EXPECT_EQ(v->scrollOffset().y, 200);
    EXPECT_TRUE(key(v, Key::End));
    // The maximum is 1000 - 100 = 900.
    EXPECT_EQ(v->scrollOffset().y, 900);
    EXPECT_FALSE(key(v, Key::PageDown));  // at the end: bubbles on
    EXPECT_TRUE(key(v, Key::Home));
    EXPECT_EQ(v->scrollOffset().y, 0);
    EXPECT_FALSE(key(v, Key::Character));
}

TEST_F(ScrollViewTest, TrackPressesPageAndTheThumbDragsOverItsFreeTrack) {
    ScrollView* v = makeView({100, 200}, {92, 400}, true);
    // Thumb: 200 * 200 / 400 = 100 long, free track 100, maxY 200.
    window->dispatchMouseButtonPress(Point{96, 150}, MouseButton::Left, KeyModifier::None);  // below the thumb
    window->dispatchMouseButtonRelease(Point{96, 150}, MouseButton::Left, KeyModifier::None);
    // The thumb covers y 0 to 100, so the press at 150 pages down by the viewport's 200, straight
    // to the maximum. The thumb then covers 100 to 200, and the press at 20 pages back up.
    EXPECT_EQ(v->scrollOffset().y, 200);
    window->dispatchMouseButtonPress(Point{96, 20}, MouseButton::Left, KeyModifier::None);  // above it
    window->dispatchMouseButtonRelease(Point{96, 20}, MouseButton::Left, KeyModifier::None);
    EXPECT_EQ(v->scrollOffset().y, 0);
    EXPECT_FALSE(inner->hasFocus());

    window->dispatchMouseButtonPress(Point{96, 50}, MouseButton::Left, KeyModifier::None);  // on the thumb
    EXPECT_EQ(v->dragAxis(), ScrollView::DragAxis::Vertical);
    window->dispatchMouseMove(Point{96, 100});
    // 50 pixels of the 100 free ones are half of the range of 200.
    EXPECT_EQ(v->scrollOffset().y, 100);
    window->dispatchMouseMove(Point{96, 150});  // the whole free track: maxY
    EXPECT_EQ(v->scrollOffset().y, 200);
    window->dispatchMouseMove(Point{96, 400});  // beyond, outside the view: clamped
    EXPECT_EQ(v->scrollOffset().y, 200);
    // The drag is measured from the press at y = 50, not from the last position, so the overshoot
    // to 400 leaves no trace: 49 is one pixel above the start and clamps to 0.
    window->dispatchMouseMove(Point{96, 49});
    EXPECT_EQ(v->scrollOffset().y, 0);
    window->dispatchMouseButtonRelease(Point{96, 49}, MouseButton::Left, KeyModifier::None);
    EXPECT_EQ(v->dragAxis(), ScrollView::DragAxis::None);
    EXPECT_TRUE(inner->hasFocus());  // the drag hands the focus to the content
}

TEST_F(ScrollViewTest, HoverFollowsThePointerOverTheThumb) {
    ScrollView* v = makeView({100, 200}, {92, 400});
    window->dispatchMouseMove(Point{96, 50});
    EXPECT_TRUE(v->isVerticalThumbHovered());
    window->dispatchMouseMove(Point{96, 150});
    EXPECT_FALSE(v->isVerticalThumbHovered());
    // Puts the pointer back on the thumb first, so that leaving the view is what ends the hover.
    window->dispatchMouseMove(Point{96, 10});
    window->dispatchMouseMove(Point{150, 10});  // out of the view
    EXPECT_FALSE(v->isVerticalThumbHovered());
}

TEST_F(ScrollViewTest, ProgrammaticScrollsClampAndNotify) {
    ScrollView* v = makeView({100, 100}, {92, 300});
    v->setScrollY(500);
    EXPECT_EQ(v->scrollOffset().y, 200);
    v->setScrollY(500);  // the request differs from the clamped offset: notified again
    EXPECT_EQ(scrolls.size(), 2u);
    // Equal to the current offset, so nothing moves and nothing is announced.
    v->setScrollY(200);
    EXPECT_EQ(scrolls.size(), 2u);

    v->ensureVisible(Rect(0, 220, 10, 50));  // already inside
    EXPECT_EQ(scrolls.size(), 2u);
    v->ensureVisible(Rect(0, 20, 10, 300));  // larger than the viewport, starting above
    // The rectangle can't fit in the viewport of 100, so its top edge is brought to the top.
    EXPECT_EQ(v->scrollOffset().y, 20);
    v->ensureVisible(Rect(0, 250, 10, 10));
    // The viewport shows 20 to 120 and the rectangle ends at 260, so the view scrolls just far
    // enough to show its bottom: 260 - 100 = 160.
    EXPECT_EQ(v->scrollOffset().y, 160);
    EXPECT_EQ(scrolls.size(), 4u);

    // Shrinking clamps without a notification.
    v->setContentSize(Size{92, 150});
    // The new maximum is 150 - 100 = 50.
    EXPECT_EQ(v->scrollOffset().y, 50);
    v->setContent(nullptr);
    // A size set explicitly stays in force without content. Passing nullopt withdraws it, and with
    // nothing left to measure the offset returns to zero.
    EXPECT_EQ(v->contentSize(), (Size{92, 150}));
    v->setContentSize(std::nullopt);
    EXPECT_EQ(v->scrollOffset(), (Point{0, 0}));
    EXPECT_EQ(scrolls.size(), 4u);
    EXPECT_EQ(v->content(), nullptr);
}

TEST_F(ScrollViewTest, ResizingKeepsTheOffsetsUntilTheNextScroll) {
    ScrollView* v = makeView({100, 100}, {92, 300});
    v->setScrollY(200);
    v->setGeometry(Rect(0, 0, 100, 250));
    // The taller view lowers the maximum to 300 - 250 = 50, but resizing alone doesn't clamp; the
    // next scroll starts from 200 and does.
    EXPECT_EQ(v->scrollOffset().y, 200);
    EXPECT_TRUE(key(v, Key::Up));
    EXPECT_EQ(v->scrollOffset().y, 50);  // 160 clamped to the new maximum
}

TEST_F(ScrollViewTest, FocusAndHitTesting) {
    ScrollView* plain = makeView({100, 100}, {92, 300});
    // The content can't take the focus, so the view takes it in its place.
    EXPECT_TRUE(plain->acceptsFocus());
    EXPECT_TRUE(plain->isFocusable());
    EXPECT_EQ(plain->childAt(Point{10, 10}), inner);
    EXPECT_EQ(plain->childAt(Point{95, 10}), nullptr);  // on the bar

    ScrollView* focusing = makeView({100, 100}, {50, 50}, true);
    EXPECT_FALSE(focusing->acceptsFocus());
    EXPECT_FALSE(focusing->isFocusable());
    EXPECT_EQ(focusing->childAt(Point{80, 80}), inner);  // the whole viewport, outside the content too
    std::vector<Widget*> chain;
    focusing->collectFocusable(chain);
    // The content takes the focus itself, so the view leaves itself out of the chain and the user
    // meets one stop, not two.
    EXPECT_EQ(chain, (std::vector<Widget*>{inner}));

    ScrollView* empty = window->addChild(std::make_unique<ScrollView>(Rect(0, 0, 50, 50)));
    EXPECT_TRUE(empty->acceptsFocus());
    EXPECT_FALSE(empty->isFocusable());  // no bar
    EXPECT_EQ(empty->childAt(Point{10, 10}), nullptr);
}

TEST_F(ScrollViewTest, WithoutAStyleTheBarsStillTakeTheirRoom) {
    // Removed before the view is made, so it never gets a style. The bar thickness of 8 and the
    // minimum thumb length of 20 must therefore not depend on one.
    app.setTheme(nullptr);
    ScrollView* v = makeView({100, 100}, {92, 1000});
    EXPECT_EQ(v->style(), nullptr);
    EXPECT_EQ(v->viewport(), Rect(0, 0, 92, 100));
    EXPECT_FLOAT_EQ(v->verticalThumbLength(), 20.0f);
}
