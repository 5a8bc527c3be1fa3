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

// The part of a list that goes through its owner (a select or a combo box): the owner's style gives
// the row height and paints the panel, and the first close forgets the owner and tells it. The
// owner and its style are complete wherever a list is made.
template <class Owner>
class OwnedDropdown : public DropdownPopup {
public:
    void paint(gfx::Canvas& canvas, const Rect&) override {
        if (!owner_ || !owner_->style()) return;
        owner_->style()->paintDropdownBackground(&canvas, static_cast<float>(width()), static_cast<float>(height()));
    }
    // The first close forgets the owner and tells it; later ones do nothing.
    void close() override {
        Owner* former = owner_;
        if (!former) return;
        owner_ = nullptr;
        former->closeDropdown();
        Popup::close();
    }
    Owner* owner() const { return owner_; }

protected:
    OwnedDropdown(Owner* owner, std::int32_t height, float rowHeight)
        : DropdownPopup(owner, owner->width(), height, rowHeight), owner_(owner) {}
    float currentRowHeight() const override {
        return owner_ && owner_->style() ? owner_->style()->itemHeight() : 0.0f;
    }

    Owner* owner_;
};

// The row under a y in a list's coordinates; a negative y gives row 0.
std::size_t dropdownRowAt(std::int32_t y, float rowHeight);

}  // namespace vistral::ui
