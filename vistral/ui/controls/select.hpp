#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/image.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class SelectDropdown;
class SelectStyle;

struct SelectItem {
    Image icon;
    std::string text;
};

// A closed field showing the chosen item, or a placeholder, that opens a list of every item below
// or above itself for choosing one with the mouse or the keys. No text input, no filtering.
class Select : public Control {
public:
    // Without a style the light theme's is used until the first theme change.
    Select(const Rect& rect, const std::string& placeholder, std::shared_ptr<SelectStyle> style);
    Select(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& placeholder,
           std::shared_ptr<SelectStyle> style)
        : Select(Rect(x, y, width, height), placeholder, std::move(style)) {}
    Select(const std::string& placeholder, std::shared_ptr<SelectStyle> style)
        : Select(Rect(), placeholder, std::move(style)) {}
    ~Select() override;

    Size sizeHint() const override;
    bool acceptsFocus() const override { return true; }
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent&) override {}
    void keyPressDefault(KeyPressEvent& event) override;

    // Items. None of these touches an open list, which shows the items as they are when it paints.
    void addItem(const std::string& text);
    void addItem(const std::string& text, const Image& icon);
    // Adjusts the selection without a signal.
    void removeItem(std::size_t index);
    void clear();
    std::size_t itemCount() const { return items_.size(); }
    const std::vector<SelectItem>& items() const { return items_; }
    // i must be below itemCount().
    const std::string& itemText(std::size_t i) const { return items_[i].text; }
    // Null out of range or without an icon.
    const Image* itemIcon(std::size_t i) const;

    // Indices at or past the item count are ignored; a change is announced, then repainted.
    void setSelectedIndex(std::optional<std::size_t> index);
    std::optional<std::size_t> selectedIndex() const { return selectedIndex_; }
    std::string selectedText() const;
    Signal<std::optional<std::size_t>>& onSelectionChanged() { return selectionChanged_; }

    const std::string& placeholder() const { return placeholder_; }
    bool isDropdownOpen() const { return dropdownOpen_; }
    std::shared_ptr<SelectStyle> style() const { return style_; }
    SelectDropdown* dropdown() const { return dropdown_.get(); }

    void toggleDropdown();
    void closeDropdown();

private:
    void openDropdown();
    void moveHighlight(std::size_t row);

    std::vector<SelectItem> items_;
    std::optional<std::size_t> selectedIndex_;
    std::string placeholder_;
    bool dropdownOpen_ = false;
    std::unique_ptr<SelectDropdown> dropdown_;
    std::shared_ptr<SelectStyle> style_;
    Signal<std::optional<std::size_t>> selectionChanged_;
};

}  // namespace vistral::ui
