#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "vistral/ui/popup.hpp"

namespace vistral::ui {

class ScrollView;

// What the select's and the combo box's lists share: a popup whose only child is a scroll view
// over a widget of equally tall rows, one wheel notch per row, with a highlighted row.
class DropdownPopup : public Popup {
public:
    ~DropdownPopup() override;

    // Stores the row and repaints when it changed.
    void setHighlighted(std::optional<std::size_t> row);
    std::optional<std::size_t> highlighted() const { return highlightedRow_; }
    // Scrolls the least distance that shows the row; nothing without an owner's style.
    void ensureRowVisible(std::size_t row);
    ScrollView* scrollView() const { return scrollView_; }

protected:
    DropdownPopup(Widget* anchor, std::int32_t width, std::int32_t height, float rowHeight);
    // The row widget, which the scroll view owns from then on.
    void setRows(std::unique_ptr<Widget> rows);
    // The owner's row height now; 0 once the owner is gone or has no style.
    virtual float currentRowHeight() const = 0;

private:
    ScrollView* scrollView_ = nullptr;
    std::optional<std::size_t> highlightedRow_;
};

// The row under a y in a list's coordinates; a negative y gives row 0.
std::size_t dropdownRowAt(std::int32_t y, float rowHeight);

}  // namespace vistral::ui
