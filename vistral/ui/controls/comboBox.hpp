#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class ComboBoxDropdown;
class ComboBoxStyle;
template <class Owner>
class OwnedDropdown;
class TextChangedEvent;
class TextField;

// The default filter: the text occurs in the item, ASCII letters compared without case; an empty
// text or one longer than the item matches nothing.
bool containsIgnoringCase(const std::string& item, const std::string& text);

// An editable text field with a suggestion list: typing filters the items into a drop-down list,
// choosing a row puts its text into the field, and the button at the right end lists every item.
class ComboBox : public Control {
public:
    using Filter = std::function<bool(const std::string& item, const std::string& text)>;

    // An empty filter means containsIgnoringCase; without a style the light theme's is used until
    // the first theme change.
    ComboBox(const Rect& rect, std::string placeholder, Filter filter, std::shared_ptr<ComboBoxStyle> style);
    ComboBox(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string placeholder,
             Filter filter, std::shared_ptr<ComboBoxStyle> style)
        : ComboBox(Rect(x, y, width, height), std::move(placeholder), std::move(filter), std::move(style)) {}
    ComboBox(std::string placeholder, Filter filter, std::shared_ptr<ComboBoxStyle> style)
        : ComboBox(Rect(), std::move(placeholder), std::move(filter), std::move(style)) {}
    ~ComboBox() override;

    void setGeometry(const Rect& rect) override;
    void setFocused(bool focused) override;
    bool acceptsFocus() const override { return true; }
    // The box is one stop of the focus chain; its inner field never is.
    void collectFocusable(std::vector<Widget*>&) const override {}
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void keyPressDefault(KeyPressEvent& event) override;

    // Neither filters nor repaints.
    void addItem(const std::string& text);
    // Adjusts the selection; an open list that showed the item is refreshed or, with no match left,
    // closed, so the list never refers past the items.
    void removeItem(std::size_t index);
    void clear();
    void clearSelection() { selectedIndex_.reset(); }
    // Present matches stay as they are.
    void setFilter(Filter filter);
    // Puts the text into the field, caret at the end, without filtering.
    void setText(std::string text);
    const std::string& text() const;
    void setPlaceholder(std::string text);
    void setStyle(std::shared_ptr<ComboBoxStyle> style);

    const std::vector<std::string>& items() const { return items_; }
    const std::vector<std::size_t>& matches() const { return matches_; }
    std::optional<std::size_t> selectedIndex() const { return selectedIndex_; }
    const std::string& placeholder() const { return placeholder_; }
    bool isDropdownOpen() const { return dropdownOpen_; }
    std::shared_ptr<ComboBoxStyle> style() const { return style_; }
    TextField* textField() const { return textField_; }
    ComboBoxDropdown* dropdown() const { return dropdown_.get(); }
    // Carries the chosen item's index into items().
    Signal<std::size_t>& itemSelected() { return itemSelected_; }

private:
    friend class ComboBoxDropdown;
    friend class OwnedDropdown<ComboBox>;
    friend class ComboBoxDropdownItems;

    void init();
    void layoutTextField();
    std::int32_t buttonWidth() const;
    void handleTextChanged(TextChangedEvent& event);
    void applyFilter(const std::string& text);
    void collectMatches(const std::string& text);
    void refreshDropdown();
    void showAllItems();
    void openDropdown();
    void closeDropdown();
    void handleDropdownKey(KeyPressEvent& event);
    void chooseItem(std::size_t item);
    // Writes the field's text without the filtering its change notification would start.
    void writeText(const std::string& text);

    std::vector<std::string> items_;
    std::vector<std::size_t> matches_;
    std::optional<std::size_t> selectedIndex_;
    std::string placeholder_;
    Filter filter_;
    std::shared_ptr<ComboBoxStyle> style_;
    TextField* textField_ = nullptr;
    std::unique_ptr<ComboBoxDropdown> dropdown_;
    bool dropdownOpen_ = false;
    bool updatingText_ = false;
    bool forwardingKey_ = false;
    Signal<std::size_t> itemSelected_;
};

}  // namespace vistral::ui
