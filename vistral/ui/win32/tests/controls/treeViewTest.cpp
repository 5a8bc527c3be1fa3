#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/treeView.hpp"
#include "vistral/ui/controls/treeViewContent.hpp"
#include "vistral/ui/styles/treeViewStyle.hpp"
#include "vistral/ui/theme.hpp"

namespace {

using namespace vistral::ui;
using Input = testsupport::WindowInput;
using testsupport::pump;
using Items = std::vector<TreeItem*>;
using Names = std::vector<std::string>;

// A shown 300 x 400 window with a 280 x 200 tree view at (10, 10), rows 28 high:
//   0 Fruit, 1 Apple, 2 Pear, 3 Seed (under Pear), 4 Veg, 5 Leek, 6 Nuts.
class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = window.addChild(std::make_unique<TreeView>(Rect(10, 10, 280, 200), nullptr));
        fruit = tree->addItem("Fruit");
        apple = fruit->addChild("Apple");
        pear = fruit->addChild("Pear");
        seed = pear->addChild("Seed");
        veg = tree->addItem("Veg");
        leek = veg->addChild("Leek");
        nuts = tree->addItem("Nuts");
        tree->onSelectionChanged().connect([this](TreeItem* item) { log.push_back("selected " + name(item)); });
        tree->onItemExpanded().connect([this](TreeItem* item) { log.push_back("expanded " + name(item)); });
        tree->onItemCollapsed().connect([this](TreeItem* item) { log.push_back("collapsed " + name(item)); });
        window.setVisible(true);
        pump();
    }
    void TearDown() override { pump(); }

    static std::string name(const TreeItem* item) { return item ? item->text() : "null"; }
    Names rowNames() {
        Names names;
        for (const auto& row : tree->visibleRows()) names.push_back(row.item->text());
        return names;
    }
    Names selectedNames() const {
        Names names;
        for (const TreeItem* item : tree->selectedItems()) names.push_back(item->text());
        return names;
    }
    // The window y of the middle of a row, the tree not scrolled.
    static int rowY(int row) { return 10 + row * 28 + 14; }
    // The window x of the middle of a row's expander at a depth.
    static int arrowX(int depth) { return 10 + depth * 20 + 6 + 4; }
    void click(int row, int x = 200) {
        input.click(x, rowY(row));
        pump();
    }
    void key(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
        input.key(code, nullptr, mod);
        pump();
    }

    testsupport::ToolkitApplication app{"controls tests"};
    Window window{Rect(0, 0, 300, 400), "tree"};
    Input input{window};
    TreeView* tree = nullptr;
    TreeItem *fruit, *apple, *pear, *seed, *veg, *leek, *nuts;
    Names log;
};

TEST_F(TreeViewTest, AClickSelectsOnTheReleaseOverThePressedRow) {
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Apple", "Pear", "Seed", "Veg", "Leek", "Nuts"}));
    EXPECT_EQ(tree->content()->height(), 7 * 28);
    input.move(200, rowY(3));
    input.button(200, rowY(3), true);
    input.move(200, rowY(4));
    input.button(200, rowY(4), false);
    pump();
    EXPECT_EQ(tree->selectedItem(), nullptr);
    EXPECT_TRUE(tree->hasFocus());
    click(3);
    EXPECT_EQ(tree->selectedItem(), seed);
    EXPECT_EQ(log, (Names{"selected Seed"}));
    click(3);  // the same item again: nothing
    EXPECT_EQ(log, (Names{"selected Seed"}));
    // A press below the last row neither signals nor records.
    tree->setFocused(false);
    input.click(200, rowY(7) + 20);
    pump();
    EXPECT_FALSE(tree->hasFocus());
    EXPECT_EQ(tree->content()->pressedRow(), std::nullopt);
}

