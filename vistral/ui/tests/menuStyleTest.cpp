/*
 * Checks the menu style's colours, its measurements and what it paints. Measuring tests build a
 * menu, hand its items to the style and compare the result with sums worked out from the paddings
 * and from text measured in the style's own font. Painting tests draw onto a small raster surface
 * and read pixels back; most start from opaque black, so a pixel still at 0xff000000 shows that
 * the paint call left it alone. The painting calls take positions from the caller, which lets one
 * row or title be tested without a menu around it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/tests/blackSurface.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using GfxSurface = vistral::gfx::Surface;

namespace {

using vistral::ui::testing::blackSurface;

// The pointers are borrowed and the menu keeps the items, so the list is a snapshot: the tests
// build it again after each change to the menu.
std::vector<const MenuItem*> itemsOf(const Menu& menu) {
    std::vector<const MenuItem*> items;
    for (const auto& item : menu.items()) items.push_back(item.get());
    return items;
}

float textWidth(const MenuStyle& style, const std::string& text) { return styleTextLayout(text, style.font()).width; }

// The right and bottom edges are exclusive. Only exact matches count, so blended pixels on the
// edges of glyphs are left out; callers therefore ask for "more than a few" rather than a fixed
// number.
int countPixels(GfxSurface& s, int left, int top, int right, int bottom, vistral::gfx::Color color) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += s.pixel(x, y) == color ? 1 : 0;
    return n;
}

}  // namespace

TEST(MenuStyle, LightAndDarkValues) {
    const auto light = Theme::light()->menuStyle(), dark = Theme::dark()->menuStyle();
    // Both styles are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(light && dark);
    EXPECT_EQ(light->popupBackground(), 0xffffffffu);
    EXPECT_EQ(dark->popupBackground(), 0xff282828u);
    EXPECT_EQ(light->disabledText(), 0xff999999u);
    EXPECT_EQ(dark->shortcut(), 0xff8c8c8cu);
    EXPECT_EQ(light->menuBarOpen(), 0xffd0d0d0u);
    EXPECT_EQ(dark->menuBarText(), 0xffc8c8c8u);
    for (const auto& style : {light, dark}) {
        EXPECT_EQ(style->highlight(), 0xff0078d7u);
        EXPECT_EQ(style->itemHeight(), 28.0f);
        EXPECT_EQ(style->separatorHeight(), 9.0f);
        EXPECT_EQ(style->menuBarHeight(), 28.0f);
        EXPECT_EQ(style->menuBarPadding(), 10.0f);
        EXPECT_EQ(style->popupVerticalPadding(), 4.0f);
        EXPECT_EQ(style->popupBorderWidth(), 0.0f);
        EXPECT_EQ(style->popupBorder(), 0u);
        EXPECT_EQ(style->font().size(), 13.0f);
        EXPECT_EQ(style->font().weight(), 400);
    }
}

TEST(MenuStyle, PopupHeightCountsRowsAndPadding) {
    const auto style = Theme::light()->menuStyle();
    Menu menu("File");
    // With no items only the vertical padding is left, 4 above and 4 below, and the width falls
    // back to its minimum of 150.
    EXPECT_EQ(style->popupHeight(itemsOf(menu)), 8.0f);
    EXPECT_EQ(style->popupWidth(itemsOf(menu)), 150.0f);
    menu.addAction("Open", {});
    menu.addSeparator();
    menu.addAction("Save", {});
    menu.addSubmenu("Recent", std::make_unique<Menu>("Recent"));
    // Three rows of 28, one separator of 9 and 8 of padding: 84 + 9 + 8 = 101.
    EXPECT_EQ(style->popupHeight(itemsOf(menu)), 101.0f);
    EXPECT_EQ(style->popupWidth(itemsOf(menu)), 150.0f);  // short texts
}

TEST(MenuStyle, PopupWidthTakesTheWidestTextAndShortcut) {
    const auto style = Theme::light()->menuStyle();
    const std::string longText = "Export every selected picture as a contact sheet";
    const float text = textWidth(*style, longText);
    // The text alone has to exceed the minimum width of 150, otherwise the minimum could hide an
    // error in the sums below.
    ASSERT_GT(text, 150.0f);
    Menu menu;
    menu.addAction("Open", {});
    MenuItem* wide = menu.addAction(longText, {});
    // A separator's text never counts.
    menu.addItem(std::make_unique<MenuItem>(MenuItem::Kind::Separator, longText + longText));
    // From the left: padding 8, the icon column 16, a gap of 8, the text, and padding 8 on the
    // right.
    EXPECT_FLOAT_EQ(style->popupWidth(itemsOf(menu)), 8 + 16 + 8 + text + 8);

    wide->setShortcut(Shortcut{Key::Character, KeyModifier::Ctrl | KeyModifier::Shift, "e"});
    menu.addAction("Close", {}, Shortcut{Key::F4, KeyModifier::Alt, ""});
    // Text and shortcut widths are maximised separately: the widest shortcut counts even if it
    // belongs to a row with a short text such as "Close". The letter is stored as "e" but measured
    // as the "E" that is displayed.
    const float keys = std::max(textWidth(*style, "Ctrl+Shift+E"), textWidth(*style, "Alt+F4"));
    EXPECT_FLOAT_EQ(style->popupWidth(itemsOf(menu)), 8 + 16 + 8 + text + 8 + 40 + keys);
}

TEST(MenuStyle, TitleWidthIsTheTextWithPaddingOnBothSides) {
    const auto style = Theme::light()->menuStyle();
    const auto width = style->menuBarItemWidth("File");
    EXPECT_GT(width.text, 0.0f);
    // The menu bar padding of 10 applies on each side, so an empty title is still 20 wide.
    EXPECT_FLOAT_EQ(width.item, width.text + 20);
    EXPECT_EQ(style->menuBarItemWidth("").item, 20.0f);
}

TEST(MenuStyle, HighlightOnlyForEnabledRowsAndTextInItsState) {
    const auto style = Theme::light()->menuStyle();
    MenuItem enabled(MenuItem::Kind::Action, "Open");
    MenuItem disabled(MenuItem::Kind::Submenu, "Recent", {}, {}, std::make_unique<Menu>());
    disabled.setEnabled(false);

    auto surface = blackSurface(200, 40);
    style->paintPopupItems(nullptr, enabled, true, 200, 4);  // no canvas: nothing
    style->paintPopupItems(&surface->canvas(), enabled, true, 200, 4);
    EXPECT_EQ(surface->pixel(6, 6), 0xff0078d7u);   // the band is inset by the vertical padding
    EXPECT_EQ(surface->pixel(2, 16), 0xff000000u);
    // The band is inset by 4 on each side: in a row 200 wide it ends before x = 196, the first
    // column to stay black.
    EXPECT_EQ(surface->pixel(196, 16), 0xff000000u);
    EXPECT_GT(countPixels(*surface, 32, 4, 100, 32, 0xffffffffu), 5);  // highlighted text

    // A fresh surface, so that the blue band painted above can't be counted for the disabled row.
    surface = blackSurface(200, 40);
    style->paintPopupItems(&surface->canvas(), disabled, true, 200, 4);
    EXPECT_EQ(countPixels(*surface, 0, 0, 200, 40, 0xff0078d7u), 0);
    EXPECT_GT(countPixels(*surface, 32, 4, 100, 32, 0xff999999u), 5);  // disabled text
    // The submenu arrow keeps the normal text colour: black on black, so nothing bright shows there.
    EXPECT_EQ(countPixels(*surface, 180, 4, 200, 32, 0xffffffffu), 0);
}

TEST(MenuStyle, CheckMarkAndShortcutInTheirColumns) {
    const auto style = Theme::dark()->menuStyle();
    MenuItem item(MenuItem::Kind::Action, "Grid", {}, Shortcut{Key::F5, KeyModifier::None, ""});
    item.setChecked(true);
    auto surface = blackSurface(200, 36);
    style->paintPopupItems(&surface->canvas(), item, false, 200, 4);
    // The check mark (white in the dark theme) sits in the icon column, the shortcut ends at the right padding.
    EXPECT_GT(countPixels(*surface, 10, 8, 24, 28, 0xffffffffu), 0);
    const float keys = textWidth(*style, "F5");
    int shortcutInk = 0;
    // The row covers y 4 to 32 and the shortcut ends at 200 - 8 = 192. Truncating the left edge
    // takes in a partly covered first column, and any pixel that isn't black counts, because thin
    // glyphs may hold few pixels of the pure colour.
    for (int y = 4; y < 32; ++y)
        for (int x = static_cast<int>(200 - 8 - keys); x < 192; ++x) shortcutInk += surface->pixel(x, y) != 0xff000000u;
    EXPECT_GT(shortcutInk, 5);
    EXPECT_EQ(countPixels(*surface, 193, 0, 200, 36, 0xff8c8c8cu), 0);
}

TEST(MenuStyle, SeparatorAndMenuBarBackgroundLines) {
    const auto style = Theme::light()->menuStyle();
    auto surface = blackSurface(100, 30);
    style->paintSeparator(&surface->canvas(), 100, 10);
    // The separator starts at y = 10 and is 9 high, so its line runs through the middle row, 10 +
    // 4 = 14.
    EXPECT_EQ(surface->pixel(50, 14), 0xffe0e0e0u);
    EXPECT_EQ(surface->pixel(4, 14), 0xff000000u);   // inset by the horizontal padding
    EXPECT_EQ(surface->pixel(95, 14), 0xff000000u);

    surface = blackSurface(100, 30);
    style->paintMenuBarBackground(&surface->canvas(), 100, 28);
    EXPECT_EQ(surface->pixel(50, 10), 0xfff0f0f0u);
    EXPECT_EQ(surface->pixel(50, 27), 0xffe0e0e0u);  // bottom line
    EXPECT_EQ(surface->pixel(50, 29), 0xff000000u);
}

TEST(MenuStyle, OpenTitleOutranksHover) {
    const auto style = Theme::light()->menuStyle();
    auto surface = blackSurface(120, 28);
    // The same call in three states: hovered at x = 0, hovered and open at 60, neither at 110. The
    // open colour has to win over the hover colour for "View".
    style->paintMenuBarItems(&surface->canvas(), "File", true, false, 0, 50, 28);
    style->paintMenuBarItems(&surface->canvas(), "View", true, true, 60, 50, 28);
    style->paintMenuBarItems(&surface->canvas(), "Help", false, false, 110, 10, 28);
    EXPECT_EQ(surface->pixel(3, 4), 0xffe0e0e0u);
    EXPECT_EQ(surface->pixel(63, 4), 0xffd0d0d0u);
    EXPECT_EQ(surface->pixel(3, 1), 0xff000000u);  // the band leaves 2 pixels above and below
    EXPECT_EQ(surface->pixel(112, 4), 0xff000000u);
}

TEST(MenuStyle, PopupPanelIsRoundedOverItsShadow) {
    const auto style = Theme::light()->menuStyle();
    // The ground is mid-grey because a black shadow would not show on black. The translation
    // leaves 10 pixels around the 40 by 40 panel, which then covers 10 to 50 on both axes.
    auto surface = GfxSurface::makeRaster(60, 60);
    surface->canvas().clear(0xff808080);
    surface->canvas().translate(10, 10);
    style->paintPopupBackground(&surface->canvas(), 40, 40);
    EXPECT_EQ(surface->pixel(30, 30), 0xffffffffu);
    EXPECT_NE(surface->pixel(10, 10), 0xffffffffu);  // rounded corner
    // Three rows below the panel the grey drops by a quarter: 0x80 * 3 / 4 = 0x60. Six rows below,
    // the shadow has ended.
    EXPECT_EQ(surface->pixel(30, 53), 0xff606060u);  // shadow below the panel, a quarter black
    EXPECT_EQ(surface->pixel(30, 56), 0xff808080u);
}
