#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/select.hpp"
#include "vistral/ui/controls/selectDropdown.hpp"
#include "vistral/ui/styles/selectStyle.hpp"
#include "vistral/ui/theme.hpp"

namespace {

using namespace vistral::ui;
using Input = testsupport::WindowInput;
using testsupport::pump;
using Selection = std::vector<std::optional<std::size_t>>;

// A shown 300 x 400 window with a 200 x 40 select at (20, top) holding ten items "Item 0" to "Item 9".
class SelectTest : public ::testing::Test {
protected:
    void SetUp() override { window.setVisible(true); }
    void TearDown() override { pump(); }

    Select* makeSelect(int top, std::shared_ptr<SelectStyle> style = nullptr, std::size_t items = 10) {
        select = window.addChild(std::make_unique<Select>(Rect(20, top, 200, 40), "Pick one", std::move(style)));
        for (std::size_t i = 0; i < items; ++i) select->addItem("Item " + std::to_string(i));
        select->onSelectionChanged().connect([this](std::optional<std::size_t> s) { announced.push_back(s); });
        pump();
        return select;
    }
    SelectDropdown* list() const { return select->dropdown(); }
    bool listOpen() const {
        return select->isDropdownOpen() && !window.popups().empty() && window.popups().back() == list();
    }
    // The window coordinates of the middle of a list row, the list not scrolled.
    Point row(std::size_t i) const {
        const Rect r = list()->rect();
        return {r.left + 100, r.top + static_cast<int>(i) * 36 + 18};
    }

    testsupport::ToolkitApplication app{"controls tests"};
    Window window{Rect(0, 0, 300, 400), "select"};
    Input input{window};
    Select* select = nullptr;
    Selection announced;
};

TEST_F(SelectTest, AClickOpensTheListBelowAndAClickOnARowChoosesIt) {
    makeSelect(20);
    EXPECT_EQ(select->sizeHint(), (Size{0, 40}));
    input.click(100, 40);
    pump();
    ASSERT_TRUE(listOpen());
    EXPECT_TRUE(select->hasFocus());
    EXPECT_EQ(list()->rect(), Rect(20, 60, 200, 288));  // eight rows of 36 below the field
    EXPECT_EQ(list()->scrollView()->content()->height(), 360);

    input.move(row(2).x, row(2).y);
    pump();
    EXPECT_EQ(list()->highlighted(), 2u);
    input.click(row(2).x, row(2).y);
    pump();
    EXPECT_EQ(select->selectedIndex(), 2u);
    EXPECT_EQ(select->selectedText(), "Item 2");
    EXPECT_EQ(announced, (Selection{2u}));
    EXPECT_FALSE(select->isDropdownOpen());
    EXPECT_TRUE(window.popups().empty());

    // Opening again highlights the chosen row; a press outside closes without a choice.
    input.click(100, 40);
    pump();
    ASSERT_TRUE(listOpen());
    EXPECT_EQ(list()->highlighted(), 2u);
    input.click(280, 390);
    pump();
    EXPECT_FALSE(select->isDropdownOpen());
    EXPECT_TRUE(window.popups().empty());
    EXPECT_EQ(announced, (Selection{2u}));
}

TEST_F(SelectTest, ARightPressDoesNotOpenAndARightPressOnARowChooses) {
    makeSelect(20, nullptr, 3);
    input.click(100, 40, SDL_BUTTON_RIGHT);
    pump();
    EXPECT_FALSE(select->isDropdownOpen());
    input.click(100, 40);
    pump();
    ASSERT_TRUE(listOpen());
    EXPECT_EQ(list()->rect().height(), 108);
    // A right press on a row chooses like a left one.
    input.click(row(1).x, row(1).y, SDL_BUTTON_RIGHT);
    pump();
    EXPECT_EQ(select->selectedIndex(), 1u);
    EXPECT_FALSE(select->isDropdownOpen());
}

TEST_F(SelectTest, KeysOpenMoveScrollAndChoose) {
    makeSelect(20);
    select->setFocused(true);
    input.key(SDLK_DOWN);  // closed: arrows do nothing
    pump();
    EXPECT_FALSE(select->isDropdownOpen());
    input.key(SDLK_SPACE, " ");
    pump();
    ASSERT_TRUE(listOpen());
    EXPECT_EQ(list()->highlighted(), std::nullopt);
    input.key(SDLK_UP);  // from nothing: the last row, scrolled to the bottom edge
    pump();
    EXPECT_EQ(list()->highlighted(), 9u);
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 72);
    input.key(SDLK_DOWN);  // no wrap at the end
    pump();
    EXPECT_EQ(list()->highlighted(), 9u);
    input.key(SDLK_ESCAPE);
    pump();
    EXPECT_FALSE(select->isDropdownOpen());
    EXPECT_TRUE(announced.empty());

