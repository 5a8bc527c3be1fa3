#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;

namespace {

// "File" (Open, Recent ▸ a.png), "View" (Grid), "Help" (About) in a 400 × 300 window.
class MenuBarWidgetTest : public vistral::ui::testing::WindowFixture {
protected:
    MenuBarWidgetTest() {
        native().callbacks.onResize(Size{400, 300});
        auto owned = std::make_unique<MenuBar>();
        file = owned->addMenu(std::make_unique<Menu>("File"));
        file->addAction("Open", [this] { log.push_back("open"); });
        auto recent = std::make_unique<Menu>("Recent");
        recent->addAction("a.png", [this] { log.push_back("a.png"); });
        file->addSubmenu("Recent", std::move(recent));
        view = owned->addMenu(std::make_unique<Menu>("View"));
        view->addAction("Grid", [this] { log.push_back("grid"); });
        help = owned->addMenu(std::make_unique<Menu>("Help"));
        help->addAction("About", [this] { log.push_back("about"); });
        window->setMenuBar(std::move(owned));
        bar = window->menuBarWidget();
    }

    void keyPress(Key k, KeyModifier m = KeyModifier::None, const std::string& text = "") {
        native().callbacks.onKeyPress(k, m, text);
    }
    void move(const Point& p) { native().callbacks.onMouseMove(p); }
    void press(const Point& p) {
        native().callbacks.onMouseButtonPress(p, MouseButton::Left, KeyModifier::None);
        native().callbacks.onMouseButtonRelease(p, MouseButton::Left, KeyModifier::None);
    }
    // The middle of a title, in window coordinates.
    Point title(std::size_t i) const {
        const auto& span = bar->titles()[i];
        return {static_cast<std::int32_t>(span.x + span.width / 2), 10};
    }
    Menu* openMenu() const { return bar->popup() ? bar->popup()->menu() : nullptr; }

    Menu* file = nullptr;
    Menu* view = nullptr;
    Menu* help = nullptr;
    MenuBarWidget* bar = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(MenuBarWidgetTest, TitlesSitSideBySideInABarAsHighAsItsStyleSays) {
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->rect(), Rect(0, 0, 400, 28));
    const auto style = bar->style();
    ASSERT_EQ(bar->titles().size(), 3u);
    float x = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(bar->titles()[i].x, x);
        EXPECT_FLOAT_EQ(bar->titles()[i].width, style->menuBarItemWidth(window->menuBar()->menu(i)->title()).item);
        x += bar->titles()[i].width;
    }
    EXPECT_EQ(bar->titleAt(0), 0u);
    EXPECT_EQ(bar->titleAt(bar->titles()[1].x), 1u);
    EXPECT_EQ(bar->titleAt(x), std::nullopt);
    EXPECT_EQ(bar->titleAt(-1), std::nullopt);

    // A style of another height gives the bar that height.
    auto tall = std::make_shared<MenuStyle>(0xffffffff, 0xff000000, 0xff999999, 0xff0078d7, 0xffffffff, 0xffe0e0e0,
                                       0x40000000, 0xff666666, 0xff000000, 0xfff0f0f0, 0xff000000, 0xffe0e0e0,
                                       0xffd0d0d0, 28, 9, 8, 16, 8, 40, 8, 6, 40, 20, style->font());
    bar->setStyle(tall);
    EXPECT_EQ(bar->rect(), Rect(0, 0, 400, 40));
    EXPECT_FLOAT_EQ(bar->titles()[1].x, bar->titles()[0].width);
    EXPECT_FLOAT_EQ(bar->titles()[0].width, tall->menuBarItemWidth("File").item);
}

