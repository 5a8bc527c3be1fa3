#pragma once

#include <cstddef>
#include <optional>

#include "vistral/ui/controls/dropdownPopup.hpp"

namespace vistral::ui {

class Select;
class SelectDropdownItems;

// The floating list a select opens: one row per item. It keeps no copy of the items; it draws and
// hit-tests its select's items as they are.
class SelectDropdown : public OwnedDropdown<Select> {
public:
    SelectDropdown(Select* owner, std::int32_t height);
    ~SelectDropdown() override;

    void keyPressDefault(KeyPressEvent& event) override;

    SelectDropdownItems* list() const { return list_; }

private:
    SelectDropdownItems* list_ = nullptr;
};

// The rows of a select's list: the pointer highlights a row and a press chooses it.
class SelectDropdownItems : public Widget {
public:
    SelectDropdownItems(Select* select, SelectDropdown* dropdown, std::int32_t width, std::int32_t height);
    ~SelectDropdownItems() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;

private:
    Select* select_;
    SelectDropdown* dropdown_;
};

}  // namespace vistral::ui
