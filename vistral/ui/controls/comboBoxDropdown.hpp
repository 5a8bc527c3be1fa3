#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "vistral/ui/popup.hpp"

namespace vistral::ui {

class ComboBox;
class ComboBoxDropdownItems;
class ScrollView;

// The floating list a combo box opens: a popup holding a scroll view over one row per match. It
// keeps no copy of the matches; the combo box drives its keys through the popup's key signal.
class ComboBoxDropdown : public Popup {
public:
    ComboBoxDropdown(ComboBox* owner, std::int32_t height, const std::vector<std::size_t>& matches);
    ~ComboBoxDropdown() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    // The first close forgets the owner and tells it; later ones do nothing.
    void close() override;

    // The owner's matches changed: the rows are resized, scrolled to the top and unhighlighted.
    void setItems(const std::vector<std::size_t>& matches);
    void setHighlighted(std::optional<std::size_t> row);
    std::optional<std::size_t> highlighted() const { return highlightedRow_; }
    void ensureRowVisible(std::size_t row);

    ComboBox* owner() const { return owner_; }
    ScrollView* scrollView() const { return scrollView_; }
    ComboBoxDropdownItems* list() const { return list_; }
    float rowHeight() const { return rowHeight_; }

private:
    ComboBox* owner_;
    ScrollView* scrollView_ = nullptr;
    ComboBoxDropdownItems* list_ = nullptr;
    std::optional<std::size_t> highlightedRow_;
    float rowHeight_;
};

// The rows of a combo box's list: the pointer highlights a row and a press chooses it.
class ComboBoxDropdownItems : public Widget {
public:
    ComboBoxDropdownItems(ComboBox* comboBox, ComboBoxDropdown* dropdown, std::int32_t width, std::int32_t height);
    ~ComboBoxDropdownItems() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;

private:
    std::size_t rowAt(std::int32_t y) const;

    ComboBox* comboBox_;
    ComboBoxDropdown* dropdown_;
};

}  // namespace vistral::ui
