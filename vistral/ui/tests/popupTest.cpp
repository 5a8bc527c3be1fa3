/*
 * Checks where a popup is placed and how it enters and leaves its window. A popup built with an
 * anchor is attached to the anchor's window from the start, while one without an anchor gets a
 * window only when it is opened. Opening puts it in the window's list; closing or destroying it
 * takes it out again. Popups passed to openPopup stay owned by the test, whereas addPopup hands
 * ownership to the window, which destroys them in a separate later step.
 */
#include <gtest/gtest.h>

#include <memory>

#include "vistral/ui/popup.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;
using Popups = vistral::ui::testing::WindowFixture;
using Placement = Popup::Placement;

TEST_F(Popups, PlacementsAgainstTheAnchorInWindowCoordinates) {
    Widget* panel = add(window.get(), Rect(5, 5, 80, 80));
    Widget* anchor = add(panel, Rect(20, 30, 40, 10));  // window origin (25, 35)
    struct Case {
        Placement placement;
        Point expected;
    };
    // With the anchor at (25, 35), sized 40 by 10, and a popup of 50 by 20: below is 35 + 10 = 45,
    // right-aligned 25 + 40 - 50 = 15, above 35 - 20 = 15, left 25 - 50 = -25 and right 25 + 40 =
    // 65. Centring ignores the anchor. The last entry is a value none of the named placements here
    // has, and it lands at the origin.
    const Case cases[] = {
        {Placement::BelowLeft, {25, 45}},
        {Placement::BelowRight, {15, 45}},  // wider than the anchor: starts left of it
        {Placement::Above, {25, 15}},
        {Placement::LeftOf, {-25, 35}},
        {Placement::RightOf, {65, 35}},
        {Placement::Centered, {25, 40}},
        {static_cast<Placement>(6), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.placement));
        Popup popup(anchor, 50, 20);
        Widget* inner = add(&popup, Rect(3, 4, 5, 5));
        // The popup isn't open yet; it finds the window through its anchor.
        ASSERT_EQ(popup.window(), window.get());
        popup.reposition(c.placement);
        EXPECT_EQ(popup.rect(), Rect(c.expected, Size{50, 20}));
        EXPECT_EQ(popup.absoluteOrigin(), c.expected);
        // The child was added before the move, so its origin must be worked out from the popup's
        // current place.
        EXPECT_EQ(inner->absoluteOrigin(), (c.expected + Point{3, 4}));
    }
}

TEST_F(Popups, CentredTruncatesAndNeedsNoAnchor) {
    // Declared before the popups, so it is destroyed after them: both are still open at the end
    // and have to leave a window that still exists.
    Window wide(Rect(0, 0, 101, 61), "wide");
    Popup narrow(nullptr, 50, 20);
    Popup broad(nullptr, 120, 20);
    EXPECT_EQ(narrow.window(), nullptr);
    narrow.reposition(Placement::Centered);  // no window yet: stays
    EXPECT_EQ(narrow.rect(), Rect(0, 0, 50, 20));
    wide.openPopup(&narrow);
    wide.openPopup(&broad);
    narrow.reposition(Placement::Centered);
    broad.reposition(Placement::Centered);
    // (101 - 50) / 2 = 25.5 and (61 - 20) / 2 = 20.5 both lose their fraction.
    EXPECT_EQ(narrow.rect().topLeft(), (Point{25, 20}));
    // (101 - 120) / 2 = -9.5 becomes -9: truncated toward zero, not rounded down to -10.
    EXPECT_EQ(broad.rect().topLeft(), (Point{-9, 20}));
    // Anchor placements need an anchor.
    narrow.reposition(Placement::BelowLeft);
    EXPECT_EQ(narrow.rect().topLeft(), (Point{25, 20}));
}

TEST_F(Popups, PlacementIsNotClampedToTheWindow) {
    Widget* bottomRight = add(window.get(), Rect(80, 90, 20, 10));
    Popup popup(bottomRight, 50, 30);
    popup.reposition(Placement::BelowLeft);
    EXPECT_EQ(popup.rect(), Rect(80, 100, 50, 30));  // past the bottom edge, cut off when painted
    popup.reposition(Placement::RightOf);
    EXPECT_EQ(popup.rect(), Rect(100, 90, 50, 30));
    Widget* topLeft = add(window.get(), Rect(0, 0, 10, 10));
    Popup above(topLeft, 40, 25);
    above.reposition(Placement::Above);
    EXPECT_EQ(above.rect(), Rect(0, -25, 40, 25));
    above.reposition(Placement::LeftOf);
    EXPECT_EQ(above.rect(), Rect(-40, 0, 40, 25));
}

