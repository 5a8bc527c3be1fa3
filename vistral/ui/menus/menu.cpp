#include "vistral/ui/menus/menu.hpp"

namespace vistral::ui {

MenuItem::MenuItem(Menu* menu, Kind kind, std::string text, Shortcut shortcut, std::function<void()> action,
                   std::unique_ptr<Menu> submenu)
    : menu_(menu),
      kind_(kind),
      text_(std::move(text)),
      shortcut_(std::move(shortcut)),
      action_(std::move(action)),
      submenu_(std::move(submenu)) {}

MenuItem::~MenuItem() = default;

void MenuItem::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (menu_) menu_->changed().emit();
}

void MenuItem::trigger() {
    if (!enabled_ || kind_ == Kind::Separator) return;
    if (action_) action_();
}

MenuItem* Menu::append(std::unique_ptr<MenuItem> item) {
    MenuItem* raw = item.get();
    items_.push_back(std::move(item));
    changed_.emit();
    return raw;
}

MenuItem* Menu::addAction(std::string text, Shortcut shortcut, std::function<void()> action) {
    return append(std::make_unique<MenuItem>(this, MenuItem::Kind::Action, std::move(text), std::move(shortcut),
                                             std::move(action), nullptr));
}

MenuItem* Menu::addSeparator() {
    return append(std::make_unique<MenuItem>(this, MenuItem::Kind::Separator, std::string{}, Shortcut{}, nullptr,
                                             nullptr));
}

MenuItem* Menu::addSubmenu(std::string text, std::unique_ptr<Menu> submenu) {
    return append(std::make_unique<MenuItem>(this, MenuItem::Kind::Submenu, std::move(text), Shortcut{}, nullptr,
                                             std::move(submenu)));
}

}  // namespace vistral::ui
