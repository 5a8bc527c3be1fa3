/*
 * Checks the sidebar, table and tab view styles of the light and dark themes, first their plain
 * values and then what they paint. The painting tests draw on a small surface from blackSurface
 * and read single pixels, or use inkIn where text or a cross has no exact pixel to test. Calls
 * within a test share one surface and paint over each other, so their order matters: backgrounds
 * come first, and a later check may read a pixel that an earlier call had already coloured.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/styles/sidebarStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/tabViewStyle.hpp"
#include "vistral/ui/styles/tableStyle.hpp"
#include "vistral/ui/tests/blackSurface.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using vistral::gfx::Color;
using vistral::ui::testing::blackSurface;
using vistral::ui::testing::inkIn;

namespace {

// Background colour for the ink checks on an otherwise untouched surface.
constexpr Color kBlack = 0xff000000;

// Keeps a toolkit application alive for the length of each painting test. The test of plain values
// does without it.
class ListStyles : public ::testing::Test {
protected:
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
};

}  // namespace

TEST(ListStyleValues, SidebarTableAndTabViewInBothThemes) {
    const auto ls = Theme::light()->sidebarStyle(), ds = Theme::dark()->sidebarStyle();
    EXPECT_EQ(ls->background(), 0xfff8f8f8u);
    EXPECT_EQ(ds->background(), 0xff1e1e1eu);
    EXPECT_EQ(ls->secondMetric(), 36.0f);
    EXPECT_EQ(ds->secondMetric(), 28.0f);
    EXPECT_EQ(ls->horizontalPadding(), 16.0f);
    EXPECT_EQ(ds->horizontalPadding(), 12.0f);
    EXPECT_EQ(ds->chevron(), 0xff8c8c8cu);
    // Values that both themes share are checked in one loop; those that differ are checked per
    // theme.
    for (const auto& s : {ls, ds}) {
        EXPECT_EQ(s->fifthMetric(), 8.0f);
        EXPECT_EQ(s->accent(), 0xff0078d7u);
        EXPECT_EQ(s->itemFont(), Font("", 400, 0, 5, 14));
        EXPECT_EQ(s->headerFont(), Font("", 700, 0, 5, 12));
    }
    // The inset is the horizontal padding between two eights, so it follows the theme: 32 in light
    // and 28 in dark.
    EXPECT_EQ(ls->textInset(), 8 + 16 + 8);
    EXPECT_EQ(ds->textInset(), 8 + 12 + 8);

    const auto lt = Theme::light()->tableStyle(), dt = Theme::dark()->tableStyle();
    EXPECT_EQ(lt->headerBackground(), 0xfff9fafbu);
    EXPECT_EQ(dt->headerBackground(), 0xff262626u);
    EXPECT_EQ(dt->alternateRow(), 0xff232323u);
    EXPECT_EQ(lt->cellPadding(), 16.0f);
    EXPECT_EQ(dt->cellFont(), Font("", 400, 0, 5, 13));

    const auto lv = Theme::light()->tabViewStyle(), dv = Theme::dark()->tabViewStyle();
    EXPECT_EQ(lv->selectedTab(), 0xffffffffu);
    EXPECT_EQ(dv->selectedTab(), 0xff3c3c3cu);
    EXPECT_EQ(dv->closeHover(), 0xffffffffu);
    for (const auto& s : {lv, dv}) {
        EXPECT_EQ(s->hoverTextColor(), s->text());
        // Neither theme sets a font of its own for the selected tab.
        EXPECT_FALSE(s->selectedFont());
        EXPECT_EQ(s->tabHeight(), 32.0f);
        EXPECT_EQ(s->tabCornerRadius(), 4.0f);
    }
}

// The three flags are the stripe, hovered and selected. The first two rows differ only in the
// stripe; the third is hovered and the fourth both hovered and selected, and each later state
// hides the ones before it.
TEST_F(ListStyles, TableRowsPickSelectedOverHoveredOverTheStripe) {
    const auto style = Theme::light()->tableStyle();
    auto s = blackSurface(40, 40);
    style->paintRow(&s->canvas(), Rect(0, 0, 40, 10), true, false, false);
    style->paintRow(&s->canvas(), Rect(0, 10, 40, 10), false, false, false);
    style->paintRow(&s->canvas(), Rect(0, 20, 40, 10), true, true, false);
    style->paintRow(&s->canvas(), Rect(0, 30, 40, 10), true, true, true);
    EXPECT_EQ(s->pixel(5, 5), 0xffffffffu);
    EXPECT_EQ(s->pixel(5, 15), 0xfff9fafbu);
    EXPECT_EQ(s->pixel(5, 25), 0xfff3f4f6u);
    EXPECT_EQ(s->pixel(5, 35), 0xffe5e7ebu);
    style->paintRowDivider(&s->canvas(), 4.5f, 40);  // rounds half away from zero: row 5
    // This pixel was white from the first row, so the change shows that the divider landed on row
    // 5.
    EXPECT_EQ(s->pixel(5, 5), 0xffe5e7ebu);
    // 20.4 rounds to column 20, and column 21 keeps the white of the row beneath.
    style->paintColumnDivider(&s->canvas(), 20.4f, 0, 10);
    EXPECT_EQ(s->pixel(20, 2), 0xffe5e7ebu);
    EXPECT_EQ(s->pixel(21, 2), 0xffffffffu);
}

TEST_F(ListStyles, CellTextIsClippedToItsCellAndHeaderTextIsNot) {
    const auto style = Theme::dark()->tableStyle();
    const std::string wide = "WWWWWWWWWWWWWWWWWWWW";
    auto cell = blackSurface(300, 30);
    // The text is far wider than its 60 pixel cell, while the surface goes on to 300, so text that
    // escapes the cell would show up to the right of column 60.
    style->paintCell(&cell->canvas(), Rect(0, 0, 60, 30), wide);
    EXPECT_GT(inkIn(*cell, 16, 0, 60, 30, kBlack), 0);
    EXPECT_EQ(inkIn(*cell, 60, 0, 300, 30, kBlack), 0);
    auto header = blackSurface(300, 30);
    style->paintHeaderCell(&header->canvas(), Rect(0, 0, 60, 30), wide);
    // The same text in a header cell of the same size does run on past the edge.
    EXPECT_GT(inkIn(*header, 60, 0, 300, 30, kBlack), 0);
    // Empty cells draw nothing.
    auto empty = blackSurface(60, 30);
    style->paintCell(&empty->canvas(), Rect(0, 0, 60, 30), "");
    EXPECT_EQ(inkIn(*empty, 0, 0, 60, 30, kBlack), 0);
}

TEST_F(ListStyles, TabsInBothThemes) {
    for (const auto& style : {Theme::light()->tabViewStyle(), Theme::dark()->tabViewStyle()}) {
        auto s = blackSurface(300, 40);
        // The bar goes first, as the tabs are painted over it. Column 250 lies beyond both tabs
        // and still shows the bar.
        style->paintTabBar(&s->canvas(), 300);
        EXPECT_EQ(s->pixel(250, 10), style->tabBarBackground());
        style->paintTab(&s->canvas(), vistral::gfx::Rect::makeLTRB(0, 0, 100, 32), "Tab", false, true, false, false,
                        false);
        // Row 28 is near the bottom of the tab, below the label, so the fill is read and not the
        // text.
        EXPECT_EQ(s->pixel(50, 28), style->hoveredTab());
        style->paintTab(&s->canvas(), vistral::gfx::Rect::makeLTRB(100, 0, 200, 32), "Tab", true, false, true, false,
                        true);
        EXPECT_EQ(s->pixel(150, 28), style->selectedTab());
        // The outline runs up the sides and is open at the bottom.
        if (style->tabOutline() != style->selectedTab()) {
            EXPECT_NE(s->pixel(100, 20), style->selectedTab());
        }
        EXPECT_EQ(s->pixel(150, 31), style->selectedTab());
        // The close cross sits in the right end of the selected tab.
        EXPECT_GT(inkIn(*s, 180, 10, 200, 22, style->selectedTab()), 0);
        // The content border runs down the sides and along the bottom, not the top.
        auto c = blackSurface(100, 60);
        style->paintContent(&c->canvas(), vistral::gfx::Rect::makeLTRB(10, 10, 90, 50));
        EXPECT_EQ(c->pixel(50, 30), style->contentBackground());
        EXPECT_EQ(c->pixel(50, 10), style->contentBackground());
        EXPECT_NE(c->pixel(50, 49), style->contentBackground());
    }
}

// The label is measured with the style's own font, so the expected widths hold whatever font is
// installed. The base is 24 plus the label; the second flag adds 12 + 4 = 16, and all three
// together add 22 + 16 + 11 = 49.
TEST_F(ListStyles, TabWidthAddsItsParts) {
    const auto style = Theme::light()->tabViewStyle();
    const float label = styleTextLayout("Label", style->font()).width;
    EXPECT_FLOAT_EQ(style->tabWidth("Label", false, false, false), 24 + label);
    EXPECT_FLOAT_EQ(style->tabWidth("Label", false, true, false), 24 + label + 12 + 4);
    EXPECT_FLOAT_EQ(style->tabWidth("Label", true, true, true), 24 + label + 22 + 16 + 11);
    const auto close = style->closeButtonRect(vistral::gfx::Rect::makeLTRB(0, 0, 100, 32));
    // A box of 12 placed 6 from the right edge starts at 100 - 6 - 12 = 82, and it is centred in
    // the height: (32 - 12) / 2 = 10.
    EXPECT_FLOAT_EQ(close.left, 100 - 6 - 12);
    EXPECT_FLOAT_EQ(close.top, 10);
    EXPECT_FLOAT_EQ(close.width(), 12);
}

TEST_F(ListStyles, SidebarItemsHeadersIndicatorAndSeparators) {
    for (const auto& style : {Theme::light()->sidebarStyle(), Theme::dark()->sidebarStyle()}) {
        auto s = blackSurface(200, 120);
        style->paintBackground(&s->canvas(), Rect(0, 0, 200, 120));
        EXPECT_EQ(s->pixel(100, 100), style->background());
        // The border is the last column of the 200 wide background.
        EXPECT_EQ(s->pixel(199, 100), style->border());
        style->paintItem(&s->canvas(), Rect(0, 0, 200, 36), "Item", nullptr, true, true);
        // Both flags are set, and selected wins over hovered.
        EXPECT_EQ(s->pixel(150, 18), style->selected());
        EXPECT_EQ(s->pixel(2, 18), style->background());  // the band starts at x 4
        style->paintItem(&s->canvas(), Rect(0, 36, 200, 36), "Item", nullptr, false, true);
        EXPECT_EQ(s->pixel(150, 54), style->hover());
        style->paintSelectionIndicator(&s->canvas(), Rect(0, 0, 200, 36), true);
        // The indicator is a narrow strip at the right end of the item, painted over the selected
        // band: column 197 has the accent colour while 195 still shows the band.
        EXPECT_EQ(s->pixel(197, 10), style->accent());
        EXPECT_EQ(s->pixel(195, 10), style->selected());
        style->paintSectionHeader(&s->canvas(), Rect(0, 80, 200, 30), "Header", false);
        // The chevron begins at the theme's padding, so the column read is 17 in light and 13 in
        // dark. Row 95 is the middle of the header, which spans 80 to 110.
        const int p = static_cast<int>(style->horizontalPadding());
        EXPECT_EQ(s->pixel(p + 1, 95), style->chevron());
        style->paintSeparator(&s->canvas(), 115.5f, 200);
        // A separator at 115.5 colours row 115, unlike the table's row divider, which rounds 4.5
        // up to row 5.
        EXPECT_EQ(s->pixel(50, 115), style->separator());
    }
    // The separator colour has red in it but an alpha of 0, so painting it must leave the surface
    // as it was.
    SidebarStyle clear(0xfff8f8f8, 0xffe0e0e0, 0, 0, 0xff000000, 0, 0, 0, 0, /*separator*/ 0x00ff0000);
    auto s = blackSurface(50, 10);
    clear.paintSeparator(&s->canvas(), 5, 50);
    EXPECT_EQ(inkIn(*s, 0, 0, 50, 10, kBlack), 0);
}
