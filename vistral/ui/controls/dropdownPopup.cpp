/*
 * Puts a row widget into a scroll view filling the popup, tracks the highlighted row and converts
 * between rows and pixels.
 */
#include "vistral/ui/controls/dropdownPopup.hpp"

#include "vistral/ui/controls/scrollView.hpp"

namespace vistral::ui {

DropdownPopup::DropdownPopup(Widget* anchor, std::int32_t width, std::int32_t height, float rowHeight)
    : Popup(anchor, width, height) {
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, width, height));
    scroll->setWheelStep(static_cast<std::int32_t>(rowHeight));
    scrollView_ = scroll.get();
    addChild(std::move(scroll));
}

DropdownPopup::~DropdownPopup() = default;

void DropdownPopup::setRows(std::unique_ptr<Widget> rows) { scrollView_->setContent(std::move(rows)); }

void DropdownPopup::setHighlighted(std::optional<std::size_t> row) {
    // Pointer moves within one row end here without a repaint.
    if (row == highlightedRow_) return;
    highlightedRow_ = row;
    update();
}

void DropdownPopup::ensureRowVisible(std::size_t row) {
    const auto r = static_cast<std::int32_t>(currentRowHeight());
    if (!scrollView_ || r <= 0) return;
    // At height 36, row 4 spans 144 to 180.
    const auto top = static_cast<std::int32_t>(row) * r;
    scrollView_->ensureVisible(Rect::fromEdges(0, top, 1, top + r));
}

std::size_t dropdownRowAt(std::int32_t y, float rowHeight) {
    const float row = static_cast<float>(y) / rowHeight;
    // Converting a negative float to an unsigned type is undefined, hence the test. There is no
    // upper limit, so callers compare the row with their row count.
    return row < 0 ? 0 : static_cast<std::size_t>(row);
}

}  // namespace vistral::ui
