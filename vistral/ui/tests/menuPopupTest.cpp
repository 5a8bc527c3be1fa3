#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;

namespace {

// Rows: 0 Open, 1 separator, 2 Disabled, 3 Recent ▸ (a.png, sep, b.png), 4 Quit; 8 + 4 × 28 + 9 = 129 high.
class MenuPopupTest : public vistral::ui::testing::WindowFixture {
protected:
    MenuPopupTest() {
        native().callbacks.onResize(Size{400, 300});
        menu.addAction("Open", [this] { log.push_back("open"); });
        menu.addSeparator();
        disabled = menu.addAction("Disabled", [this] { log.push_back("disabled"); });
        disabled->setEnabled(false);
        auto sub = std::make_unique<Menu>("Recent");
        recent = sub.get();
        recent->addAction("a.png", [this] { log.push_back("a.png"); });
        recent->addSeparator();
        recent->addAction("b.png", [this] { log.push_back("b.png"); });
        recentItem = menu.addSubmenu("Recent", std::move(sub));
        menu.addAction("Quit", [this] { log.push_back("quit"); });
    }

    // Opened as the widget core opens a context menu: anchored to the window, no callbacks.
    MenuPopup* open(const Point& at = {10, 20}) {
        auto popup = std::make_unique<MenuPopup>(window.get(), &menu, nullptr);
        popup->moveTo(at);
        MenuPopup* raw = popup.get();
        window->addPopup(std::move(popup));
        return raw;
    }

    // As the window delivers a key while popups are open; true when the popup consumed it.
    bool key(Key k) { return Widget::dispatchKeyPress(window->popups().back(), k, KeyModifier::None, ""); }
    void move(const Point& p) { native().callbacks.onMouseMove(p); }
    void click(const Point& p) {
        native().callbacks.onMouseButtonPress(p, MouseButton::Left, KeyModifier::None);
        native().callbacks.onMouseButtonRelease(p, MouseButton::Left, KeyModifier::None);
    }