TEST_F(TreeViewTest, TheArrowExpandsAndCollapsesAndAnUnselectableParentTogglesAnywhere) {
    click(0, arrowX(0));
    EXPECT_EQ(log, (Names{"collapsed Fruit"}));
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Veg", "Leek", "Nuts"}));
    EXPECT_EQ(tree->selectedItem(), nullptr);  // the arrow does not select
    click(0, arrowX(0) - 5);                  // just left of the arrow: a click on the row
    EXPECT_EQ(tree->selectedItem(), fruit);
    click(0, arrowX(0));
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Apple", "Pear", "Seed", "Veg", "Leek", "Nuts"}));  // Pear kept its flag
    // Depth 2 arrow zone: x from 46 to 54 in the content.
    click(2, 10 + 46 - 20);  // Pear at depth 1: its zone is 26..34
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Apple", "Pear", "Veg", "Leek", "Nuts"}));
    veg->setSelectable(false);
    log.clear();
    click(3);
    EXPECT_EQ(log, (Names{"collapsed Veg"}));
    EXPECT_EQ(tree->selectedItem(), fruit);
    tree->collapseAll();
    tree->toggleExpanded(fruit);
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Apple", "Pear", "Veg", "Nuts"}));  // children collapsed too
}

TEST_F(TreeViewTest, KeysMoveSelectExpandAndCollapse) {
    tree->setFocused(true);
    key(SDLK_DOWN);  // nothing highlighted: the first row
    EXPECT_EQ(tree->selectedItem(), fruit);
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    EXPECT_EQ(tree->selectedItem(), pear);
    key(SDLK_LEFT);  // collapses Pear
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Apple", "Pear", "Veg", "Leek", "Nuts"}));
    key(SDLK_RIGHT);  // expands it again
    key(SDLK_RIGHT);  // highlights the first child without selecting it
    EXPECT_EQ(tree->highlightedRow(), 3u);
    EXPECT_EQ(tree->selectedItem(), pear);
    key(SDLK_DOWN);  // moves on from the selected item
    EXPECT_EQ(tree->selectedItem(), seed);
    key(SDLK_LEFT);  // a leaf: to the parent's row, the selection stays
    EXPECT_EQ(tree->highlightedRow(), 2u);
    EXPECT_EQ(tree->selectedItem(), seed);
    key(SDLK_END);
    EXPECT_EQ(tree->selectedItem(), nuts);
    key(SDLK_DOWN);  // nothing below
    EXPECT_EQ(tree->selectedItem(), nuts);
    key(SDLK_HOME);
    EXPECT_EQ(tree->selectedItem(), fruit);
    key(SDLK_RETURN);  // already selected: nothing new
    EXPECT_EQ(log, (Names{"selected Fruit", "selected Apple", "selected Pear", "collapsed Pear", "expanded Pear",
                          "selected Seed", "selected Nuts", "selected Fruit"}));
    // In mode None the keys do nothing; an arrow press still works.
    tree->setSelectionMode(TreeView::SelectionMode::None);
    EXPECT_EQ(tree->selectedItem(), nullptr);
    key(SDLK_DOWN);
    key(SDLK_LEFT);
    EXPECT_EQ(tree->selectedItem(), nullptr);
    EXPECT_EQ(rowNames().size(), 7u);
    click(0, arrowX(0));
    EXPECT_EQ(rowNames(), (Names{"Fruit", "Veg", "Leek", "Nuts"}));
}

TEST_F(TreeViewTest, PagesMoveByTheViewportAndSkipUnselectableRows) {
    tree->clear();
    for (int i = 0; i < 100; ++i) tree->addItem("row " + std::to_string(i));
    tree->visibleRows()[0].item->setSelectable(false);
    tree->setFocused(true);
    key(SDLK_HOME);  // the first selectable row
    EXPECT_EQ(tree->rowIndexOf(tree->selectedItem()), 1u);
    key(SDLK_PAGEDOWN);  // 200 / 28 = 7 rows
    EXPECT_EQ(tree->rowIndexOf(tree->selectedItem()), 8u);
    EXPECT_EQ(tree->scrollY(), 9 * 28 - 200);
    key(SDLK_PAGEDOWN, KMOD_LCTRL);  // with Ctrl: nothing
    EXPECT_EQ(tree->rowIndexOf(tree->selectedItem()), 8u);
    key(SDLK_PAGEUP);  // to row 1: row 0 cannot be selected, the search goes up, then down
    EXPECT_EQ(tree->rowIndexOf(tree->selectedItem()), 1u);
    key(SDLK_END);
    EXPECT_EQ(tree->rowIndexOf(tree->selectedItem()), 99u);
    EXPECT_EQ(tree->scrollY(), 100 * 28 - 200);
    // itemAt and itemRect follow the scroll offset.
    tree->setScrollY(56);
    EXPECT_EQ(tree->itemAt({5, 0}), tree->visibleRows()[2].item);
    EXPECT_EQ(tree->itemRect(tree->visibleRows()[2].item), Rect(10, 10, 280, 28));
}

