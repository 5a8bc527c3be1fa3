#include "vistral/ui/menus/menuBar.hpp"

namespace vistral::ui {

Menu* MenuBar::addMenu(std::unique_ptr<Menu> menu) {
    Menu* raw = menu.get();
    menus_.push_back(std::move(menu));
    changed_.emit();
    return raw;
}

}  // namespace vistral::ui
