/*
 * Drives a combo box in a shown window with simulated clicks, keys and pointer moves, then reads
 * back the box, its dropdown and the window's popups. Input is followed by pump() before its
 * effect is checked. Matches are indices into the box's items, so a row of the open list leads to
 * an item through them, and the indices have to shift when items are removed. The remaining tests
 * compare rendered pixels with the style's colours and check what happens without a window or a
 * style.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/comboBox.hpp"
#include "vistral/ui/controls/comboBoxDropdown.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/theme.hpp"

namespace {

using namespace vistral::ui;
using Input = testsupport::WindowInput;
using testsupport::pump;
using Indices = std::vector<std::size_t>;

// A shown 300 x 400 window with a 200 x 36 combo box at (20, top) holding Apple, grape and Banana.
class ComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override { window.setVisible(true); }
    // Runs while app and window still exist, so leftover events are handled before the members are
    // destroyed.
    void TearDown() override { pump(); }

    ComboBox* makeBox(int top, std::vector<std::string> items = {"Apple", "grape", "Banana"},
                      std::shared_ptr<ComboBoxStyle> style = nullptr) {
        // The window owns the box and this pointer is only borrowed: it dangles after removeChild
        // until the next makeBox replaces it.
        box = window.addChild(std::make_unique<ComboBox>(Rect(20, top, 200, 36), "Fruit", nullptr, std::move(style)));
        for (const auto& item : items) box->addItem(item);
        box->itemSelected().connect([this](std::size_t i) { chosen.push_back(i); });
        pump();
        return box;
    }
    // Focuses the box with a click on its text part, as a person would.
    void focus() {
        input.click(60, box->rect().top + 18);
        pump();
    }
    void type(const std::string& text) {
        // SDL keycodes of lower-case letters, digits and the space equal their ASCII codes, so the
        // cast holds for the texts typed here but would not for capitals.
        for (char c : text) input.key(static_cast<SDL_Keycode>(c), std::string(1, c).c_str());
        pump();
    }
    ComboBoxDropdown* list() const { return box->dropdown(); }
    // The box's own flag is not enough: the dropdown must also be the topmost popup of the window.
    bool listOpen() const {
        return box->isDropdownOpen() && !window.popups().empty() && window.popups().back() == list();
    }
    // The middle of a 36-pixel row, counted from the visible top of the panel and not corrected
    // for scrolling. With the list at (20, 56), row 1 gives (120, 56 + 36 + 18) = (120, 110). The
    // list must exist, since its rectangle is read.
    Point row(std::size_t i) const {
        const Rect r = list()->rect();
        return {r.left + 100, r.top + static_cast<int>(i) * 36 + 18};
    }

    // Members are destroyed in reverse order, so the application outlives the window and the input
    // helper that refers to it.
    testsupport::ToolkitApplication app{"controls tests"};
    Window window{Rect(0, 0, 300, 400), "combo"};
    Input input{window};
    ComboBox* box = nullptr;
    Indices chosen;
};

TEST_F(ComboBoxTest, TypingFiltersTheItemsInItemOrderAndEmptyTextCloses) {
    makeBox(20);
    focus();
    EXPECT_TRUE(box->hasFocus());
    type("a");
    ASSERT_TRUE(listOpen());
    EXPECT_EQ(box->matches(), (Indices{0, 1, 2}));
    // Directly below the box, 20 + 36 = 56, with three rows of 36 pixels.
    EXPECT_EQ(list()->rect(), Rect(20, 56, 200, 108));
    input.key(SDLK_DOWN);
    pump();
    EXPECT_EQ(list()->highlighted(), 0u);
    type("p");  // typed while the list is open: re-filtered, unhighlighted
    EXPECT_EQ(box->text(), "ap");
    EXPECT_EQ(box->matches(), (Indices{0, 1}));
    EXPECT_EQ(list()->highlighted(), std::nullopt);
    EXPECT_EQ(list()->rect().height(), 108);  // the panel keeps its height
    input.move(row(2).x, row(2).y);              // below the last match, inside the panel
    pump();
    EXPECT_EQ(list()->highlighted(), std::nullopt);
    input.move(row(1).x, row(1).y);
    pump();
    EXPECT_EQ(list()->highlighted(), 1u);
    // One press for each letter of "ap"; the list closes once the text is empty.
    input.key(SDLK_BACKSPACE);
    input.key(SDLK_BACKSPACE);
    pump();
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(box->isDropdownOpen());
    EXPECT_TRUE(window.popups().empty());
}

TEST_F(ComboBoxTest, FreeTextThatMatchesNothingStaysWithoutAList) {
    makeBox(20);
    focus();
    type("kiwi");
    EXPECT_EQ(box->text(), "kiwi");
    EXPECT_TRUE(box->matches().empty());
    EXPECT_FALSE(box->isDropdownOpen());
    input.key(SDLK_RETURN);
    input.key(SDLK_TAB);  // swallowed: the focus stays
    pump();
    EXPECT_EQ(box->text(), "kiwi");
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(box->selectedIndex(), std::nullopt);
    // Only ASCII letters fold.
    EXPECT_FALSE(containsIgnoringCase("\xc3\xa9t\xc3\xa9", "\xc3\x89T"));
    EXPECT_TRUE(containsIgnoringCase("Banana", "NAN"));
    // An empty search text counts as no match, which agrees with the list closing when the field
    // is emptied.
    EXPECT_FALSE(containsIgnoringCase("Banana", ""));
}

TEST_F(ComboBoxTest, ArrowsWrapDownAndEnterChoosesTheItemText) {
    makeBox(20);
    focus();
    type("a");
    input.key(SDLK_UP);  // from nothing: row 0
    pump();
    EXPECT_EQ(list()->highlighted(), 0u);
    // Up stops at the first row, whereas Down wraps at the last one.
    input.key(SDLK_UP);  // stays on 0
    input.key(SDLK_DOWN);
    input.key(SDLK_DOWN);
    pump();
    EXPECT_EQ(list()->highlighted(), 2u);
    input.key(SDLK_DOWN);  // wraps to the first row
    pump();
    EXPECT_EQ(list()->highlighted(), 0u);
    // From row 0 to row 1, which is item 1 because the matches are all three items in order.
    input.key(SDLK_DOWN);
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(chosen, (Indices{1}));
    EXPECT_EQ(box->selectedIndex(), 1u);
    EXPECT_EQ(box->text(), "grape");
    EXPECT_EQ(box->textField()->cursorPosition(), 5u);
    EXPECT_FALSE(box->isDropdownOpen());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->matches(), (Indices{0, 1, 2}));  // choosing does not filter again
}

TEST_F(ComboBoxTest, TheButtonListsEveryItemAndAClickOnARowChooses) {
    makeBox(20);
    focus();
    type("gr");
    input.key(SDLK_ESCAPE);
    pump();
    EXPECT_FALSE(box->isDropdownOpen());
    EXPECT_EQ(box->text(), "gr");
    input.click(20 + 200 - 16, 38);  // the arrow button
    pump();
    ASSERT_TRUE(listOpen());
    // The button ignores the text: "gr" alone would list just grape.
    EXPECT_EQ(box->matches(), (Indices{0, 1, 2}));
    input.move(row(2).x, row(2).y);
    pump();
    EXPECT_EQ(list()->highlighted(), 2u);
    // Row 2 is centred at y 146 and the panel ends at 164, so y 206 lies outside it and the
    // highlight stays.
    input.move(row(2).x, row(2).y + 60);  // out of the popup: pointer moves go elsewhere
    pump();
    EXPECT_EQ(list()->highlighted(), 2u);
    // The right button chooses a row as well.
    input.click(row(2).x, row(2).y, SDL_BUTTON_RIGHT);
    pump();
    EXPECT_EQ(chosen, (Indices{2}));
    EXPECT_EQ(box->text(), "Banana");
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(window.popups().empty());
}

TEST_F(ComboBoxTest, TenMatchesScrollOneRowAtATime) {
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) items.push_back("item " + std::to_string(i));
    makeBox(20, items);
    focus();
    type("item");
    ASSERT_TRUE(listOpen());
    // The panel shows eight rows, 8 * 36 = 288, while the list inside it is ten rows high, 360.
    EXPECT_EQ(list()->rect().height(), 288);
    EXPECT_EQ(list()->list()->height(), 360);
    for (int i = 0; i < 9; ++i) input.key(SDLK_DOWN);
    pump();
    EXPECT_EQ(list()->highlighted(), 8u);
    // Row 8 ends at 9 * 36 = 324, which is 36 pixels more than the 288 visible.
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 36);
    input.key(SDLK_DOWN);
    input.key(SDLK_DOWN);  // wraps and scrolls back to the top
    pump();
    EXPECT_EQ(list()->highlighted(), 0u);
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 0);
    input.move(row(1).x, row(1).y);
    input.wheel(row(1).x, row(1).y, -1);
    pump();
    EXPECT_EQ(list()->scrollView()->scrollOffset().y, 36);
    // The pointer did not move, but after scrolling by one row the second visible row is item 2.
    EXPECT_EQ(list()->highlighted(), 2u);
}

TEST_F(ComboBoxTest, TheListOpensAboveWhenOnlyThereIsRoom) {
    struct Case {
        int top, windowHeight;
        bool above;
        int height;
    };
    // The room below the box decides first. At top 20 there are 344 pixels, enough for 108. At 340
    // just 24 remain below but 340 above, so the list opens upwards. At 50 in a window of 186
    // neither side holds 108, and the 100 below take two whole rows, 72. At 10 in a window of 66
    // not even one row fits, yet one is shown below.
    for (const Case& c : {Case{20, 400, false, 108}, Case{340, 400, true, 108}, Case{50, 186, false, 72},
                          Case{10, 66, false, 36}}) {
        SCOPED_TRACE(c.top);
        window.setGeometry(Rect(0, 0, 300, c.windowHeight));
        makeBox(c.top);
        input.click(20 + 200 - 16, c.top + 18);
        pump();
        ASSERT_TRUE(listOpen());
        EXPECT_EQ(list()->rect().height(), c.height);
        EXPECT_EQ(list()->rect().top, c.above ? c.top - c.height : c.top + 36);
        // Destroys the box while its list is open; the popup has to go with it.
        window.removeChild(box);
        pump();
        EXPECT_TRUE(window.popups().empty());
    }
}

// Removing items while the list shows them: the matches never point past the items, so the list
// paints and chooses only items that exist.
TEST_F(ComboBoxTest, RemovingListedItemsRefreshesOrClosesTheOpenList) {
    makeBox(20, {"Apple", "grape", "Banana", "Apricot"});
    focus();
    type("a");
    ASSERT_EQ(box->matches(), (Indices{0, 1, 2, 3}));
    input.key(SDLK_DOWN);
    pump();
    box->removeItem(3);
    box->removeItem(0);
    EXPECT_EQ(box->matches(), (Indices{0, 1}));  // grape and Banana, shifted down
    EXPECT_TRUE(listOpen());
    EXPECT_EQ(list()->list()->height(), 72);
    window.update();
    pump();  // paints the list
    // Two presses reach row 1 only if the removals left no highlight: starting from row 0 of two
    // rows, the second press would wrap back to 0.
    input.key(SDLK_DOWN);
    input.key(SDLK_DOWN);
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(chosen, (Indices{1}));
    EXPECT_EQ(box->text(), "Banana");

    // A receiver that removes every item while choosing leaves nothing listed.
    box->itemSelected().connect([this](std::size_t) {
        while (!box->items().empty()) box->removeItem(0);
    });
    input.click(20 + 200 - 16, 38);
    pump();
    ASSERT_TRUE(listOpen());
    // The fixture's receiver records the index first, then the one above empties the box while the
    // choice is still being carried out.
    input.click(row(0).x, row(0).y);
    pump();
    EXPECT_TRUE(box->items().empty());
    EXPECT_TRUE(box->matches().empty());
    EXPECT_EQ(box->selectedIndex(), std::nullopt);
    EXPECT_FALSE(box->isDropdownOpen());
    window.update();
    pump();

    // Removing an item that is not listed keeps the rows and the highlight.
    box->addItem("plum");
    box->addItem("kiwi");
    box->addItem("pear");
    // The earlier choice left its text in the field, and typing would have added to it.
    box->setText("");
    type("p");
    ASSERT_EQ(box->matches(), (Indices{0, 2}));
    input.key(SDLK_DOWN);
    pump();
    box->removeItem(1);
    EXPECT_EQ(box->matches(), (Indices{0, 1}));
    EXPECT_EQ(list()->highlighted(), 0u);
    // Items 1 and 0 are the last two listed, so removing both leaves no row and closes the list.
    box->removeItem(1);
    box->removeItem(0);
    EXPECT_FALSE(box->isDropdownOpen());
}

TEST_F(ComboBoxTest, FieldAndListPixelsInBothThemesAndTheThemeSwitch) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto style = theme->comboBoxStyle();
        makeBox(20, {"Apple", "grape", "Banana"}, style);
        auto surface = vistral::gfx::Surface::makeRaster(300, 400);
        window.render(surface->canvas(), Rect(0, 0, 300, 400));
        EXPECT_EQ(surface->pixel(120, 38), style->background());
        EXPECT_EQ(surface->pixel(120, 20), style->border());
        const bool separator = surface->pixel(20 + 200 - 33, 38) == style->border() ||
                               surface->pixel(20 + 200 - 32, 38) == style->border();
        EXPECT_TRUE(separator);  // between the text part and the button
        int placeholder = 0;
        // Counts pixels that differ from the background where the placeholder "Fruit" starts; a
        // few are enough to show that it was drawn.
        for (int x = 30; x < 70; ++x)
            for (int y = 28; y < 48; ++y) placeholder += surface->pixel(x, y) != style->background();
        EXPECT_GT(placeholder, 10);

        focus();
        type("a");
        input.move(row(1).x, row(1).y);
        pump();
        ASSERT_TRUE(listOpen());
        window.render(surface->canvas(), Rect(0, 0, 300, 400));
        EXPECT_EQ(surface->pixel(120, 20), style->focusBorder());
        // 80 pixels right of the row's middle, x 200, is past the short item text, so the pixel
        // shows the row's background.
        EXPECT_EQ(surface->pixel(row(1).x + 80, row(1).y), style->hover());
        EXPECT_EQ(surface->pixel(row(2).x + 80, row(2).y), style->dropdownBackground());
        // Focused and typed: no placeholder, the field's own text instead; the field paints no
        // background of its own.
        EXPECT_EQ(surface->pixel(150, 38), style->background());

        window.removeChild(box);
        pump();
    }
    // A theme switch gives the box the theme's style and its field the ordinary text-field style.
    makeBox(20);
    app.setColorMode(ColorMode::Dark);
    EXPECT_EQ(box->style(), Theme::dark()->comboBoxStyle());
    EXPECT_EQ(box->textField()->style(), app.theme()->textFieldStyle());
    app.setColorMode(ColorMode::Light);
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, WithoutAWindowOrAStyleTheMatchesAreComputedButNoListOpens) {
    ComboBox loose(Rect(0, 0, 200, 36), "", nullptr, nullptr);
    loose.addItem("Apple");
    loose.addItem("grape");
    // Inserted straight into the field, since key input needs a window. The capital P also shows
    // the case folding.
    loose.textField()->insertText("P");
    EXPECT_EQ(loose.matches(), (Indices{0, 1}));
    EXPECT_FALSE(loose.isDropdownOpen());

    makeBox(20);
    box->setStyle(nullptr);
    focus();
    type("a");
    EXPECT_EQ(box->matches(), (Indices{0, 1, 2}));
    EXPECT_FALSE(box->isDropdownOpen());
    EXPECT_TRUE(window.popups().empty());
    // An empty filter brings the default back.
    box->setFilter([](const std::string& item, const std::string&) { return item == "grape"; });
    // The field now holds "ab", which is in no item; grape is listed because this filter ignores
    // the typed text.
    type("b");
    EXPECT_EQ(box->matches(), (Indices{1}));
    box->setFilter(nullptr);
    type("a");
    EXPECT_EQ(box->matches(), std::vector<std::size_t>{});  // "aba" is in none of them
}

}  // namespace
