/*
 * Paints a tree view from its flat list of visible rows. paintRows picks the rows that meet the
 * clip and calls the virtual paintRow for each, which lays the parts out from left to right:
 * background, expander, icon, text. A running x is handed on from part to part, so the order of
 * the steps in paintRow decides the columns. Row positions come from the index times rowHeight_.
 */
#include "vistral/ui/styles/treeViewStyle.hpp"

#include <algorithm>
#include <cmath>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/controls/treeView.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void TreeViewStyle::paintBackground(const TreeView& tree, gfx::Canvas* canvas) const {
    if (!canvas) return;
    fillStyleRect(*canvas,
                  gfx::Rect::makeXYWH(0, 0, static_cast<float>(tree.width()), static_cast<float>(tree.height())),
                  background_);
}

void TreeViewStyle::paintRows(TreeView& tree, gfx::Canvas* canvas, const Rect& clip, float rowWidth) const {
    if (!canvas) return;
    const std::vector<TreeView::Row>& rows = tree.visibleRows();
    if (rows.empty() || rowHeight_ <= 0) return;
    const auto count = static_cast<double>(rows.size());
    // Clamped to 0 before the cast to size_t, as a clip above the first row gives a negative
    // number. With rows 20 high, a clip from 30 to 70 gives first 1 and end 4, so rows 1, 2 and 3.
    const double first = std::max(0.0, std::floor(clip.top / static_cast<double>(rowHeight_)));
    const double end = std::min(count, std::ceil(clip.bottom / static_cast<double>(rowHeight_)));
    const auto width = static_cast<std::int32_t>(rowWidth);
    const auto height = static_cast<std::int32_t>(rowHeight_);
    const std::optional<std::size_t> target = tree.highlightedRow();
    // The test runs in double because end can be negative, which an unsigned index could not hold.
    for (auto i = static_cast<std::size_t>(first); static_cast<double>(i) < end; ++i) {
        // Multiplied afresh from the index, so rounding does not pile up: at height 22.5, row 2
        // starts at 45.
        const auto top = static_cast<std::int32_t>(rowHeight_ * static_cast<float>(i));
        const Rect row = Rect::fromEdges(std::min(0, width), top, std::max(0, width), top + height);
        const TreeView::Row& r = rows[i];
        // An empty target never equals i, so without a highlighted row dropTarget is false
        // throughout.
        paintRow(canvas, tree, *r.item, row, r.depth, tree.isSelected(r.item), target == i);
    }
}

void TreeViewStyle::paintRow(gfx::Canvas* canvas, const TreeView&, const TreeItem& item, const Rect& row,
                             std::size_t depth, bool selected, bool dropTarget) const {
    if (!canvas) return;
    paintRowBackground(canvas, row, selected, dropTarget);
    float x = indent_ * static_cast<float>(depth) + leftPadding_;
    paintExpander(canvas, item, row, x);
    // Advances for leaves too, although paintExpander draws nothing for them, so siblings with and
    // without children continue at the same x.
    x += expanderSize_ + gap_;
    if (item.icon().isValid()) {
        paintIcon(canvas, item, row, x);
        x += gap_ + iconSize_;
    }
    paintRowText(canvas, item, row, selected, x);
}

void TreeViewStyle::paintRowBackground(gfx::Canvas* canvas, const Rect& row, bool selected, bool dropTarget) const {
    if (!canvas || !(selected || dropTarget)) return;
    // Selection wins when a row is both selected and the drop target.
    fillStyleRect(*canvas, toCanvasRect(row), selected ? selection_ : dropTarget_);
}

void TreeViewStyle::paintExpander(gfx::Canvas* canvas, const TreeItem& item, const Rect& row, float x) const {
    if (!canvas || item.children().empty()) return;
    const float s = expanderSize_, cx = x + s / 2, cy = static_cast<float>(row.top) + rowHeight_ / 2;
    // Expanded points down, collapsed points right; y grows downwards.
    if (item.isExpanded())
        fillTriangle(*canvas, {cx - s / 2, cy - s / 4}, {cx + s / 2, cy - s / 4}, {cx, cy + s / 4}, expander_);
    else
        fillTriangle(*canvas, {cx - s / 4, cy - s / 2}, {cx + s / 4, cy}, {cx - s / 4, cy + s / 2}, expander_);
}

void TreeViewStyle::paintIcon(gfx::Canvas* canvas, const TreeItem& item, const Rect& row, float x) const {
    if (!canvas || !item.icon().isValid()) return;
    const auto side = static_cast<std::int32_t>(iconSize_);
    item.icon().draw(canvas, Rect(static_cast<std::int32_t>(x),
                                  static_cast<std::int32_t>(static_cast<float>(row.top) + (rowHeight_ - iconSize_) / 2),
                                  side, side));
}

void TreeViewStyle::paintRowText(gfx::Canvas* canvas, const TreeItem& item, const Rect& row, bool selected,
                                 float x) const {
    if (!canvas) return;
    const Font& font = item.font() ? *item.font() : font_;
    const gfx::Color ink = selected ? selectedText_ : item.textColor().value_or(text_);
    drawStyleText(canvas, item.text(), font, ink, x, centredBaseline(font, static_cast<float>(row.top), rowHeight_));
}

}  // namespace vistral::ui
