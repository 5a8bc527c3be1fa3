/*
 * Tests the window as the hub between the native callbacks and the widget tree: painting, key and
 * shortcut routing, Tab focus, popups, closing, geometry and drag and drop. Input is sent through
 * the callbacks that the native half holds, so it takes the same route as platform events, and
 * results are read from pixels, log vectors or the recorded native calls. Several tests remove a
 * menu, popup or window from inside its own handler. They fix what must still work after the
 * handler returns, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/dragDispatcher.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/popup.hpp"
#include "vistral/ui/tests/treeFixture.hpp"
#include "vistral/ui/styles/windowStyle.hpp"

using namespace vistral::ui;
using WindowTest = vistral::ui::testing::WindowFixture;

namespace {

// Fills its own area with one colour.
class Swatch : public Widget {
public:
    Swatch(const Rect& r, std::uint32_t color) : Widget(r), color_(color) {}
    // Fills the clip it is given, so the painted pixels show which part of the widget the window
    // asked for.
    void paint(vistral::gfx::Canvas& canvas, const Rect& clip) override {
        canvas.drawRect(vistral::gfx::Rect::makeLTRB(static_cast<float>(clip.left), static_cast<float>(clip.top),
                                                     static_cast<float>(clip.right), static_cast<float>(clip.bottom)),
                        vistral::gfx::Paint(color_));
    }

private:
    std::uint32_t color_;
};

// A popup put at a window rectangle, as its owner would place it.
class PlacedPopup : public Popup {
public:
    // The base class gets the anchor and the size; the position is set afterwards, in window
    // coordinates.
    PlacedPopup(Widget* anchor, const Rect& r) : Popup(anchor, r.width(), r.height()) { moveTopLeft(r.topLeft()); }
};

// Ignores the clip and fills its whole area from (0, 0), since painting is relative to the popup's
// own corner.
class ColorPopup : public PlacedPopup {
public:
    ColorPopup(Widget* anchor, const Rect& r, std::uint32_t color) : PlacedPopup(anchor, r), color_(color) {}
    void paint(vistral::gfx::Canvas& canvas, const Rect&) override {
        canvas.drawRect(vistral::gfx::Rect::makeXYWH(0, 0, static_cast<float>(width()), static_cast<float>(height())),
                        vistral::gfx::Paint(color_));
    }

private:
    std::uint32_t color_;
};

// A control that writes its name to a shared log when a key reaches its default handling. With
// `accept` set it also marks the key as taken, which ends the routing there.
class KeyLog : public Control {
public:
    KeyLog(const Rect& r, std::string name, std::vector<std::string>* log, bool accept = false)
        : Control(r), name_(std::move(name)), log_(log), accept_(accept) {}
    void keyPressDefault(KeyPressEvent& e) override {
        log_->push_back(name_);
        if (accept_) e.accepted = true;
    }

private:
    std::string name_;
    // Belongs to the test; several controls may write to the same log, which then shows the order
    // they were reached in.
    std::vector<std::string>* log_;
    bool accept_;
};

}  // namespace

TEST_F(WindowTest, PaintsBackgroundChildrenInOrderAndPopupsOnTop) {
    auto surface = vistral::gfx::Surface::makeRaster(100, 100);
    // Black is used by none of the widgets here, so an unpainted pixel can be told from the white
    // window background.
    surface->canvas().clear(0xff000000);
    // The panel covers 10 to 50 on both axes. Its child starts at 10 + 30 = 40 and would reach 60,
    // so the part from 50 on lies outside the panel.
    auto* panel = window->addChild(std::make_unique<Swatch>(Rect(10, 10, 40, 40), 0xffff0000));
    panel->addChild(std::make_unique<Swatch>(Rect(30, 30, 20, 20), 0xff00ff00));  // sticks out: clipped
    auto* hidden = window->addChild(std::make_unique<Swatch>(Rect(60, 60, 10, 10), 0xff0000ff));
    hidden->setVisible(false);
    window->openPopup(nullptr);  // an empty pointer is ignored
    // On the stack and not owned by the window. It covers 45 to 55, which overlaps both the panel
    // and its child.
    ColorPopup popup(window.get(), Rect(45, 45, 10, 10), 0xffffff00);
    window->openPopup(&popup);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 100, 100));
    EXPECT_EQ(surface->pixel(5, 5), 0xffffffffu);    // window background (light theme)
    EXPECT_EQ(surface->pixel(10, 10), 0xffff0000u);  // panel
    EXPECT_EQ(surface->pixel(42, 42), 0xff00ff00u);  // its child, painted after it
    EXPECT_EQ(surface->pixel(47, 47), 0xffffff00u);  // the popup covers the tree
    EXPECT_EQ(surface->pixel(58, 42), 0xffffffffu);  // the child's overhang is clipped to the panel
    EXPECT_EQ(surface->pixel(65, 65), 0xffffffffu);  // hidden widgets are skipped
    // A count of 1 is the canvas's initial state, so each save made during painting has been
    // undone.
    EXPECT_EQ(surface->canvas().saveCount(), 1);
}

TEST_F(WindowTest, RenderDrawsOnlyTheDirtyAreaAndRestoresTheCanvasOnThrow) {
    auto surface = vistral::gfx::Surface::makeRaster(100, 100);
    surface->canvas().clear(0xff000000);
    Widget* thrower = add(window.get(), Rect(50, 50, 10, 10));
    // The dirty area ends before pixel 20: (19, 19) turns white and (20, 20) keeps the black it
    // was cleared to.
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 20, 20));
    EXPECT_EQ(surface->pixel(19, 19), 0xffffffffu);
    EXPECT_EQ(surface->pixel(20, 20), 0xff000000u);
    thrower->paintRequested().connect([](PaintEvent&) { throw std::runtime_error("paint failed"); });
    // The error passes through to the caller, but the saves made on the way down to the widget
    // must still be undone.
    EXPECT_THROW(native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 100, 100)), std::runtime_error);
    EXPECT_EQ(surface->canvas().saveCount(), 1);
}

TEST_F(WindowTest, KeyRoutingOrder) {
    std::vector<std::string> log;
    auto bar = std::make_unique<MenuBar>();
    Menu* file = bar->addMenu(std::make_unique<Menu>("File"));
    // Ctrl+F2 is not pressed in this test, so a "shortcut" entry in the log would mean that a
    // wrong item had matched.
    file->addAction("Save", [&] { log.push_back("shortcut"); }, Shortcut{Key::F2, KeyModifier::Ctrl, ""});
    file->addAction("Find", [&] { log.push_back("find"); }, Shortcut{Key::Character, KeyModifier::Ctrl, "f"});
    window->setMenuBar(std::move(bar));
    auto* field = window->addChild(std::make_unique<KeyLog>(Rect(0, 30, 20, 20), "field", &log));
    // The handler does not accept the key, so it records each time the window sees it without
    // stopping the routing.
    window->keyPressed().connect([&](KeyPressEvent&) { log.push_back("window"); });
    field->setFocused(true);
    auto& cb = native().callbacks;

    // Focused widget and its ancestors first, then the menu shortcut.
    cb.onKeyPress(Key::Character, KeyModifier::Ctrl, "f");
    EXPECT_EQ(log, (std::vector<std::string>{"field", "window", "find"}));

    // Nothing takes it: the window sees the key a second time after the shortcut checks.
    log.clear();
    // The first "window" comes from the key climbing up from the focused field, the second from
    // the last step, after no shortcut matched.
    cb.onKeyPress(Key::Character, KeyModifier::None, "q");
    EXPECT_EQ(log, (std::vector<std::string>{"field", "window", "window"}));

    // Alt plus a letter opens the matching menu; Alt+Ctrl and Alt alone do not.
    log.clear();
    cb.onKeyPress(Key::Character, KeyModifier::Alt | KeyModifier::Ctrl, "g");
    EXPECT_TRUE(window->popups().empty());
    cb.onKeyPress(Key::Alt, KeyModifier::Alt, "");
    EXPECT_TRUE(window->popups().empty());
    // The capital F matches the first letter of "File" and opens that menu as a popup.
    cb.onKeyPress(Key::Character, KeyModifier::Alt, "F");
    ASSERT_EQ(window->popups().size(), 1u);

    // With a popup open the keyboard belongs to it: no shortcuts, no window.
    log.clear();
    int popupKeys = 0;
    window->popups().back()->keyPressed().connect([&](KeyPressEvent&) { ++popupKeys; });
    // The same Ctrl+F ran "Find" above; now it goes to the popup and the log stays empty.
    cb.onKeyPress(Key::Character, KeyModifier::Ctrl, "f");
    EXPECT_EQ(popupKeys, 1);
    EXPECT_TRUE(log.empty());
    window->closeAllPopups();

    // The key interceptor sees everything first.
    window->keyInterceptor = [&](Key, KeyModifier, const std::string&) {
        log.push_back("interceptor");
        // Returning true takes the key, so neither the field nor the shortcut sees it.
        return true;
    };
    cb.onKeyPress(Key::Character, KeyModifier::Ctrl, "f");
    EXPECT_EQ(log, (std::vector<std::string>{"interceptor"}));
}

TEST_F(WindowTest, ShortcutTableFollowsMenuChanges) {
    int first = 0, second = 0;
    auto bar = std::make_unique<MenuBar>();
    Menu* edit = bar->addMenu(std::make_unique<Menu>("Edit"));
    auto sub = std::make_unique<Menu>("More");
    // Taken before the menu is moved into its parent; the item then owns the submenu.
    Menu* more = sub.get();
    edit->addSubmenu("More", std::move(sub));
    window->setMenuBar(std::move(bar));
    // The bar spans the window's width and is 28 high.
    EXPECT_EQ(window->menuBarWidget()->rect(), Rect(0, 0, 100, 28));
    // Added to a nested menu after the bar was installed, so the shortcut table has to follow
    // changes below the top level.
    MenuItem* a = more->addAction("A", [&] { ++first; }, Shortcut{Key::F5, KeyModifier::None, ""});
    // The same key as the first item on purpose: the earlier enabled item wins, and this one gets
    // its turn when the other is disabled.
    more->addAction("B", [&] { ++second; }, Shortcut{Key::F5, KeyModifier::None, ""});
    // Caps Lock is a state and not part of a shortcut, so it must not prevent the match.
    native().callbacks.onKeyPress(Key::F5, KeyModifier::CapsLock, "");
    EXPECT_EQ(first, 1);
    a->setEnabled(false);
    native().callbacks.onKeyPress(Key::F5, KeyModifier::None, "");
    EXPECT_EQ(second, 1);
    // A null bar takes the old one away together with its widget, which leaves the window without
    // children.
    window->setMenuBar(nullptr);
    EXPECT_EQ(window->menuBarWidget(), nullptr);
    EXPECT_TRUE(window->children().empty());
}

TEST_F(WindowTest, ShortcutGivenLaterWaitsForTheNextMenuChange) {
    int runs = 0;
    auto bar = std::make_unique<MenuBar>();
    Menu* file = bar->addMenu(std::make_unique<Menu>("File"));
    MenuItem* run = file->addAction("Run", [&] { ++runs; });
    window->setMenuBar(std::move(bar));
    // The item had no shortcut when the table was built, so it is not listed, and setting one does
    // not rebuild the table.
    run->setShortcut(Shortcut{Key::Character, KeyModifier::Ctrl, "r"});
    native().callbacks.onKeyPress(Key::Character, KeyModifier::Ctrl, "r");
    EXPECT_EQ(runs, 0);
    // Any change of the menu's items triggers the rebuild; a separator is enough to bring the new
    // shortcut in.
    file->addSeparator();
    native().callbacks.onKeyPress(Key::Character, KeyModifier::Ctrl, "r");
    EXPECT_EQ(runs, 1);
    // An item already in the table matches with its current shortcut.
    run->setShortcut(Shortcut{Key::F9, KeyModifier::None, ""});
    native().callbacks.onKeyPress(Key::F9, KeyModifier::None, "");
    EXPECT_EQ(runs, 2);
}

// A shortcut's action may take its own item, its menu or the whole bar away from the window.
TEST_F(WindowTest, ShortcutActionThatRemovesItsMenu) {
    std::vector<std::string> log;
    auto bar = std::make_unique<MenuBar>();
    Menu* file = bar->addMenu(std::make_unique<Menu>("File"));
    Menu* view = bar->addMenu(std::make_unique<Menu>("View"));
    // `once` is captured by reference because it gets its value after the lambda is made; it is
    // read when the key runs the action.
    MenuItem* once = file->addAction("Once", [&] {
        file->removeItem(once);
        log.push_back("once");
    }, Shortcut{Key::F1, KeyModifier::None, ""});
    // The action removes the item first, so the item's signal must not be emitted after that, and
    // "never" must stay out of the log.
    once->triggered().connect([&] { log.push_back("never"); });
    view->addAction("Drop view", [&] {
        window->menuBar()->removeMenu(view);
        log.push_back("drop view");
    }, Shortcut{Key::F2, KeyModifier::None, ""});
    file->addAction("Replace bar", [&] {
        // Replaces the bar that holds the running action. The push_back after it shows that the
        // callback itself can still finish.
        window->setMenuBar(std::make_unique<MenuBar>());
        log.push_back("replace bar");
    }, Shortcut{Key::F3, KeyModifier::None, ""});
    window->setMenuBar(std::move(bar));
    // Keys no shortcut took reach the window's own handler.
    window->keyPressed().connect([&](KeyPressEvent&) { log.push_back("window"); });
    auto& cb = native().callbacks;

    cb.onKeyPress(Key::F1, KeyModifier::None, "");
    // The item is gone by the second press, so the key goes on to the window. With no widget
    // focused the window sees it once, not twice as in KeyRoutingOrder.
    cb.onKeyPress(Key::F1, KeyModifier::None, "");
    cb.onKeyPress(Key::F2, KeyModifier::None, "");
    // Just "View" was dropped; "File" and its F3 item must still work.
    EXPECT_EQ(window->menuBar()->menuCount(), 1u);
    cb.onKeyPress(Key::F2, KeyModifier::None, "");
    cb.onKeyPress(Key::F3, KeyModifier::None, "");
    // The new bar is empty, so the next F3 finds no shortcut.
    EXPECT_EQ(window->menuBar()->menuCount(), 0u);
    cb.onKeyPress(Key::F3, KeyModifier::None, "");
    EXPECT_EQ(log, (std::vector<std::string>{"once", "window", "drop view", "window", "replace bar", "window"}));
}

TEST_F(WindowTest, LayoutGetsTheAreaBelowTheMenuBar) {
    auto layout = std::make_unique<FlexLayout>();
    // A growth factor of 1 lets the single item fill whatever area the window gives to its layout.
    Widget* body = layout->addWidget(std::make_unique<Widget>(), FlexItem{.grow = 1, .shrink = 1, .basis = {}, .alignSelf = FlexItem::AlignSelf::Auto});
    window->setLayout(std::move(layout));
    EXPECT_EQ(body->rect(), Rect(0, 0, 100, 100));
    window->setMenuBar(std::make_unique<MenuBar>());
    // The bar takes the top 28 rows, and installing it must run the layout again without a resize.
    EXPECT_EQ(body->rect(), Rect::fromEdges(0, 28, 100, 100));
    window->setMenuBar(nullptr);
    // The bar is gone by now, so the body gets the full new size from y = 0.
    native().callbacks.onResize(Size{120, 100});
    EXPECT_EQ(body->rect(), Rect(0, 0, 120, 100));
}

TEST_F(WindowTest, TabWalksTheChainAndWraps) {
    std::vector<std::string> log;
    auto* a = window->addChild(std::make_unique<KeyLog>(Rect(0, 0, 10, 10), "a", &log));
    auto* b = window->addChild(std::make_unique<KeyLog>(Rect(20, 0, 10, 10), "b", &log));
    auto& cb = native().callbacks;
    // Gaining the native focus with no focused widget puts the focus on the first focusable one.
    cb.onFocus();
    EXPECT_TRUE(a->hasFocus());
    cb.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(b->hasFocus());
    cb.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(a->hasFocus());
    // Going back from the first widget wraps to the last.
    cb.onKeyPress(Key::Tab, KeyModifier::Shift, "");
    EXPECT_TRUE(b->hasFocus());

    // A widget that accepts Tab keeps it.
    auto* editor = window->addChild(std::make_unique<KeyLog>(Rect(40, 0, 10, 10), "editor", &log, true));
    editor->setFocused(true);
    cb.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(editor->hasFocus());
}

TEST_F(WindowTest, TabStaysInsideTheTopmostPopup) {
    // A focusable widget outside the popup. Tab would reach it if the walk covered the whole
    // window.
    add<Control>(window.get(), Rect(0, 0, 10, 10));
    PlacedPopup popup(window.get(), Rect(50, 50, 40, 40));
    Control* p1 = add<Control>(&popup, Rect(0, 0, 10, 10));
    Control* p2 = add<Control>(&popup, Rect(20, 0, 10, 10));
    window->openPopup(&popup);
    auto& cb = native().callbacks;
    // Nothing has the focus yet, so the walk begins at the popup's first control. The third Tab
    // wraps inside the popup.
    cb.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(p1->hasFocus());
    cb.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(p2->hasFocus());
    cb.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(p1->hasFocus());
    popup.close();
    EXPECT_EQ(window->focusedWidget(), nullptr);  // the focus does not stay in a closed popup
    // Closing detaches the popup's whole subtree from the window, although the popup object is
    // still alive.
    EXPECT_EQ(p1->window(), nullptr);
}

TEST_F(WindowTest, FocusLinkCycleOfHiddenWidgetsFallsBackToTheChain) {
    Control* a = add<Control>(window.get(), Rect(0, 0, 10, 10));
    Control* b = add<Control>(window.get(), Rect(20, 0, 10, 10));
    Control* x = add<Control>(window.get(), Rect(40, 0, 10, 10));
    Control* y = add<Control>(window.get(), Rect(60, 0, 10, 10));
    x->setVisible(false);
    y->setVisible(false);
    // The links lead from `a` to `x` and then back and forth between `x` and `y`, both hidden.
    // Following them without a limit would not end.
    a->setNextFocus(x);
    x->setNextFocus(y);
    y->setNextFocus(x);
    a->setFocused(true);
    native().callbacks.onKeyPress(Key::Tab, KeyModifier::None, "");
    // No visible widget is found along the links, so the next one in tree order takes the focus.
    EXPECT_TRUE(b->hasFocus());
    b->setNextFocus(a);
    native().callbacks.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(a->hasFocus());
}

TEST_F(WindowTest, CloseCanBeVetoed) {
    bool veto = true;
    // Accepting the close event means that the slot has dealt with it, so the window stays open.
    window->closeRequested().connect([&](CloseEvent& e) { e.accepted = veto; });
    native().callbacks.onClose();
    // The native window must survive the refused request, and the second request, not accepted,
    // destroys it.
    EXPECT_FALSE(native().destroyed);
    veto = false;
    native().callbacks.onClose();
    EXPECT_TRUE(native().destroyed);
}

TEST_F(WindowTest, CloseSlotThatDestroysTheWindow) {
    // The slot destroys the window while its close signal is still being emitted, so nothing after
    // the emission may touch the window.
    window->closeRequested().connect([this](CloseEvent&) { window.reset(); });
    auto onClose = native().callbacks.onClose;  // the native half goes with the window
    onClose();
    EXPECT_FALSE(window);
}

TEST_F(WindowTest, DisabledWindowIgnoresInputButStillClosesAndPaints) {
    Widget* w = add(window.get(), Rect(0, 0, 50, 50));
    int presses = 0;
    w->mouseButtonPressed().connect([&](MouseButtonPressEvent&) { ++presses; });
    // Disabling blocks input, while painting and closing must go on so that the window still looks
    // right and can be shut.
    window->setEnabled(false);
    native().callbacks.onMouseButtonPress({5, 5}, MouseButton::Left, KeyModifier::None);
    EXPECT_EQ(presses, 0);
    auto surface = vistral::gfx::Surface::makeRaster(10, 10);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(surface->pixel(1, 1), 0xffffffffu);
    native().callbacks.onClose();
    EXPECT_TRUE(native().destroyed);
}

TEST_F(WindowTest, PressOutsidePopupsClosesThemAndReachesNothing) {
    Widget* w = add(window.get(), Rect(0, 0, 100, 100));
    int windowPresses = 0;
    w->mouseButtonPressed().connect([&](MouseButtonPressEvent&) { ++windowPresses; });
    // Covers 10 to 40; `upper` covers 30 to 60. They share the square from 30 to 40.
    PlacedPopup lower(window.get(), Rect(10, 10, 30, 30));
    PlacedPopup upper(window.get(), Rect(30, 30, 30, 30));
    int lowerPresses = 0, upperPresses = 0, upperReleases = 0;
    lower.mouseButtonPressed().connect([&](MouseButtonPressEvent&) { ++lowerPresses; });
    upper.mouseButtonPressed().connect([&](MouseButtonPressEvent&) { ++upperPresses; });
    Point releasedAt;
    upper.mouseButtonReleased().connect([&](MouseButtonReleaseEvent& e) {
        ++upperReleases;
        releasedAt = e.position;
    });
    window->openPopup(&lower);
    window->openPopup(&upper);
    auto& cb = native().callbacks;
    // (35, 35) is inside both popups, and the one opened last gets the press.
    cb.onMouseButtonPress({35, 35}, MouseButton::Left, KeyModifier::None);
    cb.onMouseButtonRelease({90, 90}, MouseButton::Left, KeyModifier::None);  // back to the pressed popup
    // Inside `lower` alone. A press in one open popup does not count as outside, so it is
    // delivered there.
    cb.onMouseButtonPress({15, 15}, MouseButton::Left, KeyModifier::None);
    cb.onMouseButtonRelease({15, 15}, MouseButton::Left, KeyModifier::None);
    EXPECT_EQ(upperPresses, 1);
    EXPECT_EQ(upperReleases, 1);
    // The release was at (90, 90) in the window, and the popup's corner is at (30, 30), so the
    // popup sees (60, 60), beyond its own area.
    EXPECT_EQ(releasedAt, (Point{60, 60}));
    EXPECT_EQ(lowerPresses, 1);
    // Outside both popups: this press closes them and is used up by that, so the widget below does
    // not hear of it.
    cb.onMouseButtonPress({95, 95}, MouseButton::Left, KeyModifier::None);
    EXPECT_TRUE(window->popups().empty());
    EXPECT_EQ(windowPresses, 0);
}

namespace {
// Reports its own destruction through a flag, which must outlive the popup.
class TrackedPopup : public PlacedPopup {
public:
    TrackedPopup(Widget* anchor, const Rect& r, bool* gone) : PlacedPopup(anchor, r), gone_(gone) {}
    ~TrackedPopup() override { *gone_ = true; }

private:
    bool* gone_;
};
}  // namespace

TEST_F(WindowTest, OwnedPopupClosingItselfIsDestroyedAtTheNextRender) {
    bool gone = false;
    auto owned = std::make_unique<TrackedPopup>(window.get(), Rect(0, 0, 20, 20), &gone);
    Popup* popup = owned.get();
    // Starts as true so that the check below also fails if the handler did not run at all.
    bool goneDuringHandler = true;
    popup->mouseButtonPressed().connect([popup, &gone, &goneDuringHandler](MouseButtonPressEvent&) {
        // Closes the popup from inside its own signal. Destroying it at once would free the signal
        // while it is still being emitted.
        popup->close();
        goneDuringHandler = gone;
    });
    // The window takes ownership here, unlike with openPopup(), so it also decides when the popup
    // is freed.
    window->addPopup(std::move(owned));
    native().callbacks.onMouseButtonPress({5, 5}, MouseButton::Left, KeyModifier::None);
    EXPECT_FALSE(goneDuringHandler);
    EXPECT_TRUE(window->popups().empty());
    // Closed and off the list, but still alive until the next paint, when no handler of the popup
    // is running.
    EXPECT_FALSE(gone);
    auto surface = vistral::gfx::Surface::makeRaster(10, 10);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 10, 10));
    EXPECT_TRUE(gone);
}

TEST_F(WindowTest, UpdateBatchesMergeIntoOneRequest) {
    updates().clear();
    {
        // Batches nest. The inner one ending must send nothing, as the outer one is still open.
        Window::UpdateBatch outer(*window);
        {
            Window::UpdateBatch inner(*window);
            window->update(Rect(0, 0, 5, 5));
            window->update(Rect(10, 0, 5, 5));
        }
        // A request for the whole window covers the two rectangles, so they do not show up
        // separately.
        window->update();
        EXPECT_TRUE(updates().empty());
    }
    ASSERT_EQ(updates().size(), 1u);
    // An empty optional stands for the whole window.
    EXPECT_FALSE(updates()[0].has_value());
}

TEST_F(WindowTest, ShowingTwiceCallsTheNativeHalfOnceAndThemeChangeReplacesStyle) {
    auto& calls = native().calls;
    // The fixture has already shown the window, so the count so far is the baseline and must not
    // grow.
    const auto shows = std::count(calls.begin(), calls.end(), "show");
    window->setVisible(true);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "show"), shows);
    // Starts with a style of its own in a dark colour, so the switch to the theme's white can be
    // seen.
    Window own(Rect(0, 0, 10, 10), "own", std::make_shared<WindowStyle>(0xff1e1e1eu, 0, 0));
    EXPECT_EQ(own.style()->background(), 0xff1e1e1eu);
    // A theme change replaces even the style that was passed to the constructor.
    own.propagateThemeChanged();
    EXPECT_EQ(own.style()->background(), 0xffffffffu);
    EXPECT_EQ(app.windows().size(), 2u);
}

TEST_F(WindowTest, MovesAndResizesFollowTheNativeReports) {
    auto& cb = native().callbacks;
    cb.onMove({300, 200});
    EXPECT_EQ(window->rect().topLeft(), (Point{300, 200}));
    // The window's place on the screen is not part of widget coordinates, so its own origin stays
    // at (0, 0) after a move.
    EXPECT_EQ(window->absoluteOrigin(), (Point{0, 0}));
    // The result tells whether the size really changed; the window is 100 x 100 already.
    EXPECT_FALSE(cb.onResize(Size{100, 100}));
    EXPECT_TRUE(cb.onResize(Size{50, 40}));
    EXPECT_EQ(window->rect().size(), (Size{50, 40}));
    // setGeometry() just asks the native window. The window's own rect would follow with the next
    // resize report, and none comes here.
    window->setGeometry(Rect(0, 0, 10, 10));
    EXPECT_EQ(native().lastGeometry, Rect(0, 0, 10, 10));
    EXPECT_EQ(window->rect().size(), (Size{50, 40}));  // only the native window changes
}

TEST_F(WindowTest, DropReachesTheDeepestDropTargetAndIsForgottenOnDestruction) {
    Widget* outer = add(window.get(), Rect(0, 0, 60, 60));
    Widget* inner = add(outer, Rect(10, 10, 20, 20));
    // Lies on top of `inner` but does not accept drops, so the search for a target has to climb
    // from it to its parent.
    Widget* plain = add(inner, Rect(0, 0, 5, 5));
    outer->setAcceptsDrops(true);
    inner->setAcceptsDrops(true);
    std::vector<std::string> log;
    inner->dragEntered().connect([&](DragEnterEvent& e) {
        log.push_back("enter " + std::to_string(e.position.x));
        e.dropAccepted = true;
    });
    inner->dropped().connect([&](DropEvent& e) {
        log.push_back("drop " + std::string(e.data.data("text/plain").begin(), e.data.data("text/plain").end()));
        e.dropAccepted = true;
    });
    outer->dragLeft().connect([&](DragLeaveEvent&) { log.push_back("outer leave"); });
    auto& cb = native().callbacks;
    cb.onDragEnter({5, 5}, {"text/plain"}, DropAction::Copy);
    // Crosses from `outer` into `inner`: the old target is left before the new one is entered. The
    // position is relative to the target, 12 - 10 = 2.
    cb.onDragMove({12, 12}, {"text/plain"}, DropAction::Copy);
    DataTransfer data;
    data.setData("text/plain", {'h', 'i'});
    // The result is what the drop handler set in dropAccepted.
    EXPECT_TRUE(cb.onDrop({12, 12}, data, DropAction::Copy));
    EXPECT_EQ(log, (std::vector<std::string>{"outer leave", "enter 2", "drop hi"}));
    // A drop ends the drag and clears the target, so a second drop without a new enter is refused.
    EXPECT_FALSE(cb.onDrop({12, 12}, data, DropAction::Copy));  // no current target any more

    cb.onDragEnter({12, 12}, {"text/plain"}, DropAction::Copy);
    EXPECT_EQ(window->dragDispatcher()->currentTarget(), inner);
    // Destroys the current target in the middle of a drag. The dispatcher must forget it, and the
    // next move then finds `outer`.
    outer->removeChild(inner);
    EXPECT_EQ(window->dragDispatcher()->currentTarget(), nullptr);
    cb.onDragMove({40, 40}, {"text/plain"}, DropAction::Copy);
    EXPECT_EQ(window->dragDispatcher()->currentTarget(), outer);
    (void)plain;
}

TEST_F(WindowTest, UnownedPopupOutlivesItsWindow) {
    // The test owns this popup; openPopup() merely borrows it, so it is still there after the
    // window is gone.
    auto popup = std::make_unique<PlacedPopup>(window.get(), Rect(10, 10, 30, 30));
    Control* field = add<Control>(popup.get(), Rect(0, 0, 10, 10));
    window->openPopup(popup.get());
    field->setFocused(true);
    EXPECT_EQ(window->focusedWidget(), field);
    // The focused widget is inside the popup, so closing it must clear the focus and detach the
    // subtree while the window still exists.
    window.reset();  // closes the popup first
    EXPECT_FALSE(popup->isAttached());
    EXPECT_EQ(field->window(), nullptr);
    // These calls run on a detached popup. They must find no window and do nothing, as must
    // closing a popup that is closed already.
    field->update();
    field->setFocused(true);
    popup->close();
    popup.reset();
}
