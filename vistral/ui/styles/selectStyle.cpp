/*
 * Paints a select in two separate passes: paint draws the closed field, and paintDropdown the open
 * panel with its rows, each with its top at y 0. The selection, icons and texts are read from the
 * select on each call, so the style keeps nothing between paints. Row i starts at i times the item
 * height and the panel is the item count times that height, so the two must change together.
 */
#include "vistral/ui/styles/selectStyle.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/controls/select.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/elideText.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

// The same grey in every theme.
constexpr gfx::Color kChevronColor = 0xff666666;
// Room left of the text for the check mark of the selected row.
constexpr float kCheckColumn = 20;

// The casts cut fractions toward zero, so icons land on whole pixels: a 19 high icon in a 32 high
// field comes to y 6.5 and is drawn at 6.
Rect iconSquare(float x, float y, float side) {
    return Rect(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(side),
                static_cast<std::int32_t>(side));
}

}  // namespace

void drawChevron(gfx::Canvas* canvas, bool pointsDown, float cx, float cy) {
    if (!canvas) return;
    // y grows downward, so a positive tip puts the middle point lowest: at cy 16 the ends are at
    // 14 and the tip at 18.
    const float tip = pointsDown ? 2 : -2;
    strokePolyline(*canvas, {{cx - 4, cy - tip}, {cx, cy + tip}, {cx + 4, cy - tip}}, kChevronColor, 2);
}

void SelectStyle::paint(const Select& select, gfx::Canvas* canvas) const {
    if (!canvas) return;
    gfx::Canvas& c = *canvas;
    const float w = static_cast<float>(select.width()), h = fieldHeight_;
    const auto field = gfx::Rect::makeXYWH(0, 0, w, h);
    fillStyleRRect(c, field, cornerRadius_, background_, false);

    const bool focused = select.hasFocus();
    // Focus widens a thin outline to 1.5, so even a style with border width 0 gets an outline
    // while focused.
    const float outline = focused ? std::max(borderWidth_, 1.5f) : borderWidth_;
    if (outline > 0) drawInsetBorder(c, field, focused ? focusBorder_ : border_, outline, cornerRadius_);

    float x = horizontalPadding_;
    const std::optional<std::size_t> chosen = select.selectedIndex();
    if (chosen)
        if (const Image* icon = select.itemIcon(*chosen); icon && icon->isValid()) {
            icon->draw(canvas, iconSquare(x, (h - iconSize_) / 2, iconSize_));
            x += iconSize_ + iconGap_;
        }

    std::string shown = chosen ? select.selectedText() : select.placeholder();
    if (!shown.empty()) {
        // The text ends 12 before the chevron's centre, which sits 8 inside the right padding.
        // Width 200, padding 10 and no icon leave 200 - 10 - 8 - 12 - 10 = 160.
        const float room = w - horizontalPadding_ - 8 - 12 - x;
        if (room > 0) shown = elideText(shown, font_, room);
        drawStyleText(canvas, shown, font_, chosen ? text_ : placeholder_, x, centredBaseline(font_, 0, h));
    }

    drawChevron(canvas, !select.isDropdownOpen(), w - horizontalPadding_ - 8, h / 2);
}

void SelectStyle::paintDropdown(const Select& select, gfx::Canvas* canvas, std::optional<std::size_t> hovered) const {
    // With no items the panel would have height 0 and still show its shadow, so nothing is
    // painted.
    if (!canvas || select.itemCount() == 0) return;
    const float width = static_cast<float>(select.width());
    paintDropdownBackground(canvas, width, itemHeight_ * static_cast<float>(select.itemCount()));
    paintDropdownItems(select, canvas, hovered, width);
}

void SelectStyle::paintDropdownBackground(gfx::Canvas* canvas, float width, float height) const {
    if (!canvas) return;
    paintDropdownPanel(*canvas, width, height, cornerRadius_, dropdownShadow_, dropdownBackground_, border_,
                       borderWidth_);
}

void SelectStyle::paintDropdownItems(const Select& select, gfx::Canvas* canvas, std::optional<std::size_t> hovered,
                                     float width) const {
    if (!canvas) return;
    gfx::Canvas& c = *canvas;
    const std::optional<std::size_t> chosen = select.selectedIndex();
    for (std::size_t i = 0; i < select.itemCount(); ++i) {
        const float y = static_cast<float>(i) * itemHeight_;
        // An empty optional equals no index, so without a selection no row matches; the hover test
        // works the same way.
        const bool isChosen = chosen == i;
        if (hovered == i)
            fillStyleRect(c, gfx::Rect::makeLTRB(0, y, width, y + itemHeight_), hover_);
        else if (isChosen)
            fillStyleRect(c, gfx::Rect::makeLTRB(0, y, width, y + itemHeight_), selected_);

        // The check column is kept free in each row, selected or not, so the contents line up and
        // do not move with the selection.
        float x = horizontalPadding_ + kCheckColumn;
        if (const Image* icon = select.itemIcon(i); icon && icon->isValid()) {
            icon->draw(canvas, iconSquare(x, y + (itemHeight_ - iconSize_) / 2, iconSize_));
            x += iconGap_ + iconSize_;
        }
        drawStyleText(canvas, select.itemText(i), font_, text_, x, centredBaseline(font_, y, itemHeight_));

        if (isChosen) {
            // The mark fits the free column: with padding 10 it runs from x 14 to 22, and the
            // row's content starts at 30.
            const float d = horizontalPadding_ + 4, mid = y + itemHeight_ / 2;
            strokePolyline(c, {{d, mid}, {d + 3, mid + 3}, {d + 8, mid - 4}}, text_, 1.5f);
        }
    }
}

}  // namespace vistral::ui