TEST_F(TreeViewTest, MultipleSelectionWithShiftAndMeta) {
    tree->setSelectionMode(TreeView::SelectionMode::Multiple);
    click(1);  // Apple
    key(SDLK_DOWN, KMOD_LSHIFT);
    key(SDLK_DOWN, KMOD_LSHIFT);
    EXPECT_EQ(selectedNames(), (Names{"Apple", "Pear", "Seed"}));
    EXPECT_EQ(tree->anchor(), apple);
    key(SDLK_DOWN);  // starts again from the first selected item
    EXPECT_EQ(selectedNames(), (Names{"Pear"}));

    // Clicks with modifiers enter through the native window's callbacks, where the platform half
    // hands them the modifiers held.
    auto modifiedClick = [this](int row, KeyModifier modifiers) {
        const Point p{200, rowY(row)};
        window.impl()->callbacks.onMouseButtonPress(p, MouseButton::Left, modifiers);
        window.impl()->callbacks.onMouseButtonRelease(p, MouseButton::Left, modifiers);
        pump();
    };
    modifiedClick(5, KeyModifier::Shift);  // from the anchor Pear down to Leek, in row order
    EXPECT_EQ(selectedNames(), (Names{"Pear", "Seed", "Veg", "Leek"}));
    modifiedClick(1, KeyModifier::Shift);  // the anchor stays: Apple up to Pear
    EXPECT_EQ(selectedNames(), (Names{"Apple", "Pear"}));
    modifiedClick(5, KeyModifier::Shift);
    log.clear();
    modifiedClick(3, KeyModifier::Meta);  // Meta takes Seed out, and the signal names it
    EXPECT_EQ(selectedNames(), (Names{"Pear", "Veg", "Leek"}));
    EXPECT_EQ(log, (Names{"selected Seed"}));
}

TEST_F(TreeViewTest, HoverRightPressAndPressReceivers) {
    input.move(200, rowY(2));
    pump();
    EXPECT_EQ(tree->highlightedRow(), 2u);
    input.move(200, rowY(7) + 5);  // below the last row
    pump();
    EXPECT_EQ(tree->highlightedRow(), std::nullopt);
    std::vector<Point> menus;
    tree->onContextMenuRequested().connect([&](Point p) { menus.push_back(p); });
    input.click(150, rowY(1), SDL_BUTTON_RIGHT);
    pump();
    EXPECT_EQ(menus, (std::vector<Point>{{150, rowY(1)}}));
    EXPECT_FALSE(tree->hasFocus());
    EXPECT_EQ(tree->selectedItem(), nullptr);
    // A press receiver that handles the press stops the toggle and the click, not the focus.
    tree->onItemPressed().connect([](TreeItem*, Point, bool& handled) { handled = true; });
    click(0, arrowX(0));
    click(1);
    EXPECT_EQ(rowNames().size(), 7u);
    EXPECT_EQ(tree->selectedItem(), nullptr);
    EXPECT_TRUE(tree->hasFocus());
}

