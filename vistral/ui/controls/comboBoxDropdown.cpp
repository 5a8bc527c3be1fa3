/*
 * Builds the list of a combo box as one tall row widget inside the popup's scroll view and turns
 * pointer positions into rows. The row widget reads items, matches and style from the combo box at
 * each paint or pointer event, so new matches need only setItems to refit its height. A press maps
 * its row through the matches to an item index and hands that to the combo box's chooseItem.
 */
#include "vistral/ui/controls/comboBoxDropdown.hpp"

#include "vistral/ui/controls/comboBox.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"

namespace vistral::ui {

namespace {

constexpr float kDefaultRowHeight = 36;

float rowHeightOf(const ComboBox& box) { return box.style() ? box.style()->itemHeight() : kDefaultRowHeight; }

}  // namespace

ComboBoxDropdown::ComboBoxDropdown(ComboBox* owner, std::int32_t height, const std::vector<std::size_t>& matches)
    : OwnedDropdown(owner, height, rowHeightOf(*owner)) {
    auto list = std::make_unique<ComboBoxDropdownItems>(
        owner, this, owner->width(), static_cast<std::int32_t>(static_cast<float>(matches.size()) * rowHeightOf(*owner)));
    // Taken before the move below empties the unique_ptr.
    list_ = list.get();
    setRows(std::move(list));
}

ComboBoxDropdown::~ComboBoxDropdown() = default;

void ComboBoxDropdown::setItems(const std::vector<std::size_t>& matches) {
    const float r = currentRowHeight();
    // A height of 0 means the owner is closed off or has no style; the rows then keep their old
    // size.
    if (r <= 0 || !scrollView() || !list_) return;
    list_->setGeometry(Rect(0, 0, list_->width(), static_cast<std::int32_t>(static_cast<float>(matches.size()) * r)));
    scrollView()->setScrollOffset(0, 0);
    setHighlighted(std::nullopt);
    update();
}

ComboBoxDropdownItems::ComboBoxDropdownItems(ComboBox* comboBox, ComboBoxDropdown* dropdown, std::int32_t width,
                                             std::int32_t height)
    : Widget(Rect(0, 0, width, height)), comboBox_(comboBox), dropdown_(dropdown) {}

ComboBoxDropdownItems::~ComboBoxDropdownItems() = default;

void ComboBoxDropdownItems::paint(gfx::Canvas& canvas, const Rect&) {
    if (!comboBox_->style()) return;
    comboBox_->style()->paintDropdownItems(comboBox_->items(), comboBox_->matches(), &canvas, dropdown_->highlighted(),
                                           static_cast<float>(width()));
}

void ComboBoxDropdownItems::mouseMoveDefault(MouseMoveEvent& event) {
    if (!comboBox_->style()) return;
    const std::size_t row = dropdownRowAt(event.position.y, comboBox_->style()->itemHeight());
    // With 3 matches of height 36, y 108 gives row 3, past the last one, and clears the highlight.
    dropdown_->setHighlighted(row < comboBox_->matches().size() ? std::optional<std::size_t>(row) : std::nullopt);
}

void ComboBoxDropdownItems::mouseLeaveDefault(MouseLeaveEvent&) {
    if (dropdown_->highlighted()) dropdown_->setHighlighted(std::nullopt);
}

void ComboBoxDropdownItems::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (!comboBox_->style()) return;
    const std::size_t row = dropdownRowAt(event.position.y, comboBox_->style()->itemHeight());
    ComboBox* owner = dropdown_->owner();
    if (!owner || row >= owner->matches().size()) return;
    // Rows number the matches, not the items: with matches 2 and 5, row 1 chooses item 5.
    owner->chooseItem(owner->matches()[row]);
}

}  // namespace vistral::ui
