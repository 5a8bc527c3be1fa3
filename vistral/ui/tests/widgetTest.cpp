/*
 * Tests the widget tree: coordinates, hit testing, repaint requests, layout passes, focus, and
 * what is left behind when widgets are removed or destroyed. Trees are built under the fixture's
 * 100 x 100 window, and the effects are read from the recorded native updates, from signals or
 * from the window's focus and grab state. Many tests clear the update list or a counter just
 * before the step they examine, because building the tree leaves entries of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/dragDispatcher.hpp"
#include "vistral/ui/layout.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;
using WidgetTree = vistral::ui::testing::WindowFixture;

namespace {

// Counts layout passes and places nothing.
class CountingLayout : public Layout {
public:
    // The counter belongs to the test and is held by reference, so it can be read after the widget
    // has taken over the layout.
    explicit CountingLayout(int& passes) : passes_(passes) {}
    void apply(const Rect&, Widget* const*, std::size_t) override { ++passes_; }

private:
    int& passes_;
};

}  // namespace

TEST_F(WidgetTree, AbsoluteOriginsFollowMovesOfAncestors) {
    Widget* panel = add(window.get(), Rect(10, 10, 50, 50));
    Widget* leaf = add(panel, Rect(5, 5, 10, 10));
    EXPECT_EQ(leaf->window(), window.get());
    // Origins add up along the parents: 10 + 5 = 15. After the panel moves to x = 20 the leaf is
    // at 25, while its own rect, relative to the panel, stays the same.
    EXPECT_EQ(leaf->absoluteOrigin(), (Point{15, 15}));
    panel->move({20, 10});
    EXPECT_EQ(leaf->absoluteOrigin(), (Point{25, 15}));
    EXPECT_EQ(leaf->rect(), Rect(5, 5, 10, 10));
    EXPECT_EQ(window->descendantAt({26, 16}), leaf);
    // Where no child is hit the window itself is the answer, not null.
    EXPECT_EQ(window->descendantAt({90, 90}), window.get());
}

TEST_F(WidgetTree, SubtreeBuiltDetachedIsAttachedInOneWalk) {
    auto panel = std::make_unique<Widget>(Rect(10, 20, 50, 50));
    Widget* leaf = panel->addChild(std::make_unique<Widget>(Rect(1, 2, 5, 5)));
    // A subtree without a window can be built freely; adding its root must then set the window and
    // the origin on every level, here (10 + 1, 20 + 2).
    EXPECT_EQ(leaf->window(), nullptr);
    window->addChild(std::move(panel));
    EXPECT_EQ(leaf->window(), window.get());
    EXPECT_EQ(leaf->absoluteOrigin(), (Point{11, 22}));
}

TEST_F(WidgetTree, HitTestingPrefersLaterVisibleChildrenAndExcludesEdges) {
    Widget* parent = add(window.get(), Rect(0, 0, 50, 50));
    Widget* first = add(parent, Rect(0, 0, 20, 20));
    Widget* second = add(parent, Rect(10, 10, 20, 20));
    Widget* outside = add(parent, Rect(50, 0, 10, 10));
    // Both siblings cover (15, 15); the one added later is on top. Hiding it uncovers the first.
    EXPECT_EQ(parent->childAt({15, 15}), second);
    second->setVisible(false);
    EXPECT_EQ(parent->childAt({15, 15}), first);
    EXPECT_EQ(parent->childAt({20, 5}), nullptr);  // right edge of `first`
    EXPECT_EQ(parent->childAt({55, 5}), nullptr);  // lies wholly outside the parent
    (void)outside;
}

TEST_F(WidgetTree, SetGeometryReportsMoveBeforeResizeAndRepaintsUnion) {
    Widget* w = add(window.get(), Rect(10, 10, 10, 10));
    std::vector<std::string> log;
    w->positionChanged().connect([&](PositionChangedEvent& e) {
        log.push_back("move " + std::to_string(e.newPosition.x));
    });
    w->sizeChanged().connect([&](SizeChangedEvent& e) { log.push_back("size " + std::to_string(e.newSize.width)); });
    updates().clear();
    // Setting the same geometry must raise no event and ask for no repaint.
    w->setGeometry(Rect(10, 10, 10, 10));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(updates().empty());

    w->setGeometry(Rect(30, 10, 10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"move 30"}));
    ASSERT_EQ(updates().size(), 1u);
    // One request covers the old place, x 10 to 20, and the new one, x 30 to 40, so the vacated
    // pixels are repainted as well.
    EXPECT_EQ(updates()[0], Rect::fromEdges(10, 10, 40, 20));

    log.clear();
    // Both position and size change here, and listeners must hear of the move first.
    w->setGeometry(Rect(0, 0, 20, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"move 0", "size 20"}));
}

TEST_F(WidgetTree, RepaintRequestsAreClippedToTheWindow) {
    Widget* corner = add(window.get(), Rect(90, 90, 20, 20));
    updates().clear();
    corner->update();
    window->update(Rect::fromEdges(-10, -10, 5, 5));
    // Starts at x = 100, the first column outside the window, so nothing is left after clipping
    // and no third request is recorded.
    window->update(Rect::fromEdges(100, 0, 120, 10));
    ASSERT_EQ(updates().size(), 2u);
    // The widget reaches to 110 on both axes; the 10 x 10 part inside the window is what remains.
    EXPECT_EQ(updates()[0], Rect(90, 90, 10, 10));
    EXPECT_EQ(updates()[1], Rect(0, 0, 5, 5));
}

TEST_F(WidgetTree, RepaintRequestTestsOnlyTheWidgetsOwnVisibility) {
    Widget* parent = add(window.get(), Rect(0, 0, 50, 50));
    Widget* child = add(parent, Rect(5, 5, 10, 10));
    parent->setVisible(false);
    updates().clear();
    // The request goes out although the parent is hidden, shifted by the child's offset: 5 + 1 =
    // 6.
    child->update(Rect(1, 1, 2, 2));
    ASSERT_EQ(updates().size(), 1u);
    EXPECT_EQ(updates()[0], Rect(6, 6, 2, 2));
    child->setVisible(false);
    updates().clear();
    child->update();
    EXPECT_TRUE(updates().empty());
}

TEST_F(WidgetTree, HidingRepaintsAndRelayoutsTheParentOnce) {
    int passes = 0;
    Widget* parent = add(window.get(), Rect(0, 0, 50, 50));
    parent->setLayout(std::make_unique<CountingLayout>(passes));
    Widget* child = add(parent, Rect(0, 0, 10, 10));
    int events = 0;
    child->visibilityChanged().connect([&](VisibilityChangedEvent&) { ++events; });
    // Building the tree may already have run passes, so counting starts here.
    passes = 0;
    updates().clear();
    // The child is visible from the start, so this changes nothing and must raise no event.
    child->setVisible(true);
    EXPECT_EQ(events, 0);
    child->setVisible(false);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(passes, 1);
    ASSERT_FALSE(updates().empty());
    // The request made last is for the parent's whole area, not just the 10 x 10 that the child
    // leaves.
    EXPECT_EQ(updates().back(), Rect(0, 0, 50, 50));
}

TEST_F(WidgetTree, SuspendedLayoutRunsOnePassOnResume) {
    int passes = 0;
    Widget* parent = add(window.get(), Rect(0, 0, 50, 50));
    parent->setLayout(std::make_unique<CountingLayout>(passes));
    passes = 0;
    parent->setLayoutSuspended(true);
    // Each add would ask for a layout pass; while suspended the requests fold into one that runs
    // on resume.
    for (int i = 0; i < 3; ++i) add(parent, Rect(0, 0, 5, 5));
    EXPECT_EQ(passes, 0);
    parent->setLayoutSuspended(false);
    EXPECT_EQ(passes, 1);
    // Nothing changed while suspended this time, so resuming must not run a pass.
    parent->setLayoutSuspended(true);
    parent->setLayoutSuspended(false);
    EXPECT_EQ(passes, 1);
}

TEST_F(WidgetTree, FocusNeedsAVisibleChainAndMovesBetweenWidgets) {
    Widget* panel = add(window.get(), Rect(0, 0, 50, 50));
    Control* a = add<Control>(panel, Rect(0, 0, 10, 10));
    Control* b = add<Control>(window.get(), Rect(60, 0, 10, 10));
    a->setFocused(true);
    EXPECT_TRUE(a->hasFocus());
    b->setFocused(true);
    EXPECT_FALSE(a->hasFocus());
    EXPECT_EQ(window->focusedWidget(), b);

    // The control `a` is still visible itself, but its hidden parent makes it unfit for focus. The
    // attempt must leave the focus on `b` and repaint nothing.
    panel->setVisible(false);
    updates().clear();
    a->setFocused(true);
    EXPECT_EQ(window->focusedWidget(), b);
    EXPECT_TRUE(updates().empty());

    // Without a window there is nobody to hold the focus, so the request has no effect.
    Control detached;
    detached.setFocused(true);
    EXPECT_FALSE(detached.hasFocus());
}

TEST_F(WidgetTree, RemovingASubtreeWithTheFocusClearsIt) {
    Widget* outer = add(window.get(), Rect(0, 0, 50, 50));
    Widget* inner = add(outer, Rect(0, 0, 40, 40));
    Control* field = add<Control>(inner, Rect(0, 0, 10, 10));
    field->setFocused(true);
    // The focused control is two levels below the children being removed, so the check has to
    // cover whole subtrees.
    outer->clearChildren();
    EXPECT_EQ(window->focusedWidget(), nullptr);

    Widget* box = add(window.get(), Rect(0, 0, 50, 50));
    Control* other = add<Control>(box, Rect(0, 0, 10, 10));
    other->setFocused(true);
    // takeChild() hands the widget over alive, unlike removeChild(), so `other` can still be
    // examined afterwards.
    std::unique_ptr<Widget> taken = window->takeChild(box);
    EXPECT_EQ(window->focusedWidget(), nullptr);
    EXPECT_EQ(other->window(), nullptr);  // the whole subtree left the window
}

TEST_F(WidgetTree, DestroyingAWidgetClearsFocusGrabberAndHover) {
    Widget* parent = add(window.get(), Rect(0, 0, 50, 50));
    Control* c = add<Control>(parent, Rect(0, 0, 10, 10));
    // The press makes the control both the focused widget and the parent's mouse grabber; the move
    // then makes it the hovered child. Each of these is a pointer that must be dropped with the
    // widget.
    window->dispatchMouseButtonPress({5, 5}, MouseButton::Left, KeyModifier::None);
    window->dispatchMouseMove({6, 6});
    EXPECT_EQ(parent->grabberChild(), c);
    EXPECT_TRUE(c->hasFocus());
    parent->removeChild(c);
    EXPECT_EQ(parent->grabberChild(), nullptr);
    EXPECT_EQ(parent->hoveredChild(), nullptr);
    EXPECT_EQ(window->focusedWidget(), nullptr);
}

TEST_F(WidgetTree, FocusLinksToADestroyedWidgetAreCleared) {
    Control* a = add<Control>(window.get(), Rect(0, 0, 10, 10));
    Control* b = add<Control>(window.get(), Rect(20, 0, 10, 10));
    Control* c = add<Control>(window.get(), Rect(40, 0, 10, 10));
    // `b` is the target of two links and the source of one, so its removal has to clean up in both
    // directions.
    a->setNextFocus(b);
    c->setPreviousFocus(b);
    b->setNextFocus(c);
    window->removeChild(b);
    EXPECT_EQ(a->nextFocus(), nullptr);
    EXPECT_EQ(c->previousFocus(), nullptr);
    // Tab from `a` now falls back to the chain instead of following a freed link.
    a->setFocused(true);
    native().callbacks.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_EQ(window->focusedWidget(), c);
    // The link source going away unregisters it from its target.
    c->setNextFocus(a);
    // The source goes first. If `a` still remembered `c` as linking to it, destroying `a` next
    // would touch a freed widget.
    window->removeChild(c);
    window->removeChild(a);
}

TEST_F(WidgetTree, HidingTheFocusedWidgetMovesTheFocusOn) {
    Control* a = add<Control>(window.get(), Rect(0, 0, 10, 10));
    Widget* panel = add(window.get(), Rect(20, 0, 30, 30));
    Control* b = add<Control>(panel, Rect(0, 0, 10, 10));
    Control* c = add<Control>(window.get(), Rect(60, 0, 10, 10));
    b->setFocused(true);
    // Hides the parent of the focused control, not the control. The focus goes to `c`, the next
    // focusable widget in tree order.
    panel->setVisible(false);
    EXPECT_EQ(window->focusedWidget(), c);
    int keys = 0;
    b->keyPressed().connect([&](KeyPressEvent&) { ++keys; });
    // A key sent after the hiding must not reach the control that lost the focus.
    native().callbacks.onKeyPress(Key::Character, KeyModifier::None, "x");
    EXPECT_EQ(keys, 0);
    c->setVisible(false);
    EXPECT_EQ(window->focusedWidget(), a);  // wraps around
    a->setVisible(false);
    EXPECT_EQ(window->focusedWidget(), nullptr);  // nothing focusable is left
}

TEST_F(WidgetTree, DetachedSubtreeNeverReachesADestroyedWindow) {
    Widget* panel = add(window.get(), Rect(0, 0, 50, 50));
    Widget* leaf = add(panel, Rect(0, 0, 10, 10));
    std::unique_ptr<Widget> taken = window->takeChild(panel);
    // The subtree is held by `taken` and outlives the window. The calls below would reach freed
    // memory if the leaf still pointed at it.
    window.reset();
    leaf->update();
    leaf->setFocused(true);
    EXPECT_EQ(leaf->window(), nullptr);
}

TEST_F(WidgetTree, WindowTeardownWithFocusedChildrenAndDropTarget) {
    Widget* panel = add(window.get(), Rect(0, 0, 50, 50));
    Control* field = add<Control>(panel, Rect(0, 0, 10, 10));
    panel->setAcceptsDrops(true);
    field->setFocused(true);
    // Makes the panel the current drop target, so the teardown meets a live focus and a live drag
    // at once.
    native().callbacks.onDragEnter({5, 5}, {"text/plain"}, DropAction::Copy);
    ASSERT_EQ(window->dragDispatcher()->currentTarget(), panel);
    // Destruction must not read members that are already gone (checked by the sanitizers).
    window.reset();
    // Destroying the window must also take it off the application's list.
    EXPECT_TRUE(app.windows().empty());
}

TEST_F(WidgetTree, CollectFocusableSkipsHiddenSubtrees) {
    Widget* panel = add(window.get(), Rect(0, 0, 50, 50));
    Control* a = add<Control>(panel, Rect(0, 0, 10, 10));
    Widget* hidden = add(panel, Rect(0, 0, 10, 10));
    add<Control>(hidden, Rect(0, 0, 5, 5));
    hidden->setVisible(false);
    Widget* plain = add(window.get(), Rect(60, 0, 10, 10));
    // A plain widget joins the focus chain once its focus policy is set; the Control objects here
    // join without that call.
    plain->setFocusPolicy(true);
    std::vector<Widget*> list;
    window->collectFocusable(list);
    // The result is in tree order. The control inside `hidden` is missing because its parent is
    // hidden, though it was not hidden itself.
    EXPECT_EQ(list, (std::vector<Widget*>{a, plain}));
}