    Menu menu{"File"};
    Menu* recent = nullptr;
    MenuItem* recentItem = nullptr;
    MenuItem* disabled = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(MenuPopupTest, RowsTakeTheirHeightsBelowThePadding) {
    MenuPopup* popup = open();
    EXPECT_EQ(popup->rect(), Rect(10, 20, 150, 129));
    EXPECT_EQ(popup->absoluteOrigin(), (Point{10, 20}));
    const std::vector<float> tops = {4, 32, 41, 69, 97};
    for (std::size_t row = 0; row < tops.size(); ++row) {
        EXPECT_EQ(popup->itemTop(row), tops[row]) << row;
        EXPECT_EQ(popup->itemAt(tops[row]), row) << row;
        EXPECT_EQ(popup->itemAt(tops[row] - 0.5f), row == 0 ? std::nullopt : std::optional<std::size_t>(row - 1));
    }
    EXPECT_EQ(popup->itemAt(3.9f), std::nullopt);    // padding above the first row
    EXPECT_EQ(popup->itemAt(124.9f), 4u);
    EXPECT_EQ(popup->itemAt(125), std::nullopt);      // padding below the last
    // Items added while open are hit-tested but the size stays.
    menu.addAction("Late", {});
    EXPECT_EQ(popup->itemAt(130), 5u);
    EXPECT_EQ(popup->rect().height(), 129);
}

TEST_F(MenuPopupTest, ArrowKeysSkipSeparatorsAndDisabledRowsWithoutWrapping) {
    MenuPopup* popup = open();
    EXPECT_TRUE(key(Key::Up));  // from nothing: the last selectable row
    EXPECT_EQ(popup->hoveredIndex(), 4u);
    EXPECT_TRUE(key(Key::Down));  // at the end: stays
    EXPECT_EQ(popup->hoveredIndex(), 4u);
    EXPECT_TRUE(key(Key::Up));
    EXPECT_EQ(popup->hoveredIndex(), 3u);
    EXPECT_TRUE(key(Key::Up));  // over the disabled row and the separator
    EXPECT_EQ(popup->hoveredIndex(), 0u);
    EXPECT_TRUE(key(Key::Up));  // at the top: stays
    EXPECT_EQ(popup->hoveredIndex(), 0u);
    EXPECT_TRUE(key(Key::Down));
    EXPECT_EQ(popup->hoveredIndex(), 3u);

    MenuPopup* fresh = open({200, 20});
    EXPECT_TRUE(key(Key::Down));  // from nothing: the first selectable row
    EXPECT_EQ(fresh->hoveredIndex(), 0u);

    // Keys the popup has no use for go on unconsumed and change nothing.
    for (Key k : {Key::Home, Key::End, Key::PageUp, Key::PageDown, Key::Delete, Key::Tab, Key::Character})
        EXPECT_FALSE(key(k)) << static_cast<int>(k);
    EXPECT_EQ(fresh->hoveredIndex(), 0u);
    EXPECT_EQ(window->popups().size(), 2u);
}

TEST_F(MenuPopupTest, EnterActivatesTheHighlightedRowOnlyAfterEveryPopupClosed) {
    MenuPopup* popup = open();
    popup->setOnClosed([&] { log.push_back("closed"); });
    bool popupsOpenInAction = true;
    menu.item(0)->triggered().connect([&] {
        log.push_back("triggered");
        popupsOpenInAction = !window->popups().empty();
    });
    EXPECT_TRUE(key(Key::Enter));  // nothing highlighted: consumed, nothing happens
    EXPECT_TRUE(log.empty());

    ASSERT_TRUE(key(Key::Down));
    EXPECT_TRUE(key(Key::Enter));
    EXPECT_EQ(log, (std::vector<std::string>{"closed", "open", "triggered"}));
    EXPECT_FALSE(popupsOpenInAction);
    EXPECT_TRUE(window->popups().empty());
}

TEST_F(MenuPopupTest, RightAndLeftGoIntoAndOutOfASubmenu) {
    MenuPopup* popup = open();
    int navigations = 0;
    ASSERT_TRUE(key(Key::Up));
    ASSERT_TRUE(key(Key::Up));  // Recent
    ASSERT_EQ(popup->hoveredIndex(), 3u);
    EXPECT_TRUE(key(Key::Right));
    MenuPopup* child = popup->submenu();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(popup->submenuIndex(), 3u);
    EXPECT_EQ(window->popups().back(), child);
    EXPECT_EQ(child->menu(), recent);
    EXPECT_EQ(child->hoveredIndex(), std::nullopt);
    EXPECT_EQ(child->rect().topLeft(), (Point{160, 20 + 69}));  // beside its row

    // In the submenu: Down, Right on an ordinary row does nothing, Left closes it alone.
    EXPECT_TRUE(key(Key::Down));
    EXPECT_EQ(child->hoveredIndex(), 0u);
    EXPECT_TRUE(key(Key::Right));
    EXPECT_EQ(window->popups().size(), 2u);
    EXPECT_TRUE(key(Key::Left));
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window->popups().size(), 1u);

    // Escape in the submenu closes only the submenu; Enter there runs its action after all closed.
    ASSERT_TRUE(key(Key::Right));
    ASSERT_TRUE(key(Key::Escape));
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window->popups().size(), 1u);
    ASSERT_TRUE(key(Key::Right));
    ASSERT_TRUE(key(Key::Up));  // b.png, over the separator
    EXPECT_EQ(popup->submenu()->hoveredIndex(), 2u);
    EXPECT_TRUE(key(Key::Enter));
    EXPECT_EQ(log, (std::vector<std::string>{"b.png"}));
    EXPECT_TRUE(window->popups().empty());

    // A context menu has no neighbours: Left closes it, Right on an ordinary row does nothing.
    popup = open();
    popup->setOnNavigate([&](std::int32_t) { ++navigations; });
    ASSERT_TRUE(key(Key::Down));
    EXPECT_TRUE(key(Key::Right));
    EXPECT_EQ(navigations, 1);
    popup->setOnNavigate(nullptr);
    EXPECT_TRUE(key(Key::Right));
    EXPECT_TRUE(key(Key::Left));
    EXPECT_TRUE(window->popups().empty());
    EXPECT_EQ(navigations, 1);
}