// Row dragging: a press and a move of more than 5 pixels start a drag whose picture is the row.
TEST_F(TreeViewTest, DraggingARowShowsTheRowAsItsPicture) {
    tree->setItemDragEnabled(true);
    tree->setItemDragEnabled(true);  // one receiver only
    tree->setSelectedItem(pear);
    int started = 0;
    DragImage image;
    tree->onItemDragStarted().connect([&](TreeItem* item, DragStartEvent& event) {
        ++started;
        EXPECT_EQ(item, pear);
        ASSERT_TRUE(event.dragImage);
        image = *event.dragImage;
        event.data.setText(item->text());
    });
    input.move(100, rowY(2));
    input.button(100, rowY(2), true);
    input.move(103, rowY(2) + 4);  // 25: not yet
    pump();
    EXPECT_EQ(started, 0);
    input.move(106, rowY(2));
    input.key(SDLK_ESCAPE);  // ends the drag's own loop
    pump();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(image.bitmap.width(), 280);
    EXPECT_EQ(image.bitmap.height(), 28);
    EXPECT_EQ(image.hotSpot, (Point{96, 14}));
    const auto style = tree->style();
    EXPECT_EQ(image.bitmap.getColor(200, 14), style->selection());  // the selected row as painted
    input.button(106, rowY(2), false);
    pump();

    tree->setItemDragEnabled(false);
    input.move(100, rowY(4));
    input.button(100, rowY(4), true);
    input.move(120, rowY(4));
    input.button(120, rowY(4), false);
    pump();
    EXPECT_EQ(started, 1);
}

// Receivers of every signal may take items away, even the item the signal is about; the tree
// keeps such items alive until the operation that announced them has finished (shown under the
// address sanitizer).
TEST_F(TreeViewTest, ReceiversMayRemoveItemsDuringEverySignal) {
    {
        Connection c = tree->onSelectionChanged().connect([this](TreeItem* item) {
            if (item == seed) tree->removeItem(pear);
        });
        click(3);  // Seed, whose selection removes its parent
        EXPECT_EQ(rowNames(), (Names{"Fruit", "Apple", "Veg", "Leek", "Nuts"}));
        EXPECT_EQ(tree->selectedItem(), nullptr);
        EXPECT_EQ(tree->anchor(), nullptr);
        c.disconnect();
    }
    {
        Connection c = tree->onItemCollapsed().connect([this](TreeItem* item) { tree->removeItem(item); });
        click(0, arrowX(0));  // collapsing Fruit removes it
        EXPECT_EQ(rowNames(), (Names{"Veg", "Leek", "Nuts"}));
        tree->setFocused(true);
        key(SDLK_HOME);
        key(SDLK_LEFT);  // collapsing Veg by key removes it
        EXPECT_EQ(rowNames(), (Names{"Nuts"}));
        EXPECT_EQ(tree->selectedItem(), nullptr);
        c.disconnect();
    }
    TreeItem* shell = tree->addItem("Shell");
    TreeItem* inner = shell->addChild("Inner");
    inner->addChild("Core");
    inner->setExpanded(false);
    {
        Connection c = tree->onItemExpanded().connect([this, shell](TreeItem*) { tree->removeItem(shell); });
        click(2, arrowX(1));  // expanding Inner removes its parent
        EXPECT_EQ(rowNames(), (Names{"Nuts"}));
        c.disconnect();
    }
    TreeItem* a = tree->addItem("A");
    TreeItem* b = a->addChild("B");
    {
        Connection c = tree->onItemPressed().connect([this, a](TreeItem*, Point, bool&) { tree->removeItem(a); });
        click(2);  // the press on B removes A before the tree handles the press
        EXPECT_EQ(rowNames(), (Names{"Nuts"}));
        EXPECT_EQ(tree->selectedItem(), nullptr);
        c.disconnect();
    }
    (void)b;
    TreeItem* c1 = tree->addItem("C1");
    c1->addChild("C2");
    {
        Connection c = tree->onContextMenuRequested().connect([this](Point) { tree->clear(); });
        input.click(100, rowY(1), SDL_BUTTON_RIGHT);
        pump();
        EXPECT_TRUE(rowNames().empty());
        c.disconnect();
    }
    TreeItem* d = tree->addItem("D");
    TreeItem* e = tree->addItem("E");
    tree->setSelectionMode(TreeView::SelectionMode::Multiple);
    tree->setSelectedItems({d, e});
    {
        // The removal's own announcement removes the rest.
        Connection c = tree->onSelectionChanged().connect([this](TreeItem* current) {
            if (current) tree->removeItem(current);
        });
        tree->removeItem(d);
        EXPECT_TRUE(rowNames().empty());
        EXPECT_TRUE(tree->selectedItems().empty());
        c.disconnect();
    }
    TreeItem* f = tree->addItem("F");
    tree->addItem("G");
    {
        Connection c = tree->onSelectionChanged().connect([this, f](TreeItem*) { tree->removeItem(f); });
        tree->setFocused(true);
        key(SDLK_HOME);  // selects F, whose removal the receiver makes; Shift-click ranges then find no anchor
        EXPECT_EQ(rowNames(), (Names{"G"}));
        EXPECT_TRUE(tree->selectedItems().empty());
        EXPECT_EQ(tree->anchor(), nullptr);
        c.disconnect();
    }
    TreeItem* dragged = tree->addItem("H");
    tree->setItemDragEnabled(true);
    {
        Connection c = tree->onItemDragStarted().connect([this, dragged](TreeItem* item, DragStartEvent&) {
            EXPECT_EQ(item, dragged);
            tree->removeItem(item);
        });
        input.move(100, rowY(1));
        input.button(100, rowY(1), true);
        input.move(110, rowY(1));
        input.button(110, rowY(1), false);
        pump();
        EXPECT_EQ(rowNames(), (Names{"G"}));
        c.disconnect();
    }
}

