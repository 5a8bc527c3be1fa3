#pragma once

#include <memory>
#include <vector>

#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/signal.hpp"

namespace vistral::ui {

// The menus of a window's menu bar; `changed` is emitted when a menu is added.
class MenuBar {
public:
    Menu* addMenu(std::unique_ptr<Menu> menu);
    Menu* menu(std::size_t index) const { return index < menus_.size() ? menus_[index].get() : nullptr; }
    std::size_t menuCount() const { return menus_.size(); }
    Signal<>& changed() { return changed_; }

private:
    std::vector<std::unique_ptr<Menu>> menus_;
    Signal<> changed_;
};

}  // namespace vistral::ui