TEST_F(MenuBarWidgetTest, AltAndTheFirstLetterOpensThatMenuBelowItsTitle) {
    keyPress(Key::Character, KeyModifier::Alt | KeyModifier::Ctrl, "f");
    keyPress(Key::Alt, KeyModifier::Alt, "");
    EXPECT_TRUE(window->popups().empty());
    keyPress(Key::Character, KeyModifier::Alt | KeyModifier::Shift, "F");
    ASSERT_EQ(openMenu(), file);
    EXPECT_EQ(bar->openIndex(), 0u);
    EXPECT_EQ(bar->popup()->rect().topLeft(), (Point{0, 28}));
    // With a popup open Alt+V goes to the popup, not to the bar.
    keyPress(Key::Character, KeyModifier::Alt, "v");
    EXPECT_EQ(openMenu(), file);
    keyPress(Key::Escape);
    EXPECT_TRUE(window->popups().empty());
    EXPECT_EQ(bar->openIndex(), std::nullopt);
    EXPECT_EQ(bar->popup(), nullptr);

    keyPress(Key::Character, KeyModifier::Alt, "h");
    ASSERT_EQ(openMenu(), help);
    EXPECT_EQ(bar->popup()->rect().topLeft(), (Point{static_cast<std::int32_t>(bar->titles()[2].x), 28}));
    window->closeAllPopups();
    // Only the first byte counts and only ASCII letters fold: no title starts with "é" or "x".
    EXPECT_FALSE(bar->openMenuForKey('x'));
    EXPECT_FALSE(bar->openMenuForKey('\xc3'));
    EXPECT_TRUE(bar->openMenuForKey('V'));
    EXPECT_EQ(openMenu(), view);
}

TEST_F(MenuBarWidgetTest, LeftAndRightWrapAroundTheBar) {
    bar->openMenu(0);
    keyPress(Key::Right);
    EXPECT_EQ(openMenu(), view);
    keyPress(Key::Right);
    EXPECT_EQ(openMenu(), help);
    keyPress(Key::Right);
    EXPECT_EQ(openMenu(), file);
    EXPECT_EQ(bar->openIndex(), 0u);
    keyPress(Key::Left);
    EXPECT_EQ(openMenu(), help);
    EXPECT_EQ(window->popups().size(), 1u);  // each switch closes the menu it leaves

    // Right on a submenu row opens the submenu instead; Left there closes only the submenu.
    keyPress(Key::Right);
    keyPress(Key::Down);
    keyPress(Key::Down);
    keyPress(Key::Right);
    ASSERT_EQ(window->popups().size(), 2u);
    keyPress(Key::Left);
    EXPECT_EQ(window->popups().size(), 1u);
    EXPECT_EQ(openMenu(), file);
    keyPress(Key::Escape);
    EXPECT_EQ(bar->openIndex(), std::nullopt);

    // With one menu both directions reopen it.
    window->menuBar()->removeMenu(help);
    window->menuBar()->removeMenu(view);
    bar->openMenu(0);
    MenuPopup* first = bar->popup();
    keyPress(Key::Left);
    EXPECT_EQ(openMenu(), file);
    EXPECT_NE(bar->popup(), first);
    keyPress(Key::Right);
    EXPECT_EQ(openMenu(), file);
    EXPECT_EQ(window->popups().size(), 1u);
}

TEST_F(MenuBarWidgetTest, AnActivatedItemRunsWithTheBarAlreadyClosed) {
    bar->openMenu(0);
    file->item(0)->triggered().connect([&] {
        log.push_back(bar->openIndex() || bar->popup() || !window->popups().empty() ? "still open" : "closed");
    });
    keyPress(Key::Down);
    keyPress(Key::Enter);
    EXPECT_EQ(log, (std::vector<std::string>{"open", "closed"}));
}

TEST_F(MenuBarWidgetTest, PressesAndPointerMovesOnTheTitles) {
    // No menu open: moving only highlights; a press beside the titles does nothing.
    move(title(1));
    EXPECT_EQ(bar->hoveredIndex(), 1u);
    EXPECT_TRUE(window->popups().empty());
    press({390, 10});
    EXPECT_TRUE(window->popups().empty());

    move(title(0));
    press(title(0));
    ASSERT_EQ(openMenu(), file);
    // With a menu open, sliding along the bar opens each title's menu in turn.
    move(title(1));
    EXPECT_EQ(openMenu(), view);
    move(title(2));
    EXPECT_EQ(openMenu(), help);
    EXPECT_EQ(bar->openIndex(), 2u);
    EXPECT_EQ(window->popups().size(), 1u);
    move({390, 10});  // empty bar space keeps it open
    EXPECT_EQ(openMenu(), help);
    // Leaving the bar with a menu open keeps the open title.
    move({390, 200});
    EXPECT_EQ(bar->openIndex(), 2u);

    // A press anywhere outside the popup, the open title included, closes it and clears the bar.
    move(title(2));
    press(title(2));
    EXPECT_TRUE(window->popups().empty());
    EXPECT_EQ(bar->openIndex(), std::nullopt);
    EXPECT_EQ(bar->hoveredIndex(), std::nullopt);
    press(title(2));
    EXPECT_EQ(openMenu(), help);

    // Without the window in between a press on the open title closes its menu.
    bar->dispatchMouseButtonPress(title(2), MouseButton::Left, KeyModifier::None);
    EXPECT_EQ(bar->popup(), nullptr);
    EXPECT_EQ(bar->openIndex(), std::nullopt);
    bar->dispatchMouseButtonRelease(title(2), MouseButton::Left, KeyModifier::None);
}

