/*
 * Runs a select's open list. Arrow keys and the pointer move one highlight kept by the dropdown;
 * Enter takes the highlighted row and a press takes the row under the pointer, handing its index
 * to the select, which is then told to close. The rows widget reads items, style and highlight
 * through its two raw pointers. Choosing a row runs signal receivers that may destroy the list, so
 * later steps must not assume it still exists.
 */
#include "vistral/ui/controls/selectDropdown.hpp"

#include "vistral/ui/controls/select.hpp"
#include "vistral/ui/styles/selectStyle.hpp"

namespace vistral::ui {

// The select must already have a style, as its row height is read here without a check.
SelectDropdown::SelectDropdown(Select* owner, std::int32_t height)
    : OwnedDropdown(owner, height, owner->style()->itemHeight()) {
    const float rowHeight = owner->style()->itemHeight();
    // Multiplying before the cast keeps fractional row heights: 3 items at 24.5 give 73, not 72.
    auto list = std::make_unique<SelectDropdownItems>(
        owner, this, owner->width(), static_cast<std::int32_t>(static_cast<float>(owner->itemCount()) * rowHeight));
    list_ = list.get();
    setRows(std::move(list));
}

SelectDropdown::~SelectDropdown() = default;

void SelectDropdown::keyPressDefault(KeyPressEvent& event) {
    if (!owner_) return;
    const std::size_t n = owner_->itemCount();
    const std::optional<std::size_t> row = highlighted();
    const auto move = [this](std::size_t next) {
        setHighlighted(next);
        ensureRowVisible(next);
        update();
    };
    switch (event.key) {
        case Key::Enter:
            if (row) {
                // A receiver of the select's signal may close the list, or reopen it and so destroy this one.
                event.accepted = true;
                // After a false result no member may be read again; after a true one owner_ is
                // still checked before use.
                if (!invokeGuarded([this, row] { owner_->setSelectedIndex(row); })) return;
                if (owner_) owner_->closeDropdown();
            } else {
                owner_->closeDropdown();
            }
            break;
        case Key::Escape: owner_->closeDropdown(); break;
        case Key::Up:
            // The highlight does not wrap: at row 0 the key moves nothing, yet is accepted. With 5
            // items and no highlight, Up starts at row 4 and Down at row 0.
            if (row) {
                if (*row > 0) move(*row - 1);
            } else if (n > 0) {
                move(n - 1);
            }
            break;
        case Key::Down:
            if (row) {
                if (*row + 1 < n) move(*row + 1);
            } else if (n > 0) {
                move(0);
            }
            break;
        default: return;
    }
    event.accepted = true;
}

SelectDropdownItems::SelectDropdownItems(Select* select, SelectDropdown* dropdown, std::int32_t width,
                                         std::int32_t height)
    : Widget(Rect(0, 0, width, height)), select_(select), dropdown_(dropdown) {}

SelectDropdownItems::~SelectDropdownItems() = default;

void SelectDropdownItems::paint(gfx::Canvas& canvas, const Rect&) {
    if (!select_->style()) return;
    select_->style()->paintDropdownItems(*select_, &canvas, dropdown_->highlighted(), static_cast<float>(width()));
}

void SelectDropdownItems::mouseMoveDefault(MouseMoveEvent& event) {
    if (!select_->style()) return;
    const std::size_t row = dropdownRowAt(event.position.y, select_->style()->itemHeight());
    dropdown_->setHighlighted(row < select_->itemCount() ? std::optional<std::size_t>(row) : std::nullopt);
}

void SelectDropdownItems::mouseLeaveDefault(MouseLeaveEvent&) {
    if (dropdown_->highlighted()) dropdown_->setHighlighted(std::nullopt);
}

void SelectDropdownItems::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (!select_->style()) return;
    // Locals: a receiver of the selection signal may reopen the list and so destroy this widget.
    Select* select = select_;
    const std::size_t row = dropdownRowAt(event.position.y, select->style()->itemHeight());
    // A press past the last row leaves the selection alone but still closes the list.
    if (row < select->itemCount()) select->setSelectedIndex(row);
    select->closeDropdown();
}

}  // namespace vistral::ui