TEST_F(TreeViewTest, RowPixelsInBothThemes) {
    for (ColorMode mode : {ColorMode::Light, ColorMode::Dark}) {
        app.setColorMode(mode);
        const auto style = tree->style();
        ASSERT_EQ(style, app.theme()->treeViewStyle());
        tree->setSelectedItem(apple);
        input.move(200, rowY(4));
        pump();
        auto surface = vistral::gfx::Surface::makeRaster(300, 400);
        window.render(surface->canvas(), Rect(0, 0, 300, 400));
        EXPECT_EQ(surface->pixel(250, rowY(1)), style->selection());
        EXPECT_EQ(surface->pixel(250, rowY(4)), style->dropTarget());  // the hover row
        EXPECT_EQ(surface->pixel(250, rowY(6)), style->background());
        EXPECT_EQ(surface->pixel(100, 205), style->background());  // below the rows, the tree's fill
        EXPECT_EQ(surface->pixel(arrowX(0), rowY(0) - 1), style->expander());
        // The selected row's text is in the selected text colour, even when the item sets its own.
        apple->setTextColor(0xffff0000);
        window.render(surface->canvas(), Rect(0, 0, 300, 400));
        int selectedInk = 0, red = 0;
        for (int x = 10 + 40; x < 10 + 90; ++x)
            for (int y = rowY(1) - 8; y < rowY(1) + 8; ++y) {
                selectedInk += surface->pixel(x, y) == style->selectedText();
                red += surface->pixel(x, y) == 0xffff0000u;
            }
        EXPECT_GT(selectedInk, 5);
        EXPECT_EQ(red, 0);
        apple->setTextColor(std::nullopt);
    }
    app.setColorMode(ColorMode::Light);
}

}  // namespace

namespace {

TEST_F(TreeViewTest, AResizeResizesTheScrollViewAndTheContentWidth) {
    EXPECT_EQ(tree->scrollView()->rect(), Rect(0, 0, 280, 200));
    EXPECT_EQ(tree->scrollView()->wheelStep(), 28);
    tree->setGeometry(Rect(10, 10, 400, 150));
    pump();
    EXPECT_EQ(tree->scrollView()->rect(), Rect(0, 0, 400, 150));
    EXPECT_EQ(tree->content()->width(), 400);
    EXPECT_EQ(tree->content()->height(), 7 * 28);
    tree->setSelectedItems({nuts, leek, apple});
    EXPECT_EQ(tree->selectedItem(), nuts);
    EXPECT_EQ(tree->anchor(), apple);
    tree->clear();
    EXPECT_TRUE(tree->visibleRows().empty());  // the rows, and with them the content, follow lazily
    EXPECT_EQ(tree->content()->height(), 0);
    EXPECT_EQ(tree->scrollY(), 0);
}

}  // namespace
