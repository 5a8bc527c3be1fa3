/*
 * Describes how a table looks and paints its parts one at a time. All values are set at
 * construction and only read afterwards, so one style can serve several tables. The class knows
 * nothing of rows, columns or sorting: the caller supplies rectangles, texts and state flags, and
 * the style picks the colours and positions.
 */
#pragma once

#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// The look of a table: striped rows, cells, the header row with its sort triangle and grid lines.
// Every paint routine does nothing without a canvas.
class TableStyle {
public:
    // The defaults make a complete light look. Arguments are positional, so changing a late one
    // such as the cell font means spelling out all those before it. Both fonts are copied into the
    // style.
    TableStyle(gfx::Color background = 0xffffffff, gfx::Color headerBackground = 0xfff9fafb,
               gfx::Color headerText = 0xff6b7280, gfx::Color row = 0xffffffff, gfx::Color alternateRow = 0xfff9fafb,
               gfx::Color hoverRow = 0xfff3f4f6, gfx::Color selectedRow = 0xffe5e7eb,
               gfx::Color cellText = 0xff000000, gfx::Color grid = 0xffe5e7eb, float firstMetric = 1,
               float secondMetric = 36, float thirdMetric = 40, float cellPadding = 16,
               const Font& headerFont = Font("", 700, 0, 5, 12), const Font& cellFont = Font("", 400, 0, 5, 13))
        : background_(background), headerBackground_(headerBackground), headerText_(headerText), row_(row),
          alternateRow_(alternateRow), hoverRow_(hoverRow), selectedRow_(selectedRow), cellText_(cellText),
          grid_(grid), firstMetric_(firstMetric), secondMetric_(secondMetric), thirdMetric_(thirdMetric),
          cellPadding_(cellPadding), headerFont_(headerFont), cellFont_(cellFont) {}

    gfx::Color background() const { return background_; }
    gfx::Color headerBackground() const { return headerBackground_; }
    gfx::Color headerText() const { return headerText_; }
    gfx::Color row() const { return row_; }
    gfx::Color alternateRow() const { return alternateRow_; }
    gfx::Color hoverRow() const { return hoverRow_; }
    gfx::Color selectedRow() const { return selectedRow_; }
    gfx::Color cellText() const { return cellText_; }
    gfx::Color grid() const { return grid_; }
    float firstMetric() const { return firstMetric_; }
    float secondMetric() const { return secondMetric_; }
    float thirdMetric() const { return thirdMetric_; }
    float cellPadding() const { return cellPadding_; }
    const Font& headerFont() const { return headerFont_; }
    const Font& cellFont() const { return cellFont_; }

    // Selected wins over hovered, hovered over the stripe.
    void paintRow(gfx::Canvas* canvas, const Rect& rect, bool firstColor, bool hovered, bool selected) const;
    // Clipped to the cell.
    void paintCell(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;
    // Fills the background only, so it has to come before the header cells and the sort triangle.
    void paintHeaderBackground(gfx::Canvas* canvas, const Rect& rect) const;
    // Not clipped.
    void paintHeaderCell(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const;
    // Takes the header cell's rectangle and draws in the header text colour near its right edge.
    // The header text is not shortened to make room for it.
    void paintSortIndicator(gfx::Canvas* canvas, const Rect& rect, bool up) const;
    // The line starts at x 0 and hangs below the rounded y, one unit thick.
    void paintRowDivider(gfx::Canvas* canvas, float y, float width) const;
    // The line lies to the right of the rounded x, one unit wide, and runs down from top for the
    // given height.
    void paintColumnDivider(gfx::Canvas* canvas, float x, float top, float height) const;
    // Shares the body's divider, so header and body lines fall on the same x and use the same grid
    // colour.
    void paintHeaderColumnDivider(gfx::Canvas* canvas, float x, float top, float height) const {
        paintColumnDivider(canvas, x, top, height);
    }

private:
    gfx::Color background_;
    gfx::Color headerBackground_;
    gfx::Color headerText_;
    gfx::Color row_;
    // Fills the rows painted with firstColor false, unless they are hovered or selected.
    gfx::Color alternateRow_;
    gfx::Color hoverRow_;
    gfx::Color selectedRow_;
    gfx::Color cellText_;
    // A fully transparent colour switches off row and column dividers alike.
    gfx::Color grid_;
    float firstMetric_;
    float secondMetric_;
    float thirdMetric_;
    // The left inset of cell and header texts, and the distance of the sort triangle from the
    // right edge.
    float cellPadding_;
    Font headerFont_;
    Font cellFont_;
};

}  // namespace vistral::ui
