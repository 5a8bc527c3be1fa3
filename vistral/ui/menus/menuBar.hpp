#pragma once

#include <memory>
#include <vector>

#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/signal.hpp"

namespace vistral::ui {

// The menus of a window's menu bar; `changed` is emitted after every change of the list.
class MenuBar {
public:
    MenuBar() = default;
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // The returned pointer stays valid while the menu is in this bar.
    Menu* addMenu(std::unique_ptr<Menu> menu);
    // Destroys the menu; a menu not in this bar changes nothing.
    void removeMenu(const Menu* menu);
    void clear();
    Menu* menu(std::size_t index) const { return index < menus_.size() ? menus_[index].get() : nullptr; }
    std::size_t menuCount() const { return menus_.size(); }
    const std::vector<std::unique_ptr<Menu>>& menus() const { return menus_; }
    Signal<>& changed() { return changed_; }

private:
    std::vector<std::unique_ptr<Menu>> menus_;
    Signal<> changed_;
};

}  // namespace vistral::ui
