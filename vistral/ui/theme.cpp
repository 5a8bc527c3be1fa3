#include "vistral/ui/theme.hpp"

#include "vistral/ui/darkTheme.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"

namespace vistral::ui {

Theme::~Theme() = default;

std::shared_ptr<Theme> Theme::light() {
    static const std::shared_ptr<Theme> theme = std::make_shared<Theme>();
    return theme;
}

std::shared_ptr<Theme> Theme::dark() {
    static const std::shared_ptr<Theme> theme = std::make_shared<DarkTheme>();
    return theme;
}

std::shared_ptr<WindowStyle> Theme::createWindowStyle() {
    return std::make_shared<WindowStyle>(0xffffffff, 0xffdcdcdc, 0xff323232);
}

std::shared_ptr<MenuStyle> Theme::createMenuStyle() { return std::make_shared<MenuStyle>(); }

std::shared_ptr<DialogStyle> Theme::createDialogStyle() {
    return std::make_shared<DialogStyle>(0xffffffff, 0xff000000, 0xffc8c8c8, 1.0f, 0.0f);
}

}  // namespace vistral::ui