    input.key(SDLK_RETURN);
    pump();
    ASSERT_TRUE(listOpen());
    for (int i = 0; i < 9; ++i) input.key(SDLK_DOWN);
    pump();
    EXPECT_EQ(list()->highlighted(), 8u);
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 36);  // row 8 ends at the bottom edge
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(select->selectedIndex(), 8u);
    EXPECT_EQ(announced, (Selection{8u}));
    EXPECT_FALSE(select->isDropdownOpen());

    // Reopening with item 8 chosen highlights it and scrolls it into view; Enter on it changes nothing.
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(list()->highlighted(), 8u);
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 36);
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(announced, (Selection{8u}));
    EXPECT_FALSE(select->isDropdownOpen());
}

TEST_F(SelectTest, TheWheelScrollsOneRowAndTheHighlightFollowsThePointer) {
    makeSelect(20);
    input.click(100, 40);
    pump();
    ASSERT_TRUE(listOpen());
    input.move(row(1).x, row(1).y);
    pump();
    EXPECT_EQ(list()->highlighted(), 1u);
    input.wheel(row(1).x, row(1).y, -1);
    pump();
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 36);
    EXPECT_EQ(list()->highlighted(), 2u);
}

// Placement by the room below and above the field: (select top, window height, above, list height).
TEST_F(SelectTest, TheListOpensWhereThereIsRoom) {
    struct Case {
        int top, windowHeight;
        bool above;
        int height;
    };
    for (const Case& c : {Case{20, 400, false, 288}, Case{320, 400, true, 288}, Case{50, 190, false, 72},
                          Case{130, 190, true, 108}, Case{10, 70, false, 36}}) {
        SCOPED_TRACE(c.top);
        window.setGeometry(Rect(0, 0, 300, c.windowHeight));
        makeSelect(c.top);
        input.click(100, c.top + 20);
        pump();
        ASSERT_TRUE(listOpen());
        EXPECT_EQ(list()->rect().height(), c.height);
        EXPECT_EQ(list()->rect().top, c.above ? c.top - c.height : c.top + 40);
        select->closeDropdown();
        window.removeChild(select);
        pump();
    }
}

TEST_F(SelectTest, ClosingFromEitherSideEndsAfterOneExchange) {
    makeSelect(20);
    input.click(100, 40);
    pump();
    SelectDropdown* first = list();
    first->close();
    EXPECT_FALSE(select->isDropdownOpen());
    EXPECT_EQ(first->owner(), nullptr);
    EXPECT_TRUE(window.popups().empty());
    first->close();  // nothing more
    select->closeDropdown();
    EXPECT_TRUE(window.popups().empty());
    // A receiver that closes the list while Enter chooses leaves it closed.
    select->onSelectionChanged().connect([this](std::optional<std::size_t>) { select->closeDropdown(); });
    input.click(100, 40);
    input.key(SDLK_DOWN);
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(select->selectedIndex(), 0u);
    EXPECT_FALSE(select->isDropdownOpen());
    EXPECT_TRUE(window.popups().empty());
}