TEST_F(MenuPopupTest, PointerHighlightsRowsAndOpensSubmenusAtOnce) {
    MenuPopup* popup = open();
    move({50, 20 + 10});  // Open
    EXPECT_EQ(popup->hoveredIndex(), 0u);
    move({50, 20 + 35});  // separator: no highlight
    EXPECT_EQ(popup->hoveredIndex(), std::nullopt);
    move({50, 20 + 50});  // a disabled row is highlighted (drawn without the band)
    EXPECT_EQ(popup->hoveredIndex(), 2u);
    click({50, 20 + 50});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window->popups().size(), 1u);

    move({50, 20 + 80});  // Recent opens at once
    ASSERT_NE(popup->submenu(), nullptr);
    EXPECT_EQ(window->popups().size(), 2u);
    move({50, 20 + 110});  // Quit closes it
    EXPECT_EQ(popup->submenu(), nullptr);
    EXPECT_EQ(window->popups().size(), 1u);
    move({50, 20 + 80});
    move({50, 20 + 35});  // onto a separator: closes it too
    EXPECT_EQ(popup->submenu(), nullptr);

    // Presses in the padding and on separators do nothing.
    click({50, 20 + 2});
    click({50, 20 + 127});
    click({50, 20 + 36});
    EXPECT_EQ(window->popups().size(), 1u);
    EXPECT_TRUE(log.empty());

    // Into the submenu and a press on its row: everything closes, then the action runs.
    move({50, 20 + 80});
    MenuPopup* child = popup->submenu();
    ASSERT_NE(child, nullptr);
    move({170, 89 + 10});
    EXPECT_EQ(child->hoveredIndex(), 0u);
    EXPECT_EQ(popup->hoveredIndex(), 3u);  // the parent keeps its row
    click({170, 89 + 10});
    EXPECT_EQ(log, (std::vector<std::string>{"a.png"}));
    EXPECT_TRUE(window->popups().empty());
}

TEST_F(MenuPopupTest, LeaveClearsTheHighlightUnlessASubmenuIsOpen) {
    MenuPopup* popup = open();
    move({50, 30});
    popup->dispatchMouseLeave({-1, -1});
    EXPECT_EQ(popup->hoveredIndex(), std::nullopt);
    move({50, 100});
    ASSERT_NE(popup->submenu(), nullptr);
    popup->dispatchMouseLeave({-1, -1});
    EXPECT_EQ(popup->hoveredIndex(), 3u);
}

TEST_F(MenuPopupTest, PaintsTheHighlightedRowInTheWindow) {
    MenuPopup* popup = open();
    move({50, 20 + 10});
    auto surface = vistral::gfx::Surface::makeRaster(400, 300);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 400, 300));
    EXPECT_EQ(surface->pixel(10 + 6, 20 + 6), 0xff0078d7u);     // highlight band of row 0
    EXPECT_EQ(surface->pixel(10 + 6, 20 + 60), 0xffffffffu);    // the disabled row has none
    EXPECT_EQ(surface->pixel(10 + 75, 20 + 36), 0xffe0e0e0u);   // separator line
    popup->close();
    EXPECT_TRUE(window->popups().empty());
}

