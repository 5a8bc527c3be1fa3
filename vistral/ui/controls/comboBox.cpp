/*
 * Joins a text field, a list of items and a popup into one control. Typed text reaches
 * handleTextChanged(), which filters the items into matches_ and opens, refills or closes the
 * popup; a press on the closed box lists every item instead. Keys pressed in the popup come back
 * to handleDropdownKey(), which moves the highlight, chooses, closes or passes the key to the
 * field. matches_ holds indices into items_, so the two must change together.
 */
#include "vistral/ui/controls/comboBox.hpp"

#include <algorithm>
#include <cctype>

#include "vistral/ui/controls/comboBoxDropdown.hpp"
#include "vistral/ui/controls/dropdownPlacement.hpp"
#include "vistral/ui/controls/indexAfterRemoval.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

namespace {

constexpr std::size_t kMaxTextLength = 1024;
constexpr std::int32_t kDefaultButtonWidth = 32;

// std::tolower is undefined for negative values other than EOF, which a plain char above 127 can
// be, hence the cast. Folding works on single bytes.
unsigned char lower(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool containsIgnoringCase(const std::string& item, const std::string& text) {
    // Empty text matches nothing here, whereas std::search would find it in every item. "PIE" is
    // found in "Apple pie" at offset 6.
    if (text.empty() || text.size() > item.size()) return false;
    const auto found = std::search(item.begin(), item.end(), text.begin(), text.end(),
                                   [](char a, char b) { return lower(a) == lower(b); });
    return found != item.end();
}

ComboBox::ComboBox(const Rect& rect, std::string placeholder, Filter filter, std::shared_ptr<ComboBoxStyle> style)
    : Control(rect), placeholder_(std::move(placeholder)),
      filter_(filter ? std::move(filter) : Filter(containsIgnoringCase)),
      style_(style ? std::move(style) : Theme::light()->comboBoxStyle()) {
    init();
}

ComboBox::~ComboBox() {
    // The window was given a bare pointer to the popup, so the popup is closed before it is
    // destroyed, while the box's other members still exist.
    if (dropdownOpen_ && dropdown_) dropdown_->close();
    dropdown_.reset();
}

void ComboBox::init() {
    // The field draws only text, selection and caret; the box paints the rest around it.
    std::shared_ptr<TextFieldStyle> fieldStyle;
    if (style_)
        fieldStyle = std::make_shared<TextFieldStyle>(0, style_->text(), 0xff0078d7, style_->text(), 0, 0, 0.0f, 0.0f,
                                                      style_->horizontalPadding(), style_->font());
    else
        fieldStyle = std::make_shared<TextFieldStyle>(0, 0xff000000, 0xff0078d7, 0xff000000, 0, 0, 0.0f, 0.0f, 8.0f,
                                                      Font("", 400, 0, 5, 14));
    textField_ = addChild(std::make_unique<TextField>(Rect(), std::string(), fieldStyle, kMaxTextLength));
    textField_->onTextChanged().connect([this](TextChangedEvent& event) { handleTextChanged(event); });
    textField_->mouseButtonPressed().connect([this](MouseButtonPressEvent&) { setFocused(true); });
    layoutTextField();
}

std::int32_t ComboBox::buttonWidth() const {
    return style_ ? static_cast<std::int32_t>(style_->buttonWidth()) : kDefaultButtonWidth;
}

void ComboBox::layoutTextField() {
    if (!textField_) return;
    // The clamp keeps a narrow box valid: a width of 20 less a button of 32 would give -12, and
    // the field gets 0.
    textField_->setGeometry(Rect(0, 0, std::max(width() - buttonWidth(), 0), height()));
}

void ComboBox::setGeometry(const Rect& rect) {
    Widget::setGeometry(rect);
    layoutTextField();
}

void ComboBox::setFocused(bool focused) {
    Widget::setFocused(focused);
    if (textField_) textField_->setOwnerFocused(focused);
}

void ComboBox::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->comboBoxStyle();
}

void ComboBox::paint(gfx::Canvas& canvas, const Rect&) {
    if (style_) style_->paint(*this, &canvas);
}

void ComboBox::addItem(const std::string& text) { items_.push_back(text); }

void ComboBox::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    keepIndexAfterRemoval(selectedIndex_, index);
    // The matches name items by index: drop the removed one and shift the later ones, so that none
    // points past the items.
    const bool listed = std::erase(matches_, index) > 0;
    // With matches 1, 3 and 5 and item 3 removed, the erase leaves 1 and 5, and this loop makes
    // them 1 and 4.
    for (std::size_t& match : matches_)
        if (match > index) --match;
    if (!dropdownOpen_) return;
    // The rows change only if the removed item was listed; otherwise a repaint is enough. Removing
    // the last match closes the popup.
    if (listed)
        refreshDropdown();
    else if (dropdown_)
        dropdown_->update();
}

// The text in the field stays as it was.
void ComboBox::clear() {
    items_.clear();
    matches_.clear();
    selectedIndex_.reset();
    closeDropdown();
}

void ComboBox::setFilter(Filter filter) { filter_ = filter ? std::move(filter) : Filter(containsIgnoringCase); }

