#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "vistral/ui/controls/dropdownPopup.hpp"

namespace vistral::ui {

class ComboBox;
class ComboBoxDropdownItems;

// The floating list a combo box opens: one row per match. It keeps no copy of the matches; the
// combo box drives its keys through the popup's key signal.
class ComboBoxDropdown : public OwnedDropdown<ComboBox> {
public:
    ComboBoxDropdown(ComboBox* owner, std::int32_t height, const std::vector<std::size_t>& matches);
    ~ComboBoxDropdown() override;

    // The owner's matches changed: the rows are resized, scrolled to the top and unhighlighted.
    void setItems(const std::vector<std::size_t>& matches);
    ComboBoxDropdownItems* list() const { return list_; }

private:
    ComboBoxDropdownItems* list_ = nullptr;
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
    ComboBox* comboBox_;
    ComboBoxDropdown* dropdown_;
};

}  // namespace vistral::ui
