/*
 * Adds, removes and clears the menus a bar owns, emitting the change signal only once the list
 * already has its new content.
 */
#include "vistral/ui/menus/menuBar.hpp"

#include "vistral/ui/menus/ownedList.hpp"

namespace vistral::ui {

Menu* MenuBar::addMenu(std::unique_ptr<Menu> menu) {
    Menu* raw = menu.get();
    menus_.push_back(std::move(menu));
    changed_.emit();
    return raw;
}

void MenuBar::removeMenu(const Menu* menu) {
    if (destroyFirstOwned(menus_, menu)) changed_.emit();
}

void MenuBar::clear() {
    if (destroyAllOwned(menus_)) changed_.emit();
}

}  // namespace vistral::ui