void ComboBox::writeText(const std::string& text) {
    if (!textField_) return;
    // While the flag is set handleTextChanged() ignores the field's event. Without it, writing a
    // chosen item's text would filter again and reopen the popup.
    updatingText_ = true;
    textField_->setText(text);
    textField_->setCursorPosition(text.size());
    updatingText_ = false;
}

void ComboBox::setText(std::string text) { writeText(text); }

const std::string& ComboBox::text() const {
    static const std::string empty;
    return textField_ ? textField_->text() : empty;
}

void ComboBox::setPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    update();
}

void ComboBox::setStyle(std::shared_ptr<ComboBoxStyle> style) {
    style_ = std::move(style);
    layoutTextField();
    update();
}

void ComboBox::handleTextChanged(TextChangedEvent& event) {
    if (updatingText_) return;
    if (!event.newText.empty()) {
        applyFilter(event.newText);
        return;
    }
    matches_.clear();
    closeDropdown();
}

void ComboBox::collectMatches(const std::string& text) {
    // Indices are collected in item order, so popup row r stands for item matches_[r].
    matches_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (filter_(items_[i], text)) matches_.push_back(i);
}

void ComboBox::applyFilter(const std::string& text) {
    collectMatches(text);
    refreshDropdown();
}

void ComboBox::refreshDropdown() {
    if (matches_.empty()) {
        closeDropdown();
        return;
    }
    // Without a window or a style nothing can open, but the matches are kept.
    if (!window() || !style_) return;
    if (dropdownOpen_ && dropdown_)
        dropdown_->setItems(matches_);
    else
        openDropdown();
}

void ComboBox::showAllItems() {
    matches_.clear();
    // Fills the list directly because the default filter rejects empty text and could not be used
    // to ask for everything.
    for (std::size_t i = 0; i < items_.size(); ++i) matches_.push_back(i);
    refreshDropdown();
}

void ComboBox::openDropdown() {
    Window* win = window();
    if (!win || !style_ || matches_.empty()) return;
    const DropdownPlacement placement = placeDropdown(style_->itemHeight(), matches_.size(), style_->maxVisibleRows(),
                                                      win->height(), absoluteOrigin().y, height());
    dropdownOpen_ = true;
    dropdown_ = std::make_unique<ComboBoxDropdown>(this, placement.height, matches_);
    dropdown_->reposition(placement.above ? Popup::Placement::Above : Popup::Placement::BelowLeft);
    win->openPopup(dropdown_.get());
    dropdown_->keyPressed().connect([this](KeyPressEvent& event) { handleDropdownKey(event); });
    setFocused(true);
    update();
}

void ComboBox::closeDropdown() {
    if (!dropdownOpen_) return;
    // Cleared before close(), so a nested call made while the popup closes returns at once. The
    // popup object is kept until the next open or the destructor, since this call may come from
    // its own key signal.
    dropdownOpen_ = false;
    if (dropdown_) dropdown_->close();
    update();
}

void ComboBox::handleDropdownKey(KeyPressEvent& event) {
    if (!dropdown_ || !dropdownOpen_) return;
    // Accepted whatever the key, even an Enter with no row highlighted, which does nothing and
    // leaves the popup open.
    event.accepted = true;
    const std::size_t n = matches_.size();
    const std::optional<std::size_t> row = dropdown_->highlighted();
    std::optional<std::size_t> next;
    switch (event.key) {
        case Key::Enter:
            if (row && *row < n) chooseItem(matches_[*row]);
            return;
        case Key::Escape: closeDropdown(); return;
        // Up stops at the top while Down wraps. With 3 rows, Up from row 0 stays at 0 and Down
        // from row 2 goes to 0; with no highlight both pick row 0.
        case Key::Up: next = row && *row > 0 ? *row - 1 : 0; break;
        case Key::Down: next = row && *row + 1 < n ? *row + 1 : 0; break;
        default:
            // Other keys go to the field, so typing keeps narrowing the list while the popup
            // receives the keys.
            if (textField_) Widget::dispatchKeyPress(textField_, event.key, event.modifiers, event.text);
            return;
    }
    dropdown_->setHighlighted(next);
    dropdown_->ensureRowVisible(*next);
}

void ComboBox::chooseItem(std::size_t item) {
    if (item >= items_.size()) return;
    selectedIndex_ = item;
    writeText(items_[item]);
    closeDropdown();
    setFocused(true);
    // Selection, text and popup are settled before the slots run. A slot may destroy the box, so
    // after a false result no member is touched.
    if (!invokeGuarded([&] { itemSelected_.emit(item); })) return;
    update();
}

void ComboBox::mouseButtonPressDefault(MouseButtonPressEvent&) {
    if (dropdownOpen_) {
        // A press on the open box drops the typed text but keeps selectedIndex_.
        writeText({});
        matches_.clear();
        closeDropdown();
    } else {
        showAllItems();
    }
    setFocused(true);
}

void ComboBox::keyPressDefault(KeyPressEvent& event) {
    // The flag ends the recursion if dispatching to the field brings the same key back to this
    // handler.
    if (!textField_ || forwardingKey_) return;
    forwardingKey_ = true;
    const bool alive = invokeGuarded([&] { Widget::dispatchKeyPress(textField_, event.key, event.modifiers, event.text); });
    // The flag is not reset here, because it is a member of a box that no longer exists.
    if (!alive) return;
    forwardingKey_ = false;
    event.accepted = true;
}

}  // namespace vistral::ui