// Receivers that take items away while the list is open: the list keeps its size and paints and
// hit-tests the items left.
TEST_F(SelectTest, AReceiverRemovingItemsWhileTheListIsOpen) {
    makeSelect(20);
    select->onSelectionChanged().connect([this](std::optional<std::size_t>) {
        while (select->itemCount() > 1) select->removeItem(select->itemCount() - 1);
    });
    input.click(100, 40);
    pump();
    input.key(SDLK_UP);  // row 9
    pump();
    ASSERT_EQ(list()->highlighted(), 9u);
    select->removeItem(9);
    select->removeItem(8);
    EXPECT_TRUE(listOpen());
    window.update();
    pump();
    input.key(SDLK_RETURN);  // the highlighted row is gone: no choice, the list closes
    pump();
    EXPECT_EQ(select->selectedIndex(), std::nullopt);
    EXPECT_FALSE(select->isDropdownOpen());

    input.click(100, 40);
    pump();
    input.click(row(3).x, row(3).y);  // chooses 3, whose receiver drops every item but the first
    pump();
    EXPECT_EQ(select->itemCount(), 1u);
    EXPECT_EQ(select->selectedIndex(), std::nullopt);  // removing the chosen item cleared it, silently
    EXPECT_EQ(announced, (Selection{3u}));
    input.click(100, 40);
    pump();
    EXPECT_EQ(list()->rect().height(), 36);
    select->clear();
    window.update();
    pump();
    EXPECT_TRUE(listOpen());  // clear leaves an open list open, with nothing to show
    input.key(SDLK_DOWN);
    input.key(SDLK_RETURN);
    pump();
    EXPECT_FALSE(select->isDropdownOpen());
}

// Rendered offscreen the way the window paints, in both themes: the field, the chosen row with its
// check mark, and the hovered row.
TEST_F(SelectTest, FieldAndListPixelsInBothThemes) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto style = theme->selectStyle();
        makeSelect(20, style);
        select->setSelectedIndex(1);
        input.click(100, 40);
        pump();
        ASSERT_TRUE(listOpen());
        input.move(row(3).x, row(3).y);
        pump();
        ASSERT_TRUE(listOpen());
        auto surface = vistral::gfx::Surface::makeRaster(300, 400);
        window.render(surface->canvas(), Rect(0, 0, 300, 400));
        EXPECT_EQ(surface->pixel(150, 40), style->background());
        // Focused by the click: the outline 1.5 wide in the focus colour covers the top row of pixels.
        ASSERT_TRUE(select->hasFocus());
        EXPECT_EQ(surface->pixel(20 + 100, 20), style->focusBorder());
        const Point chosen = row(1), hovered = row(3), plain = row(5);
        EXPECT_EQ(surface->pixel(chosen.x + 80, chosen.y), style->selected());
        EXPECT_EQ(surface->pixel(hovered.x + 80, hovered.y), style->hover());
        EXPECT_EQ(surface->pixel(plain.x + 80, plain.y), style->dropdownBackground());
        // The check mark at the left of the chosen row, none on the others.
        int mark = 0, none = 0;
        for (int x = 20 + 14; x < 20 + 26; ++x)
            for (int y = chosen.y - 6; y < chosen.y + 6; ++y) {
                mark += surface->pixel(x, y) != style->selected();
                none += surface->pixel(x, plain.y - chosen.y + y) != style->dropdownBackground();
            }
        EXPECT_GT(mark, 5);
        EXPECT_EQ(none, 0);
        select->closeDropdown();
        window.removeChild(select);
        pump();
    }
}

}  // namespace

namespace {

TEST_F(SelectTest, ASelectMadeInDarkModeKeepsTheLightStyleUntilTheModeChanges) {
    app.setColorMode(ColorMode::Dark);
    makeSelect(20);
    EXPECT_EQ(select->style(), Theme::light()->selectStyle());
    app.setColorMode(ColorMode::Light);
    app.setColorMode(ColorMode::Dark);
    EXPECT_EQ(select->style(), Theme::dark()->selectStyle());
    app.setColorMode(ColorMode::Light);
    EXPECT_EQ(select->style(), Theme::light()->selectStyle());
    // Without items there is nothing to open.
    window.removeChild(select);
    makeSelect(20, nullptr, 0);
    input.click(100, 40);
    pump();
    EXPECT_TRUE(window.popups().empty());
    EXPECT_EQ(select->dropdown(), nullptr);
}

}  // namespace
