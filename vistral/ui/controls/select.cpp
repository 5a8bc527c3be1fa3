/*
 * Shows a field with at most one selected item and opens a list below or above it to choose
 * another. The field owns the list, and the window is handed a plain pointer to it as a popup.
 * Closing clears dropdownOpen_ but keeps the list object until the next opening replaces it or the
 * field is destroyed, so the flag and not the pointer tells whether the list is open. While it is
 * open, keys move its highlight, and Enter makes the highlighted row the selection.
 */
#include "vistral/ui/controls/select.hpp"

#include "vistral/ui/controls/dropdownPlacement.hpp"
#include "vistral/ui/controls/indexAfterRemoval.hpp"
#include "vistral/ui/controls/selectDropdown.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/selectStyle.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

Select::Select(const Rect& rect, const std::string& placeholder, std::shared_ptr<SelectStyle> style)
    : Control(rect), placeholder_(placeholder), style_(style ? std::move(style) : Theme::light()->selectStyle()) {}

// The list goes first: an open one leaves the window's popup list in its destructor.
Select::~Select() { dropdown_.reset(); }

Size Select::sizeHint() const {
    if (!style_) return {};
    return {0, static_cast<std::int32_t>(style_->fieldHeight())};
}

void Select::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->selectStyle();
}

void Select::paint(gfx::Canvas& canvas, const Rect&) {
    if (style_) style_->paint(*this, &canvas);
}

void Select::addItem(const std::string& text) { addItem(text, Image()); }

void Select::addItem(const std::string& text, const Image& icon) {
    items_.push_back(SelectItem{icon, text});
    update();
}

void Select::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    keepIndexAfterRemoval(selectedIndex_, index);
    update();
}

// The selection is dropped without emitting the change signal.
void Select::clear() {
    items_.clear();
    selectedIndex_.reset();
    update();
}

// Null stands both for an index past the end and for an item without a valid icon. The pointer
// leads into the item list, so adding or removing items can invalidate it.
const Image* Select::itemIcon(std::size_t i) const {
    if (i >= items_.size() || !items_[i].icon.isValid()) return nullptr;
    return &items_[i].icon;
}

// No index clears the selection, and one past the end is ignored. The signal is emitted only on a
// real change and after the new index is stored, so slots already read the new selection.
void Select::setSelectedIndex(std::optional<std::size_t> index) {
    if (index && *index >= items_.size()) return;
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    if (!invokeGuarded([&] { selectionChanged_.emit(index); })) return;
    update();
}

std::string Select::selectedText() const {
    if (!selectedIndex_ || *selectedIndex_ >= items_.size()) return {};
    return items_[*selectedIndex_].text;
}

void Select::toggleDropdown() {
    if (dropdownOpen_) {
        // Cleared before the list is closed, so a closeDropdown call made during close() returns
        // at once.
        dropdownOpen_ = false;
        if (dropdown_) dropdown_->close();
        update();
        return;
    }
    openDropdown();
}

void Select::closeDropdown() {
    if (dropdownOpen_) toggleDropdown();
}

// Does nothing without items, a window or a style. The list is highlighted and positioned before
// the window opens it, and scrolled to the selected row afterwards.
void Select::openDropdown() {
    Window* win = window();
    if (items_.empty() || !win || !style_) return;
    const DropdownPlacement placement = placeDropdown(style_->itemHeight(), items_.size(), style_->maxVisibleRows(),
                                                      win->height(), absoluteOrigin().y, height());
    dropdownOpen_ = true;
    dropdown_ = std::make_unique<SelectDropdown>(this, placement.height);
    if (selectedIndex_) dropdown_->setHighlighted(selectedIndex_);
    dropdown_->reposition(placement.above ? Popup::Placement::Above : Popup::Placement::BelowLeft);
    win->openPopup(dropdown_.get());
    if (selectedIndex_) dropdown_->ensureRowVisible(*selectedIndex_);
    update();
}

void Select::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (event.button != MouseButton::Left) return;
    // The slots and popups reached from here are guarded: on false the field is not touched again,
    // not even to focus it.
    if (!invokeGuarded([this] { toggleDropdown(); })) return;
    setFocused(true);
}

// Needs an existing list; the callers make sure of it, since a highlighted row can only come from
// one.
void Select::moveHighlight(std::size_t row) {
    dropdown_->setHighlighted(row);
    dropdown_->ensureRowVisible(row);
    dropdown_->update();
}

void Select::keyPressDefault(KeyPressEvent& event) {
    if (!dropdownOpen_) {
        if (event.key == Key::Enter || (event.key == Key::Character && event.text == " ")) toggleDropdown();
        return;
    }
    const std::optional<std::size_t> row = dropdown_ ? dropdown_->highlighted() : std::nullopt;
    switch (event.key) {
        case Key::Enter:
            // The row is checked against the items because they can be removed while the list is
            // open. Enter on the row already selected emits nothing and just closes the list.
            if (row && *row < items_.size() && row != selectedIndex_) {
                selectedIndex_ = row;
                if (!invokeGuarded([&] { selectionChanged_.emit(row); })) return;
                update();
            }
            closeDropdown();
            break;
        case Key::Escape: closeDropdown(); break;
        case Key::Up:
            if (row && *row > 0) moveHighlight(*row - 1);
            break;
        case Key::Down:
            if (!dropdown_) break;
            // Without a highlight, Down starts at the selected row, or at the first if none is
            // selected. At the last row it stays there and does not wrap.
            if (row) {
                if (*row + 1 < items_.size()) moveHighlight(*row + 1);
            } else if (selectedIndex_) {
                moveHighlight(*selectedIndex_);
            } else if (!items_.empty()) {
                moveHighlight(0);
            }
            break;
        default: break;
    }
}

}  // namespace vistral::ui
