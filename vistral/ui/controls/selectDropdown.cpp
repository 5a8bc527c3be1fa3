#include "vistral/ui/controls/selectDropdown.hpp"

#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/select.hpp"
#include "vistral/ui/styles/selectStyle.hpp"

namespace vistral::ui {

SelectDropdown::SelectDropdown(Select* owner, std::int32_t height) : Popup(owner, owner->width(), height), owner_(owner) {
    const float rowHeight = owner->style()->itemHeight();
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, owner->width(), height));
    scroll->setWheelStep(static_cast<std::int32_t>(rowHeight));
    auto list = std::make_unique<SelectDropdownItems>(
        owner, this, owner->width(), static_cast<std::int32_t>(static_cast<float>(owner->itemCount()) * rowHeight));
    list_ = list.get();
    scroll->setContent(std::move(list));
    scrollView_ = addChild(std::move(scroll));
}

SelectDropdown::~SelectDropdown() = default;

void SelectDropdown::paint(gfx::Canvas& canvas, const Rect&) {
    if (!owner_ || !owner_->style()) return;
    owner_->style()->paintDropdownBackground(&canvas, static_cast<float>(width()), static_cast<float>(height()));
}

void SelectDropdown::close() {
    Select* former = owner_;
    if (!former) return;
    owner_ = nullptr;
    former->closeDropdown();
    Popup::close();
}

void SelectDropdown::setHighlighted(std::optional<std::size_t> row) {
    if (row == highlightedRow_) return;
    highlightedRow_ = row;
    update();
}

void SelectDropdown::ensureRowVisible(std::size_t row) {
    if (!scrollView_ || !owner_ || !owner_->style()) return;
    const auto r = static_cast<std::int32_t>(owner_->style()->itemHeight());
    const auto top = static_cast<std::int32_t>(row) * r;
    scrollView_->ensureVisible(Rect::fromEdges(0, top, 1, top + r));
}

void SelectDropdown::keyPressDefault(KeyPressEvent& event) {
    if (!owner_) return;
    const std::size_t n = owner_->itemCount();
    const auto move = [this](std::size_t row) {
        setHighlighted(row);
        ensureRowVisible(row);
        update();
    };
    switch (event.key) {
        case Key::Enter:
            if (highlightedRow_) {
                // A receiver of the select's signal may close the list, or reopen it and so destroy this one.
                event.accepted = true;
                if (!invokeGuarded([this] { owner_->setSelectedIndex(highlightedRow_); })) return;
                if (owner_) owner_->closeDropdown();
            } else {
                owner_->closeDropdown();
            }
            break;
        case Key::Escape: owner_->closeDropdown(); break;
        case Key::Up:
            if (highlightedRow_) {
                if (*highlightedRow_ > 0) move(*highlightedRow_ - 1);
            } else if (n > 0) {
                move(n - 1);
            }
            break;
        case Key::Down:
            if (highlightedRow_) {
                if (*highlightedRow_ + 1 < n) move(*highlightedRow_ + 1);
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

std::size_t SelectDropdownItems::rowAt(std::int32_t y) const {
    const float row = static_cast<float>(y) / select_->style()->itemHeight();
    return row < 0 ? 0 : static_cast<std::size_t>(row);
}

void SelectDropdownItems::paint(gfx::Canvas& canvas, const Rect&) {
    if (!select_ || !select_->style()) return;
    select_->style()->paintDropdownItems(*select_, &canvas, dropdown_->highlighted(), static_cast<float>(width()));
}

void SelectDropdownItems::mouseMoveDefault(MouseMoveEvent& event) {
    if (!select_ || !select_->style()) return;
    const std::size_t row = rowAt(event.position.y);
    dropdown_->setHighlighted(row < select_->itemCount() ? std::optional<std::size_t>(row) : std::nullopt);
}

void SelectDropdownItems::mouseLeaveDefault(MouseLeaveEvent&) {
    if (dropdown_->highlighted()) dropdown_->setHighlighted(std::nullopt);
}

void SelectDropdownItems::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (!select_ || !select_->style()) return;
    // Locals: a receiver of the selection signal may reopen the list and so destroy this widget.
    Select* select = select_;
    const std::size_t row = rowAt(event.position.y);
    if (row < select->itemCount()) select->setSelectedIndex(row);
    select->closeDropdown();
}

}  // namespace vistral::ui