TEST_F(MenuBarWidgetTest, PaintsTheOpenTitleAndTheBar) {
    bar->openMenu(1);
    auto surface = vistral::gfx::Surface::makeRaster(400, 300);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 400, 300));
    const auto& open = bar->titles()[1];
    EXPECT_EQ(surface->pixel(static_cast<int>(open.x) + 3, 4), 0xffd0d0d0u);  // open title
    EXPECT_EQ(surface->pixel(300, 10), 0xfff0f0f0u);                         // bar background
    EXPECT_EQ(surface->pixel(300, 27), 0xffe0e0e0u);                         // bottom line
    EXPECT_EQ(surface->pixel(static_cast<int>(open.x) + 6, 28 + 20), 0xffffffffu);  // the popup below it
}

// Menus added or removed while one is open: the bar keeps its titles and its open index right.
TEST_F(MenuBarWidgetTest, ASlotThatRemovesTheOpenMenuOrAnotherOne) {
    MenuBar* model = window->menuBar();
    bar->openMenu(2);
    model->removeMenu(view);  // before the open one: the open index follows
    EXPECT_EQ(bar->titles().size(), 2u);
    EXPECT_EQ(bar->openIndex(), 1u);
    EXPECT_EQ(openMenu(), help);
    keyPress(Key::Right);
    EXPECT_EQ(openMenu(), file);

    // A slot run by the open popup's key handling takes its menu away.
    auto removal = bar->popup()->keyPressed().connect([&](KeyPressEvent&) { model->removeMenu(file); });
    keyPress(Key::Down);
    removal.disconnect();
    EXPECT_TRUE(window->popups().empty());
    EXPECT_EQ(bar->popup(), nullptr);
    EXPECT_EQ(bar->openIndex(), std::nullopt);
    ASSERT_EQ(bar->titles().size(), 1u);
    auto surface = vistral::gfx::Surface::makeRaster(400, 300);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 400, 300));

    // An action that clears the whole bar from its own menu.
    help->addAction("Clear", [&] { model->clear(); });
    keyPress(Key::Character, KeyModifier::Alt, "h");
    keyPress(Key::Up);
    keyPress(Key::Enter);
    EXPECT_TRUE(bar->titles().empty());
    EXPECT_TRUE(window->popups().empty());
    EXPECT_FALSE(bar->openMenuForKey('h'));
    model->addMenu(std::make_unique<Menu>("Edit"));
    EXPECT_EQ(bar->titles().size(), 1u);
    EXPECT_TRUE(bar->openMenuForKey('e'));
}

// The widget goes while its menu is open: a new bar for the window, or the window itself.
TEST_F(MenuBarWidgetTest, ReplacingTheBarOrTheWindowWhileAMenuIsOpen) {
    bar->openMenu(0);
    keyPress(Key::Down);
    keyPress(Key::Down);
    keyPress(Key::Right);
    ASSERT_EQ(window->popups().size(), 2u);
    window->setMenuBar(std::make_unique<MenuBar>());
    EXPECT_TRUE(window->popups().empty());
    auto surface = vistral::gfx::Surface::makeRaster(400, 300);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 400, 300));

    auto owned = std::make_unique<MenuBar>();
    owned->addMenu(std::make_unique<Menu>("Tools"))->addAction("Run", {});
    window->setMenuBar(std::move(owned));
    window->menuBarWidget()->openMenu(0);
    ASSERT_EQ(window->popups().size(), 1u);
    window.reset();
}