// Code run while a menu is open may take its rows or the whole menu away.
TEST_F(MenuPopupTest, ASlotThatRemovesTheItemOrTheMenuWhileItIsOpen) {
    MenuPopup* popup = open();
    move({50, 20 + 80});
    MenuPopup* child = popup->submenu();
    ASSERT_NE(child, nullptr);
    // The slot runs before the popup's own handling of the move.
    auto removal = popup->mouseMoved().connect([&](MouseMoveEvent&) { menu.removeItem(recentItem); });
    move({50, 20 + 81});
    removal.disconnect();
    EXPECT_EQ(popup->submenu(), nullptr);  // its row went, and the submenu with it
    EXPECT_EQ(window->popups().size(), 1u);
    EXPECT_EQ(child->menu(), nullptr);
    EXPECT_EQ(popup->hoveredIndex(), 3u);  // now Quit, which moved up
    auto surface = vistral::gfx::Surface::makeRaster(400, 300);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 400, 300));

    // A row above an open submenu goes: the submenu stays, on its new row.
    auto sub = std::make_unique<Menu>("More");
    Menu* more = sub.get();
    more->addAction("x", {});
    menu.addSubmenu("More", std::move(sub));  // row 4, inside the size taken at opening
    move({50, 20 + 110});
    ASSERT_NE(popup->submenu(), nullptr);
    menu.removeItem(disabled);
    EXPECT_EQ(popup->submenuIndex(), 3u);
    EXPECT_EQ(popup->submenu()->menu(), more);

    // A context menu whose menu is destroyed paints nothing and closes at the next key.
    Widget* owner = add(window.get(), Rect(0, 0, 50, 50));
    auto context = std::make_unique<Menu>();
    context->addAction("Copy", {});
    owner->setContextMenu(std::move(context));
    window->closeAllPopups();
    native().callbacks.onMouseButtonPress({5, 5}, MouseButton::Right, KeyModifier::None);
    ASSERT_EQ(window->popups().size(), 1u);
    auto* contextPopup = static_cast<MenuPopup*>(window->popups().back());
    owner->setContextMenu(nullptr);
    EXPECT_EQ(contextPopup->menu(), nullptr);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 400, 300));
    EXPECT_TRUE(key(Key::Down));
    EXPECT_TRUE(window->popups().empty());
}

TEST_F(MenuPopupTest, AnActionThatDestroysItsMenuOrItsItem) {
    auto owned = std::make_unique<Menu>();
    Menu* doomed = owned.get();
    MenuItem* self = doomed->addAction("Remove me", [&] { doomed->removeItem(self); });
    int emitted = 0;
    self->triggered().connect([&] { ++emitted; });
    doomed->addAction("Drop the menu", [&] { owned.reset(); });
    auto popup = std::make_unique<MenuPopup>(window.get(), doomed, nullptr);
    window->addPopup(std::move(popup));
    ASSERT_TRUE(key(Key::Down));
    ASSERT_TRUE(key(Key::Enter));
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(doomed->itemCount(), 1u);

    window->addPopup(std::make_unique<MenuPopup>(window.get(), doomed, nullptr));
    ASSERT_TRUE(key(Key::Down));
    ASSERT_TRUE(key(Key::Enter));
    EXPECT_EQ(owned, nullptr);
    EXPECT_TRUE(window->popups().empty());
}

// Whoever keeps a pointer to the popup hears of its end, also when it is taken off the window
// and destroyed without being closed.
TEST_F(MenuPopupTest, APopupDestroyedWithoutClosingStillTellsItsOwner) {
    MenuPopup* popup = open();
    move({50, 100});
    MenuPopup* child = popup->submenu();
    ASSERT_NE(child, nullptr);
    int closings = 0;
    popup->setOnClosed([&] { ++closings; });
    window->removePopup(child);
    window->destroyOwnedPopups();
    EXPECT_EQ(popup->submenu(), nullptr);
    window->removePopup(popup);
    window->destroyOwnedPopups();
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(window->popups().empty());
}

TEST_F(MenuPopupTest, WithoutAWindowASubmenuIsNotKept) {
    MenuPopup loose(nullptr, &menu, nullptr);
    loose.openSubmenu(3);
    EXPECT_EQ(loose.submenu(), nullptr);
    loose.openSubmenu(99);
    EXPECT_EQ(loose.itemAt(-5), std::nullopt);
    MenuPopup empty(nullptr, nullptr, nullptr);
    empty.selectNext();
    empty.selectPrevious();
    EXPECT_EQ(empty.hoveredIndex(), std::nullopt);
    EXPECT_EQ(empty.rect(), Rect(0, 0, 0, 0));
}
