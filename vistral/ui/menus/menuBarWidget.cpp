#include "vistral/ui/menus/menuBarWidget.hpp"

#include <cctype>

#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

MenuBarWidget::MenuBarWidget(MenuBar* bar, std::shared_ptr<MenuStyle> style) : bar_(bar), style_(std::move(style)) {}

// The bar belongs to the window, which may already have destroyed it.
MenuBarWidget::~MenuBarWidget() = default;

bool MenuBarWidget::openMenuForKey(char c) {
    if (!bar_ || !window()) return false;
    const auto key = std::tolower(static_cast<unsigned char>(c));
    for (std::size_t i = 0; i < bar_->menuCount(); ++i) {
        Menu* menu = bar_->menu(i);
        if (!menu || menu->title().empty()) continue;
        if (std::tolower(static_cast<unsigned char>(menu->title().front())) != key) continue;
        auto popup = std::make_unique<MenuPopup>(this, menu, nullptr);
        popup->moveTo(absoluteOrigin() + Point{0, height()});
        window()->addPopup(std::move(popup));
        return true;
    }
    return false;
}

}  // namespace vistral::ui
