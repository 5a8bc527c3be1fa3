/*
 * Feeds mouse, wheel, key and drag input into the dispatch methods and checks which widgets
 * receive it, in what order and in whose coordinates. Positions enter in window coordinates and
 * lose each widget's offset on the way down; while a button is held, the pressed widget keeps
 * receiving the moves. Results are read from default handlers writing to one log, from slots and
 * from the recording native window. The later tests have slots that destroy the menu, the widget
 * or the whole window in the middle of a delivery, which then has to stop without using what is
 * gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vistral/ui/dragDispatcher.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;
using Dispatch = vistral::ui::testing::WindowFixture;

namespace {

// Logs every mouse event it gets, with its name and the position in its own coordinates.
class Probe : public Widget {
public:
    // The log is borrowed and shared by the probes of a test, so one list shows the order of
    // events across widgets.
    Probe(const Rect& r, std::string name, std::vector<std::string>* log) : Widget(r), name_(std::move(name)), log_(log) {}

    void mouseButtonPressDefault(MouseButtonPressEvent& e) override { record("press", e.position); }
    void mouseButtonReleaseDefault(MouseButtonReleaseEvent& e) override { record("release", e.position); }
    void mouseMoveDefault(MouseMoveEvent& e) override { record("move", e.position); }
    void mouseEnterDefault(MouseEnterEvent&) override { log_->push_back(name_ + " enter"); }
    void mouseLeaveDefault(MouseLeaveEvent&) override { log_->push_back(name_ + " leave"); }
    void keyPressDefault(KeyPressEvent&) override { log_->push_back(name_ + " key"); }

private:
    // The position is already local to the widget: a press at 25,25 in the window, on a button
    // whose corner is at 20,20, is logged as "button press 5,5".
    void record(const char* what, const Point& p) {
        log_->push_back(name_ + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    std::string name_;
    std::vector<std::string>* log_;
};

}  // namespace

TEST_F(Dispatch, KeyBubblesToTheRootAsFreshEventsUntilAccepted) {
    std::vector<std::string> log;
    auto* outer = window->addChild(std::make_unique<Probe>(Rect(0, 0, 50, 50), "outer", &log));
    auto* inner = outer->addChild(std::make_unique<Probe>(Rect(0, 0, 20, 20), "inner", &log));
    std::vector<Event*> seen;
    inner->keyPressed().connect([&](KeyPressEvent& e) { seen.push_back(&e); });
    // The parent's event names the parent as its widget and starts out unaccepted, so a slot can't
    // mistake it for the child's.
    outer->keyPressed().connect([&](KeyPressEvent& e) {
        EXPECT_FALSE(e.accepted);
        EXPECT_EQ(e.widget, outer);
    });
    // Slots run first and the default handler after them, at each level. Nobody accepts here, so
    // both default handlers log and the result is false.
    EXPECT_FALSE(Widget::dispatchKeyPress(inner, Key::Character, KeyModifier::None, "a"));
    EXPECT_EQ(log, (std::vector<std::string>{"inner key", "outer key"}));

    log.clear();
    inner->keyPressed().connect([](KeyPressEvent& e) { e.accepted = true; });
    EXPECT_TRUE(Widget::dispatchKeyPress(inner, Key::Enter, KeyModifier::None, ""));
    // Accepting in a slot skips the widget's own default handler too, not just the parents, so the
    // log is empty rather than holding "inner key".
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Widget::dispatchKeyPress(nullptr, Key::Enter, KeyModifier::None, ""));
}

TEST_F(Dispatch, PressMoveReleaseIsCapturedByThePressedChild) {
    std::vector<std::string> log;
    auto* panel = window->addChild(std::make_unique<Probe>(Rect(10, 10, 50, 50), "panel", &log));
    auto* button = panel->addChild(std::make_unique<Probe>(Rect(10, 10, 10, 10), "button", &log));
    // The panel starts at 10,10 and the button 10,10 inside it, so the button covers 20 to 30 in
    // the window and this point is 5,5 within it.
    window->dispatchMouseEnter({25, 25});
    window->dispatchMouseButtonPress({25, 25}, MouseButton::Left, KeyModifier::Shift);
    // Hover and capture are separate: the pointer has left both widgets, so both get a leave,
    // innermost first, yet the move still goes to the pressed button, as 80 - 20 = 60.
    window->dispatchMouseMove({80, 80});   // outside the whole tree
    window->dispatchMouseMove({26, 26});   // back over the button
    // The release goes to the button as 90 - 20 = 70, and only then do the leaves follow, because
    // the capture ends with it.
    window->dispatchMouseButtonRelease({90, 90}, MouseButton::Left, KeyModifier::None);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "panel enter", "button enter", "button press 5,5", "button leave", "panel leave",
                       "button move 60,60", "panel enter", "button enter", "button move 6,6", "button release 70,70",
                       "button leave", "panel leave"}));
    // Each level holds its own grabber on the path to the pressed widget, so both the window's and
    // the panel's have to be cleared.
    EXPECT_EQ(window->grabberChild(), nullptr);
    EXPECT_EQ(panel->grabberChild(), nullptr);
    EXPECT_FALSE(button->isPressed());
}

TEST_F(Dispatch, HoverSendsLeaveBeforeEnterAndLeaveRunsInnermostFirst) {
    std::vector<std::string> log;
    auto* a = window->addChild(std::make_unique<Probe>(Rect(0, 0, 40, 40), "a", &log));
    a->addChild(std::make_unique<Probe>(Rect(0, 0, 10, 10), "a1", &log));
    window->addChild(std::make_unique<Probe>(Rect(50, 0, 40, 40), "b", &log));
    window->dispatchMouseMove({5, 5});
    // Leaving one branch for another first closes the old one from the inside out, a1 then a,
    // before b is entered. The move itself reaches b as 60 - 50 = 10.
    window->dispatchMouseMove({60, 5});
    window->dispatchMouseLeave({60, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a1 enter", "a1 move 5,5", "a1 leave", "a leave", "b enter",
                                             "b move 10,5", "b leave"}));
}

TEST_F(Dispatch, PressFocusesAcceptingWidgetsAndBackgroundPressClearsFocus) {
    Control* field = add<Control>(window.get(), Rect(0, 0, 10, 10));
    Widget* label = add(window.get(), Rect(20, 0, 10, 10));
    bool focusedBeforePress = false;
    // Focus moves before the press signal is emitted, so a slot can rely on the widget having it.
    field->mouseButtonPressed().connect([&](MouseButtonPressEvent&) { focusedBeforePress = field->hasFocus(); });
    window->dispatchMouseButtonPress({5, 5}, MouseButton::Left, KeyModifier::None);
    window->dispatchMouseButtonRelease({5, 5}, MouseButton::Left, KeyModifier::None);
    EXPECT_TRUE(focusedBeforePress);
    // A press on a child that takes no focus leaves the field focused; only a press that hits no
    // child, as the one at 80,80 below, clears the focus.
    window->dispatchMouseButtonPress({25, 5}, MouseButton::Left, KeyModifier::None);  // leaf without focus
    window->dispatchMouseButtonRelease({25, 5}, MouseButton::Left, KeyModifier::None);
    EXPECT_TRUE(field->hasFocus());
    window->dispatchMouseButtonPress({80, 80}, MouseButton::Left, KeyModifier::None);  // background
    EXPECT_EQ(window->focusedWidget(), nullptr);
    (void)label;
}

TEST_F(Dispatch, WheelBubblesUntilAccepted) {
    Widget* outer = add(window.get(), Rect(0, 0, 50, 50));
    Widget* inner = add(outer, Rect(0, 0, 20, 20));
    int innerSeen = 0;
    inner->mouseWheeled().connect([&](MouseWheelEvent&) { ++innerSeen; });
    EXPECT_FALSE(window->dispatchMouseWheel({5, 5}, 0, 1));
    outer->mouseWheeled().connect([](MouseWheelEvent& e) { e.accepted = true; });
    EXPECT_TRUE(window->dispatchMouseWheel({5, 5}, 0, 1));
    // The inner widget is asked first both times, whether or not its parent accepts afterwards.
    EXPECT_EQ(innerSeen, 2);
}

TEST_F(Dispatch, DragStartsOnlyPastTheThresholdAndWithData) {
    Widget* source = add(window.get(), Rect(0, 0, 50, 50));
    source->setDragEnabled(true);
    int starts = 0;
    int moves = 0;
    bool giveData = false;
    source->mouseMoved().connect([&](MouseMoveEvent&) { ++moves; });
    source->dragStarted().connect([&](DragStartEvent& e) {
        ++starts;
        EXPECT_EQ(e.allowedActions, DropAction::Copy | DropAction::Move);
        if (giveData) e.data.setData("text/plain", {'h', 'i'});
    });
    window->dispatchMouseButtonPress({10, 10}, MouseButton::Left, KeyModifier::None);
    // Distances are compared squared: 3 × 3 + 4 × 4 = 25 is still a plain move, while the next
    // one, 4 × 4 + 4 × 4 = 32, starts a drag.
    window->dispatchMouseMove({13, 14});  // squared distance 25: not yet
    EXPECT_EQ(starts, 0);
    window->dispatchMouseMove({14, 14});  // 32: starts, but no data
    // Far past the threshold, but the one attempt for this press has been used up, even though it
    // came to nothing for lack of data.
    window->dispatchMouseMove({30, 30});  // no second start before the next press
    EXPECT_EQ(starts, 1);
    // All three moves arrive as move events, including the one that tried to start the drag.
    EXPECT_EQ(moves, 3);
    // The empty check comes first because back() must not be called on an empty vector.
    EXPECT_TRUE(native().calls.empty() || native().calls.back() != "startDrag");
    window->dispatchMouseButtonRelease({30, 30}, MouseButton::Left, KeyModifier::None);

    giveData = true;
    // A new press allows a new attempt; this time the slot supplies data and the native drag
    // begins.
    window->dispatchMouseButtonPress({10, 10}, MouseButton::Left, KeyModifier::None);
    window->dispatchMouseMove({14, 14});
    ASSERT_FALSE(native().calls.empty());
    EXPECT_EQ(native().calls.back(), "startDrag");
    EXPECT_EQ(native().dragData.data("text/plain").size(), 2u);
    // Starting the native drag ends the press and the capture, although no release was dispatched.
    EXPECT_FALSE(source->isPressed());
    EXPECT_EQ(window->grabberChild(), nullptr);
    EXPECT_EQ(window->dragDispatcher()->outgoingData().size(), 1u);
}

TEST_F(Dispatch, RightPressOpensTheContextMenuWithoutAPressEvent) {
    Widget* panel = add(window.get(), Rect(10, 10, 50, 50));
    Widget* w = add(panel, Rect(5, 5, 20, 20));
    auto menu = std::make_unique<Menu>();
    menu->addAction("Copy", [] {});
    w->setContextMenu(std::move(menu));
    int presses = 0;
    int aboutToShow = 0;
    w->mouseButtonPressed().connect([&](MouseButtonPressEvent&) { ++presses; });
    w->contextMenuAboutToShow().connect([&] { ++aboutToShow; });
    // In the window, w begins at 10 + 5 = 15, so the press is at 5,5 inside it. The popup belongs
    // to the window, so its corner must be mapped back to 20,20.
    window->dispatchMouseButtonPress({20, 20}, MouseButton::Right, KeyModifier::None);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(aboutToShow, 1);
    ASSERT_EQ(window->popups().size(), 1u);
    EXPECT_EQ(window->popups()[0]->rect().topLeft(), (Point{20, 20}));

    // A widget outside any window has nowhere to put a popup; both calls only have to return.
    Widget detached;
    detached.setContextMenu(std::make_unique<Menu>());
    detached.dispatchMouseButtonPress({1, 1}, MouseButton::Right, KeyModifier::None);
    detached.showContextMenu({1, 1});
}

TEST_F(Dispatch, ContextMenuSlotThatRemovesTheMenuOrTheWidget) {
    Widget* w = add(window.get(), Rect(0, 0, 20, 20));
    w->setContextMenu(std::make_unique<Menu>());
    // The slot takes the menu away between the announcement and the opening, so a menu pointer
    // fetched before the signal would be stale after it.
    w->contextMenuAboutToShow().connect([w] { w->setContextMenu(nullptr); });
    window->dispatchMouseButtonPress({5, 5}, MouseButton::Right, KeyModifier::None);
    window->dispatchMouseButtonRelease({5, 5}, MouseButton::Right, KeyModifier::None);
    EXPECT_TRUE(window->popups().empty());

    Widget* doomed = add(window.get(), Rect(30, 0, 20, 20));
    doomed->setContextMenu(std::make_unique<Menu>());
    // Here the widget itself goes, so nothing of it may be read once the signal returns.
    doomed->contextMenuAboutToShow().connect([this, doomed] { window->removeChild(doomed); });
    window->dispatchMouseButtonPress({35, 5}, MouseButton::Right, KeyModifier::None);
    EXPECT_TRUE(window->popups().empty());
    // Only the widget from the first half is left.
    EXPECT_EQ(window->children().size(), 1u);
}

namespace {

// One row of the table below. The first function attaches the destroying slot to the target, the
// second knows only the window and reaches the target through dispatching, so one loop can run
// every kind of input.
struct DestroyCase {
    const char* name;
    std::function<void(Widget*, std::function<void()>)> connect;  // arranges the destroying slot
    std::function<void(Window&)> drive;                              // delivers the input
};

}  // namespace

TEST_F(Dispatch, HandlerDestroyingItsWidgetStopsEachKindOfDelivery) {
    // Lies inside the target, which covers 10 to 30 in the window.
    const Point at{15, 15};
    // The slots capture kill by value, since the parameter no longer exists when the input
    // arrives. The expected results differ by kind: a key press whose target was destroyed counts
    // as handled and returns true, while the wheel returns false.
    const std::vector<DestroyCase> cases = {
        {"press", [](Widget* w, auto kill) { w->mouseButtonPressed().connect([kill](auto&) { kill(); }); },
         [at](Window& win) { win.dispatchMouseButtonPress(at, MouseButton::Left, KeyModifier::None); }},
        {"release",
         [](Widget* w, auto kill) { w->mouseButtonReleased().connect([kill](auto&) { kill(); }); },
         [at](Window& win) {
             // The press makes the target the captured widget, so the release is delivered to it.
             win.dispatchMouseButtonPress(at, MouseButton::Left, KeyModifier::None);
             win.dispatchMouseButtonRelease(at, MouseButton::Left, KeyModifier::None);
         }},
        {"move", [](Widget* w, auto kill) { w->mouseMoved().connect([kill](auto&) { kill(); }); },
         [at](Window& win) { win.dispatchMouseMove(at); }},
        {"enter", [](Widget* w, auto kill) { w->mouseEntered().connect([kill](auto&) { kill(); }); },
         [at](Window& win) { win.dispatchMouseMove(at); }},
        {"enter from window", [](Widget* w, auto kill) { w->mouseEntered().connect([kill](auto&) { kill(); }); },
         [at](Window& win) { win.dispatchMouseEnter(at); }},
        {"leave", [](Widget* w, auto kill) { w->mouseLeft().connect([kill](auto&) { kill(); }); },
         [at](Window& win) {
             // A leave needs an enter before it, so the pointer first goes in and then to a point
             // outside the panel.
             win.dispatchMouseMove(at);
             win.dispatchMouseMove({90, 90});
         }},
        {"wheel", [](Widget* w, auto kill) { w->mouseWheeled().connect([kill](auto&) { kill(); }); },
         [at](Window& win) { EXPECT_FALSE(win.dispatchMouseWheel(at, 0, 1)); }},
        {"key",
         [](Widget* w, auto kill) { w->keyPressed().connect([kill](auto&) { kill(); }); },
         [](Window& win) { EXPECT_TRUE(Widget::dispatchKeyPress(win.focusedWidget(), Key::Enter, KeyModifier::None, "")); }},
        {"drag start",
         [](Widget* w, auto kill) {
             w->setDragEnabled(true);
             w->dragStarted().connect([kill](auto&) { kill(); });
         },
         [at](Window& win) {
             win.dispatchMouseButtonPress(at, MouseButton::Left, KeyModifier::None);
             // Ten to the right is a squared distance of 100, well past the threshold.
             win.dispatchMouseMove({at.x + 10, at.y});
         }},
    };
    for (const DestroyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* panel = add(window.get(), Rect(0, 0, 50, 50));
        Control* target = add<Control>(panel, Rect(10, 10, 20, 20));
        // The key case sends its input to the focused widget, and for the other cases it lets the
        // check below show that the window forgets a destroyed focus widget.
        target->setFocused(true);
        int laterSlots = 0;
        // Removing the target from its parent destroys it while its own signal is still being
        // emitted.
        c.connect(target, [panel, target] { panel->removeChild(target); });
        // A parent handler must not see the event after its child was destroyed while handling it.
        panel->keyPressed().connect([&](KeyPressEvent&) { ++laterSlots; });
        c.drive(*window);
        EXPECT_TRUE(panel->children().empty());
        EXPECT_EQ(laterSlots, 0);
        EXPECT_EQ(window->focusedWidget(), nullptr);
        // Ends a press that the case may have left open, so that the next case does not begin with
        // a button held.
        window->dispatchMouseButtonRelease({90, 90}, MouseButton::Left, KeyModifier::None);
        window->removeChild(panel);
    }
}

TEST_F(Dispatch, HandlerDestroyingTheWindowDuringKeyAndPress) {
    Control* c = add<Control>(window.get(), Rect(0, 0, 20, 20));
    c->setFocused(true);
    // Destroys the window and, with it, the widget whose slot is running.
    c->keyPressed().connect([this](KeyPressEvent&) { window.reset(); });
    EXPECT_TRUE(Widget::dispatchKeyPress(c, Key::Enter, KeyModifier::None, ""));
    EXPECT_FALSE(window);

    window = std::make_unique<Window>(Rect(0, 0, 100, 100), "again");
    Widget* w = add(window.get(), Rect(0, 0, 20, 20));
    w->mouseButtonPressed().connect([this](MouseButtonPressEvent&) { window.reset(); });
    // The slot empties the unique_ptr while the call is under way. Afterwards this pointer
    // dangles, so only the unique_ptr is looked at.
    Window* raw = window.get();
    raw->dispatchMouseButtonPress({5, 5}, MouseButton::Left, KeyModifier::None);
    EXPECT_FALSE(window);
}

TEST_F(Dispatch, ThrowingSlotLeavesNoDanglingDeletionGuard) {
    Widget* w = add(window.get(), Rect(0, 0, 20, 20));
    w->mouseButtonPressed().connect([](MouseButtonPressEvent&) { throw std::runtime_error("handler failed"); });
    // The exception must reach the caller, which means that it unwinds through the dispatching
    // frames.
    EXPECT_THROW(window->dispatchMouseButtonPress({5, 5}, MouseButton::Left, KeyModifier::None), std::runtime_error);
    // The destructor walks the guard chain; a record left from the unwound frame would be written here.
    window->removeChild(w);
    EXPECT_TRUE(window->children().empty());
}
