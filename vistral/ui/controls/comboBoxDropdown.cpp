#include "vistral/ui/controls/comboBoxDropdown.hpp"

#include "vistral/ui/controls/comboBox.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"

namespace vistral::ui {

namespace {

constexpr float kDefaultRowHeight = 36;

}  // namespace

ComboBoxDropdown::ComboBoxDropdown(ComboBox* owner, std::int32_t height, const std::vector<std::size_t>& matches)
    : Popup(owner, owner->width(), height), owner_(owner),
      rowHeight_(owner->style() ? owner->style()->itemHeight() : kDefaultRowHeight) {
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, owner->width(), height));
    scroll->setWheelStep(static_cast<std::int32_t>(rowHeight_));
    auto list = std::make_unique<ComboBoxDropdownItems>(
        owner, this, owner->width(), static_cast<std::int32_t>(static_cast<float>(matches.size()) * rowHeight_));
    list_ = list.get();
    scroll->setContent(std::move(list));
    scrollView_ = addChild(std::move(scroll));
}

ComboBoxDropdown::~ComboBoxDropdown() = default;

void ComboBoxDropdown::paint(gfx::Canvas& canvas, const Rect&) {
    if (!owner_ || !owner_->style()) return;
    owner_->style()->paintDropdownBackground(&canvas, static_cast<float>(width()), static_cast<float>(height()));
}

void ComboBoxDropdown::close() {
    ComboBox* former = owner_;
    if (!former) return;
    owner_ = nullptr;
    former->closeDropdown();
    Popup::close();
}

void ComboBoxDropdown::setItems(const std::vector<std::size_t>& matches) {
    if (!owner_ || !owner_->style() || !scrollView_ || !list_) return;
    const float r = owner_->style()->itemHeight();
    list_->setGeometry(Rect(0, 0, list_->width(), static_cast<std::int32_t>(static_cast<float>(matches.size()) * r)));
    scrollView_->setScrollOffset(0, 0);
    highlightedRow_.reset();
    update();
}

void ComboBoxDropdown::setHighlighted(std::optional<std::size_t> row) {
    if (row == highlightedRow_) return;
    highlightedRow_ = row;
    update();
}

void ComboBoxDropdown::ensureRowVisible(std::size_t row) {
    if (!scrollView_ || !owner_ || !owner_->style()) return;
    const auto r = static_cast<std::int32_t>(owner_->style()->itemHeight());
    const auto top = static_cast<std::int32_t>(row) * r;
    scrollView_->ensureVisible(Rect::fromEdges(0, top, 1, top + r));
}

ComboBoxDropdownItems::ComboBoxDropdownItems(ComboBox* comboBox, ComboBoxDropdown* dropdown, std::int32_t width,
                                             std::int32_t height)
    : Widget(Rect(0, 0, width, height)), comboBox_(comboBox), dropdown_(dropdown) {}

ComboBoxDropdownItems::~ComboBoxDropdownItems() = default;

std::size_t ComboBoxDropdownItems::rowAt(std::int32_t y) const {
    const float row = static_cast<float>(y) / comboBox_->style()->itemHeight();
    return row < 0 ? 0 : static_cast<std::size_t>(row);
}

void ComboBoxDropdownItems::paint(gfx::Canvas& canvas, const Rect&) {
    if (!comboBox_->style()) return;
    comboBox_->style()->paintDropdownItems(comboBox_->items(), comboBox_->matches(), &canvas, dropdown_->highlighted(),
                                           static_cast<float>(width()));
}

void ComboBoxDropdownItems::mouseMoveDefault(MouseMoveEvent& event) {
    if (!comboBox_->style()) return;
    const std::size_t row = rowAt(event.position.y);
    dropdown_->setHighlighted(row < comboBox_->matches().size() ? std::optional<std::size_t>(row) : std::nullopt);
}

void ComboBoxDropdownItems::mouseLeaveDefault(MouseLeaveEvent&) {
    if (dropdown_->highlighted()) dropdown_->setHighlighted(std::nullopt);
}

void ComboBoxDropdownItems::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (!comboBox_->style()) return;
    const std::size_t row = rowAt(event.position.y);
    ComboBox* owner = dropdown_->owner();
    if (!owner || row >= owner->matches().size()) return;
    owner->chooseItem(owner->matches()[row]);
}

}  // namespace vistral::ui
