#pragma once

#include <memory>

#include "vistral/ui/popup.hpp"

namespace vistral::ui {

class Menu;
class MenuStyle;

// A popup listing a menu's items for the widget that owns the menu.
class MenuPopup : public Popup {
public:
    static constexpr std::int32_t kItemHeight = 24;
    static constexpr std::int32_t kWidth = 200;

    MenuPopup(Widget* owner, Menu* menu, std::shared_ptr<MenuStyle> style);

    // Moves the top-left corner (window coordinates), keeping the size.
    void moveTo(const Point& windowPoint);
    Menu* menu() const { return menu_; }

private:
    Menu* menu_;
    std::shared_ptr<MenuStyle> style_;
};

}  // namespace vistral::ui