TEST_F(Popups, RepositionRepaintsOldAndNewPlaceOnlyWhenVisibleAndMoved) {
    Widget* anchor = add(window.get(), Rect(10, 10, 20, 10));
    Popup popup(anchor, 30, 20);
    // Drops the repaints asked for during the set-up, so that the list shows only what reposition
    // adds.
    updates().clear();
    popup.reposition(Placement::BelowLeft);  // not open, so not visible: moves silently
    EXPECT_EQ(popup.rect(), Rect(10, 20, 30, 20));
    EXPECT_TRUE(updates().empty());

    window->openPopup(&popup);
    updates().clear();
    popup.reposition(Placement::BelowLeft);  // already there
    EXPECT_TRUE(updates().empty());
    popup.reposition(Placement::RightOf);
    ASSERT_EQ(updates().size(), 1u);
    // One request covers both places: the old one spans (10, 20) to (40, 40), the new one (30, 10)
    // to (60, 30), and their union runs from (10, 10) to (60, 40).
    EXPECT_EQ(updates()[0], Rect::fromEdges(10, 10, 60, 40));
    popup.close();
}

TEST_F(Popups, AnchoredPopupIsRemovedOnceOnClose) {
    Widget* anchor = add(window.get(), Rect(10, 10, 20, 10));
    Popup popup(anchor, 30, 20);
    EXPECT_TRUE(popup.isAttached());
    window->openPopup(&popup);
    popup.close();
    EXPECT_TRUE(window->popups().empty());
    // Closing also undoes the attachment that the anchor gave at construction.
    EXPECT_FALSE(popup.isAttached());
    updates().clear();
    popup.close();  // the second close changes nothing in the window
    EXPECT_TRUE(updates().empty());
}

TEST_F(Popups, PopupWithoutAnchorLeavesItsWindowOnCloseAndOnDestruction) {
    Popup loose(nullptr, 30, 20);
    EXPECT_FALSE(loose.isAttached());
    window->openPopup(&loose);
    ASSERT_EQ(window->popups().size(), 1u);
    loose.close();
    EXPECT_TRUE(window->popups().empty());
    EXPECT_EQ(loose.window(), nullptr);

    // Destroyed while open: the window keeps no pointer to it.
    auto doomed = std::make_unique<Popup>(nullptr, 10, 10);
    window->openPopup(doomed.get());
    doomed.reset();
    EXPECT_TRUE(window->popups().empty());
}

// Made for an anchor and never opened, the popup outlives the anchor's window: the window's end
// detaches it, so the popup's own end reaches no window.
TEST_F(Popups, ANeverOpenedAnchoredPopupOutlivesItsWindow) {
    Widget* anchor = add(window.get(), Rect(10, 10, 20, 10));
    auto popup = std::make_unique<Popup>(anchor, 30, 20);
    auto early = std::make_unique<Popup>(anchor, 30, 20);
    EXPECT_TRUE(popup->isAttached());
    early.reset();  // gone first: the window forgets it
    window.reset();
    EXPECT_FALSE(popup->isAttached());
    EXPECT_EQ(popup->window(), nullptr);
    popup->close();
    popup.reset();
}

TEST_F(Popups, AReopenedPopupIsRemovedAgainBeforeItIsDestroyed) {
    Widget* anchor = add(window.get(), Rect(0, 0, 10, 10));
    auto popup = std::make_unique<Popup>(anchor, 10, 10);
    window->openPopup(popup.get());
    popup->close();
    // The first close detached the popup, so opening has to attach it anew; the destructor must
    // then remove it even though it was removed once before.
    window->openPopup(popup.get());
    ASSERT_EQ(window->popups().size(), 1u);
    popup.reset();
    EXPECT_TRUE(window->popups().empty());
}

TEST_F(Popups, OwnedPopupClosedByItsWindowIsDestroyedLater) {
    bool destroyed = false;
    // Reports its own destruction through a borrowed flag, which has to outlive the popup.
    class Tracked : public Popup {
    public:
        Tracked(Widget* anchor, bool* flag) : Popup(anchor, 10, 10), flag_(flag) {}
        ~Tracked() override { *flag_ = true; }

    private:
        bool* flag_;
    };
    window->addPopup(std::make_unique<Tracked>(nullptr, &destroyed));
    ASSERT_EQ(window->popups().size(), 1u);
    window->closeAllPopups();
    EXPECT_TRUE(window->popups().empty());
    EXPECT_FALSE(destroyed);  // deferred, so a popup may close itself from its own handler
    // Carries out the deferred destruction at once, so the test needs no event loop.
    window->destroyOwnedPopups();
    EXPECT_TRUE(destroyed);
}
