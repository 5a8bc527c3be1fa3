/*
 * Paints select fields, combo boxes, their drop-down rows and tree rows onto raster surfaces and
 * compares single pixels with the colours of the style used. Where text or icons are concerned,
 * inkIn is given a rectangle and its background colour, and must give 0 where nothing else may
 * show. Theme values and text shortening are checked without painting a control. Widgets live in
 * the fixture's window, and loops over both themes remove theirs at the end of each pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/comboBox.hpp"
#include "vistral/ui/controls/select.hpp"
#include "vistral/ui/controls/treeView.hpp"
#include "vistral/ui/controls/treeViewContent.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"
#include "vistral/ui/styles/elideText.hpp"
#include "vistral/ui/styles/selectStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/treeViewStyle.hpp"
#include "vistral/ui/tests/blackSurface.hpp"
#include "vistral/ui/tests/treeFixture.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using vistral::gfx::Color;
using vistral::ui::testing::blackSurface;
using vistral::ui::testing::inkIn;

namespace {

// The colour of a new black surface, so a pixel that still has it was not painted.
constexpr Color kBlack = 0xff000000;

// Counts the rows it is asked to paint and where their text would start.
class CountingTreeStyle : public TreeViewStyle {
public:
    using TreeViewStyle::TreeViewStyle;
    void paintRow(vistral::gfx::Canvas* canvas, const TreeView& tree, const TreeItem& item, const Rect& row,
                  std::size_t depth, bool selected, bool dropTarget) const override {
        // Rows are 28 high, so the top edge gives the index: 56 / 28 = 2.
        rows.push_back(row.top / 28);
        TreeViewStyle::paintRow(canvas, tree, item, row, depth, selected, dropTarget);
    }
    // Mutable because paintRow is const, yet has to record its calls.
    mutable std::vector<int> rows;
};

class DropDownStyles : public vistral::ui::testing::WindowFixture {};

}  // namespace

TEST(DropDownStyleValues, SelectComboBoxAndTreeViewInBothThemes) {
    const auto ls = Theme::light()->selectStyle(), ds = Theme::dark()->selectStyle();
    EXPECT_EQ(ls->focusBorder(), 0xff000000u);
    EXPECT_EQ(ds->focusBorder(), 0xff0078d7u);
    EXPECT_EQ(ds->hover(), 0xff3c3c3cu);
    EXPECT_EQ(ds->selected(), 0xff4b4b4bu);
    EXPECT_EQ(ds->dropdownShadow(), 0x60000000u);
    // Sizes, font and the row limit are the same in both themes, unlike most of the colours
    // compared above.
    for (const auto& s : {ls, ds}) {
        EXPECT_EQ(s->fieldHeight(), 40.0f);
        EXPECT_EQ(s->itemHeight(), 36.0f);
        EXPECT_EQ(s->horizontalPadding(), 12.0f);
        EXPECT_EQ(s->iconSize(), 20.0f);
        EXPECT_EQ(s->maxVisibleRows(), 8u);
        EXPECT_EQ(s->font(), Font("", 400, 0, 5, 14));
    }
    const auto lc = Theme::light()->comboBoxStyle(), dc = Theme::dark()->comboBoxStyle();
    EXPECT_EQ(lc->hover(), 0xfff0f0f0u);
    EXPECT_EQ(dc->hover(), 0xff414141u);
    EXPECT_EQ(dc->focusBorder(), 0xffffffffu);
    for (const auto& s : {lc, dc}) {
        EXPECT_EQ(s->horizontalPadding(), 10.0f);
        EXPECT_EQ(s->buttonWidth(), 32.0f);
        EXPECT_EQ(s->arrow(), 0xff888888u);
        EXPECT_EQ(s->maxVisibleRows(), 8u);
    }
    const auto lt = Theme::light()->treeViewStyle(), dt = Theme::dark()->treeViewStyle();
    EXPECT_EQ(lt->background(), 0xffffffffu);
    EXPECT_EQ(dt->background(), 0xff1e1e1eu);
    EXPECT_EQ(dt->dropTarget(), 0xff323232u);
    EXPECT_EQ(dt->expander(), 0xffa0a0a0u);
    for (const auto& s : {lt, dt}) {
        EXPECT_EQ(s->rowHeight(), 28.0f);
        EXPECT_EQ(s->indent(), 20.0f);
        EXPECT_EQ(s->leftPadding(), 6.0f);
        EXPECT_EQ(s->selection(), 0xff0078d7u);
    }
    EXPECT_EQ(Theme::light()->selectStyle(), ls);  // made once per theme
}

TEST_F(DropDownStyles, ElidingCutsAtACodePointAndKeepsTextThatFits) {
    const Font font("", 400, 0, 5, 14);
    // Both accented letters take two bytes, so the text has 11 characters in 13 bytes and a cut
    // can fall inside a letter.
    const std::string text = "h\xc3\xa9llo w\xc3\xb6rld";
    const float whole = styleTextLayout(text, font).width;
    // The half pixel of slack keeps rounding from turning an exact fit into a cut.
    EXPECT_EQ(elideText(text, font, whole + 0.5f), text);
    const std::string cut = elideText(text, font, whole - 1);
    // Guards the next line, where size() - 3 would wrap around for a shorter string.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LT(cut.size(), text.size() + 3);
    // Never a partial code point before the dots.
    for (float width = 0; width < whole; width += 3) {
        const std::string shortened = elideText(text, font, width);
        // Relies on the dots being there at every width, even 0, where nothing of the text may
        // fit.
        const std::string kept = shortened.substr(0, shortened.size() - 3);
        // What is kept has to be an unchanged beginning of the text.
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
        if (!kept.empty()) {
            // Looks at the first byte left out. UTF-8 continuation bytes have 10 as their top
            // bits: after a cut behind "h\xc3" the next byte would be 0xa9, and 0xa9 & 0xc0 = 0x80
            // fails.
            EXPECT_NE(static_cast<unsigned char>(text[kept.size()]) & 0xc0, 0x80) << width;
        }
    }
}

TEST_F(DropDownStyles, TheSelectFieldInBothThemes) {
    for (const auto& style : {Theme::light()->selectStyle(), Theme::dark()->selectStyle()}) {
        Select* select = window->addChild(std::make_unique<Select>(Rect(0, 0, 200, 60), "", style));
        auto s = blackSurface(200, 60);
        style->paint(*select, &s->canvas());
        EXPECT_EQ(s->pixel(100, 20), style->background());
        EXPECT_EQ(s->pixel(100, 50), kBlack);  // painted 40 high whatever the height
        // No selection, empty placeholder: only field, outline and chevron.
        EXPECT_EQ(inkIn(*s, 10, 5, 150, 35, style->background()), 0);
        EXPECT_GT(inkIn(*s, 170, 14, 190, 26, style->background()), 0);
        // Focused: the outline is 1.5 wide in the focus colour, so the top row is covered.
        select->setFocused(true);
        style->paint(*select, &s->canvas());
        EXPECT_EQ(s->pixel(100, 0), style->focusBorder());
        // A long chosen text is cut before the chevron.
        select->addItem(std::string(60, 'W'));
        select->setSelectedIndex(0);
        // A new surface, so that ink from the earlier paintings can't be counted.
        auto t = blackSurface(200, 60);
        style->paint(*select, &t->canvas());
        EXPECT_GT(inkIn(*t, 12, 10, 150, 30, style->background()), 0);
        EXPECT_EQ(inkIn(*t, 169, 5, 175, 35, style->background()), 0);  // the gap before the chevron
        window->removeChild(select);
    }
}

TEST_F(DropDownStyles, AHoveredSelectedRowTakesTheHoverColourAndKeepsItsCheckMark) {
    const auto style = Theme::dark()->selectStyle();
    Select* select = window->addChild(std::make_unique<Select>(Rect(0, 0, 200, 40), "", style));
    select->addItem("one");
    select->addItem("two");
    select->setSelectedIndex(1);
    auto s = blackSurface(200, 72);
    // Row 1 is both chosen and hovered. Rows are 36 high, so it covers 36 to 72 and its middle is
    // 54, while 18 is the middle of row 0.
    style->paintDropdownItems(*select, &s->canvas(), 1, 200);
    EXPECT_EQ(s->pixel(150, 54), style->hover());
    EXPECT_EQ(s->pixel(150, 18), kBlack);  // neither hovered nor chosen: no fill
    EXPECT_GT(inkIn(*s, 14, 46, 26, 62, style->hover()), 0);
    // The panel: shadow below, background, rounded corners.
    auto p = blackSurface(220, 100);
    // White, since a translucent dark shadow could not be told from a black ground.
    p->canvas().clear(0xffffffff);
    // Moves the panel to 10 to 210 across and 10 to 82 down. The sample at 84 is therefore 2 below
    // its edge, within the shadow, and the one at 88 is 6 below, outside it.
    p->canvas().translate(10, 10);
    style->paintDropdownBackground(&p->canvas(), 200, 72);
    EXPECT_EQ(p->pixel(110, 40), style->dropdownBackground());
    EXPECT_NE(p->pixel(110, 84), 0xffffffffu);  // the shadow reaches 4 below the panel
    EXPECT_EQ(p->pixel(110, 88), 0xffffffffu);
}

TEST_F(DropDownStyles, AFocusedComboBoxShowsNoPlaceholder) {
    for (const auto& style : {Theme::light()->comboBoxStyle(), Theme::dark()->comboBoxStyle()}) {
        ComboBox* box = window->addChild(std::make_unique<ComboBox>(Rect(0, 0, 200, 36), "Search", nullptr, style));
        auto s = blackSurface(200, 36);
        style->paint(*box, &s->canvas());
        EXPECT_GT(inkIn(*s, 10, 5, 100, 31, style->background()), 10);
        EXPECT_EQ(s->pixel(100, 0), style->border());
        box->setFocused(true);
        // The first surface already carries the placeholder, so its absence can only be seen on a
        // new one.
        auto f = blackSurface(200, 36);
        style->paint(*box, &f->canvas());
        EXPECT_EQ(inkIn(*f, 10, 5, 100, 31, style->background()), 0);
        EXPECT_EQ(f->pixel(100, 0), style->focusBorder());
        // Rows: the hovered one filled, each match's item text drawn.
        constexpr Color kGrey = 0xff808080;
        auto rows = blackSurface(200, 72);
        // Grey differs from the fills expected here, so an unfilled row is recognisable in both
        // themes.
        rows->canvas().clear(kGrey);
        // The second list holds item indices in row order: row 0 shows item 2, "ccc", and row 1
        // shows item 0, "a". The hovered 1 counts rows, not items.
        style->paintDropdownItems({"a", "bb", "ccc"}, {2, 0}, &rows->canvas(), 1, 200);
        EXPECT_EQ(rows->pixel(150, 54), style->hover());
        EXPECT_EQ(rows->pixel(150, 18), kGrey);
        EXPECT_GT(inkIn(*rows, 10, 0, 40, 36, kGrey), 0);
        window->removeChild(box);
    }
}

TEST_F(DropDownStyles, TreeRowsMeetingTheClipAndTheTextInset) {
    const auto light = Theme::light()->treeViewStyle();
    auto style = std::make_shared<CountingTreeStyle>(light->background(), light->text(), light->selection(),
                                                     light->selectedText(), light->dropTarget(), light->expander(),
                                                     28.0f, 20.0f, 16.0f, 6.0f, 8.0f, 6.0f, light->font());
    TreeView* tree = window->addChild(std::make_unique<TreeView>(Rect(0, 0, 100, 100), style));
    for (int i = 0; i < 100; ++i) tree->addItem("row");
    auto s = blackSurface(100, 200);
    // The clip runs from 50 to 150. Row 1 covers 28 to 56 and row 5 covers 140 to 168, so both are
    // cut by it but still painted; the other 95 rows are not asked for.
    style->paintRows(*tree, &s->canvas(), Rect::fromEdges(0, 50, 100, 150), 100);
    EXPECT_EQ(style->rows, (std::vector<int>{1, 2, 3, 4, 5}));
    // The content is as high as all the rows, 100 × 28, however few are painted.
    EXPECT_EQ(tree->content()->height(), 2800);

    // A leaf at depth 2 starts its text at 20 × 2 + 6 + 8 + 6 = 60; the row is selected.
    tree->clear();
    // Three levels give three rows, so the leaf is row 2 and covers 56 to 84.
    TreeItem* leaf = tree->addItem("a")->addChild("b")->addChild("WWW");
    leaf->setTextColor(0xffff0000);
    tree->setSelectedItem(leaf);
    auto t = blackSurface(100, 28 * 3);
    style->paintRows(*tree, &t->canvas(), Rect(0, 0, 100, 84), 100);
    // Nothing but the selection fill lies left of the text, as a leaf has no expander.
    EXPECT_EQ(inkIn(*t, 0, 56, 60, 84, light->selection()), 0);
    EXPECT_GT(inkIn(*t, 60, 56, 64, 84, light->selection()), 0);
    // The parents' expanders point down in the expander colour.
    EXPECT_EQ(t->pixel(10, 12), light->expander());
    // The same point of the expander one level down: one indent to the right, 10 + 20, and one row
    // lower, 12 + 28.
    EXPECT_EQ(t->pixel(30, 40), light->expander());
}
