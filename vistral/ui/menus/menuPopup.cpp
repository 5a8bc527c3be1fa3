#include "vistral/ui/menus/menuPopup.hpp"

#include "vistral/ui/menus/menu.hpp"

namespace vistral::ui {

MenuPopup::MenuPopup(Widget* owner, Menu* menu, std::shared_ptr<MenuStyle> style)
    : Popup(owner, kWidth, kItemHeight * static_cast<std::int32_t>(menu ? menu->itemCount() : 0)),
      menu_(menu),
      style_(std::move(style)) {}

void MenuPopup::moveTo(const Point& windowPoint) { moveTopLeft(windowPoint); }

}  // namespace vistral::ui
